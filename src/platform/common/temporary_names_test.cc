#include "platform/common/temporary_names.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvato {
namespace {

TEST(TemporaryNames, AreUniqueAndRecognisedExactly) {
  const std::string first = temporaryNameFor("SFFILES.BBS", 4321);
  const std::string second = temporaryNameFor("SFFILES.BBS", 4321);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(".SFFILES.BBS.kelvato-4321-", 0), 0u) << first;
  EXPECT_EQ(first.size(), std::string(".SFFILES.BBS.kelvato-4321-").size() + 8) << first;
  EXPECT_EQ(temporaryOwnerOf(first, "SFFILES.BBS"), 4321);
  EXPECT_EQ(readyNameFor("sffiles.bbs"), ".sffiles.bbs.kelvato-ready");
  struct Case {
    const char* entry;
    std::optional<std::int64_t> owner;
  };
  for (const Case& c :
       {Case{".L.kelvato-12-0123abcd", 12}, Case{".L.kelvato-12-0123ABCD", {}},
        Case{".L.kelvato-12-0123abc", {}}, Case{".L.kelvato-012-0123abcd", {}},
        Case{".L.kelvato--0123abcd", {}}, Case{".L.kelvato-ready", {}}, Case{"L.$$$", {}},
        Case{".M.kelvato-12-0123abcd", {}}, Case{".L.kelvato-1x-0123abcd", {}},
        Case{".L.kelvato-12-0123abcd.", {}}, Case{".L.kelvato-99999999999999999999-0123abcd", {}},
        Case{".L.kelvato-4294967292-0123abcd", 4294967292}}) {
    EXPECT_EQ(temporaryOwnerOf(c.entry, "L"), c.owner) << c.entry;
  }
}

// Windows names are wide: the same pattern, the same answers.
TEST(TemporaryNames, WideNamesFollowThePattern) {
  const std::wstring name = L"SFFILES.BBS";
  const std::wstring made = temporaryNameFor(name, 16);
  EXPECT_EQ(made.rfind(L".SFFILES.BBS.kelvato-16-", 0), 0u);
  EXPECT_EQ(temporaryOwnerOf(made, name), 16);
  EXPECT_EQ(readyNameFor(name), L".SFFILES.BBS.kelvato-ready");
  EXPECT_EQ(temporaryOwnerOf(std::wstring(L".SFFILES.BBS.kelvato-16-0123abc\u00E9"), name),
            std::nullopt);
  EXPECT_EQ(temporaryOwnerOf(std::wstring(L".\u00C4.kelvato-8-0123abcd"), L"\u00C4"), 8);
}

}  // namespace
}  // namespace kelvato
