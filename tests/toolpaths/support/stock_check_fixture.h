// The stock check's planning of a face, for the tests of support/stock_check.h: designs drawn in
// the Top view of a part of aluminium, planned by the planning steps and toolpath geometry
// start-up installs, from the sample price file's catalogue, every surface machined and the blank
// faced, and sequenced by the mill's sequencer for a machine with an 8-tool changer; the face's
// program is run by rs274 and replayed on the blank the price charges for (PricedBlank). To look
// into a finding: STOCK_CHECK_DUMP=<path prefix> writes each face's program.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/straight.h"
#include "machines/material_records.h"
#include "millops/part_outline.h"
#include "millops/support/assigner_fixture.h"
#include "millops/support/sample_milled_design.h"
#include "toolpaths/operation_sequence.h"
#include "toolpaths/operation_sequencer.h"
#include "toolpaths/support/sample_plan.h"
#include "toolpaths/support/design_draw.h"
#include "toolpaths/support/sample_sequencer_machine.h"
#include "toolpaths/support/stock_check.h"
#include "toolpaths/support/whole_part_replay.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/zone_builders.h"
#include "toolpaths/zone_measure.h"

namespace stock_check_test {

using namespace assigner_test;

// The blank the mill's price charges for a part of aluminium whose outline's box is width by
// length and which is height high, every surface machined, as the mill sizes it
// (CMill::AdjustStockShape): each plan size grows by the blank finish ("PartBlankFinishThickness"),
// the first by the vise's clamping surcharge ("ClampingSurcharge", a plate whose faces it holds
// by), the height by the flatness allowance of a sheet bent along its largest size ("CurvatureCoef",
// 2 to 4 mm); the thickness is then the thinnest of the catalogue's aluminium stocks that takes
// that (1.5, 6.35, 25.4 and 31.75 mm), a block as thick as it needs above those.
inline TMillBlank PricedBlank(TCryptIniFile& price, double width, double length, double height) {
  const double finish = price.ReadReal("Mill", "PartBlankFinishThickness", 0.0);
  const double clamping = price.ReadReal("Mill", "ClampingSurcharge", 0.0) * 25.4;
  const double c = price.ReadReal("General", "CurvatureCoef", 0.0) * height;
  const double big = std::max({width, length, height});
  double u = 0.0, v = 0.0;
  if (std::fabs(height) > 1e-10 && c != 0.0) {
    u = (1.0 - std::cos(big / (2.0 * c))) * c;
    if (std::fabs(c - big) > 1e-9) v = (1.0 - std::cos(big / (2.0 * (c - big)))) * (c - height);
  }
  const double needed = height + std::min(2.0 + u + v, 4.0);
  TMillBlank blank;
  blank.X = width + finish + clamping;
  blank.Y = length + finish;
  blank.Z = needed;
  for (const double stock : {1.5, 6.35, 25.4, 31.75})
    if (stock / 25.4 + 0.001 >= needed / 25.4 - 0.0001) {
      blank.Z = std::max(needed, stock);
      break;
    }
  return blank;
}

// A line's operations in a part of aluminium, every tool at one plain feed and speed (the check
// reads where the tool goes, not how fast); the part's blank the test's.
class StockOperations : public CMillOperationParams {
public:
  explicit StockOperations(TComponent* owner, const TMillBlank* blank = nullptr)
      : CMillOperationParams(owner), Blank(blank) {
    Material.Code = 1;
  }
  TMillBlank GetPartBlank() override { return Blank != nullptr ? *Blank : TMillBlank{}; }
  const TMillBlank* Blank;
  int GetMachineEntryCount() override { return 1; }
  int GetCurrentEntryIndex() override { return 0; }
  TRawMaterial* GetJobMaterial() override { return &Material; }
  bool CalcToolSpeedAndFeed(std::int32_t, std::int32_t, std::int32_t, double, double, bool, double& feed,
                            double& speed, double& power) override {
    feed = 10.0;
    speed = 3000.0;
    power = 1.0;
    return true;
  }
  TRawMaterial Material;
};

using sample_plan::TapParams;

struct TFace {
  stock_check::TReport Report;
  std::vector<std::string> Errors;  // the planner's, per line
  std::vector<std::string> Stock;   // what the program's header gets wrong of the blank
  std::vector<std::string> Program;
  std::string Rs274;
  std::vector<stock_check::TMove> Moves;  // rs274's
  int Passes = 0;
  int Zones = 0;
  int ReferenceMoves = 0;                // rs274's moves of the returns to the reference point
  std::vector<int> DescendingReturns;    // the blocks of those that went down
};

class StockCheck : public AssignerTest {
protected:
  StockCheck() {
    Library = std::make_unique<CCutToolLibrary>(Price);
    RegisterComponentClass("CMillOperationParams", "CMachineOperationParams",
                           [this](TComponent* owner) { return new StockOperations(owner, &Blank); });
    SetMillOperationParamsMaker(
        [this](CMillParams& owner) -> CMachineOperationParams* { return new StockOperations(&owner, &Blank); });
  }
  ~StockCheck() override {
    Design.Clear();
    InstallMillOperationParams();
  }

