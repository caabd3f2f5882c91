#include "bench/board.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>

#include "bench/bench_paths.h"
#include "bench/child_process.h"
#include "bench/program_run.h"

namespace kelvato::bench {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSeed = "1";
// Written last, so a board cut short by an interrupted generator is made again.
constexpr const char* kCompleteMarker = ".complete";
constexpr std::string_view kDisplayListPrefix = "SFFILES.";

bool isDisplayList(const std::string& name) {
  if (!name.starts_with(kDisplayListPrefix) || name.size() == kDisplayListPrefix.size()) {
    return false;
  }
  return std::all_of(name.begin() + kDisplayListPrefix.size(), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

void generate(const BoardShape& shape, const fs::path& root) {
  if (fs::exists(root / kCompleteMarker)) return;
  fs::remove_all(root);
  const ChildUsage usage =
      runChild({{kDemoBoard.string(), root.string(), "--areas", std::to_string(shape.areas),
                 "--entries", std::to_string(shape.entries), "--seed", kSeed},
                {}});
  if (usage.exitStatus != 0) throw std::runtime_error("the demo board generator failed");
  std::ofstream(root / kCompleteMarker) << shape.name() << '\n';
}

// Every list of the board with its backup, in the order of the areas' folders.
std::vector<ListFile> findLists(const fs::path& root) {
  std::vector<ListFile> lists;
  for (const fs::directory_entry& area : fs::directory_iterator(root / "FILES")) {
    const fs::path list = area.path() / "SFFILES.BBS";
    if (fs::exists(list)) lists.push_back({list, area.path() / "SFFILES.BAK"});
  }
  const fs::path display = root / "SF" / "DISPLAY";
  for (const fs::directory_entry& entry : fs::directory_iterator(display)) {
    if (isDisplayList(entry.path().filename().string())) {
      lists.push_back({entry.path(), display / "SFFILES.BAK"});
    }
  }
  std::sort(lists.begin(), lists.end(),
            [](const ListFile& a, const ListFile& b) { return a.list < b.list; });
  return lists;
}

// A board's lists are settled after two runs: the first writes every list
// and a backup of the list as it was; the second finds the lists as they
// should be but each backup holding their former bytes, and writes every
// backup again. From the third run on, nothing is written.
constexpr int kSettlingRuns = 2;

void runOnce(const Board& board) {
  const RunOutcome outcome = runInProcess(board);
  if (outcome.exitStatus != 0) {
    throw std::runtime_error("a run over " + board.root.string() + " ended with status " +
                             std::to_string(outcome.exitStatus));
  }
}

std::unique_ptr<Board> settled(const BoardShape& shape, const fs::path& root) {
  auto board = std::make_unique<Board>(Board{shape, root, {}, 0});
  for (int run = 0; run < kSettlingRuns; ++run) runOnce(*board);
  board->lists = findLists(root);
  for (const ListFile& file : board->lists) {
    if (!fs::exists(file.backup)) throw std::runtime_error("no backup " + file.backup.string());
  }
  board->listBytes = currentListBytes(*board);
  return board;
}

bool anyBackup(const std::vector<ListFile>& lists) {
  return std::any_of(lists.begin(), lists.end(),
                     [](const ListFile& file) { return fs::exists(file.backup); });
}

// Where the board of `shape` after `runs` runs is kept as it then stood.
fs::path pristinePath(const BoardShape& shape, int runs) {
  return kScratch / "pristine" / (shape.name() + "-after-" + std::to_string(runs));
}

// Where files are put aside rather than deleted while benchmarks run, one
// directory per process. On a file system without a journal (ext4 here),
// a file made soon after many were deleted is slow to make: the kernel
// passes over every inode freed in the last minutes before it takes one.
// Deleting a board just before a timed run would charge that run for it.
const fs::path& discardedDirectory() {
  static const fs::path directory = [] {
    const fs::path path = kScratch / "discarded" / std::to_string(::getpid());
    fs::create_directories(path);
    return path;
  }();
  return directory;
}

void discard(const fs::path& path) {
  static long discarded = 0;
  fs::rename(path, discardedDirectory() / std::to_string(++discarded));
}

// Makes the pristine board of `shape` after `runs` runs, from the one
// before it. The generated board (0 runs) is kept from one process to the
// next; a later one is made again in each process, since it is what the
// program of the day made of the board. It is made under a temporary name
// and renamed when complete.
void makePristine(const BoardShape& shape, int runs) {
  static std::set<fs::path> made;
  const fs::path path = pristinePath(shape, runs);
  if (runs == 0) {
    generate(shape, path);
    return;
  }
  if (made.contains(path)) return;
  makePristine(shape, runs - 1);
  const fs::path partial = fs::path(path).concat(".partial");
  for (const fs::path& old : {path, partial}) {
    if (fs::exists(old)) discard(old);
  }
  fs::copy(pristinePath(shape, runs - 1), partial, fs::copy_options::recursive);
  runOnce(Board{shape, partial, {}, 0});
  fs::rename(partial, path);
  made.insert(path);
}

// Makes `to` hold the bytes of `from`, in place when it is there (the same
// inode, so nothing is freed), or puts `to` aside when `from` is missing.
void restoreFile(const fs::path& from, const fs::path& to) {
  if (!fs::exists(from)) {
    if (fs::exists(to)) discard(to);
    return;
  }
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (fs::file_size(from) > 0) out << in.rdbuf();
  out.close();
  if (!in || !out) throw std::runtime_error(to.string() + ": could not be restored");
}

// Flushes the whole file system that holds `path`.
void syncFileSystemOf(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
  const int result = ::syncfs(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) throw std::system_error(error, std::generic_category(), path.string());
}

}  // namespace

std::string BoardShape::name() const {
  return std::to_string(areas) + "x" + std::to_string(entries);
}

std::vector<std::pair<std::string, std::string>> Board::environment() const {
  return {{"KELVATO_DRIVE_C", root.string()}, {"SFPATH", "C:\\SF"}};
}

const Board& preparedBoard(const BoardShape& shape) {
  static std::map<std::string, std::unique_ptr<Board>> boards;
  std::unique_ptr<Board>& board = boards[shape.name()];
  if (!board) {
    const fs::path root = kScratch / shape.name();
    generate(shape, root);
    board = settled(shape, root);
  }
  return *board;
}

const Board& newBoard(const BoardShape& shape) {
  static std::map<std::string, std::unique_ptr<Board>> boards;
  std::unique_ptr<Board>& board = boards[shape.name()];
  if (!board) {
    const fs::path root = kScratch / (shape.name() + "-new");
    generate(shape, root);
    if (anyBackup(findLists(root))) {
      fs::remove(root / kCompleteMarker);
      generate(shape, root);
    }
    board = std::make_unique<Board>(Board{shape, root, findLists(root), 0});
    board->listBytes = currentListBytes(*board);
  }
  return *board;
}

FreshBoard::FreshBoard(const BoardShape& shape, int runsBefore)
    : board_{shape, kScratch / "work" / shape.name(), {}, 0} {
  makePristine(shape, runsBefore);
  const fs::path pristine = pristinePath(shape, runsBefore);
  if (!fs::exists(board_.root)) {
    fs::create_directories(board_.root.parent_path());
    fs::copy(pristine, board_.root, fs::copy_options::recursive);
  }
  // The lists are named as in the pristine copy, in the working one.
  auto working = [&](const fs::path& file) {
    return board_.root / file.lexically_relative(pristine);
  };
  for (const ListFile& file : findLists(pristine)) {
    board_.listBytes += fs::file_size(file.list);
    board_.lists.push_back({working(file.list), working(file.backup)});
    sources_.push_back({file.list, board_.lists.back().list});
    sources_.push_back({file.backup, board_.lists.back().backup});
  }
}

void FreshBoard::restore() {
  for (const auto& [from, to] : sources_) restoreFile(from, to);
  syncFileSystemOf(board_.root);
}

void removeDiscarded() { fs::remove_all(kScratch / "discarded"); }

const Board& emptyBoard() {
  static const Board board = [] {
    const fs::path root = kScratch / "empty";
    fs::create_directories(root / "SF");
    std::ofstream(root / "SF" / "SFFAREA.DAT", std::ios::trunc);
    return Board{{0, 0}, root, {}, 0};
  }();
  return board;
}

std::uintmax_t currentListBytes(const Board& board) {
  std::uintmax_t bytes = 0;
  for (const ListFile& file : board.lists) bytes += fs::file_size(file.list);
  return bytes;
}

}  // namespace kelvato::bench
