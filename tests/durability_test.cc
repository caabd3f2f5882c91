// The order of the system calls that make each list and backup durable,
// read off real runs with strace: a temporary is flushed before it is
// renamed over its target and the directory after; on the in-place path the
// complete new content is marked ready, durably, before the list is
// emptied, and the mark goes only once the list is flushed. strace's fault
// injection makes the rename fail, as file systems and sharing do, and stops
// the run after its flushes so the list can be changed under it.
//
// Calls are known by what they do to which file, never by their place in
// the run: a file is the path strace shows for a descriptor, or a name
// joined to the directory descriptor it is relative to, so a call made by
// name and one made relative to a held directory read alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "program_run.h"
#include "scratch_board.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kStrace = "/usr/bin/strace";
const std::string kTraced =
    "trace=open,openat,fsync,fdatasync,rename,renameat,renameat2,link,linkat,unlink,unlinkat,"
    "truncate,ftruncate";
// The rename calls, each counted on its own by strace's `when`: the list's
// commit is the second rename of a run that writes its backup first (both
// commits make the same call), which the cases check in the trace.
const std::string kRenames = "rename,renameat,renameat2";

/// One traced call: its process, its name, the files it names, and how it
/// ended.
struct Call {
  long pid;
  std::string name;
  std::vector<std::string> paths;
  bool ok;
  bool injected;  // strace made it fail
};

const std::set<std::string> kRenameCalls = {"rename", "renameat", "renameat2"};
const std::set<std::string> kLinkCalls = {"link", "linkat"};
const std::set<std::string> kUnlinkCalls = {"unlink", "unlinkat"};
const std::set<std::string> kFlushCalls = {"fsync", "fdatasync"};
const std::set<std::string> kTruncateCalls = {"truncate", "ftruncate"};

/// Whether `call` takes its names relative to a directory descriptor.
bool takesDirectoryNames(const std::string& call) {
  return call.ends_with("at") || call.ends_with("at2") || call == "statx";
}

std::string joined(const std::string& directory, const std::string& name) {
  if (name.empty()) return directory;
  if (name.starts_with('/')) return name;
  return (fs::path(directory) / name).lexically_normal().string();
}

/// The files an argument list names, as strace -yy prints it: a descriptor
/// "N</path>" is its path; a quoted name is joined to the directory
/// descriptor just before it, where the call takes one, else to `cwd`.
std::vector<std::string> pathsIn(const std::string& call, const std::string& args,
                                 const std::string& cwd) {
  std::vector<std::string> paths;
  std::optional<std::string> directory;  // a descriptor that may be a name's directory
  bool nameTurn = false;                 // the descriptor was the whole argument before
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char c = args[i];
    if (c == ',') {
      nameTurn = directory.has_value();
      continue;
    }
    if (c != '<' && c != '"') continue;
    std::size_t end = i + 1;
    std::string text;
    if (c == '<') {
      end = args.find('>', end);
      if (end == std::string::npos) break;
      text = args.substr(i + 1, end - i - 1);
      if (directory) paths.push_back(*directory);  // a descriptor on its own
      directory = text;
      nameTurn = false;
    } else {
      for (; end < args.size() && args[end] != '"'; ++end) {
        if (args[end] == '\\' && end + 1 < args.size()) ++end;
        text += args[end];
      }
      const bool relative = nameTurn && takesDirectoryNames(call);
      if (directory && !relative) paths.push_back(*directory);
      paths.push_back(joined(relative ? *directory : cwd, text));
      directory.reset();
      nameTurn = false;
    }
    i = end;
  }
  if (directory) paths.push_back(*directory);
  return paths;
}

/// Where the result of a call's line begins (after "= "), and where its
/// arguments end (the ")" before it, which strace may pad with blanks).
struct ResultAt {
  std::size_t close;
  std::size_t result;
};
std::optional<ResultAt> resultIn(const std::string& line) {
  for (std::size_t at = line.rfind(" = "); at != std::string::npos && at > 0;
       at = line.rfind(" = ", at - 1)) {
    const std::size_t close = line.find_last_not_of(' ', at);
    if (close != std::string::npos && line[close] == ')') return ResultAt{close, at + 3};
  }
  return std::nullopt;
}

