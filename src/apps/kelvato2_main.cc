// kelvato2: the program with its run-time support linked in; it takes the
// host through the same entry point kelvato1 finds in the module.
#include "apps/run_main.h"

int main(int argc, char** argv) {
  return kelvato::runMain(*kelvato_rt_entry(), argc, argv, "kelvato2");
}
