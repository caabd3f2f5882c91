// Every line a list ever held stays somewhere a sysop can find it, tried
// with real processes under strace, whose fault injection fails, holds or
// kills a run at the moment that matters: a backup that is a second name
// of the list, a board that appends to a list after a run was killed while
// writing it, an upload that arrives while a list is written in place or
// replaced, and a second run that meets a live run's ready mark.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "scratch_board.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kStrace = "/usr/bin/strace";
const std::string kList = "FILES/SFFILES.BBS";
const std::string kBackup = "FILES/SFFILES.BAK";
const std::string kUpload = support::entryLine("UPLOAD.ZIP", "54,321") + "\r\n";
constexpr std::size_t kHeaderBytes = 7 * (77 + 2);

std::string entries(int count) {
  std::string list = "Old banner\r\n";
  for (int i = 0; i < count; ++i) {
    list += support::entryLine("F" + std::to_string(i) + ".ZIP", "12,345") + "\r\n";
    list += "   a description line that is long enough to make the list a real one\r\n";
  }
  return list;
}

/// Appends `bytes` to the file at `path` as a board's upload does; the open
/// may wait while a run holds the file.
void append(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

/// The first entry of `directory` whose name begins with `prefix`.
std::optional<fs::path> entryStarting(const fs::path& directory, const std::string& prefix) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().filename().string().starts_with(prefix)) return entry.path();
  }
  return std::nullopt;
}

/// Waits until `done` holds (the run reached the moment a case needs).
void waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run never got there";
    std::this_thread::sleep_for(2ms);
  }
}

/// A board of one area whose list has 2,000 entries, run by each program.
class NeverLost : public ::testing::TestWithParam<std::string> {
 protected:
  NeverLost() {
    board_.write("SF/SFFAREA.DAT", support::areaRecord("Files", "C:\\FILES\\"));
    board_.write(kList, original_);
  }

  StartOptions options(const std::string& sfDirectory) const {
    StartOptions how;
    how.environment = {{"SFPATH", "C:\\" + sfDirectory},
                       {"KELVATO_DRIVE_C", board_.root().string()},
                       {"PATH", std::string(KELVATO_RT_DIR) + ":/usr/bin:/bin"},
                       {"ASAN_OPTIONS", "detect_leaks=0"}};
    how.directory = board_.root().string();
    return how;
  }
  /// The program over the board with title `title`, under strace with the
  /// `-e` rules `inject` on the calls that touch the list (none: not
  /// traced; "*" first: on every call).
  StartedProgram start(std::vector<std::string> inject, const std::string& title = "Safe",
                       const std::string& sfDirectory = "SF") const {
    StartOptions how = options(sfDirectory);
    if (inject.empty()) {
      how.arguments = {title};
      return StartedProgram(GetParam(), how);
    }
    how.arguments = {"-f", "-qq", "-o", "/dev/null"};
    if (inject.front() == "*") {
      inject.erase(inject.begin());
    } else {
      how.arguments.insert(how.arguments.end(), {"-P", (board_.root() / kList).string()});
    }
    for (const std::string& rule : inject) how.arguments.insert(how.arguments.end(), {"-e", rule});
    how.arguments.insert(how.arguments.end(), {"--", GetParam(), title});
    return StartedProgram(kStrace, how);
  }
  /// What a clean run makes of the original list, taken on a copy.
  std::string rewritten(const std::string& title = "Safe") {
    const std::string list = board_.read(kList);
    const std::string backup = board_.read(kBackup);
    StartedProgram clean = start({}, title);
    EXPECT_EQ(clean.wait(), 0) << clean.errors();
    std::string result = board_.read(kList);
    board_.write(kList, list);
    fs::remove(board_.root() / kBackup);
    if (!backup.empty()) board_.write(kBackup, backup);
    return result;
  }
  /// Gives the list a second name, so that it is written in place.
  void linkTheList() const {
    fs::create_hard_link(board_.root() / kList, board_.root() / "FILES/OTHER.BBS");
  }
  struct stat statOf(const std::string& relative) const {
    struct stat info {};
    EXPECT_EQ(::lstat((board_.root() / relative).c_str(), &info), 0) << relative;
    return info;
  }
  bool readyMarkStands() const {
    return entryStarting(board_.root() / "FILES", ".SFFILES.BBS.kelvato-ready-").has_value();
  }

  ScratchBoard board_;
  const std::string original_ = entries(2000);
};

