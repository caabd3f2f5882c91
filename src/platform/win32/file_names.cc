#include "platform/win32/file_names.h"

#include "platform/win32/device_names.h"
#include "platform/win32/system_reason.h"
#include "platform/win32/wide_text.h"

namespace kelvato {

namespace {

std::size_t lastSeparator(std::wstring_view path) { return path.find_last_of(L"\\/"); }

}  // namespace

std::string HostPathTraits<std::wstring>::text(const std::wstring& path) {
  return cp437FromWide(path);
}

std::string HostPathTraits<std::wstring>::missingReason() {
  return systemReason(ERROR_FILE_NOT_FOUND);
}

std::string_view HostPathTraits<std::wstring>::refusal(const std::wstring& path) {
  return namesDevice(path) ? "a device name, never a file of the board" : "";
}

void raiseLastError(const FileNames& names, std::string_view operation, DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    raiseNotThere(names, operation, systemReason(error));
  }
  raiseIo(names, operation, systemReason(error));
}

std::wstring_view baseName(std::wstring_view path) {
  const std::size_t slash = lastSeparator(path);
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

std::wstring siblingPath(std::wstring_view path, std::wstring_view name) {
  // The separator stays with the folder: C:\SF\A.BBS and B.BAK give C:\SF\B.BAK, and an empty name
  // gives C:\SF\.
  const std::size_t slash = lastSeparator(path);
  return slash == std::wstring_view::npos
             ? std::wstring(name)
             : std::wstring(path.substr(0, slash + 1)) + std::wstring(name);
}

}  // namespace kelvato
