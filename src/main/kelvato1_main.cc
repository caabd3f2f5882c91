// kelvato1: the program drawing its run-time support from libkelvato-rt.so.
#include "host/rt_loader.h"
#include "main/run_main.h"

int main(int argc, char** argv) {
  const kelvato::RtModule module = kelvato::loadRtModuleOrExit();
  return kelvato::runMain(module.table(), argc, argv, "kelvato1");
}
