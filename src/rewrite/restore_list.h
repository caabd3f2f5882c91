#pragma once

#include <string_view>

#include "host/host.h"

namespace kelvato {

/// Copies the complete backup back over a list whose rewrite broke off, byte
/// for byte, and makes it durable. Best effort: a failure here is swallowed,
/// because the backup stays complete and the original failure is the one to
/// report.
void restoreList(Host& host, std::string_view backupPath, std::string_view listPath) noexcept;

}  // namespace kelvato
