// SFFAREA.DAT of arbitrary bytes: every record is read to the end, none crashes.
#include <cstddef>
#include <cstdint>

#include "base/failure.h"
#include "spitfire/area_file.h"
#include "test_support/fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvato::support::FakeHost host;
  host.files["SFFAREA.DAT"].assign(reinterpret_cast<const char*>(data), size);
  kelvato::AreaFile areas(host, "SFFAREA.DAT");
  kelvato::AreaCursor cursor;
  // Only atEnd leaves the loop, so a reader that never reached the end would show up as a hang.
  for (;;) {
    kelvato::AreaRead read = areas.readAreaRecord(cursor);
    if (read.atEnd) break;
    // The trap turns a name or path over 255 bytes into a crash the fuzzer reports.
    if (read.record.name.size() > 255 || read.record.path.size() > 255) __builtin_trap();
    kelvato::advance(cursor);
  }
  areas.closeAreaFile();
  return 0;
}
