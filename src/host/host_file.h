#pragma once

#include <cstddef>
#include <cstdint>

#include "host/file_stamp.h"
#include "host/host_operations.h"

namespace kelvato {

/// One open file of the host; its operations are listed in
/// host/host_operations.h. Every operation either does all it says or raises
/// Failure (kIo, with the OS reason). Destroying an open file closes it
/// quietly (never throws), which is what unwinding wants; the normal path
/// calls close() so a failure is not lost.
class HostFile {
 public:
  virtual ~HostFile() = default;
  KELVATO_DECLARE_OPERATIONS_OF(HostFile)
};

/// The new content of a file, written beside it until commit() puts it in
/// the file's place at once. Destroying it uncommitted removes what was
/// written; the target stays as it was.
class ReplacementFile : public HostFile {
 public:
  KELVATO_DECLARE_OPERATIONS_OF(ReplacementFile)
};

}  // namespace kelvato
