// The beam cutters' run time of one part: cut at the material's speed, less what tiled copies
// share, plus the slews between the lines, the pierces and the turns at sharp corners; the holes
// a laser leaves to the tapper are pierced, not cut; the explanation grid and the fabricator
// information's lines; a fabricator machine without pierce or turn time or without a speed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/info_rich_text.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "machines/costing_texts.h"
#include "pricing/fabrication_price_calculator.h"
#include "pricing/info_collection.h"
#include "pricing/support/pricing_job.h"
#include "sheet/beam_cutter_price_calc.h"
#include "support/beam_fixture.h"

namespace {

// The headings carry the thickness nodes, 1, 3 and 6 mm. The last three values of each table row
// below are the speeds at those nodes, in this order.
const std::vector<std::string> kColumns{"CUTSPEEDAT_1MM", "CUTSPEEDAT_3MM", "CUTSPEEDAT_6MM"};

// Design is a plain pointer that the job does not own. A test that replaces the fixture's design
// must set it again before pricing.
class BeamPricingJob : public PlainPricingJob {
public:
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  CCollectionDrawingContainer* Design = nullptr;
};

// The fabricator information as a list of lines.
class LinesComposer : public IFabInfoComposer {
public:
  // Registers itself for its own lifetime, so it has to be alive while the calculator writes, and
  // only one may exist at a time because the destructor sets the composer to null.
  LinesComposer() { SetFabInfoComposer(this); }
  ~LinesComposer() override { SetFabInfoComposer(nullptr); }
  CInfoRE& GetInfoRE() override { return View; }
  // The two Add calls store nothing. Lines() therefore shows just what the calculator writes
  // through GetInfoRE().
  std::int32_t AddLine(const AnsiString&, const AnsiString&, std::int32_t, double) override { return -1; }
  bool AddComponentLine(const AnsiString&, std::int32_t, std::int32_t*, bool, double) override { return true; }
  std::vector<AnsiString> Lines() const {
    std::vector<AnsiString> lines;
    for (std::int32_t i = 0; i < View.GetLineCount(); ++i) lines.push_back(View.GetLine(i));
    return lines;
  }
  CInfoLineBuffer View;
};

class BeamPriceCalcTest : public BeamTest {
protected:
  BeamPriceCalcTest() {
    // The previous job is kept and put back by the destructor, so no later test is left with a
    // pointer to this fixture's member.
    previousJob_ = SetPricingJob(&pricingJob);
    pricingJob.Design = design.get();
    // 7 m/min at 2 mm; slew 60 m/min; pierce 1.2 s, turn 0.3 s.
    laserMachine = &AddFabricatorMachine(8, 12, 60.0, {{48, 1.2}, {49, 0.3}});
    waterMachine = &AddFabricatorMachine(25, 23, 30.0, {{48, 6.0}, {49, 0.6}});
    // At 2 mm, halfway between the 1 and 3 mm nodes, the laser's 10 and 4 give 7 m/min and the
    // water jet's 2 and 1 give 1.5.
    UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns, {"12;3;0;10;0.2;0.05;10;4;2"}) +
              SpeedsTableText("WaterjetSpeedsTable", kColumns, {"23;3;0;100;0.8;0.01;2;1;0.5"}));
    SetThickness(2.0);
  }
  ~BeamPriceCalcTest() override { SetPricingJob(previousJob_); }

  // The run time (hours) of the machine bound to its fabricator machine.
  double RunTime(CBeamCutter& machine, IMachineProperties* properties) {
    // The binding ends with this call, so each run prices with just the machine it was given.
    PricingBinding bind(machine, properties);
    // The calculator outlives the call so that Last() can read its figures. The next RunTime
    // replaces it, and a reference taken from Last() before then is no longer valid.
    calculator = std::make_unique<CBeamCutterPriceCalc>(machine);
    TRunTimeExtra extra{};
    return calculator->CalcPartRunTime(extra);
  }
  const TBeamRunTime& Last() const { return calculator->LastRunTime(); }

  BeamPricingJob pricingJob;
  PlainRecord* laserMachine = nullptr;
  PlainRecord* waterMachine = nullptr;
  std::unique_ptr<CBeamCutterPriceCalc> calculator;

