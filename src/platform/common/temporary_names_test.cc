/*
 * Checks the naming pattern from both sides: names just made must have the expected shape and be
 * recognised, and hand-written near misses must be refused. Temporary names and ready marks each
 * get a table whose entries mostly break one rule at a time, with an empty expectation meaning
 * "not recognised". The wide test repeats the round trip and adds characters outside ASCII.
 */
#include "platform/common/temporary_names.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvato {
namespace {

TEST(TemporaryNames, AreUniqueAndRecognisedExactly) {
  const std::string first = temporaryNameFor("SFFILES.BBS", 4321);
  const std::string second = temporaryNameFor("SFFILES.BBS", 4321);
  EXPECT_NE(first, second);
  // rfind from position 0 can match only at the start, so this is a prefix test. The size check
  // below then leaves exactly eight characters for the suffix.
  EXPECT_EQ(first.rfind(".SFFILES.BBS.kelvato-4321-", 0), 0u) << first;
  EXPECT_EQ(first.size(), std::string(".SFFILES.BBS.kelvato-4321-").size() + 8) << first;
  EXPECT_EQ(temporaryOwnerOf(first, "SFFILES.BBS"), 4321);
  struct Case {
    const char* entry;
    std::optional<std::int64_t> owner;
  };
  // The twenty-digit id overflows 64 bits and is refused, while 4294967292 needs more than 32 bits
  // and must come back whole.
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

// A ready mark has the temporaries' unique part after its own marker: no
// two runs, and no one else, hold the same one.
TEST(TemporaryNames, ReadyMarksAreUniqueAndRecognisedExactly) {
  const std::string first = readyNameFor("SFFILES.BBS", 4321);
  EXPECT_NE(first, readyNameFor("SFFILES.BBS", 4321));
  EXPECT_EQ(first.rfind(".SFFILES.BBS.kelvato-ready-4321-", 0), 0u) << first;
  EXPECT_EQ(first.size(), std::string(".SFFILES.BBS.kelvato-ready-4321-").size() + 8) << first;
  EXPECT_EQ(nameOfReadyMark(first), "SFFILES.BBS");
  // After the common prefix comes "ready-4321-...", and "ready" is not a process id.
  EXPECT_EQ(temporaryOwnerOf(first, "SFFILES.BBS"), std::nullopt) << "a mark is no temporary";
  struct Case {
    const char* entry;
    std::optional<std::string> name;
  };
  // In the second case the name itself contains a marker and the last one counts. In
  // "..kelvato-ready-..." nothing is left between the dot and the marker, so there is no name.
  for (const Case& c :
       {Case{".L.kelvato-ready-12-0123abcd", "L"},
        Case{".a.kelvato-ready-1.kelvato-ready-12-0123abcd", "a.kelvato-ready-1"},
        Case{".L.kelvato-ready", {}}, Case{".L.kelvato-ready-12-0123ABCD", {}},
        Case{".L.kelvato-ready-012-0123abcd", {}}, Case{".L.kelvato-ready-12-0123abcd.", {}},
        Case{"..kelvato-ready-12-0123abcd", {}}, Case{"L.kelvato-ready-12-0123abcd", {}},
        Case{".L.kelvato-12-0123abcd", {}}}) {
    EXPECT_EQ(nameOfReadyMark(c.entry), c.name) << c.entry;
  }
}

// Windows names are wide: the same pattern, the same answers.
TEST(TemporaryNames, WideNamesFollowThePattern) {
  const std::wstring name = L"SFFILES.BBS";
  const std::wstring made = temporaryNameFor(name, 16);
  EXPECT_EQ(made.rfind(L".SFFILES.BBS.kelvato-16-", 0), 0u);
  EXPECT_EQ(temporaryOwnerOf(made, name), 16);
  const std::wstring mark = readyNameFor(name, 16);
  EXPECT_EQ(mark.rfind(L".SFFILES.BBS.kelvato-ready-16-", 0), 0u);
  EXPECT_EQ(nameOfReadyMark(mark), name);
  // Only the part after the marker has to be ASCII; the name comes back as it was.
  EXPECT_EQ(nameOfReadyMark(std::wstring(L".\u00C4.kelvato-ready-8-0123abcd")), L"\u00C4");
  // The last suffix character is 0xE9, above the ASCII range, so it is refused before any
  // narrowing could change it.
  EXPECT_EQ(temporaryOwnerOf(std::wstring(L".SFFILES.BBS.kelvato-16-0123abc\u00E9"), name),
            std::nullopt);
  EXPECT_EQ(temporaryOwnerOf(std::wstring(L".\u00C4.kelvato-8-0123abcd"), L"\u00C4"), 8);
}

}  // namespace
}  // namespace kelvato
