#include "module/rt_host.h"

#include <cstring>
#include <string>

#include "base/failure.h"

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
  const std::string message(status.message, ::strnlen(status.message, sizeof status.message));
  const bool knownKind = status.kind >= 0 && status.kind <= kLastFailureKind;
  const bool knownStop = status.stop >= 0 && status.stop <= static_cast<int>(StopRequest::kBreak);
  if (!knownKind || !knownStop) raiseFailure(FailureKind::kIo, message);
  throw Failure(static_cast<FailureKind>(status.kind), message,
                static_cast<StopRequest>(status.stop));
}

template <class Base>
class RtFileOf;
using RtFile = RtFileOf<HostFile>;
class RtReplacement;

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
    if constexpr (std::is_same_v<R, bool>) {
      return value_ != 0;
    } else if constexpr (std::is_same_v<R, ReplaceOutcome>) {
      return checkedEnum<ReplaceOutcome, kLastReplaceOutcome>(value_, "replace outcome");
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
  char* slot() { return &unused_; }
  void take() {}

 private:
  char unused_ = 0;
};
template <>
class Receive<std::string> {
 public:
  explicit Receive(const Context&) : sink_{&text_, appendTo} {}
  Receive(const Receive&) = delete;
  kelvato_rt_text* slot() { return &sink_; }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
  kelvato_rt_text sink_;
};
template <class File>
class Receive<std::unique_ptr<File>> {
 public:
  explicit Receive(const Context& context) : context_(context) {}
  void** slot() { return &file_; }
  std::unique_ptr<File> take();

 private:
  const Context& context_;
  void* file_ = nullptr;
};

/// A call of `Method` through the table's `Slot`, on `object`.
template <auto Method, auto Slot, class Signature = decltype(Method)>
struct Call;
template <auto Method, auto Slot, class Interface, class R, class... A, bool kNoexcept>
struct Call<Method, Slot, R (Interface::*)(A...) noexcept(kNoexcept)> {
  const Context& context;
  void* object;

  R operator()(A... args) const noexcept(kNoexcept) {
    kelvato_rt_status status{};
    Receive<R> result(context);
    const int failed = (context.table->*Slot)(context.host, object, result.slot(),
                                              Param<A>::toC(args)..., &status);
    // An operation that must not throw ends quietly, whatever the module says.
    if constexpr (!kNoexcept) check(failed, status);
    return result.take();
  }
};

#define KELVATO_RT_FORWARD(I, R, name, params, args)                              \
  R name params override {                                                        \
    return Call<&I::name, &kelvato_rt_table::I##_##name>{context_, object_} args; \
  }
#define KELVATO_RT_FORWARD_HostFile(I, R, name, params, args) \
  KELVATO_IF(I, HostFile, KELVATO_RT_FORWARD(I, R, name, params, args))
#define KELVATO_RT_FORWARD_ReplacementFile(I, R, name, params, args) \
  KELVATO_IF(I, ReplacementFile, KELVATO_RT_FORWARD(I, R, name, params, args))
#define KELVATO_RT_FORWARD_Terminal(I, R, name, params, args) \
  KELVATO_IF(I, Terminal, KELVATO_RT_FORWARD(I, R, name, params, args))
#define KELVATO_RT_FORWARD_Host(I, R, name, params, args) \
  KELVATO_IF(I, Host, KELVATO_RT_FORWARD(I, R, name, params, args))

template <class Base>
class RtFileOf : public Base {
 public:
  RtFileOf(const Context& context, void* file) : context_(context), object_(file) {}
  RtFileOf(const RtFileOf&) = delete;
  RtFileOf& operator=(const RtFileOf&) = delete;
  ~RtFileOf() override { context_.table->release_file(context_.host, object_); }

  KELVATO_HOST_OPERATIONS(KELVATO_RT_FORWARD_HostFile)

 protected:
  const Context context_;  // a copy, so a file never reaches into its host's wrapper
  void* object_;
};

class RtReplacement : public RtFileOf<ReplacementFile> {
 public:
  using RtFileOf<ReplacementFile>::RtFileOf;
  KELVATO_HOST_OPERATIONS(KELVATO_RT_FORWARD_ReplacementFile)
};

template <class File>
std::unique_ptr<File> Receive<std::unique_ptr<File>>::take() {
  if (file_ == nullptr) raiseFailure(FailureKind::kIllegalCall, "run-time support: no file made");
  if constexpr (std::is_same_v<File, ReplacementFile>) {
    return std::make_unique<RtReplacement>(context_, file_);
  } else {
    return std::make_unique<RtFile>(context_, file_);
  }
}

class RtTerminal : public Terminal {
 public:
  explicit RtTerminal(const Context& context) : context_(context) {}
  KELVATO_HOST_OPERATIONS(KELVATO_RT_FORWARD_Terminal)

 private:
  const Context& context_;
  void* const object_ = nullptr;
};

class RtHost : public Host {
 public:
  RtHost(const kelvato_rt_table& table, void* host) : context_{&table, host}, terminal_(context_) {}
  RtHost(const RtHost&) = delete;
  RtHost& operator=(const RtHost&) = delete;
  ~RtHost() override { context_.table->destroy(context_.host); }

  Terminal& terminal() override { return terminal_; }
  KELVATO_HOST_OPERATIONS(KELVATO_RT_FORWARD_Host)

 private:
  const Context context_;
  void* const object_ = nullptr;
  RtTerminal terminal_;
};

}  // namespace

}  // namespace kelvato::rt

namespace kelvato {

std::unique_ptr<Host> makeRtHost(const kelvato_rt_table& table, std::string_view commandLine) {
  kelvato_rt_status status{};
  void* host = nullptr;
  rt::check(table.create(rt::Param<std::string_view>::toC(commandLine), &host, &status), status);
  if (host == nullptr) raiseFailure(FailureKind::kIllegalCall, "run-time support: no host made");
  return std::make_unique<rt::RtHost>(table, host);
}

}  // namespace kelvato
