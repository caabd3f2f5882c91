#include "run/dry_run_host.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/failure.h"

namespace kelvato {

namespace {

/// What a dry run does with a host operation.
enum class DryRun {
  /// Reads, asks or shows, and changes nothing: the real host does it, as
  /// in a run. On the dry run's own copies, the copy does it.
  kPassedOn,
  /// Could change a file (or reads what the dry run wrote): the dry run does
  /// it itself, on its own copies, and the real host never hears of it.
  kInMemory,
};

struct Decision {
  std::string_view operation;  // "Interface::name"
  DryRun dryRun;
};

// Every host operation, once, with what a dry run does with it. An
// operation that can create, change or remove anything on disk, in
// whatever way, is kInMemory. Each line is checked against the code below
// at compile time.
constexpr Decision kDecisions[] = {
    {"HostFile::read", DryRun::kPassedOn},
    {"HostFile::readAt", DryRun::kPassedOn},
    {"HostFile::write", DryRun::kInMemory},
    {"HostFile::sync", DryRun::kInMemory},
    {"HostFile::syncEntry", DryRun::kInMemory},
    {"HostFile::close", DryRun::kPassedOn},
    {"HostFile::stamp", DryRun::kPassedOn},
    // The board is locked as a run locks it, but no lock file is made.
    {"HostFile::tryLock", DryRun::kInMemory},
    {"ReplacementFile::commit", DryRun::kInMemory},
    {"Terminal::clear", DryRun::kPassedOn},  // the screens are the run's
    {"Terminal::text", DryRun::kPassedOn},
    {"Terminal::lineEnd", DryRun::kPassedOn},
    {"Terminal::flush", DryRun::kPassedOn},
    {"Terminal::finish", DryRun::kPassedOn},
    {"Host::openForReading", DryRun::kInMemory},  // a file the run wrote reads as written
    {"Host::createForWriting", DryRun::kInMemory},
    {"Host::createReplacement", DryRun::kInMemory},
    {"Host::environment", DryRun::kPassedOn},
    {"Host::commandLineText", DryRun::kPassedOn},
    {"Host::startTone", DryRun::kPassedOn},
    {"Host::monotonicSeconds", DryRun::kPassedOn},
    {"Host::localTimeOfDayMicros", DryRun::kPassedOn},
    {"Host::sleepFor", DryRun::kPassedOn},
    {"Host::pendingStop", DryRun::kPassedOn},
    {"Host::reportProblem", DryRun::kPassedOn},  // the error stream is no file of the board
    {"ReplacementFile::commitInPlace", DryRun::kInMemory},
    // The interrupted run's new content is the host's own, out of a dry
    // run's reach: the list is read as it stands.
    {"Host::finishInterruptedRewrite", DryRun::kInMemory},
    {"Host::nextNotice", DryRun::kPassedOn},
    {"Host::checkSettings", DryRun::kPassedOn},  // reads the board's configuration only
    {"Host::outputIsTerminal", DryRun::kPassedOn},
    {"Host::mayLeaveAlone", DryRun::kPassedOn},  // only asks
    // A file without a name, outside the board, that no one else can see.
    {"Host::createScratchFile", DryRun::kPassedOn},
    // Changes whose rights the process has, no file; a dry run sees what
    // the run would.
    {"Host::takeBoardRights", DryRun::kPassedOn},
    // Only asks; the dry run's own replacements ask it, to meet what the
    // run would.
    {"Host::checkReplaceable", DryRun::kPassedOn},
};

/// The decision for `operation`; not a constant (so no build) unless it has
/// exactly one line in kDecisions.
consteval DryRun decisionFor(std::string_view operation) {
  const auto lines = std::count_if(std::begin(kDecisions), std::end(kDecisions),
                                   [&](const Decision& d) { return d.operation == operation; });
  if (lines != 1) throw "every host operation needs exactly one line in kDecisions";
  return std::find_if(std::begin(kDecisions), std::end(kDecisions),
                      [&](const Decision& d) { return d.operation == operation; })
      ->dryRun;
}

#define KELVATO_DRY_RUN_COUNT(I, R, name, params, args) +1
static_assert(std::size(kDecisions) == 0 KELVATO_HOST_OPERATIONS(KELVATO_DRY_RUN_COUNT),
              "kDecisions needs one line for each host operation, and no other");
#undef KELVATO_DRY_RUN_COUNT

// Forwarders made from the list of operations: whatever a dry run passes on
// goes to the real host or file unchanged.
#define KELVATO_DRY_RUN_FORWARD(I, R, name, params, args) \
  R name params override { return real().name args; }
#define KELVATO_DRY_RUN_FORWARD_Host(I, R, name, params, args) \
  KELVATO_IF(I, Host, KELVATO_DRY_RUN_FORWARD(I, R, name, params, args))
#define KELVATO_DRY_RUN_FORWARD_HostFile(I, R, name, params, args) \
  KELVATO_IF(I, HostFile, KELVATO_DRY_RUN_FORWARD(I, R, name, params, args))

class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(Host& real) : real_(real) {}
  Terminal& terminal() override { return real_.terminal(); }
  KELVATO_HOST_OPERATIONS(KELVATO_DRY_RUN_FORWARD_Host)

