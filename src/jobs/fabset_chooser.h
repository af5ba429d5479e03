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

#include <cstdint>
#include <memory>
#include <vector>

#include "jobs/fabset_links.h"
#include "jobs/fabset_records.h"
#include "shipping/shipping_costs.h"

class CFabricatorsSetChooser;
class CFabricationMachine;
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

private:
  friend class CFabricatorsSetChooser;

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
};

class CFabricatorsSetChooser {
public:
  CFabricatorsSetChooser(CMultipleFabsManager& records, const CShippingManager& shipping,
                         const CShippingPriceCalculator& calculator, IShippedObjectsSource& objects);
  ~CFabricatorsSetChooser();
  CFabricatorsSetChooser(const CFabricatorsSetChooser&) = delete;
  CFabricatorsSetChooser& operator=(const CFabricatorsSetChooser&) = delete;

  CMultipleFabsManager& GetRecords() const { return FRecords; }
  const CShippingManager& GetShippingManager() const { return FShipping; }
  const CShippingPriceCalculator& GetShippingPriceCalculator() const { return FCalculator; }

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
  CMultipleFabsManager& FRecords;
  const CShippingManager& FShipping;
  const CShippingPriceCalculator& FCalculator;
  IShippedObjectsSource& FObjects;
  std::vector<CShippingMethod> FShippingMethods;
};
