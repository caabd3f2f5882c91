#pragma once

#include <string>

#include "test_support/scratch_directory.h"

namespace kelvato::e2e {

/// The scratch directory of test_support under the names the end-to-end
/// tests give its files: a temporary board, removed afterwards.
class ScratchBoard : public support::ScratchDirectory {
 public:
  /// Writes `bytes` to the file at `relative` (directories made as needed).
  void write(const std::string& relative, const std::string& bytes) const;

  /// The bytes of the file at `relative`; empty when it is missing.
  std::string read(const std::string& relative) const;
};

}  // namespace kelvato::e2e
