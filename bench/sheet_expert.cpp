// The sheet expert's own checks on a router plate with n square holes on a grid, none of them
// narrow or too close: circle and arc sizes, the narrow places (a Voronoi thickness per hole,
// measured anew in every run) and the distances between regions (only neighbours are measured).
// Goal: 2,000 holes in under 200 ms, growing no faster than n log n from 200 to 2,000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "experts/expert_services.h"
#include "foundation/app_info.h"
#include "foundation/progress.h"
#include "machines/machine_constants.h"
#include "machines/machine_owner.h"
#include "sheet/router_cnc.h"
#include "sheet/sheet_expert.h"
#include "sheet/sheet_params.h"

namespace {

class BenchConstants : public IMachineConstants {
public:
  void SetSection(const AnsiString& section) override { Section = section; }
  AnsiString GetSection() override { return Section; }
  void AddConst(const AnsiString& name, const AnsiString&, const AnsiString&, const AnsiString&, double value,
                std::uint8_t, const AnsiString&, bool, bool) override {
    Values[name] = value;
  }
  double GetRealConst(const AnsiString& name) override { return Values[name]; }
  std::int32_t GetIntConst(const AnsiString& name) override { return static_cast<std::int32_t>(Values[name]); }
  AnsiString Section;
  std::map<AnsiString, double> Values;
};

// A shop of 3 mm sheet without fabricators, processes or materials.
class BenchOwner : public IMachineOwner {
public:
  bool IsPriceFileValid() override { return true; }
  CMachineColorsManager* GetMachineColors() override { return nullptr; }
  IFabricatorRecords* GetFabricatorRecords() override { return nullptr; }
  void MarkDesignModified() override {}
  CMachineTool* MachineToolByMTT(std::uint8_t) override { return nullptr; }
  std::int32_t GetJobQuantity() override { return 1; }
  void SetJobQuantity(std::int32_t) override {}
  AnsiString GetJobTitle() override { return AnsiString(); }
  bool GetJobInfoMode() override { return false; }
  IPricingInfo* GetPricingInfo() override { return nullptr; }
  int GetPartMachinesCount() override { return 0; }
  CMachineTool* GetPartMachine(int) override { return nullptr; }
  void AddPartMachine(CMachineTool*, int, bool) override {}
  int GetUsedProcessesCount() override { return 0; }
  TManufacturingProcess* GetUsedProcess(int) override { return nullptr; }
  void AddUsedProcess(CMachineTool*, int) override {}
  void InsertUsedProcess(TManufacturingProcess*, int) override {}
  TManufacturingProcess* RemoveUsedProcessAt(int) override { return nullptr; }
  void RemoveUnusedMachines() override {}
  void RemoveMachineByType(std::uint8_t) override {}
  bool UsesMachineType(std::uint8_t) override { return false; }
  CCollectionDrawingContainer* GetDesign() override { return Design; }
  C2DEditor* GetPartEditor() override { return nullptr; }
  C2DEditor* GetCollectionEditor(CCollectionDrawingContainer*) override { return nullptr; }
  CProgressManager* GetPartProgress() override { return nullptr; }
  TRawMaterial* GetRawMaterial() override { return nullptr; }
  TShapedMaterial* GetShapedMaterial() override { return nullptr; }
  TRawMaterial* FindRawMaterial(std::int32_t) override { return nullptr; }
  std::int32_t GetMachineMaterialCode() override { return -1; }
  void SetMachineMaterialCode(std::int32_t) override {}
  double GetPartThickness() override { return 3.0; }
  CCollectionDrawingContainer* Design = nullptr;
};

class BenchPart : public IExpertPart {
public:
  CCollectionDrawingContainer* GetDesign() override { return Design; }
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  CCollectionDrawingContainer* Get3DDrawing() override { return Design; }
  C2DEditor* GetEditor() override { return nullptr; }
  CProgressManager* GetProgressManager() override { return &Progress; }
  const TPartDataList& Get3DModel(bool) override { return Pieces; }
  double GetThickness() override { return 3; }
  CCollectionDrawingContainer* Design = nullptr;
  CProgressManager Progress;
  TPartDataList Pieces;
};

class BenchJob : public IExpertJob {
public:
  IExpertPart* GetPart() override { return &Part; }
  IExpertValidator* GetValidator() override { return nullptr; }
  void GetSFRsForProcess(TManufacturingProcess*, std::vector<IExpertFabRecord*>& records) override { records.clear(); }
  std::uint8_t GetOrderType() override { return 0; }
  BenchPart Part;
};

// The router with the punches' distances switched on, so that every check has work.
class CheckedRouter : public CRouterCNC {
public:
  using CRouterCNC::CRouterCNC;
  double GetMinInnerRegionDistance() override { return 3.0; }
  double GetMinBoundaryDistance() override { return 1.5; }
  double GetMinRadius() override { return 1.0; }
};

class SheetChecks : public CSheetExpert {
public:
  using CSheetExpert::CSheetExpert;
  // The three sheet checks as an analysis runs them, the kept thicknesses forgotten first.
  bool Run() {
    GetChecksCache().Clear();
    ResetError();
    FMode = memAnalyze;
    PrepareRun();
    bool ok = CheckCircleAndArcSizes();
    ok = CheckNarrowRegions() && ok;
    ok = CheckDistanceBetweenRegions() && ok;
    FinishRun();
    FMode = kNoExpertRun;
    return ok;
  }
};

// A router line with its sheet parameters, as the machine gives a new line.
CGraphic* RouterLine(CMachineDrawingContainer& view, CRouterCNC& router, double x0, double y0, double x1, double y1) {
  CGraphic* line = view.AddStraightForMachine(mtRouterCNC, true, x0, y0, x1, y1);
  if (auto* item = dynamic_cast<CMachineDrawingPrim*>(line)) item->ReplaceMachineParams(router.CreateDefaultLineParams(), true);
  return line;
}

// The plate and its holes: squares of 10 mm, 20 mm apart, on a grid as square as n allows.
void DrawPlate(CMachineDrawingContainer& view, CRouterCNC& router, int holes) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes))));
  const double size = columns * 20.0 + 20.0;
  auto rectangle = [&](double x0, double y0, double x1, double y1) {
    CGraphic* lines[] = {RouterLine(view, router, x0, y0, x1, y0), RouterLine(view, router, x1, y0, x1, y1),
                         RouterLine(view, router, x1, y1, x0, y1), RouterLine(view, router, x0, y1, x0, y0)};
    view.NewGroupFromItems(lines, 4)->SetLineMachineTool(mtRouterCNC);
  };
  rectangle(0, 0, size, size);
  for (int i = 0; i < holes; ++i) {
    const double x = 15.0 + (i % columns) * 20.0, y = 15.0 + (i / columns) * 20.0;
    rectangle(x, y, x + 10.0, y + 10.0);
  }
}

