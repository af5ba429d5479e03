// A single-fab record: one manufacturing process as one fabricator performs it on one of its
// machines (a fabricator machine of the price file, a fabricator's finishing offer, or the
// maker's own work). It is priced by binding it to its machine object and running the machine's
// price calculation, which fills the record's components and calculation values; the price is
// kept until the cache is cleared. Run-time records are the copies a price run prices, two per
// machine where the machine offers a faster rush service. The multiple-fabs manager makes and
// owns them (multiple_fabs_manager.h).
#pragma once

#include <cstdint>
#include <memory>

#include "experts/expert_services.h"
#include "foundation/types.h"
#include "pricing/cost_components.h"

class CMachineTool;
class CMultipleFabsManager;
class TExpertError;
class TFabricatorProperties;
class TMachineProperties;
struct TFinPricingRecord;
struct TManufacturingProcess;

// Price-file machine-type IDs of the records that are no fabricator machine.
inline constexpr std::uint8_t kFinisherMTI = 6;
inline constexpr std::uint8_t kMakerMTI = 255;
// The fabricator ID of the maker's own record.
inline constexpr std::int32_t kMakerFabID = -1;
// The mode of a full price calculation.
inline constexpr std::uint8_t kFullPriceCalculation = 2;

class CSingleFabRecord : public IExpertFabRecord {
public:
  // A record of a fabricator machine (null for none): its fabricator comes from the machine.
  CSingleFabRecord(CMultipleFabsManager* owner, TMachineProperties* machineProperties);
  // A record of an explicit fabricator (-1 the maker): the fabricator is looked up by the ID.
  CSingleFabRecord(CMultipleFabsManager* owner, std::int32_t fabID, TMachineProperties* machineProperties);
  // Deleted through the base from the owning lists: the destructor is virtual (ISingleFabRecord).
  ~CSingleFabRecord() override;
  CSingleFabRecord(const CSingleFabRecord&) = delete;
  CSingleFabRecord& operator=(const CSingleFabRecord&) = delete;

  // Back to the initial state: MTI 255, no margin, a new empty error, the calculation values 0,
  // no finishing offer, enabled.
  virtual void Init();
  // The same fabricator machine, fabricator and finishing offer.
  virtual bool IsSameAs(CSingleFabRecord* other);
  // Copies the error, the components, the identity, the margin, the values and the flags.
  virtual void Assign(CSingleFabRecord* source);

  CMultipleFabsManager* GetOwner() const { return FMultipleFabsManager; }
  // MachineProperties' MTI when there is one, else the record's own.
  std::uint8_t GetMachineTypeID() const;
  // The record's own when not 0, else the machine's fabricator, else 0.
  std::int32_t GetFabID() override;
  TFabricatorProperties* GetFabricatorProperties() override;
  // -1 without a fabricator.
  std::int32_t GetFabricatorCountryID() override;
  // The shop's machine object of the record's MTI; null when none.
  CMachineTool* GetMachineTool() override;
  bool HasRealFabricator() { return GetFabID() > 0; }
  // For a negative fabricator ID that number; otherwise what the machine object says (empty
  // without one).
  AnsiString GetMachineText() override;
  AnsiString GetMachineSubText();
  AnsiString GetFabricatorName();
  bool IsUsable();
  bool IsFinisher();
  // The machine object is a fabrication machine that makes no tools.
  bool IsPlainFabricationMachine();
  double GetRunTime() const { return MachiningTime - SetupTime; }
  double GetRunCost() const { return MachiningCost - SetupCost; }
  // The priced process of the record's machine (for the finisher, of its finishing offer); a
  // missing one is an internal error.
  TManufacturingProcess* FindManufacturingProcess();
  // The same, null when there is none; strict keeps the internal errors of a finisher process
  // without method or an offer-less finisher record.
  TManufacturingProcess* FindManufacturingProcessIfAny(bool strict = false);

  // Makes the record its machine's current record (true) or clears the machine's (false);
  // true only when the binding is new and the machine wants to be unbound after use.
  bool BindToMachineTool(bool bind) override;
  // The sum of the price components; the machine's full calculation runs once until the cache
  // is cleared. A record without a machine object prices to 0.
  double GetPrice();
  void ClearPriced() { Priced = false; }

