// Loading the module on Windows: LoadLibraryExW on the module's full path,
// so the system's DLL search order never picks another file, after checking
// that no other account could have changed the file or swapped it in its
// folder, or in the folder a link or junction leads to (the loader runs
// its code at once), and that it is a whole PE
// image of this machine. A file cut short is refused before the loader
// maps it. (WIN32_LEAN_AND_MEAN and NOMINMAX come from
// the platform's libraries.)
#include <aclapi.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "module/module_library.h"
#include "module/win32/module_rights_win32.h"

namespace kelvato {

const char* const kModuleFileName = "kelvato-rt.dll";
const char kDirectorySeparator = '\\';
const char kPathListSeparator = ';';

namespace {

constexpr WORD kDosSignature = 0x5A4D;      // "MZ"
constexpr DWORD kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::size_t kPeOffsetPosition = 0x3C;

// Owns a file handle for the length of a check.
struct FileHandle {
  HANDLE handle;
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

/// The loader's paths come from PATH and the console in the ANSI code page.
std::wstring widePath(const std::string& path) {
  if (path.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  }
  return wide;
}

std::string narrowText(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
  }
  return narrow;
}

/// The system's text for `error`, without its line end.
std::string reasonOf(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", buffer != nullptr ? length : 0);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  return text.empty() ? "Windows error " + std::to_string(error) : narrowText(text);
}

bool readAt(HANDLE file, std::uint64_t offset, void* into, std::size_t size) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  return ReadFile(file, into, static_cast<DWORD>(size), &got, &position) && got == size;
}

/// This program's own image headers, to compare the module's with.
const IMAGE_NT_HEADERS* ownHeaders() {
  const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

/// Why the PE file `file` of `size` bytes cannot be loaded whole.
std::string peProblem(HANDLE file, std::uint64_t size) {
  IMAGE_DOS_HEADER dos{};
  if (!readAt(file, 0, &dos, sizeof dos) || dos.e_magic != kDosSignature) return "not a PE file";
  static_assert(offsetof(IMAGE_DOS_HEADER, e_lfanew) == kPeOffsetPosition);
  const auto headersAt = static_cast<std::uint64_t>(static_cast<std::uint32_t>(dos.e_lfanew));
  DWORD signature = 0;
  IMAGE_FILE_HEADER header{};
  if (!readAt(file, headersAt, &signature, sizeof signature) || signature != kPeSignature ||
      !readAt(file, headersAt + sizeof signature, &header, sizeof header)) {
    return "not a PE file";
  }
  const IMAGE_NT_HEADERS* own = ownHeaders();
  if (header.Machine != own->FileHeader.Machine) return "built for another machine";
  if ((header.Characteristics & IMAGE_FILE_DLL) == 0) return "not a DLL";
  WORD magic = 0;
  const std::uint64_t optionalAt = headersAt + sizeof signature + sizeof header;
  if (header.SizeOfOptionalHeader < sizeof magic ||
      !readAt(file, optionalAt, &magic, sizeof magic) || magic != own->OptionalHeader.Magic) {
    return "built for another word size";
  }
  const std::uint64_t sectionsAt = optionalAt + header.SizeOfOptionalHeader;
  std::vector<IMAGE_SECTION_HEADER> sections(header.NumberOfSections);
  if (sectionsAt + sections.size() * sizeof(IMAGE_SECTION_HEADER) > size ||
      (!sections.empty() && !readAt(file, sectionsAt, sections.data(),
                                    sections.size() * sizeof(IMAGE_SECTION_HEADER)))) {
    return "cut short (section headers missing)";
  }
  for (const IMAGE_SECTION_HEADER& section : sections) {
    const std::uint64_t end = std::uint64_t{section.PointerToRawData} + section.SizeOfRawData;
    if (section.SizeOfRawData != 0 && end > size) {
      return "cut short (a section reaches past the end of the file)";
    }
  }
  return {};
}

/// The absolute form of `path`; nothing when the system cannot give it.
std::optional<std::wstring> fullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return std::nullopt;
  full.resize(length);
  return full;
}

/// How much of the full path `path` names its folder ("C:\\" for a file
/// at the root of a drive).
std::size_t folderLength(const std::wstring& path) {
  const std::size_t last = path.find_last_of(L"\\/");
  if (last == std::wstring::npos) return 0;
  return last == 0 || path[last - 1] == L':' ? last + 1 : last;
}

/// An owner and access list from the system, freed when done with.
struct Descriptor {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ~Descriptor() {
    if (descriptor != nullptr) LocalFree(descriptor);
  }
};

/// Reads the owner and access list of the object behind `handle`.
DWORD readDescriptor(HANDLE handle, Descriptor& into) {
  return GetSecurityInfo(handle, SE_FILE_OBJECT,
                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                         nullptr, nullptr, &into.descriptor);
}

/// Why the open module `file` in `folder` may not be loaded by this
/// program's account; empty when it may.
std::string rightsProblem(HANDLE file, const std::wstring& folder) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return reasonOf(GetLastError());
  FileHandle tokenHandle{token};
  alignas(TOKEN_USER) char user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD length = 0;
  if (!GetTokenInformation(token, TokenUser, user, sizeof user, &length)) {
    return reasonOf(GetLastError());
  }
  FileHandle folderHandle{CreateFileW(folder.c_str(), READ_CONTROL,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (folderHandle.handle == INVALID_HANDLE_VALUE) {
    return "its folder: " + reasonOf(GetLastError());
  }
  Descriptor fileRights;
  Descriptor folderRights;
  if (const DWORD error = readDescriptor(file, fileRights); error != ERROR_SUCCESS) {
    return "its owner and access list: " + reasonOf(error);
  }
  if (const DWORD error = readDescriptor(folderHandle.handle, folderRights);
      error != ERROR_SUCCESS) {
    return "its folder's owner and access list: " + reasonOf(error);
  }
  return moduleRightsProblem(fileRights.descriptor, folderRights.descriptor,
                             reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
}

/// The path of the file behind `handle`, every link and junction on the
/// way resolved, without the "\\?\" that the system puts first; nothing
/// when the system cannot tell.
std::optional<std::wstring> finalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length);
  }
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

bool sameText(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

/// Why the module open as `file`, found at the full path `found`, may not
/// be loaded. Where a link or junction led elsewhere, the file it leads to
/// must have the module's name and its own folder must pass as well: the
/// folder it was found in alone says nothing of who could change the place
/// it really lies in.
std::string placeProblem(HANDLE file, const std::wstring& found) {
  std::string problem = rightsProblem(file, found.substr(0, folderLength(found)));
  if (!problem.empty()) return problem;
  const std::optional<std::wstring> real = finalPath(file);
  if (!real) return "where it really lies: " + reasonOf(GetLastError());
  if (sameText(found, *real)) return {};
  const std::wstring name = real->substr(real->find_last_of(L"\\/") + 1);
  const std::string shown = narrowText(*real);
  if (!sameText(name, widePath(kModuleFileName))) {
    return "it leads to " + shown + ", which is not named " + kModuleFileName;
  }
  problem = rightsProblem(file, real->substr(0, folderLength(*real)));
  return problem.empty() ? problem : "it leads to " + shown + ": " + problem;
}

}  // namespace

bool isModuleCandidate(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  // A device or a pipe under the module's name is no candidate at all.
  FileHandle file{CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  return file.handle == INVALID_HANDLE_VALUE || GetFileType(file.handle) == FILE_TYPE_DISK;
}

std::optional<ModuleLibrary> ModuleLibrary::load(const std::string& path, std::string& reason) {
  // The full path: with it, the module's own imports are looked for beside
  // it, and no search order is consulted for the module itself.
  const std::optional<std::wstring> full = fullPath(widePath(path));
  if (!full) {
    reason = reasonOf(GetLastError());
    return std::nullopt;
  }
  // Shared for reading only: until it is loaded, nobody may change, rename
  // or remove the file that was checked.
  FileHandle file{CreateFileW(full->c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) {
    reason = reasonOf(GetLastError());
    return std::nullopt;
  }
  reason = placeProblem(file.handle, *full);
  LARGE_INTEGER size{};
  if (reason.empty() && !GetFileSizeEx(file.handle, &size)) reason = reasonOf(GetLastError());
  if (reason.empty()) reason = peProblem(file.handle, static_cast<std::uint64_t>(size.QuadPart));
  if (!reason.empty()) return std::nullopt;
  // No dialog box for a damaged image: the reason goes to standard error.
  DWORD previousMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  HMODULE module = LoadLibraryExW(full->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD error = GetLastError();
  SetThreadErrorMode(previousMode, nullptr);
  if (module == nullptr) {
    reason = reasonOf(error);
    return std::nullopt;
  }
  return ModuleLibrary(module);
}

ModuleLibrary::~ModuleLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* ModuleLibrary::symbol(const char* name) const {
  const FARPROC address = GetProcAddress(static_cast<HMODULE>(handle_), name);
  void* pointer = nullptr;
  static_assert(sizeof pointer == sizeof address);
  std::memcpy(&pointer, &address, sizeof pointer);
  return pointer;
}

std::string programFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return narrowText(path);
    }
    path.resize(path.size() * 2);
  }
}

bool standardStreamsAreTerminals() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace kelvato
