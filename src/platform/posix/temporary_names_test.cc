/*
 * Checks that two temporary names for one file differ, start with this process's id, and give that
 * id back when parsed, while near misses give none.
 */
#include "platform/posix/temporary_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kelvato {
namespace {

TEST(TemporaryNames, AreUniqueAndRecognisedExactly) {
  const std::string first = temporaryNameFor("SFFILES.BBS");
  const std::string second = temporaryNameFor("SFFILES.BBS");
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(".SFFILES.BBS.kelvato-" + std::to_string(getpid()) + "-", 0), 0u) << first;
  EXPECT_EQ(temporaryOwnerOf(first, "SFFILES.BBS"), getpid());
  EXPECT_EQ(readyNameFor("sffiles.bbs"), ".sffiles.bbs.kelvato-ready");
  struct Case {
    const char* entry;
    std::optional<long> owner;
  };
  // Each refused entry is off in form: capitals or seven digits at the end, a leading zero, a
  // missing or mixed process id, another file's name.
  for (const Case& c :
       {Case{".L.kelvato-12-0123abcd", 12}, Case{".L.kelvato-12-0123ABCD", {}},
        Case{".L.kelvato-12-0123abc", {}}, Case{".L.kelvato-012-0123abcd", {}},
        Case{".L.kelvato--0123abcd", {}}, Case{".L.kelvato-ready", {}}, Case{"L.$$$", {}},
        Case{".M.kelvato-12-0123abcd", {}}, Case{".L.kelvato-1x-0123abcd", {}}}) {
    EXPECT_EQ(temporaryOwnerOf(c.entry, "L"), c.owner) << c.entry;
  }
}

}  // namespace
}  // namespace kelvato
