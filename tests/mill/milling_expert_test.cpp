// The milling expert on the works object: what it registers where (and that the families' slots
// are what those rows run), the job-level checks against the bound fabricator mill (tolerances,
// finish, compatible materials, raw-stock thickness, manual and unsupported machines, side-view
// size), sharp inside corners, the planner's errors with the hole-diameter correction, convex
// arcs, centring with its correction, and the Mill 2D line validation.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/bend_tap_services.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "drawing/straight.h"
#include "experts/support/plain_job.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "jobs/machine_facts.h"
#include "jobs/support/records_fixture.h"
#include "machines/material_records.h"
#include "machines/support/material_tables.h"
#include "mill/mill.h"
#include "mill/mill_services.h"
#include "mill/milling_expert.h"
#include "sheet/support/runnable_expert.h"

using namespace works_test;

namespace {

using MillExpert = CRunnableExpert<CMillingExpert>;

// The mill with the runnable expert, the material, part height and turned flag the test gives.
class ExpertMill : public CMill {
public:
  // Replaces the mill's expert factory, so the expert that GetExpert returns is the runnable
  // subclass. Expert() in the fixture depends on this: it casts the result to MillExpert in order
  // to call Run.
  ExpertMill(IMachineOwner& owner, std::int32_t mti) : CMill(owner, mti) {
    FExpertClass = [](CMachineTool& machine) -> std::unique_ptr<IMachineExpert> {
      return std::make_unique<MillExpert>(machine);
    };
  }
  TRawMaterial* GetRawMaterial() override { return Material; }
  double GetPartHeight() override { return Height; }
  bool IsTurned() override { return Turned; }
  TRawMaterial* Material = nullptr;
  // No test here changes this value. The stock tests set the plate's height to the same 15 mm and
  // write 15 mm into their expected texts, so a new default has to be carried through to them.
  double Height = 15.0;
  bool Turned = false;
};

// Planned zones of a region, with the planner's error.
class PlannedOperations : public CMachineOperationParams, public IMillRegionOperations {
public:
  int GetZoneCount() override { return static_cast<int>(Zones.size()); }
  // The at() call throws on an index outside the zones, so a wrong loop in the expert shows up as
  // a failed test and not as a stray read.
  TMillZone GetZone(int index) override { return Zones.at(static_cast<std::size_t>(index)); }
  bool IsMachinedInside() override { return Inside; }
  AnsiString GetPlannerError() override { return Error; }
  void GetPlannerErrorPrimitives(std::vector<CDrawingPrim*>& primitives) override { primitives = Named; }
  std::vector<TMillZone> Zones;
  bool Inside = true;
  AnsiString Error;
  std::vector<CDrawingPrim*> Named;
};
class PlannedParams : public CMachineParams {
public:
  // Hands out the address of a member, so the operations live exactly as long as these params.
  // Tests keep their pointer to the params and change Operations between two runs of the check.
  CMachineOperationParams* GetOperationParams() override { return &Operations; }
  PlannedOperations Operations;
};

// The texts as the expert reports them outside a validation (placeholders dropped).
std::string Text(const char* format, std::initializer_list<AnsiString> values) {
  AnsiString text = FormatExpertText(format, values);
  // The leading space belongs to each placeholder, so cutting it out of "a _UsingSpecsDlg_ b"
  // gives "a b" with a single space. One occurrence of each is removed.
  for (const char* placeholder : {" _UsingSpecsDlg_", " _UsingMaterialDlg_"}) {
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos) text.erase(at, std::string(placeholder).size());
  }
  return text;
}

// Shared set-up for the milling tests: one drawing, one mill made through the registered factory,
// one fabricator record and one material. The works object keeps plain pointers to the job, the
// record and the material, so it has to go before they do; the destructor body sees to that.
class MillingExpertTest : public RecordsTest {
protected:
  MillingExpertTest() {
    // Has to be registered before the first call of Mill(), which casts the works object's mtMill
    // machine to ExpertMill.
    RegisterMachineKind(mtMill, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<ExpertMill>(owner, mti);
    });
    // All three drawings of the part are the same one, so a check meets the lines a test draws
    // whichever of them it asks for.
    job.Part.Design = job.Part.Manufacturing = job.Part.ThreeD = &Design();
    // The finder is global state: the setter returns the one installed before, and the destructor
    // puts it back. The replacement looks at the first of the given types alone and needs the list
    // to hold at least one.
    previousFinder_ = SetPartOuterRegionFinder(
        [](CMachineDrawingContainer& view, const std::vector<std::uint8_t>& types) -> CDrawingPrim* {
          return view.GetOutermostRegion(types.front());
        });
    material.Code = 5;
    material.GroupCode = 1;
    material.Name = "Aluminium 6061";
  }
  ~MillingExpertTest() override {
    // The slots are global too. The families test fills them with functions that refer to a local
    // vector of that test, so they must be emptied before another test can run the checks.
    SetMillingCheckFamilies({});
    SetPartOuterRegionFinder(std::move(previousFinder_));
    // Runs in the destructor body, while job, fab and material still exist; members are destroyed
    // after it.
    DestroyWorks();
  }

  ExpertMill& Mill() { return Machine<ExpertMill>(mtMill); }
  // The cast is to a reference, so a container of another type throws here and does not return
  // null. Index 0 is the Top view.
  CMachineDrawingContainer& View(int v) { return dynamic_cast<CMachineDrawingContainer&>(*Design().GetContainer(v)); }
  CMachineDrawingContainer& Top() { return View(0); }
  // The expert bound to the fabricator mill `fab` through one record.
  MillExpert& Expert() {
    // Fetches the expert, points it at the design and binds it to the fabricator record.
    // Messages() goes through here on each run, so the call must be repeatable: the record is
    // added on the first call and the record list is handed over again on later ones.
    auto* expert = dynamic_cast<MillExpert*>(Mill().GetExpert());
    expert->UseDesign();
    // The material is set together with the record, on the first call alone. A test that wants
    // another material, or none, must therefore call Expert() first and change Mill().Material
    // afterwards; with a record present the change survives later calls.
    if (job.Records.empty()) {
      job.AddRecord(&Mill(), 11).Properties = &fab;
      Mill().Material = &material;
    }
    expert->SetSingleFabRecords(job.RecordList());
    return *expert;
  }
  // The messages of one run of the check.
  template <class E>
  std::vector<std::string> Messages(bool (E::*method)(), std::uint8_t mode = memNormal) {
    // Copies the texts out, so callers can compare plain strings. E is deduced as the class that
    // declares the method, which lets checks of CExpert and of CMillingExpert go through the same
    // helper.
    std::vector<std::string> texts;
    for (TExpertError* error : Expert().Run(method, mode)) texts.push_back(error->FMessage);
    return texts;
  }

  CGroup* Rectangle(CMachineDrawingContainer& view, T2DPoint a, T2DPoint b) {
    CGroup* group = view.AddRectangle(true, false, a, b);
    group->SetLineMachineTool(mtMill);
    return group;
  }
  CGroup* Polygon(const std::vector<T2DPoint>& points) {
    std::vector<CGraphic*> lines;
    // Joins each point to the next, and the modulo leads the last one back to the first: with five
    // points, i = 4 joins point 4 to point 0. The outline is closed by construction.
    for (std::size_t i = 0; i < points.size(); ++i) {
      const T2DPoint& a = points[i];
      const T2DPoint& b = points[(i + 1) % points.size()];
      lines.push_back(Top().AddStraightForMachine(mtMill, true, a.x, a.y, b.x, b.y));
    }
    CGroup* group = Top().NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    group->SetLineMachineTool(mtMill);
    return group;
  }
  // The part's outline: a 120 x 80 mm plate.
  CGroup* Plate() { return Rectangle(Top(), {0, 0}, {120, 80}); }

  // Must stay declared before installedJob, which takes its address: members are built in this
  // order and destroyed in reverse, so the job is uninstalled before it disappears.
  PlainJob job;
  ScopedExpertJob installedJob{&job};
  // The fabricator mill: side size 100 mm, tolerances 0.01 and 0.02 mm, supported, CNC.
  PlainRecord fab{11, {{10, 100}, {11, 0.01}, {12, 0.02}, {56, 0}, {58, 2}, {59, 0}}};
  TRawMaterial material;

