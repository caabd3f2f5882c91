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

  /// Loads the module file at `path` once it has been checked: that nobody
  /// but the runner and the system's own administrators could have written
  /// it, swapped it in its directory or put a link to it there, nor changed
  /// the way such a link leads (loading runs its code with the runner's
  /// rights), and that it is a whole module of this machine. What
  /// is loaded is the very file checked. Nothing, with `reason` set, when
  /// it may not or cannot be loaded.
  static std::optional<ModuleLibrary> load(const std::string& path, std::string& reason);

  /// The address of the exported `name`, or null.
  void* symbol(const char* name) const;

 private:
  explicit ModuleLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

/// Whether the file at `path` is a candidate for the module at all: a
/// regular file. A directory, a FIFO or a device of its name is passed over.
bool isModuleCandidate(const std::string& path);

/// The path of the running program's own file; empty when the system does
/// not tell.
std::string programFile();

/// The module's file name on this platform.
extern const char* const kModuleFileName;

/// What separates the directories of PATH on this platform.
extern const char kPathListSeparator;

/// What separates a directory from a name in it on this platform.
extern const char kDirectorySeparator;

/// Whether both standard input and output are terminals (so the user can be asked).
bool standardStreamsAreTerminals();

}  // namespace kelvato
