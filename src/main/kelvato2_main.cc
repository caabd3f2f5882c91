// kelvato2: the program with its run-time support linked in; it takes the
// host through the same entry point kelvato1 finds in the module.
#include <cstdio>
#include <exception>

#include "host/rt_abi.h"
#include "host/rt_host.h"
#include "run/exit_status.h"
#include "run/run.h"

int main(int argc, char** argv) {
  try {
    auto host = kelvato::makeRtHost(*kelvato_rt_entry(), argc, argv);
    const int status = kelvato::runProgram(*host);
    host->terminal().finish();
    return status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvato2: %s\n", error.what());
    return kelvato::kExitFailed;
  }
}
