/*
 * Checks drive lookup and message wording against one hand-built mount table, without reading a
 * configuration file. The table holds one drive of each mount kind and leaves the rest empty, so
 * each branch of the reason text has a drive that reaches it. Default-constructed objects stand
 * for no configuration at all.
 */
#include "platform/common/configured_drives.h"

#include <gtest/gtest.h>

namespace kelvato {
namespace {

ConfiguredDrives configuration() {
  DosboxMounts mounts;
  mounts['C' - 'A'] = MountedDrive{MountedDrive::Kind::kDirectory, "/srv/bbs/c", 9};
  // The 10 here and the 12 below are the line numbers that the expected messages show after the
  // file name.
  mounts['D' - 'A'] = MountedDrive{MountedDrive::Kind::kImage, {}, 10};
  mounts['E' - 'A'] = MountedDrive{MountedDrive::Kind::kOverlay, {}, 12};
  return ConfiguredDrives("/etc/bbs/dosbox.conf", mounts);
}

TEST(ConfiguredDrivesTest, DirectoriesAreThoseOfDirectoryMounts) {
  const ConfiguredDrives drives = configuration();
  ASSERT_NE(drives.directory('C'), nullptr);
  EXPECT_EQ(*drives.directory('C'), "/srv/bbs/c");
  EXPECT_EQ(drives.directory('D'), nullptr);
  EXPECT_EQ(drives.directory('E'), nullptr);
  // F has an empty slot, whereas D and E are mounted but not as directories; all three must give
  // null.
  EXPECT_EQ(drives.directory('F'), nullptr);
  EXPECT_TRUE(drives.given());
  EXPECT_FALSE(ConfiguredDrives().given());
  EXPECT_EQ(ConfiguredDrives().directory('C'), nullptr);
}

TEST(ConfiguredDrivesTest, EachUnmappedDriveSaysWhy) {
  EXPECT_EQ(ConfiguredDrives().unmappedReason('C'),
            "drive C: is not mapped (set KELVATO_DRIVE_C or KELVATO_DOSBOX_CONF)");
  const ConfiguredDrives drives = configuration();
  // With no mount there is no line to point at, so the file name stands without a number.
  EXPECT_EQ(drives.unmappedReason('F'),
            "drive F: is not mapped (set KELVATO_DRIVE_F, or mount it in the [autoexec] section "
            "of /etc/bbs/dosbox.conf)");
  EXPECT_EQ(drives.unmappedReason('D'),
            "drive D: is a disk image (imgmount at /etc/bbs/dosbox.conf:10), whose files cannot "
            "be reached (set KELVATO_DRIVE_D to a directory that holds them)");
  EXPECT_EQ(drives.unmappedReason('E'),
            "drive E: has an overlay (mount -t overlay at /etc/bbs/dosbox.conf:12), which is not "
            "followed (set KELVATO_DRIVE_E to the directory the board sees)");
}

TEST(ConfiguredDrivesTest, DriveOfADosPath) {
  EXPECT_EQ(dosDriveOf("c:\\SF"), 'C');
  // Two characters are the shortest path that can name a drive.
  EXPECT_EQ(dosDriveOf("E:"), 'E');
  EXPECT_EQ(dosDriveOf("\\SF"), std::nullopt);
  EXPECT_EQ(dosDriveOf("SF"), std::nullopt);
  // The colon is in place, but a digit is no drive letter.
  EXPECT_EQ(dosDriveOf("1:\\SF"), std::nullopt);
  EXPECT_EQ(dosDriveOf(""), std::nullopt);
}

}  // namespace
}  // namespace kelvato
