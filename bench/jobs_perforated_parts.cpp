// A perforated plate and a many-featured block analysed and priced by the running program, after
// an edit each time (one hole moved by a thousandth of a millimetre, recorded for undo, as a
// customer's drag is): Job | Analyze (F8: the validation of every expert, then the analysis),
// the part's facts, and Job | Price (F9: the plan calculation over every fabricator, as the Price
// window runs it, validation included). The designs:
// - a laser plate of stainless steel 304, 1.5 mm, with N round holes of 3 mm on a 6 mm grid;
// - a block of aluminium 25.4 mm high milled from 31.75 mm stock, with N/10 rounded pockets 5 mm
//   deep (14 x 10 mm, corners of 4 mm) and N/10 drilled holes of 8 mm through it.
// N is 100, 1,000 and 3,000; the complexity lines report the growth. Goals: growth no faster
// than N log N (an exponent of at most 1.2 between 1,000 and 3,000) and the 3,000-hole plate and
// the 300-pocket block each analysed and priced in under a second.
//
// Beside the time of each run, the counter solid_ms is the share spent building and measuring
// the part's solids (the installed solid builder, timed around every call), and rest_ms the time
// without it; builds counts the solids built in one run. With TESSALINE_BENCH_BOX_SOLID set in
// the environment a box as large as the drawing stands in for every solid, so that the rest is
// timed (and profiled) apart from the solid builds.
//
// The program starts as main starts it, so the benchmark runs on an X screen
// (tools/with-xvfb build/bench/bench_jobs_perforated_parts) with settings of its own: a scratch
// folder unless TESSALINE_CONFIG_DIR and XDG_DATA_HOME are set. Run from the build folder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "program_bench_start.h"
#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "experts/expert_checks.h"
#include "jobs/job.h"
#include "jobs/job_plans.h"
#include "jobs/job_validator.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "program/support/ordered_part.h"

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path Scratch() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tess-bench-perforated-" + std::to_string(::getpid()));
  return folder;
}

// ---------------------------------------------------------------- the solids' share

// The time spent in the installed solid builder and in the measures of what it built.
struct TSolidTime {
  double Seconds = 0.0;
  int Builds = 0;
};
TSolidTime solidTime;

class TTimed {
public:
  TTimed() : start_(Clock::now()) {}
  ~TTimed() { solidTime.Seconds += std::chrono::duration<double>(Clock::now() - start_).count(); }
  TTimed(const TTimed&) = delete;
  TTimed& operator=(const TTimed&) = delete;

private:
  Clock::time_point start_;
};

class CTimedSolid : public IPartSolid {
public:
  explicit CTimedSolid(std::unique_ptr<IPartSolid> solid) : solid_(std::move(solid)) {}
  void ApplyPendingTransformations() override {
    TTimed t;
    solid_->ApplyPendingTransformations();
  }
  double GetVolume() override {
    TTimed t;
    return solid_->GetVolume();
  }
  double GetSurfaceArea() override {
    TTimed t;
    return solid_->GetSurfaceArea();
  }
  void GetBounds(double minimum[3], double maximum[3]) override {
    TTimed t;
    solid_->GetBounds(minimum, maximum);
  }
  void GetCenterOfMass(double center[3]) override {
    TTimed t;
    solid_->GetCenterOfMass(center);
  }
  double GetFacingFacesArea() override {
    TTimed t;
    return solid_->GetFacingFacesArea();
  }
  ~CTimedSolid() override {
    TTimed t;
    solid_.reset();
  }

private:
  std::unique_ptr<IPartSolid> solid_;
};

class CTimedSolidBuilder : public IPartSolidBuilder {
public:
  explicit CTimedSolidBuilder(IPartSolidBuilder& builder) : builder_(builder) {}
  std::unique_ptr<IPartSolid> BuildBentPart(CPart& part, CCollectionDrawingContainer& drawing,
                                            const std::vector<CDrawingPrim*>& bendLines) override {
    return Timed([&] { return builder_.BuildBentPart(part, drawing, bendLines); });
  }
  std::unique_ptr<IPartSolid> BuildMachinedPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    return Timed([&] { return builder_.BuildMachinedPart(part, drawing); });
  }
  std::unique_ptr<IPartSolid> BuildFlatPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    return Timed([&] { return builder_.BuildFlatPart(part, drawing); });
  }