 protected:
  Host& real() { return real_; }

 private:
  Host& real_;
};

class ForwardingFile : public HostFile {
 public:
  explicit ForwardingFile(std::unique_ptr<HostFile> real) : real_(std::move(real)) {}
  KELVATO_HOST_OPERATIONS(KELVATO_DRY_RUN_FORWARD_HostFile)

 protected:
  HostFile& real() { return *real_; }

 private:
  std::unique_ptr<HostFile> real_;
};

#undef KELVATO_DRY_RUN_FORWARD_HostFile
#undef KELVATO_DRY_RUN_FORWARD_Host
#undef KELVATO_DRY_RUN_FORWARD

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
class BoardFile final : public ForwardingFile {
 public:
  BoardFile(std::unique_ptr<HostFile> real, std::string_view dosPath)
      : ForwardingFile(std::move(real)), path_(dosPath) {}

  void write(const char*, std::size_t) override { refuse(path_, "write", "open for reading"); }
  void sync() override {}
  void syncEntry() override {}
  // Locked for real, but a board without its lock file gets none from a
  // dry run.
  bool tryLock(bool) override { return real().tryLock(false); }

 private:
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
  ReplaceOutcome commit(const FileStamp*) override {
    copies_.put(path_, copy_);
    return ReplaceOutcome::kReplaced;
  }
  ReplaceOutcome commitInPlace(const FileStamp* expected, std::string_view,
                               const FileStamp*) override {
    return commit(expected);
  }

 private:
  Copies& copies_;
  std::string path_;
  std::shared_ptr<CopyBytes> copy_;
};

class DryRunHost final : public ForwardingHost {
 public:
  explicit DryRunHost(Host& real) : ForwardingHost(real), copies_(real) {}

  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override {
    if (std::shared_ptr<const CopyBytes> copy = copies_.find(dosPath)) {
      return std::make_unique<CopyReader>(dosPath, std::move(copy));
    }
    return std::make_unique<BoardFile>(real().openForReading(dosPath), dosPath);
  }
  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override {
    return std::make_unique<CopyWriter>(copies_, dosPath, Placing::kAtOnce);
  }
  std::unique_ptr<ReplacementFile> createReplacement(std::string_view dosPath, std::string_view,
                                                     ReplaceTarget target) override {
    // Where the run could not write the file, the dry run ends as it would.
    real().checkReplaceable(dosPath, target);
    return std::make_unique<CopyWriter>(copies_, dosPath, Placing::kAtCommit);
  }
  InterruptedRewrite finishInterruptedRewrite(std::string_view) override {
    return InterruptedRewrite::kNone;
  }

 private:
  Copies copies_;
};

// Each decision is the code's. A host or board-file operation is the dry
// run's own exactly when it is kInMemory (the rest are forwarded as they
// are); a replacement is always the dry run's own, and the terminal always
// the real one.
template <class Member>
struct DeclaredIn;
template <class Class, class R, class... A, bool kNoexcept>
struct DeclaredIn<R (Class::*)(A...) noexcept(kNoexcept)> {
  using type = Class;
};

template <class Decorator, class Member>
consteval bool decidedByTheCode(std::string_view operation, Member) {
  const bool own = std::is_same_v<typename DeclaredIn<Member>::type, Decorator>;
  return own == (decisionFor(operation) == DryRun::kInMemory);
}

#define KELVATO_DRY_RUN_CHECK(Decorator, I, name)                             \
  static_assert(decidedByTheCode<Decorator>(#I "::" #name, &Decorator::name), \
                #I "::" #name ": overridden by " #Decorator " exactly when kInMemory");
#define KELVATO_DRY_RUN_CHECK_EACH(I, R, name, params, args)                           \
  KELVATO_IF(I, Host, KELVATO_DRY_RUN_CHECK(DryRunHost, I, name))                      \
  KELVATO_IF(I, HostFile, KELVATO_DRY_RUN_CHECK(BoardFile, I, name))                   \
  KELVATO_IF(I, ReplacementFile,                                                       \
             static_assert(decisionFor(#I "::" #name) == DryRun::kInMemory,            \
                           #I "::" #name ": every replacement is the dry run's own");) \
  KELVATO_IF(I, Terminal,                                                              \
             static_assert(decisionFor(#I "::" #name) == DryRun::kPassedOn,            \
                           #I "::" #name ": the screens are the run's");)
KELVATO_HOST_OPERATIONS(KELVATO_DRY_RUN_CHECK_EACH)
#undef KELVATO_DRY_RUN_CHECK_EACH
#undef KELVATO_DRY_RUN_CHECK

}  // namespace

std::unique_ptr<Host> makeDryRunHost(Host& real) { return std::make_unique<DryRunHost>(real); }

}  // namespace kelvato
