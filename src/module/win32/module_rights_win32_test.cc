/*
 * Checks moduleRightsProblem against a table of security descriptors written as SDDL text, so no
 * real files, folders or accounts have to be set up. For each row, two Descriptor objects turn the
 * text into the binary form the function reads, and one Account supplies the runner's SID for the
 * whole table. The returned reason is compared word for word, so rewording a message in the
 * checking code means changing the rows here too. An empty reason means the module may be loaded.
 */
#include "module/win32/module_rights_win32.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvato {
namespace {

// Descriptors as SDDL: O: the owner, D: the access list of (type; flags;
// rights;;; account) entries. BA Administrators, SY SYSTEM, BU Users, AU
// Authenticated Users, WD Everyone; FA all rights, FR/FW/FX read, write,
// execute, GW generic write; OI/CI/IO handed down to files/folders only.
constexpr const wchar_t* kRunner = L"S-1-5-21-1-2-3-1000";
// A macro rather than a constant, because the SID is joined to the literals around it at compile
// time to form one SDDL string.
#define KELVATO_OTHER_USER L"S-1-5-21-1-2-3-1001"
// Must stay equal to the installer SID in the checking code, which accepts this account in an
// access list but not as an owner; the rows cover both.
#define KELVATO_INSTALLER L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"

// An access list that is there but null, which lets anyone do anything
// (SDDL's NO_ACCESS_CONTROL, which not every parser makes so).
constexpr const wchar_t* kNullAccessList = L"O:BA(null access list)";

/// A security descriptor made from SDDL, freed when done with.
class Descriptor {
 public:
  explicit Descriptor(const wchar_t* sddl) {
    // Compares the text, not the pointer. The marker string is not meant for the SDDL parser, so
    // it has to be caught before the conversion below.
    if (sddl == std::wstring_view(kNullAccessList)) {
      descriptor_ = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
      ConvertStringSidToSidW(L"BA", &owner_);
      // The descriptor built here only points at the owner's SID, so owner_ must live as long as
      // it does. Passing TRUE with a null list means "present but null", which grants everything,
      // unlike an empty list, which grants nothing.
      if (!InitializeSecurityDescriptor(descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
          !SetSecurityDescriptorOwner(descriptor_, owner_, FALSE) ||
          !SetSecurityDescriptorDacl(descriptor_, TRUE, nullptr, FALSE)) {
        throw std::runtime_error("no descriptor with a null access list");
      }
    } else if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                     &descriptor_, nullptr)) {
      throw std::runtime_error("bad SDDL in the test");
    }
  }
  // A copy would free the same memory a second time.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    LocalFree(descriptor_);
    // Set only for the null access list; a descriptor converted from SDDL carries its owner within
    // its own block.
    if (owner_ != nullptr) LocalFree(owner_);
  }
  // Still owned by this object: the pointer is good only while the Descriptor lives.
  PSECURITY_DESCRIPTOR get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  PSID owner_ = nullptr;
};

/// The runner's account.
class Account {
 public:
  explicit Account(const wchar_t* text) {
    if (!ConvertStringSidToSidW(text, &sid_)) throw std::runtime_error("bad SID in the test");
  }
  Account(const Account&) = delete;
  Account& operator=(const Account&) = delete;
  ~Account() { LocalFree(sid_); }
  PSID get() const { return sid_; }

 private:
  PSID sid_ = nullptr;
};

// A folder as the installer makes under Program Files, and a file as one
// copied there, or unzipped by a user into a folder of their own.
constexpr const wchar_t* kProgramFolder =
    L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;CI;FA;;"
    L";" KELVATO_INSTALLER L")";
// The Users mask 0x1200a9 shares no bit with the file's write rights, so that entry is passed
// over.
constexpr const wchar_t* kAdministratorsFile = L"O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
// Names the same SID as kRunner, so the full rights in its last entry count as the runner's own.
// It also serves as a folder descriptor.
constexpr const wchar_t* kRunnersFile =
    L"O:S-1-5-21-1-2-3-1000D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;S-1-5-21-1-2-3-1000)";