private:
  TPartOuterRegionFinder previousFinder_;
};

// ---------------------------------------------------------------- registrations

TEST_F(MillingExpertTest, TheRegisteredChecksFollowTheTablesOfLevelsModesViewsAndKinds) {
  MillExpert& expert = Expert();
  using M = TExpertCheckMethod;
  auto* self = static_cast<CMillingExpert*>(&expert);
  // Two wrappers are needed because a check is identified by its object together with its method:
  // m binds methods of CMillingExpert, c those declared in CExpert, with the object cast to the
  // matching class.
  auto m = [self](bool (CMillingExpert::*method)()) { return CheckMethod(self, method); };
  auto c = [self](bool (CExpert::*method)()) { return CheckMethod(static_cast<CExpert*>(self), method); };
  struct Row {
    M Method;
    TExpertModes Modes;
    bool PerView;
    std::uint8_t Class;
  };
  // Collects the checks of one level in the order of their registration. The comparisons below
  // depend on that order, not just on which checks are present.
  auto registered = [&](std::uint8_t level) {
    std::vector<CZOVExpertCheck*> checks;
    for (int i = 0; i < expert.GetChecksCount(); ++i)
      if (expert.GetCheck(i)->FLevel == level) checks.push_back(dynamic_cast<CZOVExpertCheck*>(expert.GetCheck(i)));
    return checks;
  };
  // Compares consecutive checks, starting at index from, with the expected rows. The assertion on
  // the size returns from this lambda alone, so after a failure the test goes on with the next
  // table; it also keeps the indexing below within the vector.
  auto expectRows = [](const std::vector<CZOVExpertCheck*>& checks, std::size_t from, const std::vector<Row>& rows,
                       const char* table) {
    ASSERT_GE(checks.size(), from + rows.size()) << table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const CZOVExpertCheck* check = checks[from + i];
      EXPECT_TRUE(check->FMethod == rows[i].Method) << table << " row " << i + 1;
      EXPECT_TRUE(check->FModes == rows[i].Modes) << table << " row " << i + 1;
      EXPECT_EQ(check->FPerView, rows[i].PerView) << table << " row " << i + 1;
      EXPECT_EQ(check->FErrorClass, rows[i].Class) << table << " row " << i + 1;
    }
  };
  ASSERT_NE(expert.FindCheck(&CMillingExpert::CheckSurfaceFinish), nullptr);

  // This level is pinned completely: the size is tested as well as the rows, so an added check
  // fails the test even when it is registered last.
  const auto specifications = registered(elSpecifications);
  EXPECT_EQ(specifications.size(), 3u);
  expectRows(specifications, 0,
             {{c(&CExpert::CheckSpecificationsSet), NormalAndPriceModes, false, ecError},
              {c(&CExpert::CheckTolerancesAchievable), NormalAndPriceModes, false, ecError},
              {m(&CMillingExpert::CheckSurfaceFinish), NormalAndPriceModes, false, ecError}},
             "specifications");

  const auto machineLevel = registered(elMachineSpecific);
  // Asserted and not merely expected, because the two elements are indexed directly below.
  ASSERT_EQ(machineLevel.size(), 2u);
  expectRows(machineLevel, 0,
             {{m(&CMillingExpert::CheckSharpCorners), NormalAndPriceModes, true, ecError},
              {m(&CMillingExpert::CheckMachiningPlanErrors), NormalAndPriceModes, true, ecError}},
             "machine-specific");
  EXPECT_FALSE(machineLevel[0]->FAlwaysRun);
  EXPECT_TRUE(machineLevel[1]->FAlwaysRun) << "the planner's errors are never reused";

  const auto design = registered(elDesign);
  // The milling expert's own rows are expected at the very end of the design level, so the start
  // index is counted back from the end. A design check registered after them shifts the whole
  // comparison.
  const std::vector<Row> designRows = {
      {m(&CMillingExpert::AdviseAllSurfacesCost), NormalAndPriceModes, false, ecPlanWarning},
      {m(&CMillingExpert::AdviseSmallerStock), NormalAndPriceModes, false, ecPlanWarning},
      {m(&CMillingExpert::CheckInsideUserBoundary), NormalPriceAnd3DModes, true, ecError},
      {m(&CMillingExpert::CheckProtrusions), NormalPriceAnd3DModes, true, ecError},
      {m(&CMillingExpert::CheckOtherViewIntersections), NormalPriceAnd3DModes, true, ecError},
      {m(&CMillingExpert::CheckRecessWallAngles), NormalPriceAnd3DModes, true, ecError},
      {m(&CMillingExpert::CheckHoleDepths), NormalPriceAnd3DModes, true, ecError},
      {m(&CMillingExpert::CheckManualMachine), NormalAndPriceModes, false, ecErrorNotCountedAsFailedMachine},
      {m(&CMillingExpert::CheckConvexArcs), NormalAndPriceModes, false, ecError},
      {m(&CMillingExpert::CheckMachineSupported), NormalAndPriceModes, false, ecError},
      {m(&CMillingExpert::CheckCenterAlignment), NormalPriceAnd3DModes, true, ecError},
      {c(&CExpert::CheckLinesAboveAccuracy), AnalyzeModes, true, ecWarning},
      {m(&CMillingExpert::CheckSideViewSize), NormalAndPriceModes, true, ecError},
  };
  // Guards the subtraction that follows: the sizes are unsigned, and a shorter list would wrap
  // round to a huge start index.
  ASSERT_GE(design.size(), designRows.size());
  expectRows(design, design.size() - designRows.size(), designRows, "design");
  // The 3D expert's own design checks come right before.
  const std::size_t ownStart = design.size() - designRows.size();
  EXPECT_TRUE(design[ownStart - 1]->FMethod == c(&CExpert::CheckPositiveHeightInTop));

  // The line checks follow the 3D expert's boundary-line check.
  std::size_t after = 0;
  // Remembers the position just after the match. Since a match at index i gives i + 1, the value 0
  // is free to mean that the check was not found, which the assertion below catches.
  for (std::size_t i = 0; i < design.size(); ++i)
    if (design[i]->FMethod == CheckMethod(static_cast<C3DExpert*>(self), &C3DExpert::CheckInsideBoundaryLine))
      after = i + 1;
  ASSERT_GT(after, 0u);
  const TExpertModes lineModes = NormalPriceAnd3DModes;
  // The nine rows are compared from that position on, so a check registered between the
  // boundary-line check and the heights check makes the test fail.
  expectRows(design, after,
             {{m(&CMillingExpert::CheckHeightsDifferFromOuter), lineModes, true, ecError},
              {m(&CMillingExpert::CheckSideEdgeAngles), lineModes, true, ecError},
              {m(&CMillingExpert::CheckNearEdges), lineModes, true, ecError},
              {m(&CMillingExpert::CheckFarEdges), lineModes, true, ecError},
              {m(&CMillingExpert::CheckGrooves), lineModes, true, ecError},
              {m(&CMillingExpert::CheckSingleUserBoundary), lineModes, true, ecError},
              {m(&CMillingExpert::CheckHolesTangentToEdge), lineModes, true, ecError},
              {m(&CMillingExpert::CheckUserBoundaryRules), lineModes, true, ecError},
              {m(&CMillingExpert::CheckTangentToRecess), lineModes, true, ecError}},
             "lines");
}

