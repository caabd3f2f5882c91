#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/rt_abi.h"

namespace kelvato {

/// The run-time support module, loaded; closes it when destroyed, so it must
/// outlive every use of its table.
class RtModule {
 public:
  RtModule(void* handle, const kelvato_rt_table* table) : handle_(handle), table_(table) {}
  RtModule(RtModule&& other) noexcept : handle_(other.handle_), table_(other.table_) {
    other.handle_ = nullptr;
  }
  RtModule(const RtModule&) = delete;
  RtModule& operator=(const RtModule&) = delete;
  RtModule& operator=(RtModule&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(table_, other.table_);
    return *this;
  }
  ~RtModule();

  const kelvato_rt_table& table() const { return *table_; }

 private:
  void* handle_;
  const kelvato_rt_table* table_;
};

/// Where the module is looked for: the current directory, then each
/// directory of `path` (the value of PATH) in order; an empty entry is the
/// current directory.
std::vector<std::string> moduleSearchDirectories(const std::string& path);

/// The outcome of a search: the module, or why there is none.
struct ModuleSearch {
  std::optional<RtModule> module;
  bool found = false;  // a file of the module's name was there (loaded or not)
  std::string reason;  // why loading failed, or that nothing was found
};

/// Looks in `directories` in order and loads the first module file found.
ModuleSearch findModule(const std::vector<std::string>& directories);

/// Finds and loads the module, asking on the terminal for its directory while
/// it is not found and both standard input and output are terminals. On
/// failure writes one line to standard error and exits with status 1.
RtModule loadRtModuleOrExit();

}  // namespace kelvato
