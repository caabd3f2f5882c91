// A run-time support module of an older ABI version than the program
// needs, for the loader's refusal.
#include "module/rt_abi.h"

namespace {
kelvato_rt_table wrongVersion() {
  kelvato_rt_table table{};
  table.abi_version = 1u;
  table.table_size = sizeof(kelvato_rt_table);
  return table;
}
const kelvato_rt_table kTable = wrongVersion();
}  // namespace

extern "C" const kelvato_rt_table* kelvato_rt_entry(void) { return &kTable; }