TEST_F(MillingExpertTest, TheFamiliesFillTheRegisteredRowsAndAnEmptySlotPasses) {
  Plate();
  Rectangle(View(2), {0, 0}, {80, 15});
  // Each slot reports once in the view it is asked about, naming the slot.
  std::vector<std::string> calls;
  // Builds a slot function that logs its name and view, such as "grooves@2", and reports an error
  // in one chosen view. The log is captured by reference, so these functions must not be called
  // once the test has ended.
  auto reporter = [&calls](const char* name, std::uint8_t failingView) {
    return [&calls, name, failingView](CMillingExpert& expert) {
      const std::uint8_t view = expert.GetWorkingView()->GetViewKind();
      calls.push_back(std::string(name) + "@" + std::to_string(view));
      if (view == failingView) expert.ReportError(std::string(name) + " failed");
      // A slot answers true for a pass. Here the answer is taken from the expert's error state, so
      // it agrees with whether the line above reported something.
      return !expert.HasError();
    };
  };
  TMillingCheckFamilies families;
  families.Grooves = reporter("grooves", 2);
  // No view has the kind 7, so this slot never fails. That is what lets the test count a full
  // round through the six views.
  families.HoleDepths = reporter("depths", 7);
  // This slot is reached through a check declared in CExpert and not in CMillingExpert, which the
  // last expectation of the test runs by that base-class name.
  families.LinesInsideInnerLines = reporter("inside", 0);
  SetMillingCheckFamilies(families);

  EXPECT_EQ(Messages(&CMillingExpert::CheckGrooves), std::vector<std::string>{"grooves failed"});
  // Per view from Top: it stops at the failing view.
  EXPECT_EQ(calls, (std::vector<std::string>{"grooves@0", "grooves@1", "grooves@2"}));
  // Drops the three groove calls, so the count that follows belongs to the hole depths alone.
  calls.clear();
  EXPECT_TRUE(Messages(&CMillingExpert::CheckHoleDepths).empty());
  EXPECT_EQ(calls.size(), 6u) << "once in each of the six views";
  EXPECT_TRUE(Messages(&CMillingExpert::CheckFarEdges).empty()) << "an empty slot passes";
  EXPECT_EQ(Messages(&CExpert::CheckLinesInsideInnerLines), std::vector<std::string>{"inside failed"});
}

// ---------------------------------------------------------------- specifications

TEST_F(MillingExpertTest, SurfaceFinishesFrom08To32MicronsPassAndOthersAskForTheNearestBound) {
  Plate();
  // Both bounds, 0.8 and 3.2, pass themselves. A value outside is answered with the bound it
  // crossed: 0.4 names 0.8 and 6.3 names 3.2. In expert mode the same 0.4 is accepted.
  struct Case {
    double Finish;
    bool ExpertMode;
    std::string Message;
  } const cases[] = {
      {0.8, false, ""},
      {3.2, false, ""},
      {1.6, false, ""},
      {0.4, false, Text(kFinishDecrease, {FormatRoughness(0.8, true)})},
      {6.3, false, Text(kFinishIncrease, {FormatRoughness(3.2, true)})},
      {0.4, true, ""},
  };
  for (const Case& c : cases) {
    // Both settings are written on every pass, so the expert mode of one row cannot leak into
    // another.
    Mill().SetSurfaceFinish(c.Finish);
    Mill().SetExpertMode(c.ExpertMode);
    const auto messages = Messages(&CMillingExpert::CheckSurfaceFinish);
    if (c.Message.empty()) {
      EXPECT_TRUE(messages.empty()) << c.Finish;
    } else {
      EXPECT_EQ(messages, std::vector<std::string>{c.Message}) << c.Finish;
    }
  }
  // The expected texts above come from the same formatter as the expert's, so they would agree
  // even if the wording were wrong. This line pins the words themselves: a finish that is too fine
  // is "decreased" although its number rises from 0.4 to 0.8.
  EXPECT_NE(Text(kFinishDecrease, {FormatRoughness(0.8, true)}).find("decreasing to 0.8"), std::string::npos);
}

TEST_F(MillingExpertTest, TolerancesTheMillCannotHoldAskForTheFabricatorsOwn) {
  Plate();
  // The fabricator record holds 0.01 within a face and 0.02 after repositioning. Asking for
  // exactly these passes. Asking for 0.005 or, for the second, 0.01 is tighter than the mill can
  // hold, and the message offers the record's value, not the one asked for.
  struct Case {
    double General, Positional;
    std::string Message;
  } const cases[] = {
      {0.01, 0.02, ""},
      {0.005, 0.02, Text(kToleranceNotAchievable, {"tolerance within one face", FormatLengthInDisplayUnitsDefault(0.01)})},
      {0.01, 0.01,
       Text(kToleranceNotAchievable, {"tolerance of repositioning to a new face", FormatLengthInDisplayUnitsDefault(0.02)})},
  };
  for (const Case& c : cases) {
    Mill().FAccuracy = c.General;
    Mill().FFaceChangeAccuracy = c.Positional;
    const auto messages = Messages(&CExpert::CheckTolerancesAchievable);
    // Turns the outcome into one string, empty for a pass, so passing and failing rows share a
    // single comparison. Only the first message is looked at.
    EXPECT_EQ(messages.empty() ? std::string() : messages.front(), c.Message) << c.General << " " << c.Positional;
  }
}

