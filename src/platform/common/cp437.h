#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvato {

/// The Unicode code point shown for one code page 437 byte: the PC's glyph
/// for every byte, the controls 0x01-0x1F and 0x7F included; 0x00 is a blank.
char32_t cp437CodePoint(unsigned char byte);

/// The byte whose glyph is `codePoint`: the inverse of cp437CodePoint, the
/// blank giving 0x20 (not 0x00). Nothing when no byte shows it.
std::optional<unsigned char> cp437ByteOf(char32_t codePoint);

/// Appends the UTF-8 glyphs of `bytes` (code page 437) to `out`. No byte
/// comes out as a control character.
void appendGlyphs(std::string& out, std::string_view bytes);

}  // namespace kelvato