private:
  template <class F>
  std::unique_ptr<IPartSolid> Timed(F build) {
    std::unique_ptr<IPartSolid> solid;
    {
      TTimed t;
      ++solidTime.Builds;
      solid = build();
    }
    return solid != nullptr ? std::make_unique<CTimedSolid>(std::move(solid)) : nullptr;
  }
  IPartSolidBuilder& builder_;
};

// A box as wide and long as the machine lines of the drawing's Top view and as high as the part
// is thick, in no time: with TESSALINE_BENCH_BOX_SOLID set it stands in for the part's solids, so
// that the time of everything else is measured (and profiled) without the solid builds.
class CBoxSolid : public IPartSolid {
public:
  CBoxSolid(const double minimum[3], const double maximum[3]) {
    for (int i = 0; i < 3; ++i) min_[i] = minimum[i], max_[i] = maximum[i];
  }
  void ApplyPendingTransformations() override {}
  double GetVolume() override { return Size(0) * Size(1) * Size(2); }
  double GetSurfaceArea() override { return 2 * (Size(0) * Size(1) + Size(1) * Size(2) + Size(0) * Size(2)); }
  void GetBounds(double minimum[3], double maximum[3]) override {
    for (int i = 0; i < 3; ++i) minimum[i] = min_[i], maximum[i] = max_[i];
  }
  void GetCenterOfMass(double center[3]) override {
    for (int i = 0; i < 3; ++i) center[i] = (min_[i] + max_[i]) / 2;
  }
  double GetFacingFacesArea() override { return Size(0) * Size(1); }

private:
  double Size(int i) const { return max_[i] - min_[i]; }
  double min_[3], max_[3];
};

class CBoxSolidBuilder : public IPartSolidBuilder {
public:
  // A plate is built as the machined part is.
  std::unique_ptr<IPartSolid> BuildFlatPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    return BuildMachinedPart(part, drawing);
  }
  std::unique_ptr<IPartSolid> BuildBentPart(CPart& part, CCollectionDrawingContainer& drawing,
                                            const std::vector<CDrawingPrim*>&) override {
    return BuildMachinedPart(part, drawing);
  }
  std::unique_ptr<IPartSolid> BuildMachinedPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    auto* top = dynamic_cast<CMachineDrawingContainer*>(drawing.GetContainer(0));
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (top != nullptr) top->GetMachineLinesExtent(minX, minY, maxY, maxX);
    const double minimum[3] = {minX, minY, 0}, maximum[3] = {maxX, maxY, part.GetThickness()};
    return std::make_unique<CBoxSolid>(minimum, maximum);
  }
};

// ---------------------------------------------------------------- the designs

enum class TDesign { Plate, Block };

CMachineDrawingContainer& Top() {
  return *dynamic_cast<CMachineDrawingContainer*>(MainForm->Editor().GetDesign()->GetContainer(0));
}

// The plate: holes of 3 mm on a 6 mm grid, as nearly square as the count allows, 6 mm in from
// the edges.
CCircle* DrawPlate(CMachineDrawingContainer& top, int holes) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes))));
  const int rows = (holes + columns - 1) / columns;
  const double pitch = 6.0;
  CGroup* plate = top.AddRectangle(true, false, {0, 0}, {(columns + 1) * pitch, (rows + 1) * pitch});
  plate->SetLineMachineTool(mtLaserCutter);
  CCircle* first = nullptr;
  for (int k = 0; k < holes; ++k) {
    CCircle* hole = top.AddCircleForMachine(mtLaserCutter, true, pitch * (1 + k % columns), pitch * (1 + k / columns), 1.5);
    if (first == nullptr) first = hole;
  }
  return first;
}

