#pragma once

#include <windows.h>

#include <memory>

namespace kelvato {

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

/// A security descriptor the system allocated, freed when this goes away.
using SecurityDescriptor = std::unique_ptr<void, LocalFreer>;

/// The parts `wanted` of the security descriptor of what `handle` has open
/// (with READ_CONTROL); null when the system will not say.
SecurityDescriptor securityOf(HANDLE handle, SECURITY_INFORMATION wanted);

}  // namespace kelvato
