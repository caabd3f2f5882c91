#include "spitfire/sf_path.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvato {
namespace {

struct JoinCase {
  std::string sfPath;
  std::string name;
  std::string joined;
};

class JoinSfPath : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinSfPath, PutsOneBackslashBetween) {
  const JoinCase& c = GetParam();
  EXPECT_EQ(joinSfPath(c.sfPath, c.name), c.joined);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, JoinSfPath,
    ::testing::Values(JoinCase{"", "SFFAREA.DAT", "SFFAREA.DAT"},
                      JoinCase{"C:\\SF", "SFFAREA.DAT", "C:\\SF\\SFFAREA.DAT"},
                      JoinCase{"C:\\SF\\", "SFFAREA.DAT", "C:\\SF\\SFFAREA.DAT"},
                      JoinCase{"C:\\", "DISPLAY\\SFFILES.3", "C:\\DISPLAY\\SFFILES.3"},
                      // Only a backslash counts as the separator at the end.
                      JoinCase{"C:\\SF/", "DISPLAY\\SFFILES.3", "C:\\SF/\\DISPLAY\\SFFILES.3"},
                      // Used as stored: no trimming, no case change.
                      JoinCase{" sf ", "x", " sf \\x"}, JoinCase{"C:", "A", "C:\\A"}));

}  // namespace
}  // namespace kelvato
