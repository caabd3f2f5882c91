// The order of the system calls that make each list and backup durable,
// read off real runs with strace: a temporary is flushed before it is
// renamed over its target and the directory after; on the in-place path the
// complete new content is marked ready, durably, before the list is
// emptied, and the mark goes only once the list is flushed. strace's fault
// injection makes the rename fail, as file systems and sharing do, and holds
// a call so the list can be changed under the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "scratch_board.h"
#include "started_program.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kStrace = "/usr/bin/strace";
const std::string kTraced =
    "trace=openat,fsync,fdatasync,rename,renameat,renameat2,link,linkat,unlink,unlinkat,ftruncate";

/// One traced call: its name, the paths it names (descriptors shown with
/// their paths by -y), and whether it succeeded.
struct Call {
  std::string name;
  std::vector<std::string> paths;
  bool ok;
};

/// The paths an argument list names: "<path>" of a descriptor, "\"path\"" of a
/// name, and a relative name right after a directory's descriptor (the *at
/// calls) as the path it names in that directory.
std::vector<std::string> pathsIn(const std::string& args) {
  std::vector<std::string> paths;
  bool afterDirectory = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char close = args[i] == '<' ? '>' : args[i] == '"' ? '"' : '\0';
    if (close == '\0') continue;
    const std::size_t end = args.find(close, i + 1);
    if (end == std::string::npos) break;
    std::string path = args.substr(i + 1, end - i - 1);
    const bool named = close == '"';
    if (named && afterDirectory && !path.starts_with('/')) {
      paths.back() = path == "." ? paths.back() : paths.back() + "/" + path;
    } else {
      paths.push_back(std::move(path));
    }
    afterDirectory = !named && args.compare(end + 1, 2, ", ") == 0;
    i = end;
  }
  return paths;
}

/// Lines of strace -f -y: "<pid> <name>(<arguments>) = <result>...".
std::vector<Call> readTrace(const std::string& log) {
  std::ifstream in(log);
  std::vector<Call> calls;
  for (std::string line; std::getline(in, line);) {
    const std::size_t name = line.find_first_not_of("0123456789 ");
    const std::size_t open = line.find('(', name);
    const std::size_t result = line.rfind(") = ");
    if (name == std::string::npos || open == std::string::npos || result == std::string::npos ||
        result < open) {
      continue;
    }
    calls.push_back({line.substr(name, open - name),
                     pathsIn(line.substr(open + 1, result - open - 1)),
                     line.compare(result + 4, 2, "-1") != 0});
  }
  return calls;
}

bool isTemporary(const std::string& path) {
  return fs::path(path).filename().string().find(".kelvato-") != std::string::npos;
}
bool isReady(const std::string& path) {
  return fs::path(path).filename().string().find(".kelvato-ready-") != std::string::npos;
}
std::string directoryOf(const std::string& path) { return fs::path(path).parent_path().string(); }

/// Whether a traced call is the call `name`, in either of its forms (the
/// one relative to a directory's descriptor: unlinkat for unlink).
bool isCall(const Call& c, const std::string& name) {
  return c.name == name || c.name == name + "at" || (name == "rename" && c.name == "renameat2");
}

/// The index of the first call at or after `from` (before `to`) that is
/// `name` on `path`, or -1.
long find(const std::vector<Call>& calls, const std::string& name, const std::string& path,
          long from = 0, long to = -1) {
  if (to < 0) to = static_cast<long>(calls.size());
  for (long i = from; i < to; ++i) {
    const Call& c = calls[static_cast<std::size_t>(i)];
    if (c.ok && isCall(c, name) && !c.paths.empty() &&
        std::find(c.paths.begin(), c.paths.end(), path) != c.paths.end()) {
      return i;
    }
  }
  return -1;
}
long findLast(const std::vector<Call>& calls, const std::string& name, const std::string& path,
              long before) {
  for (long i = before - 1; i >= 0; --i) {
    const Call& c = calls[static_cast<std::size_t>(i)];
    if (c.ok && isCall(c, name) && std::find(c.paths.begin(), c.paths.end(), path) != c.paths.end())
      return i;
  }
  return -1;
}