// A rounded pocket of w x h with corners of radius r at (x, y), its floor at the height.
CGroup* RoundedPocket(CMachineDrawingContainer& top, double x, double y, double w, double h, double r, double floor) {
  const double pi = std::acos(-1.0);
  std::vector<CGraphic*> lines;
  lines.push_back(top.AddStraight(true, {x + r, y}, {x + w - r, y}));
  lines.push_back(top.AddArc(true, {x + w - r, y + r}, r, -pi / 2, pi / 2));
  lines.push_back(top.AddStraight(true, {x + w, y + r}, {x + w, y + h - r}));
  lines.push_back(top.AddArc(true, {x + w - r, y + h - r}, r, 0, pi / 2));
  lines.push_back(top.AddStraight(true, {x + w - r, y + h}, {x + r, y + h}));
  lines.push_back(top.AddArc(true, {x + r, y + h - r}, r, pi / 2, pi / 2));
  lines.push_back(top.AddStraight(true, {x, y + h - r}, {x, y + r}));
  lines.push_back(top.AddArc(true, {x + r, y + r}, r, pi, pi / 2));
  CGroup* pocket = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  pocket->SetLineMachineTool(mtMill);
  pocket->SetHeight(1, floor);
  return pocket;
}

// The block: cells of 26 x 16 mm, each with a pocket and a hole beside it.
CCircle* DrawBlock(CMachineDrawingContainer& top, int features) {
  const int cells = std::max(features / 10, 1);
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cells))));
  const int rows = (cells + columns - 1) / columns;
  const double cw = 26.0, ch = 16.0, height = 25.4;
  CGroup* block = top.AddRectangle(true, false, {0, 0}, {columns * cw + 4, rows * ch + 4});
  block->SetLineMachineTool(mtMill);
  for (int i = 0; i < block->GetItemsCount(); ++i) block->GetItem(i)->SetHeight(1, height);
  CCircle* first = nullptr;
  for (int k = 0; k < cells; ++k) {
    const double x = 4 + cw * (k % columns), y = 4 + ch * (k / columns);
    RoundedPocket(top, x, y, 14, 10, 4, height - 5);
    CCircle* hole = top.AddCircleForMachine(mtMill, true, x + 19, y + 5, 4);
    hole->SetHeight(1, 0);
    if (first == nullptr) first = hole;
  }
  return first;
}

// The design drawn into a new design of the program, with its material; the hole the edits move.
CCircle* Draw(TDesign kind, int n) {
  MainForm->NewDesign();
  CMachineDrawingContainer& top = Top();
  CCircle* moved = kind == TDesign::Plate ? DrawPlate(top, n) : DrawBlock(top, n);
  CJob& job = *Vellworks->GetJob();
  if (kind == TDesign::Plate)
    program_test::GiveJobCustomerAndMaterial(job, 1.5, 2);
  else
    program_test::GiveJobCustomerAndMaterial(job, 31.75, 1);
  job.SetQuantity(10);
  MainForm->Works()->UpdateUsedMachines();
  if (kind == TDesign::Block) {
    // The tightest tolerances the fabricators' mills offer, so that the specifications pass.
    if (auto* mill = dynamic_cast<CMill*>(Vellworks->MachineToolByMTT(mtMill))) {
      std::vector<double> tolerances;
      mill->GetDistinctPropertyValues(11, tolerances);
      if (!tolerances.empty()) mill->FAccuracy = tolerances.back();
      tolerances.clear();
      mill->GetDistinctPropertyValues(12, tolerances);
      if (!tolerances.empty()) mill->FFaceChangeAccuracy = tolerances.back();
    }
  }
  return moved;
}

// The customer's edit: the hole moved right and back by turns, recorded for undo.
void Edit(CCircle& hole, int round) {
  CDrawingContainer& top = Top();
  top.UndoBeginModify(nullptr, &hole);
  hole.PositionX += round % 2 == 0 ? 0.001 : -0.001;
  hole.MarkChanged();
  top.UndoEndModify(false, true);
}

enum class TStage { Analyze, Facts, Price };

