#pragma once

#include <string>
#include <string_view>

namespace kelvato {

/// The UTF-16 text of code page 437 bytes as names use them (files,
/// environment variables): ASCII as itself, the bytes 0x80-0xFF as the code
/// page's characters.
std::wstring wideFromCp437(std::string_view bytes);

/// The UTF-16 glyphs of code page 437 bytes as the PC shows them, every
/// control byte as its picture (the console's text).
std::wstring wideGlyphsFromCp437(std::string_view bytes);

/// The code page 437 bytes of UTF-16 text: ASCII as itself, the code page's
/// characters as their bytes, anything else (a surrogate pair counting as
/// one character) as "?".
std::string cp437FromWide(std::wstring_view text);

/// The UTF-8 bytes of UTF-16 text (a lone surrogate as U+FFFD).
std::string utf8FromWide(std::wstring_view text);

}  // namespace kelvato
