// The base of every machine kind: the hub that ties one manufacturing process to its type
// code, its named constants and fabricator records, the part and job it works for, the
// single-fab record it is pricing, its companions and its settings block in the design file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/machine_services.h"
#include "foundation/common.h"
#include "foundation/streams.h"
#include "foundation/types.h"
#include "machines/machine_companions.h"
#include "machines/machine_specification.h"
#include "machines/machine_types.h"

class CCollectionDrawingContainer;
class CDrawingPrim;
class CInfoRE;
class IFabInfoComposer;
class CMachinePropertiesManager;
class CMachineSimulator;
class IMachineConstants;
class IMachineOwner;
class IMachineProperties;
class ISingleFabRecord;
class TFabricatorProperties;
class TRawMaterial;
class TShapedMaterial;
struct TFinishingMethod;

// The pricing switches the price calculators read, in their stored order.
struct TCalculatorOptions {
  // How the material used is measured; 1 = umctPerOuterRegionsArea.
  std::uint8_t UsedMaterialCalculationType = 0;
  bool PriceSetupJob = true;          // the once-per-job engineering step
  bool PriceDesignComplexity = true;  // the design-complexity step
  bool ProcessFlag = true;            // kept, read by no step; the fixed-punch run clears it
  bool ReuseCachedPrice = true;
  bool AddInspectLine = true;
  bool PriceInspection = true;
  bool PriceRejection = true;
  bool AddFabricatorProfit = true;
  bool ToolMaterialFlag = true;  // kept, read by no step; the extrusion machines clear it
};

inline constexpr std::uint8_t umctPerOuterRegionsArea = 1;

struct TMachineOptions {
  TCalculatorOptions Calculator;
  // Copied into the machine expert when it is made.
  std::array<bool, 5> Expert{false, true, false, false, false};
};

class CMachineTool;

// One manufacturing process of a part: the machine that performs it, or for the finisher one
// of its finishing methods. The shop's catalogue of processes owns them (the part's processes
// manager); the part's used list and the machines point into it.
struct TManufacturingProcess {
  bool IsDefined() const { return MT != nullptr; }

  CMachineTool* MT = nullptr;
  AnsiString Name;
  // The finishing method of a finisher process (finishing_methods.h); null for other machines.
  const TFinishingMethod* FinProcessID = nullptr;
};

// The answer of the validity check: when not ok, what is wrong and how to correct it.
struct TMachineInvolvingParams {
  CMachineTool* Machine = nullptr;
  bool Ok = true;
  AnsiString ErrorText;
  AnsiString CorrectionText;
};

struct TUserCorrectionDef {
  CDrawingPrim* Primitive = nullptr;  // compared only, never followed
  double Value = 0;
};

// The automatic corrections the user accepted, so that the same one is not offered again.
class CUserCorrectionsManager {
public:
  // Nothing when the pair is recorded already.
  void Add(CDrawingPrim* primitive, double value);
  // A record of the same primitive whose value is within 1e-9.
  bool IsCorrected(CDrawingPrim* primitive, double value) const;
  void Clear() { Items.clear(); }
  int GetCount() const { return static_cast<int>(Items.size()); }

private:
  std::vector<TUserCorrectionDef> Items;
};

class CMachineTool : public CLineMachine {
public:
  CMachineTool(IMachineOwner& owner, std::int32_t mti);
  ~CMachineTool() override;
  CMachineTool(const CMachineTool&) = delete;
  CMachineTool& operator=(const CMachineTool&) = delete;

  // The construction steps that need the kind's own operations (appropriate column, constants,
  // fabricator records, InitState; fabrication machines also Prepare, composites make their
  // halves). NewMachine runs it right after the constructors.
  virtual void AfterConstruction();

