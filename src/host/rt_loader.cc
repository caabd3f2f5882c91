/*
 * Finds the support module's file, loads it and accepts its table only if version and size match
 * this program. The search takes the current directory, then PATH, and stops at the first file
 * present, even one that fails to load. On a terminal the user may then name a directory, until a
 * file is found or input ends. The RtModule that results owns the library handle, and its table
 * lies in the library's memory.
 */
#include "host/rt_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "run/exit_status.h"

namespace kelvato {

namespace {

// The result has a slash in it for any input, so dlopen opens that very file instead of searching
// the library directories. A directory of "/opt" or "/opt/" gives the same path.
std::string modulePath(const std::string& directory) {
  if (directory.empty()) return std::string("./") + KELVATO_RT_MODULE;
  return directory + (directory.back() == '/' ? "" : "/") + KELVATO_RT_MODULE;
}

/// Loads the module file at `path`; the reason is set when it cannot be used.
std::optional<RtModule> loadModule(const std::string& path, std::string& reason) {
  // RTLD_NOW resolves the functions the module needs at once, so a missing one fails here and not
  // in a later call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    reason = error ? error : "cannot be loaded";
    return std::nullopt;
  }
  auto entry = reinterpret_cast<kelvato_rt_entry_fn>(dlsym(handle, KELVATO_RT_ENTRY));
  const kelvato_rt_table* table = entry ? entry() : nullptr;
  // A missing entry point also leaves the table null, so it is tested first to give the right
  // reason.
  if (entry == nullptr) {
    reason = path + ": entry point " KELVATO_RT_ENTRY " missing";
  } else if (table == nullptr) {
    reason = path + ": " KELVATO_RT_ENTRY " gave no table";
  } else if (table->abi_version != KELVATO_RT_ABI_VERSION) {
    reason = path + ": ABI version " + std::to_string(table->abi_version) +
             ", this program needs " + std::to_string(KELVATO_RT_ABI_VERSION);
  } else if (table->table_size != sizeof(kelvato_rt_table)) {
    reason = path + ": table of " + std::to_string(table->table_size) +
             " bytes, this program needs " + std::to_string(sizeof(kelvato_rt_table));
  } else {
    return std::optional<RtModule>(std::in_place, handle, table);
  }
  // The reasons above read fields of the table, so the module is closed after they are built.
  dlclose(handle);
  return std::nullopt;
}

[[noreturn]] void failLoading(const std::string& reason) {
  std::fprintf(stderr, "kelvato1: run-time support %s not loaded: %s\n", KELVATO_RT_MODULE,
               reason.c_str());
  std::exit(kExitSupportMissing);
}

/// Asks for the module's directory; nothing at the end of input.
std::optional<std::string> askForDirectory() {
  std::cout << "kelvato1: " << KELVATO_RT_MODULE
            << " not found. Directory that holds it: " << std::flush;
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

}  // namespace

RtModule::~RtModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::vector<std::string> moduleSearchDirectories(const std::string& path) {
  std::vector<std::string> directories{"."};
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = path.find(':', start);
    const std::string entry = path.substr(start, colon - start);
    // A PATH of "/usr/bin::/opt" gives ".", "/usr/bin", ".", "/opt".
    directories.push_back(entry.empty() ? "." : entry);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // Splitting an empty path still adds one ".", which would repeat the first entry.
  if (path.empty()) directories.pop_back();
  return directories;
}

ModuleSearch findModule(const std::vector<std::string>& directories) {
  ModuleSearch search;
  for (const std::string& directory : directories) {
    const std::string path = modulePath(directory);
    struct stat info;
    if (stat(path.c_str(), &info) != 0) continue;
    search.found = true;
    search.module = loadModule(path, search.reason);
    return search;
  }
  search.reason = "not found in the current directory or on PATH";
  return search;
}

RtModule loadRtModuleOrExit() {
  const char* path = std::getenv("PATH");
  ModuleSearch search = findModule(moduleSearchDirectories(path ? path : ""));
  const bool interactive = isatty(0) == 1 && isatty(1) == 1;
  // A file that is present but unusable ends the loop, and its reason is reported.
  while (!search.found && interactive) {
    std::optional<std::string> directory = askForDirectory();
    if (!directory) {
      std::cout << '\n';
      break;
    }
    search = findModule({*directory});
  }
  if (!search.module) failLoading(search.reason);
  // The move empties the handle left in search, so its destructor does not close the module.
  return std::move(*search.module);
}

}  // namespace kelvato
