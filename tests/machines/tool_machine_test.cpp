// The tool half of a composite: validity of the tool origin and its correction, what Prepare
// resets, the tool's own material and quantity, and its specification lines.
#include <gtest/gtest.h>

#include "support/plain_shop.h"

namespace {

// The tool is a member of this derived fixture, so it is destroyed before the owner in the base,
// to which it was given a reference.
class ToolMachineTest : public MachinesTest {
protected:
  ToolMachineTest() {
    TRawMaterial steel;
    steel.Code = 42;
    steel.Name = "Tool Steel D2";
    steel.GroupCode = 3;
    // Code 42 is the one material the owner knows. Any other code, such as 99 or -1, makes
    // FindRawMaterial return null.
    owner.Materials.emplace(42, steel);
    tool = NewMachine<PlainToolMachine>(owner, 2, mtPunch);
  }

  // Returns the name and value pairs for a purpose, ready to compare with a literal list. If
  // asked, it also appends kind and flag alternately, so two lines of kinds 0 and 1 with flags 1
  // and 0 give 0, 1, 1, 0. Note and Control are expected to be empty on the lines of every purpose
  // used here.
  std::vector<std::pair<AnsiString, AnsiString>> Lines(std::uint8_t purpose, std::vector<int>* kindsAndFlags = nullptr) {
    std::vector<TMachineSpecification> specs;
    tool->GetSpecifications(specs, purpose);
    std::vector<std::pair<AnsiString, AnsiString>> lines;
    for (const TMachineSpecification& s : specs) {
      lines.emplace_back(s.Name, s.Value);
      if (kindsAndFlags != nullptr) {
        kindsAndFlags->push_back(s.Kind);
        kindsAndFlags->push_back(s.Flag);
      }
      EXPECT_EQ(s.Note, "");
      EXPECT_EQ(s.Control, nullptr);
    }
    return lines;
  }

  std::unique_ptr<PlainToolMachine> tool;
};

using Line = std::pair<AnsiString, AnsiString>;

}  // namespace

TEST_F(ToolMachineTest, AToolThatIsNotMadeIsInvalidUntilCorrected) {
  EXPECT_TRUE(tool->IsValid());
  for (std::uint8_t origin : {toReuse, toSuppliedByCustomer}) {
    tool->SetToolOrigin(origin);
    const TMachineInvolvingParams params = tool->GetInvolvingParams();
    EXPECT_FALSE(params.Ok);
    EXPECT_EQ(params.ErrorText, "Tool is not manufactured");
    EXPECT_EQ(params.CorrectionText, "Set tool origin to manufacture");
    // Taken after SetToolOrigin, so the difference measures the correction alone.
    const int marks = owner.ModifiedMarks;
    tool->CorrectInvolvingParams();
    EXPECT_EQ(tool->GetToolOrigin(), toManufacture);
    EXPECT_EQ(owner.ModifiedMarks, marks + 1);
    EXPECT_TRUE(tool->IsValid());
  }
  tool->CorrectInvolvingParams();  // nothing left to correct
  // Two rounds with one correction each make 2 marks. The total also shows that the four earlier
  // steps, setting the origin twice and correcting a valid tool, add none beyond those two
  // corrections.
  EXPECT_EQ(owner.ModifiedMarks, 2);
}

TEST_F(ToolMachineTest, ZeroToolsIsTheQuantityErrorOfTheTools) {
  owner.Quantity = 0;  // the job's quantity is not the tool's
  EXPECT_TRUE(tool->IsValid());
  tool->FToolQuantity = 0;
  tool->SetToolOrigin(toReuse);
  // The tool now has two errors, no quantity and a wrong origin, and the quantity is reported
  // first.
  EXPECT_EQ(tool->GetInvolvingParams().ErrorText, "Part quantity is zero");
  tool->CorrectInvolvingParams();
  EXPECT_EQ(tool->FToolQuantity, 1);
  EXPECT_EQ(owner.Quantity, 0);
  EXPECT_EQ(tool->GetToolOrigin(), toManufacture);
  // One call corrects both errors and marks the design once for each, hence 2. The job's quantity
  // stays 0, because the correction works on FToolQuantity.
  EXPECT_EQ(owner.ModifiedMarks, 2);
}