// A backup that is a second name of the list (ln, a restore tool) is made a
// file of its own before the list is touched: with no failure it holds the
// previous list, and a flush that fails anywhere in the run leaves the list
// whole, never both empty.
TEST_P(NeverLost, ABackupThatIsTheListItselfIsNeverEmptiedWithIt) {
  const std::string expected = rewritten();
  for (int failing = 0; failing <= 6; ++failing) {
    SCOPED_TRACE("the flush that fails: " + std::to_string(failing));
    board_.write(kList, original_);
    fs::remove(board_.root() / kBackup);
    fs::create_hard_link(board_.root() / kList, board_.root() / kBackup);
    StartedProgram run =
        start(failing == 0 ? std::vector<std::string>{"*", "trace=fsync"}
                           : std::vector<std::string>{
                                 "*", "trace=fsync",
                                 "inject=fsync:error=EIO:when=" + std::to_string(failing)});
    const int status = run.wait();
    const std::string list = board_.read(kList);
    EXPECT_TRUE(list == original_ || list == expected) << list.size() << " bytes";
    if (failing == 0) {
      EXPECT_EQ(status, 0) << run.errors();
      EXPECT_TRUE(board_.read(kBackup) == original_) << "the backup is not the previous list";
      EXPECT_NE(statOf(kBackup).st_ino, statOf(kList).st_ino);
      EXPECT_NE(run.errors().find("it was a second name of the list itself"), std::string::npos)
          << run.errors();
    }
    StartedProgram rerun = start({});
    EXPECT_EQ(rerun.wait(), 0) << rerun.errors();
    EXPECT_TRUE(board_.read(kList) == expected) << "the list is not the rewritten one";
  }
}

// A run killed while it wrote the list in place (just after emptying it, or
// part of the way), then an upload the board appends before the next run:
// the next run keeps the list as the board left it, and the killed run's
// new list under the name it gives, so every entry and the upload are kept.
TEST_P(NeverLost, AnUploadAfterAKilledRewriteIsKept) {
  linkTheList();
  const std::string expected = rewritten();
  for (int killedAt : {1, 3}) {
    SCOPED_TRACE("killed at write " + std::to_string(killedAt));
    board_.write(kList, original_);
    fs::remove(board_.root() / kBackup);
    for (const auto& entry : fs::directory_iterator(board_.root() / "FILES")) {
      if (entry.path().filename().string().find(".kelvato-") != std::string::npos) {
        fs::remove(entry.path());
      }
    }
    StartedProgram killed =
        start({"trace=write", "inject=write:signal=SIGKILL:when=" + std::to_string(killedAt)});
    killed.wait();
    ASSERT_TRUE(readyMarkStands()) << "not killed in the middle of the list";
    const std::string cut = board_.read(kList);
    ASSERT_LT(cut.size(), expected.size());
    append(board_.root() / kList, kUpload);
    StartedProgram next = start({});
    EXPECT_EQ(next.wait(), 0) << next.errors();
    EXPECT_TRUE(board_.read(kList) == cut + kUpload) << "the list is not as the board left it";
    const std::optional<fs::path> kept =
        entryStarting(board_.root() / "FILES", "SFFILES.BBS.kelvato-unfinished-");
    ASSERT_TRUE(kept.has_value()) << next.errors();
    EXPECT_TRUE(board_.read("FILES/" + kept->filename().string()) == expected)
        << "the kept file is not the killed run's new list";
    EXPECT_NE(next.errors().find("kept as " + kept->string()), std::string::npos) << next.errors();
    EXPECT_FALSE(readyMarkStands());
  }
}

// An upload appended while the list is written in place (its emptying held
// for 1.5 s) waits for the list to be whole and lands after its last line.
TEST_P(NeverLost, AnUploadDuringTheWriteInPlaceLandsInTheFinishedList) {
  linkTheList();
  const std::string expected = rewritten();
  StartedProgram run = start({"trace=ftruncate", "inject=ftruncate:delay_enter=1500000"});
  waitFor([&] { return readyMarkStands(); });
  std::this_thread::sleep_for(300ms);
  append(board_.root() / kList, kUpload);
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_TRUE(board_.read(kList) == expected + kUpload) << "the upload is not after the list";
}

// An upload appended while the new list is renamed over the old one (the
// rename held for 1.5 s) went into the old list: that is put back, with the
// upload, and the run says the list changed while it was processed.
TEST_P(NeverLost, AnUploadDuringTheRenameIsPutBackWithTheOldList) {
  const std::string expected = rewritten();
  // The first rename puts the backup in place, the second the list.
  StartedProgram run = start({"*", "trace=renameat", "inject=renameat:delay_enter=1500000:when=2"});
  waitFor([&] { return board_.read(kBackup) == original_; });
  std::this_thread::sleep_for(300ms);
  append(board_.root() / kList, kUpload);
  EXPECT_EQ(run.wait(), 0) << run.errors();
  EXPECT_TRUE(board_.read(kList) == original_ + kUpload) << "the old list is not back with it";
  EXPECT_NE(run.errors().find("changed while it was processed; left as it now is"),
            std::string::npos)
      << run.errors();
  EXPECT_FALSE(entryStarting(board_.root() / "FILES", ".SFFILES.BBS.kelvato-").has_value())
      << "nothing of the run's is left beside the list";
  StartedProgram next = start({});
  EXPECT_EQ(next.wait(), 0) << next.errors();
  EXPECT_TRUE(board_.read(kList).substr(kHeaderBytes) == expected.substr(kHeaderBytes) + kUpload)
      << "the next run did not keep the upload";
}

