/*
 * Checks the decision to leave a file untouched at three levels: owner, group and label compared
 * over descriptors written as SDDL, attributes compared as bare bit masks, and the whole question
 * asked about real files in a scratch folder. The first two walk tables without touching a disk,
 * so they can try users and integrity levels the test process does not have. The last builds an
 * Area, changes it or holds its files open, and asks about the list and the backup separately,
 * since one change can count differently for each.
 */
#include "platform/win32/leave_alone.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/win32/file_information.h"
#include "platform/win32/new_file_security.h"
#include "platform/win32/replacement_attributes.h"
#include "platform/win32/scratch_folder.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace kelvato {
namespace {

using win32_test::ScratchFolder;

// --- The security a new file gets, over descriptors as SDDL ----------------

// O: the owner, G: the group, D: the access list, S: the label: (ML; flags;
// policy;;; level), NW/NR no write up/no read up, LW/ME/HI low, medium,
// high; OI/CI/IO handed down to files/folders only, ID inherited.
#define KELVATO_RUNNER L"S-1-5-21-1-2-3-1000"
#define KELVATO_OTHER_USER L"S-1-5-21-1-2-3-1001"
#define KELVATO_GROUP L"S-1-5-21-1-2-3-513"

/// A security descriptor made from SDDL, freed when done with.
class Descriptor {
 public:
  // Throws because a fatal gtest assertion cannot be used in a constructor. A mistyped row then
  // fails the test instead of going on with a null descriptor.
  explicit Descriptor(const wchar_t* sddl) {
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_,
                                                              nullptr)) {
      throw std::runtime_error("bad SDDL in the test");
    }
  }
  // The block has one owner: a copy would free the same memory a second time.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // The conversion allocates with LocalAlloc, so LocalFree is its match. When the constructor
  // throws, this does not run, and there is nothing to free.
  ~Descriptor() { LocalFree(descriptor_); }
  PSECURITY_DESCRIPTOR get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

/// A SID made from its text, freed when done with.
class Sid {
 public:
  // Takes the full S-1-... form as well as a two-letter SDDL alias such as BA, both of which
  // ConvertStringSidToSidW understands.
  explicit Sid(const wchar_t* text) {
    if (!ConvertStringSidToSidW(text, &sid_)) throw std::runtime_error("bad SID in the test");
  }
  Sid(const Sid&) = delete;
  Sid& operator=(const Sid&) = delete;
  ~Sid() { LocalFree(sid_); }
  PSID get() const { return sid_; }

 private:
  PSID sid_ = nullptr;
};

// kPlain runs at medium integrity with its own user as default owner, kElevated at high with
// Administrators as default owner. kLowIntegrity differs from kPlain in its level alone.
enum class Runner { kPlain, kElevated, kLowIntegrity };

// Hands on the raw pointers of the three Sid objects, so these must stay alive for as long as the
// creator is used.
FileCreator creatorFor(Runner runner, const Sid& user, const Sid& administrators,
                       const Sid& group) {
  FileCreator creator{user.get(), user.get(), group.get(), SECURITY_MANDATORY_MEDIUM_RID};
  // The user stays the same and only the default owner changes, so the elevated rows can expect a
  // yes for a file owned by either of the two.
  if (runner == Runner::kElevated) {
    creator.defaultOwner = administrators.get();
    creator.integrity = SECURITY_MANDATORY_HIGH_RID;
  }
  if (runner == Runner::kLowIntegrity) creator.integrity = SECURITY_MANDATORY_LOW_RID;
  return creator;
}

// Has no S: part and so hands down no label: under this folder a file passes only when no label
// applies to the file itself.
constexpr const wchar_t* kFolder = L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;" KELVATO_RUNNER L")";
// Has to be a macro: rows append their own S: part by writing another literal after it, which the
// language joins for literals but not for constants.
#define KELVATO_RUNNERS_FILE \
  L"O:" KELVATO_RUNNER L"G:" KELVATO_GROUP L"D:(A;;FA;;;" KELVATO_RUNNER L")"

