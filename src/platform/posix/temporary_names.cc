#include "platform/posix/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <random>

#include "platform/posix/file_names.h"

namespace kelvato {

namespace {

constexpr std::string_view kMarker = ".kelvato-";
constexpr std::string_view kReady = "ready";
constexpr std::size_t kSuffixDigits = 8;

std::uint32_t freshSuffix() {
  // Unpredictable, so a name cannot be taken before it is made; a counter
  // besides, so two calls never agree.
  static std::atomic<std::uint32_t> calls{0};
  std::random_device device;
  return device() ^ (calls.fetch_add(1) * 2654435761U);
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string temporaryNameFor(std::string_view name) {
  char suffix[kSuffixDigits + 1];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(freshSuffix()));
  return "." + std::string(name) + std::string(kMarker) + std::to_string(getpid()) + "-" + suffix;
}

std::string readyNameFor(std::string_view name) {
  return "." + std::string(name) + std::string(kMarker) + std::string(kReady);
}

std::optional<long> temporaryOwnerOf(std::string_view entry, std::string_view name) {
  const std::string prefix = "." + std::string(name) + std::string(kMarker);
  if (!entry.starts_with(prefix)) return std::nullopt;
  std::string_view rest = entry.substr(prefix.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  const std::string_view digits = rest.substr(0, dash);
  const std::string_view suffix = rest.substr(dash + 1);
  if (suffix.size() != kSuffixDigits) return std::nullopt;
  for (char c : suffix) {
    if (!isHexDigit(c)) return std::nullopt;
  }
  long pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) {
    return std::nullopt;
  }
  if (digits.front() == '0') return std::nullopt;
  return pid;
}

void removeLeftoverTemporaries(const std::string& hostPath) {
  const std::string name = baseName(hostPath);
  const std::string directory = parentDirectory(hostPath);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  const int dirFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const std::optional<long> pid = temporaryOwnerOf(entry->d_name, name);
    if (!pid) continue;
    struct stat info {};
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1) continue;
    if (*pid == getpid() || ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(listing);
}

}  // namespace kelvato
