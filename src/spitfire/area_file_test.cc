/*
 * Checks that the records of SFFAREA.DAT are read from the right bytes, in a fixed order and up to
 * the right end. Files are built from 256-byte records in a fake host, and most are read with one
 * loop: read, stop at the end, keep, advance. Further tests cut the last record short, compare the
 * counted records with those read, note the positioned reads through a recording host, and inject
 * failures by operation number.
 */
#include "spitfire/area_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"
#include "test_support/fails_with.h"
#include "test_support/fake_host.h"

namespace kelvato {
namespace {

const std::string kPath = "C:\\SF\\SFFAREA.DAT";

// 0-based offsets within a record.
constexpr std::size_t kNameLengthOffset = 2;
// Written out, each one less than its 1-based position in area_layout, so that a wrong position
// there fails the tests instead of moving along with them.
constexpr std::size_t kNameOffset = 3;
constexpr std::size_t kPathLengthOffset = 43;
constexpr std::size_t kPathOffset = 44;
constexpr std::size_t kFlagOffset = 167;

/// One 256-byte record; `filler` stands in every byte that is not read.
std::string record(const std::string& name, const std::string& path, int flag,
                   char filler = '\x7E') {
  // A read at a wrong place tends to pick up the filler. A name up to 40 bytes (offsets 3 to 42)
  // and a path up to 123 (44 to 166) stay clear of the field that follows.
  std::string bytes(256, filler);
  bytes[kNameLengthOffset] = static_cast<char>(name.size());
  bytes.replace(kNameOffset, name.size(), name);
  bytes[kPathLengthOffset] = static_cast<char>(path.size());
  bytes.replace(kPathOffset, path.size(), path);
  bytes[kFlagOffset] = static_cast<char>(flag);
  return bytes;
}

class AreaFileTest : public ::testing::Test {
 protected:
  /// Every record up to the end, read the way the area loop reads them.
  std::vector<AreaRecord> readAll(const std::string& bytes) {
    host.files[kPath] = bytes;
    AreaFile areas(host, kPath);
    std::vector<AreaRecord> records;
    AreaCursor cursor;
    for (AreaRead read = areas.readAreaRecord(cursor); !read.atEnd;
         read = areas.readAreaRecord(cursor)) {
      records.push_back(read.record);
      advance(cursor);
    }
    areas.closeAreaFile();
    // The AreaFile is still in scope here, so closeAreaFile itself must have closed the file, not
    // the destructor.
    EXPECT_EQ(host.openFiles, 0);
    return records;
  }

  std::string threeRecords() {
    return record("Utilities", "C:\\FILES\\UTIL\\", 0) + record("Games", "C:\\FILES\\GAMES\\", 1) +
           record("Text", "C:\\FILES\\TEXT\\", 2);
  }

  support::FakeHost host;
};

struct SizeCase {
  std::size_t extra;  // bytes of a fourth record after three whole ones
  std::size_t records;
};

class AreaFileSize : public AreaFileTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(AreaFileSize, YieldsRecordsWhoseFlagByteIsPresent) {
  const std::string fourth = record("Cut", "C:\\CUT\\", 1).substr(0, GetParam().extra);
  EXPECT_EQ(readAll(threeRecords() + fourth).size(), GetParam().records);
}

// The flag is the 168th byte of a record. With 167 extra bytes it is missing and the fourth record
// does not count; with 168 it is there and the record counts, though its tail is cut.
INSTANTIATE_TEST_SUITE_P(Sizes, AreaFileSize,
                         ::testing::Values(SizeCase{0, 3}, SizeCase{100, 3}, SizeCase{167, 3},
                                           SizeCase{168, 4}, SizeCase{200, 4}));

// The count a stop is reported with is the count the loop would have read.
TEST_F(AreaFileTest, RecordCountIsWhatTheReaderYields) {
  const std::string whole = threeRecords();
  // Tries every length from 0 to 768. The count goes up where a flag byte comes in: 167 gives 0,
  // 168 gives 1, 423 still 1, 424 gives 2.
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    EXPECT_EQ(recordCountOf(size), readAll(whole.substr(0, size)).size()) << size;
  }
  host.files[kPath] = whole + record("Cut", "C:\\CUT\\", 0).substr(0, 168);
  AreaFile areas(host, kPath);
  EXPECT_EQ(areas.recordCount(), 4u);
}

// Both lengths read as 0, so name and path are not read; the flag's read then leaves the
// end-of-file condition set.
TEST_F(AreaFileTest, EmptyFileYieldsNoRecord) { EXPECT_TRUE(readAll("").empty()); }

TEST_F(AreaFileTest, ReadsTheFieldsOfEachRecord) {
  const std::vector<AreaRecord> records = readAll(threeRecords());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].name, "Utilities");
  EXPECT_EQ(records[0].path, "C:\\FILES\\UTIL\\");
  EXPECT_EQ(records[0].flag, 0);
  EXPECT_EQ(records[1].name, "Games");
  EXPECT_EQ(records[1].path, "C:\\FILES\\GAMES\\");
  EXPECT_EQ(records[1].flag, 1);
  EXPECT_EQ(records[2].name, "Text");
  EXPECT_EQ(records[2].flag, 2);
}

