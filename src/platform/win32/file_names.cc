#include "platform/win32/file_names.h"

#include "base/failure.h"
#include "platform/win32/device_names.h"
#include "platform/win32/system_reason.h"
#include "platform/win32/wide_text.h"

namespace kelvato {

namespace {
constexpr std::string_view kDeviceRefused = "a device name, never a file of the board";
}

std::string describe(const FileNames& names) {
  return names.host ? names.dos + " (" + cp437FromWide(*names.host) + ")" : names.dos;
}

void raiseFileProblem(const FileNames& names, std::string_view operation, std::string_view reason) {
  raiseFailure(FailureKind::kIo,
               describe(names) + ": " + std::string(operation) + ": " + std::string(reason));
}

void raiseFileError(const FileNames& names, std::string_view operation, DWORD error) {
  raiseFileProblem(names, operation, systemReason(error));
}

const std::wstring& pathToOpen(const FileNames& names) {
  if (!names.host && !names.unreachable.empty()) raiseFileProblem(names, "open", names.unreachable);
  if (!names.host) raiseFileError(names, "open", ERROR_FILE_NOT_FOUND);
  if (namesDevice(*names.host)) raiseFileProblem(names, "open", kDeviceRefused);
  return *names.host;
}

}  // namespace kelvato
