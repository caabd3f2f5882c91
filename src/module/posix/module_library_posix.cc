// Loading the module on POSIX: dlopen, after checking the file is a whole
// ELF shared object of this machine. dlopen maps a file cut short and
// faults when it touches the missing pages, so that is refused first.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "module/module_library.h"

namespace kelvato {

const char* const kModuleFileName = "libkelvato-rt.so";
const char kPathListSeparator = ':';
const char* const kInstalledModuleDirectory = KELVATO_INSTALLED_MODULE_DIR;

namespace {

// Owns a descriptor for the length of a check.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool readAt(int fd, std::uint64_t offset, void* into, std::size_t size) {
  return ::pread(fd, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

/// The ELF identification and machine of this program, to compare with.
bool ownHeader(Elf64_Ehdr& header) {
  Descriptor self{::open("/proc/self/exe", O_RDONLY | O_CLOEXEC)};
  return self.fd >= 0 && readAt(self.fd, 0, &header, sizeof header);
}

/// Why the 64-bit ELF file `fd` of `size` bytes cannot be loaded whole.
std::string elfProblem(int fd, std::uint64_t size) {
  Elf64_Ehdr header{};
  if (!readAt(fd, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return "not an ELF file";
  }
  Elf64_Ehdr own{};
  if (ownHeader(own)) {
    if (header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != own.e_ident[EI_DATA]) {
      return "built for another word size or byte order";
    }
    if (header.e_machine != own.e_machine) return "built for another machine";
  }
  if (header.e_ident[EI_CLASS] != ELFCLASS64) return "not a 64-bit ELF file";
  if (header.e_type != ET_DYN) return "not a shared object";
  if (header.e_phentsize != sizeof(Elf64_Phdr)) return "unexpected program header size";
  const std::uint64_t headersEnd =
      header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  if (header.e_phoff > size || headersEnd > size) return "cut short (program headers missing)";
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!segments.empty() &&
      !readAt(fd, header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr))) {
    return "cut short (program headers unreadable)";
  }
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
    if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) {
      return "cut short (a load segment reaches past the end of the file)";
    }
  }
  return {};
}

}  // namespace

ModuleFileCheck checkModuleFile(const std::string& path) {
  ModuleFileCheck check;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return check;
  check.candidate = true;
  // Non-blocking, in case the file turned into a FIFO since the stat.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  struct stat opened {};
  if (file.fd < 0) {
    check.problem = std::strerror(errno);
  } else if (::fstat(file.fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    check.problem = "not a regular file";
  } else {
    check.problem = elfProblem(file.fd, static_cast<std::uint64_t>(opened.st_size));
  }
  return check;
}

std::optional<ModuleLibrary> ModuleLibrary::load(const std::string& path, std::string& reason) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    reason = error ? error : path + ": cannot be loaded";
    return std::nullopt;
  }
  return ModuleLibrary(handle);
}

ModuleLibrary::~ModuleLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* ModuleLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

bool standardStreamsAreTerminals() { return isatty(0) == 1 && isatty(1) == 1; }

}  // namespace kelvato
