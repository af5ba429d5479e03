// The common machine expert: what it registers where (by machine kind and switches), the item
// filter, and the material, specification and tooling checks with their messages and the
// dialogs their corrections open.
#include <gtest/gtest.h>

#include "foundation/display_settings_guard.h"
#include "support/common_expert_fixture.h"
#include "machines/support/material_tables.h"

namespace {

using TMethod = bool (CExpert::*)();

// The price file's material tables: steel (a metal, Brinell 200) sold in 3 and 6.35 mm, an
// acrylic (a plastic, Brinell 300), and a brass priced for delivery region 0 only.
class MaterialShop {
public:
  // Sets up the global state that the material list reads: first the source of constants, then the
  // tables, then the list built on them. The list gets the addresses of Countries and Fabricators,
  // which are declared before it and so outlive it.
  MaterialShop() {
    // The call returns the source that was installed before, which is kept and put back at the
    // end. A name that is not listed here throws, so a test that comes to read a further constant
    // fails with its name instead of working with a made-up value.
    previous_ = SetRealConstantSource([](const AnsiString& name) -> double {
      if (name == "MaterialsCostAdjust") return 0;
      if (name == "USAMaterialSurcharge" || name == "DizuRupeeExchangeRate" || name == "CurrentRupeeExchangeRate")
        return 1;
      throw Exception("no constant " + name);
    });
    // Column 12 holds the hardness. Brass has its price in column 73, while steel and acrylic have
    // theirs in column 74. Both shaped rows name raw material 1, so the stock heights 3 and 6.35
    // belong to steel.
    store.SetText(MaterialGroupsSection() + "[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n" +
                  RawRow(1, 1, "Steel", {{12, "200"}, {74, "5"}}) + "\n" +
                  RawRow(2, 2, "Acrylic", {{2, "2"}, {12, "300"}, {74, "7"}}) + "\n" +
                  RawRow(3, 3, "Brass", {{12, "100"}, {73, "9"}}) + "\n" +
                  "[SHAPED_MATERIALS_TABLE]\n"
                  "Structure=SHAPED_MATERIALS_TABLECount;Names;RawMaterialCode;Height;Price\n"
                  "1=1;a;1;3;6\n2=2;b;1;6.35;7\n");
    CreateMaterialTables(store);
    // Country 1 belongs to delivery region 0 and country 2 to region 1. Brass therefore has a
    // price for a fabricator in country 1 and none for one in country 2.
    Countries.Regions = {{1, 0}, {2, 1}};
    List = std::make_unique<CMaterialsList>(nullptr, &Countries, &Fabricators);
  }
  // Undoes the constructor in reverse: the list goes before the tables it was built on, and the
  // former constant source comes back last. Without this the next test would start with this
  // shop's global state.
  ~MaterialShop() {
    List.reset();
    FreeMaterialTables();
    store.DiscardChanges();
    SetRealConstantSource(std::move(previous_));
  }
  // The codes are those of the raw rows: 1 steel, 2 acrylic, 3 brass.
  TRawMaterial* Material(std::int32_t code) { return List->FindRawMaterial(code); }

  price_test::TempFolder dir;
  // Declared after dir because its path lies in that folder; the store is then also destroyed
  // before the folder.
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  PlainCountries Countries;
  PlainMaterialFabricators Fabricators;
  std::unique_ptr<CMaterialsList> List;

private:
  TRealConstantSource previous_;
};

// Every test starts with steel of 3 mm, a stock thickness, so the material and thickness checks
// have valid input until a test changes one of them.
class CommonChecksTest : public CommonExpertTest {
protected:
  CommonChecksTest() {
    owner.RawMaterial = shop.Material(1);
    job.Part.Thickness = 3;
  }
  // The expert with hints in its messages, as a validation shows them.
  CheckedExpert& HintedExpert() {
    CheckedExpert& expert = Expert();
    expert.SetShowHints(true);
    return expert;
  }
  // This marks the check that is running at the moment, so it is meant for callbacks that a check
  // triggers, such as the machine's answer or a record's country. Outside a run there is no
  // running check to mark.
  void MarkFabricatorDependent(CheckedExpert& expert) {
    dynamic_cast<CZOVExpertCheck*>(expert.GetRunningCheck())->MarkFabricatorDependent();
  }

  MaterialShop shop;
};

}  // namespace

