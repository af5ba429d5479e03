// The fabricator-set search's candidates and how they are linked: a candidate is one priced
// single-fab record placed at one process step (or the maker's hub, the customer, or a second
// visit after finishing), with its place, the raw material it receives, what leaves it, the
// links into it from the step before and the partial plans that end at it. The chooser makes
// the candidates, links consecutive steps by every shipping method that may carry the goods,
// and extends partial plans by one link with its records, priced legs, raw-material deliveries
// and the tools that travel along.
//
// Weights are pounds, money dollars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "jobs/fabset_links.h"
#include "jobs/fabset_records.h"
#include "shipping/plan_candidates.h"
#include "shipping/shipping_costs.h"

class CFabricatorsSetChooser;
class CFabricationMachine;
class CProgressManager;
class CShippingManager;
class CShippingPriceCalculator;

// Machine-type ID answered where a candidate has no tool machine or no run machine.
inline constexpr std::uint8_t kNoToolMachineTypeID = 29;
// Tool flag of a candidate without a tool machine (0 keep the tooling, 1 send it to the customer).
inline constexpr std::uint8_t kNoToolFlag = 2;

// The tool objects and part objects that leave a fabricator machine of a machine-type ID. The
// shipping of the job's part and tools fills it; tests use plain ones.
class IShippedObjectsSource {
public:
  virtual ~IShippedObjectsSource() = default;
  virtual TShippedWeight GetShippedObjects(std::uint8_t machineTypeID) = 0;
};

class CFabricator {
public:
  // The chooser makes candidates (CreateFabricator and its kin).
  CFabricator(CFabricatorsSetChooser* chooser, float processNumber, CSingleFabRecord* record,
              TShippedWeight objects);
  ~CFabricator();
  CFabricator(const CFabricator&) = delete;
  CFabricator& operator=(const CFabricator&) = delete;

  // -1 the hub, -2 the customer.
  std::int32_t GetFabID() const;
  std::uint8_t GetMachineTypeID() const;
  bool IsReal() const;
  // The record's machine exists and makes no tools.
  bool HasNonToolMachine() const;
  bool IsToolMaker() const;
  // Of a tool maker inside a run-and-tool machine: the run half's; otherwise 29.
  std::uint8_t GetRunMachineTypeID() const;
  // Of a run half inside a run-and-tool machine: the tool half; otherwise null.
  CFabricationMachine* GetToolMachine() const;
  std::uint8_t GetToolMachineTypeID() const;
  // The tool half's storage (0 keep, 1 to the customer); 2 without a tool half.
  std::uint8_t GetToolFlag() const;
  // This candidate runs the process of type runType that uses and keeps tools of type toolType.
  bool IsToolUser(std::uint8_t runType, std::uint8_t toolType) const;
  // The fabricator's ShipTo (1: its work passes the maker's hub); 0 without a fabricator.
  std::uint8_t GetShipTo() const;
  // The fabricator's country name, state and city, trimmed; without a fabricator the shipping
  // manager's place of the candidate's ID.
  CGeoLocation GetLocation() const;

  CSingleFabRecord* GetRecord() const { return FRecord; }
  float GetProcessNumber() const { return FProcessNumber; }
  bool IsReturn() const { return FReturn; }
  void SetReturn(bool value) { FReturn = value; }
  double GetRawMaterialWeight() const { return FRawMaterialWeight; }
  std::int32_t GetMaterialCode() const { return FMaterialCode; }
  const TShippedWeight& GetShippedObjects() const { return FShippedObjects; }
  TCombinationsList& GetCombinations() { return *FCombinations; }
  std::vector<CPrevFabInfo>& GetLinks() { return FLinks; }
  const std::vector<CPrevFabInfo>& GetLinks() const { return FLinks; }

