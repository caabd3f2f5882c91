#include "run/dry_run_host.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/failure.h"

namespace kelvato {

namespace {

// Every operation of the interfaces is written out below, each with what a
// dry run does with it: passed on to the real host (it reads, asks or
// shows, and changes nothing), refused, or done by the dry run itself on
// its own copies (anything that could create, change or remove a file, in
// whatever way). The classes derive from the interfaces directly, so an
// operation added to one does not build until it is decided here.

// No real file is ever numbered this, so no copy's stamp equals one of a
// file of the board.
constexpr std::uint64_t kCopyVolume = ~std::uint64_t{0};

// A copy up to one of the writer's blocks (most lists of a board) stays in
// memory, so a dry run over such a board makes no file anywhere; a bigger
// one goes to a scratch file, so what a dry run holds in memory does not
// grow with a list's size.
constexpr std::size_t kHeldInMemory = 64 * 1024;

/// What the dry run wrote under one DOS path, and how often, for its
/// stamp: in memory while it is small, in a scratch file of the real host
/// (which must outlive it) once it is not. Any number of readers may read
/// it while it is written.
class CopyBytes {
 public:
  CopyBytes(Host& real, std::uint64_t serial) : real_(real), serial_(serial) {}

  /// Adds `size` bytes at the end. A failure (a scratch file that cannot
  /// be made or written) is the scratch file's, with the system's reason.
  void append(const char* data, std::size_t size) {
    if (!spilled_ && held_.size() + size > kHeldInMemory) spill();
    if (spilled_) {
      spilled_->write(data, size);
    } else {
      held_.append(data, size);
    }
    size_ += size;
    ++writes_;
  }

  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) const {
    if (offset >= size_) return 0;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
    if (spilled_) return spilled_->readAt(offset, buffer, wanted);
    std::copy_n(held_.data() + offset, wanted, buffer);
    return wanted;
  }

  FileStamp stamp() const { return {kCopyVolume, serial_, size_, writes_}; }

 private:
  /// Moves what is held into a new scratch file; nothing changes when that fails.
  void spill() {
    std::unique_ptr<HostFile> scratch = real_.createScratchFile();
    if (!held_.empty()) scratch->write(held_.data(), held_.size());
    spilled_ = std::move(scratch);
    std::string().swap(held_);
  }

  Host& real_;
  std::uint64_t serial_;  // tells one copy from another
  std::uint64_t size_ = 0;
  std::int64_t writes_ = 0;
  std::string held_;                   // every byte, until the first spill
  std::unique_ptr<HostFile> spilled_;  // every byte, from then on
};

/// The file the dry run wrote last, by the DOS path exactly as the program
/// formed it. Only that one is kept: a run reads back only what it has
/// just written (a backup, as it rewrites the list from it), and a list
/// may be as big as the disk, so a dry run keeps at most about one list
/// and one backup, each in a scratch file past its first block. Readers
/// keep what they opened.
class Copies {
 public:
  explicit Copies(Host& real) : real_(real) {}

  std::shared_ptr<const CopyBytes> find(std::string_view dosPath) const {
    return dosPath == path_ ? copy_ : nullptr;
  }
  /// A new, empty copy, not yet under any path.
  std::shared_ptr<CopyBytes> fresh() { return std::make_shared<CopyBytes>(real_, ++serials_); }
  /// Puts `copy` under `dosPath`, in place of whatever was kept.
  void put(std::string_view dosPath, std::shared_ptr<CopyBytes> copy) {
    path_ = dosPath;
    copy_ = std::move(copy);
  }

 private:
  Host& real_;
  std::string path_;
  std::shared_ptr<CopyBytes> copy_;
  std::uint64_t serials_ = 0;
};

[[noreturn]] void refuse(std::string_view dosPath, std::string_view operation,
                         std::string_view why) {
  raiseFailure(FailureKind::kIo,
               std::string(dosPath) + ": " + std::string(operation) + ": " + std::string(why));
}

/// A file of the board opened for reading: read, stamped and locked for
/// real. It is never written, as no run writes a file it opened for reading.
class BoardFile final : public HostFile {
 public:
  BoardFile(std::unique_ptr<HostFile> real, std::string_view dosPath)
      : real_(std::move(real)), path_(dosPath) {}

  // Passed on.
  std::size_t read(char* buffer, std::size_t size) override { return real_->read(buffer, size); }
  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    return real_->readAt(offset, buffer, size);
  }
  FileStamp stamp() override { return real_->stamp(); }
  void close() override { real_->close(); }
  // Locked for real, but a board without its lock file gets none from a
  // dry run.
  bool tryLock(bool) override { return real_->tryLock(false); }

  // Refused, or nothing to do: nothing was written.
  void write(const char*, std::size_t) override { refuse(path_, "write", "open for reading"); }
  void sync() override {}
  void syncEntry() override {}

 private:
  std::unique_ptr<HostFile> real_;
  std::string path_;
};