TEST_F(CommonChecksTest, RegistrationsFollowTheMachineKindAndItsSwitches) {
  CheckedExpert& expert = Expert();
  using M = std::pair<TExpertCheckMethod, bool>;
  // Pairs a method with its per-view flag, the form in which Registered lists checks. The vectors
  // are compared element by element, so the order of registration is tested too.
  auto m = [&](TMethod method, bool perView = false) { return M{expert.Method(method), perView}; };
  EXPECT_EQ(expert.Registered(elMaterial, memNormal),
            (std::vector<M>{m(&CExpert::CheckMaterialCompatibility), m(&CExpert::CheckThicknessSpecified),
                            m(&CExpert::CheckMaterialAvailable), m(&CExpert::CheckThicknessForHeight),
                            m(&CExpert::CheckMaterialHardness)}));
  EXPECT_TRUE(expert.Registered(elMaterial, mem3DCanBeShown).empty());
  // The prerequisite is held as a method, so the test compares it with the expert's own wrapping
  // of CheckPositiveHeightInTop.
  EXPECT_EQ(expert.FindCheck(&CExpert::CheckThicknessForHeight)->FPrerequisites,
            (std::vector<TExpertCheckMethod>{expert.Method(&CExpert::CheckPositiveHeightInTop)}));

  // These ten run once per view. The checks around them in the design level look at the part as a
  // whole and carry false.
  const std::vector<M> lineChecks{
      m(&CExpert::CheckOverlappingMembers, true), m(&CExpert::CheckThreeLinesAtPoint, true),
      m(&CExpert::CheckGroupConsistency, true),   m(&CExpert::CheckCoveringPair, true),
      m(&CExpert::CheckTIntersections, true),     m(&CExpert::CheckSelfCrossing, true),
      m(&CExpert::CheckIntersectingLines, true),  m(&CExpert::CheckCoveringLines, true),
      m(&CExpert::CheckOpenLines, true),          m(&CExpert::CheckTrueTypeText, true)};
  // The default switches (false, true, false) of a machine without face changes.
  std::vector<M> design{m(&CExpert::CheckAtLeastOneLine)};
  design.insert(design.end(), lineChecks.begin(), lineChecks.end());
  for (TMethod method : {&CExpert::CheckNestingDepth, &CExpert::CheckLinesInsideInnerLines,
                         &CExpert::CheckOuterLineEnclosesAll})
    design.push_back(m(method));
  // The copy is taken before the two size checks are added, so the 3D list ends with 1 + 10 + 3 =
  // 14 checks and the normal list has 16.
  std::vector<M> design3D = design;
  design.push_back(m(&CExpert::CheckBoundaryDimensions));
  design.push_back(m(&CExpert::CheckOversizePart));
  EXPECT_EQ(expert.Registered(elDesign, memNormal), design);
  EXPECT_EQ(expert.Registered(elDesign, mem3DCanBeShown), design3D);
  EXPECT_EQ(expert.Registered(elTooling, memPrice),
            (std::vector<M>{m(&CExpert::CheckToolMaterial), m(&CExpert::CheckToolingReuse)}));

  // Switch 0 drops the enclosing check, a cleared switch 1 adds the single outer line; a
  // vacuum-molding machine, or one with face changes, has no nesting-depth check.
  struct Case {
    // Only switches 0 and 1 vary here; the other three stay false. In the second case both are
    // flipped, so the enclosing check goes and the single outer line check comes in its place.
    std::array<bool, 5> Switches;
    TMachineToolTypes Code;
    bool NoFaceChanges;
    bool Nesting, Enclosing, SingleOuter;
  } cases[] = {
      {{false, true, false, false, false}, mtLaserCutter, true, true, true, false},
      {{true, false, false, false, false}, mtLaserCutter, true, true, false, true},
      {{false, true, false, false, false}, mtVacMold, true, false, true, false},
      {{false, true, false, false, false}, mtLaserCutter, false, false, true, false},
  };
  for (const Case& c : cases) {
    // A new machine for each case keeps one case's settings out of the next. The switches, the
    // code and the face change flag are set before the expert is asked for, because its
    // registrations follow from them.
    MakeMachine();
    machine->MachineOptions.Expert = c.Switches;
    machine->SetCode(c.Code);
    machine->FNoFaceChanges = c.NoFaceChanges;
    CheckedExpert& e = Expert();
    SCOPED_TRACE(testing::Message() << int(c.Code) << " " << c.Switches[0] << c.Switches[1] << c.NoFaceChanges);
    EXPECT_EQ(e.FindCheck(&CExpert::CheckNestingDepth) != nullptr, c.Nesting);
    EXPECT_EQ(e.FindCheck(&CExpert::CheckOuterLineEnclosesAll) != nullptr, c.Enclosing);
    EXPECT_EQ(e.FindCheck(&CExpert::CheckSingleOuterLine) != nullptr, c.SingleOuter);
  }
}

