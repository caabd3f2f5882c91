// A file list of arbitrary bytes: split into lines, each tested as an entry
// and its size read. No byte but NUL and what follows a Ctrl-Z may be lost,
// and the plain lines at the front are the reader's first lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "spitfire/file_entry.h"
#include "spitfire/plain_lines.h"
#include "spitfire/text_input.h"
#include "test_support/fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kelvato::support::FakeHost host;
  host.files["LIST"] = bytes;
  kelvato::TextInput input(host, "LIST");
  kelvato::PlainLines plain(bytes);
  std::string line;
  std::size_t kept = 0;
  while (!input.atEnd()) {
    input.readLine(line);
    std::string_view plainLine;
    if (plain.next(plainLine) && plainLine != line) __builtin_trap();
    kept += line.size();
    if (kelvato::isFileEntry(line)) static_cast<void>(kelvato::sizeValue(line));
    static_cast<void>(kelvato::sizeValue(line));
  }
  input.close();
  // Every byte before the first Ctrl-Z that is not NUL, CR or LF is in some line.
  const std::string body = bytes.substr(0, bytes.find('\x1A'));
  std::size_t text = 0;
  for (char byte : body) text += byte != '\0' && byte != '\r' && byte != '\n';
  if (kept < text) __builtin_trap();
  return 0;
}
