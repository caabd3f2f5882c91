#include "platform/posix/process/pc_speaker.h"

#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace kelvato {
namespace {

constexpr double kForever = 1000;  // longer than any test runs

// A speaker whose device is the write end of a pipe; the test reads the
// events back. Reads block until the speaker's thread has written, so no
// test depends on how long anything takes.
class PcSpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    events_ = ends[0];
    speaker_ = std::make_unique<PcSpeaker>(ends[1]);
  }
  void TearDown() override { close(events_); }

  /// The (code, value) of the next event written; (-1, -1) when the pipe closed.
  std::pair<int, int> nextEvent() {
    input_event event{};
    if (read(events_, &event, sizeof event) != sizeof event) return {-1, -1};
    EXPECT_EQ(event.type, EV_SND);
    EXPECT_EQ(event.code, SND_TONE);
    return {event.code, event.value};
  }

  int events_ = -1;
  std::unique_ptr<PcSpeaker> speaker_;
};

const std::pair<int, int> kOff{SND_TONE, 0};

TEST_F(PcSpeakerTest, ToneGoesOnThenOffAtItsDeadline) {
  speaker_->startTone(200, 0);
  EXPECT_EQ(nextEvent(), std::make_pair(SND_TONE, 200));
  EXPECT_EQ(nextEvent(), kOff);
}

TEST_F(PcSpeakerTest, NewToneReplacesTheDeadline) {
  speaker_->startTone(200, kForever);
  speaker_->startTone(8000, 0);
  EXPECT_EQ(nextEvent(), std::make_pair(SND_TONE, 200));
  EXPECT_EQ(nextEvent(), std::make_pair(SND_TONE, 8000));
  EXPECT_EQ(nextEvent(), kOff);
}

TEST_F(PcSpeakerTest, DestroyingSilencesAToneStillSounding) {
  speaker_->startTone(440.4, kForever);
  speaker_.reset();
  EXPECT_EQ(nextEvent(), std::make_pair(SND_TONE, 440));
  EXPECT_EQ(nextEvent(), kOff);
  EXPECT_EQ(nextEvent(), std::make_pair(-1, -1));  // and the device was closed
}

}  // namespace
}  // namespace kelvato