TEST_F(CommonChecksTest, AnIncompatibleMaterialOpensTheMaterialCommandWithTheWordingOfItsCase) {
  CheckedExpert& expert = HintedExpert();
  // The machine refuses steel by name, the material the fixture gives the part, so the check fails
  // for the machine itself and not for one fabricator.
  machine->Appropriate = [](TRawMaterial* material) { return material->Name != "Steel"; };
  EXPECT_FALSE(expert.Run(&CExpert::CheckMaterialCompatibility));
  EXPECT_EQ(expert.Message(),
            "Error: Part material (Steel) is not compatible with Laser Cutter.\nPlease select another material using "
            "Job | Material.");
  // The correction opens a command at once, without a question first. Its parameter is empty here,
  // unlike the tooling correction further down, which names a control.
  const TExpertErrorCorrectionInfo& correction = expert.GetExpertError()->FCorrection;
  EXPECT_TRUE(correction.HasManualCorrection);
  EXPECT_EQ(correction.ManualCommand, 48);
  EXPECT_TRUE(correction.ManualWithoutAsking);
  EXPECT_EQ(correction.ManualParameter, "");

  // The machine's answer read fabricator data: the other wording, on the record's own error.
  machine->Appropriate = [&](TRawMaterial*) {
    // The mark is set while the machine answers, that is, while the check runs. It changes where
    // the failure goes: into the record's own error, with the milder wording, and Run returns
    // true.
    MarkFabricatorDependent(expert);
    return false;
  };
  PlainFabRecord& record = job.AddRecord(machine.get(), 801);
  expert.SetSingleFabRecords(job.RecordList());
  EXPECT_TRUE(expert.Run(&CExpert::CheckMaterialCompatibility));  // some fabricators only: the level goes on
  EXPECT_EQ(record.Own.FMessage,
            "Material type selected (Steel) is not compatible.\nConsider selecting another material using Job | "
            "Material");
  expert.SetSingleFabRecords({});

  // Switch 2 asks whether the material is available too.
  MakeMachine();
  // The new machine gets no Appropriate callback, so the failure comes from Available alone. The
  // second machine gives the same answer with the switch off and passes, which shows that
  // availability is then left out.
  machine->MachineOptions.Expert[2] = true;
  machine->Available = [](TRawMaterial*) { return false; };
  EXPECT_FALSE(Expert().Run(&CExpert::CheckMaterialCompatibility));
  MakeMachine();
  machine->Available = [](TRawMaterial*) { return false; };
  EXPECT_TRUE(Expert().Run(&CExpert::CheckMaterialCompatibility));
}

TEST_F(CommonChecksTest, APartWithoutMaterialIsAnInternalError) {
  owner.RawMaterial = nullptr;
  for (TMethod check : {&CExpert::CheckMaterialCompatibility, &CExpert::CheckMaterialHardness}) {
    // A try block is used instead of EXPECT_THROW because the text matters too: it must name the
    // missing material, so that some other assertion does not pass for this one. The rest of the
    // text is not compared.
    try {
      Expert().Run(check);
      ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& failure) {
      EXPECT_NE(std::string(failure.what()).find("FPart->RawMaterial != NULL"), std::string::npos) << failure.what();
    }
  }
}

