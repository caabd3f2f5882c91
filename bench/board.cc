#include "bench/board.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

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
    if (fs::exists(list)) lists.push_back({list, area.path() / "sffiles.bak"});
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

std::unique_ptr<Board> settle(const BoardShape& shape, const fs::path& root) {
  auto board = std::make_unique<Board>(Board{shape, root, {}, 0});
  const RunOutcome outcome = runInProcess(*board);
  if (outcome.exitStatus != 0) {
    throw std::runtime_error("the settling run over " + shape.name() + " ended with status " +
                             std::to_string(outcome.exitStatus));
  }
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
    board = settle(shape, root);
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