  // ---- named constants
  // The constants manager with its section set to FConstantsSection.
  IMachineConstants* GetConstantsManager();
  double GetRealConstant(const AnsiString& name);
  std::int32_t GetIntConstant(const AnsiString& name);
  // Registers one real constant in the machine's manager.
  void AddConstant(const AnsiString& key, const AnsiString& group, const AnsiString& caption,
                   const AnsiString& unit, const AnsiString& description, double defaultValue);

  // ---- binding to a single-fab record
  // The fabricator machine of the bound record; null when none is bound.
  IMachineProperties* AnyMachineProperties();
  ISingleFabRecord* GetSFR() const { return FSFR; }
  void SetSFR(ISingleFabRecord* record) { FSFR = record; }
  TManufacturingProcess* GetMfgProcess() const { return FMfgProcess; }
  void SetMfgProcess(TManufacturingProcess* process) { FMfgProcess = process; }

  // The part's current stock record.
  TShapedMaterial* ShapedMaterial();
  // GetInvolvingParams' ok flag.
  bool IsValid();

  IMachineOwner& GetOwner() const { return *FOwner; }
  std::int32_t GetMTI() const { return FMTI; }
  CMachineTool* GetCompositeMachine() const { return FCompositeMachine; }
  void SetCompositeMachine(CMachineTool* composite) { FCompositeMachine = composite; }
  CMachinePropertiesManager& GetPropertiesManager() const { return *FPropertiesManager; }
  CUserCorrectionsManager& GetCorrectionsManager() const { return *FCorrectionsManager; }
  bool IsPriceFileLoaded() const { return FPriceFileLoaded; }
  bool Is2DMode() const { return F2DMode; }