TEST_F(ToolMachineTest, PrepareForgetsTheToolButKeepsQuantityAndAdjustment) {
  // The fields are moved away from the values expected after Prepare, so that a reset is visible.
  // Quantity 3 and the adjustment flag are set for the opposite reason: they must come through
  // unchanged.
  tool->FToolID = "T-17";
  tool->FToolMaterialCode = 42;
  tool->SetToolOrigin(toReuse);
  tool->FToolStorage = 1;
  tool->FToolQuantity = 3;
  tool->FAdjustTooling = true;
  tool->Prepare();
  EXPECT_EQ(tool->FToolID, "");
  EXPECT_EQ(tool->FToolMaterialCode, -1);
  EXPECT_EQ(tool->GetToolOrigin(), toManufacture);
  EXPECT_EQ(tool->FToolStorage, 0);
  EXPECT_EQ(tool->FToolQuantity, 3);
  EXPECT_TRUE(tool->FAdjustTooling);
}

TEST_F(ToolMachineTest, TheToolHasItsOwnMaterialAndQuantity) {
  owner.MachineMaterialCode = 7;
  EXPECT_EQ(tool->GetRawMaterial(), nullptr);
  tool->SetMaterialCode(42);
  EXPECT_EQ(owner.MachineMaterialCode, 7);  // the part is not told
  EXPECT_EQ(tool->GetMaterialCode(), 42);
  ASSERT_NE(tool->GetRawMaterial(), nullptr);
  EXPECT_EQ(tool->GetRawMaterial()->Name, "Tool Steel D2");
  // The owner has no material 99, so the lookup gives null and the steel found before must not
  // linger.
  tool->SetMaterialCode(99);
  EXPECT_EQ(tool->GetRawMaterial(), nullptr);

  tool->SetQuantity(4);
  EXPECT_EQ(tool->GetTotalQuantity(), 4);
  // The owner's process list is empty here, and the tool reports itself as first, with no
  // neighbours.
  EXPECT_TRUE(tool->IsFirstMachine());
  EXPECT_EQ(tool->GetPreviousMachine(), nullptr);
  EXPECT_EQ(tool->GetNextMachine(), nullptr);
}

TEST_F(ToolMachineTest, SpecificationsOfAToolToBeMade) {
  tool->FToolMaterialCode = 42;
  tool->FToolQuantity = 2;
  std::vector<int> kindsAndFlags;
  EXPECT_EQ(Lines(spFabricatorInfo, &kindsAndFlags),
            (std::vector<Line>{{"Material", "Tool Steel D2"},
                               {"Quantity of tools to be made", "2"},
                               {"After job keep tooling in storage", ""},
                               {"Mark tool \"Bracket for Pump Job %ORDERID%\"", ""}}));
  // Read in pairs of kind and flag: the material and quantity lines are 0, 1, and the storage and
  // marking lines, whose values are empty, are 1, 0. The marking text takes the owner's title and
  // leaves %ORDERID% in place.
  EXPECT_EQ(kindsAndFlags, (std::vector<int>{0, 1, 0, 1, 1, 0, 1, 0}));

  // Storage 1 turns the keeping line into the sending one. The plan export below shows neither,
  // and the pricing info gives the choice as a name and value pair.
  tool->FToolStorage = 1;
  EXPECT_EQ(Lines(spSpecsPanel), (std::vector<Line>{{"Material", "Tool Steel D2"},
                                                    {"Quantity of tools to be made", "2"},
                                                    {"Send tooling to the customer after completing the job", ""}}));
  EXPECT_EQ(Lines(spPlanExport),
            (std::vector<Line>{{"Material", "Tool Steel D2"}, {"Quantity of tools to be made", "2"}}));
  const std::vector<Line> info = Lines(spPricingInfo);
  // ASSERT stops the test when the count is wrong, since the indexed reads below would otherwise
  // run past the end. The lines are compared singly because the value of the group line is not
  // fixed here.
  ASSERT_EQ(info.size(), 5u);
  EXPECT_EQ(info[0], Line("Origin", "To be manufactured"));
  EXPECT_EQ(info[1], Line("Material", "Tool Steel D2"));
  EXPECT_EQ(info[2].first, "Material Group");  // the group's name from the price file (none here)
  EXPECT_EQ(info[3], Line("Quantity of tools to be made", "2"));
  EXPECT_EQ(info[4], Line("Storage", "Send to the customer"));
}

