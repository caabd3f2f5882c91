#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/common/dos_path.h"

namespace kelvato {

/// A line of the configurations: the file it is in and its number there.
struct ConfigLine {
  std::string file;        // the configuration's name in messages
  std::size_t number = 0;  // from 1; 0: no line
};

/// "<file>:<number>", as messages name a line.
std::string lineName(const ConfigLine& line);

/// A drive as the [autoexec] sections of a DOSBox configuration leave it.
struct MountedDrive {
  enum class Kind {
    kDirectory,  // mount: a host directory
    kImage,      // imgmount: a disk image, whose files cannot be reached from the host
    kOverlay,    // mount -t overlay: a directory laid over the drive, which is not followed
  };
  Kind kind = Kind::kDirectory;
  std::string directory;  // kDirectory: the host directory, "~" expanded
  ConfigLine line;        // the line that mounted it
};

/// The drives A: to Z: (index 0 is A:); nothing where none is mounted.
using DosboxMounts = std::array<std::optional<MountedDrive>, 26>;

/// A value a line of the configuration sets.
struct ConfigSetting {
  std::string value;
  ConfigLine line;
};

/// What the [autoexec] sections leave for the board when they start it:
/// the SFPATH they set, and the drive and directory it starts in.
struct DosboxBoardStart {
  std::optional<ConfigSetting> sfPath;  // "SET SFPATH=..."; nothing when unset
  DosPlace place;
  ConfigLine placeLine;  // the last drive change or "cd" before the start; number 0: none
  ConfigLine startLine;  // the line that starts the board; number 0: none does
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
  /// The directory that holds the configuration DOSBox loads last, which
  /// "mount -pr" starts from.
  std::string configDirectory;
};

/// Whether a POSIX path starts at the root ("/srv/bbs").
bool isAbsolutePosixPath(std::string_view path);

/// Whether a Windows path starts at a drive's root or a share ("D:\BBS",
/// "D:/BBS", "\\server\share"); "\BBS" and "D:BBS" depend on the current drive
/// or its directory.
bool isAbsoluteWindowsPath(std::string_view path);

}  // namespace kelvato
