// Both programs run three times over boards of every awkward shape, the
// last run after an edit: every list and backup ends with the bytes and
// rights a run that writes everything gives it, with that run's exit status
// and screen, and a file keeps its inode and modification time exactly when
// its bytes did not change; one whose bytes changed is a new file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "board_files.h"
#include "program_run.h"
#include "scratch_board.h"
#include "test_support/board_text.h"

namespace kelvato::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using support::areaRecord;
using support::crlfLines;
using support::entryLine;

// kelvato1 finds its module through PATH.
const std::string kPath = std::string(KELVATO_RT_DIR) + ":/usr/bin:/bin";

const std::string kList = "FILES/SFFILES.BBS";
const std::string kBackup = "FILES/SFFILES.BAK";
const std::string kDisplayBackup = "SF/DISPLAY/SFFILES.BAK";
const std::vector<std::string> kTitle = {"my", "bbs"};

/// A modification time no run gives a file: set on every file before a
/// run, it stays only on those the run did not write.
constexpr timespec kUntouched{978'307'200, 123'456'789};

bool operator==(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

/// A file of the board: its bytes, which file it is, and its rights.
struct FileState {
  std::string bytes;
  ino_t inode = 0;
  nlink_t links = 0;
  timespec modified{};
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};
using BoardState = std::map<std::string, FileState>;  // by path relative to the board

/// The regular files under `root`.
std::vector<fs::path> filesUnder(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path());
  }
  return files;
}

BoardState stateOf(const fs::path& root) {
  BoardState state;
  for (const fs::path& path : filesUnder(root)) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    state[fs::relative(path, root).string()] = {slurp(path),  info.st_ino,          info.st_nlink,
                                                info.st_mtim, info.st_mode & 07777, info.st_uid,
                                                info.st_gid};
  }
  return state;
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isBackup(const fs::path& relative) {
  return lowered(relative.filename().string()) == "sffiles.bak";
}

bool isList(const fs::path& relative) {
  const std::string name = lowered(relative.filename().string());
  return name.starts_with("sffiles.") && !isBackup(relative);
}

/// Sets kUntouched as the modification time of every file under `root`.
void markUntouched(const fs::path& root) {
  const timespec times[2] = {kUntouched, kUntouched};
  for (const fs::path& path : filesUnder(root)) {
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
  }
}

/// Read descriptors on every file under a board while a run goes on: no
/// inode of theirs can be handed to a file the run makes, so a file written
/// anew always shows a new inode.
class HeldInodes {
 public:
  explicit HeldInodes(const fs::path& root) {
    for (const fs::path& path : filesUnder(root)) {
      descriptors_.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    }
  }
  HeldInodes(const HeldInodes&) = delete;
  HeldInodes& operator=(const HeldInodes&) = delete;
  ~HeldInodes() {
    for (int fd : descriptors_) {
      if (fd >= 0) ::close(fd);
    }
  }

 private:
  std::vector<int> descriptors_;
};

// --- The run that writes everything ------------------------------------------

/// Put in front of each list for the run that writes lists whole: not an
/// entry, so the rewrite drops it with the rest of the preamble.
const std::string kFrontLine = "a line in front\r\n";

/// What a copy of a board is for.
enum class Reference {
  kBackups,  // without its backups: each backup is written from its first byte
  kLists,    // also each list with kFrontLine in front: each list is written from its first byte
};

/// Copies the board at `from` to `to` for a run that writes everything,
/// keeping the files' modes, owners and second names. No run can leave a
/// file alone by comparing it with itself there: a backup that is not there
/// is written whole, and so is a list whose first byte differs from its new
/// content, which the line in front (preamble, dropped by the rewrite)
/// leaves as it was. A copy of the board itself would not do: its lists
/// are compared with what is written over them, the very comparison under
/// test, so a fault in it would show in the copy as well.
void copyForReference(const fs::path& from, const fs::path& to, Reference reference) {
  std::vector<fs::path> files = filesUnder(from);
  // Lists first, so a second name of a list links to the changed one.
  std::stable_partition(files.begin(), files.end(),
                        [&](const fs::path& path) { return isList(fs::relative(path, from)); });
  std::map<ino_t, fs::path> copied;  // by the original's inode
  for (const fs::path& path : files) {
    const fs::path relative = fs::relative(path, from);
    if (isBackup(relative)) continue;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
    fs::create_directories((to / relative).parent_path());
    if (auto first = copied.find(info.st_ino); first != copied.end()) {
      fs::create_hard_link(first->second, to / relative);
      continue;
    }
    const std::string front = reference == Reference::kLists && isList(relative) ? kFrontLine : "";
    std::ofstream(to / relative, std::ios::binary) << front << slurp(path);
    ASSERT_EQ(::chmod((to / relative).c_str(), info.st_mode & 07777), 0);
    ASSERT_EQ(::lchown((to / relative).c_str(), info.st_uid, info.st_gid), 0);
    copied[info.st_ino] = to / relative;
  }
}

