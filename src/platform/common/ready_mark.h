#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_stamp.h"

namespace kelvato {

// A ready mark holds an in-place rewrite's complete new content followed by
// a trailer of fixed size that binds it to the list it was made for: that
// list's stamp just before it was emptied, and how many bytes of the mark
// are the new content. A later run finishes the rewrite only where the list
// is still that file, as the killed run left it.

/// The bytes every trailer takes at the mark's end.
inline constexpr std::size_t kReadyMarkTrailerSize = 128;

/// What a mark's trailer says.
struct ReadyMarkBinding {
  FileStamp list;                 // the list when its mark was made
  std::uint64_t contentSize = 0;  // the new content's bytes, before the trailer
  friend bool operator==(const ReadyMarkBinding&, const ReadyMarkBinding&) = default;
};

/// The trailer for `binding`: kReadyMarkTrailerSize bytes of ASCII.
std::string readyMarkTrailer(const ReadyMarkBinding& binding);

/// The binding of a mark of `markSize` bytes whose last kReadyMarkTrailerSize
/// bytes are `trailer`; nothing when they are no trailer of this program's or
/// do not agree with the mark's size (an older run's mark, a cut one).
std::optional<ReadyMarkBinding> readyMarkBinding(std::string_view trailer, std::uint64_t markSize);

/// Whether a list found as `now` may be finished from a mark bound by
/// `binding`, given whether the list's bytes are a beginning of the mark's
/// new content: it must be the file the mark was made for, and either
/// untouched since, or no longer than the new content and a beginning of it,
/// as an emptying and a cut-short write leave it.
bool mayFinishFromMark(const ReadyMarkBinding& binding, const FileStamp& now,
                       bool listBeginsTheContent);

}  // namespace kelvato
