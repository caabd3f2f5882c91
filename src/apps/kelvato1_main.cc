// kelvato1: the program drawing its run-time support from the shared module.
#include "apps/run_main.h"
#include "module/rt_loader.h"

int main(int argc, char** argv) {
  const kelvato::RtModule module = kelvato::loadRtModuleOrExit();
  return kelvato::runMain(module.table(), argc, argv, "kelvato1");
}
