#pragma once

// The boundary between the program and its run-time support module: one
// exported entry point returning a table of plain C function pointers.
// Nothing of C++ crosses it: no type, exception or allocator; every entry
// takes plain C values, returns 0 on success or non-zero with the failure
// written into a kelvato_rt_status. The table only ever grows: the loader
// takes a module whose version and table size are at least what the
// program needs.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "module/rt_types.h"

namespace kelvato::rt {
/// The version of the table this program was built with. A module of an
/// older version lacks entries, so it is refused; the version goes up
/// whenever an entry is added. An entry never changes its form: one whose
/// operation changed keeps its place and its old form (a `v7_` entry, for
/// programs built before), and the new form is added at the end.
inline constexpr std::uint32_t kAbiVersion = 8;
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

  // One entry per host operation, named after it and of its C form
  // (module/rt_types.h), in the order the table grew: a new one goes at the
  // end, and none moves. module/rt_operations.h ties each to its operation.
  kelvato::rt::EntryOf<&kelvato::HostFile::read> HostFile_read;
  kelvato::rt::EntryOf<&kelvato::HostFile::readAt> HostFile_readAt;
  kelvato::rt::EntryOf<&kelvato::HostFile::write> HostFile_write;
  kelvato::rt::EntryOf<&kelvato::HostFile::sync> HostFile_sync;
  kelvato::rt::EntryOf<&kelvato::HostFile::syncEntry> HostFile_syncEntry;
  kelvato::rt::EntryOf<&kelvato::HostFile::close> HostFile_close;
  kelvato::rt::EntryOf<&kelvato::HostFile::stamp> HostFile_stamp;
  kelvato::rt::EntryOf<&kelvato::HostFile::tryLock> HostFile_tryLock;
  /// Version 7's commit: kRefused (2) for a target it could not replace,
  /// which the program then committed with v7_ReplacementFile_commitInPlace.
  int (*v7_ReplacementFile_commit)(void* host, void* file, std::uint8_t* outcome,
                                   const kelvato::FileStamp* expected, kelvato_rt_status* status);
  kelvato::rt::EntryOf<&kelvato::Terminal::clear> Terminal_clear;
  kelvato::rt::EntryOf<&kelvato::Terminal::text> Terminal_text;
  kelvato::rt::EntryOf<&kelvato::Terminal::lineEnd> Terminal_lineEnd;
  kelvato::rt::EntryOf<&kelvato::Terminal::flush> Terminal_flush;
  kelvato::rt::EntryOf<&kelvato::Terminal::finish> Terminal_finish;
  kelvato::rt::EntryOf<&kelvato::Host::openForReading> Host_openForReading;
  kelvato::rt::EntryOf<&kelvato::Host::createForWriting> Host_createForWriting;
  /// Version 7's createReplacement, without a restore source.
  int (*v7_Host_createReplacement)(void* host, void* unused, void** file, kelvato_rt_bytes dos_path,
                                   kelvato_rt_bytes permissions_from, std::uint8_t target,
                                   kelvato_rt_status* status);
  kelvato::rt::EntryOf<&kelvato::Host::environment> Host_environment;
  kelvato::rt::EntryOf<&kelvato::Host::commandLineText> Host_commandLineText;
  kelvato::rt::EntryOf<&kelvato::Host::startTone> Host_startTone;
  kelvato::rt::EntryOf<&kelvato::Host::monotonicSeconds> Host_monotonicSeconds;
  kelvato::rt::EntryOf<&kelvato::Host::localTimeOfDayMicros> Host_localTimeOfDayMicros;
  kelvato::rt::EntryOf<&kelvato::Host::sleepFor> Host_sleepFor;
  kelvato::rt::EntryOf<&kelvato::Host::pendingStop> Host_pendingStop;
  kelvato::rt::EntryOf<&kelvato::Host::reportProblem> Host_reportProblem;
  int (*v7_ReplacementFile_commitInPlace)(void* host, void* file, std::uint8_t* outcome,
                                          const kelvato::FileStamp* expected,
                                          kelvato_rt_bytes restore_from,
                                          const kelvato::FileStamp* restore_stamp,
                                          kelvato_rt_status* status);
  kelvato::rt::EntryOf<&kelvato::Host::finishInterruptedRewrite> Host_finishInterruptedRewrite;
  kelvato::rt::EntryOf<&kelvato::Host::nextNotice> Host_nextNotice;
  kelvato::rt::EntryOf<&kelvato::Host::checkSettings> Host_checkSettings;
  kelvato::rt::EntryOf<&kelvato::Host::outputIsTerminal> Host_outputIsTerminal;
  kelvato::rt::EntryOf<&kelvato::Host::mayLeaveAlone> Host_mayLeaveAlone;
  kelvato::rt::EntryOf<&kelvato::Host::createScratchFile> Host_createScratchFile;
  kelvato::rt::EntryOf<&kelvato::Host::takeBoardRights> Host_takeBoardRights;
  kelvato::rt::EntryOf<&kelvato::Host::checkReplaceable> Host_checkReplaceable;
  // Version 8.
  kelvato::rt::EntryOf<&kelvato::Host::createReplacement> Host_createReplacement;
  kelvato::rt::EntryOf<&kelvato::ReplacementFile::commit> ReplacementFile_commit;
};

/// The one exported symbol of the module.
const kelvato_rt_table* kelvato_rt_entry(void);
typedef const kelvato_rt_table* (*kelvato_rt_entry_fn)(void);

}  // extern "C"

static_assert(std::is_standard_layout_v<kelvato_rt_table>);
// Version 7's 34 entries keep their places, whatever is added after them.
static_assert(offsetof(kelvato_rt_table, Host_createReplacement) -
                  offsetof(kelvato_rt_table, HostFile_read) ==
              34 * sizeof(void (*)()));