  TDraw Draw() { return TDraw{*Top()}; }

  // Plans the Top view, sequences it, and runs its program through rs274 and the stock check, the
  // stock the blank the price charges for (PricedBlank; when proud is 0 or more, one that much
  // thicker than the part instead), which the program's header must state; faced: the planner
  // faces the blank (the pre-cut surfaces are machined); the tools by their numbers in the program
  // into *tools.
  TFace Check(std::map<int, stock_check::TTool>* toolsOut = nullptr, double proud = -1.0, bool faced = true) {
    TFace face;
    CMachineDrawingContainer& top = *Top();
    CDrawingPrim* outline = FindPartOuterRegion(&top, {0});
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (outline != nullptr) outline->GetBounds(x0, y0, x1, y1);
    const double height = top.GetMaxLineHeight(0, true);
    Blank = PricedBlank(Price, x1 - x0, y1 - y0, height);
    if (proud >= 0.0) Blank.Z = height + proud;
    AluminiumAssigner planner(*Library, &Price, &Design);
    planner.AddMachine(9, 1, 8, 1, 3, 2.5);
    planner.PreCut = faced;
    planner.AllSurfaces = true;
    planner.Stock[0] = Blank.Z / 25.4, planner.Stock[1] = Blank.Y / 25.4, planner.Stock[2] = Blank.X / 25.4;
    planner.Assign(0);
    for (int i = 0; i < top.GetRegionCount(0); ++i)
      if (CMillOperationParams* ops = Ops(top.GetRegion(0, i)); ops != nullptr) {
        if (!ops->GetPlannerError().empty()) face.Errors.push_back(ops->GetPlannerError());
        face.Zones += ops->GetZoneCount();
      }
    SampleSequencerMachine machine(Price, *Library, {9});
    machine.Blank = Blank;
    CMillOperationSequencer sequencer(&Design, machine);
    sequencer.Build();
    const std::unique_ptr<std::vector<AnsiString>> program = sequencer.GetNCProgram(0);
    COperationSequence* sequence = sequencer.GetFaceSequence(0);
    if (program == nullptr || sequence == nullptr) return face;
    face.Program.assign(program->begin(), program->end());
    if (const char* dump = std::getenv("STOCK_CHECK_DUMP")) {
      static int dumped = 0;
      std::ofstream out(std::string(dump) + std::to_string(++dumped) + ".nc");
      for (const std::string& line : face.Program) out << line << "\n";
    }
    face.Passes = sequence->GetPassCount();
    std::map<int, stock_check::TTool> tools;
    for (int p = 0; p < sequence->GetPassCount(); ++p) {
      const std::int32_t code = sequence->GetPass(p)->ToolCode;
      tools[sequence->IndexOfTool(code) + 1] = stock_check::ToolOf(Library->GetToolParams(code));
    }
    const TFacePoint origin = sequence->Origin;
    const stock_check::TCanonical run = stock_check::RunCanonical(face.Program, origin.X, origin.Y, origin.Z);
    face.Rs274 = run.Error;
    face.Moves = run.Moves;
    if (toolsOut != nullptr) *toolsOut = tools;
    // The returns to the machine's reference point never go down on the way.
    std::set<int> returns;
    for (const std::string& line : face.Program)
      if (line.size() > 6 && line[0] == 'N' && line.find("G28") != std::string::npos)
        returns.insert(std::atoi(line.c_str() + 1));
    for (const stock_check::TMove& m : run.Moves)
      if (returns.count(m.Block) != 0) {
        ++face.ReferenceMoves;
        if (m.Z1 < m.Z0 - 1e-9) face.DescendingReturns.push_back(m.Block);
      }
    EXPECT_TRUE(run.Ended) << "rs274 stopped: " << run.Error;

    if (outline == nullptr) return face;
    whole_part::TOutcome header;
    const whole_part::TReplayStock placed =
        whole_part::PlaceReplayStock(face.Program, Blank, x0, y0, x1, y1, origin, header);
    for (const auto& [kind, detail] : header.Faults) face.Stock.push_back(detail);
    double widest = 0;
    for (const auto& [id, tool] : tools) widest = std::max(widest, tool.Reach());
    const stock_check::CGrid grid(std::min(x0, placed.Box.MinX) - 3, std::min(y0, placed.Box.MinY) - 3,
                                  std::max(x1, placed.Box.MaxX) + 3, std::max(y1, placed.Box.MaxY) + 3);
    const stock_check::TPart part = stock_check::PartOf(top, grid);
    stock_check::CStock stock(grid, part, placed.Top, placed.Box);
    face.Report = stock.Replay(run.Moves, tools);
    stock.CheckEnd(widest + 0.2, face.Report);
    // And on the floors and tops, wherever the face's smallest end mill fits; and the part out of
    // the blank round its outline.
    double smallest = DBL_MAX;
    for (const auto& [id, tool] : tools)
      if (tool.EndMill) smallest = std::min(smallest, tool.Radius);
    if (smallest < DBL_MAX) {
      stock.CheckEndWhereFits(smallest, face.Report);
      stock.CheckCutFree(smallest, 1.0, face.Report);
    }
    return face;
  }