// A label matches only in level and policy together. In the row with another policy, both sides
// are low, but NWNR gives the file a mask of 3 and NW gives the folder's a mask of 1, so the
// answer is no. The ID flag plays no part: for the file, readLabel skips only inherit-only
// entries, and for the folder it wants OI, which is why a CI entry alone counts as no label.
TEST(NewFileSecurityTest, OwnerGroupAndLabelAreWhatANewFileWouldGet) {
  const struct {
    const char* what;
    const wchar_t* file;
    const wchar_t* folder;
    Runner runner;
    bool asNew;
  } cases[] = {
      {"the runner's own", KELVATO_RUNNERS_FILE, kFolder, Runner::kPlain, true},
      {"another access list, which ReplaceFileW keeps",
       L"O:" KELVATO_RUNNER L"G:" KELVATO_GROUP L"D:(A;;FA;;;WD)(D;;FW;;;BU)", kFolder,
       Runner::kPlain, true},
      {"owned by another user", L"O:" KELVATO_OTHER_USER L"G:" KELVATO_GROUP L"D:(A;;FA;;;WD)",
       kFolder, Runner::kPlain, false},
      {"owned by Administrators, the runner not elevated",
       L"O:BAG:" KELVATO_GROUP L"D:(A;;FA;;;WD)", kFolder, Runner::kPlain, false},
      {"owned by Administrators, the elevated runner's default owner",
       L"O:BAG:" KELVATO_GROUP L"D:(A;;FA;;;WD)", kFolder, Runner::kElevated, true},
      {"owned by the elevated runner's own user", KELVATO_RUNNERS_FILE, kFolder, Runner::kElevated,
       true},
      {"another group", L"O:" KELVATO_RUNNER L"G:BUD:(A;;FA;;;WD)", kFolder, Runner::kPlain, false},
      {"no owner", L"G:" KELVATO_GROUP L"D:(A;;FA;;;WD)", kFolder, Runner::kPlain, false},
      {"no group", L"O:" KELVATO_RUNNER L"D:(A;;FA;;;WD)", kFolder, Runner::kPlain, false},
      {"a runner below medium integrity labels what it makes", KELVATO_RUNNERS_FILE, kFolder,
       Runner::kLowIntegrity, false},
      {"labelled low, the folder hands down no label", KELVATO_RUNNERS_FILE L"S:(ML;;NW;;;LW)",
       kFolder, Runner::kPlain, false},
      {"labelled low as the folder hands down to files", KELVATO_RUNNERS_FILE L"S:(ML;ID;NW;;;LW)",
       L"O:BAD:(A;OICI;FA;;;WD)S:(ML;OICI;NW;;;LW)", Runner::kPlain, true},
      {"the folder hands down low, the file has none", KELVATO_RUNNERS_FILE,
       L"O:BAD:(A;OICI;FA;;;WD)S:(ML;OICI;NW;;;LW)", Runner::kPlain, false},
      {"the same level under another policy", KELVATO_RUNNERS_FILE L"S:(ML;ID;NWNR;;;LW)",
       L"O:BAD:(A;OICI;FA;;;WD)S:(ML;OI;NW;;;LW)", Runner::kPlain, false},
      {"the folder hands down low to folders only", KELVATO_RUNNERS_FILE,
       L"O:BAD:(A;OICI;FA;;;WD)S:(ML;CI;NW;;;LW)", Runner::kPlain, true},
      {"the folder's own label, handed down to nothing", KELVATO_RUNNERS_FILE,
       L"O:BAD:(A;OICI;FA;;;WD)S:(ML;;NW;;;LW)", Runner::kPlain, true},
      {"the file's label for what it would hold only", KELVATO_RUNNERS_FILE L"S:(ML;OIIO;NW;;;LW)",
       kFolder, Runner::kPlain, true},
      {"the folder hands down high, the runner is medium",
       KELVATO_RUNNERS_FILE L"S:(ML;ID;NW;;;HI)", L"O:BAD:(A;OICI;FA;;;WD)S:(ML;OI;NW;;;HI)",
       Runner::kPlain, false},
      {"the folder hands down high, the runner is high", KELVATO_RUNNERS_FILE L"S:(ML;ID;NW;;;HI)",
       L"O:BAD:(A;OICI;FA;;;WD)S:(ML;OI;NW;;;HI)", Runner::kElevated, true},
  };
  const Sid user(KELVATO_RUNNER);
  const Sid administrators(L"BA");
  const Sid group(KELVATO_GROUP);
  for (const auto& c : cases) {
    const Descriptor file(c.file);
    const Descriptor folder(c.folder);
    // A label handed down from above the creator's level says no even where both labels agree.
    // With the folder handing down high (0x3000), the medium runner (0x2000) gets false for a file
    // labelled high, and the elevated runner (0x3000) gets true for the same file.
    EXPECT_EQ(hasNewFileSecurity(file.get(), folder.get(),
                                 creatorFor(c.runner, user, administrators, group)),
              c.asNew)
        << c.what;
  }
}

