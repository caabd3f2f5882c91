#include "platform/win32/board_drive_path.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/scratch_folder.h"

namespace kelvato {
namespace {

using win32_test::ScratchFolder;

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class BoardDrivePathTest : public ::testing::Test {
 protected:
  BoardDrivePathTest() {
    board_.makeFolder(L"uploads_2024");
    board_.writeFile(L"uploads_2024\\SFFILES.BBS", "list");
    board_.makeFolder(L"My Files");
    board_.makeFolder(L"cdrom_collection");
    board_.writeFile(L"readme.html", "readme");
    board_.writeFile(L"sffiles.bbs", "list");
  }
  /// The path of `dos` on drive Q:, the board's folder; the notes told, one a line.
  std::wstring path(const std::string& dos) {
    const std::optional<std::wstring> found = boardDrivePath(
        dos, board_.path() + L"\\", [this](const std::string& note) { notes_ += note + "\n"; });
    EXPECT_TRUE(found.has_value()) << dos;
    return found.value_or(L"");
  }

  ScratchFolder board_;
  std::string notes_;
};

// The names DOSBox gives the folder's entries find them: a long name by
// its "~N" name, any case of an 8.3 name; a name no entry has is the DOS
// name in capitals, as DOSBox creates it.
TEST_F(BoardDrivePathTest, NamesAreFoundAsDosboxFindsThem) {
  const struct {
    std::string dos;
    std::wstring windows;  // under the board's folder
  } cases[] = {
      {"Q:\\UPLOAD~1\\SFFILES.BBS", L"\\uploads_2024\\SFFILES.BBS"},
      {"q:\\upload~1\\sffiles.bbs", L"\\uploads_2024\\SFFILES.BBS"},
      {"Q:\\MYFILE~1\\", L"\\My Files"},
      {"Q:/README~1.HTM", L"\\readme.html"},
      {"Q:\\SFFILES.BBS", L"\\SFFILES.BBS"},  // the file system finds any spelling
      {"Q:\\NEW\\Uploads_2024.txt", L"\\NEW\\UPLOADS_.TXT"},
      {"Q:\\..\\..\\UPLOAD~1", L"\\uploads_2024"},
      {"Q:", L"\\"},
      {"Q:\\", L"\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path(c.dos), board_.path() + c.windows) << c.dos << " gave " << narrow(path(c.dos));
  }
  EXPECT_EQ(notes_, "");
}

// Of two long names of one prefix the one listed first is UPLOAD~1, and
// the run is told it rests on the order.
TEST_F(BoardDrivePathTest, ANumberThatRestsOnTheOrderIsTold) {
  board_.makeFolder(L"TWO\\uploads_2024");
  board_.makeFolder(L"TWO\\uploads_2025");
  std::vector<std::wstring> listed;
  for (const auto& entry : std::filesystem::directory_iterator(board_ / L"TWO")) {
    listed.push_back(entry.path().filename().wstring());
  }
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(path("Q:\\TWO\\UPLOAD~1"), board_ / (L"TWO\\" + listed[0]));
  EXPECT_EQ(path("Q:\\TWO\\UPLOAD~2"), board_ / (L"TWO\\" + listed[1]));
  EXPECT_EQ(notes_, "Q:\\TWO\\UPLOAD~1: taken as " + narrow(listed[0]) +
                        ", as DOSBox numbers this directory today\n"
                        "Q:\\TWO\\UPLOAD~2: taken as " +
                        narrow(listed[1]) + ", as DOSBox numbers this directory today\n");
}

// The file system's own short name of an entry is not DOSBox's: it finds
// nothing unless DOSBox gives the entry the same.
TEST_F(BoardDrivePathTest, TheFileSystemsShortNameIsNotTakenForDosboxs) {
  std::wstring shortPath(MAX_PATH, L'\0');
  const DWORD length = GetShortPathNameW((board_ / L"cdrom_collection").c_str(), shortPath.data(),
                                         static_cast<DWORD>(shortPath.size()));
  shortPath.resize(length);
  const std::wstring shortName = std::filesystem::path(shortPath).filename().wstring();
  if (length == 0 || shortName == L"cdrom_collection" || shortName == L"CDROM_~1") {
    GTEST_SKIP() << "the file system gives it no short name of its own";
  }
  EXPECT_EQ(path("Q:\\" + narrow(shortName)), board_ / shortName);
  EXPECT_EQ(path("Q:\\CDROM_~1"), board_ / L"cdrom_collection");
}

}  // namespace
}  // namespace kelvato
