/*
 * Presents the table's plain C entries as the program's own Host, Terminal and file interfaces. A
 * method of a wrapper class goes through Remote::call to a Call for that interface method, which
 * converts the arguments, gives the entry a slot from Receive to write its result in, has check
 * turn a failure into an exception, and then takes the converted result. The wrappers share no
 * state but a Context, of which each holds its own copy. Files and the host belong to the module:
 * their wrappers hand them back in their destructors, and a file has to go before its host.
 */
#include "module/rt_host.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/failure.h"
#include "module/rt_operations.h"

namespace kelvato::rt {

namespace {

/// The table and the module's host, which every call passes on.
struct Context {
  const kelvato_rt_table* table;
  void* host;
};

/// Turns a failed call's status back into the program's failure type; a
/// kind or stop request this build does not know is a plain I/O failure.
void check(int failed, const kelvato_rt_status& status) {
  if (!failed) return;
  // The text may fill the whole array with no NUL at its end, so its length is bounded by the
  // array's size.
  const std::string message(status.message, ::strnlen(status.message, sizeof status.message));
  // Both numbers are compared while still integers, before any cast to an enum. A status of kind
  // 99 with the text "kind 99" thus becomes a kIo failure with that text, and its stop request is
  // dropped.
  const bool knownKind = status.kind >= 0 && status.kind <= kLastFailureKind;
  const bool knownStop = status.stop >= 0 && status.stop <= static_cast<int>(StopRequest::kBreak);
  if (!knownKind || !knownStop) raiseFailure(FailureKind::kIo, message);
  throw Failure(static_cast<FailureKind>(status.kind), message,
                static_cast<StopRequest>(status.stop));
}

// Declared ahead because the definitions go round in a circle: the files make their calls through
// Call, Call needs Receive, and Receive makes files.
template <class Base>
class RtFileOf;
using RtFile = RtFileOf<HostFile>;
class RtReplacement;

// Appends, so text handed over in several pieces joins up; the explicit size lets NUL bytes
// through.
void appendTo(void* sink, const char* data, std::size_t size) {
  static_cast<std::string*>(sink)->append(data, size);
}

/// Where a result arrives, and what it becomes on this side.
template <class R>
class Receive {
 public:
  explicit Receive(const Context&) {}
  typename Result<R>::C* slot() { return &value_; }
  R take() {
    // The value is still in its C form here. Any non-zero byte counts as true, and the two enums
    // are range-checked: a pending stop of 9 raises a failure instead of becoming a StopRequest
    // that has no such value. A further enum result needs its own branch, since the last one casts
    // unchecked.
    if constexpr (std::is_same_v<R, bool>) {
      return value_ != 0;
    } else if constexpr (std::is_same_v<R, InterruptedRewrite>) {
      return checkedEnum<InterruptedRewrite, kLastInterruptedRewrite>(value_,
                                                                      "interrupted rewrite");
    } else if constexpr (std::is_same_v<R, StopRequest>) {
      return checkedEnum<StopRequest, StopRequest::kBreak>(value_, "stop request");
    } else {
      return static_cast<R>(value_);
    }
  }

 private:
  typename Result<R>::C value_{};
};
template <>
class Receive<void> {
 public:
  explicit Receive(const Context&) {}
  // An operation without a result still has a result parameter in its entry, and this gives it
  // somewhere to point.
  char* slot() { return &unused_; }
  void take() {}

 private:
  char unused_ = 0;
};
template <>
class Receive<std::string> {
 public:
  explicit Receive(const Context&) : sink_{&text_, appendTo} {}
  // The sink holds the address of this object's own text_, so a copy would go on writing into the
  // original.
  Receive(const Receive&) = delete;
  kelvato_rt_text* slot() { return &sink_; }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
  kelvato_rt_text sink_;
};
// Unlike appendTo, each call adds one whole notice, so a notice must arrive in a single piece.
void appendNotice(void* sink, const char* data, std::size_t size) {
  static_cast<std::vector<std::string>*>(sink)->emplace_back(data, size);
}
template <>
class Receive<Committed> {
 public:
  // Notices land in committed_ while the entry runs; the outcome waits in value_ until take has
  // checked it.
  explicit Receive(const Context&) : value_{0, {&committed_.notices, appendNotice}} {}
  Receive(const Receive&) = delete;
  kelvato_rt_committed* slot() { return &value_; }
  Committed take() {
    committed_.outcome =
        checkedEnum<ReplaceOutcome, kLastReplaceOutcome>(value_.outcome, "replace outcome");
    return std::move(committed_);
  }

