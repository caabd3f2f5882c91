// kelvato2: the program with its run-time support linked in.
#include <cstdio>
#include <exception>

#include "host/posix_host.h"
#include "run/exit_status.h"
#include "run/run.h"

int main(int argc, char** argv) {
  try {
    auto host = kelvato::makePosixHost(argc, argv);
    const int status = kelvato::runProgram(*host);
    host->terminal().finish();
    return status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvato2: %s\n", error.what());
    return kelvato::kExitFailed;
  }
}
