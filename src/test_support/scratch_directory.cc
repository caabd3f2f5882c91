/*
 * Creates a uniquely named directory on construction and deletes the whole tree on destruction;
 * the helpers in between resolve their names against it with operator/.
 */
#include "test_support/scratch_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kelvato::support {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (fs::temp_directory_path() / "kelvato-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category());
  // mkdtemp has replaced the six X's inside `pattern` itself, so the real name can be taken from
  // it only after the call.
  path_ = pattern;
  root_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // Each entry is visited before the iterator descends into it, so a directory whose owner rights
  // were taken away is opened up in time for its contents to be listed and removed.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

void ScratchDirectory::makeDirectory(const std::string& relative) const {
  fs::create_directories(*this / relative);
}

void ScratchDirectory::writeFile(const std::string& relative, const std::string& content) const {
  const fs::path file = *this / relative;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::string ScratchDirectory::readFile(const std::string& relative) const {
  std::ifstream in(*this / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ScratchDirectory::exists(const std::string& relative) const {
  return fs::exists(*this / relative);
}

}  // namespace kelvato::support
