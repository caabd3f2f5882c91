/*
 * Binds a descriptor and its own copy of a name into a closure; the descriptor is borrowed and
 * never closed here.
 */
#include "platform/posix/process/descriptor_sink.h"

#include "base/failure.h"
#include "platform/posix/files/descriptor_io.h"

namespace kelvato {

ByteSink descriptorSink(int fd, std::string name) {
  return [fd, name = std::move(name)](std::string_view bytes) {
    if (int error = writeAllToDescriptor(fd, bytes)) {
      raiseFailure(FailureKind::kIo, name + ": " + systemReason(error));
    }
  };
}

}  // namespace kelvato
