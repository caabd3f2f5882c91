/*
 * Feeds whole configuration texts to the readers and compares what they set up with short one-line
 * descriptions. A text goes into a fake host's file and is read through readDosboxConfig or
 * readDosboxConfigs under fixed path rules; the resulting mounts or board start are then written
 * out as a string to match a table of cases. Line numbers are part of these strings, so a case
 * also tells which of several competing lines won. Bad lines are checked by failure kind and
 * message. The tests share helpers but no state, as a read builds its own host and reader.
 */
#include "platform/common/dosbox_config.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support/fails_with.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

using support::FakeHost;
using namespace std::string_literals;

// The values are the absolute-path test, the home directory that "~" becomes, and the directory
// "mount -pr" starts from. Expected strings below repeat them: "~/dosbox/bbs" must come out as
// "/home/sysop/dosbox/bbs".
MountPathRules posixRules() { return {isAbsolutePosixPath, "/home/sysop", "/etc/bbs"}; }
// The path test is passed in as a function rather than picked by platform, so the Windows cases
// run on any host. The backslash in the configuration directory matters too: it makes "-pr" join
// with "\" instead of "/".
MountPathRules windowsRules() { return {isAbsoluteWindowsPath, "C:\\Users\\sysop", "D:\\BBS"}; }

/// The drives as "C=/srv/bbs/c@9 D=image@10 E=overlay@12", in letter order.
std::string described(const DosboxMounts& mounts) {
  std::string text;
  for (std::size_t at = 0; at < mounts.size(); ++at) {
    // Unmounted letters leave no trace, so an expected string also states that no other drive is
    // mounted; an empty one means no mounts at all.
    if (!mounts[at]) continue;
    const MountedDrive& drive = *mounts[at];
    if (!text.empty()) text += " ";
    text += static_cast<char>('A' + at);
    text += "=";
    // Images and overlays are stored with an empty directory, so a word takes its place; without
    // it they would read as "D=@2".
    switch (drive.kind) {
      case MountedDrive::Kind::kDirectory:
        text += drive.directory;
        break;
      case MountedDrive::Kind::kImage:
        text += "image";
        break;
      case MountedDrive::Kind::kOverlay:
        text += "overlay";
        break;
    }
    // The number is that of the mount line that took effect. It shows, for instance, that a
    // refused second mount did not replace the first one's record.
    text += "@" + std::to_string(drive.line.number);
  }
  return text;
}

// The name the file is opened by and the name given to the reader differ on purpose here: messages
// carry the second, so expected failures begin with "/etc/bbs/dosbox.conf:". Reading and setup()
// both happen inside this call, so a failure from either one leaves through it.
DosboxSetup read(const std::string& text, const MountPathRules& rules = posixRules()) {
  FakeHost host;
  host.files["dosbox.conf"] = text;
  const std::unique_ptr<HostFile> file = host.openForReading("dosbox.conf");
  return readDosboxConfig(*file, "/etc/bbs/dosbox.conf", rules);
}

// Used by three tests. In the mount tests `drives` is the text `described` gives; in
// WhatTheBoardStartsWith it holds the text of `startOf` instead.
struct Case {
  const char* what;
  std::string text;
  std::string drives;
};