 private:
  Committed committed_;
  kelvato_rt_committed value_;
};
template <class File>
class Receive<std::unique_ptr<File>> {
 public:
  explicit Receive(const Context& context) : context_(context) {}
  void** slot() { return &file_; }
  // Defined after RtReplacement, because make_unique needs the complete file classes.
  std::unique_ptr<File> take();

 private:
  const Context& context_;
  void* file_ = nullptr;
};

/// A call of `Method` through the table's entry for it, on `object`.
template <auto Method, class Signature = SignatureOf<Method>>
struct Call;
template <auto Method, class Interface, class R, class... A, bool kNoexcept>
struct Call<Method, R (Interface::*)(A...) noexcept(kNoexcept)> {
  const Context& context;
  void* object;

  // The noexcept is deduced from the interface method's type, so whether a failure is raised or
  // dropped follows from the interface's declaration.
  R operator()(A... args) const noexcept(kNoexcept) {
    kelvato_rt_status status{};
    Receive<R> result(context);
    // The order is the same for every entry: host, object, result slot, the converted arguments,
    // status. The check comes before take, so the result of a failed call that raises is never
    // looked at.
    const int failed = (context.table->*EntryFor<Method>::entry)(
        context.host, object, result.slot(), Param<A>::toC(args)..., &status);
    // An operation that must not throw ends quietly, whatever the module says.
    if constexpr (!kNoexcept) check(failed, status);
    return result.take();
  }
};

/// The module's object that one on this side stands for, and the table
/// its calls go through.
class Remote {
 protected:
  Remote(const Context& context, void* object) : context_(context), object_(object) {}

  template <auto Method, class... A>
  auto call(A... args) const {
    return Call<Method>{context_, object_}(args...);
  }

  const Context context_;  // a copy, so a file never reaches into its host's wrapper
  void* const object_;     // the file; unused for the host and its terminal
};

// Base is HostFile or ReplacementFile. The calls name HostFile's methods in both cases, since the
// table has one set of entries for the operations the two share.
template <class Base>
class RtFileOf : public Base, protected Remote {
 public:
  RtFileOf(const Context& context, void* file) : Remote(context, file) {}
  RtFileOf(const RtFileOf&) = delete;
  RtFileOf& operator=(const RtFileOf&) = delete;
  // The module's host is passed along, so it must still exist: destroy the file before the RtHost
  // that made it.
  ~RtFileOf() override { context_.table->release_file(context_.host, object_); }

  std::size_t read(char* buffer, std::size_t size) override {
    return call<&HostFile::read>(buffer, size);
  }
  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    return call<&HostFile::readAt>(offset, buffer, size);
  }
  void write(const char* data, std::size_t size) override { call<&HostFile::write>(data, size); }
  void sync() override { call<&HostFile::sync>(); }
  void syncEntry() override { call<&HostFile::syncEntry>(); }
  FileStamp stamp() override { return call<&HostFile::stamp>(); }
  bool tryLock(bool mayMakeLockFile) override { return call<&HostFile::tryLock>(mayMakeLockFile); }
  void close() override { call<&HostFile::close>(); }
};

class RtReplacement final : public RtFileOf<ReplacementFile> {
 public:
  using RtFileOf<ReplacementFile>::RtFileOf;

  Committed commit(const FileStamp* expected) override {
    return call<&ReplacementFile::commit>(expected);
  }
};

template <class File>
std::unique_ptr<File> Receive<std::unique_ptr<File>>::take() {
  // Success reported with a null file is refused here, so a file wrapper never holds a null
  // object.
  if (file_ == nullptr) raiseFailure(FailureKind::kIllegalCall, "run-time support: no file made");
  if constexpr (std::is_same_v<File, ReplacementFile>) {
    return std::make_unique<RtReplacement>(context_, file_);
  } else {
    return std::make_unique<RtFile>(context_, file_);
  }
}

class RtTerminal final : public Terminal, protected Remote {
 public:
  explicit RtTerminal(const Context& context) : Remote(context, nullptr) {}

