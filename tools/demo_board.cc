// Writes a demo Spitfire board: SF/SFFAREA.DAT and the areas' lists, with
// reproducible contents from a seed. Area paths are DOS paths on drive C:,
// so the board is run with KELVATO_DRIVE_C set to its root and SFPATH=C:\SF.
//
//   kelvato-demo-board ROOT [--areas N] [--entries M] [--seed S]
//
// Area 3 is a display-directory area, area 5 has no list; the others cycle
// through lists with an old header, a banner preamble, small files first,
// files of a million bytes and more, and a Ctrl-Z after the last line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecordSize = 256;
constexpr std::size_t kNameLengthOffset = 2;
constexpr std::size_t kPathLengthOffset = 43;
constexpr std::size_t kFlagOffset = 167;
constexpr int kDisplayArea = 3;
constexpr int kMissingArea = 5;

struct Options {
  fs::path root;
  int areas = 8;
  long entries = 12;
  std::uint32_t seed = 1;
};

class Board {
 public:
  explicit Board(std::uint32_t seed) : random_(seed) {}

  std::uint32_t next(std::uint32_t below) { return static_cast<std::uint32_t>(random_() % below); }

  std::string withSeparators(std::uint32_t value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
  }

  // Spitfire's entry layout: name in 1-12, size ending in 21, date, description from 34.
  std::string entry(long index, std::uint32_t size) {
    char name[16];
    std::snprintf(name, sizeof name, "FILE%04ld.%s", index % 10000,
                  kExtensions[next(kExtensionCount)]);
    std::string line = name;
    line.resize(12, ' ');
    std::string sizeText = withSeparators(size);
    line += std::string(9 - sizeText.size(), ' ') + sizeText;
    char date[16];
    std::snprintf(date, sizeof date, "  %02u-%02u-%02u  ", 1 + next(12), 1 + next(28), next(30));
    line += date;
    line += kWords[next(kWordCount)];
    line += " ";
    line += kWords[next(kWordCount)];
    return line;
  }

  std::uint32_t size(int kind) {
    switch (kind) {
      case 0:
        return 10 + next(990);  // under 1,000 bytes
      case 1:
        return 1'000'000 + next(8'999'999);  // a million and more
      default:
        return 1'000 + next(999'000);
    }
  }

 private:
  static constexpr const char* kExtensions[] = {"ZIP", "ARJ", "TXT", "LZH", "EXE"};
  static constexpr std::uint32_t kExtensionCount = 5;
  static constexpr const char* kWords[] = {"Utility", "Game",   "Text", "Archive", "Viewer",
                                           "Driver",  "Editor", "Demo", "Source",  "Font"};
  static constexpr std::uint32_t kWordCount = 10;
  std::mt19937 random_;
};

void writeList(Board& board, const fs::path& file, int area, long entries) {
  std::ofstream out(file, std::ios::binary);
  const int style = area % 4;
  if (style == 0) {
    out << " \xD6\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB7\r\n \xBA OLD HEADER \xBA\r\n"
           " \xD3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBD\r\n";
  } else if (style == 1) {
    out << "=== Welcome to the demo board ===\r\n\r\nFiles uploaded this month:\r\n";
  }
  for (long i = 0; i < entries; ++i) {
    int kind = 2;
    if (style == 2 && i < 3) kind = 0;  // small files before the first large one
    if (i % 7 == 3) kind = 0;
    if (i % 11 == 5) kind = 1;
    out << board.entry(i, board.size(kind)) << "\r\n";
    if (i % 5 == 1) {
      out << std::string(33, ' ') << "continued description line\r\n";
      out << std::string(33, ' ') << "and one more\r\n";
    }
  }
  if (style == 3) out << '\x1A';
}

std::string record(const std::string& name, const std::string& path, int flag) {
  std::string bytes(kRecordSize, '\0');
  bytes[kNameLengthOffset] = static_cast<char>(name.size());
  bytes.replace(kNameLengthOffset + 1, name.size(), name);
  bytes[kPathLengthOffset] = static_cast<char>(path.size());
  bytes.replace(kPathLengthOffset + 1, path.size(), path);
  bytes[kFlagOffset] = static_cast<char>(flag);
  return bytes;
}

int generate(const Options& options) {
  Board board(options.seed);
  const fs::path sf = options.root / "SF";
  fs::create_directories(sf / "DISPLAY");
  std::ofstream areas(sf / "SFFAREA.DAT", std::ios::binary);
  for (int area = 1; area <= options.areas; ++area) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "AREA%03d", area);
    const std::string name = "Demo files, area " + std::to_string(area);
    const bool display = area == kDisplayArea;
    areas << record(name, std::string("C:\\FILES\\") + folder + "\\", display ? 1 : 0);
    const fs::path dir = options.root / "FILES" / folder;
    fs::create_directories(dir);
    if (area == kMissingArea) continue;
    writeList(board,
              display ? sf / "DISPLAY" / ("SFFILES." + std::to_string(area)) : dir / "SFFILES.BBS",
              area, options.entries);
  }
  std::printf("KELVATO_DRIVE_C=%s\nSFPATH=C:\\SF\n", fs::absolute(options.root).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ROOT [--areas N] [--entries M] [--seed S]\n", argv[0]);
    return 2;
  }
  options.root = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (flag == "--areas")
      options.areas = static_cast<int>(value);
    else if (flag == "--entries")
      options.entries = value;
    else if (flag == "--seed")
      options.seed = static_cast<std::uint32_t>(value);
    else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  return generate(options);
}