  // ---- ISingleFabRecord
  IMachineProperties* GetMachineProperties() override;
  std::int32_t GetMachineID() override;
  TFinPricingRecord* GetFinishingOffer() override { return FPR; }
  bool IsRunTimeRecord() override { return false; }
  bool IsRush() override { return false; }
  double GetPreparationTime() override { return PreparationTime; }
  void SetPreparationTime(double hours) override { PreparationTime = hours; }
  double GetSetupTime() override { return SetupTime; }
  void SetSetupTime(double hours) override { SetupTime = hours; }
  double GetTotalTime() override { return MachiningTime; }
  void SetTotalTime(double hours) override { MachiningTime = hours; }
  double GetInspectionTime() override { return InspectionTime; }
  void SetInspectionTime(double hours) override { InspectionTime = hours; }
  double GetToolChangeTimePerPart() override { return ToolChangeTime; }
  void SetToolChangeTimePerPart(double hours) override { ToolChangeTime = hours; }
  double GetFaceChangeTimePerPart() override { return FaceChangeTime; }
  void SetFaceChangeTimePerPart(double hours) override { FaceChangeTime = hours; }
  double GetSetupCost() override { return SetupCost; }
  void SetSetupCost(double dollars) override { SetupCost = dollars; }
  double GetTotalCost() override { return MachiningCost; }
  void SetTotalCost(double dollars) override { MachiningCost = dollars; }
  // Only run-time records keep a profit percentage: 0 here, and setting one is an internal error.
  double GetFabricatorProfitPerc() override { return 0.0; }
  void SetFabricatorProfitPerc(double percent) override;
  CPriceComponentsManager& GetPriceComponentsManager() override { return PriceComponentsManager; }
  CTimeComponentsManager& GetTimeComponentsManager() override { return TimeComponentsManager; }
  std::int32_t GetPriceComponentsCount() override { return PriceComponentsManager.GetCount(); }
  TPriceComponentLine GetPriceComponent(std::int32_t index) override;
  TExpertError& GetExpertError() override { return *ExpertError; }

  TMachineProperties* MachineProperties;  // not owned; null for finishing offers and the maker
  TFabricatorProperties* FFabricator = nullptr;  // not owned
  std::unique_ptr<TExpertError> ExpertError;
  CPriceComponentsManager PriceComponentsManager;
  CTimeComponentsManager TimeComponentsManager;
  std::uint8_t FMTI = kMakerMTI;
  double CoorMargin = 0.0;
  std::int32_t FFabID = 0;
  bool Priced = false;
  double PreparationTime = 0.0;
  double SecondValue = 0.0;  // the calculators' own, kept and copied here
  double SetupTime = 0.0;
  double MachiningTime = 0.0;  // setup included
  double InspectionTime = 0.0;
  // The change block: zeroed and copied as one.
  double FirstChangeValue = 0.0;
  double ToolChangeTime = 0.0;
  double FaceChangeTime = 0.0;
  double SetupCost = 0.0;
  double MachiningCost = 0.0;  // setup included
  bool Enabled = true;
  TFinPricingRecord* FPR = nullptr;  // the finisher's offer, not owned

private:
  void ZeroChangeBlock();

  CMultipleFabsManager* FMultipleFabsManager;
};

class CSingleFabRecordRT : public CSingleFabRecord {
public:
  // A copy of a record: its owner, fabricator and machine, then everything Assign copies. A
  // copy of a plain record starts without rush and profit.
  explicit CSingleFabRecordRT(CSingleFabRecord* source);
  CSingleFabRecordRT(CMultipleFabsManager* owner, std::int32_t fabID, TMachineProperties* machineProperties);

  void Init() override;
  // A run-time record must also match another run-time record's rush; a plain one passes on
  // the base test.
  bool IsSameAs(CSingleFabRecord* other) override;
  void Assign(CSingleFabRecord* source) override;

  bool IsRunTimeRecord() override { return true; }
  bool IsRush() override { return Rush; }
  double GetFabricatorProfitPerc() override { return FabricatorProfitPerc; }
  void SetFabricatorProfitPerc(double percent) override { FabricatorProfitPerc = percent; }

  bool Rush = false;
  double FabricatorProfitPerc = 0.0;
};
