/*
 * Keeps a disk, a terminal and a clock in memory, so that tests can inject a failure, a stop
 * request or a power cut at a chosen step. File and terminal calls report to FakeHost::operation,
 * which counts them and throws the injected fault; reads and writes report before they touch any
 * bytes. Writes show in `files` at once, while durable_ and pendingRenames_ track what syncs have
 * secured, and filesAfterPowerCut works out from these what survives. A replacement is written
 * under a temporary name and then either renamed or copied over its target.
 */
#include "test_support/fake_host.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "base/failure.h"
#include "base/time_units.h"

namespace kelvato::support {

namespace {

/// An open in-memory file; writes land in the host's map at once, as on a
/// disk. `Base` is HostFile or ReplacementFile.
template <class Base>
class FakeFileOf : public Base {
 public:
  // Holds a reference, so the host must outlive the file. openFiles goes down again in close() or,
  // failing that, in the destructor; open_ keeps it from going down twice.
  FakeFileOf(FakeHost& host, std::string path) : host_(host), path_(std::move(path)) {
    ++host_.openFiles;
  }
  ~FakeFileOf() override {
    if (open_) --host_.openFiles;
  }

  std::size_t read(char* buffer, std::size_t size) override {
    host_.operation("read", path_);
    std::size_t got = copyOut(position_, buffer, size);
    position_ += got;
    return got;
  }

  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    host_.operation("readAt", path_);
    return copyOut(offset, buffer, size);
  }

  void write(const char* data, std::size_t size) override {
    host_.operation("write", path_);
    // Records the size asked for, even when less fits: with room for 10 of 15 bytes, writeSizes
    // gets 15, the file grows by 10 and the call raises Failure.
    host_.writeSizes.push_back(size);
    // Like a write(2) loop on a full disk: what fits lands, then ENOSPC.
    const std::size_t fits = host_.roomFor(size);
    host_.files[path_].append(data, fits);
    host_.bytesWritten += static_cast<long>(fits);
    host_.notePeak();
    if (fits < size) raiseFailure(FailureKind::kIo, path_ + ": No space left on device");
  }

  void sync() override {
    host_.operation("sync", path_);
    host_.noteSynced(path_);
  }

  void syncEntry() override {
    host_.operation("syncEntry", path_);
    host_.noteDirectorySynced();
  }

  FileStamp stamp() override {
    host_.operation("stamp", path_);
    return host_.stampOf(path_);
  }

  // Keeps no lock state: boardLockedElsewhere alone decides, whatever the argument.
  bool tryLock(bool) override {
    host_.operation("lock", path_);
    return !host_.boardLockedElsewhere;
  }

  void close() override {
    if (!open_) return;
    // Cleared before operation() can throw, so a close that fails still counts as closed and a
    // second one does nothing.
    open_ = false;
    --host_.openFiles;
    host_.operation("close", path_);
  }

 protected:
  std::size_t copyOut(std::uint64_t offset, char* buffer, std::size_t size) {
    // Looked up by path on each read, so an open file sees what the path holds now. With 10 bytes
    // stored, offset 8 and size 5 copy 2 bytes; offset 10 copies none.
    const std::string& content = host_.files[path_];
    if (offset >= content.size()) return 0;
    std::size_t got = std::min<std::size_t>(size, content.size() - offset);
    std::copy_n(content.data() + offset, got, buffer);
    return got;
  }

  FakeHost& host_;
  std::string path_;
  std::uint64_t position_ = 0;
  bool open_ = true;
};

using FakeFile = FakeFileOf<HostFile>;

/// Whether the operation `what` writes a file, or asks the host to.
bool writes(std::string_view what) {
  // These must equal the strings passed to operation(); a writing operation left out of the table
  // would not set wroteTheBoard_.
  static constexpr std::string_view kWriting[] = {"createForWriting",
                                                  "createReplacement",
                                                  "write",
                                                  "sync",
                                                  "syncEntry",
                                                  "commit",
                                                  "syncDirectory",
                                                  "markReady",
                                                  "removeReady",
                                                  "finishInterruptedRewrite"};
  return std::find(std::begin(kWriting), std::end(kWriting), what) != std::end(kWriting);
}

/// The fake's scratch files are named so.
bool isScratch(std::string_view path) { return path.starts_with("scratch "); }

/// A file without a name: its bytes are the host's scratchFiles entry,
/// outside the board, gone once it is closed.
class FakeScratchFile final : public HostFile {
 public:
  // number_ is declared before name_, which is built from it. made_ is shared by all hosts in the
  // process, so scratch names do not repeat from one host to the next.
  explicit FakeScratchFile(FakeHost& host)
      : host_(host), number_(++made_), name_("scratch " + std::to_string(number_)) {
    host_.scratchFiles[name_];
  }
  ~FakeScratchFile() override { host_.scratchFiles.erase(name_); }

