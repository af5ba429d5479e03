// The price calculator of a machine: one template of steps through which every machine kind
// prices one manufacturing process of the part at the fabricator machine of the single-fab record
// bound to the machine. Each step files its result as a numbered price component and a time
// component of the record, and writes its explanation into the job's cost breakdown while the
// job's information mode is on. The machine kinds plug in by overriding the virtual operations
// (run time per part, pickups, elementary parts, hooks).
//
// What the calculators read of the job sits above pricing; they reach it through the interface
// declared here, which the job model implements. The bound record is the machine's single-fab
// record (ISingleFabRecord), of the run-time kind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/lists.h"
#include "foundation/types.h"
#include "machines/elementary_parts.h"
#include "machines/fabricator_records.h"
#include "machines/machine_companions.h"
#include "machines/part_facts.h"
#include "pricing/cost_components.h"
#include "pricing/price_calc_params.h"

class CCollectionDrawingContainer;
class CDrawingContainer;
class CDrawingPrim;
class CInfoCollection;
class CMachineTool;
class CMaterialShape;

// The numbered price components of the steps built here.
inline constexpr std::int32_t kPreparationComponentId = 3;
inline constexpr std::int32_t kMachiningComponentId = 5;
inline constexpr std::int32_t kInspectionComponentId = 6;
inline constexpr std::int32_t kRushSurchargeComponentId = 7;
inline constexpr std::int32_t kFabProfitComponentId = 8;
// The availability days are a time component only.
inline constexpr std::int32_t kAvailabilityComponentId = -1;

// What the calculators read of the job of the works object and of its part.
class IPricingJob {
public:
  virtual ~IPricingJob() = default;
  // Whether calculations explain themselves, and the breakdown they write into (null when the job
  // keeps none).
  virtual bool GetInfoMode() = 0;
  virtual CInfoCollection* GetInfoCollection() = 0;
  // The part's manufacturing copy of the design, made on first use; null without a design.
  virtual CCollectionDrawingContainer* GetManufacturingDrawing() = 0;
  // The separate pieces of the part's design (the closed outer regions of its Top view).
  virtual std::int32_t GetPiecesCount() = 0;
  // The design-complexity points of a design for a machine-tool type (254: every machine).
  virtual double GetProgrammingPoints(CCollectionDrawingContainer* design, std::uint8_t code) = 0;
  // Whether the part is bent: a sheet machine's inspected parts are then handled as pieces.
  virtual bool PartUsesBender() { return false; }
  // Whether the plan calculation is running: the calculators may keep what does not depend on
  // the fabricator meanwhile.
  virtual bool IsPlanCalculationRunning() { return false; }
  // The "CostDiscount" percentage of the part's tolerance.
  virtual double GetToleranceCostDiscount() { return 0.0; }
  // The part's main fabrication machine; null when it has none.
  virtual CMachineTool* GetMainFabricationMachine() { return nullptr; }
  // The facts of the part's drawing, the stock sizes from its outline.
  virtual void GetPartProperties(CCollectionDrawingContainer* drawing, TPartProperties& properties) {
    (void)drawing;
    properties = TPartProperties{};
  }
  // The part's pieces, one record each with its volume and the outline it stands for (owned by
  // the part and valid until its design changes); none without a part.
  virtual std::vector<const TPartProperties*> GetPieceRecords() { return {}; }
};

// The job a calculator works for, taken when the calculator is made; null while none is
// installed (the works object installs its job). Returns the one it replaces.
IPricingJob* SetPricingJob(IPricingJob* job);
IPricingJob* GetPricingJob();

// How often a part is picked up and moved precisely or roughly, and stacked.
struct TPickupCounts {
  std::int32_t Precise = 0;
  std::int32_t Imprecise = 0;
  std::int32_t Stackups = 0;
};

// The run time's companion figures: the second is the tool-change time per part (hours), the
// others are the machine kind's own.
using TRunTimeExtra = std::array<double, 3>;

// Calculation modes.
inline constexpr std::uint8_t cmPreliminary = 1;
inline constexpr std::uint8_t cmFull = 2;
inline constexpr std::uint8_t cmRequantify = 3;
inline constexpr std::uint8_t cmNoMachineSteps = 4;

class CPriceCalculator : public IMachinePriceCalculator {
public:
  using TEvent = std::function<void(CPriceCalculator& sender)>;

