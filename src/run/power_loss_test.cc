// A power cut at every host operation of a run, under three models of what
// the disk keeps of unsynced work: whatever the cut leaves, no list is lost.
//
// kLastSynced is the model the program is built for: a file's durable
// content is what it held at its last sync(), a file created and never
// synced is gone, and a file emptied by createForWriting keeps its old
// content until it is next synced. kTruncationsFirst is harsher (the
// emptying is journaled at once, the data only at sync), and kWritesLanded
// keeps every write made before the cut. Under the first, every list is
// whole after the cut; under the others, a list may be left empty or half
// written, but then its backup is complete.
#include <gtest/gtest.h>

#include <string>

#include "base/exit_status.h"
#include "run/run.h"
#include "test_support/fake_host.h"
#include "test_support/sweep_board.h"

namespace kelvato {
namespace {

using support::Board;
using support::FakeHost;
using support::ListCheck;
using support::listDamage;
using support::PowerCutModel;

constexpr int kEntries = 20;

struct ModelCase {
  PowerCutModel model;
  ListCheck check;
  const char* name;
};

const ModelCase kModels[] = {
    {PowerCutModel::kLastSynced, ListCheck::kWhole, "last synced"},
    {PowerCutModel::kTruncationsFirst, ListCheck::kRecoverable, "truncations first"},
    {PowerCutModel::kWritesLanded, ListCheck::kRecoverable, "writes landed"},
};

class PowerLossTest : public ::testing::Test {
 protected:
  PowerLossTest() : board(support::mixedBoard(kEntries)) {
    board.install(clean);
    EXPECT_EQ(runProgram(clean, "kelvato2"), kExitDone);
  }

  /// A run of the board with the power cut at operation `k`; gives what survives.
  std::map<std::string, std::string> cutAt(long k, PowerCutModel model) {
    FakeHost host;
    board.install(host);
    host.powerCutAtOperation = k;
    host.powerCutModel = model;
    runProgram(host, "kelvato2");
    EXPECT_TRUE(host.poweredOff) << k;
    EXPECT_EQ(host.operations, static_cast<long>(host.operationLog.size()));
    return host.files;
  }

  Board board;
  FakeHost clean;
};

TEST_F(PowerLossTest, ACutAtEveryOperationLosesNoList) {
  long cuts = 0;
  for (const ModelCase& model : kModels) {
    for (long k = 1; k <= clean.operations; ++k, ++cuts) {
      const auto survived = cutAt(k, model.model);
      EXPECT_EQ(listDamage(board, survived, clean.files, model.check), "")
          << model.name << ", power cut at operation " << k << " ("
          << clean.operationLog[static_cast<std::size_t>(k - 1)] << " "
          << clean.operationPaths[static_cast<std::size_t>(k - 1)] << ")";
    }
  }
  std::cout << "[ power    ] " << cuts << " cuts (" << clean.operations
            << " operations under each of 3 models)\n";
}

// With what was synced, running again when the power is back finishes every
// list: a rewritten list rewritten again is the same bytes.
TEST_F(PowerLossTest, ARunAfterTheCutFinishesTheJob) {
  for (long k = 1; k <= clean.operations; ++k) {
    FakeHost again;
    again.files = cutAt(k, PowerCutModel::kLastSynced);
    again.env = clean.env;
    EXPECT_EQ(runProgram(again, "kelvato2"), kExitDone) << k;
    for (const auto& area : board.areas) {
      if (area.original) {
        EXPECT_EQ(again.files[area.list], clean.files[area.list]) << k;
      }
    }
  }
}

// What the model keeps, case by case.
TEST(PowerCutModelTest, KeepsWhatWasSynced) {
  FakeHost host;
  host.files["OLD"] = "old bytes";
  {
    auto old = host.createForWriting("OLD");
    old->write("new", 3);
    auto fresh = host.createForWriting("FRESH");
    fresh->write("x", 1);
    auto synced = host.createForWriting("SYNCED");
    synced->write("kept", 4);
    synced->sync();
    synced->write(" lost", 5);
  }
  auto last = host.filesAfterPowerCut(PowerCutModel::kLastSynced);
  EXPECT_EQ(last, (std::map<std::string, std::string>{{"OLD", "old bytes"}, {"SYNCED", "kept"}}));
  auto truncated = host.filesAfterPowerCut(PowerCutModel::kTruncationsFirst);
  EXPECT_EQ(truncated,
            (std::map<std::string, std::string>{{"OLD", ""}, {"FRESH", ""}, {"SYNCED", "kept"}}));
  EXPECT_EQ(host.filesAfterPowerCut(PowerCutModel::kWritesLanded), host.files);
}

}  // namespace
}  // namespace kelvato