/// A copy the dry run wrote, opened for reading.
class CopyReader final : public HostFile {
 public:
  CopyReader(std::string_view dosPath, std::shared_ptr<const CopyBytes> copy)
      : path_(dosPath), copy_(std::move(copy)) {}

  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t got = readAt(position_, buffer, size);
    position_ += got;
    return got;
  }
  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    return copy_->readAt(offset, buffer, size);
  }
  void write(const char*, std::size_t) override { refuse(path_, "write", "open for reading"); }
  void sync() override {}
  void syncEntry() override {}
  void close() override {}
  FileStamp stamp() override { return copy_->stamp(); }
  bool tryLock(bool) override { return true; }  // nobody else can see a copy

 private:
  std::string path_;
  std::shared_ptr<const CopyBytes> copy_;
  std::uint64_t position_ = 0;
};

/// How a written copy reaches its path.
enum class Placing {
  kAtOnce,    // a file written in place: emptied at once, written as it goes
  kAtCommit,  // a replacement: put in place, whole, by commit()
};

/// A file the dry run writes instead of the host: the bytes go to a copy,
/// and every step reports success.
class CopyWriter final : public ReplacementFile {
 public:
  CopyWriter(Copies& copies, std::string_view dosPath, Placing placing)
      : copies_(copies), path_(dosPath), copy_(copies.fresh()) {
    if (placing == Placing::kAtOnce) copies_.put(path_, copy_);
  }

  std::size_t read(char*, std::size_t) override { refuse(path_, "read", "open for writing"); }
  std::size_t readAt(std::uint64_t, char*, std::size_t) override {
    refuse(path_, "read", "open for writing");
  }
  void write(const char* data, std::size_t size) override { copy_->append(data, size); }
  void sync() override {}
  void syncEntry() override {}
  void close() override {}
  FileStamp stamp() override { return copy_->stamp(); }
  bool tryLock(bool) override { return true; }
  // As if the target were still what the run found: a dry run leaves it so.
  Committed commit(const FileStamp*) override {
    copies_.put(path_, copy_);
    return {};
  }

 private:
  Copies& copies_;
  std::string path_;
  std::shared_ptr<CopyBytes> copy_;
};

class DryRunHost final : public Host {
 public:
  explicit DryRunHost(Host& real) : real_(real), copies_(real) {}

  // The dry run's own: what is written goes to a copy, and a copy reads
  // back as written.
  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override {
    if (std::shared_ptr<const CopyBytes> copy = copies_.find(dosPath)) {
      return std::make_unique<CopyReader>(dosPath, std::move(copy));
    }
    return std::make_unique<BoardFile>(real_.openForReading(dosPath), dosPath);
  }
  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override {
    return std::make_unique<CopyWriter>(copies_, dosPath, Placing::kAtOnce);
  }
  std::unique_ptr<ReplacementFile> createReplacement(std::string_view dosPath, std::string_view,
                                                     ReplaceTarget target, RestoreSource) override {
    // Where the run could not write the file, the dry run ends as it would.
    real_.checkReplaceable(dosPath, target);
    return std::make_unique<CopyWriter>(copies_, dosPath, Placing::kAtCommit);
  }
  // The interrupted run's new content is the host's own, out of a dry
  // run's reach: the list is read as it stands.
  InterruptedRewrite finishInterruptedRewrite(std::string_view) override {
    return InterruptedRewrite::kNone;
  }

  // Passed on. A scratch file has no name and is outside the board, where
  // no one else can see it; asking whether a file may be left alone or
  // replaced only asks.
  std::unique_ptr<HostFile> createScratchFile() override { return real_.createScratchFile(); }
  bool mayLeaveAlone(std::string_view dosPath, std::string_view permissionsFrom,
                     ReplaceTarget target) override {
    return real_.mayLeaveAlone(dosPath, permissionsFrom, target);
  }
  void checkReplaceable(std::string_view dosPath, ReplaceTarget target) override {
    real_.checkReplaceable(dosPath, target);
  }
  // Changes whose rights the process has, no file: a dry run sees what the
  // run would.
  void takeBoardRights(std::string_view areaFilePath, std::string_view runAs) override {
    real_.takeBoardRights(areaFilePath, runAs);
  }

  // Passed on: the screens, the speaker, the clocks, the environment and
  // the error stream are the run's, and none is a file of the board.
  Terminal& terminal() override { return real_.terminal(); }
  bool outputIsTerminal() override { return real_.outputIsTerminal(); }
  void startTone(double hertz, double seconds) override { real_.startTone(hertz, seconds); }
  double monotonicSeconds() override { return real_.monotonicSeconds(); }
  std::int64_t localTimeOfDayMicros() override { return real_.localTimeOfDayMicros(); }
  void sleepFor(double seconds) override { real_.sleepFor(seconds); }
  StopRequest pendingStop() override { return real_.pendingStop(); }
  std::string environment(std::string_view name) override { return real_.environment(name); }
  std::string commandLineText() override { return real_.commandLineText(); }
  void checkSettings() override { real_.checkSettings(); }  // reads the configuration only
  void reportProblem(std::string_view line) override { real_.reportProblem(line); }
  std::string nextNotice() override { return real_.nextNotice(); }

 private:
  Host& real_;
  Copies copies_;
};

}  // namespace

std::unique_ptr<Host> makeDryRunHost(Host& real) { return std::make_unique<DryRunHost>(real); }

}  // namespace kelvato
