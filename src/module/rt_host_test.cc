// The program's side of the run-time table over the module's side of it,
// a fake host behind both: what the host raises must come back across the
// table as the same failure, and what the table says must never be taken
// on trust.
#include "module/rt_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

// The host that the table's create hands out: a plain function pointer
// cannot carry it.
support::FakeHost* fakeBehind = nullptr;

int createOverFake(kelvato_rt_bytes, void** host, kelvato_rt_status*) {
  *host = static_cast<Host*>(fakeBehind);
  return 0;
}
void keepFake(void*) {}

/// The module's own table, its host the test's fake.
kelvato_rt_table tableOverFake() {
  kelvato_rt_table table = *kelvato_rt_entry();
  table.create = createOverFake;
  table.destroy = keepFake;
  return table;
}

class RtHostTest : public ::testing::Test {
 protected:
  RtHostTest() {
    fakeBehind = &fake;
    fake.files["C:\\SF\\LIST.BBS"] = "some bytes\r\n";
  }
  ~RtHostTest() override { fakeBehind = nullptr; }

  /// The failure that `call` raised, or nothing when it raised none.
  static std::optional<Failure> failureOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const Failure& failure) {
      return failure;
    }
    return std::nullopt;
  }

  support::FakeHost fake;
  kelvato_rt_table table = tableOverFake();
};

// Every kind of failure and every stop request, raised behind operations of
// each interface (the host, a file, the terminal), arrives as it was raised.
TEST_F(RtHostTest, FailuresCrossTheTableWithTheirKindStopAndMessage) {
  const struct {
    FailureKind kind;
    StopRequest stop;
  } failures[] = {{FailureKind::kIo, StopRequest::kNone},
                  {FailureKind::kIllegalCall, StopRequest::kNone},
                  {FailureKind::kOverflow, StopRequest::kNone},
                  {FailureKind::kUsage, StopRequest::kNone},
                  {FailureKind::kInterrupted, StopRequest::kHangUp},
                  {FailureKind::kInterrupted, StopRequest::kInterrupt},
                  {FailureKind::kInterrupted, StopRequest::kTerminate},
                  {FailureKind::kInterrupted, StopRequest::kBreak}};
  auto host = makeRtHost(table, "");
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"openForReading", [&] { host->openForReading("C:\\SF\\LIST.BBS"); }},
      {"createForWriting", [&] { host->createForWriting("C:\\SF\\NEW.BBS"); }},
      {"read",
       [&] {
         auto file = host->openForReading("C:\\SF\\LIST.BBS");
         char buffer[4];
         file->read(buffer, sizeof buffer);
       }},
      {"terminal", [&] {
         host->terminal().text(1, "text", Colours{7, 0});
       }}};
  for (const auto& [name, operation] : operations) {
    for (const auto& raised : failures) {
      const std::string message = std::string(name) + ": injected, \xB3 and all";
      fake.onOperation = [&, what = std::string(name)](long) {
        if (fake.operationLog.back() == what) throw Failure(raised.kind, message, raised.stop);
      };
      const std::optional<Failure> failure = failureOf(operation);
      ASSERT_TRUE(failure) << name;
      EXPECT_EQ(failure->kind(), raised.kind) << name;
      EXPECT_EQ(failure->stop(), raised.stop) << name;
      EXPECT_EQ(failure->message(), message) << name;
      fake.onOperation = nullptr;
    }
  }
}