  static std::string Describe(const TFace& face) {
    std::string text = "rapid into metal: " + face.Report.RapidIntoMetal.Text() +
                       "\nrapid near metal: " + face.Report.RapidNearMetal.Text() +
                       "\nidle spot: " + face.Report.IdleSpot.Text() +
                       "\ncut into the part: " + face.Report.CutIntoPart.Text() +
                       "\nleft standing: " + face.Report.LeftStanding.Text() + "\n";
    for (const std::string& e : face.Errors) text += "planner: " + e + "\n";
    for (const std::string& e : face.Stock) text += "stock header: " + e + "\n";
    return text;
  }

  // The checks every face must pass.
  static void ExpectSound(const TFace& face) {
    EXPECT_TRUE(face.Rs274.empty()) << face.Rs274;
    EXPECT_TRUE(face.Stock.empty()) << Describe(face);
    EXPECT_GT(face.Report.CheckedMoves, 0);
    EXPECT_GT(face.ReferenceMoves, 0);
    EXPECT_TRUE(face.DescendingReturns.empty()) << "returns to the reference point going down: "
                                                << ::testing::PrintToString(face.DescendingReturns);
    EXPECT_LE(face.Report.RapidIntoMetal.Depth, stock_check::kTolerance) << Describe(face);
    EXPECT_LE(face.Report.RapidNearMetal.Depth, stock_check::kTolerance) << Describe(face);
    EXPECT_EQ(face.Report.IdleSpot.Count, 0) << Describe(face);
    EXPECT_LE(face.Report.CutIntoPart.Depth, stock_check::kTolerance) << Describe(face);
    EXPECT_LE(face.Report.LeftStanding.Depth, stock_check::kTolerance) << Describe(face);
  }

