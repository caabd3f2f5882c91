#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace kelvato::support {

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when this goes away. For the tests of the real host.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvato-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category());
    path_ = pattern;
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  /// The host path of the directory (absolute, no trailing slash).
  const std::string& path() const { return path_; }

  /// The host path of `relative` inside the directory.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  /// Creates the directory `relative` (and its parents).
  void makeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(*this / relative);
  }

  /// Creates or replaces the file `relative` holding `content`.
  void writeFile(const std::string& relative, const std::string& content) const {
    std::ofstream(*this / relative, std::ios::binary) << content;
  }

  /// The content of the file `relative`; empty when it cannot be read.
  std::string readFile(const std::string& relative) const {
    std::ifstream in(*this / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::string path_;
};

}  // namespace kelvato::support
