#pragma once

#include "base/failure.h"
#include "host/host.h"

namespace kelvato {

/// Raises the interruption Failure when a stop request has arrived; the
/// places that call it are the points where stopping leaves every list whole.
inline void stopIfRequested(Host& host) {
  if (StopRequest request = host.pendingStop(); request != StopRequest::kNone) {
    raiseInterrupted(request);
  }
}

}  // namespace kelvato
