#pragma once

#include <optional>
#include <string>
#include <vector>

#include "module/module_library.h"
#include "module/rt_abi.h"

namespace kelvato {

/// The run-time support module, loaded, with its table.
class RtModule {
 public:
  RtModule(ModuleLibrary library, const kelvato_rt_table* table)
      : library_(std::move(library)), table_(table) {}

  const kelvato_rt_table& table() const { return *table_; }

 private:
  ModuleLibrary library_;
  const kelvato_rt_table* table_;
};

/// Where the module is looked for: the current directory, then each
/// directory of `path` (the value of PATH) in order, an empty entry being
/// the current directory, then `installed` when not empty.
std::vector<std::string> moduleSearchDirectories(const std::string& path, char separator,
                                                 const std::string& installed);

/// Why a table cannot be used by this program; empty when it can. A newer
/// module (a higher version, a longer table) is fine.
std::string tableProblem(const kelvato_rt_table* table);

/// The outcome of a search: the module, or why there is none.
struct ModuleSearch {
  std::optional<RtModule> module;
  bool found = false;  // a candidate was there (loaded or not)
  std::string reason;  // why loading failed, or that nothing was found
};

/// Looks in `directories` in order; the first regular file of the module's
/// name is the candidate, loaded when it can be a whole module. A candidate
/// that cannot be used is reported on standard error and the search goes on.
ModuleSearch findModule(const std::vector<std::string>& directories);

/// Finds and loads the module, asking on the terminal for its directory while
/// it is not found and both standard input and output are terminals. On
/// failure writes one line to standard error and exits with status 1.
RtModule loadRtModuleOrExit();

}  // namespace kelvato
