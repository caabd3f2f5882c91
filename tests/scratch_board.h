#pragma once

#include <filesystem>
#include <string>

namespace kelvato::e2e {

/// A temporary directory for one test's board, removed afterwards.
class ScratchBoard {
 public:
  ScratchBoard();
  ~ScratchBoard();
  ScratchBoard(const ScratchBoard&) = delete;
  ScratchBoard& operator=(const ScratchBoard&) = delete;

  const std::filesystem::path& root() const { return root_; }

  /// Writes `bytes` to the file at `relative` (directories made as needed).
  void write(const std::string& relative, const std::string& bytes) const;

  /// The bytes of the file at `relative`; empty when it is missing.
  std::string read(const std::string& relative) const;

  bool exists(const std::string& relative) const;

 private:
  std::filesystem::path root_;
};

}  // namespace kelvato::e2e