  // ---- the machine's operations
  virtual TMachineToolTypes GetMTT();
  virtual AnsiString GetName();
  AnsiString GetDisplayName() override;
  // The name Line | Machine lists the machine under: a run's or a tool's is its composite's.
  AnsiString GetListedName();
  virtual AnsiString GetProcessName();
  virtual AnsiString GetProcessParticiple();
  virtual void InitAppropriateColumn();
  // The property panel, made on first use; null for a kind without one.
  virtual IMachineControlsForm* GetControlsForm();
  virtual void Set2DMode(bool value);
  virtual TRawMaterial* GetRawMaterial();
  virtual void AddConstants();
  virtual TMachineInvolvingParams GetInvolvingParams();
  // The job's quantity, and it with the extra parts for rejects (or the priced quantity while
  // one is set).
  virtual std::int32_t GetQuantity();
  virtual void SetQuantity(std::int32_t quantity);
  virtual std::int32_t GetTotalQuantity();
  // The count a price calculation prices in place of the job's quantity with its rejects, for
  // the calculation's duration (the sheets a forming run forms); -1, the default, prices the
  // job's. The job, its modified mark and its price state are never touched.
  void SetPricedQuantity(std::int32_t quantity) { FPricedQuantity = quantity; }
  std::int32_t GetPricedQuantity() const { return FPricedQuantity; }
  virtual double GetComplexityFactor();
  virtual void MaterialChanged();
  virtual void OnAddedToPart();
  // Resets the machine's settings for a new design.
  virtual void Prepare();
  virtual void InitState();
  // The machine's settings block of the design file. Loading answers the stop flag: true ends
  // the part's list of machines (a block cut short by the end of the stream answers true).
  virtual void SaveToStream(TStream& stream);
  virtual bool LoadFromStream(TStream& stream);
  virtual AnsiString GetPlanningCaption();
  virtual AnsiString GetMonitoringCaption();
  virtual AnsiString GetMachiningCaption();
  virtual AnsiString GetMachiningNote();
  virtual std::int32_t GetRejectsCount(std::int32_t quantity);
  // What the rejection share of the price file is multiplied by for this kind.
  virtual double GetRejectionMultiplier() { return 1.0; }
  virtual std::unique_ptr<IMachineExpert> CreateExpert();
  // The expert, made on first use; every hand-out resets its error and points it at the
  // design (2D mode) or the part's manufacturing copy. Null for a kind without one.
  virtual IMachineExpert* GetExpert();
  virtual void UpdateDerivedData();
  virtual void AddProgressSteps(CProgressManager& progress);
  virtual void AddValidationProgress(CProgressManager& progress, std::uint8_t mode);
  // One tool change, in minutes, at the bound fabricator machine.
  virtual double GetToolChangeMinutes();
  virtual std::unique_ptr<IMachinePriceCalculator> CreatePriceCalculator();
  virtual IMachinePriceCalculator* GetPriceCalculator();
  virtual std::unique_ptr<IOperationAssigner> CreateOperationAssigner();
  virtual IOperationAssigner* GetOperationAssigner();
  // Runs a fresh assigner once and frees it, also when it fails; false for a kind without one.
  virtual bool AssignOperations(std::int32_t argument);
  virtual void CorrectInvolvingParams();
  virtual bool HasLines();
  virtual bool IsRawMaterialAppropriate(TRawMaterial* material);
  virtual bool IsRawMaterialAvailable(TRawMaterial* material);
  virtual bool IsFabricatorAcceptable(TFabricatorProperties* fabricator);
  // Whether the machine is a sheet-cutting machine or a mill (the kinds of those subsystems
  // answer true); the fabricators ask it of the machines they may use.
  virtual bool IsSheetMachineOrMill() { return false; }
  // Whether the machine is a sheet-cutting machine (the kinds of that subsystem answer true).
  virtual bool IsSheetMachine() { return false; }
  // Whether this machine (or its composite) is the part's first machine that is not a null
  // machine.
  virtual bool IsFirstMachine();
  virtual AnsiString GetPartUnitText();
  virtual AnsiString GetPartUnitNote();
  // The kind's simulator (kept by the kind); null in the base.
  virtual CMachineSimulator* CreateSimulator();
  // The part is about to free one of its working copies of the design (the design changed, or
  // the part is reset): whatever the machine keeps that points into the copy goes now, before
  // the copy does. The part tells every machine of the shop, used or not. Nothing in the base.
  virtual void ForgetDesignCopy(const CCollectionDrawingContainer& /*copy*/) {}
  // The decimal ID of the record's fabricator machine.
  virtual AnsiString GetMachineText(ISingleFabRecord* record);
  virtual AnsiString GetFabMachineName(ISingleFabRecord* record);
  // Whether the machine performs the process for the record: the base asks whether the record's
  // machine is the process's machine. check asks for the kind's further tests too (the mill's
  // look at the other records of the mill process, which ask without it).
  virtual bool IsMachineOfSFR(ISingleFabRecord* record, TManufacturingProcess* process, bool check);
  // Whether two processes of this machine are the same one; both must belong to the machine.
  // The base answers true; the finisher compares the finishing methods.
  virtual bool AreProcessesEqual(TManufacturingProcess* first, TManufacturingProcess* second);
  // Appends the machine to the part's processes; false when the part uses its code already.
  virtual bool AddToPart();
  // Appends the processes the machine offers to the list: the base one with the machine and its
  // name; the finisher one per finishing method.
  virtual void AddManufacturingProcess(std::vector<std::unique_ptr<TManufacturingProcess>>& processes);
  virtual void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose);
  virtual void GetTechFields(std::vector<TTechFieldDef>& fields);

  // ---- what the machine costs and what it tells the fabricator (costing_texts.cpp)
  // Prices the bound single-fab record with the price calculator; 0 without one. In the job's
  // information mode it writes a node of the pricing-information tree; while a fabricator-info
  // composer exists, the record's entry of the fabricator information.
  virtual double CalculatePrice(std::uint8_t mode);
  // The lines of one price component in the fabricator information; false when the generic
  // line is to be written instead (the base writes setup and run for component 5).
  virtual bool WriteFabInfoComponent(std::int32_t componentId);
  // "<n> requested + <r> reject" when the quantity brings rejects, else empty.
  virtual AnsiString GetRejectsText();
  // The process's row and its specification rows in the pricing-information tree.
  virtual void AddInfoHeader();
  virtual void AddSpecsToInfo();
  // The process name in bold, then the fabricator-information specification lines (which go
  // into the composer's view, the one the composer passes).
  virtual void WriteFabInstructions(CInfoRE& richText);
  virtual void WriteFabNotes(IFabInfoComposer& composer);
  // The fabricator-information specification lines into the view.
  virtual void WriteSpecLines(CInfoRE& richText);
  // A line of the composer's view; only while the fabricator information is composed.
  void AddFabInfoLine(const AnsiString& text);
  // The bound record's entry: its component line and, when that belongs to the text, the lines
  // of its price components and a closing "======".
  void ComposeFabInfo(IFabInfoComposer& composer);
  void ComposeFabInfoComponents(IFabInfoComposer& composer);

  // ---- what the drawing model asks of a machine
  CMachineParams* CreateDefaultLineParams() override;
  bool IsFabricationMachine() override { return false; }
  // The colour the shop's colour table holds under the machine's name; black without one.
  TColorRef GetColor() override;
  AnsiString GetLineDescription(CMachineDrawingPrim*) override { return AnsiString(); }
  CLineMachine* GetToolMachine() override { return nullptr; }

  // ---- settings the kinds give in their constructors (read by other subsystems)
  TMachineOptions MachineOptions;
  bool FPriceStockSawing = false;
  TViewEnum FView = vTop;
  AnsiString FConstantsSection;
  std::uint8_t FMinAccessLevel = 1;
  bool FCalculatorFlag = true;  // read by the CNC punch's price calculator
  bool FCheckStandardThickness = true;
  bool FNotMainMachine = false;
  bool FUnbindAfterUse = true;
  bool VisibleInUI = true;
  bool FHasSpecifications = false;
  AnsiString FAppropriateColumn;

