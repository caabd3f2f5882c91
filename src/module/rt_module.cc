// The module side of the run-time support boundary: the platform's host
// behind the C table. Every entry catches everything and hands failures
// back as values; kelvato2 calls the same entry point, linked in.
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "base/failure.h"
#include "module/rt_abi.h"
#include "module/rt_operations.h"
#include "platform/common/platform_host.h"

namespace kelvato::rt {

namespace {

void report(kelvato_rt_status* status, FailureKind kind, StopRequest stop, const char* message) {
  status->kind = static_cast<int>(kind);
  status->stop = static_cast<int>(stop);
  std::strncpy(status->message, message, KELVATO_RT_MESSAGE_SIZE - 1);
  status->message[KELVATO_RT_MESSAGE_SIZE - 1] = '\0';
}

/// Runs `work`; a failure of any sort becomes a status, never an exception.
template <typename Work>
int guarded(kelvato_rt_status* status, Work&& work) noexcept {
  try {
    work();
    return 0;
  } catch (const Failure& failure) {
    report(status, failure.kind(), failure.stop(), failure.message().c_str());
  } catch (const std::exception& error) {
    report(status, FailureKind::kIo, StopRequest::kNone, error.what());
  } catch (...) {
    report(status, FailureKind::kIo, StopRequest::kNone, "unknown failure in the run-time support");
  }
  return 1;
}

/// The object an operation of `Interface` is called on.
template <class Interface>
Interface& target(void* host, void* object);
template <>
Host& target<Host>(void* host, void*) {
  return *static_cast<Host*>(host);
}
template <>
Terminal& target<Terminal>(void* host, void*) {
  return static_cast<Host*>(host)->terminal();
}
template <>
HostFile& target<HostFile>(void*, void* object) {
  if (object == nullptr) raiseFailure(FailureKind::kIllegalCall, "run-time support: no file");
  return *static_cast<HostFile*>(object);
}
template <>
ReplacementFile& target<ReplacementFile>(void* host, void* object) {
  return static_cast<ReplacementFile&>(target<HostFile>(host, object));
}

/// Writes an operation's result for the caller.
template <class R>
void store(R value, typename Result<R>::C* out) {
  *out = static_cast<typename Result<R>::C>(value);
}
template <>
void store(std::string value, kelvato_rt_text* out) {
  out->append(out->sink, value.data(), value.size());
}
template <>
void store(std::unique_ptr<HostFile> file, void** out) {
  *out = file.release();
}
template <>
void store(std::unique_ptr<ReplacementFile> file, void** out) {
  *out = static_cast<HostFile*>(file.release());
}

/// The C entry of `Method`.
template <auto Method, class Signature = SignatureOf<Method>>
struct Thunk;
template <auto Method, class Interface, class R, class... A, bool kNoexcept>
struct Thunk<Method, R (Interface::*)(A...) noexcept(kNoexcept)> {
  static int entry(void* host, void* object, typename Result<R>::C* result,
                   typename Param<A>::C... args, kelvato_rt_status* status) {
    return guarded(status, [&] {
      Interface& callee = target<Interface>(host, object);
      if constexpr (std::is_void_v<R>) {
        (callee.*Method)(Param<A>::fromC(args)...);
      } else {
        store<R>((callee.*Method)(Param<A>::fromC(args)...), result);
      }
    });
  }
};

int create(kelvato_rt_bytes commandLine, void** host, kelvato_rt_status* status) {
  return guarded(status, [&] {
    *host = makePlatformHost(std::string(commandLine.data, commandLine.size)).release();
  });
}

void destroy(void* host) { delete static_cast<Host*>(host); }
void releaseFile(void*, void* file) { delete static_cast<HostFile*>(file); }

/// The table: its basics, then every entry the thunk of the operation it carries.
consteval kelvato_rt_table moduleTable() {
  kelvato_rt_table table{};
  table.abi_version = kAbiVersion;
  table.table_size = sizeof(kelvato_rt_table);
  table.create = create;
  table.destroy = destroy;
  table.release_file = releaseFile;
  forEachOperation([&](auto operation) {
    using Carried = decltype(operation);
    table.*Carried::entry = &Thunk<Carried::method>::entry;
  });
  return table;
}

constexpr kelvato_rt_table kTable = moduleTable();

}  // namespace

}  // namespace kelvato::rt

// Exported by the version script (ELF) or the .def file (DLL); nothing else leaves the module.
extern "C" const kelvato_rt_table* kelvato_rt_entry(void) { return &kelvato::rt::kTable; }