  std::size_t read(char* buffer, std::size_t size) override {
    // Going through readAt means that sequential reads of a scratch file are logged as "readAt".
    const std::size_t got = readAt(position_, buffer, size);
    position_ += got;
    return got;
  }
  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    host_.operation("readAt", name_);
    const std::string& bytes = content();
    if (offset >= bytes.size()) return 0;
    const std::size_t got = std::min<std::size_t>(size, bytes.size() - offset);
    std::copy_n(bytes.data() + offset, got, buffer);
    return got;
  }
  void write(const char* data, std::size_t size) override {
    host_.operation("write", name_);
    // Scratch bytes use up diskFullAfterBytes through bytesWritten, but roomFor sums only `files`
    // against diskCapacity, so they take no room there.
    const std::size_t fits = host_.roomFor(size);
    content().append(data, fits);
    host_.bytesWritten += static_cast<long>(fits);
    if (fits < size) raiseFailure(FailureKind::kIo, name_ + ": No space left on device");
  }
  void sync() override { host_.operation("sync", name_); }
  void syncEntry() override { host_.operation("syncEntry", name_); }
  void close() override {
    host_.operation("close", name_);
    host_.scratchFiles.erase(name_);
  }
  FileStamp stamp() override {
    host_.operation("stamp", name_);
    // The leading 2 sets this apart from the 1 in stampOf. With the last two values fixed at 0,
    // only a change of size alters a scratch file's stamp.
    return {2, static_cast<std::uint64_t>(number_), content().size(), 0, 0};
  }
  bool tryLock(bool) override { return true; }

 private:
  // close() erases the entry, so a later read, write or stamp ends in this failure instead of
  // quietly making a new empty file.
  std::string& content() {
    auto file = host_.scratchFiles.find(name_);
    if (file == host_.scratchFiles.end()) raiseFailure(FailureKind::kIo, name_ + ": closed");
    return file->second;
  }

  static inline int made_ = 0;
  FakeHost& host_;
  int number_;
  std::string name_;
  std::uint64_t position_ = 0;
};

/// A replacement: written under the temporary name, renamed over the
/// target by commit(), removed when dropped.
class FakeReplacement : public FakeFileOf<ReplacementFile> {
 public:
  // The base is built first, so the temporary name is worked out before `target` is moved from.
  // The restore path and stamp are copied, as they are needed only at commit.
  FakeReplacement(FakeHost& host, std::string target, RestoreSource restore)
      : FakeFileOf(host, FakeHost::temporaryPathFor(target)),
        target_(std::move(target)),
        restoreFrom_(restore.dosPath) {
    if (restore.stamp != nullptr) restoreStamp_ = *restore.stamp;
  }
  // settled_ means that commit has dealt with the temporary file; until then, dropping the object
  // abandons the rewrite and leaves the target alone.
  ~FakeReplacement() override {
    if (!settled_) host_.removeFile(path_);
  }

  Committed commit(const FileStamp* expected) override {
    close();
    host_.operation("commit", target_);
    Committed committed;
    if (auto notice = host_.commitNotices.find(target_); notice != host_.commitNotices.end()) {
      committed.notices.push_back(notice->second);
    }
    committed.outcome =
        host_.unreplaceable.count(target_) ? writeInPlace(expected) : rename(expected);
    return committed;
  }