bool isRename(const Call& c) {
  return c.ok && (c.name == "rename" || c.name == "renameat" || c.name == "renameat2");
}

/// Every temporary renamed over a target was flushed first and its
/// directory after; how many such renames there were.
int checkRenames(const std::vector<Call>& calls) {
  int renames = 0;
  for (long i = 0; i < static_cast<long>(calls.size()); ++i) {
    const Call& c = calls[static_cast<std::size_t>(i)];
    if (!isRename(c) || c.paths.size() < 2) continue;
    const std::string& from = c.paths[c.paths.size() == 2 ? 0 : 1];
    const std::string& to = c.paths.back();
    if (!isTemporary(from) || isReady(to)) continue;
    ++renames;
    EXPECT_GE(findLast(calls, "fsync", from, i), 0) << from << " renamed unflushed";
    EXPECT_GE(find(calls, "fsync", directoryOf(to), i + 1), 0) << to << ": directory not flushed";
  }
  return renames;
}

/// The in-place order for `list`: the new content flushed, marked ready,
/// the mark's directory flushed, then the list emptied, written, flushed,
/// and only then the mark removed and its removal flushed.
void checkInPlace(const std::vector<Call>& calls, const std::string& list) {
  const std::string readyPrefix = (fs::path(list).parent_path() /
                                   ("." + fs::path(list).filename().string() + ".kelvato-ready-"))
                                      .string();
  std::string ready;
  long marked = -1;
  for (long i = 0; i < static_cast<long>(calls.size()) && marked < 0; ++i) {
    const Call& c = calls[static_cast<std::size_t>(i)];
    if ((isRename(c) || c.name == "link" || c.name == "linkat") && !c.paths.empty() &&
        c.paths.back().starts_with(readyPrefix)) {
      marked = i;
      ready = c.paths.back();
      EXPECT_GE(findLast(calls, "fsync", c.paths[c.paths.size() == 2 ? 0 : 1], i), 0)
          << "marked ready unflushed";
    }
  }
  ASSERT_GE(marked, 0) << "no ready mark";
  const long emptied = find(calls, "ftruncate", list, marked);
  ASSERT_GE(emptied, 0) << "the list was not written in place";
  EXPECT_GE(find(calls, "fsync", directoryOf(list), marked, emptied), 0)
      << "the mark was not durable before the list was emptied";
  const long removed = find(calls, "unlink", ready, emptied);
  ASSERT_GE(removed, 0) << "the mark was not removed";
  EXPECT_GE(find(calls, "fsync", list, emptied, removed), 0)
      << "the mark was removed before the list was flushed";
  EXPECT_GE(find(calls, "fsync", directoryOf(list), removed), 0) << "the removal was not flushed";
}

std::string entries(int count) {
  std::string list = "Old banner\r\n";
  for (int i = 0; i < count; ++i) {
    list += support::entryLine("F" + std::to_string(i) + ".ZIP", "12,345") + "\r\n";
    list += "   a description line that is long enough to make the list a real one\r\n";
  }
  return list;
}

class DurabilityTest : public ::testing::Test {
 protected:
  DurabilityTest() {
    board_.write("SF/SFFAREA.DAT", support::areaRecord("Files", "C:\\FILES\\"));
    board_.write("FILES/SFFILES.BBS", original_);
  }

  /// Runs kelvato2 under strace with `inject` (strace -e arguments) and,
  /// once `ready` holds, calls `meanwhile`.
  StartedProgram start(const std::vector<std::string>& inject) {
    StartOptions how;
    how.arguments = {"-f", "-qq", "-y", "-o", log_, "-e", kTraced};
    for (const std::string& rule : inject) {
      how.arguments.push_back("-e");
      how.arguments.push_back(rule);
    }
    how.arguments.insert(how.arguments.end(), {"--", KELVATO2_PATH, "Durable"});
    // LeakSanitizer cannot trace a process that strace already traces.
    how.environment = {{"SFPATH", "C:\\SF"},
                       {"KELVATO_DRIVE_C", board_.root().string()},
                       {"ASAN_OPTIONS", "detect_leaks=0"}};
    how.directory = board_.root().string();
    return StartedProgram(kStrace, how);
  }
  std::string list() const { return (board_.root() / "FILES/SFFILES.BBS").string(); }
  /// The list as it was before any run, and no backup, so the run writes both.
  void freshStart() {
    board_.write("FILES/SFFILES.BBS", original_);
    fs::remove(board_.root() / "FILES/SFFILES.BAK");
  }

