// A DOSBox configuration of arbitrary bytes, read under the POSIX and the
// Windows rules: it gives drives or raises the one failure naming the
// file, and every directory it mounts names one place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/failure.h"
#include "platform/common/dosbox_config.h"
#include "test_support/fake_host.h"

namespace {

void readUnder(const std::string& bytes, const kelvato::MountPathRules& rules) {
  kelvato::support::FakeHost host;
  host.files["dosbox.conf"] = bytes;
  try {
    const auto file = host.openForReading("dosbox.conf");
    const kelvato::DosboxMounts mounts =
        kelvato::readDosboxConfig(*file, "dosbox.conf", rules).mounts;
    for (const auto& drive : mounts) {
      if (drive && drive->kind == kelvato::MountedDrive::Kind::kDirectory &&
          !rules.isAbsolute(drive->directory)) {
        __builtin_trap();
      }
    }
  } catch (const kelvato::Failure& failure) {
    if (failure.kind() != kelvato::FailureKind::kIo ||
        failure.message().rfind("dosbox.conf:", 0) != 0) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  readUnder(bytes, {kelvato::isAbsolutePosixPath, "/home/sysop", "/etc/bbs"});
  readUnder(bytes, {kelvato::isAbsoluteWindowsPath, std::nullopt, "D:\\BBS"});
  return 0;
}
