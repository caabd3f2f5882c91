// Writes a demo Spitfire board: SF/SFFAREA.DAT and the areas' lists, with
// reproducible contents from a seed. Area paths are DOS paths on drive C:,
// so the board is run with KELVATO_DRIVE_C set to its root and SFPATH=C:\SF.
//
//   kelvato-demo-board [--areas N] [--entries M] [--seed S] [--] ROOT
//   kelvato-demo-board --help
//
// Area 3 is a display-directory area, area 5 has no list; the others cycle
// through lists with an old header, a banner preamble, small files first,
// files of a million bytes and more, and a Ctrl-Z after the last line.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The offsets leave bytes 3 to 42 for the name and 44 to 166 for the path, so at most 40 and 123
// characters fit before the next field begins.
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

// Holds the one random engine behind every list. Each call of `next` advances it, so adding,
// removing or reordering a draw changes everything generated after it for the same seed.
class Board {
 public:
  explicit Board(std::uint32_t seed) : random_(seed) {}

  // Gives 0 to `below` - 1; `below` must not be zero, as it is the divisor.
  std::uint32_t next(std::uint32_t below) { return static_cast<std::uint32_t>(random_() % below); }

  // Inserts from the right, so positions still to be visited don't shift: 1234567 becomes 1234,567
  // at index 4, then 1,234,567 at index 1.
  std::string withSeparators(std::uint32_t value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
  }

  // Spitfire's entry layout: name in 1-12, size ending in 21, date, description from 34.
  std::string entry(long index, std::uint32_t size) {
    char name[16];
    // The remainder keeps the number at four digits, so the name fills exactly 12 columns; names
    // can repeat from entry 10000 on.
    std::snprintf(name, sizeof name, "FILE%04ld.%s", index % 10000,
                  kExtensions[next(kExtensionCount)]);
    std::string line = name;
    line.resize(12, ' ');
    std::string sizeText = withSeparators(size);
    // Right-aligns the size in columns 13 to 21. The text may have at most 9 characters, since the
    // unsigned subtraction would wrap beyond that; the largest value from `size`, 9,999,998, just
    // fits.
    line += std::string(9 - sizeText.size(), ' ') + sizeText;
    char date[16];
    // Twelve characters with the spaces, which take the line from column 21 to 33. Days stop at 28
    // so that the date exists in any month.
    std::snprintf(date, sizeof date, "  %02u-%02u-%02u  ", 1 + next(12), 1 + next(28), next(30));
    line += date;
    line += kWords[next(kWordCount)];
    line += " ";
    line += kWords[next(kWordCount)];
    return line;
  }

  // The ranges don't overlap: 10 to 999 for kind 0, 1,000,000 to 9,999,998 for kind 1, and 1,000
  // to 999,999 for the rest.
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
  // Must not exceed the length of the array above, as `entry` uses a draw below this count as the
  // index; the same holds for `kWordCount`.
  static constexpr std::uint32_t kExtensionCount = 5;
  static constexpr const char* kWords[] = {"Utility", "Game",   "Text", "Archive", "Viewer",
                                           "Driver",  "Editor", "Demo", "Source",  "Font"};
  static constexpr std::uint32_t kWordCount = 10;
  std::mt19937 random_;
};

void writeList(Board& board, const fs::path& file, int area, long entries) {
  // Binary mode keeps the explicit CR LF pairs and the Ctrl-Z as written on any platform.
  std::ofstream out(file, std::ios::binary);
  // Areas 4 and 8 get the old header, 1 the banner, 2 and 6 the small files first, 3 and 7 the
  // closing Ctrl-Z.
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
    // Later tests override earlier ones: entry 38 matches both this and the next, and ends up
    // large. With the default 12 entries, 3 and 10 are small and 5 is large.
    if (i % 7 == 3) kind = 0;
    if (i % 11 == 5) kind = 1;
    out << board.entry(i, board.size(kind)) << "\r\n";
    if (i % 5 == 1) {
      // The 33 spaces put the text in column 34, under the description of the entry above.
      out << std::string(33, ' ') << "continued description line\r\n";
      out << std::string(33, ' ') << "and one more\r\n";
    }
  }
  if (style == 3) out << '\x1A';
  // Closing flushes the buffer, so the single test below catches a failed open, write or flush
  // alike.
  out.close();
  if (!out) throw std::runtime_error(file.string() + ": could not be written");
}

