/*
 * Plays tones on a worker thread fed by a queue. startTone clamps and queues a tone under the
 * mutex, then wakes playQueuedTones, which takes tones from the front. The destructor sets the
 * stop flag, empties the queue and joins the thread.
 */
#include "platform/win32/beeper.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "base/time_units.h"

namespace kelvato {

namespace {
constexpr double kLongestSeconds = 3600;
constexpr double kMillisPerSecond = 1000;
constexpr std::uint32_t kLowestBeepHertz = 37;  // Beep refuses anything lower
}  // namespace

void soundWithBeep(std::uint32_t hertz, std::uint32_t milliseconds) {
  if (hertz < kLowestBeepHertz || !Beep(hertz, milliseconds)) Sleep(milliseconds);
}

Beeper::Beeper(Sounder sounder)
    : sounder_(sounder ? std::move(sounder) : Sounder(soundWithBeep)),
      thread_([this] { playQueuedTones(); }) {}

Beeper::~Beeper() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  changed_.notify_one();
  thread_.join();
}

void Beeper::startTone(double hertz, double seconds) noexcept {
  // NaN would pass through clamp unchanged, so non-finite input becomes 0 first. The longest tone
  // is 3600 * 1000 = 3,600,000 ms, which fits 32 bits.
  const double length = std::isfinite(seconds) ? std::clamp(seconds, 0.0, kLongestSeconds) : 0.0;
  const double pitch = std::isfinite(hertz) ? std::clamp(hertz, 0.0, kHighestToneHertz) : 0.0;
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back({static_cast<std::uint32_t>(std::lround(pitch)),
                        static_cast<std::uint32_t>(std::lround(length * kMillisPerSecond))});
  } catch (...) {
    return;  // no memory for the queue: the tone is lost, nothing more
  }
  changed_.notify_one();
}

void Beeper::playQueuedTones() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    const Tone tone = waiting_.front();
    waiting_.pop_front();
    // Unlocked while the tone sounds, or startTone and the destructor would block until it ended.
    lock.unlock();
    sounder_(tone.hertz, tone.milliseconds);
    lock.lock();
  }
}

}  // namespace kelvato
