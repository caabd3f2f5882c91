// A whole run over a fuzzed board on the fake host: the input is split at
// the first 0xFF 0xFE pair into SFFAREA.DAT and one list every area shares.
// The run must end with a known status and close every file; every list
// must be whole (as it was, or rewritten by the line rules as some prefix
// of the run's areas would have left it) and no temporary may be left.
// The runs after it leave the same bytes whether they leave alone what
// would not change or write everything anew.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "rewrite/area_report.h"
#include "rewrite/header_block.h"
#include "run/command_title.h"
#include "run/run.h"
#include "spitfire/area_file.h"
#include "spitfire/file_entry.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"

namespace {

using kelvato::support::crlfLines;
using kelvato::support::referenceLines;

constexpr int kMostAreas = 64;
constexpr const char* kCommandLine = "fuzz board";

/// An ordinary area, by its number, with the list it owns.
struct ListArea {
  float number;
  std::string name;
  std::string list;
};

/// The ordinary areas of the fuzzed file; display areas have no list here.
std::vector<ListArea> listAreas(kelvato::support::FakeHost& host) {
  std::vector<ListArea> areas;
  kelvato::AreaFile file(host, "SFFAREA.DAT");
  kelvato::AreaCursor cursor;
  for (int number = 1; number <= kMostAreas; ++number) {
    const kelvato::AreaRead read = file.readAreaRecord(cursor);
    if (read.atEnd) break;
    if (read.record.flag != 1) {
      areas.push_back(
          {static_cast<float>(number), read.record.name, read.record.path + "sffiles.bbs"});
    }
    kelvato::advance(cursor);
  }
  file.closeAreaFile();
  return areas;
}

/// The list as processing `area` leaves it, by the line rules: the backup is
/// the list's lines each ended by CR LF, and the new list the header over
/// the backup's lines from its first entry on. The list itself when it
/// holds no entry, or when the header cannot be made (the run stops there,
/// the list put back).
std::string rewritten(const std::string& list, const ListArea& area) {
  kelvato::AreaCounts counts;
  const std::vector<std::string> lines = referenceLines(list);
  for (const std::string& line : lines) {
    if (!kelvato::isFileEntry(line)) continue;
    counts.areaFiles += 1;
    counts.areaBytes =
        static_cast<float>(static_cast<double>(counts.areaBytes) + kelvato::sizeValue(line));
  }
  std::vector<std::string> kept;
  for (const std::string& line : referenceLines(crlfLines(lines))) {
    if (!kept.empty() || kelvato::isFileEntry(line)) kept.push_back(line);
  }
  if (kept.empty()) return list;
  try {
    const auto header = kelvato::headerBlockLines(kelvato::commandTitle(kCommandLine), area.number,
                                                  area.name, counts.areaFiles, counts.areaBytes);
    return crlfLines(std::vector<std::string>(header.begin(), header.end())) + crlfLines(kept);
  } catch (const kelvato::Failure&) {
    return list;
  }
}

/// Every content each list may whole have after the run: the original, and
/// what each of its areas in turn leaves (a list can serve several areas).
std::map<std::string, std::vector<std::string>> wholeStates(const std::vector<ListArea>& areas,
                                                            const std::string& original) {
  std::map<std::string, std::vector<std::string>> states;
  for (const ListArea& area : areas) {
    std::vector<std::string>& chain = states[area.list];
    if (chain.empty()) chain.push_back(original);
    chain.push_back(rewritten(chain.back(), area));
  }
  return states;
}

using Files = std::map<std::string, std::string>;

/// Another run over `files`: its status and the files it leaves. Writing
/// everything anew (no file left alone, as a run always used to) or as a
/// run goes.
std::pair<int, Files> runAgain(const Files& files, bool writeEverything) {
  kelvato::support::FakeHost host;
  host.commandLine = kCommandLine;
  host.files = files;
  host.leavesNothingAlone = writeEverything;
  const int status = kelvato::runProgram(host, "kelvato2");
  return {status, host.files};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find("\xFF\xFE");
  const std::string areaFile = bytes.substr(0, split);
  const std::string list = split == std::string::npos ? std::string() : bytes.substr(split + 2);
  if (areaFile.size() > kMostAreas * 256) return 0;

  kelvato::support::FakeHost host;
  host.commandLine = kCommandLine;
  host.files["SFFAREA.DAT"] = areaFile;
  const std::vector<ListArea> areas = listAreas(host);
  for (const ListArea& area : areas) host.files[area.list] = list;
  host.operations = 0;
  host.operationLog.clear();

  const int status = kelvato::runProgram(host, "kelvato2");
  if (status != 0 && status != 3) __builtin_trap();
  if (host.openFiles != 0) __builtin_trap();
  for (const auto& [path, states] : wholeStates(areas, list)) {
    const auto found = host.files.find(path);
    if (found == host.files.end()) __builtin_trap();
    bool whole = false;
    for (const std::string& state : states) whole = whole || found->second == state;
    if (!whole) __builtin_trap();
  }
  for (const auto& [path, content] : host.files) {
    if (path.ends_with(".$$$")) __builtin_trap();
  }
  // The second run and the third, when the board has settled: leaving
  // alone what would not change changes no byte and no status.
  Files files = host.files;
  for (int run = 2; run <= 3; ++run) {
    const auto asItGoes = runAgain(files, false);
    if (asItGoes != runAgain(files, true)) __builtin_trap();
    files = asItGoes.second;
  }
  return 0;
}