  explicit CPriceCalculator(CMachineTool& machine);
  ~CPriceCalculator() override;
  CPriceCalculator(const CPriceCalculator&) = delete;
  CPriceCalculator& operator=(const CPriceCalculator&) = delete;

  // The machine's entry: GetMfgCost, and the total of its result.
  double Calculate(std::uint8_t mode) override;

  // ---- the operations the machine kinds override, in their order
  virtual std::int32_t GetViewsWithLinesCount();
  // Hours per part; extra is filled in by the kinds that have such figures.
  virtual double CalcPartRunTime(TRunTimeExtra& extra);
  virtual std::int32_t GetRunPrecisePickups();
  virtual std::int32_t GetRunImprecisePickups();
  virtual std::int32_t GetPrecisePickups();
  virtual std::int32_t GetImprecisePickups();
  virtual std::int32_t GetInspectionImprecisePickups();
  virtual std::int32_t GetStackups();
  virtual TPickupCounts GetPickups(const TElementaryPart& part);
  // The handling during production and during inspection.
  virtual TPickupCounts GetRunPickups(const TElementaryPart& part);
  virtual TPickupCounts GetInspectionPickups(const TElementaryPart& part);
  // Which elementary parts are handled and counted.
  virtual bool IsPartPriced(const TElementaryPart& part);
  virtual void CalcRecycleCredit(TMfgCost& cost);
  virtual void CalcRejection(TMfgCost& cost);
  virtual void AfterPreparation(TMfgCost& cost);
  virtual void CalcPreparation(TMfgCost& cost);
  virtual void CalcMachining(TMfgCost& cost);
  virtual std::int32_t GetPartsCount();
  virtual double GetAvailabilityDays();
  virtual void CalcJobSetup(TMfgCost& cost);
  virtual void CalcPartTime(TMfgCost& cost);
  virtual void CalcInspection(TMfgCost& cost);
  virtual std::int32_t GetPrimitiveTotal();
  virtual std::int32_t CountMachinePrimitives();
  virtual void GetInspectedObjects(std::vector<TInspectedObject>& objects);
  // The base is the sum of the components filed so far.
  virtual void CalcRushSurcharge(TMfgCost& cost, double base);
  virtual void CalcFabProfit(TMfgCost& cost, double base);
  virtual void RunMachining();
  virtual void PreparePart();
  virtual void AfterCalculation();
  virtual bool IsRegionCounted(CDrawingPrim* region);
  // False: the primitives of the counted regions of the machine's type over all views; true: the
  // number of those regions.
  virtual std::int32_t GetPrimitivesCount(bool regionsOnly);
  virtual void GetPrimJobSetupTimes(std::vector<TPrimJobSetupTimeInfo>& times);
  virtual void CalcMaterial(TMfgCost& cost);
  virtual void CalcMaterialCost(TMfgCost& cost);
  // The template: binds the record, runs the passes of the mode and answers the sum of the
  // record's price components.
  virtual void GetMfgCost(std::uint8_t mode, TMfgCost& cost);
  virtual double GetToolWeight();
  // The run time with the kind's run-time breakdown written into the collection.
  virtual double CalcRunTimeInto(CInfoCollection* collection);
  // Whether the kind explains its run time (CalcRunTimeInto writes into the collection): the
  // machining step then shows that account in a node of its own under the machining row.
  virtual bool HasRunTimeBreakdown() { return false; }
  virtual double CalcRunTimeEstimate();
  // The run time once more with FabInfoRunTimeOn set, so that a kind writes its run-time lines
  // into the fabricator information being composed.
  virtual void WritePartRunTimeToFabInfo();
  virtual void AfterRun();
  virtual void Run();
  virtual void Surcharges();
  virtual void Calculate();
  virtual void BeginCalculation();
  virtual void EndCalculation();
  virtual void BeginParamsCache();
  virtual void EndParamsCache();
  // Emptied; the kinds fill it with the pieces of the design.
  virtual TElementaryPartsContainer& GetElementaryParts();

