#pragma once

// The boundary between the program and its run-time support module: one
// exported entry point returning a table of plain C function pointers, in
// the order of host/host_operations.h. Nothing of C++ crosses it: no type,
// exception or allocator; every entry takes plain C values, returns 0 on
// success or non-zero with the failure written into a kelvato_rt_status.
// The table only ever grows: the loader takes a module whose version and
// table size are at least what the program needs.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "module/rt_types.h"

namespace kelvato::rt {
/// The version of the table this program was built with. Version 1 had a
/// create taking argc and argv and no replacement, lock or stamp entries;
/// version 2 a stamp without the change time and no in-place commit,
/// interrupted-rewrite or notice entries; version 3 no checkSettings or
/// outputIsTerminal; version 5 no mayLeaveAlone or createScratchFile;
/// version 6 an in-place commit without the backup's stamp, a yes-or-no
/// finishInterruptedRewrite and no takeBoardRights.
inline constexpr std::uint32_t kAbiVersion = 7;
inline constexpr const char* kEntryName = "kelvato_rt_entry";
}  // namespace kelvato::rt

extern "C" {

struct kelvato_rt_table {
  std::uint32_t abi_version;
  std::uint32_t table_size;  // sizeof the table the module was built with

  /// Makes the host for `command_line` (the text after the program's name).
  int (*create)(kelvato_rt_bytes command_line, void** host, kelvato_rt_status* status);
  void (*destroy)(void* host);
  /// Destroys a file the host made (closing it quietly when still open).
  void (*release_file)(void* host, void* file);

#define KELVATO_RT_SLOT(I, R, name, params, args) \
  kelvato::rt::EntryOf<&kelvato::I::name> I##_##name;
  KELVATO_HOST_OPERATIONS(KELVATO_RT_SLOT)
#undef KELVATO_RT_SLOT
};

/// The one exported symbol of the module.
const kelvato_rt_table* kelvato_rt_entry(void);
typedef const kelvato_rt_table* (*kelvato_rt_entry_fn)(void);

}  // extern "C"

static_assert(std::is_standard_layout_v<kelvato_rt_table>);