protected:
  // Registers the colour of the item name (a kind's FName, or the names of the comment lines)
  // in the shop's colour table with its default colour, current and default alike; a second
  // registration of a name changes nothing. A name without a default colour is an internal
  // error.
  void RegisterColor(const AnsiString& name);

  IMachineOwner* FOwner;
  CMachineTool* FCompositeMachine = nullptr;
  bool FPriceFileLoaded = false;
  TMachineToolTypes FMTT = mtUndefined;
  std::int32_t FMTI;
  AnsiString FName;
  bool F2DMode = false;
  ISingleFabRecord* FSFR = nullptr;
  TManufacturingProcess* FMfgProcess = nullptr;

  // The kind's companions; an empty factory means the kind has none.
  TExpertFactory FExpertClass;
  TPriceCalculatorFactory FPriceCalculatorClass;
  TControlsFormFactory FControlsFormClass;
  TOperationAssignerFactory FOperationAssignerClass;

private:
  std::int32_t FPricedQuantity = -1;
  std::unique_ptr<IMachinePriceCalculator> FPriceCalculator;
  std::unique_ptr<IMachineExpert> FExpert;
  std::unique_ptr<IOperationAssigner> FOperationAssigner;
  std::unique_ptr<CMachinePropertiesManager> FPropertiesManager;
  std::unique_ptr<IMachineConstants> FConstantsManager;
  std::unique_ptr<CUserCorrectionsManager> FCorrectionsManager;
  IMachineControlsForm* FControlsForm = nullptr;  // owned by the application
};

// Makes a machine of a kind and completes its construction.
template <class T, class... Args>
std::unique_ptr<T> NewMachine(Args&&... args) {
  auto machine = std::make_unique<T>(std::forward<Args>(args)...);
  machine->AfterConstruction();
  return machine;
}

// A machine's display name as Line | Machine lists it: a composite is named after its run
// ("Vacuum Mold Run"), listed without the " Run" ("Vacuum Mold").
AnsiString ListedMachineName(const AnsiString& displayName);
