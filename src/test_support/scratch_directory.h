#pragma once

#include <filesystem>
#include <string>

namespace kelvato::support {

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when this goes away (permissions a test took away are
/// given back first, so the tree can go). For the tests of the real host
/// and of the built programs.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  /// The host path of the directory (absolute, no trailing slash).
  const std::string& path() const { return path_; }
  /// The same as a filesystem path.
  const std::filesystem::path& root() const { return root_; }

  /// The host path of `relative` inside the directory.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  /// Creates the directory `relative` (and its parents).
  void makeDirectory(const std::string& relative) const;

  /// Creates or replaces the file `relative` holding `content`, making the
  /// directories on its way as needed.
  void writeFile(const std::string& relative, const std::string& content) const;

  /// The content of the file `relative`; empty when it cannot be read.
  std::string readFile(const std::string& relative) const;

  bool exists(const std::string& relative) const;

 private:
  std::string path_;
  std::filesystem::path root_;
};

}  // namespace kelvato::support
