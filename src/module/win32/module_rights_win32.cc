#include "module/win32/module_rights_win32.h"

#include <sddl.h>

#include <string_view>
#include <utility>

namespace kelvato {

namespace {

// What lets another account change a file, or swap one in a folder.
constexpr DWORD kWriteRights = WRITE_DAC | WRITE_OWNER | DELETE | GENERIC_WRITE | GENERIC_ALL;
constexpr DWORD kFileWriteRights = kWriteRights | FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kFolderWriteRights = kWriteRights | FILE_ADD_FILE | FILE_DELETE_CHILD;

/// A well-known account by its SDDL name.
class WellKnown {
 public:
  explicit WellKnown(const wchar_t* name) {
    if (!ConvertStringSidToSidW(name, &sid_)) sid_ = nullptr;
  }
  WellKnown(const WellKnown&) = delete;
  WellKnown& operator=(const WellKnown&) = delete;
  ~WellKnown() {
    if (sid_ != nullptr) LocalFree(sid_);
  }
  bool is(PSID other) const { return sid_ != nullptr && EqualSid(sid_, other); }

 private:
  PSID sid_ = nullptr;
};

/// The runner, Administrators, SYSTEM and the system's installer service
/// (which Windows gives every right on the folders it sets up).
bool trusted(PSID account, PSID runner, bool asOwner) {
  static const WellKnown administrators(L"BA");
  static const WellKnown system(L"SY");
  static const WellKnown installer(
      L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
  if (EqualSid(account, runner) || administrators.is(account) || system.is(account)) return true;
  return !asOwner && installer.is(account);
}

/// `account` for the reason: its SID, with the name of the accounts that
/// are usually the ones.
std::string accountText(PSID account) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(account, &text)) return "an unknown account";
  std::string sid;
  for (const wchar_t* c = text; *c != L'\0'; ++c) sid += static_cast<char>(*c);
  LocalFree(text);
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"S-1-1-0", "Everyone"}, {"S-1-5-11", "Authenticated Users"}, {"S-1-5-32-545", "Users"}};
  for (const auto& [known, name] : kNames) {
    if (sid == known) return std::string(name) + " (" + sid + ")";
  }
  return sid;
}

/// The first account other than the trusted ones that `descriptor`'s
/// access list lets change the object with one of `rights`; why it
/// cannot be told is a problem as well.
std::string writerProblem(PSECURITY_DESCRIPTOR descriptor, PSID runner, DWORD rights,
                          const char* what) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted)) {
    return std::string(what) + " has an unreadable access list";
  }
  if (!present || list == nullptr) {
    return std::string(what) + " has no access list, so anyone may change it";
  }
  for (DWORD i = 0; i < list->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(list, i, &entry)) return std::string(what) + " has an unreadable access list";
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Entries only handed down to what is created inside do not apply here.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
      continue;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    PSID account = &allowed->SidStart;
    if ((allowed->Mask & rights) != 0 && !trusted(account, runner, false)) {
      return std::string(what) + " may be changed by " + accountText(account);
    }
  }
  return {};
}

}  // namespace

std::string moduleRightsProblem(PSECURITY_DESCRIPTOR file, PSECURITY_DESCRIPTOR folder,
                                PSID runner) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(file, &owner, &defaulted) || owner == nullptr) {
    return "the file has no owner";
  }
  if (!trusted(owner, runner, true)) {
    return "owned by " + accountText(owner) +
           ", neither the user running this program, Administrators nor SYSTEM";
  }
  std::string problem = writerProblem(file, runner, kFileWriteRights, "the file");
  if (problem.empty()) problem = writerProblem(folder, runner, kFolderWriteRights, "its folder");
  return problem;
}

}  // namespace kelvato
