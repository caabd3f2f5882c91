#include "platform/common/dosbox_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvato {
namespace {

TEST(DosComponentNameTest, Table) {
  struct Case {
    const char* component;
    const char* dosName;
  } cases[] = {
      {"sffiles.bbs", "SFFILES.BBS"}, {"SFFILES.BBS", "SFFILES.BBS"}, {"uploads_2024", "UPLOADS_"},
      {"readme.html", "README.HTM"},  {"My Files", "MYFILES"},        {"UPLOAD~1", "UPLOAD~1"},
      {"\x84.txt", "\x84.TXT"},  // only a-z change case
  };
  for (const Case& c : cases) EXPECT_EQ(dosComponentName(c.component), c.dosName) << c.component;
}

// Each directory is listed in the order given.
TEST(DosboxNamesTest, Table) {
  using Names = std::vector<std::string>;
  struct Case {
    Names entries;
    Names names;
  } cases[] = {
      {{"uploads_2024", "My Files", "cdrom_collection", "readme.html", "sffiles.bbs"},
       {"UPLOAD~1", "MYFILE~1", "CDROM_~1", "README~1.HTM", "SFFILES.BBS"}},
      // Case twins: the first listed has the capitals.
      {{"sffiles.bbs", "SFFILES.BBS"}, {"SFFILES.BBS", "SFFILE~1.BBS"}},
      {{"SFFILES.BBS", "sffiles.bbs"}, {"SFFILES.BBS", "SFFILE~1.BBS"}},
      {{"AB", "a b", "ab"}, {"AB", "AB~1", "AB~2"}},
      // One counter for a prefix, whatever the extension.
      {{"uploads_2024", "uploads_2024.txt", "uploads_2025.txt"},
       {"UPLOAD~1", "UPLOAD~2.TXT", "UPLOAD~3.TXT"}},
      {{"index.html.bak", ".profile", "abc.", "a.b"}, {"INDEX~1.BAK", "PROFIL~1", "ABC", "A.B"}},
      // Ten and more: the base gives way to the digits.
      {{"uploads_01", "uploads_02", "uploads_03", "uploads_04", "uploads_05", "uploads_06",
        "uploads_07", "uploads_08", "uploads_09", "uploads_10", "uploads_11"},
       {"UPLOAD~1", "UPLOAD~2", "UPLOAD~3", "UPLOAD~4", "UPLOAD~5", "UPLOAD~6", "UPLOAD~7",
        "UPLOAD~8", "UPLOAD~9", "UPLOA~10", "UPLOA~11"}},
      // A short base keeps its length, so "AB~10" sorts before "AB~9"
      // and the next number found is 10 again.
      {{"a b", "a  b", "a   b", "a    b", "a     b", "a      b", "a       b", "a        b",
        "a         b", "a          b", "a           b"},
       {"AB~1", "AB~2", "AB~3", "AB~4", "AB~5", "AB~6", "AB~7", "AB~8", "AB~9", "AB~10", "AB~10"}},
  };
  for (const Case& c : cases) EXPECT_EQ(dosboxNames(c.entries), c.names) << c.entries.front();
}

TEST(NumberRestsOnOrderTest, Table) {
  using Names = std::vector<std::string>;
  struct Case {
    Names entries;
    std::size_t index;
    const char* dosName;
    bool restsOnOrder;
  } cases[] = {
      {{"uploads_2024", "sffiles.bbs"}, 0, "UPLOAD~1", false},  // the only one of its prefix
      {{"uploads_2024", "uploads_2025"}, 1, "UPLOAD~2", true},
      {{"uploads_2024", "uploads_2024.txt"}, 0, "UPLOAD~1", true},
      {{"uploads_2024", "upload"}, 0, "UPLOAD~1", false},  // UPLOAD is never numbered
      {{"SFFILES.BBS", "sffiles.bbs"}, 1, "SFFILE~1.BBS", true},
      {{"My Files", "readme.html"}, 0, "MYFILE~1", false},
      {{"sffiles.bbs"}, 0, "SFFILES.BBS", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberRestsOnOrder(c.entries, c.index, c.dosName), c.restsOnOrder) << c.dosName;
  }
}

}  // namespace
}  // namespace kelvato
