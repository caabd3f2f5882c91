#pragma once

#include <string>
#include <string_view>

#include "spitfire/area_file.h"

namespace kelvato {

/// The list of an area and its backup, as DOS paths.
struct FileListPaths {
  std::string list;
  std::string backup;
  bool display = false;  // the list lives in the display directory
};

/// The display-directory list of area `areaNumber` ("DISPLAY\SFFILES.7") and
/// the one backup all display areas share, both under `sfPath`.
FileListPaths selectDisplayList(std::string_view sfPath, float areaNumber);

/// The paths of `record`'s list: "sffiles.bbs" and "sffiles.bak" right after
/// the area path as stored, or the display list when its flag is 1.
FileListPaths fileListPaths(const AreaRecord& record, std::string_view sfPath, float areaNumber);

}  // namespace kelvato
