#include "test_support/board_text.h"

namespace kelvato::support {

std::string entryLine(std::string_view name, std::string_view size, std::string_view description) {
  std::string line(name);
  line.resize(12, ' ');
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
  bytes[2] = static_cast<char>(name.size());
  bytes.replace(3, name.size(), name);
  bytes[43] = static_cast<char>(path.size());
  bytes.replace(44, path.size(), path);
  bytes[167] = static_cast<char>(flag);
  return bytes;
}

std::vector<std::string> referenceLines(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) {
    if (byte != '\0') text += byte;
  }
  std::vector<std::string> lines;
  std::string line;
  bool afterStrayLf = false;
  for (std::size_t i = 0; i < text.size() && text[i] != '\x1A'; ++i) {
    const char byte = text[i];
    if (byte == '\r' && !afterStrayLf) {
      lines.push_back(line);
      line.clear();
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    line += byte;
    afterStrayLf = byte == '\n';
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace kelvato::support
