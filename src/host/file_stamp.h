#pragma once

#include <cstdint>
#include <string_view>

namespace kelvato {

/// What tells one state of a file from another: which file it is (volume and
/// file number), its size, its last modification and its last change. A
/// writer can set the modification time back, never the change time, so two
/// equal stamps mean nobody wrote the file in between.
struct FileStamp {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNanos = 0;
  std::int64_t changedNanos = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

/// What a replacement stands in for; the host's rules differ.
enum class ReplaceTarget : std::uint8_t {
  /// A list: a symbolic link is followed (the file it names is replaced, the
  /// link kept), and a file with other hard links is not replaced at all.
  kList,
  /// A backup: whatever holds its name (a link included) is replaced, never
  /// followed or written through.
  kBackup,
};
inline constexpr std::uint8_t kLastReplaceTarget =
    static_cast<std::uint8_t>(ReplaceTarget::kBackup);

/// How a replacement's commit ended.
enum class ReplaceOutcome : std::uint8_t {
  kReplaced,       // the new content stands under the target's name
  kTargetChanged,  // the target is not what it was: left alone, the new content dropped
};
inline constexpr std::uint8_t kLastReplaceOutcome =
    static_cast<std::uint8_t>(ReplaceOutcome::kTargetChanged);

/// What puts a list written in place back when that write fails after the
/// list was emptied: the file `dosPath` (none when empty), only while it
/// still has the stamp `*stamp` (no check when null).
struct RestoreSource {
  std::string_view dosPath;
  const FileStamp* stamp = nullptr;
};

/// What a run found of an in-place rewrite that a killed run had begun.
enum class InterruptedRewrite : std::uint8_t {
  kNone,        // nothing was left to finish
  kFinished,    // the list was as the killed run left it, and is complete now
  kSetAside,    // the list was written since: left as it is, the new content
                // kept under a name the host's notice gives
  kInProgress,  // another run is writing it now: the list and its mark left alone
};
inline constexpr std::uint8_t kLastInterruptedRewrite =
    static_cast<std::uint8_t>(InterruptedRewrite::kInProgress);

}  // namespace kelvato
