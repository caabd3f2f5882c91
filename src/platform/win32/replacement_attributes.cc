/*
 * Chooses the attributes for a new replacement file and later judges whether an existing file
 * already matches them. Both work from the same masks, so a bit added to the copied ones is also
 * compared unless it is taken out.
 */
#include "platform/win32/replacement_attributes.h"

namespace kelvato {

namespace {

// What a replacement takes from its model: what the board may have set on
// purpose.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kCompared = kCopiedAttributes & ~FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kKeptByReplaceFile = FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED;
constexpr DWORD kOfAnyReplacement = kCopiedAttributes | kKeptByReplaceFile | FILE_ATTRIBUTE_NORMAL;

}  // namespace

DWORD attributesForReplacement(const FileNames& model) {
  if (!model.host) return FILE_ATTRIBUTE_NORMAL;
  const DWORD attributes = GetFileAttributesW(model.host->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FILE_ATTRIBUTE_NORMAL;
  const DWORD copied = attributes & kCopiedAttributes;
  return copied != 0 ? copied : FILE_ATTRIBUTE_NORMAL;
}

bool hasAttributesOfReplacement(DWORD attributes, DWORD given) {
  // With `given` hidden, hidden plus archive passes, since archive is masked out; hidden plus
  // read-only fails the first test.
  return (attributes & ~kOfAnyReplacement) == 0 && (attributes & kCompared) == (given & kCompared);
}

}  // namespace kelvato