// Excerpts as DOSBox, DOSBox-X and DOSBox Staging write them, and as
// sysops edit them.
TEST(DosboxConfigTest, MountsOfRealConfigurations) {
  // Lines count from 1 and include headers, comments and blank lines, which is why the stock
  // tail's mount is "@8". START.BAT without CALL ends the batch because its program name ends in
  // ".bat"; with CALL the program is "call", so the mount of D still runs. "mountain" must not
  // pass for "mount", although it does count as a program started. An open quote is passed over on
  // an imgmount line but would be a failure on a mount line. "mount -cd" has no operands, so it is
  // a listing.
  const Case cases[] = {
      {"the stock tail of a DOSBox configuration",
       "[ipx]\n"
       "# ipx -- Enable ipx over UDP/IP emulation.\n"
       "ipx=false\n"
       "\n"
       "[autoexec]\n"
       "# Lines in this section will be run at startup.\n"
       "# You can put your MOUNT lines here.\n"
       "mount c /srv/bbs/c\n"
       "c:\n"
       "cd \\SF\n"
       "call SF.BAT\n",
       "C=/srv/bbs/c@8"},
      // A batch file started without CALL takes the autoexec's place, so
      // no line after it runs; with CALL the autoexec goes on afterwards.
      {"nothing after a batch file run without CALL",
       "[autoexec]\nmount c /srv/c\nc:\\SF\\START.BAT\nmount d /srv/d\n", "C=/srv/c@2"},
      {"a batch file run with CALL",
       "[autoexec]\nmount c /srv/c\ncall c:\\SF\\START.BAT\nmount d /srv/d\n",
       "C=/srv/c@2 D=/srv/d@4"},
      {"quoted directories, options anywhere, either case",
       "[autoexec]\n"
       "@echo off\n"
       "MOUNT C \"/srv/my bbs\" -freesize 1000\n"
       "mount d /srv/bbs/cdrom -t cdrom -label BBSCD\n"
       "@Mount -t dir E: /srv/bbs/e/\n"
       "  \tmount f /srv/\"files area\"\n",
       "C=/srv/my bbs@3 D=/srv/bbs/cdrom@4 E=/srv/bbs/e/@5 F=/srv/files area@6"},
      {"the home directory", "[autoexec]\nmount c ~/dosbox/bbs\nmount d ~\n",
       "C=/home/sysop/dosbox/bbs@2 D=/home/sysop@3"},
      {"sections before and after, and an [autoexec] in capitals",
       "[sdl]\nfullscreen=false\n[AUTOEXEC]\nmount c /srv/bbs/c\n[dos]\nmount e /not/run\n",
       "C=/srv/bbs/c@4"},
      {"two [autoexec] sections run one after the other",
       "[autoexec]\nmount c /srv/c\n[cpu]\ncycles=max\n[autoexec]\nmount d /srv/d\n",
       "C=/srv/c@2 D=/srv/d@6"},
      {"comments and other commands",
       "[autoexec]\n"
       "# mount c /old/bbs\n"
       "% mount c /older/bbs\n"
       "rem mount c /oldest/bbs\n"
       ":: mount c /gone\n"
       "echo mount c /echoed\n"
       "keyb gr\n"
       "mountain c /srv/x\n"
       "mount d /srv/d\n",
       "D=/srv/d@9"},
      {"a second mount of a drive is refused, as DOSBox does, until it is unmounted",
       "[autoexec]\n"
       "mount c /srv/first\n"
       "mount C /srv/second\n"
       "mount d /srv/d\n"
       "mount -u d\n"
       "mount d /srv/d-again\n",
       "C=/srv/first@2 D=/srv/d-again@6"},
      {"disk images are drives of their own, boot images are passed over",
       "[autoexec]\n"
       "imgmount d /srv/bbs/cd.iso -t iso\n"
       "imgmount 2 /srv/hdd.img -size 512,63,16,142 -fs none\n"
       "imgmount e \"/srv/my disk.img\"\n"
       "mount d /srv/refused\n"
       "imgmount -u e\n"
       "imgmount \"unclosed\n"
       "boot -l c\n",
       "D=image@2"},
      {"an overlay over a mounted drive is not followed",
       "[autoexec]\nmount c /srv/base\nmount c /srv/changes -t overlay\nmount d /x -t overlay\n",
       "C=overlay@3"},
      {"CR LF line ends, a byte order mark, a last line without an end",
       "\xEF\xBB\xBF[autoexec]\r\nmount c /srv/bbs/c\r\nmount d /srv/bbs/d",
       "C=/srv/bbs/c@2 D=/srv/bbs/d@3"},
      {"no [autoexec] section mounts nothing", "[sdl]\nfullscreen=true\nmount c /srv/c\n", ""},
      {"listings, redirections, a program's full name",
       "[autoexec]\nmount\nmount -cd\nmount c /srv/c > nul\nZ:\\MOUNT.COM d /srv/d>>log.txt\n",
       "C=/srv/c@4 D=/srv/d@5"},
      {"a directory relative to the configuration (mount -pr)", "[autoexec]\nmount -pr c drive_c\n",
       "C=/etc/bbs/drive_c@2"},
  };
  for (const Case& c : cases) {
    // The case's description is added to the failure output, since the loop would otherwise not
    // tell which table entry went wrong.
    EXPECT_EQ(described(read(c.text).mounts), c.drives) << c.what;
  }
}