ProgramResult runOver(const std::string& program, const fs::path& root,
                      const std::vector<std::string>& title) {
  ProgramRun how;
  how.program = program;
  how.arguments = title;
  how.environment = {{"SFPATH", "C:\\SF"}, {"KELVATO_DRIVE_C", root.string()}, {"PATH", kPath}};
  how.directory = root.string();
  return runProgram(how);
}

/// Standard error with the board's directory named alike for every board,
/// and without the notes on how a file was written: a file left alone was
/// not written at all, so it has none.
std::string comparableErrors(const std::string& errors, const fs::path& root) {
  std::istringstream lines(errors);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(": written in place: ") != std::string::npos) continue;
    for (std::size_t at; (at = line.find(root.string())) != std::string::npos;) {
      line.replace(at, root.string().size(), "<board>");
    }
    kept += line + "\n";
  }
  return kept;
}

/// Whether two files' bytes are the same; where not, the first offset at
/// which they differ rather than the whole of two large lists.
::testing::AssertionResult sameBytes(const std::string& now, const std::string& expected) {
  if (now == expected) return ::testing::AssertionSuccess();
  const auto [at, ignored] =
      std::mismatch(now.begin(), now.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure() << now.size() << " bytes, not " << expected.size()
                                       << "; the first difference at " << (at - now.begin());
}

std::vector<std::string> namesOf(const BoardState& state) {
  std::vector<std::string> names;
  for (const auto& [name, file] : state) names.push_back(name);
  return names;
}

// --- The shapes ----------------------------------------------------------------

const std::string kFilesArea = areaRecord("Files", "C:\\FILES\\");

struct Shape {
  const char* name;
  std::map<std::string, std::string> lists;                  // by path, before the first run
  std::vector<std::string> records = {kFilesArea};           // SFFAREA.DAT
  std::function<void(const ScratchBoard&)> setUp = nullptr;  // before the first run
  std::function<void(const ScratchBoard&)> beforeLastRun = nullptr;  // the edit
  std::vector<std::string> lastTitle = kTitle;
  // Written by every run whatever its bytes end as: one backup for two lists.
  std::set<std::string> writtenEveryRun = {};
  // Rights the last run must set, in place or by writing the file anew.
  std::set<std::string> rightsFixedInTheLastRun = {};
};
void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

const std::string kEntries = crlfLines({entryLine("A.ZIP", "12,345", "The first file"), "  about A",
                                        entryLine("B.ZIP", "2,000", "The second"), "  about B"});
const std::string kPlain = crlfLines({"Old banner", ""}) + kEntries;

/// One area "Files" whose list starts as `list`.
std::map<std::string, std::string> filesList(std::string list) { return {{kList, list}}; }

/// An edit of the list at `relative` before the last run.
std::function<void(const ScratchBoard&)> editList(std::function<void(std::string&)> change,
                                                  std::string relative = kList) {
  return [change, relative](const ScratchBoard& board) {
    std::string bytes = board.read(relative);
    change(bytes);
    board.write(relative, bytes);
  };
}

/// The offset of the list's last two bytes, its last line's CR LF.
std::size_t lastEnding(const std::string& list) { return list.size() - 2; }

/// About 300 KB of entries, each with a description of z's, so that a byte
/// changed in a description changes nothing else.
std::string bigList() {
  std::string list = "banner\r\n";
  for (int i = 0; list.size() < 300'000; ++i) {
    list += entryLine("F" + std::to_string(i) + ".ZIP", "1,000") + "\r\n" + std::string(33, ' ') +
            "| " + std::string(40, 'z') + "\r\n";
  }
  return list;
}

constexpr std::size_t kReadBlock = 64 * 1024;  // what the programs read at a time

std::size_t lastBlockStart(const std::string& list) {
  return (list.size() - 1) / kReadBlock * kReadBlock;
}

/// Turns the z at or after `from` (`after`), or else at or before it, into a y.
void changeAZ(std::string& list, std::size_t from, bool after) {
  const std::size_t at = after ? list.find('z', from) : list.rfind('z', from);
  ASSERT_NE(at, std::string::npos);
  list[at] = 'y';
}

void own(const ScratchBoard& board, const std::string& relative, uid_t owner, mode_t mode) {
  ASSERT_EQ(::lchown((board / relative).c_str(), owner, owner), 0) << relative;
  ASSERT_EQ(::chmod((board / relative).c_str(), mode), 0) << relative;
}

const std::vector<std::string> kNewTitle = {"another", "title"};

const Shape kShapes[] = {
    {.name = "EmptyList", .lists = filesList("")},
    {.name = "NoEntries", .lists = filesList(crlfLines({"banner", "  no files yet"}))},
    // No run writes a list without entries, so its backup never has its bytes.
    {.name = "NoEntriesNulCrAloneCtrlZ",
     .lists = filesList("ban\0ner\r\nhalf\rline\r\n\x1A"s + "after the end")},
    // The list as a run leaves it, and no backup: only the backup is written.
    {.name = "HeaderPresentNoBackup",
     .lists = filesList(kPlain),
     .beforeLastRun = [](const ScratchBoard& board) { fs::remove(board.root() / kBackup); }},
    // A Ctrl-Z ends the text; then one cuts the last line off.
    {.name = "CtrlZInTheMiddle",
     .lists = filesList(crlfLines({"banner", entryLine("A.ZIP", "12,345"), "  about A"}) + "\x1A" +
                        crlfLines({entryLine("GONE.ZIP", "1,000")})),
     .beforeLastRun = editList(
         [](std::string& list) { list.insert(list.rfind("\r\n", list.size() - 3) + 2, "\x1A"); })},
    // Then the backup holds the very lines, the list a NUL more.
    {.name = "NulBytes",
     .lists = filesList("ban\0ner\r\n"s + entryLine("A.ZIP", "12,345") + "\0\r\n  ab\0out A\r\n"s),
     .beforeLastRun = editList([](std::string& list) { list.insert(lastEnding(list), 1, '\0'); })},
    {.name = "LastLineWithoutItsEnding",
     .lists = filesList(kPlain.substr(0, lastEnding(kPlain))),
     .beforeLastRun = editList([](std::string& list) { list.erase(lastEnding(list)); })},
    {.name = "LinesEndedByCrAlone",
     .lists = filesList("banner\r" + entryLine("A.ZIP", "12,345") + "\r  about A\r"),
     .beforeLastRun = editList(
         [](std::string& list) { list.erase(list.find("\r\n", list.find("A.ZIP")) + 1, 1); })},
    // Read as one line, and said so on standard error by every run.
    {.name = "LinesEndedByLfAlone",
     .lists = filesList(entryLine("A.ZIP", "12,345") + "\n  about A\n" +
                        entryLine("B.ZIP", "2,000") + "\n")},
    {.name = "OneByteLongerThanItsBackup",
     .lists = filesList(kPlain),
     .beforeLastRun = editList([](std::string& list) { list.insert(lastEnding(list), "!"); })},
    {.name = "OneByteShorterThanItsBackup",
     .lists = filesList(kPlain),
     .beforeLastRun = editList([](std::string& list) { list.erase(lastEnding(list) - 1, 1); })},
    // One byte longer, one shorter, with the very same lines: the backup
    // stays, the list is written.
    {.name = "CtrlZAfterTheEnd",
     .lists = filesList(kPlain),
     .beforeLastRun = editList([](std::string& list) { list += "\x1A"; })},
    {.name = "LastLfGone",
     .lists = filesList(kPlain),
     .beforeLastRun = editList([](std::string& list) { list.pop_back(); })},
    {.name = "LastByteChanged",
     .lists = filesList(kPlain),
     .beforeLastRun = editList([](std::string& list) { list.back() = 'z'; })},
    {.name = "SameSizeChangeInTheLastReadBlock",
     .lists = filesList(bigList()),
     .beforeLastRun = editList([](std::string& list) {
       changeAZ(list, lastBlockStart(list) + (list.size() - lastBlockStart(list)) / 2, true);
     })},
    {.name = "SameSizeChangeAtTheLastReadBlocksStart",
     .lists = filesList(bigList()),
     .beforeLastRun =
         editList([](std::string& list) { changeAZ(list, lastBlockStart(list), true); })},
    {.name = "SameSizeChangeJustBeforeTheLastReadBlock",
     .lists = filesList(bigList()),
     .beforeLastRun =
         editList([](std::string& list) { changeAZ(list, lastBlockStart(list) - 1, false); })},
    {.name = "FirstEntryChanged",
     .lists = filesList(kPlain),
     .beforeLastRun = editList([](std::string& list) { list[list.find("The first file")] = 't'; })},
    {.name = "NewTitle", .lists = filesList(kPlain), .lastTitle = kNewTitle},
    // The run fails where any run fails, whatever it would have left alone.
    // (An area line too long for the header: the name runs over its record.)
    {.name = "AreaLineThatCannotBePlaced",
     .lists = filesList(kPlain),
     .beforeLastRun =
         [](const ScratchBoard& board) {
           std::string record = kFilesArea;
           record[2] = static_cast<char>(220);
           board.write("SF/SFFAREA.DAT", record);
         }},
    {.name = "BackupWithAnotherMode",
     .lists = filesList(kPlain),
     .beforeLastRun = [](const ScratchBoard& board) { own(board, kBackup, 0, 0600); },
     .rightsFixedInTheLastRun = {kBackup}},
    {.name = "BackupOfAnotherOwner",
     .lists = filesList(kPlain),
     .beforeLastRun = [](const ScratchBoard& board) { own(board, kBackup, 1234, 0644); },
     .rightsFixedInTheLastRun = {kBackup}},
    // The backup takes the list's new mode; the list is as it was.
    {.name = "ListWithAnotherMode",
     .lists = filesList(kPlain),
     .beforeLastRun = [](const ScratchBoard& board) { own(board, kList, 0, 0640); },
     .rightsFixedInTheLastRun = {kBackup}},
    // Written where it stands: the list keeps its inode, and its date when
    // its bytes are the same.
    {.name = "ListWithASecondName",
     .lists = filesList(kPlain),
     .setUp =
         [](const ScratchBoard& board) {
           fs::create_hard_link(board.root() / kList, board.root() / "FILES/OTHER.BBS");
         },
     .lastTitle = kNewTitle},
    {.name = "OneDisplayArea",
     .lists = {{kList, kPlain}, {"SF/DISPLAY/SFFILES.2", kPlain}},
     .records = {kFilesArea, areaRecord("Shown", "C:\\NOT\\USED\\", 1)}},
    // Their one backup holds each list in turn, so every run writes it.
    {.name = "TwoDisplayAreas",
     .lists = {{"SF/DISPLAY/SFFILES.1", kPlain},
               {"SF/DISPLAY/SFFILES.2", crlfLines({"Two", entryLine("TWO.ZIP", "3,000")})}},
     .records = {areaRecord("One", "C:\\NOT\\USED\\", 1), areaRecord("Two", "C:\\NOT\\USED\\", 1)},
     .writtenEveryRun = {kDisplayBackup}},
};

class SettledBoard : public ::testing::TestWithParam<std::tuple<Shape, std::string>> {
 protected:
  const Shape& shape() const { return std::get<0>(GetParam()); }
  const std::string& program() const { return std::get<1>(GetParam()); }

  /// Runs over the board and holds what it left to what copies of the board
  /// from just before (see copyForReference) are left by the same run.
  void runAndCompare(int run, const std::vector<std::string>& title) {
    SCOPED_TRACE("run " + std::to_string(run));
    markUntouched(board.root());
    const BoardState before = stateOf(board.root());
    ScratchBoard backups;
    ScratchBoard lists;
    copyForReference(board.root(), backups.root(), Reference::kBackups);
    copyForReference(board.root(), lists.root(), Reference::kLists);
    const BoardState listsGiven = stateOf(lists.root());
    const ProgramResult wholeLists = runOver(program(), lists.root(), title);
    const ProgramResult wholeBackups = runOver(program(), backups.root(), title);
    ProgramResult result;
    {
      HeldInodes held(board.root());
      result = runOver(program(), board.root(), title);
    }
    // The copy without backups has the board's very lists, so what the run
    // says of them is held to that copy's run: the line in front of the
    // other copy's lists can change it (LF endings alone no longer make a
    // list one line).
    EXPECT_EQ(result.status, wholeBackups.status) << result.errors;
    EXPECT_EQ(wholeLists.status, wholeBackups.status) << wholeLists.errors;
    EXPECT_EQ(result.output, wholeBackups.output);
    EXPECT_EQ(wholeLists.output, wholeBackups.output);
    EXPECT_EQ(comparableErrors(result.errors, board.root()),
              comparableErrors(wholeBackups.errors, backups.root()));

    const BoardState after = stateOf(board.root());
    const BoardState fromBackups = stateOf(backups.root());
    const BoardState fromLists = stateOf(lists.root());
    ASSERT_EQ(namesOf(after), namesOf(fromLists)) << "no file more, none less";
    for (const auto& [name, now] : after) {
      const FileState& expected = expectedOf(name, before, listsGiven, fromLists, fromBackups);
      EXPECT_TRUE(sameBytes(now.bytes, expected.bytes)) << name;
      EXPECT_EQ(now.mode, expected.mode) << name;
      EXPECT_EQ(now.owner, expected.owner) << name;
      EXPECT_EQ(now.group, expected.group) << name;
      expectWrittenExactlyWhenChanged(name, before, now, run);
    }
  }

  /// What a run that writes everything leaves at `name`: the backup of the
  /// copy without backups, else the file of the copy whose lists were
  /// changed first, or the file as it was where that run did not write it
  /// (a list without entries).
  static const FileState& expectedOf(const std::string& name, const BoardState& before,
                                     const BoardState& listsGiven, const BoardState& fromLists,
                                     const BoardState& fromBackups) {
    if (isBackup(name)) return fromBackups.at(name);
    const auto given = listsGiven.find(name);
    const bool written =
        given == listsGiven.end() || given->second.bytes != fromLists.at(name).bytes;
    return written || !before.contains(name) ? fromLists.at(name) : before.at(name);
  }

  void expectWrittenExactlyWhenChanged(const std::string& name, const BoardState& before,
                                       const FileState& now, int run) const {
    const auto old = before.find(name);
    if (old == before.end()) return;  // new
    const bool changed = old->second.bytes != now.bytes;
    const bool untouched = now.modified == kUntouched;
    if (shape().writtenEveryRun.contains(name)) {
      EXPECT_NE(now.inode, old->second.inode) << name << " is written anew";
      EXPECT_FALSE(untouched) << name << " is written anew";
    } else if (run == kRuns && shape().rightsFixedInTheLastRun.contains(name)) {
      // Fixed in place or written anew: either is right.
    } else if (old->second.links > 1) {
      EXPECT_EQ(now.inode, old->second.inode) << name << " is written where it stands";
      EXPECT_EQ(untouched, !changed) << name << (changed ? " changed" : " is the same");
    } else {
      EXPECT_EQ(now.inode == old->second.inode, !changed)
          << name << (changed ? " changed" : " is the same");
      EXPECT_EQ(untouched, !changed) << name << (changed ? " changed" : " is the same");
    }
  }

  static constexpr int kRuns = 3;
  ScratchBoard board;
};

// The first run settles the board, the second finds it settled, the third
// comes after the shape's edit.
TEST_P(SettledBoard, EndsAsARunThatWritesEverythingAndKeepsWhatDidNotChange) {
  std::string records;
  for (const std::string& record : shape().records) records += record;
  board.write("SF/SFFAREA.DAT", records);
  for (const auto& [relative, bytes] : shape().lists) board.write(relative, bytes);
  if (shape().setUp) shape().setUp(board);
  for (int run = 1; run <= kRuns; ++run) {
    if (run == kRuns && shape().beforeLastRun) shape().beforeLastRun(board);
    runAndCompare(run, run == kRuns ? shape().lastTitle : kTitle);
    if (HasFatalFailure()) return;
  }
}

/// "Shape_program".
std::string caseName(const ::testing::TestParamInfo<std::tuple<Shape, std::string>>& param) {
  return std::string(std::get<0>(param.param).name) + "_" +
         fs::path(std::get<1>(param.param)).filename().string();
}

INSTANTIATE_TEST_SUITE_P(Shapes, SettledBoard,
                         ::testing::Combine(::testing::ValuesIn(kShapes),
                                            ::testing::Values(std::string(KELVATO2_PATH),
                                                              std::string(KELVATO1_PATH))),
                         caseName);

}  // namespace
}  // namespace kelvato::e2e