struct Setup {
  explicit Setup(int holes) {
    RegisterDrawingClasses();
    RegisterSheetParamsClass();
    previousFactory = SetMachineConstantsFactory([](const AnsiString&) { return std::make_unique<BenchConstants>(); });
    previousConstants = SetRealConstantSource([](const AnsiString&) { return 8.0; });
    for (int i = 0; i < 6; ++i) design.AddContainer();
    owner.Design = &design;
    job.Part.Design = &design;
    previousJob = SetExpertJob(&job);
    router = NewMachine<CheckedRouter>(owner, 27);
    DrawPlate(*dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0)), *router, holes);
    expert = std::make_unique<SheetChecks>(*router);
    expert->UseDesign();
  }
  ~Setup() {
    expert.reset();
    router.reset();
    SetExpertJob(previousJob);
    SetRealConstantSource(std::move(previousConstants));
    SetMachineConstantsFactory(std::move(previousFactory));
  }
  CMachineCollectionDrawingContainer design;
  BenchOwner owner;
  BenchJob job;
  IExpertJob* previousJob = nullptr;
  TMachineConstantsFactory previousFactory;
  TRealConstantSource previousConstants;
  std::unique_ptr<CheckedRouter> router;
  std::unique_ptr<SheetChecks> expert;
};

void SheetExpertChecks(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
  bool ok = true;
  for (auto _ : state) ok = setup.expert->Run() && ok;
  if (!ok) state.SkipWithError(setup.expert->GetExpertError()->FMessage.c_str());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(SheetExpertChecks)->Arg(200)->Arg(600)->Arg(2000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

}  // namespace
