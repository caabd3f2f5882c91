/*
 * Builds a board in memory and judges what a run left of it. mixedBoard fixes each area's record,
 * paths and original bytes, and install copies them into a fake host. After a run on that host,
 * listDamage holds the resulting files against those originals and against the files of a clean
 * run. An area without original bytes stands for a missing list all the way through.
 */
#include "test_support/sweep_board.h"

#include "test_support/board_text.h"

namespace kelvato::support {

namespace {

// `path` must end in a backslash, since the file names are appended directly: "C:\GAMES\" gives
// "C:\GAMES\sffiles.bbs".
BoardArea ordinaryArea(std::string name, std::string path, std::optional<std::string> list) {
  BoardArea area;
  area.record = areaRecord(name, path);
  area.name = std::move(name);
  area.list = path + "sffiles.bbs";
  area.backup = path + "sffiles.bak";
  area.original = std::move(list);
  return area;
}

BoardArea displayArea(std::string name, const std::string& sfPath, int number, std::string list) {
  BoardArea area;
  area.record = areaRecord(name, "C:\\NOT\\USED\\", 1);
  area.name = std::move(name);
  // List and backup are formed from `sfPath` and not from the path in the record: with "C:\SF" and
  // 2 the list is "C:\SF\DISPLAY\SFFILES.2".
  area.list = sfPath + "\\DISPLAY\\SFFILES." + std::to_string(number);
  area.backup = sfPath + "\\DISPLAY\\SFFILES.BAK";
  area.original = std::move(list);
  return area;
}

std::string bigList(int entries) {
  std::vector<std::string> lines{"Old banner", "  of the board", ""};
  for (int i = 0; i < entries; ++i) {
    lines.push_back(
        entryLine("F" + std::to_string(i) + ".ZIP", std::to_string(1 + i % 9) + ",234"));
    // Entries 0, 5, 10 and so on get a second line, so 6 entries make 3 + 6 + 2 = 11 lines.
    if (i % 5 == 0) lines.push_back(std::string(33, ' ') + "| more about it");
  }
  return crlfLines(lines);
}

std::string describe(const BoardArea& area, std::string_view what) {
  return "area " + area.name + ": " + std::string(what);
}

std::string missingListDamage(const BoardArea& area,
                              const std::map<std::string, std::string>& files) {
  if (files.count(area.list)) return describe(area, "a missing list was created");
  if (files.count(area.backup)) return describe(area, "a backup of a missing list was made");
  return "";
}

}  // namespace

std::string Board::areaFilePath() const { return sfPath + "\\SFFAREA.DAT"; }

void Board::install(FakeHost& host) const {
  host.env["SFPATH"] = sfPath;
  // The reference stays valid while lists are added below, because inserting into a std::map does
  // not move its elements.
  std::string& areaFile = host.files[areaFilePath()];
  for (const BoardArea& area : areas) {
    areaFile += area.record;
    if (area.original) host.files[area.list] = *area.original;
  }
}

Board mixedBoard(int bigEntries) {
  Board board;
  board.sfPath = "C:\\SF";
  board.areas.push_back(ordinaryArea("Utilities", "C:\\FILES\\UTIL\\", bigList(bigEntries)));
  // The bytes from the Ctrl-Z on are not kept in a backup, so this list put back from its backup
  // differs from its original; listDamage has to accept both.
  board.areas.push_back(displayArea(
      "Shown", board.sfPath, 2,
      crlfLines({"Shown list", entryLine("SHOW.ZIP", "45,678"), "  about it"}) + "\x1A" + "tail"));
  board.areas.push_back(
      ordinaryArea("Banner", "C:\\BANNER\\", crlfLines({"Welcome", "  no files here yet"})));
  board.areas.push_back(ordinaryArea("Games", "C:\\GAMES\\", std::nullopt));
  board.areas.push_back(ordinaryArea("Tools", "C:\\TOOLS\\",
                                     crlfLines({entryLine("TOOL.ZIP", "3,000"), "  a tool"})));
  return board;
}

std::string listDamage(const Board& board, const std::map<std::string, std::string>& files,
                       const std::map<std::string, std::string>& clean, ListCheck check) {
  // `clean` must hold the list and the backup of each area that has an original, as at() throws
  // for an absent path.
  for (const BoardArea& area : board.areas) {
    if (!area.original) {
      if (std::string damage = missingListDamage(area, files); !damage.empty()) return damage;
      continue;
    }
    const auto list = files.find(area.list);
    const auto backup = files.find(area.backup);
    // Put back from its backup, a list holds what the backup holds: the list
    // as read, which differs from the original only past a Ctrl-Z, in NULs
    // and in the line ending of the last line.
    const bool original = list != files.end() &&
                          (list->second == *area.original || list->second == clean.at(area.backup));
    const bool done = list != files.end() && list->second == clean.at(area.list);
    const bool backedUp = backup != files.end() && backup->second == clean.at(area.backup);
    if (check == ListCheck::kWhole && !original && !done) {
      return describe(area, list == files.end() ? "the list is gone" : "the list is broken");
    }
    // Reached with a broken list only under kRecoverable: a half-written list passes here if its
    // backup matches the clean one, while kWhole has already rejected it.
    if (!original && !done && !backedUp) return describe(area, "neither list nor backup is whole");
    // Once the list is rewritten, the backup alone still holds the old content. A list whose
    // rewritten bytes equal its original needs no backup.
    if (done && !original && !backedUp)
      return describe(area, "rewritten, but the backup is not the original");
  }
  return "";
}

}  // namespace kelvato::support
