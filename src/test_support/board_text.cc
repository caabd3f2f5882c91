/*
 * Builds list lines and area records for tests, and splits bytes into lines one at a time as a
 * yardstick for the real reader.
 */
#include "test_support/board_text.h"

namespace kelvato::support {

std::string entryLine(std::string_view name, std::string_view size, std::string_view description) {
  std::string line(name);
  line.resize(12, ' ');
  // Needs a size of at most nine characters: "1,234" gets four blanks before it.
  line += std::string(9 - size.size(), ' ');
  line += size;
  line += "  12-22-26  ";
  line += description;
  return line;
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string areaRecord(std::string_view name, std::string_view path, int flag) {
  std::string bytes(256, '\0');
  // Each text follows its length byte. The name has bytes 3 to 42, up to the path's length at 43.
  bytes[2] = static_cast<char>(name.size());
  bytes.replace(3, name.size(), name);
  bytes[43] = static_cast<char>(path.size());
  bytes.replace(44, path.size(), path);
  bytes[167] = static_cast<char>(flag);
  return bytes;
}

std::vector<std::string> referenceLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  // Ctrl-Z is looked at but not consumed, so it ends the line and then the outer loop too.
  const auto atEnd = [&] { return i == bytes.size() || bytes[i] == '\x1A'; };
  while (!atEnd()) {
    std::string line;
    bool afterStrayLf = false;
    while (!atEnd()) {
      const char byte = bytes[i++];
      if (byte == '\0') {
        // A dropped NUL still parts its neighbours: after LF NUL, a CR ends the line.
        afterStrayLf = false;
        continue;
      }
      if (byte == '\r' && !afterStrayLf) {
        if (i < bytes.size() && bytes[i] == '\n') ++i;
        break;
      }
      line += byte;
      afterStrayLf = byte == '\n';
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace kelvato::support