  // ---- the search at this candidate
  // Extends a copy of a combination of the link's previous candidate by the link; the result
  // (and its consolidated wood-box variant) joins this candidate's combinations unless the
  // route rules refuse it.
  void ExtendCombination(std::unique_ptr<CCombination> combination, const CPrevFabInfo& link);
  // Whether the route rules let the combination (null: the empty one) continue into this
  // candidate over a link from `previous`: a return visit only to the fabricator of its main
  // fabrication (asked only with checkReturn), the hub only for routes that must pass it, the
  // customer from the hub only for those and directly only for the others, and never into a
  // real fabricator of another country than the last one (that plan could never be offered).
  bool Admits(const CManufacturingPlan* combination, const CFabricator& previous, bool checkReturn) const;
  // The combination extended by the link into this candidate and, when its run of wood boxes
  // travels as one, the consolidated variant after it; none when the route rules refuse it.
  // LegInto is the index of the leg into this candidate, -1 without one.
  struct TExtension {
    std::unique_ptr<CCombination> Combination;
    std::int32_t LegInto = -1;
  };
  std::vector<TExtension> Extend(std::unique_ptr<CCombination> combination, const CPrevFabInfo& link,
                                 bool checkReturn);
  // Drops combinations that hop between countries or lack the required fabricator (at the
  // customer), then every one that another with the same obligations ahead beats: no later by
  // more than half a day and no dearer by more than half a cent, the first of equals in the
  // search's order staying. At the customer all compare with all. The rest keep their order.
  void FilterCombinations(std::int32_t requiredFabID, bool isCustomer);

private:
  friend class CFabricatorsSetChooser;

  // The first candidate among the plan's records and the link's previous one whose work must
  // pass the hub (tool makers aside), or the previous one's ShipTo 1.
  bool NeedsHub(const CManufacturingPlan* combination, const CFabricator& previous) const;

  double FRawMaterialWeight = 0.0;
  std::int32_t FMaterialCode = -1;
  CSingleFabRecord* FRecord;  // owned only by the customer candidate (FOwnRecord)
  CFabricatorsSetChooser* FChooser;
  float FProcessNumber;
  TShippedWeight FShippedObjects;
  bool FReturn = false;
  std::unique_ptr<TCombinationsList> FCombinations;
  std::vector<CPrevFabInfo> FLinks;
  std::unique_ptr<CSingleFabRecord> FOwnRecord;
  mutable AnsiString FCountry;  // GetLocation's country, once asked
  mutable bool FCountryKnown = false;

public:
  // The trimmed country of GetLocation, kept after the first question.
  const AnsiString& GetCountry() const;
};

// The candidates of one process step.
using TFabricatorGroup = std::vector<std::unique_ptr<CFabricator>>;

// What a partial plan still owes the route rules ahead of it. Partial plans are compared only
// with others owing the same, so that none is dropped for one that may not be completed the
// same way.
struct TObligations {
  bool NeedsHub = false;     // one of its fabricators ships through the maker's hub
  bool PassedHub = false;    // it holds the hub's record
  bool HasRequired = false;  // it holds the required fabricator (when one is required)
  // With a return visit still ahead: the fabricator the part must come back to, and whether a
  // plain fabrication record has settled it.
  std::int32_t ReturnTo = 0;
  bool ReturnSettled = false;
  auto operator<=>(const TObligations&) const = default;
};

// Two plans are the same offer when their days differ by at most half a day and their totals
// by at most half a cent.
inline constexpr double kSameDays = 0.5;
inline constexpr double kSameTotal = 0.005;

// A plan's whole delivery days and order total, as its last cost calculation left them.
struct TDaysAndPrice {
  double Days = 0.0;
  double Total = 0.0;
};
TDaysAndPrice GetDaysAndPrice(const CManufacturingPlan& plan);
// X is faster by more than half a day or cheaper by more than half a cent.
bool HasAdvantage(const TDaysAndPrice& x, const TDaysAndPrice& y);
bool IsSameOffer(const TDaysAndPrice& x, const TDaysAndPrice& y);
// Plans sorted by total, thinned to at most maxPlans spread over the whole range of totals
// (the cheapest always among them), still sorted by total. The plans left out are deleted.
std::vector<std::unique_ptr<CManufacturingPlan>> ThinPlans(
    std::vector<std::unique_ptr<CManufacturingPlan>> sorted, std::int32_t maxPlans);

