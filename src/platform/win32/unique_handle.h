#pragma once

#include <windows.h>

#include <utility>

namespace kelvato {

/// Owns a kernel handle (a file, an event, a thread) and closes it when it
/// goes away. Both null and INVALID_HANDLE_VALUE stand for none, as the
/// functions that make handles return either.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, nullptr); }

  /// Closes the handle held, quietly, and holds `handle` instead.
  void reset(HANDLE handle = nullptr) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }

  /// Closes the handle now; false, with GetLastError() telling why, when
  /// closing failed. Either way none is held afterwards.
  bool close() {
    if (!valid()) return true;
    return CloseHandle(release()) != 0;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace kelvato
