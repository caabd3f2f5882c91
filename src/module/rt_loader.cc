#include "module/rt_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/exit_status.h"
#include "module/rt_operations.h"

namespace kelvato {

// Where the build installs the module: relative to the installed program's
// directory, and the absolute directory given at configure time (empty
// when none was).
const char* const kModuleDirectoryBesideProgram = KELVATO_MODULE_BESIDE_PROGRAM;
const char* const kInstalledModuleDirectory = KELVATO_INSTALLED_MODULE_DIR;

namespace {

std::string modulePath(const std::string& directory) {
  const char last = directory.empty() ? '\0' : directory.back();
  const bool separated = last == '/' || last == '\\';
  return (directory.empty() ? std::string(".") : directory) +
         (separated ? "" : std::string(1, kDirectorySeparator)) + kModuleFileName;
}

/// The places of a search, for the line that says none held the module.
std::string placesText(const std::vector<std::string>& directories) {
  std::string text;
  for (const std::string& directory : directories) {
    if (!text.empty()) text += ", ";
    text += directory == "." ? "the current directory" : directory;
  }
  return text;
}

void reportCandidate(const std::string& reason) {
  std::fprintf(stderr, "kelvato1: skipping %s\n", reason.c_str());
}

/// Loads the candidate at `path`; the reason is set when it cannot be used.
std::optional<RtModule> loadCandidate(const std::string& path, std::string& reason) {
  std::optional<ModuleLibrary> library = ModuleLibrary::load(path, reason);
  if (!library) {
    reason = path + ": " + reason;
    return std::nullopt;
  }
  auto entry = reinterpret_cast<kelvato_rt_entry_fn>(library->symbol(rt::kEntryName));
  if (entry == nullptr) {
    reason = path + ": entry point " + rt::kEntryName + " missing";
    return std::nullopt;
  }
  const kelvato_rt_table* table = entry();
  if (std::string problem = tableProblem(table); !problem.empty()) {
    reason = path + ": " + problem;
    return std::nullopt;
  }
  return std::optional<RtModule>(std::in_place, std::move(*library), table);
}

[[noreturn]] void failLoading(const std::string& reason) {
  std::fprintf(stderr, "kelvato1: run-time support %s not loaded: %s\n", kModuleFileName,
               reason.c_str());
  std::exit(kExitSupportMissing);
}

/// Asks for the module's directory; nothing at the end of input. Plain
/// stdio: the stream library's locale support would more than double the
/// size of a static kelvato1.
std::optional<std::string> askForDirectory() {
  std::printf("kelvato1: %s not found. Directory that holds it: ", kModuleFileName);
  std::fflush(stdout);
  std::string line;
  for (int byte; (byte = std::getchar()) != EOF;) {
    if (byte == '\n') return line;
    line += static_cast<char>(byte);
  }
  // A last line without its end still counts.
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace

std::vector<std::string> moduleSearchDirectories(const std::string& path, char separator,
                                                 const std::string& besideProgram,
                                                 const std::string& installed) {
  std::vector<std::string> directories{"."};
  const auto add = [&directories](const std::string& directory) {
    if (directory.empty()) return;
    if (std::find(directories.begin(), directories.end(), directory) != directories.end()) return;
    directories.push_back(directory);
  };
  // An empty entry stands for the current directory, which came first.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(separator, start), path.size());
    add(path.substr(start, end - start));
    start = end + 1;
  }
  add(besideProgram);
  add(installed);
  return directories;
}

std::string directoryBesideProgram(const std::string& program, const std::string& relative) {
  const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
  if (!relative.empty() &&
      (isSeparator(relative.front()) || (relative.size() > 1 && relative[1] == ':'))) {
    return relative;
  }
  const std::size_t nameAt = program.find_last_of("/\\");
  if (program.empty() || nameAt == std::string::npos) return {};
  const char separator = program[nameAt];
  std::string directory = program.substr(0, nameAt);
  // Name by name, ".." taking the last one off: the program's own path has
  // no links left in it, so this is where they lead.
  for (std::size_t start = 0; start < relative.size();) {
    std::size_t end = start;
    while (end < relative.size() && !isSeparator(relative[end])) ++end;
    const std::string name = relative.substr(start, end - start);
    if (name == "..") {
      const std::size_t last = directory.find_last_of("/\\");
      if (last != std::string::npos) directory.erase(last == 0 ? 1 : last);
    } else if (!name.empty() && name != ".") {
      if (directory.empty() || !isSeparator(directory.back())) directory += separator;
      directory += name;
    }
    start = end + 1;
  }
  return directory.empty() ? std::string(1, separator) : directory;
}

std::string tableProblem(const kelvato_rt_table* table) {
  if (table == nullptr) return std::string(rt::kEntryName) + " gave no table";
  if (table->abi_version < rt::kAbiVersion) {
    return "ABI version " + std::to_string(table->abi_version) + ", this program needs " +
           std::to_string(rt::kAbiVersion) + " or later";
  }
  if (table->table_size < sizeof(kelvato_rt_table)) {
    return "table of " + std::to_string(table->table_size) + " bytes, this program needs " +
           std::to_string(sizeof(kelvato_rt_table)) + " or more";
  }
  if (!table->create || !table->destroy || !table->release_file) return "table without its basics";
  std::size_t number = 0;
  std::size_t missing = 0;  // the first empty entry, counted from 1
  rt::forEachOperation([&](auto operation) {
    ++number;
    if (missing == 0 && table->*decltype(operation)::entry == nullptr) missing = number;
  });
  if (missing != 0) return "table without host operation " + std::to_string(missing);
  return {};
}

ModuleSearch findModule(const std::vector<std::string>& directories) {
  ModuleSearch search;
  for (const std::string& directory : directories) {
    const std::string path = modulePath(directory);
    if (!isModuleCandidate(path)) continue;
    if (search.found) reportCandidate(search.reason);
    search.found = true;
    search.module = loadCandidate(path, search.reason);
    if (search.module) return search;
  }
  if (!search.found) search.reason = "not found in " + placesText(directories);
  return search;
}

RtModule loadRtModuleOrExit() {
  const char* path = std::getenv("PATH");
  ModuleSearch search = findModule(
      moduleSearchDirectories(path ? path : "", kPathListSeparator,
                              directoryBesideProgram(programFile(), kModuleDirectoryBesideProgram),
                              kInstalledModuleDirectory));
  const bool interactive = standardStreamsAreTerminals();
  while (!search.found && interactive) {
    std::optional<std::string> directory = askForDirectory();
    if (!directory) {
      std::putchar('\n');
      break;
    }
    search = findModule({*directory});
  }
  if (!search.module) failLoading(search.reason);
  return std::move(*search.module);
}

}  // namespace kelvato