/// One line of strace -f -yy: "<pid> <name>(<arguments>) = <result>...";
/// nothing for a line that is no finished call.
std::optional<Call> callIn(const std::string& line, const std::string& cwd) {
  const std::size_t name = line.find_first_not_of("0123456789 ");
  const std::size_t open = line.find('(', name);
  const std::optional<ResultAt> result = resultIn(line);
  if (name == std::string::npos || name == 0 || open == std::string::npos || !result ||
      result->close < open) {
    return std::nullopt;
  }
  const std::string call = line.substr(name, open - name);
  return Call{std::stol(line.substr(0, name)), call,
              pathsIn(call, line.substr(open + 1, result->close - open - 1), cwd),
              line.compare(result->result, 2, "-1") != 0,
              line.find("(INJECTED)", result->result) != std::string::npos};
}

/// The complete lines of the log so far.
std::vector<std::string> linesOf(const std::string& log) {
  std::ifstream in(log);
  std::vector<std::string> lines;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::vector<Call> readTrace(const std::string& log, const std::string& cwd) {
  std::vector<Call> calls;
  for (const std::string& line : linesOf(log)) {
    if (std::optional<Call> call = callIn(line, cwd)) calls.push_back(std::move(*call));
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

bool names(const Call& c, const std::set<std::string>& calls, const std::string& path) {
  return c.ok && calls.contains(c.name) &&
         std::find(c.paths.begin(), c.paths.end(), path) != c.paths.end();
}

/// The index of the first call at or after `from` (before `to`) that is one
/// of `calls` on `path`, or -1.
long find(const std::vector<Call>& trace, const std::set<std::string>& calls,
          const std::string& path, long from = 0, long to = -1) {
  if (to < 0) to = static_cast<long>(trace.size());
  for (long i = from; i < to; ++i) {
    if (names(trace[static_cast<std::size_t>(i)], calls, path)) return i;
  }
  return -1;
}
long findLast(const std::vector<Call>& trace, const std::set<std::string>& calls,
              const std::string& path, long before) {
  for (long i = before - 1; i >= 0; --i) {
    if (names(trace[static_cast<std::size_t>(i)], calls, path)) return i;
  }
  return -1;
}

/// Every temporary renamed over a target was flushed first and its
/// directory after; how many such renames there were.
int checkRenames(const std::vector<Call>& trace) {
  int renames = 0;
  for (long i = 0; i < static_cast<long>(trace.size()); ++i) {
    const Call& c = trace[static_cast<std::size_t>(i)];
    if (!c.ok || !kRenameCalls.contains(c.name) || c.paths.size() != 2) continue;
    const std::string& from = c.paths[0];
    const std::string& to = c.paths[1];
    if (!isTemporary(from) || isReady(to)) continue;
    ++renames;
    EXPECT_GE(findLast(trace, kFlushCalls, from, i), 0) << from << " renamed unflushed";
    EXPECT_GE(find(trace, kFlushCalls, directoryOf(to), i + 1), 0)
        << to << ": directory not flushed";
  }
  return renames;
}

/// The in-place order for `list`: the new content flushed, marked ready,
/// the mark's directory flushed, then the list emptied, written, flushed,
/// and only then the mark removed and its removal flushed.
void checkInPlace(const std::vector<Call>& trace, const std::string& list) {
  const std::string readyPrefix = (fs::path(list).parent_path() /
                                   ("." + fs::path(list).filename().string() + ".kelvato-ready-"))
                                      .string();
  std::string ready;
  long marked = -1;
  for (long i = 0; i < static_cast<long>(trace.size()) && marked < 0; ++i) {
    const Call& c = trace[static_cast<std::size_t>(i)];
    if (c.ok && (kRenameCalls.contains(c.name) || kLinkCalls.contains(c.name)) &&
        c.paths.size() == 2 && c.paths[1].starts_with(readyPrefix)) {
      marked = i;
      ready = c.paths[1];
      EXPECT_GE(findLast(trace, kFlushCalls, c.paths[0], i), 0) << "marked ready unflushed";
    }
  }
  ASSERT_GE(marked, 0) << "no ready mark";
  const long emptied = find(trace, kTruncateCalls, list, marked);
  ASSERT_GE(emptied, 0) << "the list was not written in place";
  EXPECT_GE(find(trace, kFlushCalls, directoryOf(list), marked, emptied), 0)
      << "the mark was not durable before the list was emptied";
  const long removed = find(trace, kUnlinkCalls, ready, emptied);
  ASSERT_GE(removed, 0) << "the mark was not removed";
  EXPECT_GE(find(trace, kFlushCalls, list, emptied, removed), 0)
      << "the mark was removed before the list was flushed";
  EXPECT_GE(find(trace, kFlushCalls, directoryOf(list), removed), 0)
      << "the removal was not flushed";
}

/// The calls strace made fail: the files they name.
std::vector<std::vector<std::string>> injected(const std::vector<Call>& trace) {
  std::vector<std::vector<std::string>> failed;
  for (const Call& c : trace) {
    if (c.injected) failed.push_back(c.paths);
  }
  return failed;
}

std::string entries(int count) {
  std::string list = "Old banner\r\n";
  for (int i = 0; i < count; ++i) {
    list += support::entryLine("F" + std::to_string(i) + ".ZIP", "12,345") + "\r\n";
    list += "   a description line that is long enough to make the list a real one\r\n";
  }
  return list;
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

/// Where a run stopped: the process, and the file its last flush was of.
struct Stop {
  long pid;
  std::string flushed;
};

class DurabilityTest : public ::testing::Test {
 protected:
  DurabilityTest() {
    board_.write("SF/SFFAREA.DAT", support::areaRecord("Files", "C:\\FILES\\"));
    board_.write("FILES/SFFILES.BBS", original_);
  }

  /// Runs kelvato2 under strace with `inject` (strace -e arguments).
  StartedProgram start(const std::vector<std::string>& inject) {
    fs::remove(log_);  // read while the run goes on: nothing of an earlier run's
    StartOptions how;
    how.arguments = {"-f", "-qq", "-yy", "-o", log_, "-e", kTraced};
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

  /// Runs kelvato2 under strace with `inject`, stopped (SIGSTOP) after each
  /// of its flushes; `atStop` is told of each stop and lets the run go on
  /// (resume()), at once or once it has done what the case does there.
  int runStoppingAtFlushes(std::vector<std::string> inject,
                           const std::function<void(const Stop&)>& atStop) {
    inject.push_back("inject=fsync,fdatasync:signal=SIGSTOP");
    StartedProgram run = start(inject);
    std::vector<Stop> stops;
    // A case that gives up leaves no run stopped for good.
    struct KillLeftStopped {
      const std::vector<Stop>& stops;
      ~KillLeftStopped() {
        for (const Stop& stop : stops) ::kill(static_cast<pid_t>(stop.pid), SIGKILL);
      }
    } killLeftStopped{stops};
    while (run.running()) {
      std::vector<Stop> now = stopsSoFar();
      if (now.size() == stops.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // polling, not timing
        continue;
      }
      stops.push_back(now[stops.size()]);
      atStop(stops.back());
    }
    const int status = run.wait();
    errors_ = run.errors();
    stops.clear();
    return status;
  }

  /// The stops in the log so far, in order.
  std::vector<Stop> stopsSoFar() const {
    std::vector<Stop> stops;
    std::map<long, std::string> lastFlush;  // by process
    for (const std::string& line : linesOf(log_)) {
      if (line.ends_with("--- stopped by SIGSTOP ---")) {
        const long pid = std::stol(line);
        stops.push_back({pid, lastFlush[pid]});
      } else if (std::optional<Call> call = callIn(line, board_.path())) {
        if (kFlushCalls.contains(call->name) && call->paths.size() == 1) {
          lastFlush[call->pid] = call->paths[0];
        }
      }
    }
    return stops;
  }

  static void resume(const Stop& stop) { ::kill(static_cast<pid_t>(stop.pid), SIGCONT); }

  /// Edits the list at a stop and lets the run go on. Where the run holds
  /// a read lease on the list, the edit's open tells it so, and the run
  /// gives the lease up only once it goes on: then the run goes on first,
  /// told, and the edit waits for the lease.
  void editAt(const Stop& stop) {
    const int probe = ::open(list().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe >= 0) {
      ::close(probe);
      editKeepingTheDate(list());
      resume(stop);
      return;
    }
    EXPECT_EQ(errno, EWOULDBLOCK);
    resume(stop);
    editKeepingTheDate(list());
  }

  std::string list() const { return (board_.root() / "FILES/SFFILES.BBS").string(); }
  std::string backup() const { return (board_.root() / "FILES/SFFILES.BAK").string(); }
  /// The list as it was before any run, and no backup, so the run writes both.
  void freshStart() {
    board_.write("FILES/SFFILES.BBS", original_);
    fs::remove(board_.root() / "FILES/SFFILES.BAK");
  }
  std::vector<Call> trace() const { return readTrace(log_, board_.path()); }

  ScratchBoard board_;
  std::string original_ = entries(2000);
  std::string log_ = board_.root().string() + "/../" + board_.root().filename().string() + ".trace";
  std::string errors_;
};

// A call reads the same whether the program names a file whole, relative
// to its current directory or relative to a directory it holds open.
TEST(DurabilityTrace, CallsNameTheirFilesHoweverTheyAreMade) {
  const struct {
    const char* line;
    std::vector<std::string> paths;
  } cases[] = {
      {"7 rename(\"/b/F/.L.kelvato-1\", \"/b/F/L\") = 0", {"/b/F/.L.kelvato-1", "/b/F/L"}},
      {"7 rename(\"F/.L.kelvato-1\", \"F/L\") = 0", {"/b/F/.L.kelvato-1", "/b/F/L"}},
      {"7 renameat2(3</b/F>, \".L.kelvato-1\", 3</b/F>, \"L\", RENAME_NOREPLACE) = 0",
       {"/b/F/.L.kelvato-1", "/b/F/L"}},
      {"7 renameat(AT_FDCWD</b>, \"/b/F/.L.kelvato-1\", AT_FDCWD</b>, \"F/L\") = 0",
       {"/b/F/.L.kelvato-1", "/b/F/L"}},
      {"7 linkat(3</b/F>, \"L\", 3</b/F>, \".K\", 0) = 0", {"/b/F/L", "/b/F/.K"}},
      {"7 unlinkat(3</b/F>, \".K\", 0) = 0", {"/b/F/.K"}},
      {"7 unlink(\"/b/F/.K\") = 0", {"/b/F/.K"}},
      {"7 openat(3</b/F>, \"L\", O_RDWR|O_CLOEXEC) = 4</b/F/L>", {"/b/F/L"}},
      {"7 fsync(3</b/F>)           = 0", {"/b/F"}},
      {"7 ftruncate(4</b/F/L>, 0) = 0", {"/b/F/L"}},
  };
  for (const auto& c : cases) {
    const std::optional<Call> call = callIn(c.line, "/b");
    ASSERT_TRUE(call.has_value()) << c.line;
    EXPECT_EQ(call->paths, c.paths) << c.line;
    EXPECT_TRUE(call->ok && !call->injected) << c.line;
  }
  const std::optional<Call> refused =
      callIn("7 rename(\"/b/a\", \"/b/c\") = -1 EPERM (Operation not permitted) (INJECTED)", "/b");
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->ok);
  EXPECT_TRUE(refused->injected);
}

TEST_F(DurabilityTest, EveryReplacementIsFlushedBeforeAndAfterItsRename) {
  StartedProgram run = start({});
  ASSERT_EQ(run.wait(), 0) << run.errors();
  EXPECT_EQ(checkRenames(trace()), 2) << "the backup and the list";
  EXPECT_NE(board_.read("FILES/SFFILES.BBS"), original_);
  fs::remove(log_);
}

// A rename the system refuses for the list (another file system, a file in
// use, a sticky directory, a read-only mount, a security module's refusal)
// takes the in-place path, in its durable order, and says why.
TEST_F(DurabilityTest, ARefusedRenameGoesInPlaceInItsDurableOrder) {
  StartedProgram clean = start({});
  ASSERT_EQ(clean.wait(), 0);
  const std::string rewritten = board_.read("FILES/SFFILES.BBS");
  for (const char* error : {"EPERM", "EXDEV", "EBUSY", "EROFS", "EACCES"}) {
    freshStart();
    StartedProgram run = start({"inject=" + kRenames + ":error=" + std::string(error) + ":when=2"});
    ASSERT_EQ(run.wait(), 0) << error << run.errors();
    const std::vector<Call> calls = trace();
    const std::vector<std::vector<std::string>> refused = injected(calls);
    ASSERT_EQ(refused.size(), 1u) << error;
    EXPECT_EQ(refused[0].back(), list()) << error << ": the refused rename is not the list's";
    EXPECT_EQ(board_.read("FILES/SFFILES.BBS"), rewritten) << error;
    checkInPlace(calls, list());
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

// The list changed under the run by an edit that set its date back: on
// both paths it is left as the edit made it. The run is stopped after a
// flush that says how far it has come, and the list is edited there:
// before the new list was begun (the backup's flush), while it was made
// (its own flush, the list's read lease held), and once it was marked ready
// to be written in place (the flush of its directory after the mark).
TEST_F(DurabilityTest, AListChangedUnderTheRunIsLeftOnBothPaths) {
  const std::string files = (board_.root() / "FILES").string();
  const std::string readyPrefix = ".SFFILES.BBS.kelvato-ready-";
  const auto flushOf = [](const std::string& prefix) {
    return [prefix](const Stop& stop, const std::string&) {
      return fs::path(stop.flushed).filename().string().starts_with(prefix);
    };
  };
  const struct {
    const char* where;
    std::vector<std::string> inject;
    std::function<bool(const Stop&, const std::string& files)> editHere;
  } cases[] = {
      {"the backup's flush", {}, flushOf(".SFFILES.BAK.kelvato-")},
      {"the new list's flush", {}, flushOf(".SFFILES.BBS.kelvato-")},
      {"the ready mark's directory flush",
       {"inject=" + kRenames + ":error=EPERM:when=2"},
       [&readyPrefix](const Stop& stop, const std::string& directory) {
         return stop.flushed == directory && !namesStarting(directory, readyPrefix).empty();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    freshStart();
    std::string edited;
    const int status = runStoppingAtFlushes(c.inject, [&](const Stop& stop) {
      if (!edited.empty() || !c.editHere(stop, files)) return resume(stop);
      editAt(stop);
      edited = board_.read("FILES/SFFILES.BBS");
    });
    ASSERT_FALSE(edited.empty()) << "the run never got there";
    ASSERT_EQ(status, 0) << errors_;
    EXPECT_EQ(board_.read("FILES/SFFILES.BBS"), edited);
    EXPECT_NE(errors_.find("changed while it was processed; left as it now is"), std::string::npos)
        << errors_;
    EXPECT_EQ(namesStarting(files, readyPrefix), std::vector<std::string>());
  }
  fs::remove(log_);
}

}  // namespace
}  // namespace kelvato::e2e
