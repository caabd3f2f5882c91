/*
 * Builds the DOS paths of an area's list and backup, the record's flag choosing between the area's
 * own path and the display directory.
 */
#include "rewrite/file_list_paths.h"

#include "format/number_text.h"
#include "spitfire/sf_path.h"

namespace kelvato {

namespace {
constexpr int kDisplayListFlag = 1;
}

FileListPaths selectDisplayList(std::string_view sfPath, float areaNumber) {
  // The suffix is the area number's text without its sign position.
  const std::string suffix = numberText(areaNumber).substr(1);
  return {joinSfPath(sfPath, "DISPLAY\\SFFILES." + suffix),
          joinSfPath(sfPath, "DISPLAY\\SFFILES.BAK"), true};
}

FileListPaths fileListPaths(const AreaRecord& record, std::string_view sfPath, float areaNumber) {
  if (record.flag == kDisplayListFlag) return selectDisplayList(sfPath, areaNumber);
  // No separator is inserted: a stored "C:\FILES" would give "C:\FILESsffiles.bbs".
  return {record.path + "sffiles.bbs", record.path + "sffiles.bak", false};
}

}  // namespace kelvato
