#pragma once

namespace kelvato {

/// How a run ends, for scripts and cron jobs.
inline constexpr int kExitDone = 0;            // every area gone through (skipped lists included)
inline constexpr int kExitSupportMissing = 1;  // kelvato1 could not load its run-time support
inline constexpr int kExitConfigMissing = 2;   // SFFAREA.DAT, or the drive map, unusable
inline constexpr int kExitFailed = 3;          // the critical screen, or a failure with no route
inline constexpr int kExitBusy = 4;            // another run holds the board; nothing was touched
inline constexpr int kExitUsage = 64;          // no such option or setting (sysexits' EX_USAGE)
inline constexpr int kExitSignalBase = 128;    // plus stopNumber(), after an interruption

}  // namespace kelvato