  void clear(Colours colours) override { call<&Terminal::clear>(colours); }
  void text(int column, std::string_view bytes, Colours colours) override {
    call<&Terminal::text>(column, bytes, colours);
  }
  void lineEnd() override { call<&Terminal::lineEnd>(); }
  void flush() override { call<&Terminal::flush>(); }
  void finish() noexcept override { call<&Terminal::finish>(); }
};

class RtHost final : public Host, protected Remote {
 public:
  // Remote is a base and so is initialised before terminal_, which copies the finished context_.
  RtHost(const kelvato_rt_table& table, void* host)
      : Remote({&table, host}, nullptr), terminal_(context_) {}
  RtHost(const RtHost&) = delete;
  RtHost& operator=(const RtHost&) = delete;
  ~RtHost() override { context_.table->destroy(context_.host); }

  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override {
    return call<&Host::openForReading>(dosPath);
  }
  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override {
    return call<&Host::createForWriting>(dosPath);
  }
  std::unique_ptr<ReplacementFile> createReplacement(std::string_view dosPath,
                                                     std::string_view permissionsFrom,
                                                     ReplaceTarget target,
                                                     RestoreSource restore) override {
    return call<&Host::createReplacement>(dosPath, permissionsFrom, target, restore);
  }
  std::unique_ptr<HostFile> createScratchFile() override {
    return call<&Host::createScratchFile>();
  }
  bool mayLeaveAlone(std::string_view dosPath, std::string_view permissionsFrom,
                     ReplaceTarget target) override {
    return call<&Host::mayLeaveAlone>(dosPath, permissionsFrom, target);
  }
  void checkReplaceable(std::string_view dosPath, ReplaceTarget target) override {
    call<&Host::checkReplaceable>(dosPath, target);
  }
  InterruptedRewrite finishInterruptedRewrite(std::string_view dosPath) override {
    return call<&Host::finishInterruptedRewrite>(dosPath);
  }
  void takeBoardRights(std::string_view areaFilePath, std::string_view runAs) override {
    call<&Host::takeBoardRights>(areaFilePath, runAs);
  }

  // Part of this object, so the reference is good only as long as the host; no call to the module
  // is made.
  Terminal& terminal() override { return terminal_; }
  bool outputIsTerminal() override { return call<&Host::outputIsTerminal>(); }
  void startTone(double hertz, double seconds) override { call<&Host::startTone>(hertz, seconds); }

  double monotonicSeconds() override { return call<&Host::monotonicSeconds>(); }
  std::int64_t localTimeOfDayMicros() override { return call<&Host::localTimeOfDayMicros>(); }
  void sleepFor(double seconds) override { call<&Host::sleepFor>(seconds); }
  StopRequest pendingStop() override { return call<&Host::pendingStop>(); }

  std::string environment(std::string_view name) override { return call<&Host::environment>(name); }
  std::string commandLineText() override { return call<&Host::commandLineText>(); }
  void checkSettings() override { call<&Host::checkSettings>(); }

  void reportProblem(std::string_view line) override { call<&Host::reportProblem>(line); }
  std::string nextNotice() override { return call<&Host::nextNotice>(); }

 private:
  RtTerminal terminal_;
};

}  // namespace

}  // namespace kelvato::rt

namespace kelvato {

std::unique_ptr<Host> makeRtHost(const kelvato_rt_table& table, std::string_view commandLine) {
  kelvato_rt_status status{};
  void* host = nullptr;
  rt::check(table.create(rt::Param<std::string_view>::toC(commandLine), &host, &status), status);
  // Reached only when create reported success. Without this test a null host would be passed to
  // each later call and to destroy.
  if (host == nullptr) raiseFailure(FailureKind::kIllegalCall, "run-time support: no host made");
  // From here the RtHost owns the module's host, and it keeps the table's address, not a copy of
  // the table.
  return std::make_unique<rt::RtHost>(table, host);
}

}  // namespace kelvato
