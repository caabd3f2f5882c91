#pragma once

// What the suites that run the programs over boards of other users share:
// a list of one entry and how its rewrite looks, and giving a board's
// files an owner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/board_text.h"

namespace kelvato::e2e {

inline constexpr uid_t kRoot = 0;
// Seven header lines of 77 bytes, each with CR LF.
inline constexpr std::size_t kHeaderBytes = 7 * (77 + 2);

inline const std::string kEntries =
    support::crlfLines({support::entryLine("A.ZIP", "12,345"), "  about A"});
inline const std::string kList = support::crlfLines({"banner"}) + kEntries;

// kelvato1 finds its module through PATH.
inline const std::string kPath = std::string(KELVATO_RT_DIR) + ":/usr/bin:/bin";

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

/// The list a run makes of kList: the header, then the entries.
inline bool isRewritten(const std::string& list) {
  return list.size() == kHeaderBytes + kEntries.size() && list.ends_with(kEntries);
}

/// Gives the entry at `path` (never followed) an owner, a group and a mode.
inline void own(const std::string& path, uid_t user, gid_t group, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), user, group), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

/// The status of the entry at `path` itself.
inline struct stat statOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

/// The names of the entries of the directory `path`, sorted.
inline std::vector<std::string> sortedNames(const std::filesystem::path& path) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    found.push_back(entry.path().filename().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace kelvato::e2e
