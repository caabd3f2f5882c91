#pragma once

// Every operation of the host interfaces, written once. The interfaces'
// declarations, the run-time module's C table and both of its sides are
// made from this list, so an operation is added here and nowhere else.
//
// Each entry: X(Interface, ReturnType, name, (parameters), (arguments)).
// The order is the order of the module's table, which only ever grows:
// new operations go at the end (and the table's version goes up).
//
// Every operation that can fail raises Failure; none returns error codes.

// clang-format off
#define KELVATO_HOST_OPERATIONS(X)                                                              \
  /* Reads up to `size` bytes from the current position; how many were read,                   \
     0 only at the end of the file. */                                                          \
  X(HostFile, std::size_t, read, (char* buffer, std::size_t size), (buffer, size))              \
  /* Reads up to `size` bytes at byte `offset` without moving the current                       \
     position; how many were read (fewer at the end). */                                        \
  X(HostFile, std::size_t, readAt, (std::uint64_t offset, char* buffer, std::size_t size),      \
    (offset, buffer, size))                                                                     \
  /* Writes all `size` bytes. */                                                                \
  X(HostFile, void, write, (const char* data, std::size_t size), (data, size))                  \
  /* Makes the file's bytes written so far durable on stable storage. */                        \
  X(HostFile, void, sync, (), ())                                                               \
  /* Makes the file's directory entry durable too, where the platform keeps                     \
     it apart (nothing when this open did not create the file). */                              \
  X(HostFile, void, syncEntry, (), ())                                                          \
  /* Closes the file; later calls do nothing. */                                                \
  X(HostFile, void, close, (), ())                                                              \
  /* The stamp of the open file now. */                                                         \
  X(HostFile, FileStamp, stamp, (), ())                                                         \
  /* Takes the board's lock through the file (an area file), held until it is                  \
     closed, without waiting and without keeping any reader out; false when                     \
     another process holds it (on POSIX: the board's lock file beside it, or                    \
     an fcntl write lock on any part of the file). Who holds it, and a lock                     \
     that could not be taken as it should, are the host's notices. Where the                    \
     board has no lock file yet, one is made only when `mayMakeLockFile`                        \
     (a dry run makes nothing: it locks as it can without one). */                              \
  X(HostFile, bool, tryLock, (bool mayMakeLockFile), (mayMakeLockFile))                         \
  /* Puts what was written in place of the target, whole, at once, when the                     \
     target still has the stamp `*expected` (no check when null); flushed                       \
     first, and the target's directory after. */                                                \
  X(ReplacementFile, ReplaceOutcome, commit, (const FileStamp* expected), (expected))           \
  /* The whole screen was blanked in `colours`; the cursor is at row 1,                         \
     column 1. */                                                                               \
  X(Terminal, void, clear, (Colours colours), (colours))                                        \
  /* `bytes` (code page 437) were written on the cursor's row from `column`                     \
     (1-80) on; they end at or before column 80. */                                             \
  X(Terminal, void, text, (int column, std::string_view bytes, Colours colours),                \
    (column, bytes, colours))                                                                   \
  /* The cursor went to column 1 of the next row (scrolling if needed). */                      \
  X(Terminal, void, lineEnd, (), ())                                                            \
  /* Pushes out whatever is buffered (before a pause, at every line end). */                    \
  X(Terminal, void, flush, (), ())                                                              \
  /* The program is ending: writes out any unfinished row, resets the                          \
     terminal's attributes and leaves the cursor below the screen's text. */                    \
  X(Terminal, void, finish, () noexcept, ())                                                    \
  /* Opens an existing regular file for reading (text or positioned binary);                    \
     never creates anything. Missing files, directories and bad paths fail. */                  \
  X(Host, std::unique_ptr<HostFile>, openForReading, (std::string_view dosPath), (dosPath))     \
  /* Opens a file for writing in place, created when missing and emptied when                   \
     present. */                                                                                \
  X(Host, std::unique_ptr<HostFile>, createForWriting, (std::string_view dosPath), (dosPath))   \
  /* Starts the new content of `dosPath`, written beside it under a name of                     \
     its own, with the permissions (and owner where the host may) of                            \
     `permissionsFrom`. Until commit() the target is untouched; destroyed                       \
     uncommitted, the new content is removed. */                                                \
  X(Host, std::unique_ptr<ReplacementFile>, createReplacement,                                  \
    (std::string_view dosPath, std::string_view permissionsFrom, ReplaceTarget target),         \
    (dosPath, permissionsFrom, target))                                                         \
  /* The value of an environment variable by exact name; empty when absent.                    \
     SFPATH, where the environment has it empty or unset, is what the board's                   \
     DOSBox configuration sets. */                                                              \
  X(Host, std::string, environment, (std::string_view name), (name))                            \
  /* The command-line text after the program's name, as the platform gives                      \
     it. */                                                                                     \
  X(Host, std::string, commandLineText, (), ())                                                 \
  /* Starts a tone and returns at once; the host switches it off after                          \
     `seconds`. Queueing behind an earlier tone is the caller's business. */                    \
  X(Host, void, startTone, (double hertz, double seconds), (hertz, seconds))                    \
  /* Seconds on a clock that only moves forward (for tone lengths). */                          \
  X(Host, double, monotonicSeconds, (), ())                                                     \
  /* The local time of day in microseconds since midnight (0 to                                 \
     86,399,999,999). */                                                                        \
  X(Host, std::int64_t, localTimeOfDayMicros, (), ())                                           \
  /* Sleeps about `seconds`; may return early when a stop request arrives. */                   \
  X(Host, void, sleepFor, (double seconds), (seconds))                                          \
  /* A stop request that has arrived and not yet been acted on. */                              \
  X(Host, StopRequest, pendingStop, (), ())                                                     \
  /* Writes `line` and a line end to the error stream, for logs and cron                        \
     mail; never to the console. */                                                             \
  X(Host, void, reportProblem, (std::string_view line), (line))                                \
  /* For a target commit() refused: writes what was written into the target                     \
     where it stands. The new content is first marked ready under a name of                     \
     its own, bound to the target as it is now, flushed; then, when the                         \
     target still has the stamp `*expected` and no other program has it                        \
     open (the host keeps new ones waiting meanwhile where it can), it is                       \
     emptied, written, flushed and read back, and the mark removed. A kill                      \
     at any moment leaves the target whole or the mark, which                                   \
     finishInterruptedRewrite completes. A failure once the target has been                     \
     emptied puts the bytes of `restoreFrom` back first, only while that file                   \
     still has the stamp `*restoreStamp` and is not the target itself (and                      \
     drops the mark when that worked). */                                                       \
  X(ReplacementFile, ReplaceOutcome, commitInPlace,                                             \
    (const FileStamp* expected, std::string_view restoreFrom, const FileStamp* restoreStamp),   \
    (expected, restoreFrom, restoreStamp))                                                      \
  /* Completes the in-place rewrite of `dosPath` that an interrupted run left,                  \
     when the runner's ready mark stands beside the file and the file is as                     \
     the killed run left it (the file the mark was made for, unchanged or                       \
     holding a beginning of the mark's bytes); a file written since is left                     \
     as it is and the mark kept under a name a notice gives; a mark another                     \
     run still holds is left alone with its file. What else interrupted runs                    \
     left beside the file is removed, as by createReplacement. */                               \
  X(Host, InterruptedRewrite, finishInterruptedRewrite, (std::string_view dosPath), (dosPath))  \
  /* The oldest notice the host holds for the operator about something it                      \
     could not do as asked but went on without (a permission it could not                      \
     give, a lease it cannot take), taken out; empty when none is left. */                      \
  X(Host, std::string, nextNotice, (), ())                                                      \
  /* Raises Failure when a setting the host reads for itself (the board's                       \
     DOSBox configuration) cannot be used; asked before the first screen. */                    \
  X(Host, void, checkSettings, (), ())                                                          \
  /* Whether standard output is a terminal, where someone may be watching                       \
     (not a file, a pipe or /dev/null). */                                                      \
  X(Host, bool, outputIsTerminal, (), ())                                                      \
  /* Whether the file a replacement of `dosPath` would stand in for (see                        \
     createReplacement) may be left as it is when the new content has its                       \
     very bytes: a regular file at the name (a list's reached through the                       \
     links its replacement follows), that the runner may read and write, in                     \
     a directory the runner may write, with everything a new replacement                        \
     would be given already (the permissions, owner, group, access lists and                    \
     attributes of `permissionsFrom`). Only asks: changes nothing. */                           \
  X(Host, bool, mayLeaveAlone,                                                                  \
    (std::string_view dosPath, std::string_view permissionsFrom, ReplaceTarget target),         \
    (dosPath, permissionsFrom, target))                                                         \
  /* Creates a file without a name, for the run's own reading (readAt) and                      \
     writing, in the system's place for temporary files and never on the                        \
     board; it is gone once closed, or when the program ends however it                         \
     ends. */                                                                                   \
  X(Host, std::unique_ptr<HostFile>, createScratchFile, (), ())                                 \
  /* Settles whose rights the run works with, before anything of the board                      \
     is opened, for the board whose area file is `areaFilePath`. On POSIX,                      \
     run as root: those of the user `runAs` names when it is not empty (root                    \
     included), else those of the one user other than root who controls the                     \
     area file (owns it, or a directory on its path, and nobody else may                        \
     write them); root keeps its own when root alone does. The change has no                    \
     way back. Run as anyone else, only a `runAs` naming the runner is taken.                   \
     Raises Failure (kUsage) when `runAs` names no user, or a user the runner                   \
     may not become; Failure (kIo) when no one user controls the board or                       \
     the change fails. Where a run has the rights it was started with, and                      \
     no others (Windows), it does nothing. */                                                   \
  X(Host, void, takeBoardRights, (std::string_view areaFilePath, std::string_view runAs),       \
    (areaFilePath, runAs))                                                                      \
  /* Raises the Failure createReplacement would raise for `dosPath` because                     \
     the runner may not replace it: it may not write the file that stands                       \
     or its directory, or they are on a read-only medium. Only asks:                            \
     creates and changes nothing (a dry run asks it to meet what the run                        \
     would). */                                                                                 \
  X(Host, void, checkReplaceable, (std::string_view dosPath, ReplaceTarget target),             \
    (dosPath, target))