TEST_F(AreaFileTest, FieldsPastTheEndReadAsZeroBytes) {
  // The fourth record stops at offset 200; its name and path run past that.
  std::string fourth = record("Cut", "C:\\CUT\\", 5).substr(0, 200);
  fourth[kNameLengthOffset] = static_cast<char>(250);
  fourth[kPathLengthOffset] = static_cast<char>(250);
  const std::vector<AreaRecord> records = readAll(threeRecords() + fourth);
  ASSERT_EQ(records.size(), 4u);
  // Of the 200 bytes, 197 stand from offset 3 on and 156 from offset 44 on; zeros make up the 250.
  // Both reads pass the end, but the flag at offset 167 is read last and clears the condition, so
  // the record still counts.
  EXPECT_EQ(records[3].name, fourth.substr(kNameOffset) + std::string(250 - 197, '\0'));
  EXPECT_EQ(records[3].path, fourth.substr(kPathOffset) + std::string(250 - 156, '\0'));
  EXPECT_EQ(records[3].flag, 5);
}

TEST_F(AreaFileTest, ZeroLengthFieldsAreEmpty) {
  const std::vector<AreaRecord> records = readAll(record("", "", 1) + record("", "C:\\X\\", 0));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "");
  EXPECT_EQ(records[0].path, "");
  EXPECT_EQ(records[1].name, "");
  EXPECT_EQ(records[1].path, "C:\\X\\");
}

TEST_F(AreaFileTest, LengthsAndFlagAreUnsignedBytes) {
  std::string bytes = record("", "", 255, '\xEE') + record("", "", 128);
  // As a signed char 0xFF would be -1. Taken as 255, it makes the name cover offsets 3 to 257 and
  // the path 44 to 298, so both run on into the second record and no zero filling is needed.
  bytes[kNameLengthOffset] = '\xFF';
  bytes[kPathLengthOffset] = '\xFF';
  const std::vector<AreaRecord> records = readAll(bytes);
  ASSERT_EQ(records.size(), 2u);
  // 255 bytes each, read from where the positions say, whatever stands there.
  EXPECT_EQ(records[0].name, bytes.substr(kNameOffset, 255));
  EXPECT_EQ(records[0].path, bytes.substr(kPathOffset, 255));
  EXPECT_EQ(records[0].flag, 255);
  EXPECT_EQ(records[1].flag, 128);
}

/// A fake host whose files note the offset and size of every positioned read.
class RecordingHost : public support::FakeHost {
 public:
  struct Read {
    std::uint64_t offset;
    std::size_t size;
    bool operator==(const Read&) const = default;
  };

  // The qualified call reaches the base class, not this override again. The wrapper keeps a
  // reference to reads, so the host must outlive the files it opened.
  std::unique_ptr<HostFile> openForReading(std::string_view dosPath) override {
    return std::make_unique<RecordingFile>(FakeHost::openForReading(dosPath), reads);
  }

  std::vector<Read> reads;

