#include "platform/win32/windows_path.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace kelvato {
namespace {

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

/// Drive Q stands for a folder, R for a share (given with a separator at
/// the end); every other letter is the machine's own drive.
std::wstring testDrives(char letter) {
  if (letter == 'Q') return L"D:\\Boards\\Q";
  if (letter == 'R') return L"\\\\server\\share\\r\\";
  return L"";
}

struct PathCase {
  std::string dos;
  std::wstring windows;
};

TEST(WindowsPathTest, DosPathsAreWindowsPathsAlready) {
  const PathCase cases[] = {
      {"C:\\SF\\SFFAREA.DAT", L"C:\\SF\\SFFAREA.DAT"},
      {"c:\\sf\\sffiles.bbs", L"C:\\sf\\sffiles.bbs"},  // the file system ignores the case
      {"C:/FILES/UTIL/", L"C:\\FILES\\UTIL"},
      {"C:\\\\FILES\\\\UTIL\\\\SFFILES.BBS", L"C:\\FILES\\UTIL\\SFFILES.BBS"},
      {"C:FILES\\X", L"C:FILES\\X"},  // drive-relative, as on DOS
      {"C:", L"C:"},
      {"C:\\", L"C:\\"},
      {"\\SF\\SFFAREA.DAT", L"\\SF\\SFFAREA.DAT"},
      {"\\\\server\\share\\X", L"\\server\\share\\X"},  // a doubled separator counts once
      {"SFFILES.BBS", L"SFFILES.BBS"},
      {"..\\OTHER\\.\\SFFILES.BBS", L"..\\OTHER\\SFFILES.BBS"},
      {"A\\..\\..\\B", L"..\\B"},
      {"C:\\..\\..\\SF", L"C:\\SF"},  // the root has no parent
      {"\\..\\SF", L"\\SF"},
      {"AREA\\..", L"."},
      {"", L"."},
      {"C:\\F\x81R\\SFFILES.BBS", L"C:\\F\u00FCR\\SFFILES.BBS"},
  };
  for (const PathCase& c : cases) {
    const std::optional<std::wstring> path = windowsPathFor(c.dos, testDrives);
    ASSERT_TRUE(path.has_value()) << c.dos;
    EXPECT_EQ(*path, c.windows) << c.dos << " gave " << narrow(*path);
  }
}

TEST(WindowsPathTest, AMappedDriveIsItsFolderAndNeverLeftAbove) {
  const PathCase cases[] = {
      {"Q:\\SF\\SFFAREA.DAT", L"D:\\Boards\\Q\\SF\\SFFAREA.DAT"},
      // With or without a separator; in capitals, as DOS names the files.
      {"q:sf\\SFFAREA.DAT", L"D:\\Boards\\Q\\SF\\SFFAREA.DAT"},
      {"Q:", L"D:\\Boards\\Q\\"},
      {"Q:\\..\\..\\Windows\\win.ini", L"D:\\Boards\\Q\\WINDOWS\\WIN.INI"},
      {"Q:\\A\\..\\..\\B", L"D:\\Boards\\Q\\B"},
      {"R:\\FILES\\SFFILES.BBS", L"\\\\server\\share\\r\\FILES\\SFFILES.BBS"},
  };
  for (const PathCase& c : cases) {
    const std::optional<std::wstring> path = windowsPathFor(c.dos, testDrives);
    ASSERT_TRUE(path.has_value()) << c.dos;
    EXPECT_EQ(*path, c.windows) << c.dos << " gave " << narrow(*path);
  }
}

// A colon inside a name would open a stream of a file, or a drive; a NUL
// byte would cut the name short.
TEST(WindowsPathTest, PathsThatNameNoFile) {
  for (const std::string& dos :
       {std::string("C:\\SF\\SFFILES.BBS:hidden"), std::string("C:\\SF\\D:\\X"),
        std::string("NAME:"), std::string("C:\\SF\0X", 7), std::string("Q:\\a:b")}) {
    EXPECT_FALSE(windowsPathFor(dos, testDrives).has_value()) << dos;
  }
}

TEST(WindowsPathTest, DriveFoldersComeFromTheEnvironment) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"KELVATO_DRIVE_Y", L"Z:\\boards\\y"));
  EXPECT_EQ(driveDirectoryFromEnvironment('Y'), L"Z:\\boards\\y");
  ASSERT_TRUE(SetEnvironmentVariableW(L"KELVATO_DRIVE_Y", nullptr));
  EXPECT_EQ(driveDirectoryFromEnvironment('Y'), L"");
}

}  // namespace
}  // namespace kelvato
