// The working state of the fabricator-set search: a shipping method the search may try, a link
// into a candidate from a candidate of the step before (with the raw-material delivery, tools
// and parts that leave it), a run-time record that remembers its candidate, and a plan under
// construction whose records are such records. None of them is stored anywhere; they live for
// one search or one re-evaluation of a stored plan.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/single_fab_record.h"
#include "shipping/shipment_leg.h"

class CFabricator;

// A link's method when nothing is shipped.
inline constexpr std::int32_t kNoShipmentMethod = -1;

// One shipping method the search may try; only the ID takes part in decisions.
struct CShippingMethod {
  std::int32_t ID = kNoShipmentMethod;
  AnsiString Text;
  double Value1 = 0.0;
  double Value2 = 0.0;
};

// A link into a candidate from a candidate P of the previous step: P's objects that leave on
// it, P's raw-material delivery when it costs something, and the method of the shipment.
class CPrevFabInfo {
public:
  CPrevFabInfo() = default;
  CPrevFabInfo(const CPrevFabInfo& other);
  // Assigning a link to itself keeps it as it is.
  CPrevFabInfo& operator=(const CPrevFabInfo& other);
  ~CPrevFabInfo();

  bool HasMaterialShipping() const { return FMaterialShipping != nullptr; }
  CShipping* GetMaterialShipping() const { return FMaterialShipping.get(); }
  // Holds a copy of the leg (none for null), dropping the one held before.
  void SetMaterialShipping(const CShipping* leg);
  // The held delivery's material code and weight, (-1, 0) without one; the delivery goes.
  void TakeMaterialShipping(std::int32_t& materialCode, double& materialWeight);

  CFabricator* PrevFabricator = nullptr;  // not owned
  TShippedObjects ToolObjects;
  TShippedObjects PartObjects;
  CShippingMethod Method;

private:
  std::unique_ptr<CShipping> FMaterialShipping;
};

// A run-time record made for one candidate of the search.
class CFSSingleFabRecord : public CSingleFabRecordRT {
public:
  // A copy of a record; the creator sets the candidate.
  explicit CFSSingleFabRecord(CSingleFabRecord* source);
  // The customer's record: fabricator -2, no machine.
  CFSSingleFabRecord(CMultipleFabsManager* owner, std::int32_t fabID, TMachineProperties* machineProperties);

  // The base assignment, and the candidate when the source is a search record too.
  void Assign(CSingleFabRecord* source) override;

  CFabricator* Fabricator = nullptr;  // not owned
};

// Where the search met a combination, so that combinations made in any order can be put back
// in the order of links and earlier lists: its last link (which list of links, the previous
// candidate's place in its step, the method's place in the method list), its place in the
// previous candidate's list, and whether it is the consolidated wood-box variant (which follows
// the plain route). Earlier compares less.
struct TRouteOrder {
  std::uint64_t Link = 0;
  std::uint32_t Before = 0;
  std::uint8_t Variant = 0;
  auto operator<=>(const TRouteOrder&) const = default;
};
std::uint64_t RouteLinkOrder(std::uint32_t linkList, std::uint32_t previousIndex, std::uint32_t methodIndex);

// A plan under construction: its records are search records, so copying one combination into
// another keeps every record's candidate.
class CCombination : public CManufacturingPlan {
public:
  using CManufacturingPlan::CManufacturingPlan;
  CSingleFabRecord* AddSFR(CSingleFabRecord* record) override;

  TRouteOrder Order;  // set by the search; not part of the plan
};

// The combinations that end at one candidate (owned), and the candidates of one process step.
using TCombinationsList = std::vector<std::unique_ptr<CCombination>>;
using CFabricators = std::vector<CFabricator*>;

// A combination owned by the job's multiple-fabs manager.
std::unique_ptr<CCombination> NewCombination(CMultipleFabsManager* manager);
// A new combination of the same manager holding a copy of the plan and its place in the order.
std::unique_ptr<CCombination> CopyCombination(CCombination& source);
