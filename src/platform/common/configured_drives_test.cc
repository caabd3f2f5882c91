/*
 * Checks the drive lookups and the exact wording of the reason lines against setups built by hand,
 * so no configuration file or environment variable is read. Two builders supply most of them: one
 * has mounts of three kinds, the other a board left in C:\SF with or without an SFPATH.
 * Default-constructed objects stand for a board with no configuration. The expected texts spell
 * out files and line numbers, so the numbers in the builders and the strings in the tests must
 * change together.
 */
#include "platform/common/configured_drives.h"

#include <gtest/gtest.h>

namespace kelvato {
namespace {

constexpr const char* kConf = "/etc/bbs/dosbox.conf";

// C, D and E each have a different kind of mount on a line of its own, so a message that names the
// wrong mount shows; F and the other letters stay unmounted. The closing {} leaves the board part
// at its defaults.
ConfiguredDrives configuration() {
  DosboxMounts mounts;
  mounts['C' - 'A'] = MountedDrive{MountedDrive::Kind::kDirectory, "/srv/bbs/c", {kConf, 9}};
  mounts['D' - 'A'] = MountedDrive{MountedDrive::Kind::kImage, {}, {kConf, 10}};
  mounts['E' - 'A'] = MountedDrive{MountedDrive::Kind::kOverlay, {}, {kConf, 12}};
  return ConfiguredDrives({kConf}, {mounts, {}});
}

TEST(ConfiguredDrivesTest, DirectoriesAreThoseOfDirectoryMounts) {
  const ConfiguredDrives drives = configuration();
  // Stops the test here on null, since the next line dereferences the pointer.
  ASSERT_NE(drives.directory('C'), nullptr);
  EXPECT_EQ(*drives.directory('C'), "/srv/bbs/c");
  EXPECT_EQ(drives.directory('D'), nullptr);
  EXPECT_EQ(drives.directory('E'), nullptr);
  EXPECT_EQ(drives.directory('F'), nullptr);
  EXPECT_TRUE(drives.given());
  EXPECT_FALSE(ConfiguredDrives().given());
  EXPECT_EQ(ConfiguredDrives().directory('C'), nullptr);
}

TEST(ConfiguredDrivesTest, EachUnmappedDriveSaysWhy) {
  // C here and F below are both unmounted, but only F has a configuration to point at, so only C's
  // reason offers KELVATO_DOSBOX_CONF as a way out.
  EXPECT_EQ(ConfiguredDrives().unmappedReason('C'),
            "drive C: is not mapped (set KELVATO_DRIVE_C or KELVATO_DOSBOX_CONF)");
  const ConfiguredDrives drives = configuration();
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

// Several configurations: a drive none mounts names them all, a mounted
// one the file and line that mounted it.
TEST(ConfiguredDrivesTest, SeveralConfigurationsAreNamedEach) {
  DosboxSetup setup;
  // Mounted by the second of three files, so the reason for C has to come from the recorded line
  // and not from the first name or the list.
  setup.mounts['C' - 'A'] = MountedDrive{MountedDrive::Kind::kImage, {}, {"/etc/b.conf", 2}};
  const ConfiguredDrives drives({"/etc/a.conf", "/etc/b.conf", "/etc/c.conf"}, setup);
  EXPECT_EQ(drives.unmappedReason('F'),
            "drive F: is not mapped (set KELVATO_DRIVE_F, or mount it in the [autoexec] section "
            "of /etc/a.conf, /etc/b.conf or /etc/c.conf)");
  EXPECT_EQ(drives.unmappedReason('C'),
            "drive C: is a disk image (imgmount at /etc/b.conf:2), whose files cannot be reached "
            "(set KELVATO_DRIVE_C to a directory that holds them)");
  // drives holds its own copy of the setup, so this change reaches only the object made below.
  // placeLine is left unset, so its number is 0 and the note falls back to the names of the
  // configurations.
  setup.board.place.drive = 'C';
  EXPECT_EQ(ConfiguredDrives({"/etc/a.conf", "/etc/b.conf"}, setup)
                .notFoundNote({"\\FILES\\x", "/srv/FILES", "/", std::nullopt}),
            "; looked in /srv/FILES, from the root of C:, the drive the [autoexec] of /etc/a.conf "
            "or /etc/b.conf leaves the board on; SFPATH is unset");
}

/// A board the configuration starts in C:\SF, with SET SFPATH at line 4
/// when `sfPath` is not empty.
ConfiguredDrives startedIn(std::string sfPath) {
  DosboxSetup setup;
  setup.mounts['C' - 'A'] = MountedDrive{MountedDrive::Kind::kDirectory, "/srv/bbs/c", {kConf, 3}};
  // An empty argument leaves the optional without a value, which lets the notes reach "SFPATH is
  // unset".
  if (!sfPath.empty()) setup.board.sfPath = ConfigSetting{sfPath, {kConf, 4}};
  setup.board.place.drive = 'C';
  // A place's directory has no drive and no leading backslash; the root is the empty string.
  setup.board.place.directories['C' - 'A'] = "SF";
  setup.board.placeLine = {kConf, 6};
  return ConfiguredDrives({kConf}, setup);
}

TEST(ConfiguredDrivesTest, SfpathOfTheEnvironmentWinsOverTheConfigurations) {
  const ConfiguredDrives drives = startedIn("C:\\BBS");
  EXPECT_EQ(drives.sfPath("D:\\SF"), "D:\\SF");
  EXPECT_EQ(drives.sfPath(""), "C:\\BBS");
  EXPECT_EQ(startedIn("").sfPath(""), "");
  EXPECT_EQ(ConfiguredDrives().sfPath(""), "");
  EXPECT_EQ(drives.boardPath("FILES\\sffiles.bbs"), "C:\\SF\\FILES\\sffiles.bbs");
  EXPECT_EQ(ConfiguredDrives().boardPath("FILES\\sffiles.bbs"), "FILES\\sffiles.bbs");
}

TEST(ConfiguredDrivesTest, ANotFoundNoteSaysWhereItLookedAndWhereSfpathCameFrom) {
  const ConfiguredDrives none;
  const ConfiguredDrives started = startedIn("C:\\BBS");
  const ConfiguredDrives noSfPath = startedIn("");
  using std::nullopt;
  // drives is a reference, so the three objects above must outlive the table. An empty environment
  // SFPATH is reported as empty only when no value is configured; the started board falls back to
  // C:\BBS. D:FILES\sffiles.bbs gets no relative note, because the board's place has a directory
  // for C alone.
  struct Case {
    const ConfiguredDrives& drives;
    LookedFor looked;
    std::string note;
  } cases[] = {
      {none,
       {"SFFAREA.DAT", "/home/sysop", "/home/sysop", nullopt},
       "; looked in /home/sysop, the current directory; SFPATH is unset"},
      {none,
       {"SFFAREA.DAT", "/home/sysop", "/home/sysop", ""},
       "; looked in /home/sysop, the current directory; SFPATH is empty"},
      {none,
       {"FILES\\sffiles.bbs", "/home/sysop/FILES", "/home/sysop", "C:\\SF"},
       "; looked in /home/sysop/FILES, relative to the current directory /home/sysop; SFPATH is "
       "C:\\SF, from the environment"},
      {none,
       {"C:\\SF\\SFFAREA.DAT", "/srv/c/SF", "/home/sysop", "C:\\SF"},
       "; looked in /srv/c/SF; SFPATH is C:\\SF, from the environment"},
      {none,
       {"C:\\SF\\SFFAREA.DAT", nullopt, "/home/sysop", "C:\\SF"},
       "; SFPATH is C:\\SF, from the environment"},
      {started,
       {"C:\\BBS\\SFFAREA.DAT", "/srv/bbs/c/BBS", "/", nullopt},
       "; looked in /srv/bbs/c/BBS; SFPATH is C:\\BBS, from SET SFPATH at "
       "/etc/bbs/dosbox.conf:4"},
      {started,
       {"C:\\BBS\\SFFAREA.DAT", "/srv/bbs/c/BBS", "/", ""},
       "; looked in /srv/bbs/c/BBS; SFPATH is C:\\BBS, from SET SFPATH at "
       "/etc/bbs/dosbox.conf:4"},
      {noSfPath,
       {"FILES\\sffiles.bbs", "/srv/bbs/c/SF/FILES", "/", nullopt},
       "; looked in /srv/bbs/c/SF/FILES, relative to C:\\SF, where the [autoexec] of "
       "/etc/bbs/dosbox.conf (line 6) leaves the board; SFPATH is unset"},
      {noSfPath,
       {"\\FILES\\sffiles.bbs", "/srv/bbs/c/FILES", "/", nullopt},
       "; looked in /srv/bbs/c/FILES, from the root of C:, the drive the [autoexec] of "
       "/etc/bbs/dosbox.conf (line 6) leaves the board on; SFPATH is unset"},
      {noSfPath,
       {"c:FILES\\sffiles.bbs", "/srv/bbs/c/SF/FILES", "/", nullopt},
       "; looked in /srv/bbs/c/SF/FILES, relative to C:\\SF, where the [autoexec] of "
       "/etc/bbs/dosbox.conf (line 6) leaves drive C:; SFPATH is unset"},
      {noSfPath,
       {"D:FILES\\sffiles.bbs", "/srv/d/FILES", "/", nullopt},
       "; looked in /srv/d/FILES; SFPATH is unset"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.drives.notFoundNote(c.looked), c.note) << c.looked.dosPath;
}

TEST(ConfiguredDrivesTest, ADirectoryThatCannotBeReachedSaysWhereItWasSet) {
  const ConfiguredDrives drives = startedIn("");
  EXPECT_EQ(drives.missingDirectoryReason('C', "/x/../c", false, "No such file or directory"),
            "drive C: is /x/../c (mount at /etc/bbs/dosbox.conf:3), which cannot be reached: No "
            "such file or directory");
  EXPECT_EQ(drives.missingDirectoryReason('C', "/x/../c", true, "Not a directory"),
            "drive C: is /x/../c (KELVATO_DRIVE_C), which cannot be reached: Not a directory");
}

TEST(ConfiguredDrivesTest, DriveOfADosPath) {
  // Lower case in, capital out, as the table index letter - 'A' needs.
  EXPECT_EQ(dosDriveOf("c:\\SF"), 'C');
  EXPECT_EQ(dosDriveOf("E:"), 'E');
  EXPECT_EQ(dosDriveOf("\\SF"), std::nullopt);
  EXPECT_EQ(dosDriveOf("SF"), std::nullopt);
  EXPECT_EQ(dosDriveOf("1:\\SF"), std::nullopt);
  EXPECT_EQ(dosDriveOf(""), std::nullopt);
}

}  // namespace
}  // namespace kelvato