TEST(DosboxConfigTest, MountsOfWindowsConfigurations) {
  // The backslash before the closing quote is an ordinary character, not an escape: the quote
  // still closes the word and the directory keeps its trailing "\". For "-pr", "D:\BBS" holds a
  // backslash and does not end in a separator, so one "\" is put before "drive_c".
  const Case cases[] = {
      {"drive paths either way", "[autoexec]\nmount c D:\\BBS\nmount d e:/files\n",
       "C=D:\\BBS@2 D=e:/files@3"},
      {"quoted, with a trailing separator",
       "[autoexec]\r\nmount c \"C:\\Program Files\\My BBS\\\"\r\n",
       "C=C:\\Program Files\\My BBS\\@2"},
      {"a share", "[autoexec]\nmount c \\\\server\\bbs\n", "C=\\\\server\\bbs@2"},
      {"relative to the configuration", "[autoexec]\nmount -pr c drive_c\n",
       "C=D:\\BBS\\drive_c@2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(described(read(c.text, windowsRules()).mounts), c.drives) << c.what;
  }
}

/// What the board starts with, as "SFPATH=C:\SF@3 C:\SF@5 start@6" (the
/// SFPATH and its line, the current drive and directory and the line that
/// left them, the board's line); "-" for what is not set, "Z:" for no
/// drive of the board's.
std::string startOf(const DosboxBoardStart& start) {
  std::string text = "SFPATH=";
  // The value is shown as stored, in its own case and with its own separators, unlike directories,
  // which are kept in capitals.
  text +=
      start.sfPath ? start.sfPath->value + "@" + std::to_string(start.sfPath->line.number) : "-";
  text += " ";
  if (start.place.drive) {
    // Directories are held without drive or leading "\", so both are added here; a drive at its
    // root shows as "C:\" alone.
    text += std::string(1, *start.place.drive) + ":\\" +
            start.place.directories[static_cast<std::size_t>(*start.place.drive - 'A')];
  } else {
    text += "Z:";
  }
  text += "@" + std::to_string(start.placeLine.number) + " start@" +
          std::to_string(start.startLine.number);
  return text;
}

// SET SFPATH, the drive changes and cd as DOSBox's shell runs them, as
// they stand at the board's start: the last line that runs a program.
TEST(DosboxConfigTest, WhatTheBoardStartsWith) {
  const Case cases[] = {
      {"the usual tail", "[autoexec]\nmount c /srv/c\nSET SFPATH=C:\\SF\nc:\ncd \\SF\nsf.exe\n",
       "SFPATH=C:\\SF@3 C:\\SF@5 start@6"},
      {"nothing after the board's line counts",
       "[autoexec]\nmount c /srv/c\nc:\ncd \\SF\ncall sf.bat\ncd \\\nset sfpath=x\nexit\n",
       "SFPATH=- C:\\SF@4 start@5"},
      {"no program: the end", "[autoexec]\nmount c /srv/c\nc:\ncd sf\\files\n",
       "SFPATH=- C:\\SF\\FILES@4 start@0"},
      {"a program before, and lines after exit",
       "[autoexec]\nmount c /srv/c\nc:\ncd \\bnu\nbnu.com\ncd \\sf\nspitfire\nexit\ncd "
       "\\x\nboard\n",
       "SFPATH=- C:\\SF@6 start@7"},
      {"DOSBox's own commands start nothing",
       "[autoexec]\n@echo off\nmount c /srv/c\nkeyb gr\nc:\ncd\\SF\ncls\nrem x\n:loop\n",
       "SFPATH=- C:\\SF@6 start@0"},
      {"cd as DOS takes it",
       "[autoexec]\nmount c /srv/c\nC:\nCD \\sf\\files\ncd..\ncd .\\new\ncd ..\\..\\..\\top\n",
       "SFPATH=- C:\\TOP@7 start@0"},
      {"cd of another drive, a drive's own directory",
       "[autoexec]\nmount c /srv/c\nmount d /srv/d\nc:\ncd d:\\bbs\ncd \\sf\nd:\n",
       "SFPATH=- D:\\BBS@7 start@0"},
      {"a quoted directory", "[autoexec]\nmount c /srv/c\nc:\ncd \"\\my bbs\"\n",
       "SFPATH=- C:\\MY BBS@4 start@0"},
      {"a drive that is not mounted is not changed to",
       "[autoexec]\nmount c /srv/c\nc:\nd:\ncd e:\\x\n", "SFPATH=- C:\\@3 start@0"},
      {"cd without a drive of the board's changes nothing", "[autoexec]\ncd \\sf\nmount c /srv/c\n",
       "SFPATH=- Z:@0 start@0"},
      {"cd and cd C: only show", "[autoexec]\nmount c /srv/c\nc:\ncd\ncd c:\n",
       "SFPATH=- C:\\@3 start@0"},
      {"an unmounted drive takes its directory with it",
       "[autoexec]\nmount c /srv/c\nc:\ncd \\sf\nmount -u c\nmount c /srv/c2\n",
       "SFPATH=- Z:@4 start@0"},
      {"a drive mounted again starts at its root",
       "[autoexec]\nmount c /srv/c\ncd c:\\sf\nmount -u c\nmount c /srv/c2\nc:\n",
       "SFPATH=- C:\\@6 start@0"},
      {"SET in any case; emptied unsets it; another variable is passed over",
       "[autoexec]\nset SFPATH=C:\\A\nSet sfpath=\nSET SFPATHX=C:\\B\nset PATH=Z:\\\n",
       "SFPATH=- Z:@0 start@0"},
      {"SET keeps the value as it stands", "[autoexec]\n@SET SfPath=c:/sf\\ \nset SFPATH =C:\\X\n",
       "SFPATH=c:/sf\\@2 Z:@0 start@0"},
      {"other sections set nothing", "[dos]\nSET SFPATH=C:\\SF\nc:\n", "SFPATH=- Z:@0 start@0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startOf(read(c.text).board), c.drives) << c.what;
  }
}

// Each names the file, the line, the line itself and what is wrong.
TEST(DosboxConfigTest, LinesThatCannotBeRead) {
  // `message` starts at the line number; the file name and its colon are put before it in the
  // loop.
  struct Problem {
    std::string text;
    MountPathRules rules;
    std::string message;
  };
  // A copy with HOME unset, so that "~" has nothing to become and the line must fail instead of
  // giving a wrong directory.
  MountPathRules noHome = posixRules();
  noHome.home.reset();
  const std::string relative =
      " is relative, so it depends on where DOSBox was started; write it from the root";
  // On Windows "\BBS" lacks a drive and "D:BBS" lacks a root, so both count as relative. "/srv/my
  // bbs" without quotes gives three operands, one too many. The NUL texts are joined from "s"
  // literals, which know their length; a plain literal turned into a string would stop at the NUL
  // and test nothing. The check for NUL comes before comments and sections are sorted out, so it
  // also fails a comment in [sdl].
  const Problem problems[] = {
      {"[autoexec]\nmount c bbs\n", posixRules(), "2: mount c bbs: \"bbs\"" + relative},
      {"[autoexec]\n\nmount c ./bbs\n", posixRules(), "3: mount c ./bbs: \"./bbs\"" + relative},
      {"[autoexec]\r\nmount c ..\\bbs\r\n", windowsRules(),
       "2: mount c ..\\bbs: \"..\\bbs\"" + relative},
      {"[autoexec]\nmount c \\BBS\n", windowsRules(), "2: mount c \\BBS: \"\\BBS\"" + relative},
      {"[autoexec]\nmount c D:BBS\n", windowsRules(), "2: mount c D:BBS: \"D:BBS\"" + relative},
      {"[autoexec]\nmount c /srv/my bbs\n", posixRules(),
       "2: mount c /srv/my bbs: more than a drive letter and a directory (a directory with "
       "blanks is quoted)"},
      {"[autoexec]\nmount c \"/srv/my bbs\n", posixRules(),
       "2: mount c \"/srv/my bbs: a quote is not closed"},
      {"[autoexec]\nmount c\n", posixRules(), "2: mount c: no directory after the drive letter"},
      {"[autoexec]\nmount c \"\"\n", posixRules(), "2: mount c \"\": the directory is empty"},
      {"[autoexec]\nmount cc /srv/c\n", posixRules(),
       "2: mount cc /srv/c: \"cc\" is not a drive letter"},
      {"[autoexec]\nmount 2 /srv/c\n", posixRules(),
       "2: mount 2 /srv/c: \"2\" is not a drive letter"},
      {"[autoexec]\nmount -u\n", posixRules(), "2: mount -u: no drive to unmount"},
      {"[autoexec]\nmount c ~/bbs\n", noHome,
       "2: mount c ~/bbs: \"~\" stands for the home directory, and HOME is not set"},
      {"[autoexec]\nmount c ~bbs/c\n", posixRules(),
       "2: mount c ~bbs/c: \"~bbs/c\": only \"~\" is taken for a home directory; write this "
       "one out"},
      // Read only up to it, as a C string is, the line would mean something else.
      {"[autoexec]\nmount c /srv/c"s + "\0"s + "/x\n", posixRules(),
       "2: mount c /srv/c\\0/x: a NUL byte, which no line of a DOSBox configuration holds"},
      {"[sdl]\n# a comment"s + "\0"s + "\n", posixRules(),
       "2: # a comment\\0: a NUL byte, which no line of a DOSBox configuration holds"},
  };
  for (const Problem& p : problems) {
    // The two sorts of failure arise at different times: a NUL is raised while its line is read,
    // but a bad mount line is kept by the batch and raised by setup(). Calling read() covers both.
    EXPECT_TRUE(failsWith(FailureKind::kIo, "/etc/bbs/dosbox.conf:" + p.message, [&] {
      read(p.text, p.rules);
    })) << p.text;
  }
}

TEST(DosboxConfigTest, AFileOfOneEndlessLineIsNoConfiguration) {
  EXPECT_TRUE(failsWith(FailureKind::kIo,
                        "/etc/bbs/dosbox.conf:3: a line of more than 65,536 bytes; is this a "
                        "DOSBox configuration?",
                        [&] { read("[autoexec]\nmount c /srv/c\n" + std::string(70'000, 'x')); }));
}

/// The configurations `files` ("name", text) read in that order, as
/// DOSBox loads its -conf files; -pr from the last one's directory.
DosboxSetup readAll(const std::vector<std::pair<std::string, std::string>>& files) {
  // The order of loading comes from `names`, filled in the order of `files`. The rules'
  // configuration directory is the fixed "/etc/last", not worked out from the names, so a "-pr"
  // case must expect that path whichever file the line is in.
  FakeHost host;
  std::vector<std::string> names;
  for (const auto& [name, text] : files) {
    host.files[name] = text;
    names.push_back(name);
  }
  // The function receives an index into `names` and holds references to the locals here, which is
  // enough because the files are opened and read before the call returns.
  return readDosboxConfigs(names, [&](std::size_t at) { return host.openForReading(names[at]); },
                           {isAbsolutePosixPath, "/home/sysop", "/etc/last"});
}

/// `described`, with the file of each line: "C=/srv/c@a.conf:2".
std::string describedWithFiles(const DosboxMounts& mounts) {
  // Kinds are not told apart: an image or overlay would show an empty directory. The cases that
  // use this therefore mount directories only.
  std::string text;
  for (std::size_t at = 0; at < mounts.size(); ++at) {
    if (!mounts[at]) continue;
    if (!text.empty()) text += " ";
    text += std::string(1, static_cast<char>('A' + at)) + "=" + mounts[at]->directory + "@" +
            lineName(mounts[at]->line);
  }
  return text;
}

// The same pair of texts can give different drives depending on order, so `a` and `b` are not
// interchangeable; `drives` is in the form `describedWithFiles` gives.
struct FilesCase {
  const char* what;
  std::string a;  // a.conf, read first
  std::string b;  // b.conf, read next
  std::string drives;
};

// DOSBox joins the [autoexec] sections of every file it loads, in order,
// into one batch; DOSBox Staging's autoexec_section=overwrite keeps the
// last file's that has one.
TEST(DosboxConfigTest, MountsOfSeveralConfigurations) {
  // The joined batch and the file's own batch are both run while reading, and the choice is made
  // in setup(). That is why overwrite takes effect even when it is set after the [autoexec] lines
  // it discards. A section holding just comments and blank lines does not count as having a line,
  // so the earlier file's batch stays in force. A later "join" brings back both files' mounts.
  const FilesCase cases[] = {
      {"joined in the order read", "[autoexec]\nmount c /srv/c\n", "[autoexec]\nmount d /srv/d\n",
       "C=/srv/c@a.conf:2 D=/srv/d@b.conf:2"},
      {"the first mount of a drive stays", "[autoexec]\nmount c /srv/first\n",
       "[autoexec]\nmount c /srv/second\n", "C=/srv/first@a.conf:2"},
      {"mount -u in a later file frees it", "[autoexec]\nmount c /srv/first\n",
       "[sdl]\n[autoexec]\nmount -u c\nmount c /srv/second\n", "C=/srv/second@b.conf:4"},
      {"a batch file run without CALL ends the batch, later files too",
       "[autoexec]\nmount c /srv/c\nc:\\START.BAT\n", "[autoexec]\nmount d /srv/d\n",
       "C=/srv/c@a.conf:2"},
      {"exit ends it", "[autoexec]\nmount c /srv/c\nexit\n", "[autoexec]\nmount d /srv/d\n",
       "C=/srv/c@a.conf:2"},
      {"a file without [autoexec] adds nothing", "[autoexec]\nmount c /srv/c\n",
       "[dosbox]\nmemsize=16\n", "C=/srv/c@a.conf:2"},
      {"overwrite: only the last file's [autoexec]",
       "[autoexec]\nmount c /srv/c\n[dosbox]\nautoexec_section=overwrite\n",
       "[autoexec]\nmount d /srv/d\n", "D=/srv/d@b.conf:2"},
      {"overwrite set by the last file, in its own spelling", "[autoexec]\nmount c /srv/c\n",
       "[DOSBOX]\n  Autoexec_Section = Overwrite \n[autoexec]\nmount d /srv/d\n",
       "D=/srv/d@b.conf:4"},
      {"overwrite: a last file without a line in one leaves the one before",
       "[dosbox]\nautoexec_section=overwrite\n[autoexec]\nmount c /srv/c\n",
       "[autoexec]\n# mount d /srv/d\n\n", "C=/srv/c@a.conf:4"},
      {"a later file's join wins over overwrite",
       "[dosbox]\nautoexec_section=overwrite\n[autoexec]\nmount c /srv/c\n",
       "[dosbox]\nautoexec_section=join\n[autoexec]\nmount d /srv/d\n",
       "C=/srv/c@a.conf:4 D=/srv/d@b.conf:4"},
      {"the setting counts only in [dosbox]",
       "[autoexec]\nmount c /srv/c\n[sdl]\nautoexec_section=overwrite\n",
       "[autoexec]\nmount d /srv/d\n", "C=/srv/c@a.conf:2 D=/srv/d@b.conf:2"},
      {"-pr starts at the last configuration's directory", "[autoexec]\nmount -pr c drive_c\n", "",
       "C=/etc/last/drive_c@a.conf:2"},
  };
  for (const FilesCase& c : cases) {
    EXPECT_EQ(describedWithFiles(readAll({{"a.conf", c.a}, {"b.conf", c.b}}).mounts), c.drives)
        << c.what;
  }
}

TEST(DosboxConfigTest, WhatTheBoardStartsWithAcrossConfigurations) {
  const DosboxSetup setup = readAll({{"a.conf", "[autoexec]\nmount c /srv/c\nSET SFPATH=C:\\SF\n"},
                                     {"b.conf", "[autoexec]\nc:\ncd \\SF\nsf\ncd \\X\n"}});
  const DosboxBoardStart& start = setup.board;
  // This one stops the test on failure, because the next lines read through the optional.
  ASSERT_TRUE(start.sfPath.has_value());
  EXPECT_EQ(start.sfPath->value, "C:\\SF");
  EXPECT_EQ(lineName(start.sfPath->line), "a.conf:3");
  EXPECT_EQ(lineName(start.placeLine), "b.conf:3");
  EXPECT_EQ(lineName(start.startLine), "b.conf:4");
  // Index 2 is drive C's; the directory is held without its leading "\".
  EXPECT_EQ(start.place.directories['C' - 'A'], "SF");
}

// A problem names the file and its line; a line of a batch that does not
// run (an earlier file's, under overwrite) is none.
TEST(DosboxConfigTest, LinesThatCannotBeReadInSeveralConfigurations) {
  EXPECT_TRUE(failsWith(FailureKind::kIo,
                        "b.conf:3: mount d bbs: \"bbs\" is relative, so it depends on where DOSBox "
                        "was started; write it from the root",
                        [] {
                          readAll({{"a.conf", "[autoexec]\nmount c /srv/c\n"},
                                   {"b.conf", "[autoexec]\n\nmount d bbs\n"}});
                        }));
  EXPECT_TRUE(failsWith(FailureKind::kIo,
                        "b.conf:1: # x\\0: a NUL byte, which no line of a DOSBox configuration "
                        "holds",
                        [] {
                          // The NUL stands in a comment before any section, and still fails: the
                          // line is refused as it is read, before it is known whether a batch
                          // would run it.
                          readAll({{"a.conf", ""}, {"b.conf", "# x"s + "\0"s + "\n"}});
                        }));
  // The relative mount in a.conf does fail in the joined batch and in that file's own one, but
  // under overwrite setup() asks just b.conf's batch, so the kept failure is not raised.
  const DosboxSetup overwritten =
      readAll({{"a.conf", "[autoexec]\nmount c bbs\n"},
               {"b.conf", "[dosbox]\nautoexec_section=overwrite\n[autoexec]\nmount d /srv/d\n"}});
  EXPECT_EQ(describedWithFiles(overwritten.mounts), "D=/srv/d@b.conf:4");
}

// The POSIX rule asks for a leading "/" and nothing else, so a Windows drive path is relative to
// it. The Windows rule accepts a letter, ":" and a separator, or two leading separators, with "/"
// and "\" equal.
TEST(DosboxConfigTest, AbsolutePaths) {
  EXPECT_TRUE(isAbsolutePosixPath("/srv"));
  EXPECT_FALSE(isAbsolutePosixPath("srv"));
  EXPECT_FALSE(isAbsolutePosixPath("C:\\BBS"));
  for (std::string_view path : {"C:\\", "c:/bbs", "\\\\server\\share", "//server/share"}) {
    EXPECT_TRUE(isAbsoluteWindowsPath(path)) << path;
  }
  // Near misses: a root without a drive, a drive without a root, "C:" with its two characters
  // where three are needed, and a digit in the drive's place.
  for (std::string_view path : {"\\BBS", "C:BBS", "C:", "BBS", "", "1:\\BBS"}) {
    EXPECT_FALSE(isAbsoluteWindowsPath(path)) << path;
  }
}

}  // namespace
}  // namespace kelvato