// --- The attributes a replacement ends with --------------------------------

TEST(ReplacementAttributesTest, OnlyWhatTheModelGivesAndNoneANewFileNeverHas) {
  constexpr DWORD kHidden = FILE_ATTRIBUTE_HIDDEN;
  constexpr DWORD kArchive = FILE_ATTRIBUTE_ARCHIVE;
  constexpr DWORD kNormal = FILE_ATTRIBUTE_NORMAL;
  // The rows fall into three groups: bits that must equal the model's (hidden, system, not
  // indexed), bits that make no difference (archive, normal, compressed, encrypted), and bits that
  // always say no, whatever the model has. So kArchive against kNormal passes, while kHidden |
  // kArchive against kNormal fails on the hidden bit alone.
  const struct {
    const char* what;
    DWORD attributes;
    DWORD given;
    bool same;
  } cases[] = {
      {"a plain file", kArchive, kNormal, true},
      {"a plain file whose archive bit a backup cleared", kNormal, kArchive, true},
      {"hidden as the model", kHidden | kArchive, kHidden | kArchive, true},
      {"hidden, the model is not", kHidden | kArchive, kNormal, false},
      {"not hidden, the model is", kArchive, kHidden, false},
      {"hidden and system, the model only hidden", kHidden | FILE_ATTRIBUTE_SYSTEM, kHidden, false},
      {"kept out of the index as the model", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, true},
      {"kept out of the index, the model is not", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, kNormal,
       false},
      {"compressed, which ReplaceFileW keeps", kArchive | FILE_ATTRIBUTE_COMPRESSED, kNormal, true},
      {"encrypted, which ReplaceFileW keeps", kArchive | FILE_ATTRIBUTE_ENCRYPTED, kNormal, true},
      {"read-only", kArchive | FILE_ATTRIBUTE_READONLY, kNormal, false},
      {"read-only, however the model is", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY, false},
      {"temporary", kArchive | FILE_ATTRIBUTE_TEMPORARY, kNormal, false},
      {"sparse", kArchive | FILE_ATTRIBUTE_SPARSE_FILE, kNormal, false},
      {"offline", kArchive | FILE_ATTRIBUTE_OFFLINE, kNormal, false},
      {"a reparse point", kArchive | FILE_ATTRIBUTE_REPARSE_POINT, kNormal, false},
      {"a folder", FILE_ATTRIBUTE_DIRECTORY, kNormal, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hasAttributesOfReplacement(c.attributes, c.given), c.same) << c.what;
  }
}

// --- Real files, as the host asks about them -------------------------------