// clang-format on

// Keeps the entries of one interface: KELVATO_IF(Interface, Wanted, text...)
// gives the text when Interface is Wanted, else nothing.
#define KELVATO_IF(Interface, Wanted, ...) KELVATO_IF_##Interface##_##Wanted(__VA_ARGS__)
#define KELVATO_IF_HostFile_HostFile(...) __VA_ARGS__
#define KELVATO_IF_HostFile_ReplacementFile(...)
#define KELVATO_IF_HostFile_Terminal(...)
#define KELVATO_IF_HostFile_Host(...)
#define KELVATO_IF_ReplacementFile_HostFile(...)
#define KELVATO_IF_ReplacementFile_ReplacementFile(...) __VA_ARGS__
#define KELVATO_IF_ReplacementFile_Terminal(...)
#define KELVATO_IF_ReplacementFile_Host(...)
#define KELVATO_IF_Terminal_HostFile(...)
#define KELVATO_IF_Terminal_ReplacementFile(...)
#define KELVATO_IF_Terminal_Terminal(...) __VA_ARGS__
#define KELVATO_IF_Terminal_Host(...)
#define KELVATO_IF_Host_HostFile(...)
#define KELVATO_IF_Host_ReplacementFile(...)
#define KELVATO_IF_Host_Terminal(...)
#define KELVATO_IF_Host_Host(...) __VA_ARGS__

// Declares the pure virtual operations of `Wanted` inside its class.
#define KELVATO_DECLARE_OPERATIONS_OF(Wanted) KELVATO_HOST_OPERATIONS(KELVATO_DECLARE_##Wanted)
#define KELVATO_DECLARE_HostFile(I, R, name, params, args) \
  KELVATO_IF(I, HostFile, virtual R name params = 0;)
#define KELVATO_DECLARE_ReplacementFile(I, R, name, params, args) \
  KELVATO_IF(I, ReplacementFile, virtual R name params = 0;)
#define KELVATO_DECLARE_Terminal(I, R, name, params, args) \
  KELVATO_IF(I, Terminal, virtual R name params = 0;)
#define KELVATO_DECLARE_Host(I, R, name, params, args) \
  KELVATO_IF(I, Host, virtual R name params = 0;)