  ScratchBoard board_;
  std::string original_ = entries(2000);
  std::string log_ = board_.root().string() + "/../" + board_.root().filename().string() + ".trace";
};

TEST_F(DurabilityTest, EveryReplacementIsFlushedBeforeAndAfterItsRename) {
  StartedProgram run = start({});
  ASSERT_EQ(run.wait(), 0) << run.errors();
  EXPECT_EQ(checkRenames(readTrace(log_)), 2) << "the backup and the list";
  EXPECT_NE(board_.read("FILES/SFFILES.BBS"), original_);
  fs::remove(log_);
}

// A rename the system refuses for the list (another file system, a file in
// use, a sticky directory, a read-only mount) takes the in-place path, in
// its durable order, and says why.
TEST_F(DurabilityTest, ARefusedRenameGoesInPlaceInItsDurableOrder) {
  StartedProgram clean = start({});
  ASSERT_EQ(clean.wait(), 0);
  const std::string rewritten = board_.read("FILES/SFFILES.BBS");
  for (const char* error : {"EPERM", "EXDEV", "EBUSY", "EROFS"}) {
    freshStart();
    // The second rename is the list's; the first put the backup in place.
    StartedProgram run = start({std::string("inject=renameat:error=") + error + ":when=2"});
    ASSERT_EQ(run.wait(), 0) << error << run.errors();
    EXPECT_EQ(board_.read("FILES/SFFILES.BBS"), rewritten) << error;
    checkInPlace(readTrace(log_), list());
    EXPECT_NE(run.errors().find("written in place: the rename was refused"), std::string::npos)
        << run.errors();
  }
  fs::remove(log_);
}

/// The names in `directory` that begin with `prefix`.
std::vector<std::string> namesStarting(const fs::path& directory, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) found.push_back(name);
  }
  return found;
}

/// Changes 20 bytes of the list in place and sets its date back, as a DOS
/// tool that keeps dates does.
void editKeepingTheDate(const std::string& path) {
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(100);
    file.write("EDITED BY HAND......", 20);
  }
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The list changed while its new content was being made ready, by an edit
// that set its date back: on both paths it is left as the edit made it.
TEST_F(DurabilityTest, AListChangedUnderTheRunIsLeftOnBothPaths) {
  struct Case {
    const char* path;
    std::vector<std::string> inject;
    std::string awaited;  // how a name begins that exists while the run is held
  };
  const std::string readyPrefix = ".SFFILES.BBS.kelvato-ready-";
  const std::vector<Case> cases = {
      // Held at the list's temporary's flush.
      {"rename", {"inject=fsync:delay_enter=1500000:when=3"}, ".SFFILES.BBS.kelvato-"},
      // Held at the flush of the ready mark's directory (after the flushes of
      // the backup, its directory, the new list and the mark's binding).
      {"in place",
       {"inject=renameat:error=EPERM:when=2", "inject=fsync:delay_enter=1500000:when=5"},
       readyPrefix},
  };
  const fs::path files = board_.root() / "FILES";
  for (const Case& c : cases) {
    freshStart();
    StartedProgram run = start(c.inject);
    // Polling, not timing anything; the list's temporary appears after the
    // backup's rename.
    while (run.running() &&
           (namesStarting(files, c.awaited).empty() || !fs::exists(files / "SFFILES.BAK"))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    editKeepingTheDate(list());
    const std::string edited = board_.read("FILES/SFFILES.BBS");
    ASSERT_EQ(run.wait(), 0) << c.path << run.errors();
    EXPECT_EQ(board_.read("FILES/SFFILES.BBS"), edited) << c.path;
    EXPECT_NE(run.errors().find("changed while it was processed; left as it now is"),
              std::string::npos)
        << c.path << ": " << run.errors();
    EXPECT_EQ(namesStarting(files, readyPrefix), std::vector<std::string>()) << c.path;
  }
  fs::remove(log_);
}

}  // namespace
}  // namespace kelvato::e2e
