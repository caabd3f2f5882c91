/*
 * Makes the names of temporary files, ready marks and set-aside content, and recognises the first
 * two again in directory entries. The makers join a prefix built from the file's name with a
 * process id and a random suffix; the readers strip the same prefix or marker and check the
 * remainder strictly. The logic is in templates over the character type, so narrow and wide names
 * follow one format. A change to the format must be made in makers and readers together.
 */
#include "platform/common/temporary_names.h"

#include <atomic>
#include <charconv>
#include <random>

namespace kelvato {

namespace {

constexpr std::string_view kMarker = ".kelvato-";
constexpr std::string_view kReady = "ready-";
constexpr std::string_view kUnfinished = ".kelvato-unfinished-";
constexpr std::size_t kSuffixDigits = 8;
constexpr std::string_view kHexDigits = "0123456789abcdef";

std::uint32_t freshSuffix() {
  // Unpredictable, so a name cannot be taken before it is made; a counter
  // besides, so two calls never agree.
  static std::atomic<std::uint32_t> calls{0};
  std::random_device device;
  // The product wraps modulo 2^32, which is well defined for unsigned values. The first call
  // multiplies zero, so its suffix is the random value alone.
  return device() ^ (calls.fetch_add(1) * 2654435761U);
}

/// `text`, which is ASCII, in the characters of `Char`.
template <class Char>
std::basic_string<Char> widened(std::string_view text) {
  // Each char is converted by itself with no decoding, which is right only for ASCII; a file's own
  // name must never go through here.
  return std::basic_string<Char>(text.begin(), text.end());
}

template <class Char>
std::basic_string<Char> prefixFor(std::basic_string_view<Char> name) {
  return widened<Char>(".") + std::basic_string<Char>(name) + widened<Char>(kMarker);
}

/// "<pid>-<8 hex digits>", fresh.
std::string uniquePart(std::int64_t processId) {
  std::string suffix(kSuffixDigits, '0');
  std::uint32_t bits = freshSuffix();
  // Filled from the last digit backwards, lowest four bits first, so 0x1A2B becomes "00001a2b".
  // Eight digits hold all 32 bits, and small values keep their leading zeros.
  for (std::size_t i = kSuffixDigits; i-- > 0; bits >>= 4) suffix[i] = kHexDigits[bits & 0xF];
  return std::to_string(processId) + "-" + suffix;
}

template <class Char>
std::basic_string<Char> temporaryName(std::basic_string_view<Char> name, std::int64_t processId) {
  return prefixFor(name) + widened<Char>(uniquePart(processId));
}

template <class Char>
std::basic_string<Char> readyName(std::basic_string_view<Char> name, std::int64_t processId) {
  return prefixFor(name) + widened<Char>(std::string(kReady) + uniquePart(processId));
}

/// The ASCII of `text`; nothing when it holds anything else.
template <class Char>
std::optional<std::string> narrowed(std::basic_string_view<Char> text) {
  std::string ascii;
  for (Char c : text) {
    // This holds for signed and unsigned characters alike: a high byte in a signed char is
    // negative and fails the first test, a wide character fails the second.
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  return ascii;
}

/// The process id of "<pid>-<8 lowercase hex digits>", written without
/// leading zeros.
std::optional<std::int64_t> processIdOf(std::string_view rest) {
  // The first dash ends the process id. In "ready-12-0000abcd" that leaves "ready" and the suffix
  // "12-0000abcd", which is too long, so a ready mark is not taken for a temporary file.
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  const std::string_view digits = rest.substr(0, dash);
  const std::string_view suffix = rest.substr(dash + 1);
  if (suffix.size() != kSuffixDigits ||
      suffix.find_first_not_of(kHexDigits) != std::string_view::npos) {
    return std::nullopt;
  }
  // from_chars would read "012" as 12, but std::to_string never writes it so. The digits are not
  // empty here, since a dash at the start was refused above.
  if (digits.front() == '0') return std::nullopt;
  std::int64_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // Catches a number too large for 64 bits as well as "12x", where from_chars succeeds but stops
  // early.
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

template <class Char>
std::optional<std::int64_t> temporaryOwner(std::basic_string_view<Char> entry,
                                           std::basic_string_view<Char> name) {
  const std::basic_string<Char> prefix = prefixFor(name);
  // An entry shorter than the prefix gives a shorter view and compares unequal, so the substr
  // below stays in range.
  if (entry.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::optional<std::string> rest = narrowed(entry.substr(prefix.size()));
  return rest ? processIdOf(*rest) : std::nullopt;
}

template <class Char>
std::optional<std::basic_string<Char>> nameOfMark(std::basic_string_view<Char> entry) {
  // The unique part holds no marker, so the last one ends the name.
  const std::basic_string<Char> marker = widened<Char>(std::string(kMarker) + std::string(kReady));
  // A name may itself contain the marker: ".a.kelvato-ready-b.kelvato-ready-12-0000abcd" is the
  // mark of "a.kelvato-ready-b".
  const std::size_t at = entry.rfind(marker);
  // Below 2 there is no room for the leading dot and at least one character of the name.
  if (at == std::basic_string_view<Char>::npos || at < 2 || entry.front() != Char('.')) {
    return std::nullopt;
  }
  const std::optional<std::string> rest = narrowed(entry.substr(at + marker.size()));
  if (!rest || !processIdOf(*rest)) return std::nullopt;
  return std::basic_string<Char>(entry.substr(1, at - 1));
}

}  // namespace

std::string temporaryNameFor(std::string_view name, std::int64_t processId) {
  return temporaryName(name, processId);
}
std::wstring temporaryNameFor(std::wstring_view name, std::int64_t processId) {
  return temporaryName(name, processId);
}

std::string readyNameFor(std::string_view name, std::int64_t processId) {
  return readyName(name, processId);
}
std::wstring readyNameFor(std::wstring_view name, std::int64_t processId) {
  return readyName(name, processId);
}

std::string unfinishedNameFor(std::string_view name, std::int64_t processId) {
  // The name comes first, without the added dot that would hide the file from a plain listing on
  // POSIX.
  return std::string(name) + std::string(kUnfinished) + uniquePart(processId);
}
std::wstring unfinishedNameFor(std::wstring_view name, std::int64_t processId) {
  // The ASCII part is joined first and widened whole; the name is already wide and is copied
  // unchanged.
  return std::wstring(name) + widened<wchar_t>(std::string(kUnfinished) + uniquePart(processId));
}

std::optional<std::int64_t> temporaryOwnerOf(std::string_view entry, std::string_view name) {
  return temporaryOwner(entry, name);
}
std::optional<std::int64_t> temporaryOwnerOf(std::wstring_view entry, std::wstring_view name) {
  return temporaryOwner(entry, name);
}

std::optional<std::string> nameOfReadyMark(std::string_view entry) { return nameOfMark(entry); }
std::optional<std::wstring> nameOfReadyMark(std::wstring_view entry) { return nameOfMark(entry); }

}  // namespace kelvato