 private:
  ReplaceOutcome rename(const FileStamp* expected) {
    // Set before the check because both ways out use up the temporary: it is either dropped or
    // renamed.
    settled_ = true;
    if (!host_.stillIs(target_, expected)) return drop(ReplaceOutcome::kTargetChanged);
    host_.renameFile(path_, target_);
    // A fault injected here finds the new content already under the target's name, but the rename
    // still in pendingRenames_.
    host_.operation("syncDirectory", target_);
    host_.noteDirectorySynced();
    return ReplaceOutcome::kReplaced;
  }

  /// For a target that cannot be renamed over: through a ready mark.
  ReplaceOutcome writeInPlace(const FileStamp* expected) {
    // The order matters: the complete new content is put under the ready name, and that rename
    // made durable, before the target is touched. A run that dies during the copy then leaves a
    // mark from which finishInterruptedRewrite can finish.
    host_.operation("markReady", target_);
    const std::string ready = FakeHost::readyPathFor(target_);
    host_.renameFile(path_, ready);
    settled_ = true;
    host_.operation("syncDirectory", ready);
    host_.noteDirectorySynced();
    if (!host_.stillIs(target_, expected)) {
      // A mark left behind would let a later finishInterruptedRewrite copy this content over the
      // changed target.
      host_.removeFile(ready);
      return ReplaceOutcome::kTargetChanged;
    }
    try {
      host_.writeOver(target_, ready);
    } catch (const Failure&) {
      try {
        // Only from a backup that is still what the new list was made of.
        if (!restoreFrom_.empty() && restoreFrom_ != target_ &&
            host_.stillIs(restoreFrom_, restoreStamp_ ? &*restoreStamp_ : nullptr)) {
          host_.writeOver(target_, restoreFrom_);
          // The target holds the backup's content again, so the mark must go, or the next run
          // would put the new list over it.
          host_.removeFile(ready);
        }
      } catch (const Failure&) {
        // The mark stays: the next run finishes the new list.
      }
      // Raises the failure of the first copy, even when the restore worked or failed in its own
      // way.
      throw;
    }
    // A fault here leaves the finished target beside its mark; finishing again just copies the
    // same bytes.
    host_.operation("removeReady", ready);
    host_.removeFile(ready);
    return ReplaceOutcome::kReplaced;
  }

  ReplaceOutcome drop(ReplaceOutcome outcome) {
    host_.removeFile(path_);
    return outcome;
  }

  std::string target_;
  std::string restoreFrom_;
  std::optional<FileStamp> restoreStamp_;
  bool settled_ = false;
};

}  // namespace

void FakeTerminal::clear(Colours) {
  onOperation_();
  // Moves a half-written row to `output`, so clearing loses no text a test may look for.
  endRow();
  ++clears;
}

void FakeTerminal::text(int column, std::string_view bytes, Colours) {
  onOperation_();
  // Columns count from 1, and a gap is filled with blanks: "ab" at column 5 of an empty row makes
  // four blanks and then "ab". Text already in those columns is overwritten.
  std::size_t start = static_cast<std::size_t>(column - 1);
  if (row_.size() < start + bytes.size()) row_.resize(start + bytes.size(), ' ');
  row_.replace(start, bytes.size(), bytes);
}

// Writes a newline even for an empty row, unlike endRow, which adds nothing then.
void FakeTerminal::lineEnd() {
  onOperation_();
  output += row_;
  output += '\n';
  row_.clear();
}

void FakeTerminal::flush() {
  onOperation_();
  ++flushes;
}

// Does not call onOperation_, which can throw: an exception leaving a noexcept function would end
// the process.
void FakeTerminal::finish() noexcept { endRow(); }

void FakeTerminal::endRow() {
  if (row_.empty()) return;
  output += row_;
  output += '\n';
  row_.clear();
}

// The lambda keeps `this`, so terminal calls share one operation count with file calls and can be
// picked for a fault in the same way.
FakeHost::FakeHost() : terminal_([this] { operation("terminal"); }) {}

FakeHost::~FakeHost() = default;

void FakeHost::operation(const char* what) { operation(what, ""); }

