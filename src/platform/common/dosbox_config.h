#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_file.h"
#include "platform/common/dosbox_autoexec.h"
#include "platform/common/dosbox_setup.h"

namespace kelvato {

/// Reads the configurations DOSBox loads, one after the other, line by
/// line, as DOSBox reads them: "#" and "%" start comments, "[name]" a
/// section, and the [autoexec] sections of every file are joined in the
/// order they are read into the one batch DOSBox runs (see DosboxAutoexec),
/// so a drive the first file mounts stays, a batch file one runs without
/// "call" ends it, and so on across files. Where a [dosbox] section sets
/// "autoexec_section = overwrite" (DOSBox Staging; the last file to set it
/// decides), only the [autoexec] of the last file that has a line in one
/// runs.
class DosboxConfigReader {
 public:
  explicit DosboxConfigReader(MountPathRules rules);
  DosboxConfigReader(const DosboxConfigReader&) = delete;
  DosboxConfigReader& operator=(const DosboxConfigReader&) = delete;

  /// Starts the next configuration, called `name` in messages.
  void startFile(std::string name);

  /// Takes the next line of the file started last, without its LF (a CR
  /// before it is dropped). Raises Failure (kIo) "<name>:<line>: <the
  /// line>: a NUL byte, ..." for a line that holds a NUL byte.
  void line(std::string_view text);

  /// What the lines so far set up, the board started where it last was.
  /// Raises Failure (kIo) "<name>:<line>: <the line>: <what is wrong>" for
  /// the first line of the batch that runs that cannot be made out or
  /// whose directory depends on where DOSBox was started.
  DosboxSetup setup() const;

 private:
  void setting(std::string_view text);

  MountPathRules rules_;
  DosboxAutoexec joined_;                   // every file's [autoexec], in order
  std::optional<DosboxAutoexec> ownFile_;   // the file being read's alone
  std::optional<DosboxAutoexec> lastFile_;  // the last earlier file's that had a line in one
  bool fileHasAutoexec_ = false;
  bool overwrite_ = false;  // autoexec_section = overwrite
  ConfigLine at_;
  std::string section_;  // in lower case
};

/// Reads the configuration in `file` into `reader` as its next, through a
/// buffer, and closes it; `name` for messages. Raises Failure (kIo) as
/// DosboxConfigReader::line does, for a line too long to be one of a
/// configuration, and when the file cannot be read.
void readDosboxConfig(HostFile& file, const std::string& name, DosboxConfigReader& reader);

/// What the one configuration in `file` sets up (see readDosboxConfig and
/// DosboxConfigReader::setup).
DosboxSetup readDosboxConfig(HostFile& file, const std::string& name, const MountPathRules& rules);

/// What the configurations `names` set up, read in that order as DOSBox
/// loads them, `open` giving each one's file from its index; raises as
/// readDosboxConfig does.
DosboxSetup readDosboxConfigs(const std::vector<std::string>& names,
                              const std::function<std::unique_ptr<HostFile>(std::size_t)>& open,
                              const MountPathRules& rules);

}  // namespace kelvato
