// The machine owner, constants, part and job an expert benchmark runs on: a shop without
// fabricators, processes or materials.
#pragma once

#include <map>
#include <vector>

#include "drawing/collection.h"
#include "experts/expert_services.h"
#include "foundation/progress.h"
#include "machines/machine_constants.h"
#include "machines/machine_owner.h"

namespace bench_experts {

// Constants kept in memory for a machine under test. The section is only remembered and plays no
// part in the lookup, so one name added under two sections shares a single value.
class BenchConstants : public IMachineConstants {
public:
  void SetSection(const AnsiString& section) override { Section = section; }
  AnsiString GetSection() override { return Section; }
  // Keeps the name and the value and drops the rest. Adding a name again overwrites it, so the
  // last value wins.
  void AddConst(const AnsiString& name, const AnsiString&, const AnsiString&, const AnsiString&, double value,
                std::uint8_t, const AnsiString&, bool, bool) override {
    Values[name] = value;
  }
  // operator[] inserts a missing name with 0.0, so reading a constant that was not added gives 0
  // and also changes the map.
  double GetRealConst(const AnsiString& name) override { return Values[name]; }
  // The cast cuts towards zero: 2.9 gives 2 and -2.9 gives -2. The stored value must fit 32 bits.
  std::int32_t GetIntConst(const AnsiString& name) override { return static_cast<std::int32_t>(Values[name]); }
  AnsiString Section;
  std::map<AnsiString, double> Values;
};

// A shop without fabricators, processes or materials: the design level needs none. The part's
// thickness is the one given.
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
  // A count of zero keeps a loop over the processes from reaching GetUsedProcess, which has only
  // null to give. The part machines follow the same pattern.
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
  // Stays -1 whatever was set, since the setter discards its argument.
  std::int32_t GetMachineMaterialCode() override { return -1; }
  void SetMachineMaterialCode(std::int32_t) override {}
  double GetPartThickness() override { return Thickness; }
  // Borrowed, not deleted here. It is null until the creator of the shop sets it, and GetDesign
  // passes that null on.
  CCollectionDrawingContainer* Design = nullptr;
  double Thickness = 0.0;
};

// One drawing stands for the design, the manufacturing drawing and the 3D drawing, so a change
// made through one getter shows through the other two.
class BenchPart : public IExpertPart {
public:
  CCollectionDrawingContainer* GetDesign() override { return Design; }
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  CCollectionDrawingContainer* Get3DDrawing() override { return Design; }
  C2DEditor* GetEditor() override { return nullptr; }
  CProgressManager* GetProgressManager() override { return &Progress; }
  // The flag makes no difference. The reference is to the part's own list, so it must not outlive
  // the part.
  const TPartDataList& Get3DModel(bool) override { return Pieces; }
  // Fixed at 3 and independent of BenchOwner's Thickness, which starts at 0.
  double GetThickness() override { return 3; }
  CCollectionDrawingContainer* Design = nullptr;
  CProgressManager Progress;
  TPartDataList Pieces;
};

// Holds its part by value, so the pointer from GetPart lasts as long as the job does.
class BenchJob : public IExpertJob {
public:
  IExpertPart* GetPart() override { return &Part; }
  IExpertValidator* GetValidator() override { return nullptr; }
  // Emptying the caller's list makes the answer "no records" even when the list still holds those
  // of an earlier call.
  void GetSFRsForProcess(TManufacturingProcess*, std::vector<IExpertFabRecord*>& records) override { records.clear(); }
  std::uint8_t GetOrderType() override { return 0; }
  BenchPart Part;
};

}  // namespace bench_experts
