#include "rewrite/process_area.h"

#include <optional>
#include <string>

#include "base/failure.h"
#include "io/lf_endings_check.h"
#include "io/line_copier.h"
#include "io/text_input.h"
#include "io/text_output.h"
#include "rewrite/file_list_paths.h"
#include "rewrite/header_block.h"
#include "screens/progress_line.h"
#include "spitfire/file_entry.h"

namespace kelvato {

namespace {

// Longer than any header can be: a list whose lines before its first entry
// take more is not kept for comparing.
constexpr std::size_t kPreambleLimit = 4096;

/// Copies the list into the backup, counting its entries.
class CountPass final : public LineVisitor {
 public:
  CountPass(TextOutput& backup, AreaCounts& counts) : backup_(backup), counts_(counts) {}

  bool seesLines() const override { return true; }
  bool keeps(std::string_view line) override {
    lfEndings.see(line);
    if (isFileEntry(line)) {
      found = true;
      counts_.areaFiles += 1;
      // The sum is formed in double and rounded once to single precision.
      counts_.areaBytes =
          static_cast<float>(static_cast<double>(counts_.areaBytes) + sizeValue(line));
    } else if (!found && preamble) {
      if (preamble->size() + line.size() + 2 > kPreambleLimit) {
        preamble.reset();
      } else {
        preamble->append(line).append("\r\n");
      }
    }
    return true;
  }
  void write(std::string_view bytes) override { backup_.write(bytes); }
  void writeLine(std::string_view line) override { backup_.writeLine(line); }

  bool found = false;  // the list holds a file entry line
  LfEndingsCheck lfEndings;
  // The lines before the first entry, each with CR LF; none once too long.
  std::optional<std::string> preamble = std::string();

 private:
  TextOutput& backup_;
  AreaCounts& counts_;
};

/// Writes the header and every line of the backup from its first entry on.
class RewritePass final : public LineVisitor {
 public:
  RewritePass(TextOutput& list, std::array<std::string, kHeaderLines> header)
      : list_(list), header_(std::move(header)) {}

  bool seesLines() const override { return !found; }
  bool keeps(std::string_view line) override {
    if (!isFileEntry(line)) return false;
    found = true;
    for (const std::string& headerLine : header_) list_.writeLine(headerLine);
    return true;
  }
  void write(std::string_view bytes) override { list_.write(bytes); }
  void writeLine(std::string_view line) override { list_.writeLine(line); }

  bool found = false;  // the header and the entries have been written

