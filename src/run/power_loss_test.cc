// A power cut at every host operation of a run, under three models of what
// the disk keeps of unsynced work: whatever the cut leaves, every list is
// whole, the original or the rewritten one, and a run after the cut
// finishes the job; over a board in its steady state, every file is as it
// was.
//
// kLastSynced: a file's durable content is what it held at its last sync(),
// a file created and never synced is gone, and a rename counts once its
// directory is synced. kTruncationsFirst is harsher on data (the emptying
// and the rename are journaled at once, the data only at sync), and
// kWritesLanded keeps every write made before the cut. Lists are replaced
// by rename after their new content is synced, so no model can see one
// empty or half written.
#include <gtest/gtest.h>

#include <string>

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
  const char* name;
};

const ModelCase kModels[] = {
    {PowerCutModel::kLastSynced, "last synced"},
    {PowerCutModel::kTruncationsFirst, "truncations first"},
    {PowerCutModel::kWritesLanded, "writes landed"},
};

class PowerLossTest : public ::testing::Test {
 protected:
  PowerLossTest() : board(support::mixedBoard(kEntries)) {
    board.install(clean);
    EXPECT_EQ(runProgram(clean, "kelvato2"), 0);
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
      EXPECT_EQ(listDamage(board, survived, clean.files, ListCheck::kWhole), "")
          << model.name << ", power cut at operation " << k << " ("
          << clean.operationLog[static_cast<std::size_t>(k - 1)] << " "
          << clean.operationPaths[static_cast<std::size_t>(k - 1)] << ")";
    }
  }
  std::cout << "[ power    ] " << cuts << " cuts (" << clean.operations
            << " operations under each of 3 models)\n";
}

// Running again when the power is back finishes every list, whatever the
// cut left (a temporary of the cut run included): a rewritten list
// rewritten again is the same bytes.
TEST_F(PowerLossTest, ARunAfterTheCutFinishesTheJob) {
  for (const ModelCase& model : kModels) {
    for (long k = 1; k <= clean.operations; ++k) {
      FakeHost again;
      again.files = cutAt(k, model.model);
      again.env = clean.env;
      EXPECT_EQ(runProgram(again, "kelvato2"), 0) << model.name << " " << k;
      for (const auto& area : board.areas) {
        if (area.original) {
          EXPECT_EQ(again.files[area.list], clean.files[area.list]) << model.name << " " << k;
          EXPECT_FALSE(again.files.count(FakeHost::temporaryPathFor(area.list)))
              << model.name << " " << k;
        }
      }
    }
  }
}

// A board in its steady state, where a run writes nothing: a cut at any
// operation of a run over it, under any model, leaves every file as it
// was, and so does the run after it.
TEST_F(PowerLossTest, ACutDuringASteadyStateRunChangesNothing) {
  FakeHost settling;  // the second run makes each backup its list
  settling.files = clean.files;
  settling.env = clean.env;
  ASSERT_EQ(runProgram(settling, "kelvato2"), 0);
  const std::map<std::string, std::string> settled = settling.files;
  FakeHost steady;
  steady.files = settled;
  steady.env = clean.env;
  ASSERT_EQ(runProgram(steady, "kelvato2"), 0);
  ASSERT_EQ(steady.files, settled) << "a run over the settled board changes nothing";
  for (const ModelCase& model : kModels) {
    for (long k = 1; k <= steady.operations; ++k) {
      FakeHost host;
      host.files = settled;
      host.env = clean.env;
      host.powerCutAtOperation = k;
      host.powerCutModel = model.model;
      runProgram(host, "kelvato2");
      EXPECT_TRUE(host.poweredOff) << k;
      EXPECT_EQ(host.files, settled)
          << model.name << ", power cut at operation " << k << " ("
          << steady.operationLog[static_cast<std::size_t>(k - 1)] << " "
          << steady.operationPaths[static_cast<std::size_t>(k - 1)] << ")";
      FakeHost again;
      again.files = host.files;
      again.env = clean.env;
      EXPECT_EQ(runProgram(again, "kelvato2"), 0) << model.name << " " << k;
      EXPECT_EQ(again.files, settled) << model.name << ", the run after a cut at " << k;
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

// A rename lands with its directory's sync, or at once where metadata is
// journaled; the content it moves is what was synced.
TEST(PowerCutModelTest, KeepsARenameOnceItsDirectoryIsSynced) {
  FakeHost host;
  host.files["LIST.BBS"] = "old";
  auto replacement = host.createReplacement("LIST.BBS", "LIST.BBS", ReplaceTarget::kList, {});
  replacement->write("new", 3);
  replacement->sync();
  replacement->close();
  host.renameFile(FakeHost::temporaryPathFor("LIST.BBS"), "LIST.BBS");
  EXPECT_EQ(host.filesAfterPowerCut(PowerCutModel::kLastSynced).at("LIST.BBS"), "old");
  EXPECT_EQ(host.filesAfterPowerCut(PowerCutModel::kTruncationsFirst).at("LIST.BBS"), "new");
  host.noteDirectorySynced();
  EXPECT_EQ(host.filesAfterPowerCut(PowerCutModel::kLastSynced).at("LIST.BBS"), "new");
  EXPECT_FALSE(host.filesAfterPowerCut(PowerCutModel::kLastSynced).count("LIST.$$$"));
}

}  // namespace
}  // namespace kelvato
