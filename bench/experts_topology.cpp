// The common machine expert's design level on a sound plate of 2,000 lines: an outline of 1,000
// straights around 200 holes of 5 straights. The first run checks everything; a remembered run
// answers from the checks' results until they are forgotten.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "experts/common_expert.h"
#include "experts/expert_services.h"
#include "foundation/app_info.h"
#include "foundation/progress.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_constants.h"
#include "machines/machine_owner.h"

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

// A shop without fabricators, processes or materials: the design level needs none.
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
  CCollectionDrawingContainer* GetDesign() override { return nullptr; }
  C2DEditor* GetPartEditor() override { return nullptr; }
  C2DEditor* GetCollectionEditor(CCollectionDrawingContainer*) override { return nullptr; }
  CProgressManager* GetPartProgress() override { return nullptr; }
  TRawMaterial* GetRawMaterial() override { return nullptr; }
  TShapedMaterial* GetShapedMaterial() override { return nullptr; }
  TRawMaterial* FindRawMaterial(std::int32_t) override { return nullptr; }
  std::int32_t GetMachineMaterialCode() override { return -1; }
  void SetMachineMaterialCode(std::int32_t) override {}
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

class LaserMachine : public CRunFabricationMachine {
public:
  LaserMachine(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) { FMTT = mtLaserCutter; }
};

class DesignLevelExpert : public CExpert {
public:
  using CExpert::CExpert;
  bool RunDesignLevel() {
    FMode = memNormal;
    PrepareRun();
    const bool ok = RunLevel(elDesign);
    FMode = kNoExpertRun;
    return ok;
  }
};

// The plate's outline and holes, each a group of straights.
void DrawPlate(CMachineDrawingContainer& view) {
  constexpr std::uint8_t laser = mtLaserCutter;
  auto polygon = [&](double cx, double cy, double r, int sides) {
    std::vector<CGraphic*> lines;
    for (int i = 0; i < sides; ++i) {
      const double a0 = 2 * M_PI * i / sides, a1 = 2 * M_PI * (i + 1) / sides;
      lines.push_back(view.AddStraightForMachine(laser, true, cx + r * std::cos(a0), cy + r * std::sin(a0),
                                                 cx + r * std::cos(a1), cy + r * std::sin(a1)));
    }
    view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()))->SetLineMachineTool(laser);
  };
  polygon(0, 0, 1000, 1000);
  for (int i = 0; i < 200; ++i) polygon(-560 + (i % 15) * 80.0, -560 + (i / 15) * 80.0, 20, 5);
}

struct Setup {
  Setup() {
    RegisterDrawingClasses();
    previousFactory = SetMachineConstantsFactory([](const AnsiString&) { return std::make_unique<BenchConstants>(); });
    previousConstants = SetRealConstantSource([](const AnsiString&) { return 8.0; });
    for (int i = 0; i < 6; ++i) design.AddContainer();
    DrawPlate(*dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0)));
    job.Part.Design = &design;
    previousJob = SetExpertJob(&job);
    machine = NewMachine<LaserMachine>(owner, 8);
    expert = std::make_unique<DesignLevelExpert>(*machine);
    expert->UseDesign();
  }
  ~Setup() {
    expert.reset();
    machine.reset();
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
  std::unique_ptr<LaserMachine> machine;
  std::unique_ptr<DesignLevelExpert> expert;
};

void FirstRun(benchmark::State& state) {
  Setup setup;
  bool ok = true;
  for (auto _ : state) {
    setup.expert->ForgetCheckResults();
    ok = setup.expert->RunDesignLevel() && ok;
  }
  if (!ok) state.SkipWithError(setup.expert->GetExpertError()->FMessage.c_str());
}
BENCHMARK(FirstRun)->Unit(benchmark::kMillisecond);

void RememberedRun(benchmark::State& state) {
  Setup setup;
  bool ok = setup.expert->RunDesignLevel();
  for (auto _ : state) ok = setup.expert->RunDesignLevel() && ok;
  if (!ok) state.SkipWithError(setup.expert->GetExpertError()->FMessage.c_str());
}
BENCHMARK(RememberedRun)->Unit(benchmark::kMicrosecond);

}  // namespace
