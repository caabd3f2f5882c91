#pragma once

#include <windows.h>

#include <vector>

namespace kelvato {

/// What Windows gives a file from the token of the program that makes it.
struct FileCreator {
  PSID user = nullptr;          // the account the token runs as
  PSID defaultOwner = nullptr;  // the owner it gives what it makes (Administrators, elevated)
  PSID primaryGroup = nullptr;  // the group it gives what it makes
  DWORD integrity = 0;          // its mandatory level, a SECURITY_MANDATORY_*_RID
};

/// Whether `owner` is the creator's own: its user or its default owner.
bool isCreatorsOwn(PSID owner, const FileCreator& creator);

/// This process as a FileCreator, read from its token once made.
class RunnerToken {
 public:
  RunnerToken();

  /// False when any of it could not be read; what could not is null (0
  /// for the level) in creator().
  bool known() const { return known_; }
  const FileCreator& creator() const { return creator_; }

 private:
  std::vector<unsigned char> user_;
  std::vector<unsigned char> owner_;
  std::vector<unsigned char> group_;
  std::vector<unsigned char> integrity_;
  FileCreator creator_;
  bool known_ = false;
};

}  // namespace kelvato