// The fabricator-set search. A price run uses it so:
//   Reset(); ClearShippingMethods(); AddShippingMethod(id) for every method of the shipping
//   manager in its order; AddFabricator(process index, record) for every admitted run-time
//   record of every priced process; RunShippingExpert(job, chooser, ...) (the chooser is the
//   expert's IPlanCandidates); then plans = ChooseBestPlans(10, nullptr).
// In the pricing mode of the stored plan, RecalculatePlan(stored plan) instead of the
// candidates and the search. After ChooseBestPlans the chooser holds no candidates.
class CFabricatorsSetChooser : public IPlanCandidates {
public:
  CFabricatorsSetChooser(CMultipleFabsManager& records, const CShippingManager& shipping,
                         const CShippingPriceCalculator& calculator, IShippedObjectsSource& objects);
  ~CFabricatorsSetChooser() override;
  CFabricatorsSetChooser(const CFabricatorsSetChooser&) = delete;
  CFabricatorsSetChooser& operator=(const CFabricatorsSetChooser&) = delete;

  CMultipleFabsManager& GetRecords() const { return FRecords; }
  const CShippingManager& GetShippingManager() const { return FShipping; }
  const CShippingPriceCalculator& GetShippingPriceCalculator() const { return FCalculator; }

  // ---- the search
  // Deletes every candidate and group (the methods stay).
  void Reset() { FGroups.clear(); }
  // The candidate of the record at the step of the process number (steps keyed by the exact
  // number, kept in the order they first appear); returns it.
  CFabricator* AddFabricator(float processNumber, CSingleFabRecord* record);
  const std::vector<TFabricatorGroup>& GetGroups() const { return FGroups; }
  // Deletes every candidate whose country is exactly the text.
  void RemoveFabricatorsInCountry(const AnsiString& country);
  // The search's share of the part's progress bar; returns the count.
  std::int32_t SetProgressSteps(std::int32_t count) { return FProgressSteps = count; }
  // The bar the search advances (none by default; the plan run hands the part's).
  void SetProgress(CProgressManager* progress) { FProgress = progress; }
  // Runs the search and returns its plans (owned by the caller, made for the job's
  // multiple-fabs manager): at most maxPlans, none beaten in both days and total, sorted by
  // total ascending and spread over the range of totals; with a required fabricator ID only
  // plans that hold it. The candidates are gone afterwards; no step, no plans.
  std::vector<std::unique_ptr<CManufacturingPlan>> ChooseBestPlans(std::int32_t maxPlans,
                                                                   const std::int32_t* requiredFabID);
  std::int32_t GetRequiredFabID() const { return FRequiredFabID; }

  // ---- the stored plan
  // Rebuilds the plan's legs for the current part, quantity and prices between its records
  // (which stay), each leg by its stored method where that still applies. Stops between
  // different fabricators that no method links make the plan an error plan naming both.
  // The caller recalculates the plan's cost afterwards.
  void RecalculatePlan(CManufacturingPlan& plan);
  // The first leg of the plan from source to destination; null when none.
  static CShipping* FindPlanShipping(const CManufacturingPlan& plan, std::int32_t sourceID,
                                     std::int32_t destinationID);
  // Keeps the stored leg's method when it still links previous to next; else method 5 becomes
  // the first applicable method of shipping company 2, any other the first applicable one.
  // Without any applicable method the leg stays as it is.
  void CheckShippingMethod(CShipping& stored, CFabricator& next, CFabricator& previous);

  // ---- IPlanCandidates (the shipping expert's view of the steps before the search)
  std::int32_t GetStepsCount() const override;
  AnsiString GetStepProcessName(std::int32_t step) const override;
  std::int32_t GetCandidatesCount(std::int32_t step) const override;
  CGeoLocation GetCandidateLocation(std::int32_t step, std::int32_t index) const override;
  std::int32_t GetCandidateMachineTypeID(std::int32_t step, std::int32_t index) const override;
  AnsiString GetCandidateProcessName(std::int32_t step, std::int32_t index) const override;
  void RemoveCountry(const AnsiString& country) override { RemoveFabricatorsInCountry(country); }

  // ---- candidates
  // An ordinary candidate of the record, with what leaves its machine and the raw material it
  // receives (asked of its fabrication price calculation while the record is bound).
  std::unique_ptr<CFabricator> CreateFabricator(float processNumber, CSingleFabRecord* record);
  std::unique_ptr<CFabricator> CreateFabricatorWithObjects(float processNumber,
                                                           const TShippedWeight& objects,
                                                           CSingleFabRecord* record);
  // The maker's hub: the run-time copy of the maker's record, with the objects of the candidate
  // after which it stands.
  std::unique_ptr<CFabricator> CreateHubFabricator(float processNumber, const TShippedWeight& objects);
  // The customer, with a record of its own.
  std::unique_ptr<CFabricator> CreateCustomerFabricator(float processNumber);