// The program's side forwards each operation one by one: each must arrive
// as itself, never as another of the same C form.
TEST_F(RtHostTest, EachOperationArrivesAsItself) {
  constexpr const char* kList = "C:\\SF\\LIST.BBS";
  auto host = makeRtHost(table, "");
  auto list = host->openForReading(kList);
  auto written = host->createForWriting("C:\\SF\\NEW.BBS");
  auto committed = host->createReplacement(kList, kList, ReplaceTarget::kList, {});
  auto inPlace = host->createReplacement("C:\\SF\\NEW.BBS", kList, ReplaceTarget::kList, {});
  char buffer[4];
  const struct {
    const char* logged;  // what the fake logs for the operation
    std::function<void()> call;
  } logged[] = {
      {"openForReading", [&] { host->openForReading(kList); }},
      {"createForWriting", [&] { host->createForWriting("C:\\SF\\OTHER.BBS"); }},
      {"createReplacement",
       [&] { host->createReplacement(kList, kList, ReplaceTarget::kBackup, {}); }},
      {"createScratchFile", [&] { host->createScratchFile(); }},
      {"mayLeaveAlone", [&] { host->mayLeaveAlone(kList, kList, ReplaceTarget::kList); }},
      {"checkReplaceable", [&] { host->checkReplaceable(kList, ReplaceTarget::kList); }},
      {"finishInterruptedRewrite", [&] { host->finishInterruptedRewrite(kList); }},
      {"tone", [&] { host->startTone(440, 0.1); }},
      {"read", [&] { list->read(buffer, sizeof buffer); }},
      {"readAt", [&] { list->readAt(0, buffer, sizeof buffer); }},
      {"stamp", [&] { list->stamp(); }},
      {"lock", [&] { list->tryLock(false); }},
      {"write", [&] { written->write("x", 1); }},
      {"sync", [&] { written->sync(); }},
      {"syncEntry", [&] { written->syncEntry(); }},
      {"close", [&] { written->close(); }},
      {"commit", [&] { committed->commit(nullptr); }},
      {"markReady",
       [&] {
         fake.unreplaceable.insert("C:\\SF\\NEW.BBS");
         inPlace->commit(nullptr);
       }},
  };
  for (const auto& c : logged) {
    const std::size_t before = fake.operationLog.size();
    c.call();
    const std::vector<std::string> made(fake.operationLog.begin() + before,
                                        fake.operationLog.end());
    EXPECT_TRUE(std::find(made.begin(), made.end(), c.logged) != made.end())
        << c.logged << " did not arrive";
  }

  fake.monotonic = 2.5;
  fake.timeOfDayMicros = 7;
  fake.commandLine = "the command line";
  fake.notices = {"a notice"};
  fake.env["SFPATH"] = "C:\\SF";
  fake.stop = StopRequest::kBreak;
  fake.terminalOutput = false;
  fake.settingsProblem = "a setting";
  EXPECT_EQ(host->monotonicSeconds(), 2.5);
  EXPECT_EQ(host->localTimeOfDayMicros(), 7);
  EXPECT_EQ(host->commandLineText(), "the command line");
  EXPECT_EQ(host->nextNotice(), "a notice");
  EXPECT_EQ(host->environment("SFPATH"), "C:\\SF");
  EXPECT_EQ(host->pendingStop(), StopRequest::kBreak);
  EXPECT_FALSE(host->outputIsTerminal());
  const std::optional<Failure> failure = failureOf([&] { host->checkSettings(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "a setting");
  host->sleepFor(0.25);
  EXPECT_EQ(fake.sleeps, std::vector<double>{0.25});
  host->reportProblem("a problem");
  EXPECT_EQ(fake.problems, std::vector<std::string>{"a problem"});
  host->takeBoardRights("C:\\SF\\SFFAREA.DAT", "");
  EXPECT_EQ(fake.rightsAsked.size(), 1u);

  Terminal& terminal = host->terminal();
  terminal.clear(Colours{});
  terminal.flush();
  terminal.text(1, "ab", Colours{});
  terminal.lineEnd();
  terminal.text(3, "cd", Colours{});
  terminal.finish();
  EXPECT_EQ(fake.fakeTerminal().clears, 1);
  EXPECT_EQ(fake.fakeTerminal().flushes, 1);
  EXPECT_EQ(fake.fakeTerminal().output, "ab\n  cd\n");
}

void appendText(void* sink, const char* data, std::size_t size) {
  static_cast<std::string*>(sink)->append(data, size);
}

// A program built against the table before its commit went in place by
// itself still creates, writes and commits through the entries it knows;
// what the commit had to tell waits for its nextNotice.
TEST_F(RtHostTest, AProgramOfTheOlderTableCommitsThroughItsOwnEntries) {
  const std::string list = "C:\\SF\\LIST.BBS";
  const kelvato_rt_bytes listBytes{list.data(), list.size()};
  fake.unreplaceable.insert(list);
  fake.commitNotices[list] = "LIST.BBS: written in place";
  fake.notices = {"the host's own notice"};
  kelvato_rt_status status{};
  void* host = nullptr;
  ASSERT_EQ(table.create({"", 0}, &host, &status), 0);
  void* file = nullptr;
  ASSERT_EQ(table.v7_Host_createReplacement(host, nullptr, &file, listBytes, listBytes,
                                            /*list*/ 0, &status),
            0);
  char unused = 0;
  ASSERT_EQ(table.HostFile_write(host, file, &unused, "new\r\n", 5, &status), 0);
  std::uint8_t outcome = 9;
  ASSERT_EQ(table.v7_ReplacementFile_commit(host, file, &outcome, nullptr, &status), 0);
  EXPECT_EQ(outcome, 0);  // replaced: in place, in the one step
  EXPECT_EQ(fake.files[list], "new\r\n");
  EXPECT_NE(std::find(fake.operationLog.begin(), fake.operationLog.end(), "markReady"),
            fake.operationLog.end());
  std::vector<std::string> notices;
  for (;;) {
    std::string text;
    kelvato_rt_text sink{&text, appendText};
    ASSERT_EQ(table.Host_nextNotice(host, nullptr, &sink, &status), 0);
    if (text.empty()) break;
    notices.push_back(text);
  }
  EXPECT_EQ(notices,
            (std::vector<std::string>{"LIST.BBS: written in place", "the host's own notice"}));
  // Its second step never comes; should it, it is refused, the list kept.
  EXPECT_NE(table.v7_ReplacementFile_commitInPlace(host, file, &outcome, nullptr, {"", 0}, nullptr,
                                                   &status),
            0);
  EXPECT_EQ(status.kind, static_cast<int>(FailureKind::kIllegalCall));
  EXPECT_EQ(fake.files[list], "new\r\n");
  table.release_file(host, file);
  table.destroy(host);
}

// Whose rights: what was asked arrives as asked, and a usage error of the
// module's comes back as one.
TEST_F(RtHostTest, RightsCrossTheTableWithTheirArgumentsAndAUsageError) {
  auto host = makeRtHost(table, "");
  host->takeBoardRights("C:\\SF\\SFFAREA.DAT", "bbs");
  ASSERT_EQ(fake.rightsAsked.size(), 1u);
  EXPECT_EQ(fake.rightsAsked[0].areaFilePath, "C:\\SF\\SFFAREA.DAT");
  EXPECT_EQ(fake.rightsAsked[0].runAs, "bbs");
  fake.rightsFailure = Failure(FailureKind::kUsage, "no user has that name");
  const std::optional<Failure> failure = failureOf([&] { host->takeBoardRights("", "x"); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::kUsage);
  EXPECT_EQ(failure->message(), "no user has that name");
}

// The module's status is fixed-size: a longer reason arrives cut, never
// overrun.
TEST_F(RtHostTest, AReasonLongerThanTheStatusArrivesCut) {
  auto host = makeRtHost(table, "");
  fake.onOperation = [](long) { raiseFailure(FailureKind::kIo, std::string(5000, 'x')); };
  const std::optional<Failure> failure = failureOf([&] { host->openForReading("C:\\SF\\X"); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), std::string(KELVATO_RT_MESSAGE_SIZE - 1, 'x'));
}

// Entries of a module of another build, for what a table may say that this
// build does not know.
int failWithKind99(void*, void*, kelvato_rt_text*, kelvato_rt_bytes, kelvato_rt_status* status) {
  *status = kelvato_rt_status{99, 0, "kind 99"};
  return 1;
}
int failWithStop9(void*, void*, kelvato_rt_text*, kelvato_rt_bytes, kelvato_rt_status* status) {
  *status = kelvato_rt_status{static_cast<int>(FailureKind::kInterrupted), 9, "stop 9"};
  return 1;
}
int failWithoutNul(void*, void*, kelvato_rt_text*, kelvato_rt_bytes, kelvato_rt_status* status) {
  std::memset(status->message, 'y', sizeof status->message);
  status->kind = static_cast<int>(FailureKind::kIo);
  return 1;
}
int stopRequest9(void*, void*, std::uint8_t* result, kelvato_rt_status*) {
  *result = 9;
  return 0;
}
int noFile(void*, void*, void** file, kelvato_rt_bytes, kelvato_rt_status*) {
  *file = nullptr;
  return 0;
}
int failedFinish(void*, void*, char*, kelvato_rt_status* status) {
  *status = kelvato_rt_status{static_cast<int>(FailureKind::kIo), 0, "finish failed"};
  return 1;
}
int failedCreate(kelvato_rt_bytes, void**, kelvato_rt_status* status) {
  *status = kelvato_rt_status{static_cast<int>(FailureKind::kIo), 0, "no console"};
  return 1;
}
int createdNothing(kelvato_rt_bytes, void** host, kelvato_rt_status*) {
  *host = nullptr;
  return 0;
}

TEST_F(RtHostTest, WhatThisBuildDoesNotKnowIsAFailureNeverTakenAsIs) {
  const struct {
    const char* what;
    std::function<void(kelvato_rt_table&)> change;
    std::function<void(Host&)> call;
    FailureKind kind;
    std::string message;
  } cases[] = {
      {"a failure kind of another build", [](auto& t) { t.Host_environment = failWithKind99; },
       [](Host& h) { h.environment("SFPATH"); }, FailureKind::kIo, "kind 99"},
      {"a stop request of another build", [](auto& t) { t.Host_environment = failWithStop9; },
       [](Host& h) { h.environment("SFPATH"); }, FailureKind::kIo, "stop 9"},
      {"a reason without its end", [](auto& t) { t.Host_environment = failWithoutNul; },
       [](Host& h) { h.environment("SFPATH"); }, FailureKind::kIo,
       std::string(KELVATO_RT_MESSAGE_SIZE, 'y')},
      {"a stop request result out of range", [](auto& t) { t.Host_pendingStop = stopRequest9; },
       [](Host& h) { h.pendingStop(); }, FailureKind::kIllegalCall,
       "run-time support: unknown stop request 9"},
      {"no file made", [](auto& t) { t.Host_openForReading = noFile; },
       [](Host& h) { h.openForReading("C:\\SF\\LIST.BBS"); }, FailureKind::kIllegalCall,
       "run-time support: no file made"},
  };
  for (const auto& c : cases) {
    kelvato_rt_table changed = table;
    c.change(changed);
    auto host = makeRtHost(changed, "");
    const std::optional<Failure> failure = failureOf([&] { c.call(*host); });
    ASSERT_TRUE(failure) << c.what;
    EXPECT_EQ(failure->kind(), c.kind) << c.what;
    EXPECT_EQ(failure->stop(), StopRequest::kNone) << c.what;
    EXPECT_EQ(failure->message(), c.message) << c.what;
  }
}

// The terminal's finish runs while the program ends: whatever the module
// says of it, nothing is thrown.
TEST_F(RtHostTest, AFinishThatFailsEndsQuietly) {
  kelvato_rt_table changed = table;
  changed.Terminal_finish = failedFinish;
  auto host = makeRtHost(changed, "");
  host->terminal().finish();
  SUCCEED();
}

TEST_F(RtHostTest, AHostTheModuleCannotMakeIsAFailure) {
  kelvato_rt_table changed = table;
  changed.create = failedCreate;
  std::optional<Failure> failure = failureOf([&] { makeRtHost(changed, ""); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::kIo);
  EXPECT_EQ(failure->message(), "no console");
  changed.create = createdNothing;
  failure = failureOf([&] { makeRtHost(changed, ""); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::kIllegalCall);
  EXPECT_EQ(failure->message(), "run-time support: no host made");
}

// What goes in comes out: the command line to the module, the host's
// answers back, bytes of every value included.
TEST_F(RtHostTest, ValuesCrossBothWays) {
  fake.env["KELVATO_TITLE"] = std::string("A\0B\xFF", 4);
  fake.stop = StopRequest::kBreak;
  auto host = makeRtHost(table, "");
  EXPECT_EQ(host->environment("KELVATO_TITLE"), std::string("A\0B\xFF", 4));
  EXPECT_EQ(host->pendingStop(), StopRequest::kBreak);
  auto file = host->openForReading("C:\\SF\\LIST.BBS");
  char buffer[32];
  EXPECT_EQ(std::string(buffer, file->read(buffer, sizeof buffer)), "some bytes\r\n");
}

}  // namespace
}  // namespace kelvato
