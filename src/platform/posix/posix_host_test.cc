#include "platform/common/platform_host.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "base/failure.h"
#include "base/time_units.h"
#include "platform/posix/process/posix_clock.h"
#include "test_support/fails_with.h"
#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

using support::ScratchDirectory;

std::unique_ptr<Host> hostWithArguments(std::vector<std::string> arguments) {
  // The pointers refer into `arguments`, which lives until this function returns. The closing null
  // follows the argv convention and is not counted in the size passed on.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return makePlatformHost(programCommandLine(static_cast<int>(arguments.size()), argv.data()));
}

TEST(PosixHostTest, CommandLineIsTheArgumentsJoinedByBlanks) {
  EXPECT_EQ(hostWithArguments({"kelvato2"})->commandLineText(), "");
  // The program's name is left out, and empty arguments still get their blank: "New" + " " + "
  // files" + " " + "" keeps two blanks inside and one at the end.
  EXPECT_EQ(hostWithArguments({"kelvato2", "New", " files", ""})->commandLineText(), "New  files ");
}

TEST(PosixHostTest, EnvironmentByExactName) {
  ASSERT_EQ(setenv("KELVATO_TEST_VALUE", " C:\\SF ", 1), 0);
  auto host = hostWithArguments({"kelvato2"});
  EXPECT_EQ(host->environment("KELVATO_TEST_VALUE"), " C:\\SF ");
  EXPECT_EQ(host->environment("kelvato_test_value"), "");
  EXPECT_EQ(host->environment("KELVATO_TEST_ABSENT"), "");
  // The 20 bytes are the 18 of the name, a NUL and an X. A lookup that stopped at the NUL would
  // wrongly find the value.
  EXPECT_EQ(host->environment(std::string_view("KELVATO_TEST_VALUE\0X", 20)), "");
  unsetenv("KELVATO_TEST_VALUE");
}

// The whole road of a list: through a mapped drive, in another case, and
// back again under the name the file already had.
TEST(PosixHostTest, FilesThroughAMappedDrive) {
  ScratchDirectory scratch;
  scratch.makeDirectory("Files");
  scratch.writeFile("Files/SFFILES.BBS", "old");
  ASSERT_EQ(setenv("KELVATO_DRIVE_Q", scratch.path().c_str(), 1), 0);
  auto host = hostWithArguments({"kelvato2"});

  auto out = host->createForWriting("q:\\FILES\\sffiles.bbs");
  out->write("new\r\n", 5);
  out->close();
  out = host->createForWriting("Q:files\\Sffiles.Bak");
  out->close();
  EXPECT_EQ(scratch.readFile("Files/SFFILES.BBS"), "new\r\n");
  EXPECT_EQ(scratch.readFile("Files/Sffiles.Bak"), "");

  auto in = host->openForReading("Q:\\files\\SFFILES.bbs");
  char buffer[8];
  EXPECT_EQ(in->read(buffer, sizeof buffer), 5u);
  in->close();
  unsetenv("KELVATO_DRIVE_Q");

  host = hostWithArguments({"kelvato2"});
  EXPECT_TRUE(failsWith(
      FailureKind::kIo,
      "Q:\\FILES\\SFFILES.BBS: open: drive Q: is not mapped (set "
      "KELVATO_DRIVE_Q or KELVATO_DOSBOX_CONF)",
      [&] { host->openForReading("Q:\\FILES\\SFFILES.BBS"); }, MessageMatch::kPrefix))
      << "opened through an unmapped drive";
}

/// What a host made with standard output and error on one terminal of 80
/// by 25 writes there while `use` uses it and as it goes away.
std::string onOneTerminal(const std::function<void(Host&)>& use) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return "no terminal";
  const pid_t child = fork();
  if (child == 0) {
    if (dup2(slave, 1) < 0 || dup2(slave, 2) < 0) _exit(2);
    close(master);
    close(slave);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("NO_COLOR");
    use(*hostWithArguments({"kelvato2"}));
    _exit(0);
  }
  close(slave);
  std::string seen;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      seen.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;  // EIO: the child's end is closed
    }
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  return seen;
}

// On the terminal the console is drawn on, a reason waits for the end of
// the run, and then comes after the colours are reset and the cursor is put
// below the console's last text: here the host goes without the terminal
// having been finished first, as when the run unwinds.
TEST(PosixHostTest, AReasonOnTheConsolesTerminalComesBelowTheScreen) {
  const std::string shown = onOneTerminal([](Host& host) {
    host.terminal().clear({7, 0});
    host.terminal().text(1, "first row", {11, 0});
    host.terminal().lineEnd();
    host.terminal().text(1, "second", {12, 0});
    host.reportProblem("kelvato2: the reason");
  });
  EXPECT_NE(shown.find("second\x1b[0m\x1b[3;1Hkelvato2: the reason"), std::string::npos)
      << ::testing::PrintToString(shown);
}

TEST(PosixClockTest, TimeOfDayFromEpochAndOffset) {
  // Results stay within one day, from 0 up to but excluding kSecondsPerDay * kMicrosPerSecond.
  // With 3600 seconds into a day and an offset of -7200, the sum is -3600, which wraps to
  // kSecondsPerDay - 3600.
  struct Case {
    std::int64_t epochSeconds, micros, offset, expected;
  } cases[] = {
      {0, 0, 0, 0},
      {kSecondsPerDay * 20000 + 3661, 250000, 0, 3661 * kMicrosPerSecond + 250000},
      {kSecondsPerDay * 20000 + 3600, 0, -7200, (kSecondsPerDay - 3600) * kMicrosPerSecond},
      {kSecondsPerDay * 20000 - 1, 999999, 3600, 3599 * kMicrosPerSecond + 999999},
      {kSecondsPerDay - 1, 999999, 0, kSecondsPerDay * kMicrosPerSecond - 1},
      {-1, 0, 0, (kSecondsPerDay - 1) * kMicrosPerSecond},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timeOfDayMicros(c.epochSeconds, c.micros, c.offset), c.expected)
        << c.epochSeconds << " " << c.offset;
  }
}

TEST(PosixClockTest, ClocksReadSensibly) {
  auto host = hostWithArguments({"kelvato2"});
  const std::int64_t now = host->localTimeOfDayMicros();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, kSecondsPerDay * kMicrosPerSecond);
  const double before = host->monotonicSeconds();
  host->sleepFor(0);
  host->sleepFor(-1);
  // Equal readings are allowed, as neither a zero nor a negative sleep has to take measurable
  // time.
  EXPECT_GE(host->monotonicSeconds(), before);
}

}  // namespace
}  // namespace kelvato