  // ---- methods
  void ClearShippingMethods() { FShippingMethods.clear(); }
  void AddShippingMethod(std::int32_t methodId);
  const std::vector<CShippingMethod>& GetShippingMethods() const { return FShippingMethods; }

  // ---- links
  // The links of every candidate of the group from the previous group; a candidate left
  // without a link is deleted (owned is the group's list of owned candidates).
  void BuildGroupLinks(std::vector<std::unique_ptr<CFabricator>>& group,
                       const std::vector<std::unique_ptr<CFabricator>>& previous);
  // Appends to F's links those from P: one without a shipment when no shipment is needed,
  // else one per applicable method in list order.
  void BuildPrevFabInfos(CFabricator& f, CFabricator& p);
  bool IsShippingMethodApplicable(std::int32_t methodId, const CGeoLocation& source,
                                  const CGeoLocation& destination, double weight) const;
  // P's objects into the link, and P's raw-material delivery when it costs something.
  void BuildMaterialShipping(CPrevFabInfo& link, CFabricator& p) const;

  // ---- extending a combination
  // Extends the combination by the link into F; see the code for the steps. consolidation
  // (when given) tells whether this leg and the carrier leg before travel in wood boxes;
  // newLeg (when given) receives the appended leg, null without one.
  void AppendPrevFab(CCombination& combination, CFabricator& f, bool* consolidation,
                     CShipping** newLeg, CPrevFabInfo link) const;
  // The priced leg of the link into F; null when nothing is shipped.
  std::unique_ptr<CShipping> MakeShipping(const CPrevFabInfo& link, const CFabricator& f,
                                          const CShipping* previousLeg,
                                          const CManufacturingPlan* plan) const;
  // The record of the link's previous candidate, made for it.
  std::unique_ptr<CFSSingleFabRecord> NewFSSingleFabRecord(const CPrevFabInfo& link) const;

  // ---- the consolidated wood-box variant
  // The merged box of a run of wood-box legs and its price.
  struct TConsolidatedBox {
    TShippingBox Box;
    double Price = 0.0;
  };
  // The first leg packed in a wood box; -1 when none.
  static std::int32_t FindConsolidationStart(const CManufacturingPlan& plan);
  // The box of leg first grown to the largest sizes and weight of the later packed legs of the
  // same kind up to last, sides largest first, priced as the first leg's packer buys it.
  TConsolidatedBox MergeConsolidationBoxes(const CManufacturingPlan& plan, std::int32_t first,
                                           std::int32_t last) const;
  // Prices every packed leg of the run in the merged box; only the last ends the run.
  void RepriceConsolidatedShippings(CManufacturingPlan& plan, std::int32_t first,
                                    std::int32_t last, const TShippingBox& box) const;

private:
  friend class CFabricator;
  // The combinations of every candidate of a step (see fabset_search.cpp); a candidate that
  // nothing links to is deleted.
  void BuildStepCombinations(std::size_t step, std::int32_t perCandidate);
  // What the combination at the candidate owes the route rules ahead; nothing at the customer.
  TObligations ObligationsAt(const CFabricator& f, const CManufacturingPlan& combination,
                             std::int32_t requiredFabID) const;
  void AddReturnFabricators();
  void AddHubFabricator();
  void AddCustomerFabricator();
  float LargestProcessNumber() const;
  void InsertFabricator(std::unique_ptr<CFabricator> candidate);
  // The first candidate of the last hub group; null without one.
  CFabricator* FindHubFabricator() const;
  // The machine-type ID of the part's main fabrication machine; 0 without one.
  std::uint8_t GetMainMachineTypeID() const;
  void StepProgress(std::int32_t amount);

  CMultipleFabsManager& FRecords;
  const CShippingManager& FShipping;
  const CShippingPriceCalculator& FCalculator;
  IShippedObjectsSource& FObjects;
  std::vector<CShippingMethod> FShippingMethods;
  std::vector<TFabricatorGroup> FGroups;
  std::int32_t FRequiredFabID = -1;
  // The return visits' step of the running search; none before the search adds one.
  bool FHasReturnStep = false;
  float FReturnStep = 0.0f;
  std::int32_t FProgressSteps = 0;
  CProgressManager* FProgress = nullptr;
};
