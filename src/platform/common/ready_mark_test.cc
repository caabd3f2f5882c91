/*
 * Checks that a trailer reads back to the binding it was made from, that altered or foreign
 * trailers give nothing, and that a list is finished only in the states a killed rewrite can
 * leave. The damaged trailers each start from a good one and change one byte, so each row
 * exercises a single check.
 */
#include "platform/common/ready_mark.h"

#include <gtest/gtest.h>

namespace kelvato {
namespace {

const FileStamp kList{.volume = 0x801,
                      .file = 4242,
                      .size = 900,
                      .modifiedNanos = 1'700'000'000'123456789,
                      .changedNanos = 1'700'000'001'000000001};
// With 1000 bytes of content and a trailer of 128, the matching mark is 1128 bytes long, the size
// used throughout below.
const ReadyMarkBinding kBinding{kList, 1000};

TEST(ReadyMarkTrailer, IsOneFixedSizeRecordThatReadsBack) {
  const std::string trailer = readyMarkTrailer(kBinding);
  EXPECT_EQ(trailer.size(), 128u);
  EXPECT_EQ(trailer.substr(0, 17), "\r\nKELVATO-READY 1");
  EXPECT_EQ(trailer.substr(126), "\r\n");
  EXPECT_EQ(readyMarkBinding(trailer, 1128), kBinding);
}

TEST(ReadyMarkTrailer, WhatIsNoTrailerOfOursBindsNothing) {
  const std::string good = readyMarkTrailer(kBinding);
  std::string otherMagic = good;
  // Byte 10 lies inside the magic, which fills bytes 2 to 16.
  otherMagic[10] = 'X';
  std::string badDigit = good;
  // Byte 17 is the blank before the first field and its digits start at 18, so this spoils the
  // third digit.
  badDigit[20] = 'g';
  std::string noPadding = good;
  // Byte 125 is the last blank before the closing line end.
  noPadding[125] = 'x';
  const struct {
    const char* what;
    std::string trailer;
    std::uint64_t markSize;
  } cases[] = {
      {"the content size disagrees with the mark's", good, 1127},
      {"a mark shorter than a trailer", good.substr(0, 100), 100},
      {"another magic", otherMagic, 1128},
      {"a digit that is not hex", badDigit, 1128},
      {"bytes in the padding", noPadding, 1128},
      {"an older run's mark: list bytes where the trailer would be", std::string(126, 'A') + "\r\n",
       1128},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(readyMarkBinding(c.trailer, c.markSize)) << c.what;
  }
}

TEST(ReadyMark, FinishesOnlyTheFileItWasMadeForAsAKillLeftIt) {
  FileStamp untouched = kList;
  FileStamp emptied = kList;
  emptied.size = 0;
  // The changed time moves too, so the stamp no longer equals the list's and the answer depends on
  // size and content.
  emptied.changedNanos += 5;
  FileStamp cutShort = emptied;
  cutShort.size = 600;
  FileStamp grown = emptied;
  // One byte more than the 1000 of new content, just past the limit.
  grown.size = 1001;
  FileStamp otherFile = kList;
  otherFile.file = 4243;
  FileStamp otherVolume = kList;
  otherVolume.volume = 0x802;
  // The rows for a longer list and for other files claim that the bytes do begin the content, so
  // the refusal can only come from the size or the identity.
  const struct {
    const char* what;
    FileStamp now;
    bool beginsTheContent;
    bool finishes;
  } cases[] = {
      {"untouched since its mark was made", untouched, false, true},
      {"emptied", emptied, true, true},
      {"written part of the way", cutShort, true, true},
      {"written since: not a beginning of the content", cutShort, false, false},
      {"longer than the new content", grown, true, false},
      {"another file at the list's name", otherFile, true, false},
      {"the same file number on another volume", otherVolume, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mayFinishFromMark(kBinding, c.now, c.beginsTheContent), c.finishes) << c.what;
  }
}

}  // namespace
}  // namespace kelvato
