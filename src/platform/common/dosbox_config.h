#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_file.h"
#include "platform/common/dos_path.h"

namespace kelvato {

/// A drive as a DOSBox configuration's [autoexec] section leaves it.
struct MountedDrive {
  enum class Kind {
    kDirectory,  // mount: a host directory
    kImage,      // imgmount: a disk image, whose files cannot be reached from the host
    kOverlay,    // mount -t overlay: a directory laid over the drive, which is not followed
  };
  Kind kind = Kind::kDirectory;
  std::string directory;  // kDirectory: the host directory, "~" expanded
  std::size_t line = 0;   // the line of the configuration that mounted it, from 1
};

/// The drives A: to Z: (index 0 is A:); nothing where none is mounted.
using DosboxMounts = std::array<std::optional<MountedDrive>, 26>;

/// A value a line of the configuration sets.
struct ConfigSetting {
  std::string value;
  std::size_t line = 0;  // from 1
};

/// What the [autoexec] sections leave for the board when they start it:
/// the SFPATH they set, and the drive and directory it starts in.
struct DosboxBoardStart {
  std::optional<ConfigSetting> sfPath;  // "SET SFPATH=..."; nothing when unset
  DosPlace place;
  std::size_t placeLine = 0;  // the last drive change or "cd" before the start; 0: none
  std::size_t startLine = 0;  // the line that starts the board; 0: none does
};

/// What a DOSBox configuration sets up for the board.
struct DosboxSetup {
  DosboxMounts mounts{};
  DosboxBoardStart board;
};

/// How the host writes its paths, for the directories of mount lines.
struct MountPathRules {
  /// Whether `directory` names one place wherever DOSBox is started.
  bool (*isAbsolute)(std::string_view directory) = nullptr;
  /// What "~" stands for; nothing when HOME is not set.
  std::optional<std::string> home;
  /// The directory that holds the configuration, which "mount -pr" starts from.
  std::string configDirectory;
};

/// Whether a POSIX path starts at the root ("/srv/bbs").
bool isAbsolutePosixPath(std::string_view path);

/// Whether a Windows path starts at a drive's root or a share ("D:\BBS",
/// "D:/BBS", "\\server\share"); "\BBS" and "D:BBS" depend on the current drive
/// or its directory.
bool isAbsoluteWindowsPath(std::string_view path);

/// Reads a DOSBox configuration line by line and keeps what the mount and
/// imgmount lines of its [autoexec] sections do to the drives, as DOSBox
/// runs them: options (-t, -label, -freesize...) may stand anywhere, letters
/// in either case, a drive already mounted stays as it is until "mount -u"
/// frees it, a directory is quoted when it holds blanks. It also follows
/// what the board starts with: "SET SFPATH=", the drive changes ("C:") and
/// "cd" lines, as they stand at the last line that runs a program (the
/// board, started last), or at the end when none does; nothing runs after
/// "exit", nor after a batch file run without "call". Comments, other sections and other commands
/// are passed over, and so is any imgmount line it cannot make out (a boot image's drive number,
/// say).
class DosboxConfigReader {
 public:
  /// `name` is the configuration's name in messages.
  DosboxConfigReader(std::string name, MountPathRules rules);

  /// Takes the next line, without its LF (a CR before it is dropped).
  /// Raises Failure (kIo) "<name>:<line>: <the line>: <what is wrong>" for
  /// a line that holds a NUL byte, or a mount line that cannot be made out
  /// or whose directory depends on where DOSBox was started.
  void line(std::string_view text);

  const DosboxMounts& mounts() const { return mounts_; }
  /// What the lines so far set up, the board started where it last was.
  DosboxSetup setup() const;

 private:
  struct Command;
  void run(std::string_view text);
  bool changeDrive(std::string_view text);
  bool changeDirectory(std::string_view text);
  bool set(std::string_view text);
  void mount(const Command& command);
  void imgmount(const Command& command);
  void forget(char letter);
  std::string directoryOf(std::string word, bool fromConfig) const;
  char letterOf(const std::string& word) const;
  [[noreturn]] void fail(std::string_view what) const;

  std::string name_;
  MountPathRules rules_;
  DosboxMounts mounts_{};
  std::size_t lineNumber_ = 0;
  std::string_view text_;  // the command being run, for messages
  bool inAutoexec_ = false;
  bool ended_ = false;  // after "exit", or a batch file run without "call"
  DosboxBoardStart now_;
  std::optional<DosboxBoardStart> atStart_;  // as it stood at the last program run
};

/// What the configuration in `file` sets up, read through a buffer and
/// closed; `name` for messages. Raises Failure (kIo) as
/// DosboxConfigReader::line does, for a line too long to be one of a
/// configuration, and when the file cannot be read.
DosboxSetup readDosboxConfig(HostFile& file, const std::string& name, const MountPathRules& rules);

}  // namespace kelvato
