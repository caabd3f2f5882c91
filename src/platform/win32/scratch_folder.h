#pragma once

// Test-only: included by the *_test.cc files of this folder.

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace kelvato::win32_test {

/// A fresh folder under the user's temporary folder, removed with everything
/// in it when this goes away: the scratch ground of the Windows host's tests.
class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<unsigned> made{0};
    wchar_t temporary[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, temporary) == 0) throw std::runtime_error("no temporary folder");
    path_ = std::wstring(temporary) + L"kelvato-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(made++);
    if (!CreateDirectoryW(path_.c_str(), nullptr)) throw std::runtime_error("no scratch folder");
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    // Read-only files would stay behind otherwise.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path_, ignored);
  }

  /// The folder's Windows path (absolute, no separator at the end).
  const std::wstring& path() const { return path_; }

  /// The Windows path of `relative` inside the folder.
  std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

  void makeFolder(const std::wstring& relative) const {
    std::filesystem::create_directories(*this / relative);
  }

  /// Creates or replaces the file `relative` holding `content`.
  void writeFile(const std::wstring& relative, const std::string& content) const {
    std::ofstream(std::filesystem::path(*this / relative), std::ios::binary) << content;
  }

  /// The content of the file `relative`; empty when it cannot be read.
  std::string readFile(const std::wstring& relative) const {
    std::ifstream in(std::filesystem::path(*this / relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  /// The last write time of the file `relative`.
  FILETIME writeTimeOf(const std::wstring& relative) const {
    FILETIME time{};
    HANDLE file = CreateFileW((*this / relative).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("no file to ask the time of");
    const bool got = GetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    if (!got) throw std::runtime_error("no write time");
    return time;
  }

  /// Sets the last write time of the file `relative` back to `time`, as
  /// tools that keep dates do.
  void setWriteTime(const std::wstring& relative, FILETIME time) const {
    HANDLE file = CreateFileW((*this / relative).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("no file to set the time of");
    const bool set = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    if (!set) throw std::runtime_error("the write time was not set");
  }

  bool exists(const std::wstring& relative) const {
    return GetFileAttributesW((*this / relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  std::wstring path_;
};

}  // namespace kelvato::win32_test