TEST_F(CommonChecksTest, AThicknessCountsWithinABillionthOfAStockThickness) {
  struct Case {
    double Thickness;
    // The limit lies between 1e-9, which passes, and 3e-9, which fails. It is tried above one
    // stock height (3) and below the other (6.35), so the deviation counts in both directions. 4
    // mm lies between the two heights and is no stock thickness.
    bool Passes;
  } cases[] = {{3, true}, {3 + 1e-9, true}, {6.35 - 1e-9, true}, {3 + 3e-9, false}, {4, false}};
  CheckedExpert& expert = HintedExpert();
  for (const Case& c : cases) {
    job.Part.Thickness = c.Thickness;
    EXPECT_EQ(expert.Run(&CExpert::CheckThicknessSpecified), c.Passes) << c.Thickness;
  }
  // The message is that of the last case, 4 mm, so the list has to end with a case that fails.
  EXPECT_EQ(expert.Message(), "Error: Material thickness is not specified.\nPlease set thickness using Job | Material.");
  EXPECT_EQ(expert.GetExpertError()->FCorrection.ManualCommand, 48);
  // A machine that takes any thickness never asks.
  machine->FCheckStandardThickness = false;
  // The thickness is still 4, which failed a moment ago, so the flag alone lets it pass.
  EXPECT_TRUE(expert.Run(&CExpert::CheckThicknessSpecified));
}

TEST_F(CommonChecksTest, AMaterialWithoutAPriceInTheFabricatorsCountryFailsForThatFabricatorOnly) {
  owner.RawMaterial = shop.Material(3);  // brass: priced in region 0 (country 1) only
  PlainFabRecord& home = job.AddRecord(machine.get(), 801);
  PlainFabRecord& abroad = job.AddRecord(machine.get(), 802);
  home.CountryID = 1;
  abroad.CountryID = 2;
  CheckedExpert& expert = HintedExpert();
  // Reading a record's country marks the check as depending on the fabricator. Without the mark a
  // missing price would count against the part as a whole and not against the one record.
  for (PlainFabRecord* record : {&home, &abroad}) record->OnCountryRead = [&] { MarkFabricatorDependent(expert); };
  expert.SetSingleFabRecords(job.RecordList());
  machine->Appropriate = [](TRawMaterial*) { return true; };  // the machine itself takes brass
  // One of the two fabricators can supply the material, so the level goes on; the failure is kept
  // in the record for country 2, and the one for country 1 has no error.
  EXPECT_TRUE(expert.Run(&CExpert::CheckMaterialAvailable));
  EXPECT_FALSE(home.Own.Error);
  EXPECT_TRUE(abroad.Own.Error);
  EXPECT_EQ(abroad.Own.FMessage,
            "Material type selected (Brass) is not compatible.\nConsider selecting another material using Job | Material");

  // Without a fabricator there is nothing to judge.
  expert.SetSingleFabRecords({});
  EXPECT_TRUE(expert.Run(&CExpert::CheckMaterialAvailable));
}

