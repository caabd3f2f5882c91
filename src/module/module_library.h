#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kelvato {

/// A shared module loaded into the program; unloaded when destroyed, so it
/// must outlive every use of what it gave. Made by the platform's loader.
class ModuleLibrary {
 public:
  ModuleLibrary(ModuleLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ModuleLibrary& operator=(ModuleLibrary&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;
  ~ModuleLibrary();

  /// Loads the module file at `path`; nothing, with `reason` set, when it
  /// cannot be loaded.
  static std::optional<ModuleLibrary> load(const std::string& path, std::string& reason);

  /// The address of the exported `name`, or null.
  void* symbol(const char* name) const;

 private:
  explicit ModuleLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

/// What the platform says of a file that might be the module.
struct ModuleFileCheck {
  bool candidate = false;  // a regular file: the search stops here
  std::string problem;     // why it cannot be a whole module of this machine; empty when fine
};

/// Checks the file at `path` before anything loads it: a directory, a FIFO
/// or a device is no candidate; a file cut short or built for another
/// machine is a candidate with a problem.
ModuleFileCheck checkModuleFile(const std::string& path);

/// The module's file name on this platform.
extern const char* const kModuleFileName;

/// What separates the directories of PATH on this platform.
extern const char kPathListSeparator;

/// The module directory of the installed package, tried after PATH; empty
/// when the build has none.
extern const char* const kInstalledModuleDirectory;

/// Whether both standard input and output are terminals (so the user can be asked).
bool standardStreamsAreTerminals();

}  // namespace kelvato