TEST_F(MillingExpertTest, APartWithoutMaterialPassesTheSpecificationsAndGetsTheMaterialError) {
  Plate();
  // Must come before the material is removed: the first call of Expert() sets the material, and
  // would otherwise put it back inside Messages().
  Expert();
  Mill().Material = nullptr;
  // Far tighter than the record's 0.01, so the tolerance check would report it if it ran to its
  // end. Its silence shows that it gives way when there is no material.
  Mill().FAccuracy = 0.0001;
  EXPECT_TRUE(Messages(&CExpert::CheckTolerancesAchievable).empty());
  const auto messages = Messages(&CExpert::CheckMaterialCompatibility);
  ASSERT_EQ(messages.size(), 1u);
  // Searching backwards from position 0 finds the text only at the very start, which makes this a
  // prefix test. The rest of the message is left open.
  EXPECT_EQ(messages.front().rfind("Error: Material thickness is not specified.", 0), 0u) << messages.front();
  EXPECT_TRUE(Messages(&CExpert::CheckThicknessForHeight).empty()) << "told once, by the material check";
}

// ---------------------------------------------------------------- stock

class StockTest : public MillingExpertTest {
protected:
  StockTest() {
    // Fixes the constants that enter the prices, so the stock tests don't depend on the configured
    // values; other names are passed on to the source that was installed before. The lambda uses
    // this fixture, so the destructor must restore the old source.
    previous_ = SetRealConstantSource([this](const AnsiString& name) -> double {
      if (name == "MaterialsCostAdjust") return 0;
      if (name == "USAMaterialSurcharge" || name == "DizuRupeeExchangeRate" || name == "CurrentRupeeExchangeRate")
        return 1;
      return previous_(name);
    });
  }
  ~StockTest() override {
    // The works object goes first, because the mill's material points into the tables freed on the
    // next line. The base destructor calls DestroyWorks once more, so a second call has to be
    // harmless.
    DestroyWorks();
    if (tables_) FreeMaterialTables();
    store_.DiscardChanges();
    SetRealConstantSource(std::move(previous_));
  }
  // Raw material 1 sold in the given heights (mm), as the part's material (the works object is
  // made anew over the tables).
  void SellIn(const std::vector<double>& heights) {
    // Removes the old mill before its tables are freed. Settings made on the mill are lost with
    // it, so tests apply them after SellIn, not before.
    DestroyWorks();
    // With the records gone, the call of Expert() below binds the new mill; otherwise it would
    // take the old record as still valid and skip that step.
    job.Records.clear();
    if (tables_) FreeMaterialTables();
    std::string shapes = "[SHAPED_MATERIALS_TABLE]\nStructure=SHAPED_MATERIALS_TABLECount;Names;RawMaterialCode;Height;Price\n";
    // Adds one table row per height: 15 and 20 give rows 1 and 2, both of raw material 1 at price
    // 5 and differing only in their number and height.
    for (std::size_t i = 0; i < heights.size(); ++i)
      shapes += std::to_string(i + 1) + "=" + std::to_string(i + 1) + ";s;1;" + FormatFixed(heights[i], 3) + ";5\n";
    store_.SetText(MaterialGroupsSection() + "[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n" +
                   RawRow(1, 1, "Aluminium", {{12, "60"}, {74, "5"}}) + "\n" + shapes);
    CreateMaterialTables(store_);
    tables_ = true;
    Part().FRawMaterialCode = 1;
    // A failed assertion leaves SellIn but not the calling test, which then runs on with a mill
    // that is not set up.
    ASSERT_NE(Part().GetRawMaterial(), nullptr);
    // Binding puts the fixture's plain material into the new mill, so the material from the tables
    // has to be assigned after this call.
    Expert();
    Mill().Material = Part().GetRawMaterial();
  }
  void Stock(double thickness) { Part().SetThickness(thickness); }

  // Declared before the store, whose path lies inside this folder; the folder therefore exists
  // first and is removed last.
  price_test::TempFolder dir_;
  TCryptIniFile store_{dir_.File("zov.dat"), false, price_test::SampleKeys()};
  // True while material tables exist, so that they are freed only after having been created.
  bool tables_ = false;
  TRealConstantSource previous_;
};

TEST_F(StockTest, StockAsThickAsThePartWithinAThousandthOfAnInchPasses) {
  // The check waits for a line of positive height in the Top view.
  Plate()->SetHeight(1, 15.0);
  SellIn({15.0, 20.0});
  // With this setting on, the raw-stock test is skipped altogether, so it is switched off here, on
  // the mill that SellIn has just made.
  Mill().SetMachineAllSurfaces(false);
  struct Case {
    double Stock;
    bool Passes;
  } const cases[] = {{15.0, true}, {15.02, true}, {14.98, true}, {15.03, false}, {20.0, false}};
  // A thousandth of an inch is 0.0254 mm. Stock of 15.02 or 14.98 mm is 0.02 mm away from the 15
  // mm part and passes, while 15.03 mm is 0.03 mm away and fails. The limit holds in both
  // directions.
  for (const Case& c : cases) {
    Stock(c.Stock);
    const auto messages = Messages(&CExpert::CheckThicknessForHeight);
    bool raw = false;
    // Looks for the phrase of the raw-stock test alone, so another message of the same check does
    // not decide the case.
    for (const std::string& m : messages) raw = raw || m.find("raw-stock surfaces") != std::string::npos;
    EXPECT_EQ(raw, !c.Passes) << c.Stock << " " << ::testing::PrintToString(messages);
  }
  // 20 mm stock for a 15 mm part sold in 15 mm: the stock is thicker than needed.
  Stock(20.0);
  const auto messages = Messages(&CExpert::CheckThicknessForHeight);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.front(), Text(kStockThickerThanNeeded, {FormatLengthInDisplayUnitsDefault(20.0),
                                                             FormatLengthInDisplayUnitsDefault(15.0)}));
}

TEST_F(StockTest, APartHeightNotSoldSuggestsTheNeighbouringThicknesses) {
  Plate()->SetHeight(1, 15.0);
  // The part is 15 mm high. Sold in 10 and 20, both neighbours are named; sold in 20 alone, just
  // that one. With 5 and 10 the nearest below is named and the 5 left out.
  struct Case {
    std::vector<double> Sold;
    std::string Suggestion;
  } const cases[] = {
      {{10.0, 20.0}, FormatLengthInDisplayUnitsDefault(10.0) + " or " + FormatLengthInDisplayUnitsDefault(20.0)},
      {{20.0}, FormatLengthInDisplayUnitsDefault(20.0)},
      {{5.0, 10.0}, FormatLengthInDisplayUnitsDefault(10.0)},
  };
  for (const Case& c : cases) {
    SellIn(c.Sold);
    Mill().SetMachineAllSurfaces(false);
    // 25 mm is neither the part's height nor one of the thicknesses sold, so the raw-stock test
    // fails in every row and only the suggestion differs.
    Stock(25.0);
    const auto messages = Messages(&CExpert::CheckThicknessForHeight);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), Text(kStockNotAvailable, {FormatLengthInDisplayUnitsDefault(15.0), c.Suggestion}));
  }
}