TEST_F(ToolMachineTest, SpecificationsOfAToolThatIsNotMade) {
  tool->FToolMaterialCode = 42;  // not listed: the tool is not made
  tool->SetToolOrigin(toReuse);
  std::vector<int> kindsAndFlags;
  // The origin line takes the place of the material, though code 42 is set. The quantity is 1
  // without being set in this test.
  EXPECT_EQ(Lines(spSpecsPanel, &kindsAndFlags), (std::vector<Line>{{"Tooling is", "already created on a prior job"},
                                                                    {"Quantity of tools to be made", "1"},
                                                                    {"After job keep tooling in storage", ""}}));
  EXPECT_EQ(kindsAndFlags, (std::vector<int>{0, 1, 0, 1, 1, 0}));
  tool->SetToolOrigin(toSuppliedByCustomer);
  EXPECT_EQ(Lines(spPlanExport)[0], Line("Tooling is", "supplied by customer"));
  EXPECT_EQ(Lines(spPricingInfo),
            (std::vector<Line>{{"Origin", "Supplied by customer"},
                               {"Quantity of tools to be made", "1"},
                               {"Storage", "Keep at Tessaline"}}));
  tool->SetToolOrigin(toManufacture);
  tool->FToolMaterialCode = -1;
  // With the origin back at manufacture and material code -1, both the origin and the material
  // line are absent, which leaves the quantity.
  EXPECT_EQ(Lines(spPlanExport), (std::vector<Line>{{"Quantity of tools to be made", "1"}}));

  tool->SetToolOrigin(toEND);
  // toEND is no usable origin, and asking for its text fails a check. The fixture's
  // ScopedThrowingAssertions turns that into the exception expected here.
  EXPECT_THROW(Lines(spPricingInfo), EAssertionFailed);
}

TEST_F(ToolMachineTest, TheToolPanelIsTheCompositesOne) {
  EXPECT_EQ(tool->GetToolControlsPanel(), nullptr);  // no composite
  struct Panel : IMachineControlsForm {
    void SetOwnerMachine(CMachineTool*) override {}
    void AttachToMachine() override {}
    void LoadLineParams(CMachineDrawingPrim*, CMachineParams*) override {}
    void SaveLineParams(CMachineDrawingPrim*, CMachineParams*) override {}
    TControlRef GetRunMachineControlsPanel() override { return nullptr; }
    TControlRef GetToolMachineControlsPanel() override { return &ToolPanel; }
    TControlRef GetSpecificationsPanel() override { return nullptr; }
    void MoveToSpecificationsPanel(TControlRef) override {}
    // Its value does not matter: the address serves as a recognisable control reference for the
    // last comparison.
    int ToolPanel = 0;
  } panel;
  struct WithPanel : PlainComposite {
    WithPanel(IMachineOwner& o, std::int32_t mti, IMachineControlsForm* form) : PlainComposite(o, mti, mtPunch) {
      // Hands out the form made by the test instead of creating one. The panel is declared before
      // the machine, so it outlives it.
      FControlsFormClass = [form] { return form; };
    }
  };
  auto bare = NewMachine<PlainComposite>(owner, 3, mtPunch);
  // A composite without a controls form gives its tool no panel either, so belonging to a
  // composite is not enough.
  EXPECT_EQ(static_cast<CToolFabricationMachine&>(bare->Tool()).GetToolControlsPanel(), nullptr);
  auto punch = NewMachine<WithPanel>(owner, 3, &panel);
  EXPECT_EQ(punch->Tool().GetToolControlsPanel(), &panel.ToolPanel);
}
