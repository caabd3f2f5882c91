// A file list of arbitrary bytes: split into lines, each tested as an entry
// and its size read. The lines are exactly those the byte-by-byte splitter
// of the line rules gives, and the plain lines at the front are the
// reader's first lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/plain_lines.h"
#include "io/text_input.h"
#include "spitfire/file_entry.h"
#include "test_support/board_text.h"
#include "test_support/fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kelvato::support::FakeHost host;
  host.files["LIST"] = bytes;
  kelvato::TextInput input(host, "LIST");
  kelvato::PlainLines plain(bytes);
  std::vector<std::string> lines;
  while (!input.atEnd()) {
    const std::string line(input.readLine());
    std::string_view plainLine;
    if (plain.next(plainLine) && plainLine != line) __builtin_trap();
    if (kelvato::isFileEntry(line)) static_cast<void>(kelvato::sizeValue(line));
    static_cast<void>(kelvato::sizeValue(line));
    lines.push_back(line);
  }
  input.close();
  if (lines != kelvato::support::referenceLines(bytes)) __builtin_trap();
  return 0;
}