private:
  IPricingJob* previousJob_ = nullptr;
};

TEST_F(BeamPriceCalcTest, ARectangleIsOnePierceOneCutNoSlewAndATurnPerCorner) {
  Rectangle(0, 0, 80, 60, kThroughCut, mtLaserCutter);
  const double hours = RunTime(*laser, laserMachine);
  const TBeamRunTime& r = Last();
  EXPECT_EQ(r.Pierces, 1);
  EXPECT_EQ(r.CutLines, 1);
  EXPECT_EQ(r.Turns, 4);
  EXPECT_NEAR(r.CuttingSpeed, 7.0, 1e-12);
  EXPECT_NEAR(r.CutLength, 280.0, 1e-9);
  EXPECT_EQ(r.SlewLength, 0.0);
  EXPECT_EQ(r.Saving, 0.0);  // one part shares nothing
  // 280 mm at 7 m/min is 0.04 min, one pierce of 1.2 s is 0.02 and four turns of 0.3 s are 0.02:
  // 0.08 min in all, or 4.8 s.
  const double minutes = 0.28 / 7.0 + 1 * 1.2 / 60 + 4 * 0.3 / 60;
  EXPECT_NEAR(hours, minutes / 60.0, 1e-12);
}

TEST_F(BeamPriceCalcTest, TheRunTimeAddsSlewsBetweenLinesAndCountsPiercesByCutKind) {
  // One line of each sort: outline, hole, partial depth, zero depth and a through cut set by hand.
  // Pierces, cut lines and cut length each count a different subset of these five.
  CGroup* first = Rectangle(0, 0, 80, 60, kThroughCut, mtLaserCutter);
  CGroup* hole = Rectangle(10, 10, 20, 20, kThroughCut, mtLaserCutter);
  CGroup* engraved = Rectangle(30, 10, 40, 20, kPartialDepthCut, mtLaserCutter);
  CGroup* drawn = Rectangle(50, 10, 60, 20, kZeroDepthCut, mtLaserCutter);
  CGroup* explicitCut = Rectangle(30, 30, 40, 40, kThroughCut, mtLaserCutter);
  // Setting the flag means the parameters no longer count as unset, which the assertion below
  // confirms before the pierces are counted.
  Params(explicitCut).SetThroughCut(true);  // set by the user: pierced as well
  ASSERT_FALSE(Params(explicitCut).IsUnset());
  const double hours = RunTime(*laser, laserMachine);
  const TBeamRunTime& r = Last();
  EXPECT_EQ(r.Pierces, 3) << "the outline, the hole and the explicit through cut";
  EXPECT_EQ(r.CutLines, 5) << "a zero-depth line still joins the chain";
  // Each 10 mm square has a 40 mm outline. The hole, the partial cut and the explicit cut add 120
  // to the outline's 280, which makes 400 mm.
  EXPECT_NEAR(r.CutLength, 280.0 + 40.0 * 3, 1e-9) << "the partial cut is cut, the zero-depth line not";
  // The slews run from each line's last end to the next line's start, from (0, 0) on.
  double slew = 0.0;
  T2DPoint at{0, 0};
  bool firstRegion = true;
  CMachineDrawingContainer* top = Top();
  // Repeats the slew chain independently, in the order the drawing hands out its regions, so the
  // expected value does not depend on how that order was chosen.
  for (int k = 0; k < top->GetRegionCount(mtLaserCutter); ++k) {
    CDrawingPrim* region = top->GetRegion(mtLaserCutter, k);
    auto* startLine = dynamic_cast<CGraphic*>(region->GetItem(0));
    auto* endLine = dynamic_cast<CGraphic*>(region->GetItem(region->GetItemsCount() - 1));
    const T2DPoint start = CGraphic::GetEndPoint(startLine, 0);
    // The way to the first line is not counted, which agrees with the zero slew expected for a
    // single rectangle.
    if (!firstRegion) slew += std::hypot(start.x - at.x, start.y - at.y);
    firstRegion = false;
    at = CGraphic::GetEndPoint(endLine, 1);
  }
  EXPECT_GT(slew, 0.0);
  EXPECT_NEAR(r.SlewLength, slew, 1e-9);
  // Turns are taken from the result because this test does not fix their number. The sum checks
  // only that each is charged 0.3 s.
  const double minutes = r.CutLength / 1000 / 7.0 + r.SlewLength / 1000 / 60.0 + 3 * 1.2 / 60 + r.Turns * 0.3 / 60;
  EXPECT_NEAR(hours, minutes / 60.0, 1e-12);
  (void)first, (void)hole, (void)engraved, (void)drawn;
}

