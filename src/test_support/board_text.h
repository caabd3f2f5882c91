#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvato::testing {

/// A file-list entry line: name in columns 1-12, `size` (already with its
/// separators) right-aligned to column 21, then a date and `description`.
std::string entryLine(std::string_view name, std::string_view size,
                      std::string_view description = "A file");

/// `lines`, each followed by CR LF.
std::string crlfLines(const std::vector<std::string>& lines);

/// One 256-byte SFFAREA.DAT record.
std::string areaRecord(std::string_view name, std::string_view path, int flag = 0);

}  // namespace kelvato::testing
