#include "rewrite/file_list_paths.h"

#include <gtest/gtest.h>

namespace kelvato {
namespace {

// Only the value 1 selects the display directory's list; any other byte,
// odd ones included, leaves the list in the area's own path.
TEST(FileListPaths, OnlyFlag1SelectsTheDisplayList) {
  struct Case {
    int flag;
    bool display;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, false},
                        Case{5, false}, Case{129, false}, Case{255, false}}) {
    const AreaRecord record{"Games", "C:\\FILES\\GAMES\\", c.flag};
    const FileListPaths paths = fileListPaths(record, "C:\\SF", 7);
    EXPECT_EQ(paths.display, c.display) << c.flag;
    if (c.display) {
      EXPECT_EQ(paths.list, "C:\\SF\\DISPLAY\\SFFILES.7") << c.flag;
      EXPECT_EQ(paths.backup, "C:\\SF\\DISPLAY\\SFFILES.BAK") << c.flag;
    } else {
      EXPECT_EQ(paths.list, "C:\\FILES\\GAMES\\sffiles.bbs") << c.flag;
      EXPECT_EQ(paths.backup, "C:\\FILES\\GAMES\\sffiles.bak") << c.flag;
    }
  }
}

// SFPATH is joined as the board has it: a slash at its end is no
// backslash, so one is put between.
TEST(FileListPaths, ASlashEndingSfpathGetsItsBackslash) {
  const FileListPaths paths = fileListPaths({"Shown", "C:\\NOT\\USED\\", 1}, "C:\\SF/", 3);
  EXPECT_EQ(paths.list, "C:\\SF/\\DISPLAY\\SFFILES.3");
  EXPECT_EQ(paths.backup, "C:\\SF/\\DISPLAY\\SFFILES.BAK");
}

}  // namespace
}  // namespace kelvato