/// A folder of the scratch folder's, with a list and its backup of the
/// same bytes in it, as the run leaves them.
class Area {
 public:
  // Each Area in one scratch folder needs a name of its own. path_ is set before the body runs,
  // which write relies on, and the folder has to exist before the first write, because an ofstream
  // that cannot open its file reports nothing here.
  Area(const ScratchFolder& scratch, const std::wstring& name) : path_(scratch / name) {
    scratch.makeFolder(name);
    write(L"SFFILES.BBS", "list\r\n");
    write(L"SFFILES.BAK", "list\r\n");
  }

  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }
  // The wide path is built from the DOS name as spelled, so asking for another case of a name
  // really passes that spelling on to the code under test.
  FileNames names(const std::string& dos) const { return {dos, *this / wideFromCp437(dos)}; }
  // Binary mode keeps the line ends as given; text mode would turn each \n into \r\n and store
  // \r\r\n.
  void write(const std::wstring& name, const std::string& content) const {
    std::ofstream(std::filesystem::path(*this / name), std::ios::binary) << content;
  }
  // A failed ASSERT_TRUE returns from this helper only. The test is marked as failed, but the
  // caller goes on.
  void setAttributes(const std::wstring& name, DWORD attributes) const {
    ASSERT_TRUE(SetFileAttributesW((*this / name).c_str(), attributes));
  }
  // The file has to go first, since CreateDirectoryW fails where the name is already taken.
  void replaceByFolder(const std::wstring& name) const {
    ASSERT_TRUE(DeleteFileW((*this / name).c_str()));
    ASSERT_TRUE(CreateDirectoryW((*this / name).c_str(), nullptr));
  }

  // The list is its own model for the attributes, so a hidden list still gets a yes, and only
  // attributes refused under every model can turn it down.
  bool listMayBeLeft() const {
    return win32MayLeaveAlone(names("SFFILES.BBS"), names("SFFILES.BBS"), ReplaceTarget::kList);
  }
  // The model is the list, not the backup itself, so hiding just one of the two is enough for a
  // no.
  bool backupMayBeLeft(const std::string& as = "SFFILES.BAK") const {
    return win32MayLeaveAlone(names(as), names("SFFILES.BBS"), ReplaceTarget::kBackup);
  }

  /// Every entry with its stamp: what asking must not change.
  std::map<std::wstring, std::optional<FileStamp>> everything() const {
    // Keyed by name, so the order in which the folder is listed does not matter, and an entry
    // added, removed or stamped anew makes two snapshots differ.
    std::map<std::wstring, std::optional<FileStamp>> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      found[entry.path().filename().wstring()] = stampAt(entry.path().wstring());
    }
    return found;
  }

 private:
  std::wstring path_;
};

TEST(LeaveAloneTest, AListAndBackupAsAReplacementWouldMakeThemMayBeLeft) {
  const ScratchFolder scratch;
  const Area area(scratch, L"area");
  const auto before = area.everything();
  EXPECT_TRUE(area.listMayBeLeft());
  EXPECT_TRUE(area.backupMayBeLeft());
  // backupDestination takes over the folder's own spelling, so the lower-case name reaches the
  // same file.
  EXPECT_TRUE(area.backupMayBeLeft("sffiles.bak")) << "as the run spells it";
  EXPECT_EQ(area.everything(), before) << "only asked";
}

