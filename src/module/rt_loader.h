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
/// directory of `path` (the value of PATH) in order, then `besideProgram`
/// and `installed`; each place once, empty ones (an empty entry of PATH
/// among them) left out.
std::vector<std::string> moduleSearchDirectories(const std::string& path, char separator,
                                                 const std::string& besideProgram,
                                                 const std::string& installed);

/// The directory that `relative` names from the directory of the program
/// file `program` ("../lib/kelvato" from "/opt/k/bin/kelvato1" is
/// "/opt/k/lib/kelvato"); `relative` itself when it is absolute; empty
/// when the program's path is not known.
std::string directoryBesideProgram(const std::string& program, const std::string& relative);

/// Where the installed module is, from the installed program's directory,
/// and the directory built into the program (empty when there is none).
extern const char* const kModuleDirectoryBesideProgram;
extern const char* const kInstalledModuleDirectory;

/// Why a table cannot be used by this program; empty when it can. A newer
/// module (a higher version, a longer table) is fine.
std::string tableProblem(const kelvato_rt_table* table);

/// The outcome of a search: the module, or why there is none.
struct ModuleSearch {
  std::optional<RtModule> module;
  bool found = false;  // a candidate was there (loaded or not)
  std::string reason;  // why loading failed, or that nothing was found
};

/// Looks in `directories` in order; each regular file of the module's name
/// is a candidate, loaded when it passes the checks and is a whole module.
/// A candidate that cannot be used is reported on standard error and the
/// search goes on; when there is none, the reason names every place tried.
ModuleSearch findModule(const std::vector<std::string>& directories);

/// Finds and loads the module, asking on the terminal for its directory while
/// it is not found and both standard input and output are terminals. On
/// failure writes one line to standard error and exits with status 1.
RtModule loadRtModuleOrExit();

}  // namespace kelvato
