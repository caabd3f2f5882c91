#include "platform/win32/beeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <vector>

namespace kelvato {
namespace {

struct Played {
  std::uint32_t hertz;
  std::uint32_t milliseconds;
  friend bool operator==(const Played&, const Played&) = default;
};

/// A speaker that keeps a log, and holds its first tone until opened: a
/// startTone that waited for the speaker would never get past it.
class GatedSpeaker {
 public:
  Beeper::Sounder sounder() {
    return [this](std::uint32_t hertz, std::uint32_t milliseconds) {
      std::unique_lock<std::mutex> lock(mutex_);
      played_.push_back({hertz, milliseconds});
      changed_.notify_all();
      if (!changed_.wait_for(lock, kPatience, [this] { return open_; })) heldTooLong_ = true;
    };
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  /// The log once `count` tones were played (or what it holds after a long wait).
  std::vector<Played> waitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kPatience, [&] { return played_.size() >= count; });
    return played_;
  }
  bool heldTooLong() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heldTooLong_;
  }

 private:
  static constexpr std::chrono::seconds kPatience{30};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Played> played_;
  bool open_ = false;
  bool heldTooLong_ = false;
};

TEST(BeeperTest, TonesQueueBehindTheOneSoundingAndStartingNeverWaits) {
  GatedSpeaker speaker;
  Beeper beeper(speaker.sounder());
  beeper.startTone(440, 0.25);
  speaker.waitFor(1);  // sounding now, and held
  beeper.startTone(880.4, 0.1);
  beeper.startTone(0, 0.05);
  speaker.open();
  EXPECT_EQ(speaker.waitFor(3), (std::vector<Played>{{440, 250}, {880, 100}, {0, 50}}))
      << "in the order started";
  EXPECT_FALSE(speaker.heldTooLong());
}

TEST(BeeperTest, WhatNoSpeakerCanDoIsClamped) {
  GatedSpeaker speaker;
  speaker.open();
  Beeper beeper(speaker.sounder());
  beeper.startTone(1e9, 1e9);
  beeper.startTone(-5, -1);
  beeper.startTone(std::nan(""), std::numeric_limits<double>::infinity());
  EXPECT_EQ(speaker.waitFor(3), (std::vector<Played>{{32767, 3'600'000}, {0, 0}, {0, 0}}));
}

}  // namespace
}  // namespace kelvato