  // Plates of seeded random pockets, ten to a plate, checked from the first plate given for as
  // many as given (the plates before it are drawn, not checked, so that every plate is the same
  // whichever file checks it): round, one-arc, rectangular and L outlines 6 to 10 mm deep, each
  // with one to three round, square, triangular or half-disc islands up to the top or lower, 6.5
  // mm or more from the walls and from each other whatever their heights (nearer than the
  // roughing mills' width, often nearer than the walls' tools; nearer still, no tool of the
  // catalogue long enough for the wall fits and the planner rightly refuses the line).
  // STOCK_CHECK_PLATE=<n> checks only that plate and lists its islands.
  void CheckSeededRandomPlates(int first, int count) {
    if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
    std::mt19937 random(161);
    const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    constexpr int kColumns = 5, kRows = 2;
    constexpr double kTile = 64, kTop = 20, kGap = 6.5;
    // The wider roughing mill: islands nearer each other or a wall than this keep it out.
    constexpr double kRoughing = 12.7;
    int islands = 0, lowAndNear = 0;
    for (int plate = 0; plate < first + count; ++plate) {
      SCOPED_TRACE(::testing::Message() << "plate " << plate << " (seed 161)");
      const bool checked = plate >= first;
      Design.Clear();
      for (int i = 0; i < 6; ++i) Design.AddContainer();
      TDraw d = Draw();
      d.Rect(0, 0, kColumns * kTile, kRows * kTile, kTop);
      for (int t = 0; t < kColumns * kRows; ++t) {
        const double cx = (t % kColumns + 0.5) * kTile, cy = (t / kColumns + 0.5) * kTile;
        const double floor = uniform(10, 14);
        // Whether an island of bounding radius rho at (x, y) keeps the gap from the walls.
        std::function<bool(double x, double y, double rho)> fits;
        switch (pick(4)) {
          case 0:
          case 1: {
            const double r = uniform(24, 29);
            if (pick(2) == 0) d.Circle(cx, cy, r, floor);
            else d.OneArc(cx, cy, r, uniform(0, 2 * kPi), floor);
            fits = [=](double x, double y, double rho) { return std::hypot(x - cx, y - cy) + rho + kGap <= r; };
            break;
          }
          case 2: {
            const double a = uniform(22, 29), b = uniform(22, 29);
            d.Polygon({{cx - a, cy - b}, {cx + a, cy - b}, {cx + a, cy + b}, {cx - a, cy + b}}, 7, floor);
            fits = [=](double x, double y, double rho) {
              return std::fabs(x - cx) + rho + kGap <= a && std::fabs(y - cy) + rho + kGap <= b;
            };
            break;
          }
          default: {
            const double h = 28;
            d.Polygon({{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + 2}, {cx + 2, cy + 2}, {cx + 2, cy + h},
                       {cx - h, cy + h}},
                      7, floor);
            fits = [=](double x, double y, double rho) {
              const double g = rho + kGap;
              const bool low = x - g >= cx - h && x + g <= cx + h && y - g >= cy - h && y + g <= cy + 2;
              const bool left = x - g >= cx - h && x + g <= cx + 2 && y - g >= cy - h && y + g <= cy + h;
              return low || left;
            };
            break;
          }
        }
        struct TPlaced {
          double X, Y, Rho, Height;
        };
        std::vector<TPlaced> placed;
        const int wanted = 1 + pick(3);
        for (int tries = 0; tries < 60 && static_cast<int>(placed.size()) < wanted; ++tries) {
          const int kind = pick(4);
          const double size = uniform(3, 6);
          const double rho = kind == 1 ? size * std::sqrt(2.0) : size;
          const double x = cx + uniform(-28, 28), y = cy + uniform(-28, 28);
          const double height = pick(2) == 0 ? kTop : uniform(floor + 2, kTop - 1);
          if (!fits(x, y, rho)) continue;
          if (std::any_of(placed.begin(), placed.end(),
                          [&](const TPlaced& p) { return std::hypot(p.X - x, p.Y - y) - p.Rho - rho < kGap; }))
            continue;
          // A lower island nearer a wall or a higher island than the roughing mill is wide.
          if (checked && height < kTop &&
              (!fits(x, y, rho + kRoughing - kGap) || std::any_of(placed.begin(), placed.end(), [&](const TPlaced& p) {
                 return p.Height > height && std::hypot(p.X - x, p.Y - y) - p.Rho - rho < kRoughing;
               })))
            ++lowAndNear;
          placed.push_back({x, y, rho, height});
          if (std::getenv("STOCK_CHECK_PLATE") != nullptr && checked)
            std::printf("plate %d tile %d (floor %.2f): island kind %d size %.2f at (%.2f, %.2f) height %.2f\n", plate,
                        t, floor, kind, size, x, y, height);
          switch (kind) {
            case 0: d.Circle(x, y, size, height); break;
            case 1: d.Rect(x - size, y - size, x + size, y + size, height); break;
            case 2: d.Triangle(x, y, size, uniform(0, kPi), height); break;
            default: d.HalfDisc(x, y, size, uniform(0, kPi), height); break;
          }
        }
        if (checked) islands += static_cast<int>(placed.size());
      }
      if (!checked) continue;
      if (const char* only = std::getenv("STOCK_CHECK_PLATE"); only != nullptr && std::atoi(only) != plate) continue;
      const TFace face = Check();
      EXPECT_TRUE(face.Errors.empty()) << ::testing::PrintToString(face.Errors);
      ExpectSound(face);
    }
    std::printf("%d pockets, %d islands, %d of them lower than the top and nearer a wall or a higher island than "
                "%.1f mm\n", count * kColumns * kRows, islands, lowAndNear, kRoughing);
    EXPECT_GE(islands, count * kColumns * kRows);
    EXPECT_GE(lowAndNear, count * 2);
  }

  TCryptIniFile Price{price_test::SampleFolder() + "/zov.dat", false, price_test::SampleKeys()};
  // The part's blank of the last check (the operations' and the sequencer's).
  TMillBlank Blank;

private:
  sample_plan::ScopedMillPlanning planning_;
};

}  // namespace stock_check_test
