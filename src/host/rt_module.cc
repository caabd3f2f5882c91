// The module side of the run-time support boundary: the POSIX host behind
// the C table. Every entry catches everything and hands failures back as
// values; kelvato2 calls the same entry point, linked in.
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "errors/failure.h"
#include "host/posix_host.h"
#include "host/rt_abi.h"

namespace kelvato {

namespace {

// The cast checks nothing: the pointer must be one that create handed out and destroy has not yet
// freed.
Host& hostOf(void* host) { return *static_cast<Host*>(host); }
HostFile& fileOf(void* file) { return *static_cast<HostFile*>(file); }

// The message is copied into a fixed array inside the caller's status, so nothing has to be freed
// across the boundary. A message of KELVATO_RT_MESSAGE_SIZE characters or more loses its tail, and
// the last byte is set by hand because strncpy adds no terminator when it cuts.
void report(kelvato_rt_status* status, int kind, int signal, const char* message) {
  status->kind = kind;
  status->signal = signal;
  std::strncpy(status->message, message, KELVATO_RT_MESSAGE_SIZE - 1);
  status->message[KELVATO_RT_MESSAGE_SIZE - 1] = '\0';
}

/// Runs `work`; a failure of any sort becomes a status, never an exception.
template <typename Work>
int guarded(kelvato_rt_status* status, Work&& work) noexcept {
  // Returns 0 with the status untouched, or 1 with it filled in. Failure is caught first so that
  // its own kind and signal get through; the other exceptions have neither and are reported as kIo
  // with signal 0.
  try {
    work();
    return 0;
  } catch (const Failure& failure) {
    report(status, static_cast<int>(failure.kind()), failure.signal(), failure.message().c_str());
  } catch (const std::exception& error) {
    report(status, static_cast<int>(FailureKind::kIo), 0, error.what());
  } catch (...) {
    report(status, static_cast<int>(FailureKind::kIo), 0,
           "unknown failure in the run-time support");
  }
  return 1;
}

int create(int argc, char** argv, void** host, kelvato_rt_status* status) {
  // release gives the host to the caller, who must hand it back to destroy. If making it throws,
  // *host keeps its old value.
  return guarded(status, [&] { *host = makePosixHost(argc, argv).release(); });
}

// Host's destructor is virtual, so deleting through the base type destroys the whole POSIX host.
void destroy(void* host) { delete static_cast<Host*>(host); }

// The path comes with its size and needs no terminating zero. On success the caller owns *file and
// must end it with fileRelease, whether or not fileClose was called.
int openForReading(void* host, const char* path, size_t size, void** file,
                   kelvato_rt_status* status) {
  return guarded(
      status, [&] { *file = hostOf(host).openForReading(std::string_view(path, size)).release(); });
}

int createForWriting(void* host, const char* path, size_t size, void** file,
                     kelvato_rt_status* status) {
  return guarded(status, [&] {
    *file = hostOf(host).createForWriting(std::string_view(path, size)).release();
  });
}

// The file handle is enough to do the work; the unnamed first parameter is the host that the
// table's callers pass. *got is written only when the read returns normally.
int fileRead(void*, void* file, char* buffer, size_t size, size_t* got, kelvato_rt_status* status) {
  return guarded(status, [&] { *got = fileOf(file).read(buffer, size); });
}

int fileReadAt(void*, void* file, uint64_t offset, char* buffer, size_t size, size_t* got,
               kelvato_rt_status* status) {
  return guarded(status, [&] { *got = fileOf(file).readAt(offset, buffer, size); });
}

int fileWrite(void*, void* file, const char* data, size_t size, kelvato_rt_status* status) {
  return guarded(status, [&] { fileOf(file).write(data, size); });
}

int fileSync(void*, void* file, kelvato_rt_status* status) {
  return guarded(status, [&] { fileOf(file).sync(); });
}

// Closing can report a failure but leaves the object alive; fileRelease is what deletes it.
int fileClose(void*, void* file, kelvato_rt_status* status) {
  return guarded(status, [&] { fileOf(file).close(); });
}

void fileRelease(void*, void* file) { delete static_cast<HostFile*>(file); }

// The value lives in a local string that is gone on return, so append has to copy the bytes during
// the call. An empty value still calls append, with size 0.
int environment(void* host, const char* name, size_t size, void* sink, kelvato_rt_append append,
                kelvato_rt_status* status) {
  return guarded(status, [&] {
    const std::string value = hostOf(host).environment(std::string_view(name, size));
    append(sink, value.data(), value.size());
  });
}

int commandLineText(void* host, void* sink, kelvato_rt_append append, kelvato_rt_status* status) {
  return guarded(status, [&] {
    const std::string text = hostOf(host).commandLineText();
    append(sink, text.data(), text.size());
  });
}

// The braces fill the colour pair by position, foreground first; swapping the two would still
// compile.
int terminalClear(void* host, uint8_t foreground, uint8_t background, kelvato_rt_status* status) {
  return guarded(status, [&] { hostOf(host).terminal().clear({foreground, background}); });
}

int terminalText(void* host, int column, const char* bytes, size_t size, uint8_t foreground,
                 uint8_t background, kelvato_rt_status* status) {
  return guarded(status, [&] {
    hostOf(host).terminal().text(column, std::string_view(bytes, size), {foreground, background});
  });
}

int terminalLineEnd(void* host, kelvato_rt_status* status) {
  return guarded(status, [&] { hostOf(host).terminal().lineEnd(); });
}

int terminalFlush(void* host, kelvato_rt_status* status) {
  return guarded(status, [&] { hostOf(host).terminal().flush(); });
}

// Has no status to fill: finish is declared noexcept, so there is no failure to pass on.
void terminalFinish(void* host) { hostOf(host).terminal().finish(); }

int startTone(void* host, double hertz, double seconds, kelvato_rt_status* status) {
  return guarded(status, [&] { hostOf(host).startTone(hertz, seconds); });
}

// This and the next three return their result directly and have no status, so their callers have
// no error to check.
double monotonicSeconds(void* host) { return hostOf(host).monotonicSeconds(); }
int64_t localTimeOfDayMicros(void* host) { return hostOf(host).localTimeOfDayMicros(); }
void sleepFor(void* host, double seconds) { hostOf(host).sleepFor(seconds); }
int pendingSignal(void* host) { return hostOf(host).pendingSignal(); }

// The fields are filled by position, so the order must match the struct's. Several neighbours
// share a signature, such as openForReading and createForWriting or fileSync and fileClose, and
// swapping them would compile and call the wrong one. The version and size at the front are what
// the loader compares before it uses any function.
constexpr kelvato_rt_table kTable = {KELVATO_RT_ABI_VERSION,
                                     sizeof(kelvato_rt_table),
                                     create,
                                     destroy,
                                     openForReading,
                                     createForWriting,
                                     fileRead,
                                     fileReadAt,
                                     fileWrite,
                                     fileSync,
                                     fileClose,
                                     fileRelease,
                                     environment,
                                     commandLineText,
                                     terminalClear,
                                     terminalText,
                                     terminalLineEnd,
                                     terminalFlush,
                                     terminalFinish,
                                     startTone,
                                     monotonicSeconds,
                                     localTimeOfDayMicros,
                                     sleepFor,
                                     pendingSignal};

}  // namespace

}  // namespace kelvato

// C linkage keeps the name plain so that dlsym can find it, and default visibility exports it even
// if the library is built with hidden symbols. The table is a constant: callers must not free it,
// and the pointer is good only while the module stays loaded.
extern "C" __attribute__((visibility("default"))) const kelvato_rt_table* kelvato_rt_entry(void) {
  return &kelvato::kTable;
}
