#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/common/dosbox_setup.h"

namespace kelvato {

/// Runs the lines of the [autoexec] batch DOSBox builds from its
/// configurations, keeping what the mount and imgmount lines do to the
/// drives, as DOSBox runs them: options (-t, -label, -freesize...) may
/// stand anywhere, letters in either case, a drive already mounted stays
/// as it is until "mount -u" frees it, a directory is quoted when it holds
/// blanks. It also follows what the board starts with: "SET SFPATH=", the
/// drive changes ("C:") and "cd" lines, as they stand at the last line
/// that runs a program (the board, started last), or at the end when none
/// does; nothing runs after "exit", nor after a batch file run without
/// "call". Other commands are passed over, and so is any imgmount line it
/// cannot make out (a boot image's drive number, say).
class DosboxAutoexec {
 public:
  explicit DosboxAutoexec(MountPathRules rules);

  /// Runs `text`, a line of an [autoexec] section (trimmed, not a
  /// comment), which stands at `at`. A line that cannot be used (a mount
  /// line that cannot be made out, or whose directory depends on where
  /// DOSBox was started) ends the batch; setup() raises its failure.
  void run(std::string_view text, const ConfigLine& at);

  /// What the lines so far set up, the board started where it last was.
  /// Raises Failure (kIo) "<file>:<line>: <the line>: <what is wrong>" for
  /// the line that could not be used, when one could not.
  DosboxSetup setup() const;

 private:
  struct Command;
  void runCommand(std::string_view text);
  bool changeDrive(std::string_view text);
  bool changeDirectory(std::string_view text);
  bool set(std::string_view text);
  void mount(const Command& command);
  void imgmount(const Command& command);
  void forget(char letter);
  std::string directoryOf(std::string word, bool fromConfig) const;
  char letterOf(const std::string& word) const;
  [[noreturn]] void fail(std::string_view what) const;

  MountPathRules rules_;
  DosboxMounts mounts_{};
  ConfigLine at_;          // the line being run
  std::string_view text_;  // the command being run, for messages
  bool ended_ = false;     // after "exit", a batch file run without "call", or a problem
  std::optional<std::string> problem_;  // the failure of the line that could not be used
  DosboxBoardStart now_;
  std::optional<DosboxBoardStart> atStart_;  // as it stood at the last program run
};

}  // namespace kelvato
