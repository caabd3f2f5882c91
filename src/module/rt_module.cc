// The module side of the run-time support boundary: the platform's host
// behind the C table. Every entry catches everything and hands failures
// back as values; kelvato2 calls the same entry point, linked in.
#include <cstring>
#include <deque>
#include <exception>
#include <map>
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
void store(Committed committed, kelvato_rt_committed* out) {
  out->outcome = static_cast<std::uint8_t>(committed.outcome);
  for (const std::string& notice : committed.notices) {
    out->notices.append(out->notices.sink, notice.data(), notice.size());
  }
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

/// What version 7's commits had to tell, by host, until its nextNotice
/// hands it on.
std::map<void*, std::deque<std::string>>& olderNotices() {
  static std::map<void*, std::deque<std::string>> notices;
  return notices;
}

void destroy(void* host) {
  olderNotices().erase(host);
  delete static_cast<Host*>(host);
}
void releaseFile(void*, void* file) { delete static_cast<HostFile*>(file); }

// Version 7's entries, for programs built before version 8. Such a program
// commits a list in two steps (commit, then commitInPlace when refused);
// the commit here does both, so its second step never comes. What it has
// to tell waits for the program's nextNotice, as version 7's notices did.
// A list written in place for it has no restore source: should that write
// fail, the ready mark stays and the next run finishes the list.

int v7CreateReplacement(void* host, void* object, void** file, kelvato_rt_bytes dosPath,
                        kelvato_rt_bytes permissionsFrom, std::uint8_t kind,
                        kelvato_rt_status* status) {
  return guarded(status, [&] {
    store(target<Host>(host, object)
              .createReplacement(Param<std::string_view>::fromC(dosPath),
                                 Param<std::string_view>::fromC(permissionsFrom),
                                 Param<ReplaceTarget>::fromC(kind), RestoreSource{}),
          file);
  });
}

int v7Commit(void* host, void* file, std::uint8_t* outcome, const FileStamp* expected,
             kelvato_rt_status* status) {
  return guarded(status, [&] {
    Committed committed = target<ReplacementFile>(host, file).commit(expected);
    std::deque<std::string>& older = olderNotices()[host];
    for (std::string& notice : committed.notices) older.push_back(std::move(notice));
    *outcome = static_cast<std::uint8_t>(committed.outcome);
  });
}

/// The host's nextNotice, after what version 7's commits had to tell.
int nextNotice(void* host, void* object, kelvato_rt_text* result, kelvato_rt_status* status) {
  auto older = olderNotices().find(host);
  if (older == olderNotices().end() || older->second.empty()) {
    return Thunk<&Host::nextNotice>::entry(host, object, result, status);
  }
  return guarded(status, [&] {
    store(std::move(older->second.front()), result);
    older->second.pop_front();
  });
}

/// Comes only after a commit answered kRefused, which none does now.
int v7CommitInPlace(void*, void*, std::uint8_t*, const FileStamp*, kelvato_rt_bytes,
                    const FileStamp*, kelvato_rt_status* status) {
  return guarded(status, [] {
    raiseFailure(FailureKind::kIllegalCall,
                 "run-time support: a commit in place after a commit that was not refused");
  });
}

/// The table: its basics, then every entry the thunk of the operation it carries.
consteval kelvato_rt_table moduleTable() {
  kelvato_rt_table table{};
  table.abi_version = kAbiVersion;
  table.table_size = sizeof(kelvato_rt_table);
  table.create = create;
  table.destroy = destroy;
  table.release_file = releaseFile;
  table.v7_Host_createReplacement = v7CreateReplacement;
  table.v7_ReplacementFile_commit = v7Commit;
  table.v7_ReplacementFile_commitInPlace = v7CommitInPlace;
  forEachOperation([&](auto operation) {
    using Carried = decltype(operation);
    table.*Carried::entry = &Thunk<Carried::method>::entry;
  });
  table.Host_nextNotice = nextNotice;
  return table;
}

constexpr kelvato_rt_table kTable = moduleTable();

}  // namespace

}  // namespace kelvato::rt

// Exported by the version script (ELF) or the .def file (DLL); nothing else leaves the module.
extern "C" const kelvato_rt_table* kelvato_rt_entry(void) { return &kelvato::rt::kTable; }
