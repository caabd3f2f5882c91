/*
 * Checks that host paths are matched to directory entries whatever their case, through lookups
 * that answer from directories held open between calls. The fixture builds a small tree and ties
 * the lookups to one shared set of held directories, so a change made to that set shows in the
 * next lookup.
 */
#include "platform/posix/files/directory_lookups.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/common/dos_path.h"
#include "test_support/scratch_directory.h"

namespace kelvato {
namespace {

using support::ScratchDirectory;

class DirectoryListingsTest : public ::testing::Test {
 protected:
  DirectoryListingsTest() {
    scratch_.makeDirectory("SF/DISPLAY");
    scratch_.writeFile("SF/DISPLAY/SFFILES.1", "");
    lookups_ = hostPathLookups(drives_, held_);
  }
  std::string translate(std::string_view dosPath) {
    // A path that translates to nothing shows up as a plain mismatch instead of an empty optional.
    return translateDosPath(dosPath, lookups_).value_or("(none)");
  }
  std::string host(const std::string& relative) { return scratch_ / relative; }

  ScratchDirectory scratch_;
  BoardDrives drives_{ConfiguredDrives{}};
  HeldDirectories held_;
  PathLookups lookups_;
};

TEST_F(DirectoryListingsTest, NamesOfAnyCaseAreFoundInTheDirectorysListing) {
  EXPECT_EQ(translate(host("sf/display/sffiles.1")), host("SF/DISPLAY/SFFILES.1"));
  EXPECT_EQ(translate(host("SF/Display/SfFiles.1")), host("SF/DISPLAY/SFFILES.1"));
  EXPECT_EQ(translate(host("SF/DISPLAY/sffiles.bak")), host("SF/DISPLAY/sffiles.bak"))
      << "a name that is not there stays as written";
}

// Two display lists share one backup, named by each area in its own case:
// the backup the first made is the one the second finds, not a twin.
TEST_F(DirectoryListingsTest, AFileTheRunMadeIsFoundByAnotherSpelling) {
  const std::string made = translate(host("SF/DISPLAY/SFFILES.BAK"));
  ASSERT_EQ(made, host("SF/DISPLAY/SFFILES.BAK"));
  // The translation above has already had this directory looked at, so a name created since must
  // be noted for the kept listing to offer it.
  held_.directory(host("SF/DISPLAY"))->noteMade("SFFILES.BAK");
  std::ofstream(made) << "backup";
  EXPECT_EQ(translate(host("SF/DISPLAY/sffiles.bak")), host("SF/DISPLAY/SFFILES.BAK"));
}

TEST_F(DirectoryListingsTest, AForgottenDirectoryIsReadAgain) {
  EXPECT_TRUE(lookups_.entryExists(host("SF/DISPLAY/SFFILES.1")));
  // Written without noteMade, so the kept listing cannot know of it.
  scratch_.writeFile("SF/DISPLAY/SFFILES.2", "");
  EXPECT_FALSE(lookups_.entryExists(host("SF/DISPLAY/SFFILES.2"))) << "read once, and kept";
  held_.forget();
  EXPECT_TRUE(lookups_.entryExists(host("SF/DISPLAY/SFFILES.2")));
  EXPECT_TRUE(lookups_.entryExists(host("SF/DISPLAY/..")));
  // A directory that cannot be walked to answers false, not a Failure.
  EXPECT_FALSE(lookups_.entryExists(host("SF/MISSING/SFFILES.1")));
}

}  // namespace
}  // namespace kelvato