// Counting starts at 1, and the step is logged before any fault, so the logs include the operation
// that failed. The two logs grow together and share their indexes.
void FakeHost::operation(const char* what, std::string_view path) {
  ++operations;
  operationLog.emplace_back(what);
  operationPaths.emplace_back(path);
  // Set before a fault can strike, so a write that fails counts as an attempt on the board too.
  if (writes(what) && !isScratch(path)) wroteTheBoard_ = true;
  if (onOperation) onOperation(operations);
  if (poweredOff) throw PowerCut();
  // The power goes before the chosen operation takes effect; after that, each further operation
  // throws at the check above.
  if (operations == powerCutAtOperation) {
    cutPower();
    throw PowerCut();
  }
  // A stop request does not throw: this operation still goes ahead, and the code under test has to
  // notice `stop` itself.
  if (operations == stopAtOperation) stop = stopToSend;
  if (operations == failAtOperation) {
    raiseFailure(FailureKind::kIo, std::string("injected failure of ") + what);
  }
}

std::unique_ptr<HostFile> FakeHost::openForReading(std::string_view dosPath) {
  operation("openForReading", dosPath);
  std::string path(dosPath);
  if (unopenable.count(path) || !files.count(path)) {
    raiseFailure(FailureKind::kIo, path + ": No such file or directory");
  }
  return std::make_unique<FakeFile>(*this, path);
}

std::unique_ptr<HostFile> FakeHost::createForWriting(std::string_view dosPath) {
  operation("createForWriting", dosPath);
  std::string path(dosPath);
  if (unopenable.count(path)) raiseFailure(FailureKind::kIo, path + ": Permission denied");
  // Must come before clear(), because it saves the old content as the durable version.
  noteCreated(path);
  files[path].clear();
  return std::make_unique<FakeFile>(*this, path);
}

std::unique_ptr<ReplacementFile> FakeHost::createReplacement(std::string_view dosPath,
                                                             std::string_view, ReplaceTarget,
                                                             RestoreSource restore) {
  operation("createReplacement", dosPath);
  std::string target(dosPath);
  const std::string temporary = temporaryPathFor(target);
  if (unopenable.count(temporary))
    raiseFailure(FailureKind::kIo, temporary + ": Permission denied");
  noteCreated(temporary);
  files[temporary].clear();
  return std::make_unique<FakeReplacement>(*this, std::move(target), restore);
}

bool FakeHost::mayLeaveAlone(std::string_view dosPath, std::string_view, ReplaceTarget) {
  operation("mayLeaveAlone", dosPath);
  const std::string path(dosPath);
  // An unopenable temporary stands for a directory the runner may not write.
  return !leavesNothingAlone && files.count(path) && !unopenable.count(path) &&
         !unopenable.count(temporaryPathFor(path)) && !otherPermissions.count(path);
}

std::unique_ptr<HostFile> FakeHost::createScratchFile() {
  operation("createScratchFile");
  return std::make_unique<FakeScratchFile>(*this);
}

InterruptedRewrite FakeHost::finishInterruptedRewrite(std::string_view dosPath) {
  operation("finishInterruptedRewrite", dosPath);
  const std::string path(dosPath);
  const std::string ready = readyPathFor(path);
  if (!files.count(ready) || !files.count(path)) return InterruptedRewrite::kNone;
  if (liveMarks.count(path)) return InterruptedRewrite::kInProgress;
  if (writtenSinceKill.count(path)) {
    // The target was written after the kill, so the mark is moved aside and not copied over it:
    // LIST.1.READY becomes LIST.1.UNFINISHED.
    renameFile(ready, path + ".UNFINISHED");
    notices.push_back(path + ": kept the rewrite a killed run had begun as " + path +
                      ".UNFINISHED");
    return InterruptedRewrite::kSetAside;
  }
  // The mark goes only after the copy is synced, so a failure in between leaves it for another
  // try.
  writeOver(path, ready);
  operation("removeReady", ready);
  removeFile(ready);
  return InterruptedRewrite::kFinished;
}

std::string FakeHost::nextNotice() {
  // An empty string means that no notice is waiting; the others come out oldest first, once each.
  if (notices.empty()) return {};
  std::string notice = std::move(notices.front());
  notices.pop_front();
  return notice;
}