TEST_F(CommonChecksTest, HardnessIsComparedOnlyWhenTheFabricatorGivesItAndNeverForPlastics) {
  struct Case {
    const char* Name;
    // Steel has hardness 200, so a limit of 200 still passes and 150 does not. Acrylic has 300 and
    // passes a limit of 150 because it is a plastic. The 2D case repeats the numbers of the
    // failing case, so its pass comes from the mode.
    std::int32_t Material;
    double MaxHardness;  // -1: the record lacks property 41
    bool TwoD;
    bool Passes;
  } cases[] = {
      {"steel on a machine for Brinell 250", 1, 250, false, true},
      {"steel on a machine for Brinell 200", 1, 200, false, true},
      {"steel on a machine for Brinell 150", 1, 150, false, false},
      {"plastic harder than the limit", 2, 150, false, true},
      {"a record without the limit", 1, -1, false, true},
      {"2D mode", 1, 150, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    owner.RawMaterial = shop.Material(c.Material);
    // The record keeps a pointer to these properties, which live for one pass of the loop. The old
    // records are therefore cleared before a new one is added.
    PlainRecord properties(801, {{41, c.MaxHardness}});
    job.Records.clear();
    job.AddRecord(machine.get(), 801).Properties = &properties;
    machine->Set2DMode(c.TwoD);
    CheckedExpert& expert = HintedExpert();
    expert.SetSingleFabRecords(job.RecordList());
    EXPECT_EQ(expert.Run(&CExpert::CheckMaterialHardness), c.Passes);
    // No callback marks the check as fabricator dependent here, so Run returns false and the
    // message is read from the expert's error, not from the record's.
    if (!c.Passes) {
      EXPECT_EQ(expert.Message(),
                "Material type selected (Steel) is not compatible.\nConsider selecting another material using Job | "
                "Material");
      EXPECT_EQ(expert.GetExpertError()->FCorrection.ManualCommand, 48);
    }
    expert.SetSingleFabRecords({});
    // All cases share one machine, so 2D mode must not carry over to the next.
    machine->Set2DMode(false);
  }
}

TEST_F(CommonChecksTest, OneAllowedToleranceIsFilledInSilentlySeveralMustBeChosen) {
  // Property 11 is the general tolerance a fabricator offers and 12 the one for face changes. With
  // one fabricator there is a single general tolerance to choose from, 0.1, and the check writes
  // it into the machine in place of 0.
  owner.Fabricators.Add(8, 801, {{11, 0.1}, {12, 0.3}});
  MakeMachine();
  machine->FAccuracy = 0;
  CheckedExpert& single = HintedExpert();
  EXPECT_TRUE(single.Run(&CExpert::CheckSpecificationsSet));
  EXPECT_DOUBLE_EQ(machine->FAccuracy, 0.1);
  EXPECT_FALSE(single.GetExpertError()->Error);

  // Now the allowed general tolerances are 0.1 and 0.05. A value of 0.2 is looser than both and
  // still fails, because this check asks for one of the listed values and not for something
  // achievable.
  owner.Fabricators.Add(8, 802, {{11, 0.05}, {12, 0.2}});
  MakeMachine();
  machine->FAccuracy = 0.1;
  CheckedExpert& expert = HintedExpert();
  EXPECT_TRUE(expert.Run(&CExpert::CheckSpecificationsSet));  // an allowed value within 0.0001
  machine->FAccuracy = 0.2;
  EXPECT_FALSE(expert.Run(&CExpert::CheckSpecificationsSet));
  EXPECT_EQ(expert.Message(),
            "Error: General tolerance not set.\nPlease specify using Job | Settings | Specifications: Laser Cutter.");
  // With two values to choose from the check does not pick one: the machine keeps what it had.
  EXPECT_DOUBLE_EQ(machine->FAccuracy, 0.2);

  // The face change tolerance matters only to machines that change faces.
  machine->FAccuracy = 0.05;
  // 0.25 is neither of the two allowed face change tolerances, 0.3 and 0.2. The general tolerance
  // is set to an allowed 0.05 first, so the failure below can only be about the face change.
  machine->FFaceChangeAccuracy = 0.25;
  EXPECT_TRUE(expert.Run(&CExpert::CheckSpecificationsSet));
  machine->FNoFaceChanges = false;
  EXPECT_FALSE(expert.Run(&CExpert::CheckSpecificationsSet));
  EXPECT_EQ(expert.Message(),
            "Error: Face change tolerance not set.\nPlease specify using Job | Settings | Specifications: Laser "
            "Cutter.");
}

TEST_F(CommonChecksTest, ATolerancePassesWhenTheFabricatorAchievesIt) {
  PlainRecord properties(801, {{11, 0.1}, {12, 0.3}});
  job.AddRecord(machine.get(), 801).Properties = &properties;
  CheckedExpert& expert = HintedExpert();
  expert.SetSingleFabRecords(job.RecordList());
  machine->FNoFaceChanges = false;
  // This equals what the fabricator achieves and passes, so the cases below depend on the general
  // tolerance alone.
  machine->FFaceChangeAccuracy = 0.3;
  struct Case {
    double Accuracy;
    bool Passes;
  } cases[] = {{0.2, true}, {0.1, true}, {0.1 - 5e-10, true}, {0.05, false}};
  for (const Case& c : cases) {
    machine->FAccuracy = c.Accuracy;
    EXPECT_EQ(expert.Run(&CExpert::CheckTolerancesAchievable), c.Passes) << c.Accuracy;
  }
  for (const char* locale : kTestLocales) {
    ScopedProcessLocale scoped(locale);
    const bool comma = std::string(locale) != "C";
    // The tolerance is still 0.05 from the last case. The check runs again inside each locale
    // because the numbers are put into the message when the error is reported.
    expert.Run(&CExpert::CheckTolerancesAchievable);
    EXPECT_EQ(expert.Message(), std::string("General tolerance (") + (comma ? "0,05" : "0.05") +
                                    ") can not be achieved.\nConsider limiting to " + (comma ? "0,1" : "0.1") +
                                    " using Job | Settings | Specifications: Laser Cutter.");
  }
  // The general tolerance goes back to its limit, so the face change tolerance is the one that
  // fails: 0.25 is tighter than the 0.3 achieved.
  machine->FAccuracy = 0.1;
  machine->FFaceChangeAccuracy = 0.25;
  EXPECT_FALSE(expert.Run(&CExpert::CheckTolerancesAchievable));
  EXPECT_EQ(expert.Message(),
            "Face change tolerance (0.25) can not be achieved.\nConsider limiting to 0.3 using Job | Settings | "
            "Specifications: Laser Cutter.");
  // Nothing is measured in 2D mode.
  machine->Set2DMode(true);
  // The same 0.25 passes now, so the result comes from the mode and not from the values.
  EXPECT_TRUE(expert.Run(&CExpert::CheckTolerancesAchievable));
  machine->Set2DMode(false);
}

TEST_F(CommonChecksTest, ToolingChecksAskForTheToolMaterialAndAConsistentOrderForAReusedTool) {
  auto composite = NewMachine<PlainComposite>(owner, 3, mtPunch);
  // The machine gets a plain pointer and the test keeps ownership. The tool half starts without a
  // material, which is what the first check reports.
  machine->SetComposite(composite.get());
  PlainToolMachine& tool = composite->Tool();
  tool.SetName("Punch Tool");
  CheckedExpert& expert = HintedExpert();

  // A tool to be made needs its material.
  EXPECT_FALSE(expert.Run(&CExpert::CheckToolMaterial));
  EXPECT_EQ(expert.Message(),
            "Error: Tool material for Punch Tool is not specified.\nPlease select it using Job | Settings | Punch Tool.");

  // A reused tool needs an order that refers to the earlier one.
  tool.SetToolOrigin(toReuse);
  // A reused tool is not made again, so the missing material no longer matters, although it is
  // still not set.
  EXPECT_TRUE(expert.Run(&CExpert::CheckToolMaterial));
  struct Case {
    std::uint8_t OrderType;
    bool Passes;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, true}};
  for (const Case& c : cases) {
    job.OrderType = c.OrderType;
    EXPECT_EQ(expert.Run(&CExpert::CheckToolingReuse), c.Passes) << int(c.OrderType);
  }
  // The loop ended with an order type that passes, so the type goes back to 0 and the check runs
  // once more to produce the message and the correction.
  job.OrderType = 0;
  expert.Run(&CExpert::CheckToolingReuse);
  EXPECT_EQ(expert.Message(),
            "You specified that you want to use tooling from a prior job. Please switch to Consistent order mode using "
            "Job | Settings | Order Options.");
  const TExpertErrorCorrectionInfo& correction = expert.GetExpertError()->FCorrection;
  EXPECT_EQ(correction.ManualCommand, 53);
  // The parameter tells the opened command which control the correction is about; the material
  // corrections leave it empty.
  EXPECT_EQ(correction.ManualParameter, "ReorderRB");
  EXPECT_TRUE(correction.ManualWithoutAsking);

  // A machine without a tool half is an internal error.
  machine->SetComposite(nullptr);
  // The tooling check needs the tool half and asserts without one, so it must be registered only
  // for machines that have it.
  EXPECT_THROW(expert.Run(&CExpert::CheckToolingReuse), EAssertionFailed);
}

