/*
 * Wraps one host behind the same interface, so a benchmark can change a few operations and leave
 * the rest real. Each call goes straight to the wrapped host with its arguments untouched, and its
 * result or exception comes back as it is. The wrapper keeps no state but the host it owns.
 */
#pragma once

#include <memory>
#include <utility>

#include "host/host.h"

namespace kelvato::bench {

/// A host that does whatever `real` does; a subclass overrides the
/// operations it wants to change. Every operation is passed on here, so an
/// operation added to Host does not build until it is.
class ForwardingHost : public Host {
 public:
  // Takes ownership; `real` must not be null, since each operation dereferences it unchecked.
  explicit ForwardingHost(std::unique_ptr<Host> real) : real_(std::move(real)) {}

  // The file returned is the real host's own object, so its reads bypass this class; a subclass
  // that wants to see them must wrap the result.
  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override {
    return real_->openForReading(dosPath);
  }
  std::unique_ptr<HostFile> createForWriting(std::string_view dosPath) override {
    return real_->createForWriting(dosPath);
  }
  std::unique_ptr<ReplacementFile> createReplacement(std::string_view dosPath,
                                                     std::string_view permissionsFrom,
                                                     ReplaceTarget target,
                                                     RestoreSource restore) override {
    return real_->createReplacement(dosPath, permissionsFrom, target, restore);
  }
  std::unique_ptr<HostFile> createScratchFile() override { return real_->createScratchFile(); }
  bool mayLeaveAlone(std::string_view dosPath, std::string_view permissionsFrom,
                     ReplaceTarget target) override {
    return real_->mayLeaveAlone(dosPath, permissionsFrom, target);
  }
  void checkReplaceable(std::string_view dosPath, ReplaceTarget target) override {
    real_->checkReplaceable(dosPath, target);
  }
  InterruptedRewrite finishInterruptedRewrite(std::string_view dosPath) override {
    return real_->finishInterruptedRewrite(dosPath);
  }
  void takeBoardRights(std::string_view areaFilePath, std::string_view runAs) override {
    real_->takeBoardRights(areaFilePath, runAs);
  }

  // A reference into the real host's side: what is done through it does not come back through this
  // wrapper.
  Terminal& terminal() override { return real_->terminal(); }
  bool outputIsTerminal() override { return real_->outputIsTerminal(); }
  void startTone(double hertz, double seconds) override { real_->startTone(hertz, seconds); }

  double monotonicSeconds() override { return real_->monotonicSeconds(); }
  std::int64_t localTimeOfDayMicros() override { return real_->localTimeOfDayMicros(); }
  // Forwarded separately from monotonicSeconds(), so a subclass that skips the sleep leaves the
  // clock showing no time passed unless it overrides both.
  void sleepFor(double seconds) override { real_->sleepFor(seconds); }
  StopRequest pendingStop() override { return real_->pendingStop(); }

  std::string environment(std::string_view name) override { return real_->environment(name); }
  std::string commandLineText() override { return real_->commandLineText(); }
  void checkSettings() override { real_->checkSettings(); }

  void reportProblem(std::string_view line) override { real_->reportProblem(line); }
  std::string nextNotice() override { return real_->nextNotice(); }

 private:
  // Private, so an override reaches the real operation by calling the base version, such as
  // ForwardingHost::sleepFor(seconds).
  std::unique_ptr<Host> real_;
};

}  // namespace kelvato::bench
