#include "scratch_board.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelvato::e2e {

ScratchBoard::ScratchBoard() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvato-board-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

ScratchBoard::~ScratchBoard() {
  std::error_code ignored;
  // Undo any permission a test took away, so the tree can go.
  for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(root_, ignored);
}

void ScratchBoard::write(const std::string& relative, const std::string& bytes) const {
  const auto path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ScratchBoard::read(const std::string& relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ScratchBoard::exists(const std::string& relative) const {
  return std::filesystem::exists(root_ / relative);
}

}  // namespace kelvato::e2e
