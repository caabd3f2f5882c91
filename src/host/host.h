#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/stop_request.h"
#include "host/file_stamp.h"
#include "host/host_file.h"
#include "host/terminal.h"

namespace kelvato {

/// Everything the system needs from the machine it runs on: files under
/// DOS-style paths, the terminal, the speaker, the clocks, the environment,
/// the command line, stop requests and the error stream. The logic reaches
/// the OS only through this, so tests can hand it a fake (in-memory files,
/// a clock that advances when slept on, a log of tones) and kelvato1 can
/// take it from its module. Every operation that can fail raises Failure;
/// none returns an error code.
class Host {
 public:
  virtual ~Host() = default;

  // Files

  /// Opens an existing regular file for reading (text or positioned
  /// binary); never creates anything. Missing files, directories and bad
  /// paths fail.
  virtual std::unique_ptr<HostFile> openForReading(std::string_view dosPath) = 0;

  /// Opens a file for writing in place, created when missing and emptied
  /// when present.
  virtual std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) = 0;

  /// Starts the new content of `dosPath`, written beside it under a name of
  /// its own, with the permissions (and the owner, where the host may) of
  /// `permissionsFrom`; `restore` puts a list back should its commit write
  /// it in place and fail (ReplacementFile::commit). Until a commit the
  /// target is untouched; destroyed uncommitted, the new content is
  /// removed.
  virtual std::unique_ptr<ReplacementFile> createReplacement(std::string_view dosPath,
                                                             std::string_view permissionsFrom,
                                                             ReplaceTarget target,
                                                             RestoreSource restore) = 0;

  /// Creates a file without a name for the run's own reading (readAt) and
  /// writing, in the system's place for temporary files, never on the
  /// board; it is gone once closed, or when the program ends however it
  /// ends.
  virtual std::unique_ptr<HostFile> createScratchFile() = 0;

  /// Whether the file a replacement of `dosPath` would stand in for may be
  /// left as it is when the new content has its very bytes: a regular file
  /// at the name (a list's reached through the links its replacement
  /// follows) that the runner may read and write, in a directory the runner
  /// may write, with everything a new replacement would be given already
  /// (the permissions, owner, group, access lists and attributes of
  /// `permissionsFrom`). Only asks: changes nothing.
  virtual bool mayLeaveAlone(std::string_view dosPath, std::string_view permissionsFrom,
                             ReplaceTarget target) = 0;

  /// Raises the Failure createReplacement would raise for `dosPath` because
  /// the runner may not replace it: it may not write the file that stands
  /// or its directory, or they are on a read-only medium. Only asks, so a
  /// dry run can meet what the run would.
  virtual void checkReplaceable(std::string_view dosPath, ReplaceTarget target) = 0;

  /// Completes the in-place rewrite of `dosPath` a killed run left
  /// (ReplacementFile::commit): when its ready mark stands beside the
  /// file and the file is as the killed run left it (the file the mark was
  /// made for, unchanged or holding a beginning of the mark's bytes). A file
  /// written since is left as it is, the mark kept under a name a notice
  /// gives; a mark another run still holds is left alone with its file.
  /// Whatever else interrupted runs left beside the file is removed, as by
  /// createReplacement.
  virtual InterruptedRewrite finishInterruptedRewrite(std::string_view dosPath) = 0;

  /// Settles whose rights the run works with, before anything of the board
  /// whose area file is `areaFilePath` is opened; there is no way back. On
  /// POSIX, run as root: those of the user `runAs` names when it is not
  /// empty (root included), else those of the one user other than root who
  /// controls the area file (owns it, or a directory on its path, and
  /// nobody else may write them); root keeps its own when root alone does.
  /// Run as anyone else, only a `runAs` naming the runner is taken. Raises
  /// Failure (kUsage) when `runAs` names no user, or one the runner may not
  /// become; Failure (kIo) when no one user controls the board or the
  /// change fails. Does nothing where a run has only the rights it was
  /// started with (Windows).
  virtual void takeBoardRights(std::string_view areaFilePath, std::string_view runAs) = 0;

  // The terminal and the speaker

  /// The terminal the console is shown on; lives as long as the host.
  virtual Terminal& terminal() = 0;

  /// Whether standard output is a terminal, where someone may be watching
  /// (not a file, a pipe or /dev/null).
  virtual bool outputIsTerminal() = 0;

  /// Starts a tone and returns at once; the host switches it off after
  /// `seconds`. Queueing behind an earlier tone is the caller's business.
  virtual void startTone(double hertz, double seconds) = 0;

  // Time and stop requests

  /// Seconds on a clock that only moves forward (for tone lengths).
  virtual double monotonicSeconds() = 0;

  /// The local time of day in microseconds since midnight (0 to
  /// 86,399,999,999).
  virtual std::int64_t localTimeOfDayMicros() = 0;

  /// Sleeps about `seconds`; may return early when a stop request arrives.
  virtual void sleepFor(double seconds) = 0;

  /// A stop request that has arrived and not yet been acted on.
  virtual StopRequest pendingStop() = 0;

  // The environment

  /// The value of an environment variable by exact name; empty when absent.
  /// SFPATH, where the environment has it empty or unset, is what the
  /// board's DOSBox configuration sets.
  virtual std::string environment(std::string_view name) = 0;

  /// The command-line text after the program's name, as the platform gives
  /// it.
  virtual std::string commandLineText() = 0;

  /// Raises Failure when a setting the host reads for itself (the board's
  /// DOSBox configuration) cannot be used; asked before the first screen.
  virtual void checkSettings() = 0;

  // Reports

  /// Writes `line` and a line end to the error stream, for logs and cron
  /// mail; never to the console.
  virtual void reportProblem(std::string_view line) = 0;

  /// Takes out the oldest notice the host holds for the operator, about
  /// something it could not do as asked but went on without (a permission
  /// it could not give, a lease it cannot take); empty when none is left.
  virtual std::string nextNotice() = 0;
};

}  // namespace kelvato
