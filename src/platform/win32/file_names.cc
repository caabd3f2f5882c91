#include "platform/win32/file_names.h"

#include "base/failure.h"
#include "platform/common/nuls_shown.h"
#include "platform/win32/device_names.h"
#include "platform/win32/system_reason.h"
#include "platform/win32/wide_text.h"

namespace kelvato {

namespace {

constexpr std::string_view kDeviceRefused = "a device name, never a file of the board";

std::size_t lastSeparator(std::wstring_view path) { return path.find_last_of(L"\\/"); }

std::string notFoundWords(const FileNames& names) {
  return names.notFound != nullptr ? (*names.notFound)(names) : std::string();
}

}  // namespace

std::string describe(const FileNames& names) {
  std::string named;
  if (names.dos.empty() && names.host) {
    named = withNulsShown(cp437FromWide(*names.host));  // a file of the host's own
  } else {
    named = withNulsShown(names.dos);
    if (names.host) named += " (" + withNulsShown(cp437FromWide(*names.host)) + ")";
  }
  if (names.role.empty() || named.empty()) return names.role + named;
  return names.role + " " + named;
}

void raiseFileProblem(const FileNames& names, std::string_view operation, std::string_view reason) {
  raiseFailure(FailureKind::kIo,
               describe(names) + ": " + std::string(operation) + ": " + std::string(reason));
}

void raiseFileError(const FileNames& names, std::string_view operation, DWORD error) {
  const bool notThere = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  raiseFileProblem(names, operation, systemReason(error) + (notThere ? notFoundWords(names) : ""));
}

const std::wstring& pathToOpen(const FileNames& names) {
  if (!names.host && !names.unreachable.empty()) {
    raiseFileProblem(names, "open", names.unreachable + notFoundWords(names));
  }
  if (!names.host) raiseFileError(names, "open", ERROR_FILE_NOT_FOUND);
  if (namesDevice(*names.host)) raiseFileProblem(names, "open", kDeviceRefused);
  return *names.host;
}

std::wstring_view baseName(std::wstring_view path) {
  const std::size_t slash = lastSeparator(path);
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

std::wstring siblingPath(std::wstring_view path, std::wstring_view name) {
  const std::size_t slash = lastSeparator(path);
  return slash == std::wstring_view::npos
             ? std::wstring(name)
             : std::wstring(path.substr(0, slash + 1)) + std::wstring(name);
}

}  // namespace kelvato