// A null stamp accepts whatever is there, even a missing file; with a stamp, a missing file never
// matches.
bool FakeHost::stillIs(const std::string& path, const FileStamp* expected) const {
  return expected == nullptr || (files.count(path) && stampOf(path) == *expected);
}

void FakeHost::writeOver(const std::string& path, const std::string& from) {
  operation("createForWriting", path);
  if (unopenable.count(path)) raiseFailure(FailureKind::kIo, path + ": Permission denied");
  noteCreated(path);
  const std::string content = files[from];
  // Emptying first means that a fault at the "write" step finds the file truncated. It also frees
  // the old bytes: with diskCapacity 100 and 90 in use, 30 of them here, 40 new bytes just fit.
  files[path].clear();
  operation("write", path);
  const std::size_t fits = roomFor(content.size());
  files[path] = content.substr(0, fits);
  bytesWritten += static_cast<long>(fits);
  notePeak();
  if (fits < content.size()) raiseFailure(FailureKind::kIo, path + ": No space left on device");
  operation("sync", path);
  noteSynced(path);
}

std::string FakeHost::readyPathFor(std::string_view dosPath) {
  return std::string(dosPath) + ".READY";
}

std::string FakeHost::temporaryPathFor(std::string_view dosPath) {
  const std::size_t name = dosPath.find_last_of("\\/:") + 1;  // npos + 1 = 0
  const std::size_t dot = dosPath.find('.', name);
  return std::string(dosPath.substr(0, dot)) + ".$$$";
}

// The stamp is derived from path and content, so rewriting the same bytes leaves it equal; touch()
// makes such a file look changed. A missing file gets a default stamp.
FileStamp FakeHost::stampOf(const std::string& path) const {
  auto file = files.find(path);
  if (file == files.end()) return {};
  const std::size_t hash = std::hash<std::string>{}(file->second);
  const auto touched = touches_.find(path);
  const std::size_t touches = touched == touches_.end() ? 0 : touched->second;
  // Only the change time tells a touched file: a writer may set the other back.
  return {1, std::hash<std::string>{}(path), file->second.size(), static_cast<std::int64_t>(hash),
          static_cast<std::int64_t>(hash + touches)};
}

void FakeHost::touch(const std::string& path) { ++touches_[path]; }

void FakeHost::renameFile(const std::string& from, const std::string& to) {
  // What the target held until now stays durable until the rename is.
  auto [entry, first] = durable_.try_emplace(to);
  if (first) {
    auto existing = files.find(to);
    if (existing != files.end()) entry->second.synced = existing->second;
  }
  durable_.try_emplace(from);
  files[to] = files[from];
  files.erase(from);
  // Only noted here: durable_ keeps the old arrangement until noteDirectorySynced takes the rename
  // in.
  pendingRenames_.emplace_back(from, to);
}

void FakeHost::notePeak() {
  long used = 0;
  for (const auto& [path, content] : files) used += static_cast<long>(content.size());
  peakFileBytes = std::max(peakFileBytes, used);
}

// A removal enters durable_ at once, without waiting for a directory sync as a rename does.
void FakeHost::removeFile(const std::string& path) {
  files.erase(path);
  durable_[path] = Durable{};
}

// Settles the pending renames of all directories together. The list must then be cleared:
// replaying a rename would put the source's emptied entry over the target's.
void FakeHost::noteDirectorySynced() {
  durable_ = durableWithRenames();
  pendingRenames_.clear();
}

// Replays in the order the renames were made, so A to B and then B to C carries A's entry through
// to C. createdSinceSync moves along with the content.
std::map<std::string, FakeHost::Durable> FakeHost::durableWithRenames() const {
  std::map<std::string, Durable> durable = durable_;
  for (const auto& [from, to] : pendingRenames_) {
    durable[to] = durable[from];
    durable[from] = Durable{};
  }
  return durable;
}