// Machining every surface skips the raw-stock test; the notice that unchecking the setting would
// lower the cost is told only when it is true: the material is sold as thick as the part (which
// the raw-stock test then asks for) and the stock chosen is thicker than that.
TEST_F(StockTest, MachiningAllSurfacesSkipsTheStockTestAndTellsTheCostOnlyWhenAThinnerStockWouldDo) {
  Plate()->SetHeight(1, 15.0);
  struct Case {
    std::vector<double> Sold;
    double Stock;
    bool Notice;
  } const cases[] = {
      {{15.0, 20.0}, 20.0, true},
      {{15.02, 20.0}, 20.0, true},   // within a thousandth of an inch of the part
      {{20.0}, 20.0, false},         // nothing thinner would do
      {{10.0, 20.0}, 20.0, false},   // thinner, but thinner than the part
      {{15.0, 20.0}, 15.0, false},   // the stock is as thin already
  };
  for (const Case& c : cases) {
    SellIn(c.Sold);
    Mill().SetMachineAllSurfaces(true);
    Stock(c.Stock);
    // Other messages of the check are tolerated here; just the raw-stock one must be absent.
    for (const std::string& m : Messages(&CExpert::CheckThicknessForHeight))
      EXPECT_EQ(m.find("raw-stock surfaces"), std::string::npos) << c.Stock;
    EXPECT_EQ(Messages(&CMillingExpert::AdviseAllSurfacesCost),
              c.Notice ? std::vector<std::string>{kAllSurfacesCost} : std::vector<std::string>{})
        << ::testing::PrintToString(c.Sold) << " " << c.Stock;
  }
  // Sets up the first row again, where the notice is known to appear, so that passed is tested in
  // a run that does report something.
  SellIn({15.0, 20.0});
  Mill().SetMachineAllSurfaces(true);
  Stock(20.0);
  // Starts as false, so the expectation below holds only if Run itself sets it.
  bool passed = false;
  Expert().Run(&CMillingExpert::AdviseAllSurfacesCost, memNormal, &passed);
  EXPECT_TRUE(passed) << "a notice does not fail its check";
  // The stock is still 20 mm for a 15 mm part that is sold in 15 mm. The silence therefore comes
  // from the setting, which has nothing left to be unchecked.
  Mill().SetMachineAllSurfaces(false);
  EXPECT_TRUE(Messages(&CMillingExpert::AdviseAllSurfacesCost).empty());
}

// ---------------------------------------------------------------- machines

TEST_F(MillingExpertTest, ManualAndUnsupportedMachinesAreToldAsTheFabricatorsPropertiesSay) {
  Plate();
  const double limit = 10.0;  // the constant's default
  // Control is written to property 58 and Unsupported to property 56. In these rows 0 and 1 are
  // manual controls, which need the user's permission, and 2 and 3 are not. With permission a
  // simple part passes, but the one with 40 more holes is too complex.
  struct Case {
    double Control;
    bool Allowed;
    int ExtraHoles;
    double Unsupported;
    std::vector<std::string> Manual;
    std::vector<std::string> Supported;
  } const cases[] = {
      {2, false, 0, 0, {}, {}},
      {3, false, 0, 0, {}, {}},
      {0, false, 0, 0, {kManualNotAllowed}, {}},
      {1, false, 0, 0, {kManualNotAllowed}, {}},
      {1, true, 0, 0, {}, {}},
      {0, true, 40, 0, {kTooComplexForManual}, {}},
      {2, true, 0, 1, {}, {kMachineNotSupported}},
  };
  // Lives outside the loop because the holes stay in the drawing. The last row still has all 40 of
  // them and gets no manual message, since its control is 2.
  int holes = 0;
  for (const Case& c : cases) {
    // The 40 holes form one row at y = 10, from x = 10 to 107.5. They are 2.5 apart and their
    // radii grow from 0.5 to 0.89, so neighbours don't touch and no two are the same size.
    for (; holes < c.ExtraHoles; ++holes)
      Top().AddCircleForMachine(mtMill, true, 10 + 2.5 * (holes % 40), 10 + 20.0 * (holes / 40), 0.5 + 0.01 * holes);
    // The record added to the job points at fab, so writing here changes what the next run reads
    // without binding the expert again.
    fab.Properties[58] = c.Control;
    fab.Properties[56] = c.Unsupported;
    Mill().SetAllowManualMachine(c.Allowed);
    EXPECT_EQ(Messages(&CMillingExpert::CheckManualMachine), c.Manual) << c.Control << " " << c.Allowed;
    EXPECT_EQ(Messages(&CMillingExpert::CheckMachineSupported), c.Supported) << c.Unsupported;
  }
  EXPECT_GT(limit, 0.0);
  // A part that is only turned is never told that its mill is unsupported.
  Mill().Turned = true;
  TMemoryStream block;
  Mill().SaveToStream(block);
  std::vector<std::uint8_t> bytes = block.TakeBytes();
  // Relies on the milled flag being the last byte that SaveToStream writes. A field added behind
  // it would make this line change that field instead, and the IsMilled expectation below would
  // fail.
  bytes.back() = 0;  // not milled
  TMemoryStream in(bytes);
  ASSERT_FALSE(Mill().LoadFromStream(in));
  EXPECT_FALSE(Mill().IsMilled());
  EXPECT_TRUE(Messages(&CMillingExpert::CheckMachineSupported).empty());
}

TEST_F(MillingExpertTest, OnlyTheSideViewsAreHeldToTheMillsSideSize) {
  // 150 mm is above the record's side size of 100 mm, and so is the plate's own 120 mm width.
  // Neither counts in the first two views.
  Plate()->SetHeight(1, 150.0);
  Rectangle(View(1), {10, 10}, {50, 50})->SetHeight(1, 150.0);
  EXPECT_TRUE(Messages(&CMillingExpert::CheckSideViewSize).empty()) << "Top and Bottom are not side views";
  CGroup* side = Rectangle(View(3), {0, 0}, {80, 15});
  // The rectangle of 80 x 15 fits into 100 mm, so the height decides: 120 is reported, 90 passes.
  side->SetHeight(1, 120.0);
  const auto messages = Messages(&CMillingExpert::CheckSideViewSize);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.front().rfind("One of the part boundary dimensions (", 0), 0u) << messages.front();
  side->SetHeight(1, 90.0);
  EXPECT_TRUE(Messages(&CMillingExpert::CheckSideViewSize).empty());
}

// ---------------------------------------------------------------- corners

