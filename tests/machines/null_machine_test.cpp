// The null machine of lines that are not fabricated, and the simulators' common base.
#include <gtest/gtest.h>

#include "drawing/collection.h"
#include "machines/machine_simulator.h"
#include "machines/null_machine.h"
#include "support/plain_shop.h"

namespace {

using PlainNullMachine = PlainKind<CNullMachine>;

class NullMachineTest : public MachinesTest {};

// Records the virtual calls in the order they come, so a test can check the sequence that Start
// and Stop make. Prepare also notes the view as it is at that moment.
class RecordingSimulator : public CMachineSimulator {
public:
  using CMachineSimulator::CMachineSimulator;
  void Prepare() override { Calls.push_back("prepare " + std::to_string(FView)); }
  void Rewind() override { Calls.push_back("rewind"); }
  void ReturnControlPanel() override { Calls.push_back("return panel"); }
  std::vector<AnsiString> Calls;
};

class StatusLine : public IStatusTextControl {
public:
  void SetText(const AnsiString& text) override { Text = text; }
  AnsiString Text = "unchanged";
};

// Editors are only passed around here; any distinct addresses do.
C2DEditor* EditorAt(int& slot) { return reinterpret_cast<C2DEditor*>(&slot); }

}  // namespace

TEST_F(NullMachineTest, NoCalculatorNoStockLimitNoMaterialColumn) {
  // Fabricator data with an accuracy of 0.5 in column 11, so the zero accuracy checked below is
  // not due to an empty table.
  owner.Fabricators.Add(8, 1, {{5, 100}, {6, 100}, {7, 100}, {11, 0.5}});
  CompanionLog log;
  auto machine = NewMachine<PlainNullMachine>(owner, 8, mtComment);
  machine->WithCompanions(log);
  EXPECT_EQ(machine->GetName(), "Null");
  EXPECT_EQ(machine->GetPriceCalculator(), nullptr);
  EXPECT_EQ(log.CalculatorsMade, 0);
  TShapedMaterial tiny;
  EXPECT_TRUE(machine->IsShapedMaterialAcceptable(&tiny, true));
  // A null material is accepted as well, so the answer may not look into the material.
  EXPECT_TRUE(machine->IsShapedMaterialAcceptable(nullptr, false));
  EXPECT_DOUBLE_EQ(machine->FAccuracy, 0.0);  // Prepare computes nothing
  EXPECT_EQ(machine->FAppropriateColumn, "");
  TRawMaterial any;
  EXPECT_TRUE(machine->IsRawMaterialAppropriate(&any));
  EXPECT_FALSE(machine->FPriceStockSawing);
}

TEST_F(NullMachineTest, ItsExpertIsTheOneThatAllowsEverything) {
  auto without = NewMachine<PlainNullMachine>(owner, -1, mtComment);
  EXPECT_EQ(without->GetExpert(), nullptr);

  CompanionLog log;
  // The factory is shared by all machines, and this one holds a reference to the local log. It has
  // to be put back before the test ends.
  TExpertFactory previous =
      SetAllAllowingExpertFactory([&log](CMachineTool&) { return std::make_unique<PlainExpert>(log); });
  auto with = NewMachine<PlainNullMachine>(owner, -1, mtExport);
  // Restored before GetExpert is called: the expert is made along with the machine, not at the
  // first request.
  SetAllAllowingExpertFactory(std::move(previous));
  EXPECT_NE(with->GetExpert(), nullptr);
  EXPECT_EQ(log.ExpertsMade, 1);
  EXPECT_EQ(log.ChecksRegistered, 1);
}

TEST_F(NullMachineTest, ASimulatorStartsBoundToTheDesignAndStopsIdle) {
  int partEditor = 0, designEditor = 0;
  CMachineCollectionDrawingContainer design;
  owner.PartEditor = EditorAt(partEditor);
  owner.CollectionWithEditor = &design;
  owner.CollectionEditor = EditorAt(designEditor);
  auto punch = NewMachine<PlainComposite>(owner, 3, mtPunch);
  // The simulator is bound to the tool half of the composite, and that half reports the
  // composite's type, mtPunch.
  RecordingSimulator simulator(punch->Tool());

  EXPECT_EQ(simulator.GetMachineTool(), &punch->Tool());
  EXPECT_EQ(simulator.GetMTT(), mtPunch);
  EXPECT_EQ(simulator.GetEditor(), EditorAt(partEditor));
  EXPECT_EQ(simulator.GetView(), 255);
  EXPECT_EQ(simulator.GetCollection(), nullptr);

  simulator.Stop();  // idle: nothing visible changes
  EXPECT_EQ(simulator.GetView(), 255);
  EXPECT_EQ(simulator.GetEditor(), EditorAt(partEditor));

  simulator.Start(&design);
  EXPECT_EQ(simulator.GetCollection(), &design);
  EXPECT_EQ(simulator.GetEditor(), EditorAt(designEditor));
  // The record covers everything since construction, so the idle Stop and this Start together
  // return the panel just once, ahead of Prepare and Rewind. The view is still 255 when Prepare
  // runs.
  EXPECT_EQ(simulator.Calls, (std::vector<AnsiString>{"return panel", "prepare 255", "rewind"}));

  StatusLine status;
  simulator.SetStatusControl(&status);
  simulator.SetStatusText("Step 3 of 9");
  EXPECT_EQ(status.Text, "Step 3 of 9");
  // Stop lets go of the status control along with the collection, so the control has to be set
  // again for a later run.
  simulator.Stop();
  EXPECT_EQ(simulator.GetCollection(), nullptr);
  EXPECT_EQ(simulator.GetMachineContainer(), nullptr);
  EXPECT_EQ(simulator.GetStatusControl(), nullptr);
  EXPECT_EQ(simulator.Calls.back(), "return panel");
  simulator.SetStatusText("no control");  // nothing to show it in
  EXPECT_EQ(status.Text, "Step 3 of 9");
}
