// The sample milled design (millops/support/sample_milled_design.h) drawn with a number of copies
// of its features and planned as the program plans it: the planning steps and the toolpath
// geometry start-up installs, the sample price file's catalogue and mill constants, a part of
// aluminium (Brinell 95) on one fabricator machine with an 8-tool changer or a manual one. The
// benchmark of the planning and the test that pins the plan's zones share it.
//
// DumpZones writes every zone of every planned line of the design as text, exactly: each field in
// hexadecimal floating point, the zone's own record bytes, and the line's planner error. Two
// plans dump the same text only when they made the same zones.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_params.h"
#include "foundation/crypt_ini.h"
#include "foundation/streams.h"
#include "jobs/fabricator_properties.h"
#include "mill/cut_tool_library.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/support/sample_milled_design.h"
#include "millops/treatment_zone.h"
#include "toolpaths/zone_builders.h"
#include "toolpaths/zone_measure.h"

namespace sample_plan {

// The run's facts of a part of aluminium (Brinell 95) on one fabricator machine, the mill's
// constants from the price file.
class CSampleAssigner : public CMillOperationAssigner {
public:
  CSampleAssigner(const CCutToolLibrary& tools, TCryptIniFile& store, CCollectionDrawingContainer& design, bool manual)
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

// The toolpath geometry and the planning steps start-up installs, for as long as a test lives;
// what they replaced is given back when it ends.
class ScopedMillPlanning {
public:
  ScopedMillPlanning()
      : builders_(SetZoneToolpathBuilders(ToolpathZoneBuilders())),
        measurer_(SetZoneToolpathMeasurer(MeasureZoneToolpath)),
        steps_(GetMillPlanningSteps()) {
    InstallWallPlanningSteps();
    InstallMillFeaturePlanners();
    InstallEntryPlanningSteps();
  }
  ~ScopedMillPlanning() {
    SetMillPlanningSteps(steps_);
    SetZoneToolpathMeasurer(measurer_);
    SetZoneToolpathBuilders(builders_);
  }
  ScopedMillPlanning(const ScopedMillPlanning&) = delete;
  ScopedMillPlanning& operator=(const ScopedMillPlanning&) = delete;

private:
  TZoneToolpathBuilders builders_;
  TZoneToolpathMeasurer measurer_;
  TMillPlanningSteps steps_;
};

// The classes the design streams and the planning steps and toolpath geometry start-up installs
// (the caller keeps what it replaces when it must give it back).
inline void InstallSamplePlanning() {
  RegisterDrawingClasses();
  RegisterMachineParamClasses();
  RegisterMillParamsClass();
  InstallMillOperationParams();
  if (!IsComponentClassRegistered("CTapParams"))
    RegisterComponentClass("CTapParams", "CMachineParams",
                           [](TComponent* owner) { return new sample_design::CSampleTapParams(owner); });
  SetZoneToolpathBuilders(ToolpathZoneBuilders());
  SetZoneToolpathMeasurer(MeasureZoneToolpath);
  InstallWallPlanningSteps();
  InstallMillFeaturePlanners();
  InstallEntryPlanningSteps();
}

// The design with the copies of the sample's features, the price file and its catalogue.
struct TSampleDesign {
  explicit TSampleDesign(int copies) {
    for (int i = 0; i < 6; ++i) Design.AddContainer();
    sample_design::DrawSampleMilledDesign(Design, TapParams, copies);
    Library = std::make_unique<CCutToolLibrary>(Store);
    Top = GetMachineView(Design, 0);
    Features = Top->GetRegionCount(0);
  }
  ~TSampleDesign() {
    Design.Clear();
    Store.DiscardChanges();
  }
  TSampleDesign(const TSampleDesign&) = delete;
  TSampleDesign& operator=(const TSampleDesign&) = delete;

  // One planning run for the machine; true when it reported no error.
  bool Plan(bool manual) {
    CSampleAssigner assigner(*Library, Store, Design, manual);
    assigner.Assign(0);
    return !assigner.FErrorReported;
  }

  TCryptIniFile Store{std::string(TESS_DATA_DIR) + "/price/zov.dat", false,
                      DefaultPriceKeyFiles(std::string(TESS_DATA_DIR) + "/price")};
  CMachineCollectionDrawingContainer Design;
  std::unique_ptr<CCutToolLibrary> Library;
  CMachineDrawingContainer* Top = nullptr;
  int Features = 0;
};

namespace detail {
inline void Hex(std::string& out, double value) {
  char text[64];
  std::snprintf(text, sizeof text, " %a", value);
  out += text;
}
inline void Int(std::string& out, long long value) { out += ' ' + std::to_string(value); }
}  // namespace detail

// Every zone of the mill lines (type 0) of every view: "R view line error" per planned line, then
// "Z" per zone with its fields and its record's bytes.
inline std::string DumpZones(CCollectionDrawingContainer& design) {
  std::string out;
  for (int v = 0; v < design.GetCount(); ++v) {
    CMachineDrawingContainer* view = GetMachineView(design, v);
    if (view == nullptr) continue;
    const int count = view->GetRegionCount(0);
    for (int i = 0; i < count; ++i) {
      CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(view->GetRegion(0, i));
      if (ops == nullptr) continue;
      out += "R";
      detail::Int(out, v);
      detail::Int(out, i);
      out += " [" + std::string(ops->GetPlannerError()) + "]\n";
      for (int z = 0; z < ops->GetZoneCount(); ++z) {
        CBaseTreatmentZone* zone = ops->GetZoneAt(z);
        out += "Z " + std::string(zone->GetName());
        detail::Int(out, zone->GetOperationKind());
        detail::Int(out, zone->ToolInHolder);
        detail::Int(out, zone->Tool.Code);
        detail::Int(out, zone->Layer);
        detail::Int(out, zone->LayerCount);
        detail::Int(out, zone->PassFlags);
        detail::Int(out, zone->NoCorrection);
        for (double value : {zone->Tool.Diameter, zone->MaxToolDiameter, zone->TopZ, zone->ZoneHeight,
                             zone->ZonePerimeter, zone->OutlineOffset, zone->StartPoint[0], zone->StartPoint[1],
                             zone->EndPoint[0], zone->EndPoint[1], zone->ToolpathLength, zone->SlewXYLength,
                             zone->SlewZLength, zone->WorkZLength})
          detail::Hex(out, value);
        if (zone->Levels != nullptr)
          for (double* level : *zone->Levels) detail::Hex(out, *level);
        out += " [" + std::string(zone->Comment) + "|" + std::string(zone->CorrectionText) + "]";
        out += '\n';
      }
      TMemoryStream record;
      ops->SaveToStream(&record);
      static const char* const kDigits = "0123456789abcdef";
      out += "B ";
      for (std::uint8_t byte : record.TakeBytes()) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace sample_plan
