/*
 * Runs the sinks against an anonymous pipe, which is no console, and against missing handles. Pipe
 * owns both ends: a test writes into one through the sink and takes the bytes from the other, or
 * closes the reading end first so that the write fails.
 */
#include "platform/win32/handle_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"
#include "platform/win32/unique_handle.h"

namespace kelvato {
namespace {

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
  Pipe() {
    HANDLE ends[2] = {};
    EXPECT_TRUE(CreatePipe(&ends[0], &ends[1], nullptr, 1 << 16));
    read.reset(ends[0]);
    write.reset(ends[1]);
  }
  // Returns what one read gives, at most `size` bytes. On an empty pipe that is still open for
  // writing it waits, so the write has to come first.
  std::string take(std::size_t size) {
    std::string bytes(size, '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(read.get(), bytes.data(), static_cast<DWORD>(size), &got, nullptr));
    bytes.resize(got);
    return bytes;
  }
};

// What Linux writes for the plain rendering, byte for byte: no CR is added.
TEST(HandleSinkTest, BytesGoOutAsTheyAre) {
  Pipe pipe;
  EXPECT_FALSE(isConsole(pipe.write.get()));
  ByteSink sink = handleSink(pipe.write.get(), "standard output");
  // BA and C4 here are not valid UTF-8, so they would not survive a conversion to characters.
  sink("Area # 1\n\xBA\xC4\n");
  EXPECT_EQ(pipe.take(64), "Area # 1\n\xBA\xC4\n");
}

TEST(HandleSinkTest, AWriteThatFailsIsAFailureNamingTheStream) {
  Pipe pipe;
  pipe.read.reset();
  ByteSink sink = handleSink(pipe.write.get(), "standard output");
  try {
    sink("row\n");
    ADD_FAILURE() << "the write succeeded";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kIo);
    EXPECT_EQ(failure.message().rfind("standard output: ", 0), 0u) << failure.message();
  }
}

// Started without an output, the program writes into nothing, never into a file.
TEST(HandleSinkTest, AMissingHandleTakesEverything) {
  for (HANDLE missing : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    EXPECT_FALSE(isConsole(missing));
    EXPECT_NO_THROW(handleSink(missing, "standard output")("row\n"));
  }
}

}  // namespace
}  // namespace kelvato