// Builds one fixed-size record, zero-filled wherever no field is set. Each string is stored as a
// length byte followed by its characters; replacing equal counts keeps the record at 256 bytes,
// provided the strings fit their fields.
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
    // A DOS name has at most eight characters, which AREA9999 fills: DOS
    // would cut AREA10000 to AREA1000, another area's folder.
    char folder[32];
    std::snprintf(folder, sizeof folder, area < 10'000 ? "AREA%03d" : "A%07d", area);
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
  areas.close();
  if (!areas) throw std::runtime_error((sf / "SFFAREA.DAT").string() + ": could not be written");
  std::printf("KELVATO_DRIVE_C=%s\nSFPATH=C:\\SF\n", fs::absolute(options.root).string().c_str());
  return 0;
}

constexpr const char* kProgram = "kelvato-demo-board";
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: kelvato-demo-board [--areas N] [--entries M] [--seed S] [--] ROOT\n"
    "       kelvato-demo-board --help\n"
    "\n"
    "Writes a demo Spitfire board under the directory ROOT (made if need be):\n"
    "ROOT/SF/SFFAREA.DAT and the areas' lists under ROOT/FILES, the same for the\n"
    "same seed. Area 3 is a display-directory area, area 5 has no list. Then\n"
    "prints the environment to run kelvato1 or kelvato2 over it:\n"
    "KELVATO_DRIVE_C=<ROOT made absolute> and SFPATH=C:\\SF.\n"
    "\n"
    "  --areas N    the number of areas (default 8)\n"
    "  --entries M  the entries of each list (default 12)\n"
    "  --seed S     the seed of the contents (default 1)\n"
    "  --           ends the options: a ROOT that starts with \"-\" follows\n"
    "\n"
    "Exit status: 0 written, 1 the board could not be written, 2 a wrong command line.\n";

/// Says what is wrong with the command line, and how to get the usage.
int usageError(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, problem.c_str(), kProgram);
  return kExitUsage;
}

/// A whole decimal number from `low` to `high`; nothing for anything else.
std::optional<long long> numberIn(std::string_view text, long long low, long long high) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // `from_chars` stops at the first character it can't use, so "12x" is caught by the end test;
  // empty and overflowing text set the error.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

/// The options of the command line; an exit status when there is nothing to generate.
struct Parsed {
  Options options;
  // When set, the message or usage has already been printed and `options` may be only partly
  // filled.
  std::optional<int> exitNow;
};

Parsed parse(const std::vector<std::string_view>& arguments) {
  Parsed parsed;
  Options& options = parsed.options;
  bool haveRoot = false;
  bool optionsEnded = false;
  auto fail = [&](const std::string& problem) {
    parsed.exitNow = usageError(problem);
    return parsed;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Takes effect as soon as it is reached, so help needs no ROOT, but a mistake earlier on the
    // line is reported instead.
    if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      std::fputs(kUsage, stdout);
      parsed.exitNow = kExitDone;
      return parsed;
    }
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    // The empty test must precede the look at the first character.
    if (optionsEnded || argument.empty() || argument[0] != '-') {
      if (haveRoot) return fail("more than one ROOT: " + std::string(argument));
      options.root = std::string(argument);
      haveRoot = true;
      continue;
    }
    long long low = 0;
    long long high = 0;
    if (argument == "--areas") {
      high = std::numeric_limits<int>::max();
    } else if (argument == "--entries") {
      high = std::numeric_limits<long>::max();
    } else if (argument == "--seed") {
      high = std::numeric_limits<std::uint32_t>::max();
    } else {
      return fail("unknown option " + std::string(argument));
    }
    if (i + 1 == arguments.size()) return fail(std::string(argument) + " needs a number");
    // Takes the next argument whatever it is, so "--areas --help" is reported as a bad number. A
    // repeated option keeps its last value.
    const std::string_view text = arguments[++i];
    const std::optional<long long> value = numberIn(text, low, high);
    if (!value) {
      return fail(std::string(argument) + " takes a whole number from " + std::to_string(low) +
                  " to " + std::to_string(high) + ", not \"" + std::string(text) + "\"");
    }
    if (argument == "--areas") {
      // `numberIn` has already held the value to the target type's range, so the narrowing loses
      // nothing here or below.
      options.areas = static_cast<int>(*value);
    } else if (argument == "--entries") {
      options.entries = static_cast<long>(*value);
    } else {
      options.seed = static_cast<std::uint32_t>(*value);
    }
  }
  if (!haveRoot) return fail("missing ROOT, the directory to write the board under");
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  const Parsed parsed = parse(std::vector<std::string_view>(argv + 1, argv + argc));
  if (parsed.exitNow) return *parsed.exitNow;
  try {
    // Failures to create directories or write files arrive as exceptions and become exit status 1;
    // files already written stay on disk.
    return generate(parsed.options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
    return kExitFailed;
  }
}
