#include "rewrite/process_area.h"

#include <string>

#include "errors/failure.h"
#include "rewrite/file_list_paths.h"
#include "rewrite/header_block.h"
#include "rewrite/progress_line.h"
#include "rewrite/restore_list.h"
#include "spitfire/file_entry.h"
#include "spitfire/plain_lines.h"
#include "spitfire/text_input.h"
#include "spitfire/text_output.h"

namespace kelvato {

namespace {

/// Stops at a line boundary when a terminating signal has arrived.
void checkInterrupted(Host& host) {
  if (int signal = host.pendingSignal()) raiseInterrupted(signal);
}

/// Copies the list into the backup, counting its entries; false when the
/// list holds no file entry line at all. Runs of plain lines are copied as
/// blocks; the rest goes line by line through the list rules.
bool countPass(Host& host, TextInput& list, TextOutput& backup, AreaCounts& counts) {
  bool found = false;
  const auto count = [&](std::string_view line) {
    if (!isFileEntry(line)) return;
    found = true;
    counts.areaFiles += 1;
    // The sum is formed in double and rounded once to single precision.
    counts.areaBytes = static_cast<float>(static_cast<double>(counts.areaBytes) + sizeValue(line));
  };
  while (!list.atEnd()) {
    checkInterrupted(host);
    const std::string_view bytes = list.buffered();
    PlainLines lines(bytes);
    for (std::string_view line; lines.next(line);) count(line);
    if (lines.taken() > 0) {
      backup.write(bytes.substr(0, lines.taken()));
      list.skip(lines.taken());
      continue;
    }
    if (!lines.broken() && list.readAhead()) continue;  // a line runs past the buffer
    const std::string_view line = list.readLine();
    backup.writeLine(line);
    count(line);
  }
  backup.close();
  list.close();
  return found;
}

/// Writes the header and every line of the backup from its first entry on,
/// plain runs again as blocks.
void rewritePass(Host& host, TextInput& backup, TextOutput& list, const RunState& state,
                 std::string_view name, std::string_view commandTitle) {
  bool found = false;
  // True when `line` is the first entry, once the header is written for it.
  const auto startsEntries = [&](std::string_view line) {
    if (found || !isFileEntry(line)) return false;
    found = true;
    writeHeaderBlock(list, commandTitle, state.totals.areaNumber, name, state.counts.areaFiles,
                     state.counts.areaBytes);
    return true;
  };
  while (!backup.atEnd()) {
    checkInterrupted(host);
    const std::string_view bytes = backup.buffered();
    std::size_t from = 0;  // where the run's part to be kept starts
    PlainLines lines(bytes);
    for (std::string_view line; !found && lines.next(line);) {
      if (startsEntries(line)) from = static_cast<std::size_t>(line.data() - bytes.data());
    }
    // From the first entry on every line is kept: no need to look at each.
    if (found) lines.takeAll();
    if (lines.taken() > 0) {
      if (found) list.write(bytes.substr(from, lines.taken() - from));
      backup.skip(lines.taken());
      continue;
    }
    if (!lines.broken() && backup.readAhead()) continue;  // a line runs past the buffer
    const std::string_view line = backup.readLine();
    startsEntries(line);
    if (found) list.writeLine(line);
  }
  list.close();
  backup.close();
}

/// Rewrites the list from its backup. Once the list has been emptied, a
/// failure first puts the backup's bytes back so the list is whole again.
void rewriteList(Host& host, const FileListPaths& paths, const RunState& state,
                 std::string_view name, std::string_view commandTitle) {
  bool listEmptied = false;
  try {
    TextInput backup(host, paths.backup);
    TextOutput list(host, paths.list);
    listEmptied = true;
    rewritePass(host, backup, list, state, name, commandTitle);
  } catch (...) {
    // Both channels are closed by now.
    if (listEmptied) restoreList(host, paths.backup, paths.list);
    throw;
  }
}

}  // namespace

void processArea(Host& host, Console& console, RunState& state, const AreaRecord& record,
                 std::string_view commandTitle) {
  state.totals.areaNumber += 1;
  const FileListPaths paths =
      fileListPaths(record, host.environment("SFPATH"), state.totals.areaNumber);
  state.counts = AreaCounts{};

  armRoute(state, ErrorRoute::kListMissing);
  TextInput list(host, paths.list);
  armRoute(state, ErrorRoute::kCritical);
  {
    TextOutput backup(host, paths.backup);
    if (!countPass(host, list, backup, state.counts)) return;
  }
  ProgressLine(console, state.totals.areaNumber, record.name, state.counts, paths);
  rewriteList(host, paths, state, record.name, commandTitle);
}

}  // namespace kelvato
