#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvato::support {

/// A file-list entry line: name in columns 1-12, `size` (already with its
/// separators) right-aligned to column 21, then a date and `description`.
std::string entryLine(std::string_view name, std::string_view size,
                      std::string_view description = "A file");

/// `lines`, each followed by CR LF.
std::string crlfLines(const std::vector<std::string>& lines);

/// One 256-byte SFFAREA.DAT record.
std::string areaRecord(std::string_view name, std::string_view path, int flag = 0);

/// The lines of a list by the line rules, worked out byte by byte the plain
/// way, for tests to hold the real reader to: CR ends a line and takes an
/// LF right after it; an LF not right after an ending CR stays in the text,
/// and so does a CR right after such an LF; a NUL is dropped but stands
/// between its neighbours; Ctrl-Z or the end ends the input, and a line is
/// read whenever neither is next.
std::vector<std::string> referenceLines(std::string_view bytes);

}  // namespace kelvato::support