TEST_F(BeamPriceCalcTest, ALaserPiercesAHoleTheTapperThreadsButOnlyTheWaterJetCutsIt) {
  PlainTapper tapper;
  // Declared after the tapper, so it is destroyed first and the tapper is still alive while it is
  // installed.
  ScopedTapper installed(&tapper);
  Rectangle(0, 0, 80, 60, kThroughCut, mtLaserCutter);
  CCircle* hole = Circle(40, 30, 2.5, kThroughCut, mtLaserCutter);
  tapper.Tapped.push_back(hole);
  RunTime(*laser, laserMachine);
  // The tapped hole adds a pierce but neither a cut line nor length, so the length stays at the
  // outline's 280 mm.
  EXPECT_EQ(Last().Pierces, 2);
  EXPECT_EQ(Last().CutLines, 1);
  EXPECT_NEAR(Last().CutLength, 280.0, 1e-9);

  FreshDesign();
  // The job still points to the design that was just replaced, so it must be given the new one
  // before the water jet is priced.
  pricingJob.Design = design.get();
  Rectangle(0, 0, 80, 60, kThroughCut, mtWaterJet);
  CCircle* jetHole = Circle(40, 30, 2.5, kThroughCut, mtWaterJet);
  tapper.Tapped = {jetHole};
  RunTime(*water, waterMachine);
  EXPECT_EQ(Last().Pierces, 2);
  EXPECT_EQ(Last().CutLines, 2);
  // The jet cuts the hole as well: 280 mm plus a circumference of about 15.71 mm.
  EXPECT_NEAR(Last().CutLength, 280.0 + 2 * M_PI * 2.5, 1e-6);
  EXPECT_NEAR(Last().CuttingSpeed, 1.5, 1e-12);

  // A first region left to the tapper: the next line's slew starts at (0, 0).
  FreshDesign();
  pricingJob.Design = design.get();
  CGraphic* firstHole = Circle(40, 30, 2.5, kThroughCut, mtLaserCutter);
  // The tapper lists the circle while the region is the group around it, so the calculator has to
  // look inside the group to recognise the hole.
  CGroup* holeGroup = Top()->NewGroupFromItems(&firstHole, 1);  // a group of one circle is a hole too
  holeGroup->SetLineMachineTool(mtLaserCutter);
  Rectangle(10, 10, 20, 20, kThroughCut, mtLaserCutter);
  tapper.Tapped = {firstHole};
  // The slew check means something only if the tapped hole comes first, so the order is asserted
  // before pricing.
  ASSERT_EQ(Top()->GetRegion(mtLaserCutter, 0), holeGroup);
  RunTime(*laser, laserMachine);
  // The hole leaves the position at (0, 0) instead of moving it to (40, 30). The slew to the
  // square's start at (10, 10) is then about 14.14 mm.
  EXPECT_NEAR(Last().SlewLength, std::hypot(10.0, 10.0), 1e-9);
}

TEST_F(BeamPriceCalcTest, MissingPierceAndTurnTimesCountNothingAndAMachineWithoutASpeedFailsTheRecord) {
  Rectangle(0, 0, 80, 60, kThroughCut, mtLaserCutter);
  // This drops the record made by the fixture, so laserMachine must not be used after it. The
  // table is then replaced as well, because its row has to carry the new code 77.
  owner.Fabricators.ByMTI[8].clear();
  // Property 48, the pierce time, is -1 and property 49, the turn time, is absent. Both forms of a
  // missing time must count as zero rather than shorten the run.
  PlainRecord& bare = owner.Fabricators.Add(8, 77, {{38, SlewIpm(60)}, {11, 0.1}, {34, 125}, {48, -1}});
  UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns, {"77;3;0;10;0.2;0.05;10;4;2"}));
  const double hours = RunTime(*laser, &bare);
  EXPECT_EQ(Last().PierceMinutes, 0.0);
  EXPECT_EQ(Last().TurnMinutes, 0.0);
  // Only the cut is left: 0.28 m at 7 m/min, or 0.04 min.
  EXPECT_NEAR(hours, 0.28 / 7.0 / 60.0, 1e-12);

  material.GroupCode = 4;  // no row: no speed
  try {
    RunTime(*laser, &bare);
    ADD_FAILURE() << "priced without a cutting speed";
  } catch (const EPriceCalculation& e) {
    EXPECT_NE(AnsiString(e.what()).find("has no cutting speed"), AnsiString::npos) << e.what();
  }
}

