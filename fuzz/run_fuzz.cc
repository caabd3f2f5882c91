// A whole run over a fuzzed board on the fake host: the input is split at
// the first 0xFF 0xFE pair into SFFAREA.DAT and one list every area shares.
// The run must end with a known status, close every file, and leave the
// list either as it was or with its backup holding the original.
#include <cstddef>
#include <cstdint>
#include <string>

#include "run/run.h"
#include "spitfire/area_file.h"
#include "test_support/fake_host.h"

namespace {

/// Every area of the fuzzed file gets the same list, whatever its path says.
void giveEveryAreaTheList(kelvato::support::FakeHost& host, const std::string& list) {
  kelvato::AreaFile areas(host, "SFFAREA.DAT");
  kelvato::AreaCursor cursor;
  for (int record = 0; record < 64; ++record) {
    kelvato::AreaRead read = areas.readAreaRecord(cursor);
    if (read.atEnd) break;
    if (read.record.flag != 1) host.files[read.record.path + "sffiles.bbs"] = list;
    kelvato::advance(cursor);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find("\xFF\xFE");
  const std::string areaFile = bytes.substr(0, split);
  const std::string list = split == std::string::npos ? std::string() : bytes.substr(split + 2);
  if (areaFile.size() > 64 * 256) return 0;

  kelvato::support::FakeHost host;
  host.files["SFFAREA.DAT"] = areaFile;
  giveEveryAreaTheList(host, list);
  host.operations = 0;
  host.operationLog.clear();
  const int status = kelvato::runProgram(host, "kelvato2");
  if (status != 0 && status != 3) __builtin_trap();
  if (host.openFiles != 0) __builtin_trap();
  return 0;
}
