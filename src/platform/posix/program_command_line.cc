// The command-line text on POSIX: the shell has split it into arguments,
// so the best that can be given back is the arguments joined by blanks.
#include <string>

#include "platform/common/platform_host.h"

namespace kelvato {

std::string programCommandLine(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

}  // namespace kelvato