TEST_F(MillingExpertTest, ARectangularPocketIsReportedAtItsFirstCornerAndABossPasses) {
  CGroup* plate = Plate();
  CGroup* pocket = Rectangle(Top(), {20, 20}, {60, 50});
  std::vector<TExpertError*> errors = Expert().Run(&CMillingExpert::CheckSharpCorners, memNormal);
  ASSERT_EQ(errors.size(), 1u);
  // The message carries the length 1.2. The next line looks for the digits themselves, because
  // this comparison would also hold if both sides were formatted wrongly in the same way.
  EXPECT_EQ(errors[0]->FMessage, FormatExpertText(kSharpCorner, {FormatLengthInCurrentUnits(1.2, true)}));
  EXPECT_NE(errors[0]->FMessage.find("1.2"), std::string::npos);
  ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 1);
  // The error names the whole pocket, not one of its sides; the place is given by the error point.
  EXPECT_EQ(errors[0]->GetErrorPrim(0), pocket);
  ASSERT_EQ(errors[0]->GetErrorPointsCount(), 1);
  const T2DPoint corner = errors[0]->GetErrorPoint(0);
  // Which end of the first side the check starts from is left open, so the reported corner may be
  // either end of item 0.
  const T2DPoint first = CGraphic::GetEndPoint(dynamic_cast<CGraphic*>(pocket->GetItem(0)), 0);
  const T2DPoint second = CGraphic::GetEndPoint(dynamic_cast<CGraphic*>(pocket->GetItem(0)), 1);
  EXPECT_TRUE((std::fabs(corner.x - first.x) < 1e-9 && std::fabs(corner.y - first.y) < 1e-9) ||
              (std::fabs(corner.x - second.x) < 1e-9 && std::fabs(corner.y - second.y) < 1e-9));

  // The same rectangle standing up is cut from the outside: its corners are convex for the tool.
  plate->SetHeight(1, 10.0);
  // 20 mm over a plate of 10 mm makes the rectangle a raised one. The two heights must keep this
  // order, or it is a pocket again and its corners are sharp.
  pocket->SetHeight(1, 20.0);
  EXPECT_TRUE(pocket->IsRaised());
  EXPECT_TRUE(Messages(&CMillingExpert::CheckSharpCorners).empty());
}

TEST_F(MillingExpertTest, NearlyStraightCornersPassWithinTheirToleranceByKind) {
  Plate();
  // Two limits apply, one for a pair of straights and a wider one where an arc takes part. A bend
  // of 0.03 already fails between straights, while 0.1 still passes next to an arc.
  struct Case {
    const char* Name;
    bool Arc;
    double Bend;  // how far the corner is from a straight angle
    bool Passes;
  } const cases[] = {
      {"two straights within 0.02", false, 0.015, true},
      {"two straights beyond 0.02", false, 0.03, false},
      {"arc and straight within 0.165", true, 0.1, true},
      {"arc and straight beyond 0.165", true, 0.2, false},
  };
  for (const Case& c : cases) {
    CGroup* line = nullptr;
    if (c.Arc) {
      // A pocket of a long arc closed by a short chord: both corners are pi - bend inside.
      const double start = -M_PI / 2.0 + c.Bend, sweep = 2.0 * M_PI - 2.0 * c.Bend;
      // The arc starts at bend past its lowest point and ends as far before it, so the chord is
      // horizontal. At its end the chord runs in direction 0 and the arc sets off in direction
      // bend, which makes the corner pi - bend; the other corner mirrors it.
      CArc* arc = Top().AddArcForMachine(mtMill, true, 60, 40, 10, start, sweep);
      const T2DPoint a{60 + 10 * std::cos(start), 40 + 10 * std::sin(start)};
      const T2DPoint b{60 + 10 * std::cos(start + sweep), 40 + 10 * std::sin(start + sweep)};
      CGraphic* chord = Top().AddStraightForMachine(mtMill, true, b.x, b.y, a.x, a.y);
      CGraphic* members[] = {arc, chord};
      line = Top().NewGroupFromItems(members, 2);
      line->SetLineMachineTool(mtMill);
    } else {
      // A boss with a shallow notch in its top side: there the tool sees pi - bend.
      const double dip = 20.0 * std::tan(c.Bend / 2.0);
      // The notch lies midway between points 20 mm to either side, so each half slopes by bend / 2
      // and they meet at a total of bend. For 0.03 the notch is about 0.3 mm deep.
      line = Polygon({{20, 20}, {60, 20}, {60, 60}, {40, 60 - dip}, {20, 60}});
      // The boss has to stand up: as a pocket its right-angled corners would be reported, and the
      // notch would no longer decide the case.
      line->SetHeight(1, 20.0);
    }
    const auto messages = Messages(&CMillingExpert::CheckSharpCorners);
    EXPECT_EQ(messages.empty(), c.Passes) << c.Name;
    // Takes the shape away again, so the next case is judged on the plate with its own shape
    // alone.
    Top().DeleteRegionGroup(line);
  }
}

TEST_F(MillingExpertTest, APocketOpenToThePartsEdgesHasNoSharpCornerThere) {
  Plate();
  // A slot across the whole plate: its ends lie on the outline's sides.
  Rectangle(Top(), {0, 30}, {120, 50});
  // All four corners of the slot lie on x = 0 or x = 120, the plate's own sides, where the tool
  // can run out past the edge.
  EXPECT_TRUE(Messages(&CMillingExpert::CheckSharpCorners).empty());
}

TEST_F(MillingExpertTest, ASlotEndingOnTheSidesOfNeighbouringPocketsHasNoSharpCornerThere) {
  Plate();
  // Upright stadiums (no corner of their own) left and right of a slot, their straight sides
  // at gap from the slot's ends: touching, within the overlap tests' 0.0001, or clearly apart.
  const auto stadium = [&](double left) {
    const double right = left + 10.0;
    // The straights run tangentially into the half circles of radius 5, so the stadium has no
    // corner to report. Its sides span y from 25 to 45 and thus cover the whole of a slot end
    // between 30 and 40.
    std::vector<CGraphic*> lines{Top().AddStraightForMachine(mtMill, true, right, 25, right, 45),
                                 Top().AddArcForMachine(mtMill, true, left + 5, 45, 5, 0, M_PI),
                                 Top().AddStraightForMachine(mtMill, true, left, 45, left, 25),
                                 Top().AddArcForMachine(mtMill, true, left + 5, 25, 5, M_PI, M_PI)};
    CGroup* group = Top().NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    group->SetLineMachineTool(mtMill);
    return group;
  };
  CGroup* slot = Rectangle(Top(), {20, 30}, {60, 40});
  const struct {
    double Gap;
    bool Free;
  } cases[] = {{0.0, true}, {0.00005, true}, {0.5, false}};
  for (const auto& c : cases) {
    // The left stadium is 10 wide, so its right side lies at 20 - gap, facing the slot's end at
    // 20. The right one starts at 60 + gap, facing the end at 60.
    CGroup* left = stadium(10.0 - c.Gap);
    CGroup* right = stadium(60.0 + c.Gap);
    const std::vector<TExpertError*> errors = Expert().Run(&CMillingExpert::CheckSharpCorners, memNormal);
    EXPECT_EQ(errors.empty(), c.Free) << "gap " << c.Gap;
    if (!errors.empty()) {
      // With the stadiums too far away, the slot is an ordinary pocket again, and its own corner
      // is the one reported.
      EXPECT_EQ(errors[0]->GetErrorPrim(0), slot) << "gap " << c.Gap;
    }
    Top().DeleteRegionGroup(left);
    Top().DeleteRegionGroup(right);
  }
}

