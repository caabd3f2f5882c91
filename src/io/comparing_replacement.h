#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "io/io_block.h"

namespace kelvato {

/// The new content of a file, compared with the file's own bytes as it is
/// written and only written beside it (Host::createReplacement) from the
/// first byte that differs: a file that would come out the same is left
/// alone, its inode and dates with it. For a file the host says may be
/// left alone (Host::mayLeaveAlone).
class ComparingReplacement final : public ReplacementFile {
 public:
  /// Compares with `current`, the file at `dosPath` opened for reading.
  ComparingReplacement(Host& host, std::string_view dosPath, std::string_view permissionsFrom,
                       ReplaceTarget target, RestoreSource restore,
                       std::unique_ptr<HostFile> current);
  ~ComparingReplacement() override;

  /// Whether the file was left as it stood: true once a commit found every
  /// byte the same.
  bool leftAlone() const { return leftAlone_; }

  std::size_t read(char* buffer, std::size_t size) override;
  std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override;
  void write(const char* data, std::size_t size) override;
  void sync() override;
  void syncEntry() override;
  void close() override;
  FileStamp stamp() override;
  bool tryLock(bool mayMakeLockFile) override;
  /// Leaves the file alone when it holds exactly what was written and, for
  /// a check (`expected` not null), still has that stamp; otherwise commits
  /// the replacement.
  Committed commit(const FileStamp* expected) override;

 private:
  /// Whether the current file's next `size` bytes are `data`.
  bool continuesWith(const char* data, std::size_t size);
  /// Makes the replacement and writes into it the bytes found the same so far.
  void startReplacement();
  /// The outcome of a commit that found the file the same.
  ReplaceOutcome settleUnchanged(const FileStamp* expected);
  [[noreturn]] void raiseChangedMeanwhile() const;
  ReplacementFile& replacement();

  Host& host_;
  std::string dosPath_;
  std::string permissionsFrom_;
  ReplaceTarget target_;
  std::string restoreFrom_;
  std::optional<FileStamp> restoreStamp_;
  std::unique_ptr<HostFile> current_;
  FileStamp currentStamp_;  // when the comparison began
  std::uint64_t same_ = 0;  // bytes written so far that are the file's own
  IoBlock compared_;
  std::unique_ptr<ReplacementFile> replacement_;  // from the first difference on
  bool closed_ = false;                           // close() came before the difference
  bool leftAlone_ = false;
};

}  // namespace kelvato