void Run(benchmark::State& state, TDesign kind, TStage stage) {
  const int n = static_cast<int>(state.range(0));
  CCircle* hole = Draw(kind, n);
  CJob& job = *Vellworks->GetJob();
  CPart& part = *job.GetPart();
  CJobValidator* validator = GetJobValidator(job);
  if (hole == nullptr || validator == nullptr) {
    state.SkipWithError("the design was not drawn");
    return;
  }
  IPartSolidBuilder* installed = GetPartSolidBuilder();
  CBoxSolidBuilder boxes;
  CTimedSolidBuilder timed(std::getenv("TESSALINE_BENCH_BOX_SOLID") != nullptr ? boxes : *installed);
  SetPartSolidBuilder(&timed);
  int round = 0;
  double total = 0.0;
  std::string error;
  solidTime = TSolidTime();
  for (auto _ : state) {
    Edit(*hole, round++);
    // The editor draws the moved hole before the customer reaches for the key, as the running
    // program does between the drag and the key: that drawing is not the command's time.
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    switch (stage) {
      case TStage::Analyze:
        // What Job | Analyze runs, without its windows.
        validator->Validate(memNormal, false);
        validator->Validate(memAnalyze, false);
        break;
      case TStage::Facts: {
        TPartProperties facts;
        part.ComputeProperties(nullptr, facts, false, false);
        benchmark::DoNotOptimize(facts);
        break;
      }
      case TStage::Price:
        job.GetMultipleFabsManager()->RunPlanCalculation(true);
        break;
    }
    total += std::chrono::duration<double>(Clock::now() - start).count();
    part.GetProgress().Hide();
  }
  SetPartSolidBuilder(installed);
  // The plans of the last run: those priced without errors, else the first one's error.
  if (stage == TStage::Price) {
    CJobPlans& plans = job.GetMultipleFabsManager()->GetPlans();
    int good = 0;
    for (std::int32_t i = 0; i < plans.GetBestPlansCount(); ++i)
      if (CManufacturingPlan* plan = plans.GetBestPlan(i); plan != nullptr && !plan->HasErrors()) ++good;
    state.counters["plans"] = good;
    if (good == 0) {
      CManufacturingPlan* first = plans.GetBestPlansCount() > 0 ? plans.GetBestPlan(0) : nullptr;
      error = first != nullptr ? std::string(first->GetErrorSingleLineMessage()) : "no plan at all";
    }
  }
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["solid_ms"] = solidTime.Seconds * 1e3 / runs;
  state.counters["rest_ms"] = (total - solidTime.Seconds) * 1e3 / runs;
  state.counters["builds"] = solidTime.Builds / runs;
  state.SetComplexityN(n);
  if (!error.empty()) {
    // The library keeps the text, not a copy.
    static std::string said;
    said = "no plan was priced: " + error;
    std::fprintf(stderr, "%s\n", said.c_str());
    state.SkipWithError(said.c_str());
  }
  Vellworks->SetModified(false);
  MainForm->NewDesign();
}

void BM_PlateAnalyze(benchmark::State& state) { Run(state, TDesign::Plate, TStage::Analyze); }
void BM_PlateFacts(benchmark::State& state) { Run(state, TDesign::Plate, TStage::Facts); }
void BM_PlatePrice(benchmark::State& state) { Run(state, TDesign::Plate, TStage::Price); }
void BM_BlockAnalyze(benchmark::State& state) { Run(state, TDesign::Block, TStage::Analyze); }
void BM_BlockFacts(benchmark::State& state) { Run(state, TDesign::Block, TStage::Facts); }
void BM_BlockPrice(benchmark::State& state) { Run(state, TDesign::Block, TStage::Price); }

#define PERFORATED_BENCHMARK(name)                                                                      \
  BENCHMARK(name)->Arg(100)->Arg(1000)->Arg(3000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime() \
      ->Complexity(benchmark::oNLogN)
PERFORATED_BENCHMARK(BM_PlateAnalyze);
PERFORATED_BENCHMARK(BM_PlateFacts);
PERFORATED_BENCHMARK(BM_PlatePrice);
PERFORATED_BENCHMARK(BM_BlockAnalyze);
PERFORATED_BENCHMARK(BM_BlockFacts);
PERFORATED_BENCHMARK(BM_BlockPrice);

}  // namespace

int main(int argc, char** argv) { return bench_start::RunInProgram(argc, argv, Scratch()); }