// Applies two separate limits, each off when negative: diskFullAfterBytes caps all bytes ever
// written, diskCapacity what `files` holds now. With the first at 100 and 90 written, a request
// for 25 gets 10.
std::size_t FakeHost::roomFor(std::size_t size) const {
  std::size_t room = size;
  if (diskFullAfterBytes >= 0) {
    room =
        std::min(room, static_cast<std::size_t>(std::max(0L, diskFullAfterBytes - bytesWritten)));
  }
  if (diskCapacity >= 0) {
    long used = 0;
    for (const auto& [path, content] : files) used += static_cast<long>(content.size());
    room = std::min(room, static_cast<std::size_t>(std::max(0L, diskCapacity - used)));
  }
  return room;
}

void FakeHost::noteCreated(const std::string& path) {
  // The first write to a file in this run: what was there before is durable.
  auto [entry, first] = durable_.try_emplace(path);
  if (first) {
    auto existing = files.find(path);
    if (existing != files.end()) entry->second.synced = existing->second;
  }
  // Set on each creation, not just the first; `synced` meanwhile keeps the last content known to
  // be durable.
  entry->second.createdSinceSync = true;
}

void FakeHost::noteSynced(const std::string& path) {
  Durable& entry = durable_[path];
  entry.synced = files[path];
  entry.createdSinceSync = false;
}

// Suppose a target holding "A" is replaced by a new temporary that was never synced, and the
// rename is still pending. kWritesLanded shows the new content, kTruncationsFirst an empty target,
// and the remaining case "A" with the temporary gone.
std::map<std::string, std::string> FakeHost::filesAfterPowerCut(PowerCutModel model) const {
  // Starting from `files` keeps those that have no entry in durable_ just as they are.
  std::map<std::string, std::string> after = files;
  if (model == PowerCutModel::kWritesLanded) return after;
  // Journaled metadata has every rename; otherwise only the synced ones count.
  const std::map<std::string, Durable> durable =
      model == PowerCutModel::kTruncationsFirst ? durableWithRenames() : durable_;
  for (const auto& [path, entry] : durable) {
    if (model == PowerCutModel::kTruncationsFirst && entry.createdSinceSync) {
      after[path].clear();
    } else if (entry.synced) {
      after[path] = *entry.synced;
    } else {
      after.erase(path);
    }
  }
  return after;
}

void FakeHost::cutPower() {
  files = filesAfterPowerCut(powerCutModel);
  poweredOff = true;
}

std::string FakeHost::environment(std::string_view name) {
  // An unset variable and one set to nothing look the same to the caller.
  auto found = env.find(std::string(name));
  return found == env.end() ? std::string() : found->second;
}

void FakeHost::checkSettings() {
  // Not counted among the operations: it reads no file of the board.
  if (!settingsProblem.empty()) raiseFailure(FailureKind::kIo, settingsProblem);
}

void FakeHost::takeBoardRights(std::string_view areaFilePath, std::string_view runAs) {
  // Not counted among the operations either: it opens nothing.
  rightsAsked.push_back({std::string(areaFilePath), std::string(runAs), operations});
  if (rightsFailure) throw *rightsFailure;
}

void FakeHost::startTone(double hertz, double seconds) {
  operation("tone");
  // Notes the start time only; the clock moves in sleepFor, not while a tone plays.
  tones.push_back({hertz, seconds, monotonic});
}

std::int64_t FakeHost::localTimeOfDayMicros() { return timeOfDayMicros % kMicrosPerDay; }

void FakeHost::sleepFor(double seconds) {
  // A sleep of zero or less is recorded too, but moves neither clock.
  sleeps.push_back(seconds);
  if (seconds <= 0) return;
  monotonic += seconds;
  // Adding 0.5 rounds to the nearest microsecond, where the cast alone would cut 299999.9 to
  // 299999.
  timeOfDayMicros += static_cast<std::int64_t>(seconds * 1e6 + 0.5);
}

// Makes no temporary and changes no file, so a refusal shows before any content is written.
void FakeHost::checkReplaceable(std::string_view dosPath, ReplaceTarget) {
  operation("checkReplaceable", dosPath);
  const std::string path(dosPath);
  // As createReplacement finds it: an unopenable temporary stands for a
  // directory the runner may not write.
  if (unopenable.count(temporaryPathFor(path))) {
    raiseFailure(FailureKind::kIo, temporaryPathFor(path) + ": Permission denied");
  }
}

}  // namespace kelvato::support
