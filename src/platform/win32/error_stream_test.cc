#include "platform/win32/error_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/unique_handle.h"

namespace kelvato {
namespace {

// To a log, the line goes as its bytes and CR LF, as Notepad reads a line.
TEST(ErrorStreamTest, ALineAndCrLfToAPipe) {
  HANDLE ends[2] = {};
  ASSERT_TRUE(CreatePipe(&ends[0], &ends[1], nullptr, 1 << 16));
  UniqueHandle read(ends[0]);
  UniqueHandle write(ends[1]);
  writeErrorLine(write.get(), "kelvato2: C:\\SF\\F\x81R: open: gone");
  std::string got(128, '\0');
  DWORD size = 0;
  ASSERT_TRUE(ReadFile(read.get(), got.data(), static_cast<DWORD>(got.size()), &size, nullptr));
  got.resize(size);
  EXPECT_EQ(got, "kelvato2: C:\\SF\\F\x81R: open: gone\r\n");
}

TEST(ErrorStreamTest, AStreamThatCannotBeWrittenIsNoFailure) {
  HANDLE ends[2] = {};
  ASSERT_TRUE(CreatePipe(&ends[0], &ends[1], nullptr, 1 << 16));
  UniqueHandle write(ends[1]);
  CloseHandle(ends[0]);
  writeErrorLine(write.get(), "nobody reads this");
  writeErrorLine(nullptr, "nowhere to go");
  writeErrorLine(INVALID_HANDLE_VALUE, "nowhere to go");
}

}  // namespace
}  // namespace kelvato
