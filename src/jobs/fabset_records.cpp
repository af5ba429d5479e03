/*
 * Copies the search's working state without sharing what is owned: a link duplicates its delivery
 * leg, while candidate pointers are copied as they are and stay owned elsewhere. A combination
 * turns each record added to it into a search record, so the candidate travels along from plan to
 * plan. The packed link order lets plain integer comparison rank combinations.
 */
#include "jobs/fabset_records.h"

#include "foundation/assertion.h"

CPrevFabInfo::CPrevFabInfo(const CPrevFabInfo& other)
    : PrevFabricator(other.PrevFabricator),
      ToolObjects(other.ToolObjects),
      PartObjects(other.PartObjects),
      Method(other.Method) {
  SetMaterialShipping(other.FMaterialShipping.get());
}

CPrevFabInfo& CPrevFabInfo::operator=(const CPrevFabInfo& other) {
  // Dropping our own delivery first would free the other's when both are the same link.
  if (&other == this) return *this;
  PrevFabricator = other.PrevFabricator;
  ToolObjects = other.ToolObjects;
  PartObjects = other.PartObjects;
  Method = other.Method;
  SetMaterialShipping(other.FMaterialShipping.get());
  return *this;
}

CPrevFabInfo::~CPrevFabInfo() = default;

void CPrevFabInfo::SetMaterialShipping(const CShipping* leg) {
  // The new copy is complete before the old leg is freed, so passing the leg already held works.
  FMaterialShipping = leg != nullptr ? std::make_unique<CShipping>(*leg) : nullptr;
}

void CPrevFabInfo::TakeMaterialShipping(std::int32_t& materialCode, double& materialWeight) {
  materialCode = -1;
  materialWeight = 0.0;
  if (FMaterialShipping == nullptr) return;
  materialCode = FMaterialShipping->MaterialCode;
  materialWeight = FMaterialShipping->MaterialWeight;
  FMaterialShipping.reset();
}

CFSSingleFabRecord::CFSSingleFabRecord(CSingleFabRecord* source) : CSingleFabRecordRT(source) {}

CFSSingleFabRecord::CFSSingleFabRecord(CMultipleFabsManager* owner, std::int32_t fabID,
                                       TMachineProperties* machineProperties)
    : CSingleFabRecordRT(owner, fabID, machineProperties) {}

void CFSSingleFabRecord::Assign(CSingleFabRecord* source) {
  CSingleFabRecordRT::Assign(source);
  // From a plain record the candidate stays as it was, null in a new record.
  if (auto* record = dynamic_cast<CFSSingleFabRecord*>(source)) Fabricator = record->Fabricator;
}

CSingleFabRecord* CCombination::AddSFR(CSingleFabRecord* record) {
  ZASSERT_TEXT(record != nullptr, "_SFR != NULL");
  auto copy = std::make_unique<CFSSingleFabRecord>(record);
  // The constructor hands the source only to the base class; this call brings the candidate over.
  copy->Assign(record);
  CFSSingleFabRecord* added = copy.get();
  AppendSFR(copy.release());
  return added;
}

std::unique_ptr<CCombination> NewCombination(CMultipleFabsManager* manager) {
  return std::make_unique<CCombination>(manager);
}

std::unique_ptr<CCombination> CopyCombination(CCombination& source) {
  auto copy = NewCombination(source.GetManager());
  copy->Assign(source);
  // The plan's own assignment knows nothing of the search order.
  copy->Order = source.Order;
  return copy;
}

std::uint64_t RouteLinkOrder(std::uint32_t linkList, std::uint32_t previousIndex, std::uint32_t methodIndex) {
  // List, previous candidate and method rank in that order: (1, 2, 3) gives 0x0001000000020003.
  // Method places above 65535 would wrap.
  return (std::uint64_t{linkList} << 48) | (std::uint64_t{previousIndex} << 16) | (methodIndex & 0xFFFFu);
}