TEST_F(MillingExpertTest, AnOpenGroupIsSkippedInsteadOfStoppingTheProgram) {
  Plate();
  // The two lines meet at a right angle in (60, 20), which would be a sharp corner in a closed
  // pocket. Here the outline does not close, so the group has no inside to judge.
  std::vector<CGraphic*> lines{Top().AddStraightForMachine(mtMill, true, 20, 20, 60, 20),
                               Top().AddStraightForMachine(mtMill, true, 60, 20, 60, 50)};
  Top().NewGroupFromItems(lines.data(), 2)->SetLineMachineTool(mtMill);
  EXPECT_TRUE(Messages(&CMillingExpert::CheckSharpCorners).empty());
}

// ---------------------------------------------------------------- the planner's errors

TEST_F(MillingExpertTest, AHoleWithoutItsDrillOffersEachCandidateDiameterOnceAsOneUndoStep) {
  Design().SetUndoEnabled(true);
  Plate();
  // A radius of 2.55 is the 5.1 mm diameter that the planner's message speaks of. Candidates are
  // diameters as well, so applying 5.0 has to give a radius of 2.5.
  CCircle* hole = Top().AddCircleForMachine(mtMill, true, 60, 40, 2.55);
  SetUndoTracked(hole, true);
  auto* params = new PlannedParams;
  params->Operations.Error = "No drill of 5.1 mm";
  // The first zone keeps its default values and only the second lacks its tool, so the check has
  // to look beyond the first zone to find the candidates.
  params->Operations.Zones = {TMillZone{}, TMillZone{}};
  params->Operations.Zones[1].ToolStatus = kMillNoToolOfSize;
  params->Operations.Zones[1].Candidates = {5.0, 4.8};
  hole->ReplaceMachineParams(params, true);

  // Runs the check and returns its single error. A fatal assertion cannot be used in a lambda that
  // returns a value, so an empty result is returned as null and the callers assert on it.
  auto offer = [&]() -> TExpertError* {
    std::vector<TExpertError*> errors = Expert().Run(&CMillingExpert::CheckMachiningPlanErrors, memNormal);
    EXPECT_EQ(errors.size(), 1u);
    if (errors.empty()) return nullptr;
    EXPECT_EQ(errors[0]->FMessage, "No drill of 5.1 mm");
    EXPECT_EQ(errors[0]->GetErrorPrim(0), hole);
    return errors[0];
  };
  TExpertError* error = offer();
  ASSERT_NE(error, nullptr);
  ASSERT_TRUE(error->FCorrection.HasAutoCorrection);
  EXPECT_EQ(error->FCorrection.AutoCaption, "Auto Correct");
  EXPECT_EQ(error->FCorrection.AutoHint, "Hole diameter will be changed to " + FormatLengthInDisplayUnitsDefault(5.0));
  EXPECT_TRUE(error->FCorrection.AutoMethod(error));
  EXPECT_NEAR(hole->Radius, 2.5, 1e-12);
  // The mill remembers the pair of hole and diameter. This memory keeps 5.0 from being offered
  // again, although the planned zone still lists it.
  EXPECT_TRUE(Mill().GetCorrectionsManager().IsCorrected(hole, 5.0));

  // The planner still fails: the next candidate is offered, never 5 mm again.
  error = offer();
  ASSERT_NE(error, nullptr);
  ASSERT_TRUE(error->FCorrection.HasAutoCorrection);
  EXPECT_EQ(error->FCorrection.AutoHint, "Hole diameter will be changed to " + FormatLengthInDisplayUnitsDefault(4.8));
  EXPECT_TRUE(error->FCorrection.AutoMethod(error));
  EXPECT_NEAR(hole->Radius, 2.4, 1e-12);
  // Every candidate applied: the error stands alone, so a correction cannot cycle.
  error = offer();
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->FCorrection.HasAutoCorrection);

}

TEST_F(MillingExpertTest, ATappedHoleKeepsItsDiameterAndAPlannedRegionNamesThePlannersPrimitives) {
  Plate();
  CCircle* hole = Top().AddCircleForMachine(mtMill, true, 60, 40, 2.55);
  auto* params = new PlannedParams;
  params->Operations.Error = "No drill";
  params->Operations.Zones = {TMillZone{}};
  params->Operations.Zones[0].ToolStatus = kMillNoToolOfSize;
  params->Operations.Zones[0].Candidates = {5.0};
  hole->ReplaceMachineParams(params, true);
  // Answers every circle with itself, so the hole counts as a tapped one.
  class Tapper : public ITapCircleQuery {
  public:
    CMachineDrawingPrim* GetTapCircle(CMachineDrawingPrim* circle) override { return circle; }
  } tapper;
  // The query is global and tapper is local to this test, so the previous one is put back by hand
  // as soon as the tapped case is done.
  ITapCircleQuery* previous = SetTapCircleQuery(&tapper);
  std::vector<TExpertError*> errors = Expert().Run(&CMillingExpert::CheckMachiningPlanErrors, memNormal);
  ASSERT_EQ(errors.size(), 1u);
  // The correction is still offered and reports success, but it leaves the diameter of a tapped
  // hole alone: the radius stays 2.55 and does not become 2.5.
  EXPECT_TRUE(errors[0]->FCorrection.AutoMethod(errors[0]));
  EXPECT_NEAR(hole->Radius, 2.55, 1e-12);
  SetTapCircleQuery(previous);

  // Every zone has its tool: the error names the primitives the planner kept.
  CGroup* pocket = Rectangle(Top(), {10, 10}, {30, 30});
  params->Operations.Zones[0].ToolStatus = kMillToolAssigned;
  // The planner names one side of the pocket, yet the error below is expected to hold the pocket
  // itself: a member is reported as the group it belongs to.
  params->Operations.Named = {pocket->GetItem(0)};
  errors = Expert().Run(&CMillingExpert::CheckMachiningPlanErrors, memNormal);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors[0]->FCorrection.HasAutoCorrection);
  ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 1);
  EXPECT_EQ(errors[0]->GetErrorPrim(0), pocket);
}

// ---------------------------------------------------------------- convex arcs

