#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

namespace kelvato::testing {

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

/// A host in memory: files in a map keyed by their DOS path exactly as the
/// program forms it, a clock that advances when slept on, a log of tones,
/// and injectable failures by path or by the n-th operation.
class FakeHost : public Host {
 public:
  FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;
  ~FakeHost() override;

  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override;
  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override;
  std::string environment(std::string_view name) override;
  std::string commandLineText() override { return commandLine; }
  Terminal& terminal() override { return terminal_; }
  void startTone(double hertz, double seconds) override;
  double monotonicSeconds() override { return monotonic; }
  std::int64_t localTimeOfDayMicros() override;
  void sleepFor(double seconds) override;
  int pendingSignal() override { return signal; }

  /// Counts one host operation and raises the injected failure when its turn has come.
  void operation(const char* what);

  std::map<std::string, std::string> files;
  std::set<std::string> unopenable;  // paths whose every open fails
  std::map<std::string, std::string> env;
  std::string commandLine;

  double monotonic = 1000.0;
  std::int64_t timeOfDayMicros = 12LL * 3600 * 1000000;  // 12:00:00.000000
  std::vector<double> sleeps;
  std::vector<ToneLog> tones;
  int signal = 0;

  long operations = 0;      // host operations so far
  std::vector<std::string> operationLog;  // the name of each, in order
  long failAtOperation = 0;  // the 1-based operation that fails; 0 = none
  long signalAtOperation = 0;  // the operation at which `signalToSend` arrives; 0 = none
  int signalToSend = 15;
  int openFiles = 0;        // files open right now

  FakeTerminal& fakeTerminal() { return terminal_; }

 private:
  FakeTerminal terminal_;
};

}  // namespace kelvato::testing