TEST_F(BeamPriceCalcTest, TheExplanationGridAndTheFabricatorInformationShowTheSameFigures) {
  Rectangle(0, 0, 80, 60, kThroughCut, mtLaserCutter);
  Rectangle(10, 10, 20, 20, kThroughCut, mtLaserCutter);
  // Bound here rather than through RunTime, because the binding must last through both the grid
  // and the fabricator lines.
  PricingBinding bind(*laser, laserMachine);
  calculator = std::make_unique<CBeamCutterPriceCalc>(*laser);
  CInfoCollection info(kInfoModeFullTree);
  info.AddNode("Laser", false, -1);
  const double hours = calculator->CalcRunTimeInto(&info);
  const TBeamRunTime& r = Last();
  std::vector<std::vector<AnsiString>> rows;
  bool memo = false;
  for (std::int32_t i = 0; i < info.ControlCount(); ++i) {
    TInfoControl* control = info.GetControl(i);
    if (control->ControlType == ictMemo) memo = true;
    CInfoGrid* grid = control->Grid();
    if (grid == nullptr) continue;
    // Starting after the fixed rows leaves the headings out of the collected cells.
    for (std::int32_t row = grid->GetFixedRows(); row < grid->GetRowCount(); ++row) {
      std::vector<AnsiString> cells;
      for (std::int32_t col = 0; col < grid->GetColCount(); ++col) cells.push_back(grid->GetCell(col, row));
      rows.push_back(cells);
    }
  }
  EXPECT_TRUE(memo);
  std::vector<AnsiString> parameters;
  // "Shared cut" is searched for although it is not expected: one part shares nothing, so a row
  // for it would break the comparison below.
  for (const auto& row : rows)
    for (const AnsiString& cell : row)
      if (cell == "Pierce" || cell == "Cut" || cell == "Shared cut" || cell == "Turn" || cell == "Slew" ||
          cell == "Total")
        parameters.push_back(cell);
  EXPECT_EQ(parameters, (std::vector<AnsiString>{"Pierce", "Cut", "Turn", "Slew", "Total"}));
  bool speedShown = false, totalShown = false;
  for (const auto& row : rows)
    for (const AnsiString& cell : row) {
      if (cell == "7.00 m/min") speedShown = true;
      // The grid writes the total with FormatDuration, whereas the fabricator lines further down
      // use FormatDurationHours.
      if (cell == FormatDuration(hours)) totalShown = true;
    }
  EXPECT_TRUE(speedShown);
  EXPECT_TRUE(totalShown);

  LinesComposer composer;
  calculator->WritePartRunTimeToFabInfo();
  char cutting[200];
  std::snprintf(cutting, sizeof cutting, "Cutting: %d line(s) -> %s @ %.2f m/min = %s", 2,
                FormatLengthInDisplayUnits(r.CutLength, 2).c_str(), 7.0, FormatDurationHours(r.CutMinutes / 60).c_str());
  // Turns and slews get no line of their own here but are still in the total, so the lines shown
  // do not add up to it.
  EXPECT_EQ(composer.Lines(), (std::vector<AnsiString>{
                                  "Time for one workpiece:",
                                  "Pierce: 2 X " + FormatDurationHours(1.2 / 3600) + " = " +
                                      FormatDurationHours(2 * 1.2 / 3600),
                                  cutting,
                                  "Total = " + FormatDurationHours(hours),
                              }));
}

}  // namespace
