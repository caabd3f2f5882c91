/*
 * Forks so that the change of user stays in a child, and returns the body's result through its
 * exit status.
 */
#include "test_support/as_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvato::support {

int runAs(uid_t uid, gid_t gid, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Groups and gid go first: after setuid() has given up root they could no longer be changed.
    // Status 255 is kept for this failure, and 254 for a body that throws.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(255);
    int status = 254;
    try {
      status = body();
    } catch (...) {
    }
    _exit(status);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

}  // namespace kelvato::support
