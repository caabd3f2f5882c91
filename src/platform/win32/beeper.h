#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kelvato {

/// Sounds tones one after another on a thread of its own, so starting one
/// never waits: a tone started while another sounds is played after it.
/// Nothing here raises once made: a sound that cannot be played is not an
/// error.
class Beeper {
 public:
  /// Plays one tone and returns when it has ended; 0 hertz is silence.
  using Sounder = std::function<void(std::uint32_t hertz, std::uint32_t milliseconds)>;

  /// Sounds through `sounder` (the system's Beep when none is given).
  /// Raises std::system_error when the thread cannot be started.
  explicit Beeper(Sounder sounder = {});
  Beeper(const Beeper&) = delete;
  Beeper& operator=(const Beeper&) = delete;
  /// Lets the tone sounding end, drops those still waiting, and stops the thread.
  ~Beeper();

  /// Queues `hertz` for `seconds` (both clamped to what a speaker can do)
  /// and returns at once.
  void startTone(double hertz, double seconds) noexcept;

 private:
  struct Tone {
    std::uint32_t hertz;
    std::uint32_t milliseconds;
  };

  void playQueuedTones();

  Sounder sounder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Tone> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

/// The system's Beep, with silence for the frequencies below what it plays.
void soundWithBeep(std::uint32_t hertz, std::uint32_t milliseconds);

}  // namespace kelvato
