#include "platform/win32/interrupted_rewrite.h"

#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "platform/common/ready_mark.h"
#include "platform/common/temporary_names.h"
#include "platform/win32/device_names.h"
#include "platform/win32/file_information.h"
#include "platform/win32/held_file.h"
#include "platform/win32/leftover_temporaries.h"
#include "platform/win32/replace_destination.h"
#include "platform/win32/runner_files.h"
#include "platform/win32/write_over.h"

namespace kelvato {

namespace {

constexpr int kNameTries = 8;
constexpr const char* kReadyRole = "the ready new list";

/// What the trailer of the mark open at `mark` binds it to; nothing for a
/// mark without one.
std::optional<ReadyMarkBinding> bindingOf(HANDLE mark, const FileNames& names) {
  const std::uint64_t size = sizeOfOpenFile(mark, names);
  if (size < kReadyMarkTrailerSize) return std::nullopt;
  std::string trailer(kReadyMarkTrailerSize, '\0');
  if (readAtOffset(mark, names, size - kReadyMarkTrailerSize, trailer.data(), trailer.size()) !=
      trailer.size()) {
    return std::nullopt;
  }
  return readyMarkBinding(trailer, size);
}

/// Keeps a mark whose list was written since under a name the sysop sees,
/// its trailer cut off, so its bytes are the new list that run had made.
void setAside(HANDLE mark, const FileNames& markNames,
              const std::optional<ReadyMarkBinding>& binding, const FileNames& list,
              HostNotices& notices) {
  if (binding) cutTo(mark, markNames, binding->contentSize);
  for (int attempt = 0;; ++attempt) {
    const std::wstring kept = siblingPath(*list.host, unfinishedNameFor(baseName(*list.host)));
    const DWORD error = renameOpenFile(mark, kept);
    if (error == 0) {
      notices.add(describe(list) +
                  ": written since a run was killed while rewriting it, so left as it now is; "
                  "the new list that run had made is kept as " +
                  describe(FileNames{.dos = "", .host = kept}));
      return;
    }
    if ((error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) || attempt == kNameTries) {
      raiseLastError({.dos = markNames.dos, .host = kept, .role = kReadyRole}, "set aside", error);
    }
  }
}

/// The mark open at `mark` under the name of the list that is gone, as the
/// mark spells it.
InterruptedRewrite putInPlace(HANDLE mark, const FileNames& markNames,
                              const std::optional<ReadyMarkBinding>& binding,
                              const std::wstring& listPath) {
  const std::optional<std::wstring> listName = nameOfReadyMark(baseName(*markNames.host));
  if (!listName) return InterruptedRewrite::kNone;
  if (binding) cutTo(mark, markNames, binding->contentSize);
  if (const DWORD error = renameOpenFile(mark, siblingPath(listPath, *listName))) {
    raiseLastError(markNames, "put in place", error);
  }
  return InterruptedRewrite::kFinished;
}

}  // namespace

InterruptedRewrite finishWin32InterruptedRewrite(const FileNames& names, HostNotices& notices) {
  // A path that names no file, or a link that leads nowhere: the list's
  // own open says why.
  if (!names.host || namesDevice(*names.host)) return InterruptedRewrite::kNone;
  Destination destination;
  try {
    destination = listDestination(names, *names.host);
  } catch (const Failure&) {
    return InterruptedRewrite::kNone;
  }
  // A list that comes out the same is never replaced, so what a run
  // stopped while writing it left is removed here.
  const std::vector<std::wstring> marks = removeLeftoverTemporaries(destination.path);
  if (marks.empty() || destination.standing == Standing::kOther) return InterruptedRewrite::kNone;
  const FileNames markNames{.dos = names.dos, .host = marks.front(), .role = kReadyRole};
  // Held from here on, so no other run judges it meanwhile.
  const UniqueHandle mark = openHeld(marks.front());
  if (!mark.valid()) {
    return GetLastError() == ERROR_SHARING_VIOLATION ? InterruptedRewrite::kInProgress
                                                     : InterruptedRewrite::kNone;
  }
  if (!isRunnersOwnFile(mark.get())) return InterruptedRewrite::kNone;  // swapped in between
  // Older marks go before the newest, so none outlives it to be taken for
  // the list's content later.
  const auto removeOlder = [&] {
    for (std::size_t i = 1; i < marks.size(); ++i) removeWhenRunners(marks[i]);
  };
  const std::optional<ReadyMarkBinding> binding = bindingOf(mark.get(), markNames);
  if (destination.standing == Standing::kNothing) {
    removeOlder();
    return putInPlace(mark.get(), markNames, binding, destination.path);
  }
  const FileNames list{.dos = names.dos, .host = destination.path};
  UniqueHandle opened = tryOpenToWriteOver(destination.path);
  if (!opened.valid()) {
    return GetLastError() == ERROR_SHARING_VIOLATION ? InterruptedRewrite::kInProgress
                                                     : InterruptedRewrite::kNone;
  }
  const std::optional<FileStamp> now = stampOf(opened.get());
  if (!now) return InterruptedRewrite::kNone;
  const bool begins = binding && now->size <= binding->contentSize &&
                      sameBeginning(opened.get(), mark.get(), now->size);
  if (!binding || !mayFinishFromMark(*binding, *now, begins)) {
    setAside(mark.get(), markNames, binding, list, notices);
    removeOlder();
    return InterruptedRewrite::kSetAside;
  }
  fillFrom(opened.get(), list, mark.get(), markNames, binding->contentSize);
  if (!opened.close()) raiseLastError(list, "close", GetLastError());
  removeOlder();
  if (const DWORD error = removeOpenFile(mark.get())) raiseLastError(markNames, "remove", error);
  return InterruptedRewrite::kFinished;
}

}  // namespace kelvato
