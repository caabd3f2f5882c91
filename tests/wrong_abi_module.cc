// A run-time support module of an ABI version no program knows, for the
// loader's refusal.
#include "host/rt_abi.h"

namespace {
kelvato_rt_table wrongVersion() {
  kelvato_rt_table table{};
  table.abi_version = 99u;
  table.table_size = sizeof(kelvato_rt_table);
  return table;
}
const kelvato_rt_table kTable = wrongVersion();
}  // namespace

extern "C" __attribute__((visibility("default"))) const kelvato_rt_table* kelvato_rt_entry(void) {
  return &kTable;
}
