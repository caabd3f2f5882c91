#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/failure.h"
#include "host/host.h"

namespace kelvato::support {

/// What the fake terminal was told, rendered the plain way: one line per row
/// left, cells up to the last column written on it.
class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(std::function<void()> onOperation) : onOperation_(std::move(onOperation)) {}

  void clear(Colours colours) override;
  void text(int column, std::string_view bytes, Colours colours) override;
  void lineEnd() override;
  void flush() override;
  void finish() noexcept override;

  std::string output;  // finished rows, each followed by "\n"
  int clears = 0;
  int flushes = 0;

 private:
  void endRow();

  std::function<void()> onOperation_;
  std::string row_;
};

/// One tone the fake speaker was asked to play.
struct ToneLog {
  double hertz;
  double seconds;
  double startedAt;  // monotonic seconds
};

/// How much of what was written survives a power cut.
enum class PowerCutModel {
  /// Only what was synced survives: a file keeps the content of its last
  /// sync(); one created and never synced is gone; one emptied by
  /// createForWriting keeps its old content until its next sync(); a
  /// rename counts once its directory has been synced.
  kLastSynced,
  /// Metadata is journaled at once, data only at sync(): every file opened by
  /// createForWriting since its last sync() exists and is empty, and every
  /// rename has happened.
  kTruncationsFirst,
  /// Every write reached the disk, in order, but the run stopped mid-way.
  kWritesLanded,
};

/// Thrown by every host operation from the power cut on; not a Failure, so
/// no route takes it. The run may swallow it while unwinding; `poweredOff`
/// tells that the cut happened.
struct PowerCut : std::exception {
  const char* what() const noexcept override { return "power cut"; }
};

/// A host in memory: files in a map keyed by their DOS path exactly as the
/// program forms it, a clock that advances when slept on, a log of tones,
/// injectable failures by path or by the n-th operation, a disk that fills
/// up, and a record of what has been made durable, for power cuts.
class FakeHost : public Host {
 public:
  FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;
  ~FakeHost() override;

  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override;
  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override;
  std::unique_ptr<ReplacementFile> createReplacement(std::string_view dosPath,
                                                     std::string_view permissionsFrom,
                                                     ReplaceTarget target,
                                                     RestoreSource restore) override;
  std::string environment(std::string_view name) override;
  std::string commandLineText() override { return commandLine; }
  Terminal& terminal() override { return terminal_; }
  void startTone(double hertz, double seconds) override;
  double monotonicSeconds() override { return monotonic; }
  std::int64_t localTimeOfDayMicros() override;
  void sleepFor(double seconds) override;
  StopRequest pendingStop() override { return stop; }
  void reportProblem(std::string_view line) override { problems.emplace_back(line); }
  InterruptedRewrite finishInterruptedRewrite(std::string_view dosPath) override;
  std::string nextNotice() override;
  void checkSettings() override;
  bool outputIsTerminal() override { return terminalOutput; }
  bool mayLeaveAlone(std::string_view dosPath, std::string_view permissionsFrom,
                     ReplaceTarget target) override;
  std::unique_ptr<HostFile> createScratchFile() override;
  void takeBoardRights(std::string_view areaFilePath, std::string_view runAs) override;
  void checkReplaceable(std::string_view dosPath, ReplaceTarget target) override;

  /// The name a replacement of `dosPath` is written under: its extension becomes "$$$".
  static std::string temporaryPathFor(std::string_view dosPath);
  /// The name an in-place rewrite of `dosPath` marks its new content with.
  static std::string readyPathFor(std::string_view dosPath);
  /// Whether the file at `path` still has the stamp `*expected` (true when null).
  bool stillIs(const std::string& path, const FileStamp* expected) const;
  /// Empties the file at `path` and writes the bytes of `from` into it,
  /// flushed, as an in-place rewrite does.
  void writeOver(const std::string& path, const std::string& from);
  /// The stamp of the file at `path` as it is now.
  FileStamp stampOf(const std::string& path) const;
  /// Gives the file at `path` a new change time, its bytes as they are (a
  /// touch, or another program writing the very same bytes).
  void touch(const std::string& path);
  /// Moves the file at `from` over `to`, as a rename does.
  void renameFile(const std::string& from, const std::string& to);
  /// Notes the room all files take now, for peakFileBytes.
  void notePeak();
  /// Removes the file at `path` (its removal counts as durable at once).
  void removeFile(const std::string& path);
  /// Notes that the directory entries are durable now (renames included).
  void noteDirectorySynced();

  /// Whether the run wrote a file of the board, or asked the host to (a
  /// scratch file is none of the board's).
  bool wroteTheBoard() const { return wroteTheBoard_; }