 private:
  class RecordingFile : public HostFile {
   public:
    RecordingFile(std::unique_ptr<HostFile> inner, std::vector<Read>& reads)
        : inner_(std::move(inner)), reads_(reads) {}
    std::size_t read(char* buffer, std::size_t size) override { return inner_->read(buffer, size); }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
      reads_.push_back({offset, size});
      return inner_->readAt(offset, buffer, size);
    }
    void write(const char* data, std::size_t size) override { inner_->write(data, size); }
    void sync() override { inner_->sync(); }
    void syncEntry() override { inner_->syncEntry(); }
    void close() override { inner_->close(); }
    FileStamp stamp() override { return inner_->stamp(); }
    bool tryLock(bool mayMake) override { return inner_->tryLock(mayMake); }

   private:
    std::unique_ptr<HostFile> inner_;
    std::vector<Read>& reads_;
  };
};

TEST(AreaFileReads, GoInTheFixedOrderAtThePositions) {
  RecordingHost host;
  host.files[kPath] = record("N", "PP", 0) + record("", "Q", 0);
  AreaFile areas(host, kPath);
  AreaCursor cursor;
  areas.readAreaRecord(cursor);
  advance(cursor);
  areas.readAreaRecord(cursor);  // a name of length 0 is not read
  areas.closeAreaFile();
  using Read = RecordingHost::Read;
  // Offsets are the cursor's positions less 1: the path length at 44 is read at 43, and one record
  // later at 44 + 256 - 1 = 299.
  const std::vector<Read> expected = {{43, 1},  {2, 1},   {44, 2},  {3, 1},  {167, 1},
                                      {299, 1}, {258, 1}, {300, 1}, {423, 1}};
  EXPECT_EQ(host.reads, expected);
}

TEST_F(AreaFileTest, AdvanceMovesEveryPositionOneRecord) {
  AreaCursor cursor;
  advance(cursor);
  advance(cursor);
  EXPECT_EQ(cursor.pathLength, 44u + 512);
  EXPECT_EQ(cursor.nameLength, 3u + 512);
  EXPECT_EQ(cursor.displayFlag, 168u + 512);
  EXPECT_EQ(cursor.path, 45u + 512);
  EXPECT_EQ(cursor.name, 4u + 512);
}

TEST_F(AreaFileTest, ExistenceTestOpensAndCloses) {
  host.files[kPath] = "";
  testAreaFileExists(host, kPath);
  EXPECT_EQ(host.openFiles, 0);
  EXPECT_EQ(host.operationLog, (std::vector<std::string>{"openForReading", "close"}));
}

TEST_F(AreaFileTest, MissingFileFailsAndIsNotCreated) {
  const std::string missing = std::string(kPath) + ": No such file or directory";
  EXPECT_TRUE(failsWith(FailureKind::kIo, missing, [&] { testAreaFileExists(host, kPath); }));
  EXPECT_TRUE(failsWith(FailureKind::kIo, missing, [&] { AreaFile(host, kPath); }));
  EXPECT_EQ(host.files.count(kPath), 0u);
}

TEST_F(AreaFileTest, ExistenceTestCloseFailurePropagates) {
  host.files[kPath] = "";
  // Opening is operation 1 and closing operation 2, as the log in ExistenceTestOpensAndCloses
  // shows.
  host.failAtOperation = 2;
  EXPECT_TRUE(failsWith(FailureKind::kIo, "injected failure of close",
                        [&] { testAreaFileExists(host, kPath); }));
}

TEST_F(AreaFileTest, ReadFailurePropagates) {
  host.files[kPath] = threeRecords();
  AreaFile areas(host, kPath);
  // The first record has a name and a path, so it takes five reads: path length, name length,
  // path, name, flag. Each fails in turn, counted on from the operations already done; an empty
  // field would leave fewer than five.
  for (long failing = 1; failing <= 5; ++failing) {
    host.failAtOperation = host.operations + failing;
    EXPECT_TRUE(failsWith(FailureKind::kIo, "injected failure of readAt",
                          [&] { areas.readAreaRecord(AreaCursor{}); }))
        << "read " << failing;
  }
  // Operations count from 1, so 0 matches none of them.
  host.failAtOperation = 0;
}

}  // namespace
}  // namespace kelvato