 private:
  TextOutput& list_;
  std::array<std::string, kHeaderLines> header_;
};

std::array<std::string, kHeaderLines> headerFor(std::string_view commandTitle, float areaNumber,
                                                std::string_view name, const AreaCounts& counts) {
  return headerBlockLines(commandTitle, areaNumber, name, counts.areaFiles, counts.areaBytes);
}

/// Passes on what a commit had to tell.
void tell(AreaReport& report, Committed& committed) {
  for (std::string& notice : committed.notices) report.notices.push_back(std::move(notice));
}

/// What backing a list up found out.
struct BackedUp {
  bool found = false;  // the list holds an entry
  /// When the backup already held the list's bytes exactly and the list
  /// is as it was when counting began: the lines before its first entry,
  /// each with CR LF. The new list then differs from the list only there.
  std::optional<std::string> unchangedListPreamble;
};

/// Writes the backup as a replacement, so a link at its name is replaced
/// rather than written through.
BackedUp backUp(Host& host, TextInput& list, const FileListPaths& paths, const FileStamp& stamp,
                AreaReport& report) {
  ReplacementOutput backup(host, paths.backup, paths.list, ReplaceTarget::kBackup);
  CountPass pass(backup, report.counts);
  copyLines(host, list, pass);
  if (pass.lfEndings.lfAlone()) report.notices.emplace_back(kLfEndingsNote);
  const bool listAsCounted = list.exact() && list.stamp() == stamp;
  list.close();
  Committed committed = backup.commit(nullptr);
  tell(report, committed);
  if (committed.outcome != ReplaceOutcome::kReplaced) {
    raiseFailure(FailureKind::kIo, paths.backup + ": the backup could not be put in place");
  }
  BackedUp result{pass.found, std::nullopt};
  if (backup.leftAlone()) {
    // No new backup was made, so what a run killed while making one left
    // beside it is tidied here.
    host.finishInterruptedRewrite(paths.backup);
    if (listAsCounted) result.unchangedListPreamble = std::move(pass.preamble);
  }
  return result;
}

/// Whether the list, unchanged and its own backup, already begins with
/// `header` where its entries begin, so that its new content would be its
/// very bytes; only where it could have been replaced.
bool alreadyHasHeader(Host& host, const FileListPaths& paths, const BackedUp& backedUp,
                      const std::array<std::string, kHeaderLines>& header) {
  if (!backedUp.unchangedListPreamble) return false;
  std::string headerBytes;
  for (const std::string& line : header) headerBytes.append(line).append("\r\n");
  return headerBytes == *backedUp.unchangedListPreamble &&
         host.mayLeaveAlone(paths.list, paths.list, ReplaceTarget::kList);
}

std::string changedNotice(const FileListPaths& paths) {
  return paths.list + ": changed while it was processed; left as it now is";
}

/// Writes the new list beside the old one and puts it in its place, when
/// the old one is still what was counted. Where the host cannot put it in
/// place (other hard links to the list, a rename the system refuses, an
/// owner it cannot give), the commit writes it into the list where it
/// stands, from the complete new content and in a way a kill cannot break,
/// and puts the backup back should that fail.
void rewriteList(Host& host, const FileListPaths& paths, const FileStamp& stamp,
                 const std::array<std::string, kHeaderLines>& header, AreaReport& report) {
  TextInput backup(host, paths.backup);
  // A failed write in place is undone from the backup only while it holds
  // what the new list was made from.
  const FileStamp backupStamp = backup.stamp();
  ReplacementOutput list(host, paths.list, paths.list, ReplaceTarget::kList,
                         {paths.backup, &backupStamp});
  RewritePass pass(list, header);
  copyLines(host, backup, pass);
  backup.close();
  // No entry after all (the backup is not what was counted): keep the list.
  if (!pass.found) return;
  Committed committed = list.commit(&stamp);
  tell(report, committed);
  if (committed.outcome == ReplaceOutcome::kTargetChanged) {
    report.notices.push_back(changedNotice(paths));
  }
}

}  // namespace

void processArea(Host& host, Console& console, const AreaRecord& record, float areaNumber,
                 std::string_view commandTitle, AreaReport& report) {
  report.counts = AreaCounts{};
  report.stage = AreaStage::kStarting;
  const FileListPaths paths = fileListPaths(record, host.environment("SFPATH"), areaNumber);

  // A list an interrupted run was writing in place may be short: it is
  // finished from its complete new content before it is counted, so its
  // backup is never made from a part.
  report.stage = AreaStage::kFinishing;
  const InterruptedRewrite interrupted = host.finishInterruptedRewrite(paths.list);
  if (interrupted == InterruptedRewrite::kFinished) {
    report.notices.push_back(paths.list + ": finished the rewrite an interrupted run had begun");
  } else if (interrupted == InterruptedRewrite::kInProgress) {
    // Another run is writing it in place: its bytes are not ours to read.
    report.notices.push_back(paths.list + ": another run is rewriting it now; left alone");
    report.stage = AreaStage::kDone;
    return;
  }
  report.stage = AreaStage::kOpeningList;
  TextInput list(host, paths.list);
  report.stage = AreaStage::kBackingUp;
  // Taken before the first byte is read: any write from here on shows.
  const FileStamp stamp = list.stamp();
  const BackedUp backedUp = backUp(host, list, paths, stamp, report);
  if (!backedUp.found) {
    report.stage = AreaStage::kDone;
    return;
  }
  ProgressLine(console, areaNumber, record.name, report.counts.areaFiles, report.counts.areaBytes,
               paths.display ? std::string_view(paths.list) : std::string_view());
  report.stage = AreaStage::kRewriting;
  const std::array<std::string, kHeaderLines> header =
      headerFor(commandTitle, areaNumber, record.name, report.counts);
  // A list written since a killed run began rewriting it is kept as it now
  // is (the host's notice says where that run's new list went). On the
  // usual night nothing changed, and the list is neither read nor written
  // again.
  if (interrupted != InterruptedRewrite::kSetAside &&
      !alreadyHasHeader(host, paths, backedUp, header)) {
    rewriteList(host, paths, stamp, header, report);
  }
  report.stage = AreaStage::kDone;
}

}  // namespace kelvato