TEST_F(MillingExpertTest, ConvexArcsAreToldOnlyOnManualMachines) {
  Plate()->SetHeight(1, 10.0);
  // A boss with a rounded end: its arc bulges out of the region, an outer arc.
  CGraphic* members[] = {Top().AddStraightForMachine(mtMill, true, 20, 20, 50, 20),
                         Top().AddArcForMachine(mtMill, true, 50, 30, 10, -M_PI / 2, M_PI),
                         Top().AddStraightForMachine(mtMill, true, 50, 40, 20, 40),
                         Top().AddStraightForMachine(mtMill, true, 20, 40, 20, 20)};
  // The members follow each other end to end: the arc around (50, 30) leads from (50, 20) through
  // (60, 30) to (50, 40). It is members[1], the primitive the error must name.
  CGroup* boss = Top().NewGroupFromItems(members, 4);
  boss->SetLineMachineTool(mtMill);
  boss->SetHeight(1, 20.0);
  ASSERT_TRUE(boss->IsRaised());
  // Control goes to property 58 and ConvexArcs to property 59. With control 2 or 3 nothing is
  // told. With control 1 property 59 decides, and with control 0 the arc is told even though
  // property 59 is 1.
  struct Case {
    double Control, ConvexArcs;
    bool Told;
  } const cases[] = {{2, 0, false}, {3, 0, false}, {1, 1, false}, {1, 0, true}, {0, 1, true}};
  for (const Case& c : cases) {
    fab.Properties[58] = c.Control;
    fab.Properties[59] = c.ConvexArcs;
    std::vector<TExpertError*> errors = Expert().Run(&CMillingExpert::CheckConvexArcs, memNormal);
    EXPECT_EQ(!errors.empty(), c.Told) << c.Control << " " << c.ConvexArcs;
    if (!errors.empty()) {
      EXPECT_EQ(errors[0]->FMessage, kConvexArcs);
      ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 1);
      // Here the single arc is named and not the boss around it, unlike the sharp corners, which
      // are reported on the group.
      EXPECT_EQ(errors[0]->GetErrorPrim(0), members[1]);
    }
  }
}

// ---------------------------------------------------------------- centring

TEST_F(MillingExpertTest, ACircleSlightlyOffARoundPartsCentreIsAlignedAsOneUndoStep) {
  Design().SetUndoEnabled(true);
  CCircle* part = Top().AddCircleForMachine(mtMill, true, 50, 50, 40);
  part->SetHeight(1, 10.0);
  // The round part is centred at x = 50. An offset of 0.05 is told, and so is one of 4 for a
  // circle of radius 4; an offset of 30 with radius 5 is taken as intended.
  struct Case {
    double X, Radius;
    bool Told;
  } const cases[] = {{50.0, 5.0, false}, {50.05, 5.0, true}, {80.0, 5.0, false}, {54.0, 4.0, true}};
  for (const Case& c : cases) {
    CCircle* hole = Top().AddCircleForMachine(mtMill, true, c.X, 50, c.Radius);
    // The hole must be tracked before it is corrected, since the test takes the move back through
    // the undo list.
    SetUndoTracked(hole, true);
    std::vector<TExpertError*> errors = Expert().Run(&CMillingExpert::CheckCenterAlignment, memNormal);
    EXPECT_EQ(!errors.empty(), c.Told) << c.X;
    if (!errors.empty()) {
      EXPECT_EQ(errors[0]->FMessage, kNotCentred);
      ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 1);
      EXPECT_EQ(errors[0]->GetErrorPrim(0), hole);
      ASSERT_TRUE(errors[0]->FCorrection.HasAutoCorrection);
      EXPECT_EQ(errors[0]->FCorrection.AutoCaption, "Auto Correct");
      EXPECT_EQ(errors[0]->FCorrection.AutoHint, "");
      // Counted just before the correction. One Undo must bring the list back to this count, which
      // shows that moving the circle added a single step.
      const int undoBefore = Top().UndoList->GetCount();
      EXPECT_TRUE(errors[0]->FCorrection.AutoMethod(errors[0]));
      EXPECT_NEAR(hole->PositionX, 50.0, 1e-12);
      EXPECT_NEAR(hole->PositionY, 50.0, 1e-12);
      // The corrected circle passes when the check runs again, so the correction is not offered a
      // second time.
      EXPECT_TRUE(Messages(&CMillingExpert::CheckCenterAlignment).empty());
      // One undo step puts the circle back where it was drawn.
      Top().Undo();
      EXPECT_NEAR(hole->PositionX, c.X, 1e-12);
      EXPECT_EQ(Top().UndoList->GetCount(), undoBefore);
    }
    // Removes the hole of this row; otherwise a circle that is off centre would be reported again
    // in the rows after it.
    Top().DeleteRegionGroup(hole);
  }
}

// ---------------------------------------------------------------- Mill 2D

TEST_F(MillingExpertTest, Mill2DValidationChecksTheDrawingAndThenItsOpenLines) {
  Plate();
  Rectangle(Top(), {20, 20}, {40, 40});
  MillExpert& expert = Expert();
  // Called directly and not through Run, so the outcome is read from the expert's own error state.
  EXPECT_TRUE(expert.ValidateLinesFor2DMilling(Top()));
  EXPECT_FALSE(expert.HasError());
  // A single line that joins nothing: the closed regions passed just before, so this line alone
  // accounts for the failure.
  Top().AddStraightForMachine(mtMill, true, 60, 60, 70, 70);
  EXPECT_FALSE(expert.ValidateLinesFor2DMilling(Top()));
  ASSERT_TRUE(expert.HasError());
  EXPECT_FALSE(expert.GetExpertError()->FMessage.empty());
}

TEST_F(MillingExpertTest, Mill2DValidationStartsAgainAfterACorrectionAndKeepsADeclinedOne) {
  Plate();
  CGroup* pocket = Rectangle(Top(), {20, 20}, {40, 40});
  // One side of the pocket belongs to another machine: the group check offers to match it.
  pocket->GetItem(2)->SetLineMachineTool(mtLaserCutter);
  // The open line stays wrong whatever is answered, so both validations fail. Their messages have
  // to be compared to see how far each one got.
  Top().AddStraightForMachine(mtMill, true, 60, 60, 70, 70);
  MillExpert& expert = Expert();
  // Sets the answer that the test's dialogs give when the correction is offered.
  Dialogs.Answer = false;
  EXPECT_FALSE(expert.ValidateLinesFor2DMilling(Top()));
  EXPECT_EQ(pocket->GetItem(2)->GetLineMachineTool(), mtLaserCutter) << "declined: the drawing stays";
  // Kept as a copy, because the next validation replaces the expert's error.
  const std::string declined = expert.GetExpertError()->FMessage;
  // Accepted: the side is matched, the checks start again and reach the open line.
  Dialogs.Answer = true;
  EXPECT_FALSE(expert.ValidateLinesFor2DMilling(Top()));
  EXPECT_EQ(pocket->GetItem(2)->GetLineMachineTool(), mtMill);
  // Both calls return false, so the changed message is the proof that the second one got past the
  // group check.
  EXPECT_NE(expert.GetExpertError()->FMessage, declined);
  EXPECT_FALSE(expert.GetExpertError()->FCorrected) << "the error left is the open line's";
}

TEST(RegionCentre, IsTheCentroidOfTheOutlineOrTheOriginWithoutAnItem) {
  // Starts away from the origin, so the zeros below show that the function writes the result even
  // when it is given no item.
  T2DPoint centre{1, 1};
  GetRegionCenter(nullptr, centre);
  EXPECT_EQ(centre.x, 0.0);
  EXPECT_EQ(centre.y, 0.0);
}

}  // namespace
