#include "module/rt_loader.h"

#include <cstdio>
#include <cstdlib>

#include "base/exit_status.h"

namespace kelvato {

namespace {

std::string modulePath(const std::string& directory) {
  const char last = directory.empty() ? '\0' : directory.back();
  const bool separated = last == '/' || last == '\\';
  return (directory.empty() ? std::string(".") : directory) + (separated ? "" : "/") +
         kModuleFileName;
}

void reportCandidate(const std::string& reason) {
  std::fprintf(stderr, "kelvato1: skipping %s\n", reason.c_str());
}

/// Loads the candidate at `path`; the reason is set when it cannot be used.
std::optional<RtModule> loadCandidate(const std::string& path, std::string& reason) {
  const ModuleFileCheck check = checkModuleFile(path);
  if (!check.problem.empty()) {
    reason = path + ": " + check.problem;
    return std::nullopt;
  }
  std::optional<ModuleLibrary> library = ModuleLibrary::load(path, reason);
  if (!library) return std::nullopt;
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
                                                 const std::string& installed) {
  std::vector<std::string> directories{"."};
  if (!path.empty()) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = path.find(separator, start);
      const std::string entry = path.substr(start, end - start);
      directories.push_back(entry.empty() ? "." : entry);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  if (!installed.empty()) directories.push_back(installed);
  return directories;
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
#define KELVATO_RT_REQUIRE(I, R, name, params, args) \
  if (!table->I##_##name) return "table without entry " #I "::" #name;
  KELVATO_HOST_OPERATIONS(KELVATO_RT_REQUIRE)
#undef KELVATO_RT_REQUIRE
  return {};
}

ModuleSearch findModule(const std::vector<std::string>& directories) {
  ModuleSearch search;
  for (const std::string& directory : directories) {
    const std::string path = modulePath(directory);
    if (!checkModuleFile(path).candidate) continue;
    if (search.found) reportCandidate(search.reason);
    search.found = true;
    search.module = loadCandidate(path, search.reason);
    if (search.module) return search;
  }
  if (!search.found) search.reason = "not found in the current directory or on PATH";
  return search;
}

RtModule loadRtModuleOrExit() {
  const char* path = std::getenv("PATH");
  ModuleSearch search = findModule(
      moduleSearchDirectories(path ? path : "", kPathListSeparator, kInstalledModuleDirectory));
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