// Where a replacement would refuse, fail, or give the file something it
// has not, the file is written anew as always.
TEST(LeaveAloneTest, WhatAReplacementWouldChangeOrRefuseSaysNo) {
  const struct {
    const char* what;
    // Runs on a fresh Area before either question is asked; `list` and `backup` are the answers
    // then expected.
    std::function<void(const Area&)> arrange;
    bool list;
    bool backup;
  } cases[] = {
      {"missing",
       [](const Area& area) {
         ASSERT_TRUE(DeleteFileW((area / L"SFFILES.BBS").c_str()));
         ASSERT_TRUE(DeleteFileW((area / L"SFFILES.BAK").c_str()));
       },
       false, false},
      {"folders at their names",
       [](const Area& area) {
         // A folder's standing is kOther, so mayLeaveAlone says no before it gets to
         // openAsReplaced.
         area.replaceByFolder(L"SFFILES.BBS");
         area.replaceByFolder(L"SFFILES.BAK");
       },
       false, false},
      {"read-only",
       [](const Area& area) {
         // Windows refuses GENERIC_WRITE on a read-only file, so the no already comes from the
         // open, before attributes are compared.
         area.setAttributes(L"SFFILES.BBS", FILE_ATTRIBUTE_READONLY);
         area.setAttributes(L"SFFILES.BAK", FILE_ATTRIBUTE_READONLY);
       },
       false, false},
      {"a hidden backup of a plain list",
       [](const Area& area) { area.setAttributes(L"SFFILES.BAK", FILE_ATTRIBUTE_HIDDEN); }, true,
       false},
      {"a plain backup of a hidden list",
       [](const Area& area) { area.setAttributes(L"SFFILES.BBS", FILE_ATTRIBUTE_HIDDEN); }, true,
       false},
      {"both hidden",
       [](const Area& area) {
         area.setAttributes(L"SFFILES.BBS", FILE_ATTRIBUTE_HIDDEN);
         area.setAttributes(L"SFFILES.BAK", FILE_ATTRIBUTE_HIDDEN);
       },
       true, true},
      // The list goes in place, for every name; the backup's name would get
      // a file of its own.
      {"both with other names",
       [](const Area& area) {
         // Both files now have a link count of 2. listDestination notes a refusal for the list,
         // but mayLeaveAlone looks only at the standing and applies the count to backups alone.
         ASSERT_TRUE(CreateHardLinkW((area / L"OTHER.BBS").c_str(), (area / L"SFFILES.BBS").c_str(),
                                     nullptr));
         ASSERT_TRUE(CreateHardLinkW((area / L"OTHER.BAK").c_str(), (area / L"SFFILES.BAK").c_str(),
                                     nullptr));
       },
       true, false},
      // Left alone, the backup would be the list itself, emptied with it by
      // a write in place that fails.
      {"a backup that is a second name of the list",
       [](const Area& area) {
         // CreateHardLinkW does not replace an existing name, so the old backup has to be removed
         // first.
         ASSERT_TRUE(DeleteFileW((area / L"SFFILES.BAK").c_str()));
         ASSERT_TRUE(CreateHardLinkW((area / L"SFFILES.BAK").c_str(),
                                     (area / L"SFFILES.BBS").c_str(), nullptr));
       },
       true, false},
  };
  const ScratchFolder scratch;
  // Numbers the folders area0, area1 and so on, so that one row's links, attributes and missing
  // files cannot reach the next.
  int made = 0;
  for (const auto& c : cases) {
    const Area area(scratch, L"area" + std::to_wstring(made++));
    c.arrange(area);
    EXPECT_EQ(area.listMayBeLeft(), c.list) << c.what;
    EXPECT_EQ(area.backupMayBeLeft(), c.backup) << c.what;
  }
  // Supplies an ordinary list as the model, which leaves the names asked about as the reason for a
  // no.
  const Area area(scratch, L"names");
  EXPECT_FALSE(
      win32MayLeaveAlone({"NUL", L"NUL"}, area.names("SFFILES.BBS"), ReplaceTarget::kBackup));
  // Without a host path the question ends at its first check, and nothing is opened.
  EXPECT_FALSE(win32MayLeaveAlone({"C:\\A\\0B", std::nullopt}, area.names("SFFILES.BBS"),
                                  ReplaceTarget::kList));
}

// Another program's hold on the file: where it would make the commit count
// the list as changed (writing it), or keep the replacement or the
// in-place write from going through (not sharing removal or writing), the
// file is not left alone; a reader that shares everything is no matter.
TEST(LeaveAloneTest, AFileHeldOpenByAnotherProgram) {
  // Windows checks sharing both ways: each open must share what the other asks for. openAsReplaced
  // asks to read, write and delete, and shares reading and deletion. A writer therefore fails
  // against its share mode even when sharing everything, and a reader that does not share deletion
  // fails against its DELETE access.
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const struct {
    const char* what;
    DWORD access;
    DWORD share;
    bool leftAlone;
  } holders[] = {
      {"a reader sharing everything", GENERIC_READ, all, true},
      {"a writer sharing everything", GENERIC_READ | GENERIC_WRITE, all, false},
      {"a reader sharing reading and writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
       false},
      {"a reader sharing reading only", GENERIC_READ, FILE_SHARE_READ, false},
  };
  const ScratchFolder scratch;
  // One Area serves every row, since a hold leaves nothing behind once its handle is closed.
  const Area area(scratch, L"area");
  for (const auto& holder : holders) {
    for (const wchar_t* held : {L"SFFILES.BBS", L"SFFILES.BAK"}) {
      // Lives for one pass of the inner loop only; a handle kept longer would decide the answers
      // of later rows too.
      const UniqueHandle other(CreateFileW((area / held).c_str(), holder.access, holder.share,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(other.valid()) << holder.what;
      // The view compares the characters; comparing `held` with the literal directly would compare
      // pointers.
      const bool isList = std::wstring_view(held) == L"SFFILES.BBS";
      EXPECT_EQ(isList ? area.listMayBeLeft() : area.backupMayBeLeft(), holder.leftAlone)
          << holder.what << (isList ? ", the list" : ", the backup");
    }
  }
}

}  // namespace
}  // namespace kelvato
