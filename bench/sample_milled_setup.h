// The sample milled design as the benchmarks that plan it (millops_sample_plan.cpp) and sequence
// it (toolpaths_operation_sequencer.cpp) set it up: the tests' sample (tests/millops/support/
// sample_milled_design.h) drawn with the given copies of its features into a design of six views,
// the sample price file's catalogue, the planning steps and the toolpath geometry installed; and
// the planning run's facts of a part of aluminium (Brinell 95) on one fabricator machine, with an
// 8-tool changer (ID 9) or a manual one (ID 41), the mill's constants from the price file.
#pragma once

#include <memory>
#include <string>

#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_params.h"
#include "foundation/crypt_ini.h"
#include "jobs/fabricator_properties.h"
#include "mill/cut_tool_library.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/support/sample_milled_design.h"
#include "toolpaths/zone_builders.h"
#include "toolpaths/zone_measure.h"

class BenchAssigner : public CMillOperationAssigner {
public:
  BenchAssigner(const CCutToolLibrary& tools, TCryptIniFile& store, CCollectionDrawingContainer& design, bool manual)
      : CMillOperationAssigner(tools, &store, &design), Store(store), Machine(nullptr) {
    Machine.SetMachID(manual ? 41 : 9);
    Machine.SetIntProperty(61, manual ? 0 : 1);
    Machine.SetIntProperty(62, manual ? 1 : 8);
    Machine.SetIntProperty(63, 3);
    Machine.SetIntProperty(64, 1);
    Machine.SetFloatProperty(46, 2.5);
  }
  int MillEntryCount() override { return 1; }
  std::int32_t MillEntryId(int) override { return Machine.GetMachID(); }
  void SelectMillEntry(std::int32_t) override {}
  std::int32_t CurrentMillEntryId() override { return Machine.GetMachID(); }
  int CurrentMillEntryIndex() override { return 0; }
  void ListAbleMachines(std::vector<IMachineProperties*>& machines) override { machines = {&Machine}; }
  bool IsPartMilled() override { return true; }
  bool IsPartTurned() override { return false; }
  bool MillsAllSurfaces() override { return false; }
  bool MachinesPreCutSurfaces() override { return false; }
  bool GetStockSizes(double sizes[3]) override {
    sizes[0] = sizes[1] = sizes[2] = 0;
    return false;
  }
  std::uint8_t LastFaceIndex() override { return 0; }
  bool HasRawMaterial() override { return true; }
  double RawMaterialHardness() override { return 95.0; }
  std::int32_t RawMaterialCode() override { return 1; }
  bool NeedsClampingSurcharge() override { return false; }
  double MillConstant(const char* name) override { return Store.ReadReal("Mill", name, 0.0); }
  void BuildOperationSequence() override {}
  CProgressManager* Progress() override { return nullptr; }
  bool InDebugMode() override { return false; }

  TCryptIniFile& Store;
  TMachineProperties Machine;
};

inline CMachineParams* TapParams(double nominal, double pitch) {
  auto* params = new sample_design::CSampleTapParams();
  params->Thread.ThreadType = 1;
  params->Thread.NominalDiameter = nominal;
  params->Thread.Pitch = pitch;
  params->FullThread = 0;
  params->ThreadLength = sample_design::ThreadLengthOf(nominal);
  return params;
}

// A design of the given copies of the sample's features. The lines' operation sets are made by
// the maker installOperationParams installs (the mill's own by default).
struct TSampleDesign {
  explicit TSampleDesign(int copies, void (*installOperationParams)() = InstallMillOperationParams) {
    RegisterDrawingClasses();
    RegisterMachineParamClasses();
    RegisterMillParamsClass();
    installOperationParams();
    if (!IsComponentClassRegistered("CTapParams"))
      RegisterComponentClass("CTapParams", "CMachineParams",
                             [](TComponent* owner) { return new sample_design::CSampleTapParams(owner); });
    SetZoneToolpathBuilders(ToolpathZoneBuilders());
    SetZoneToolpathMeasurer(MeasureZoneToolpath);
    InstallWallPlanningSteps();
    InstallMillFeaturePlanners();
    InstallEntryPlanningSteps();
    for (int i = 0; i < 6; ++i) design.AddContainer();
    sample_design::DrawSampleMilledDesign(design, TapParams, copies);
    library = std::make_unique<CCutToolLibrary>(store);
    top = GetMachineView(design, 0);
    features = top->GetRegionCount(0);
  }
  ~TSampleDesign() {
    design.Clear();
    store.DiscardChanges();
  }
  TSampleDesign(const TSampleDesign&) = delete;
  TSampleDesign& operator=(const TSampleDesign&) = delete;

  TCryptIniFile store{std::string(TESS_DATA_DIR) + "/price/zov.dat", false,
                      DefaultPriceKeyFiles(std::string(TESS_DATA_DIR) + "/price")};
  CMachineCollectionDrawingContainer design;
  std::unique_ptr<CCutToolLibrary> library;
  CMachineDrawingContainer* top = nullptr;
  int features = 0;
};
