/*
 * Checks how console events become stop requests, how a noted request stays and cuts waits short,
 * and that the handler can be installed again after removal. The note and wait cases each build
 * their own StopNotes: a request put into the process-wide notes would stay there, and the last
 * case expects those to hold kNone.
 */
#include "platform/win32/console_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kelvato {
namespace {

TEST(ConsoleControlTest, EachEventIsItsRequest) {
  const struct {
    DWORD event;
    StopRequest request;
  } cases[] = {
      {CTRL_C_EVENT, StopRequest::kInterrupt},        {CTRL_BREAK_EVENT, StopRequest::kBreak},
      {CTRL_CLOSE_EVENT, StopRequest::kHangUp},       {CTRL_LOGOFF_EVENT, StopRequest::kTerminate},
      {CTRL_SHUTDOWN_EVENT, StopRequest::kTerminate}, {99, StopRequest::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stopRequestOfControlEvent(c.event), c.request) << c.event;
  }
}

TEST(ConsoleControlTest, ARequestIsNotedAndStays) {
  StopNotes notes;
  EXPECT_EQ(notes.pending(), StopRequest::kNone);
  // kNone is dropped before it reaches the stored request or the event, so noting it can neither
  // erase a request nor end a wait.
  notes.note(StopRequest::kNone);
  EXPECT_EQ(notes.pending(), StopRequest::kNone);
  notes.note(StopRequest::kBreak);
  EXPECT_EQ(notes.pending(), StopRequest::kBreak);
  EXPECT_EQ(notes.pending(), StopRequest::kBreak);
  notes.note(StopRequest::kInterrupt);
  EXPECT_EQ(notes.pending(), StopRequest::kInterrupt) << "the last one counts";
}

// A pause of the run ends when a request comes from the handler's thread.
TEST(ConsoleControlTest, ARequestEndsAWait) {
  StopNotes notes;
  EXPECT_FALSE(notes.waitFor(0.01));
  // A negative time becomes a wait of 0 ms, a plain look at the event.
  EXPECT_FALSE(notes.waitFor(-1));
  std::thread handler([&notes] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    notes.note(StopRequest::kInterrupt);
  });
  // The 60 seconds are only a ceiling; the event should end the wait after about 50 ms.
  EXPECT_TRUE(notes.waitFor(60)) << "ended by the request";
  handler.join();
  EXPECT_EQ(notes.pending(), StopRequest::kInterrupt);
  EXPECT_TRUE(notes.waitFor(60)) << "the request is still there";
  EXPECT_TRUE(notes.waitFor(0));
}

TEST(ConsoleControlTest, TheHandlerComesAndGoes) {
  {
    const ConsoleControlHandler installed;
    EXPECT_EQ(processStopNotes().pending(), StopRequest::kNone);
  }
  const ConsoleControlHandler again;  // removed, then installed anew
}

}  // namespace
}  // namespace kelvato