  /// Counts one host operation and raises the injected failure when its turn has come.
  void operation(const char* what);
  /// The same for an operation on the file at `path`, which is logged beside it.
  void operation(const char* what, std::string_view path);

  /// How many of `size` bytes the disk takes now (the rest would not fit).
  std::size_t roomFor(std::size_t size) const;
  /// Notes that createForWriting is emptying (or creating) the file at `path`.
  void noteCreated(const std::string& path);
  /// Notes that the file at `path` has been synced: its content is durable.
  void noteSynced(const std::string& path);
  /// The files as they would be found after a power cut now, under `model`.
  std::map<std::string, std::string> filesAfterPowerCut(PowerCutModel model) const;

  std::map<std::string, std::string> files;
  std::set<std::string> unopenable;  // paths whose every open fails
  std::map<std::string, std::string> env;
  std::string commandLine;
  // What outputIsTerminal says: a terminal, where the screens are held,
  // unless a test stands for a run from cron.
  bool terminalOutput = true;

  double monotonic = 1000.0;
  std::int64_t timeOfDayMicros = 12LL * 3600 * 1000000;  // 12:00:00.000000
  std::vector<double> sleeps;
  std::vector<ToneLog> tones;
  StopRequest stop = StopRequest::kNone;
  std::vector<std::string> problems;    // the lines written to the error stream
  std::deque<std::string> notices;      // what nextNotice hands out, oldest first
  std::string settingsProblem;          // checkSettings raises it when not empty
  std::set<std::string> unreplaceable;  // targets the host cannot rename over: written in place
  std::map<std::string, std::string> commitNotices;  // what a target's commit has to tell
  // Lists whose ready mark a live run holds, and lists written since the run
  // that left their mark was killed (finishInterruptedRewrite sets it aside).
  std::set<std::string> liveMarks;
  std::set<std::string> writtenSinceKill;
  // Files a new replacement would give other permissions: never left alone.
  std::set<std::string> otherPermissions;
  bool leavesNothingAlone = false;                  // every file is written anew, never left alone
  std::map<std::string, std::string> scratchFiles;  // by name; gone once closed
  bool boardLockedElsewhere = false;                // every tryLock finds the lock taken

  /// One call of takeBoardRights: what it was asked, and how many host
  /// operations had come before it.
  struct RightsAsked {
    std::string areaFilePath;
    std::string runAs;
    long operationsBefore;
  };
  std::vector<RightsAsked> rightsAsked;
  std::optional<Failure> rightsFailure;  // what takeBoardRights raises, when set

  long operations = 0;                    // host operations so far
  std::vector<std::string> operationLog;  // the name of each, in order
  long failAtOperation = 0;               // the 1-based operation that fails; 0 = none
  long stopAtOperation = 0;               // the operation at which `stopToSend` arrives; 0 = none
  StopRequest stopToSend = StopRequest::kTerminate;
  // Runs at every host operation once it is logged, before it takes
  // effect: a test's way of acting while the run is under way (another
  // program writing a list, say). Gets the operation's number.
  std::function<void(long operation)> onOperation;
  int openFiles = 0;                        // files open right now
  std::vector<std::string> operationPaths;  // beside operationLog: the file's path, or ""

  // A full disk: a write that does not fit writes what does, then fails
  // like ENOSPC. -1 = no limit.
  long diskFullAfterBytes = -1;         // total bytes all writes together may put
  long diskCapacity = -1;               // total size all files together may reach
  long bytesWritten = 0;                // by all writes so far
  long peakFileBytes = 0;               // the most all files together have held
  std::vector<std::size_t> writeSizes;  // the size asked of each write, in order

  // A power cut: at the operation's turn, and before it takes effect, the
  // files become what survives under `powerCutModel`, and this and every
  // later operation throws PowerCut. 0 = no cut.
  long powerCutAtOperation = 0;
  PowerCutModel powerCutModel = PowerCutModel::kLastSynced;
  bool poweredOff = false;

  FakeTerminal& fakeTerminal() { return terminal_; }

 private:
  /// What the disk holds of a file that has been written since the run began.
  struct Durable {
    std::optional<std::string> synced;  // content as last synced; none = no entry
    bool createdSinceSync = false;
  };

  void cutPower();
  /// The durable state with the renames not yet made durable applied.
  std::map<std::string, Durable> durableWithRenames() const;

  FakeTerminal terminal_;
  bool wroteTheBoard_ = false;
  std::map<std::string, std::size_t> touches_;  // by path: how often touched
  std::map<std::string, Durable> durable_;      // files untouched by writing are all durable
  std::vector<std::pair<std::string, std::string>>
      pendingRenames_;  // since the last directory sync
};

}  // namespace kelvato::support
