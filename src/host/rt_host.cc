/*
 * Wraps the C function table of a run-time support module in C++ objects: makeRtHost has the table
 * create a host, and the RtHost it returns gives out files and a terminal that pass the same host
 * pointer back to the table. A failing call returns non-zero with its status filled in, which
 * check raises as Failure. The objects keep a reference to the table, so it must outlive them.
 * RtHost destroys the host, so its terminal must not be used afterwards.
 */
#include "host/rt_host.h"

#include <string>

#include "errors/failure.h"

namespace kelvato {

namespace {

// The sink must point to a std::string, as it does in environment and commandLineText. The bytes
// are added by size, so embedded zeros survive and an empty value adds nothing.
void appendTo(void* sink, const char* data, size_t size) {
  static_cast<std::string*>(sink)->append(data, size);
}

/// Turns a failed call's status back into the program's failure type.
void check(int failed, const kelvato_rt_status& status) {
  // Callers pass a status they have not initialised, so it may be read only after a non-zero
  // result.
  if (!failed) return;
  throw Failure(static_cast<FailureKind>(status.kind), status.message, status.signal);
}

class RtFile : public HostFile {
 public:
  RtFile(const kelvato_rt_table& table, void* host, void* file)
      : table_(table), host_(host), file_(file) {}
  // Frees the file object on the table's side. There is no status here, so a caller that must
  // learn of a failed close has to call close first.
  ~RtFile() override { table_.file_release(host_, file_); }

  std::size_t read(char* buffer, std::size_t size) override {
    kelvato_rt_status status;
    std::size_t got = 0;
    check(table_.file_read(host_, file_, buffer, size, &got, &status), status);
    return got;
  }
  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    kelvato_rt_status status;
    std::size_t got = 0;
    check(table_.file_read_at(host_, file_, offset, buffer, size, &got, &status), status);
    return got;
  }
  void write(const char* data, std::size_t size) override {
    kelvato_rt_status status;
    check(table_.file_write(host_, file_, data, size, &status), status);
  }
  void sync() override {
    kelvato_rt_status status;
    check(table_.file_sync(host_, file_, &status), status);
  }
  void close() override {
    kelvato_rt_status status;
    check(table_.file_close(host_, file_, &status), status);
  }

 private:
  const kelvato_rt_table& table_;
  void* host_;
  void* file_;
};

class RtTerminal : public Terminal {
 public:
  RtTerminal(const kelvato_rt_table& table, void* host) : table_(table), host_(host) {}

  void clear(Colours colours) override {
    kelvato_rt_status status;
    check(table_.terminal_clear(host_, colours.foreground, colours.background, &status), status);
  }
  void text(int column, std::string_view bytes, Colours colours) override {
    kelvato_rt_status status;
    check(table_.terminal_text(host_, column, bytes.data(), bytes.size(), colours.foreground,
                               colours.background, &status),
          status);
  }
  void lineEnd() override {
    kelvato_rt_status status;
    check(table_.terminal_line_end(host_, &status), status);
  }
  void flush() override {
    kelvato_rt_status status;
    check(table_.terminal_flush(host_, &status), status);
  }
  void finish() noexcept override { table_.terminal_finish(host_); }

 private:
  const kelvato_rt_table& table_;
  void* host_;
};

class RtHost : public Host {
 public:
  RtHost(const kelvato_rt_table& table, void* host)
      : table_(table), host_(host), terminal_(table, host) {}
  // The host goes before terminal_, which holds a plain copy of the pointer and does not touch it
  // while being destroyed.
  ~RtHost() override { table_.destroy(host_); }

  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override {
    return open(table_.open_for_reading, dosPath);
  }
  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override {
    return open(table_.create_for_writing, dosPath);
  }
  std::string environment(std::string_view name) override {
    kelvato_rt_status status;
    std::string value;
    // The text arrives through appendTo in a string owned here, so no buffer changes owner and its
    // length need not be known beforehand.
    check(table_.environment(host_, name.data(), name.size(), &value, appendTo, &status), status);
    return value;
  }
  std::string commandLineText() override {
    kelvato_rt_status status;
    std::string text;
    check(table_.command_line_text(host_, &text, appendTo, &status), status);
    return text;
  }
  Terminal& terminal() override { return terminal_; }
  void startTone(double hertz, double seconds) override {
    kelvato_rt_status status;
    check(table_.start_tone(host_, hertz, seconds, &status), status);
  }
  double monotonicSeconds() override { return table_.monotonic_seconds(host_); }
  std::int64_t localTimeOfDayMicros() override { return table_.local_time_of_day_micros(host_); }
  void sleepFor(double seconds) override { table_.sleep_for(host_, seconds); }
  int pendingSignal() override { return table_.pending_signal(host_); }

 private:
  using OpenFn = int (*)(void*, const char*, size_t, void**, kelvato_rt_status*);

  // Both ways of opening come here and differ in the table function they pass. The wrapper is made
  // after check, so a failed open never yields an RtFile.
  std::unique_ptr<HostFile> open(OpenFn fn, std::string_view dosPath) {
    kelvato_rt_status status;
    void* file = nullptr;
    check(fn(host_, dosPath.data(), dosPath.size(), &file, &status), status);
    return std::make_unique<RtFile>(table_, host_, file);
  }

  const kelvato_rt_table& table_;
  void* host_;
  RtTerminal terminal_;
};

}  // namespace

std::unique_ptr<Host> makeRtHost(const kelvato_rt_table& table, int argc, char** argv) {
  kelvato_rt_status status;
  void* host = nullptr;
  check(table.create(argc, argv, &host, &status), status);
  return std::make_unique<RtHost>(table, host);
}

}  // namespace kelvato
