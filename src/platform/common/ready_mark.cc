/*
 * Writes and reads the fixed-size trailer that ties a ready mark to its list, and decides whether
 * that list may still be finished from it. The writer puts a line end, the magic and six hex
 * fields, then blanks up to a closing line end; the reader walks the same offsets and gives
 * nothing at the first mismatch. The final decision compares the binding with the list's present
 * stamp.
 */
#include "platform/common/ready_mark.h"

#include <array>
#include <charconv>

namespace kelvato {

namespace {

constexpr std::string_view kMagic = "KELVATO-READY 1";
// Writer and reader must keep this order. The fields end at byte 2 + 15 + 6 * 17 = 119, which
// leaves 7 blanks before the closing line end at 126.
constexpr int kFields = 6;  // volume, file, size, modified, changed, content size
constexpr std::size_t kFieldDigits = 16;

void appendHex(std::string& text, std::uint64_t value) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  text += ' ';
  for (std::size_t shift = kFieldDigits; shift-- > 0;)
    text += kDigits[(value >> (shift * 4)) & 0xF];
}

std::optional<std::uint64_t> hexAt(std::string_view text, std::size_t at) {
  // The length is tested first, so that neither the blank nor the digits are read past the end.
  if (text.size() < at + 1 + kFieldDigits || text[at] != ' ') return std::nullopt;
  const char* begin = text.data() + at + 1;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(begin, begin + kFieldDigits, value, 16);
  // from_chars succeeds on a valid beginning and stops at the first other character, so only the
  // end position shows that all 16 digits were read.
  if (error != std::errc() || end != begin + kFieldDigits) return std::nullopt;
  return value;
}

}  // namespace

std::string readyMarkTrailer(const ReadyMarkBinding& binding) {
  std::string text = "\r\n" + std::string(kMagic);
  for (std::uint64_t field :
       {binding.list.volume, binding.list.file, binding.list.size,
        static_cast<std::uint64_t>(binding.list.modifiedNanos),
        static_cast<std::uint64_t>(binding.list.changedNanos), binding.contentSize}) {
    appendHex(text, field);
  }
  text.resize(kReadyMarkTrailerSize - 2, ' ');
  return text + "\r\n";
}

std::optional<ReadyMarkBinding> readyMarkBinding(std::string_view trailer, std::uint64_t markSize) {
  const std::string head = "\r\n" + std::string(kMagic);
  if (trailer.size() != kReadyMarkTrailerSize || trailer.substr(0, head.size()) != head ||
      trailer.substr(kReadyMarkTrailerSize - 2) != "\r\n") {
    return std::nullopt;
  }
  std::array<std::uint64_t, kFields> fields{};
  std::size_t at = head.size();
  for (std::uint64_t& field : fields) {
    const std::optional<std::uint64_t> value = hexAt(trailer, at);
    if (!value) return std::nullopt;
    field = *value;
    at += 1 + kFieldDigits;
  }
  const std::string_view padding = trailer.substr(at, kReadyMarkTrailerSize - 2 - at);
  if (padding.find_first_not_of(' ') != std::string_view::npos) return std::nullopt;
  ReadyMarkBinding binding{{fields[0], fields[1], fields[2], static_cast<std::int64_t>(fields[3]),
                            static_cast<std::int64_t>(fields[4])},
                           fields[5]};
  // The size test must come first: the subtraction is unsigned and would wrap for a shorter mark.
  // A mark of 1128 bytes must declare 1000 bytes of content.
  if (markSize < kReadyMarkTrailerSize || binding.contentSize != markSize - kReadyMarkTrailerSize) {
    return std::nullopt;
  }
  return binding;
}

bool mayFinishFromMark(const ReadyMarkBinding& binding, const FileStamp& now,
                       bool listBeginsTheContent) {
  if (now.volume != binding.list.volume || now.file != binding.list.file) return false;
  // An untouched list still holds its old bytes, so it need not be a beginning of the new content.
  if (now == binding.list) return true;
  return now.size <= binding.contentSize && listBeginsTheContent;
}

}  // namespace kelvato