  // ---- services of the steps and of the machine kinds
  CCollectionDrawingContainer* GetDrawing();
  // An index outside the drawing's views is an internal error.
  CDrawingContainer* GetView(std::int32_t index);
  std::int32_t GetViewsCount() const { return FContainersCount; }
  CDrawingContainer* GetFirstView() { return GetView(0); }
  std::uint8_t GetMachineType();
  // The bound record as the steps fill it: the machine's record when it is a run-time record
  // of a price run, else null.
  ISingleFabRecord* GetSFR();
  CMachineTool& GetMachineTool() const { return FMachineTool; }
  IPricingJob* GetJob() const { return FJob; }
  CBasicPriceCalcParams& GetParams() const { return *FParams; }
  // The outer regions of the Top view, found when the calculation began.
  TListT<CDrawingPrim>& GetOuterRegions() { return FOuterRegionsList; }
  // The run time per part, shared by the fabricator machines of one process while the parameter
  // cache is on and the machine allows it.
  double GetPartRunTime(TRunTimeExtra& extra, bool noCache);
  // Hours to pick up and move one piece of every priced elementary part; rows in the breakdown
  // per job (for the quantity) or per piece.
  double CalcHandlingTime(std::int32_t quantity, const AnsiString& caption, bool perJob,
                          TPickupCounts (CPriceCalculator::*counts)(const TElementaryPart&));
  std::int32_t CountPricedParts();
  // Kilograms.
  double GetPricedPartsWeight();
  double GetRejectionFraction();
  void AddRejectionTime(TMfgCost& cost);
  // The rejection allowance on a material cost (0 unless the machine charges rejection on
  // material); the row shows the base when asked.
  double CalcRejectionCost(bool showBase, double base);
  // The part cost grows by the fabricator adjustment factor.
  void AddFabAdjustmentCost(TMfgCost& cost);
  void AddFabAdjustmentTime(TMfgCost& cost);
  void AddLearningCurveTime(TMfgCost& cost);
  // Pounds: the shape's volume times the density of the machine's raw material.
  double GetRawMaterialWeight(const CMaterialShape& shape);
  // The learning curve's average percentage added to the time per part at a quantity; 0 when
  // the fabricator machine gives no curve. Beyond 100 parts the curve keeps its value at 100.
  double GetLearningCurvePercent(std::int32_t quantity);
  void AddTimeComponent(std::int32_t id, const AnsiString& caption, double days,
                        const AnsiString& status, const AnsiString& letter);
  static TMfgCost GetRecycleCreditOf(CPriceCalculator& calculator);
  // The machine quantity: the job's quantity with the parts for rejects.
  std::int32_t GetQuantity();
  // The job's breakdown while its information mode is on; null otherwise.
  CInfoCollection* Info();

  TEvent OnBeforeSurcharges;
  TEvent OnBeforeRun;

  double ExtraJobTimePerAddPrim = 0.0;  // hours
  double ExtraSetupPartTime = 0.0;      // hours
  double ExtraJobTime = 0.0;            // hours
  std::int32_t JobSetupsCount = 1;
  AnsiString ExtraJobTimeCaption = "SETUP: Extra job time";
  AnsiString ExtraSetupPartTimeCaption = "Extra setup part time";
  std::uint8_t Mode = 0;
  bool ParamsCacheOn = false;
  bool RunTimeInfoOn = false;
  CInfoCollection* RunTimeInfo = nullptr;
  bool RunTimeEstimateOn = false;
  bool FabInfoRunTimeOn = false;

protected:
  // The availability time component of a full calculation.
  void RunAvailability();
  // The preparation step (component 3).
  void RunPreparation();
  // The inspection (6), rush surcharge (7) and fabricator profit (8) steps.
  void RunInspection();
  void RunRushSurcharge();
  void RunFabProfit();
  // The sum of the extra job setup rows (writing them into the breakdown).
  double SumPrimJobSetupTimes();
  // A property of the bound fabricator machine.
  double Property(int index, bool demand = true);
  IMachineProperties& BoundProperties();
  CPriceComponentsManager& PriceComponents();

  CMachineTool& FMachineTool;
  IPricingJob* FJob;
  std::unique_ptr<CBasicPriceCalcParams> FParams;
  TElementaryPartsContainer FElementaryParts;
  TListT<CDrawingPrim> FOuterRegionsList{false, true};
  CPriceComponentsManager* FPriceComponentsManager = nullptr;
  CTimeComponentsManager* FTimeComponentsManager = nullptr;
  std::int32_t FContainersCount = 0;
};
