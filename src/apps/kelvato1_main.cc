// kelvato1: the program drawing its run-time support from the shared module.
#include "apps/run_main.h"
#include "module/rt_loader.h"

int main(int argc, char** argv) {
  // Its usage and version are answered without the module, so they tell
  // what this program is even where the module cannot be found.
  if (const std::optional<int> status = kelvato::answerWithoutSupport(argc, argv, "kelvato1")) {
    return *status;
  }
  const kelvato::RtModule module = kelvato::loadRtModuleOrExit();
  return kelvato::runMain(module.table(), argc, argv, "kelvato1");
}
