// Loading the module on POSIX: dlopen, after checking that nobody but root
// and the runner could have written the file or put it, or a link to it,
// where it was found, and that it is a whole ELF
// shared object of this machine. dlopen runs the module's initialisers at
// once, and it maps a file cut short and faults when it touches the
// missing pages, so both are refused first.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "module/module_library.h"
#include "module/posix/module_rights_posix.h"

namespace kelvato {

const char* const kModuleFileName = "libkelvato-rt.so";
const char kDirectorySeparator = '/';
const char kPathListSeparator = ':';

namespace {

// Owns a descriptor for the length of a check.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The ELF layout of this build's word size (64-bit, or 32-bit on armhf),
// which a module it loads must have too.
constexpr bool kElf64 = sizeof(void*) == 8;
using ElfHeader = std::conditional_t<kElf64, Elf64_Ehdr, Elf32_Ehdr>;
using ProgramHeader = std::conditional_t<kElf64, Elf64_Phdr, Elf32_Phdr>;
constexpr unsigned char kElfClass = kElf64 ? ELFCLASS64 : ELFCLASS32;
constexpr const char* kNotOfOurClass = kElf64 ? "not a 64-bit ELF file" : "not a 32-bit ELF file";

bool readAt(int fd, std::uint64_t offset, void* into, std::size_t size) {
  return ::pread(fd, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

/// The ELF identification and machine of this program, to compare with.
bool ownHeader(ElfHeader& header) {
  Descriptor self{::open("/proc/self/exe", O_RDONLY | O_CLOEXEC)};
  return self.fd >= 0 && readAt(self.fd, 0, &header, sizeof header);
}

/// Why the ELF file `fd` of `size` bytes cannot be loaded whole.
std::string elfProblem(int fd, std::uint64_t size) {
  ElfHeader header{};
  if (!readAt(fd, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return "not an ELF file";
  }
  ElfHeader own{};
  if (ownHeader(own)) {
    if (header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != own.e_ident[EI_DATA]) {
      return "built for another word size or byte order";
    }
    if (header.e_machine != own.e_machine) return "built for another machine";
  }
  if (header.e_ident[EI_CLASS] != kElfClass) return kNotOfOurClass;
  if (header.e_type != ET_DYN) return "not a shared object";
  if (header.e_phentsize != sizeof(ProgramHeader)) return "unexpected program header size";
  const std::uint64_t headersEnd =
      header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(ProgramHeader);
  if (header.e_phoff > size || headersEnd > size) return "cut short (program headers missing)";
  std::vector<ProgramHeader> segments(header.e_phnum);
  if (!segments.empty() &&
      !readAt(fd, header.e_phoff, segments.data(), segments.size() * sizeof(ProgramHeader))) {
    return "cut short (program headers unreadable)";
  }
  for (const ProgramHeader& segment : segments) {
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
    if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) {
      return "cut short (a load segment reaches past the end of the file)";
    }
  }
  return {};
}

// Non-blocking, in case the file turned into a FIFO since it was found;
// never through a link put at its name since.
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;

std::string withoutPrefix(std::string text, const std::string& prefix) {
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  return text;
}

std::string systemReason() { return std::strerror(errno); }

/// The file the link `name` in the open directory `directory` leads to,
/// every link on the way resolved; empty, with `reason` set, when it
/// leads nowhere.
std::string linkTarget(int directory, const std::string& name, std::string& reason) {
  const std::string link = "/proc/self/fd/" + std::to_string(directory) + "/" + name;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(link.c_str(), nullptr), &std::free);
  if (real == nullptr) reason = "a link that leads nowhere: " + systemReason();
  return real ? std::string(real.get()) : std::string();
}

/// Opens `target` (a path without links) from the root, name by name and
/// following no link, each directory on the way held and checked, so that
/// what is opened lies where nobody but root and `runner` could have put
/// it. The status of the directory that holds it goes to `holder`; -1,
/// with `reason` set, when it may not be used.
int openThroughTrustedDirectories(const std::string& target, uid_t runner, struct stat& holder,
                                  std::string& reason) {
  Descriptor at{::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)};
  std::string reached = "/";
  for (std::size_t start = 1;;) {
    if (at.fd < 0 || ::fstat(at.fd, &holder) != 0) {
      reason = reached + ": " + systemReason();
      return -1;
    }
    if (std::string problem = rightsProblem(holder, runner); !problem.empty()) {
      reason = reached + " is " + problem;
      return -1;
    }
    const std::size_t slash = target.find('/', start);
    const std::string name = target.substr(start, slash - start);
    if (slash == std::string::npos) {
      const int fd = ::openat(at.fd, name.c_str(), kFileFlags);
      if (fd < 0) reason = systemReason();
      return fd;
    }
    reached = target.substr(0, slash);
    const int next = ::openat(at.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      reason = reached + ": " + systemReason();
      return -1;
    }
    ::close(std::exchange(at.fd, next));
    start = slash + 1;
  }
}

/// The module file `name` in the open directory `directory`, opened when
/// nobody but root and `runner` could have put it where it is: a file
/// there, or a link there to a file of the module's name that is reached,
/// from the root, only through such directories (its path goes to
/// `target`). The status of the directory that holds the file goes to
/// `holder`; -1, with `reason` set, when it may not be loaded.
int openTrustedModule(int directory, const std::string& name, uid_t runner, struct stat& holder,
                      std::string& target, std::string& reason) {
  if (::fstat(directory, &holder) != 0) {
    reason = systemReason();
    return -1;
  }
  const int fd = ::openat(directory, name.c_str(), kFileFlags);
  if (fd >= 0 || errno != ELOOP) {
    if (fd < 0) reason = systemReason();
    return fd;
  }
  // A link: where it stands counts, and so does every directory of where
  // it leads, any of which could otherwise be made to lead elsewhere.
  if (std::string problem = rightsProblem(holder, runner); !problem.empty()) {
    reason = "a link in a directory " + problem;
    return -1;
  }
  target = linkTarget(directory, name, reason);
  if (target.empty()) return -1;
  if (target.substr(target.rfind('/') + 1) != kModuleFileName) {
    reason = "a link to " + target + ", which is not named " + kModuleFileName;
    return -1;
  }
  const int opened = openThroughTrustedDirectories(target, runner, holder, reason);
  if (opened < 0) reason = "a link to " + target + ": " + reason;
  return opened;
}

/// The directory part of `path` ("." for a bare name) and its last name.
std::pair<std::string, std::string> splitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

bool isModuleCandidate(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<ModuleLibrary> ModuleLibrary::load(const std::string& path, std::string& reason) {
  const auto [directoryPath, name] = splitPath(path);
  const uid_t runner = ::geteuid();
  Descriptor directory{::open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (directory.fd < 0) {
    reason = systemReason();
    return std::nullopt;
  }
  struct stat holder {};
  std::string target;
  Descriptor file{openTrustedModule(directory.fd, name, runner, holder, target, reason)};
  if (file.fd < 0) return std::nullopt;
  struct stat fileStatus {};
  if (::fstat(file.fd, &fileStatus) != 0) {
    reason = systemReason();
    return std::nullopt;
  }
  reason = moduleRightsProblem(fileStatus, holder, runner);
  if (!reason.empty() && !target.empty()) reason = "a link to " + target + ": " + reason;
  if (reason.empty()) reason = elfProblem(file.fd, static_cast<std::uint64_t>(fileStatus.st_size));
  if (!reason.empty()) return std::nullopt;
  // Loaded through the descriptor that was checked, so what is loaded is
  // that file, whatever its name leads to by now.
  const std::string checked = "/proc/self/fd/" + std::to_string(file.fd);
  void* handle = dlopen(checked.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    reason = error ? withoutPrefix(error, checked + ": ") : "cannot be loaded";
    return std::nullopt;
  }
  return ModuleLibrary(handle);
}

ModuleLibrary::~ModuleLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* ModuleLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

std::string programFile() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path;
}

bool standardStreamsAreTerminals() { return isatty(0) == 1 && isatty(1) == 1; }

}  // namespace kelvato
