// kelvato1: the program drawing its run-time support from libkelvato-rt.so.
#include <cstdio>
#include <exception>

#include "host/rt_host.h"
#include "host/rt_loader.h"
#include "run/exit_status.h"
#include "run/run.h"

int main(int argc, char** argv) {
  const kelvato::RtModule module = kelvato::loadRtModuleOrExit();
  try {
    auto host = kelvato::makeRtHost(module.table(), argc, argv);
    const int status = kelvato::runProgram(*host);
    host->terminal().finish();
    return status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvato1: %s\n", error.what());
    return kelvato::kExitFailed;
  }
}