// Two boards sharing an area directory: while one run is paused inside its
// write in place, the other finds its ready mark, sees it is live and
// leaves that list alone; the first run then ends as it would have.
TEST_P(NeverLost, ALiveRunsMarkIsLeftToItsRun) {
  board_.write("SF2/SFFAREA.DAT", support::areaRecord("Files", "C:\\FILES\\"));
  linkTheList();
  const std::string expected = rewritten("First");
  StartedProgram first = start({"trace=ftruncate", "inject=ftruncate:delay_exit=2000000"}, "First");
  waitFor([&] { return readyMarkStands(); });
  std::this_thread::sleep_for(300ms);
  StartedProgram second = start({}, "Second", "SF2");
  EXPECT_EQ(second.wait(), 0) << second.errors();
  EXPECT_NE(second.errors().find("another run is rewriting it now; left alone"), std::string::npos)
      << second.errors();
  EXPECT_EQ(second.errors().find("finished the rewrite"), std::string::npos) << second.errors();
  EXPECT_EQ(first.wait(), 0) << first.errors();
  EXPECT_TRUE(board_.read(kList) == expected) << "the list is not the first run's";
  EXPECT_FALSE(readyMarkStands());
}

// A write in place that fails once the list was emptied (its flush fails)
// puts the backup back when the backup still is what the new list was made
// from; a backup changed meanwhile is never taken for the list: the ready
// mark stays, and the next run finishes from it.
TEST_P(NeverLost, AFailedWriteInPlaceIsUndoneOnlyFromTheBackupItWasMadeFrom) {
  linkTheList();
  const std::string expected = rewritten();
  {
    StartedProgram failed = start({"trace=fsync,ftruncate", "inject=fsync:error=EIO:when=1"});
    EXPECT_EQ(failed.wait(), 3) << failed.errors();
    EXPECT_TRUE(board_.read(kList) == original_) << "the list was not put back";
    EXPECT_FALSE(readyMarkStands());
  }
  fs::remove(board_.root() / kBackup);
  {
    StartedProgram failed = start({"trace=fsync,ftruncate", "inject=fsync:error=EIO:when=1",
                                   "inject=ftruncate:delay_enter=1000000"});
    waitFor([&] { return readyMarkStands(); });
    std::this_thread::sleep_for(300ms);
    append(board_.root() / kBackup, kUpload);
    EXPECT_EQ(failed.wait(), 3) << failed.errors();
    EXPECT_FALSE(board_.read(kList) == original_ + kUpload) << "put back from a changed backup";
    EXPECT_TRUE(readyMarkStands());
  }
  StartedProgram next = start({});
  EXPECT_EQ(next.wait(), 0) << next.errors();
  EXPECT_NE(next.errors().find("finished the rewrite an interrupted run had begun"),
            std::string::npos)
      << next.errors();
  EXPECT_TRUE(board_.read(kList) == expected) << "the list is not the rewritten one";
}

// A ready mark taken away from its list as it appeared and put, under a
// mark's name, beside another list (another area's, a bystander's) is bound
// to the list it was made for: the other list is never written from it.
TEST_P(NeverLost, AMarkMadeForAnotherListIsNeverFinishedOverThisOne) {
  linkTheList();
  board_.write("SF/SFFAREA.DAT", support::areaRecord("Files", "C:\\FILES\\") +
                                     support::areaRecord("Other", "C:\\OTHER\\"));
  const std::string bystander = entries(3);
  board_.write("OTHER/SFFILES.BBS", bystander);
  StartedProgram killed = start({"trace=write", "inject=write:signal=SIGKILL:when=1"});
  killed.wait();
  const std::optional<fs::path> mark =
      entryStarting(board_.root() / "FILES", ".SFFILES.BBS.kelvato-ready-");
  ASSERT_TRUE(mark.has_value());
  fs::rename(*mark, board_.root() / "OTHER" / mark->filename());
  StartedProgram next = start({});
  EXPECT_EQ(next.wait(), 0) << next.errors();
  EXPECT_TRUE(board_.read("OTHER/SFFILES.BBS") == bystander) << "the bystander's list changed";
  EXPECT_EQ(next.errors().find("finished the rewrite"), std::string::npos) << next.errors();
  EXPECT_TRUE(entryStarting(board_.root() / "OTHER", "SFFILES.BBS.kelvato-unfinished-"))
      << "the planted mark is kept aside, for the sysop to see";
}

INSTANTIATE_TEST_SUITE_P(Programs, NeverLost, ::testing::Values(KELVATO1_PATH, KELVATO2_PATH),
                         [](const ::testing::TestParamInfo<std::string>& program) {
                           return fs::path(program.param).filename().string();
                         });

}  // namespace
}  // namespace kelvato::e2e
