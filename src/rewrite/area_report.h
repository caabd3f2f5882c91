#pragma once

#include <string>
#include <vector>

namespace kelvato {

/// The counts of the area being, or last, processed; single precision,
/// rounded after every addition.
struct AreaCounts {
  float areaFiles = 0;
  float areaBytes = 0;
};

/// How far processArea got with an area, so the run can tell which route a
/// failure takes.
enum class AreaStage {
  kStarting,     // working out the list's paths
  kFinishing,    // completing a rewrite an interrupted run left
  kOpeningList,  // opening the list for reading
  kBackingUp,    // counting the list into its backup
  kRewriting,    // writing the list anew from the backup
  kDone,
};

/// What processArea reports of one area, kept up to date as it goes, so it
/// is there for the run whether processArea returns or raises.
struct AreaReport {
  AreaCounts counts;
  AreaStage stage = AreaStage::kStarting;
  /// What is worth telling the operator of this area although it went on
  /// (the list changed while it was processed, an interrupted rewrite was
  /// completed first), in order.
  std::vector<std::string> notices;
};

}  // namespace kelvato