TEST(ModuleRightsTest, OnlyAFileNoOtherAccountCouldHaveChangedIsLoaded) {
  const struct {
    const char* what;
    const wchar_t* file;
    const wchar_t* folder;
    std::string problem;
  } cases[] = {
      {"installed by an administrator", kAdministratorsFile, kProgramFolder, ""},
      {"unzipped by the runner", kRunnersFile, kRunnersFile, ""},
      {"owned by SYSTEM", L"O:SYD:(A;;FA;;;SY)(A;;FR;;;BU)", kProgramFolder, ""},
      {"owned by another user", L"O:" KELVATO_OTHER_USER L"D:(A;;FA;;;SY)", kProgramFolder,
       "owned by "
       "S-1-5-21-1-2-3-1001"
       ", neither the user running this program, Administrators nor SYSTEM"},
      {"owned by the installer service", L"O:" KELVATO_INSTALLER L"D:(A;;FA;;;SY)", kProgramFolder,
       "owned by S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464, neither the "
       "user running this program, Administrators nor SYSTEM"},
      {"Users may change it", L"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;BU)", kProgramFolder,
       "the file may be changed by Users (S-1-5-32-545)"},
      {"Everyone may write it", L"O:BAD:(A;;FA;;;BA)(A;;FW;;;WD)", kProgramFolder,
       "the file may be changed by Everyone (S-1-1-0)"},
      {"Authenticated Users may append to it", L"O:BAD:(A;;FA;;;BA)(A;;0x4;;;AU)", kProgramFolder,
       "the file may be changed by Authenticated Users (S-1-5-11)"},
      {"another user may write it", L"O:BAD:(A;;FA;;;BA)(A;;GW;;;" KELVATO_OTHER_USER L")",
       kProgramFolder, "the file may be changed by S-1-5-21-1-2-3-1001"},
      {"Users may change its access list", L"O:BAD:(A;;FA;;;BA)(A;;0x40000;;;BU)", kProgramFolder,
       "the file may be changed by Users (S-1-5-32-545)"},
      {"Users may delete it (and put another)", L"O:BAD:(A;;FA;;;BA)(A;;SD;;;BU)", kProgramFolder,
       "the file may be changed by Users (S-1-5-32-545)"},
      {"no access list at all", kNullAccessList, kProgramFolder,
       "the file has no access list, so anyone may change it"},
      {"an entry handed down only", L"O:BAD:(A;;FA;;;BA)(A;OIIO;FA;;;BU)", kProgramFolder, ""},
      {"a denying entry", L"O:BAD:(A;;FA;;;BA)(D;;FA;;;BU)", kProgramFolder, ""},
      {"Users may add files to its folder", kAdministratorsFile,
       L"O:BAD:(A;;FA;;;BA)(A;;0x1200af;;;BU)",
       "its folder may be changed by Users (S-1-5-32-545)"},
      {"Users may remove files from its folder", kAdministratorsFile,
       L"O:BAD:(A;;FA;;;BA)(A;;0x40;;;BU)", "its folder may be changed by Users (S-1-5-32-545)"},
      {"a folder at the root of C: (Authenticated Users modify, handed down)", kAdministratorsFile,
       L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;AU)(A;OICI;0x1200a9;;;BU)",
       "its folder may be changed by Authenticated Users (S-1-5-11)"},
      {"C:\\ itself (Authenticated Users may make folders only)", kAdministratorsFile,
       L"O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x4;;;AU)(A;OICIIO;0x1301bf;;;AU)"
       L"(A;OICI;0x1200a9;;;BU)",
       ""},
      {"a folder Everyone may change", kRunnersFile, L"O:BAD:(A;OICI;FA;;;WD)",
       "its folder may be changed by Everyone (S-1-1-0)"},
      {"a folder without an access list", kRunnersFile, kNullAccessList,
       "its folder has no access list, so anyone may change it"},
  };
  const Account runner(kRunner);
  for (const auto& c : cases) {
    // Named objects keep both descriptors alive through the call below; they are freed before the
    // next row.
    const Descriptor file(c.file);
    const Descriptor folder(c.folder);
    // EXPECT rather than ASSERT, so one failing row does not hide the rest; the row's description
    // tells which one failed.
    EXPECT_EQ(moduleRightsProblem(file.get(), folder.get(), runner.get()), c.problem) << c.what;
  }
}

}  // namespace
}  // namespace kelvato
