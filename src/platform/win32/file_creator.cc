/*
 * Reads from the process token, once, who will own, group and label the files it makes, and tells
 * whether an owner is one of its own. RunnerToken keeps the raw answers in its vectors and points
 * creator_ into them, so the SIDs are valid only while those vectors keep their storage.
 */
#include "platform/win32/file_creator.h"

#include "platform/win32/unique_handle.h"

namespace kelvato {

namespace {

/// What GetTokenInformation says of `token` for `kind`; empty when it cannot.
std::vector<unsigned char> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
  DWORD size = 0;
  // Asked without a buffer, the call fails but tells the size needed; 0 means there is no answer
  // to fetch.
  GetTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size)) return {};
  return buffer;
}

/// The last sub-authority of `sid`: the RID of a mandatory level.
DWORD lastSubAuthority(PSID sid) {
  const UCHAR count = *GetSidSubAuthorityCount(sid);
  // The index counts from 0: S-1-16-8192 has one sub-authority, so index 0 gives 8192, the medium
  // level.
  return count == 0 ? 0 : *GetSidSubAuthority(sid, count - 1u);
}

}  // namespace

bool isCreatorsOwn(PSID owner, const FileCreator& creator) {
  return owner != nullptr &&
         ((creator.user != nullptr && EqualSid(owner, creator.user)) ||
          (creator.defaultOwner != nullptr && EqualSid(owner, creator.defaultOwner)));
}

RunnerToken::RunnerToken() {
  HANDLE opened = nullptr;
  // Without the token, creator_ keeps its defaults and known_ stays false.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return;
  const UniqueHandle token(opened);
  user_ = tokenInformation(token.get(), TokenUser);
  owner_ = tokenInformation(token.get(), TokenOwner);
  group_ = tokenInformation(token.get(), TokenPrimaryGroup);
  integrity_ = tokenInformation(token.get(), TokenIntegrityLevel);
  if (!user_.empty()) creator_.user = reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid;
  if (!owner_.empty()) {
    creator_.defaultOwner = reinterpret_cast<const TOKEN_OWNER*>(owner_.data())->Owner;
  }
  if (!group_.empty()) {
    creator_.primaryGroup =
        reinterpret_cast<const TOKEN_PRIMARY_GROUP*>(group_.data())->PrimaryGroup;
  }
  if (!integrity_.empty()) {
    creator_.integrity = lastSubAuthority(
        reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(integrity_.data())->Label.Sid);
  }
  known_ = !user_.empty() && !owner_.empty() && !group_.empty() && !integrity_.empty();
}

}  // namespace kelvato
