#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kelvato {

/// The PC speaker through its Linux input-event device. A tone is switched on
/// by a write and off by a background thread at its deadline, so starting one
/// never blocks; a new tone replaces the old one and its deadline. Nothing
/// here raises: a sound that cannot be played is not an error.
class PcSpeaker {
 public:
  /// The speaker of this machine when its event device can be opened for
  /// writing; nothing otherwise.
  static std::unique_ptr<PcSpeaker> open();

  /// A speaker writing its events to `fd`, which it takes over and closes.
  /// Raises std::system_error when the thread cannot be started.
  explicit PcSpeaker(int fd);
  PcSpeaker(const PcSpeaker&) = delete;
  PcSpeaker& operator=(const PcSpeaker&) = delete;
  /// Silences a tone still sounding, then stops the thread and closes the device.
  ~PcSpeaker();

  /// Sounds `hertz` for `seconds` and returns at once.
  void startTone(double hertz, double seconds) noexcept;

 private:
  using Clock = std::chrono::steady_clock;

  void switchOffAtDeadlines();
  void sendTone(int hertz) noexcept;

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> offAt_;  // while a tone sounds
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kelvato
