#include "rewrite/restore_list.h"

#include <vector>

#include "base/failure.h"

namespace kelvato {

namespace {
constexpr std::size_t kCopyBuffer = 64 * 1024;
}

void restoreList(Host& host, std::string_view backupPath, std::string_view listPath) noexcept {
  try {
    auto backup = host.openForReading(backupPath);
    auto list = host.createForWriting(listPath);
    std::vector<char> buffer(kCopyBuffer);
    while (std::size_t got = backup->read(buffer.data(), buffer.size())) {
      list->write(buffer.data(), got);
    }
    list->sync();
    list->close();
    backup->close();
  } catch (const Failure&) {
    // The backup is still complete; the failure that brought us here is reported.
  } catch (const std::exception&) {
  }
}

}  // namespace kelvato
