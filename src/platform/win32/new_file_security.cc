#include "platform/win32/new_file_security.h"

#include <optional>

#include "platform/win32/security_descriptor.h"

namespace kelvato {

namespace {

/// A mandatory label: its level (a SECURITY_MANDATORY_*_RID) and its
/// policy (no write up, no read up, no execute up).
struct Label {
  DWORD level = 0;
  DWORD policy = 0;
  friend bool operator==(const Label&, const Label&) = default;
};

/// The label of `descriptor` that applies to the object itself or, with
/// `toFiles`, the one it hands down to the files made in it, into `label`
/// (nothing when there is none); false when its list cannot be read.
bool readLabel(PSECURITY_DESCRIPTOR descriptor, bool toFiles, std::optional<Label>& label) {
  label.reset();
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  if (!GetSecurityDescriptorSacl(descriptor, &present, &list, &defaulted)) return false;
  if (!present || list == nullptr) return true;
  for (DWORD i = 0; i < list->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(list, i, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE) continue;
    const bool applies = toFiles ? (header->AceFlags & OBJECT_INHERIT_ACE) != 0
                                 : (header->AceFlags & INHERIT_ONLY_ACE) == 0;
    if (!applies) continue;
    auto* labelEntry = static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(entry);
    const PSID level = &labelEntry->SidStart;
    if (!IsValidSid(level) || *GetSidSubAuthorityCount(level) == 0) return false;
    label =
        Label{*GetSidSubAuthority(level, *GetSidSubAuthorityCount(level) - 1u), labelEntry->Mask};
    return true;
  }
  return true;
}

}  // namespace

bool hasNewFileSecurity(PSECURITY_DESCRIPTOR file, PSECURITY_DESCRIPTOR folder,
                        const FileCreator& creator) {
  // Below medium, Windows labels what the creator makes with its own level.
  if (creator.primaryGroup == nullptr || creator.integrity < SECURITY_MANDATORY_MEDIUM_RID) {
    return false;
  }
  PSID owner = nullptr;
  PSID group = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(file, &owner, &defaulted) || !isCreatorsOwn(owner, creator)) {
    return false;
  }
  if (!GetSecurityDescriptorGroup(file, &group, &defaulted) || group == nullptr ||
      !EqualSid(group, creator.primaryGroup)) {
    return false;
  }
  std::optional<Label> has;
  std::optional<Label> handedDown;
  if (!readLabel(file, false, has) || !readLabel(folder, true, handedDown)) return false;
  if (handedDown && handedDown->level > creator.integrity) return false;
  return has == handedDown;
}

bool hasRunnersNewFileSecurity(HANDLE file, HANDLE folder) {
  DWORD flags = 0;
  if (!GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
    return false;
  }
  if ((flags & FILE_PERSISTENT_ACLS) == 0) return true;
  const SecurityDescriptor fileSecurity = securityOf(
      file, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION);
  const SecurityDescriptor folderSecurity = securityOf(folder, LABEL_SECURITY_INFORMATION);
  const RunnerToken runner;
  return fileSecurity && folderSecurity && runner.known() &&
         hasNewFileSecurity(fileSecurity.get(), folderSecurity.get(), runner.creator());
}

}  // namespace kelvato