TEST_F(CommonChecksTest, TheItemFilterTakesTheMachinesOwnLinesOnly) {
  CheckedExpert& expert = Expert();
  Drawer d = Draw();
  struct Case {
    const char* Name;
    // Each Mark changes a single property of an accepted line, so a rejection has one cause.
    // Linked and Auxiliary reject a line only together: either alone leaves it accepted.
    std::function<void(CDrawingPrim*)> Mark;
    bool Accepted;
  } cases[] = {
      {"own line", [](CDrawingPrim*) {}, true},
      {"another machine's line", [](CDrawingPrim* item) { item->SetLineMachineTool(mtWaterJet); }, false},
      {"a linked copy", [](CDrawingPrim* item) { item->CopySourceIdent = 4; }, false},
      {"an outline from another view", [](CDrawingPrim* item) { item->Linked = item->Auxiliary = true; }, false},
      {"only linked", [](CDrawingPrim* item) { item->Linked = true; }, true},
      {"only auxiliary", [](CDrawingPrim* item) { item->Auxiliary = true; }, true},
  };
  for (const Case& c : cases) {
    // Every case draws a new line, so the marks of one case do not add up with those of the next.
    CStraight* line = d.Straight(0, 0, 1, 1);
    c.Mark(line);
    EXPECT_EQ(expert.AcceptsItem(line), c.Accepted) << c.Name;
  }
}
