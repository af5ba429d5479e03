/*
 * Turns a part's weight and size into handling hours by interpolating two tables of seconds. The
 * free functions pass their question to the single instance, which reads both tables on the first
 * question unless creation has already done so. Loading happens under a mutex and ends by setting
 * an atomic flag; after that the nodes are only read, so questions need no lock. The instance must
 * be created before the first question and destroyed after the last one.
 */
#include "pricing/pickup_time.h"

#include <algorithm>

#include "foundation/assertion.h"
#include "foundation/data_table.h"
#include "foundation/material_tables.h"
#include "foundation/number_text.h"

CPickupTimeInterpolator* AppPickupTimeInterpolator = nullptr;

namespace {

std::unique_ptr<CPickupTimeInterpolator>& InstanceHolder() {
  static std::unique_ptr<CPickupTimeInterpolator> holder;
  return holder;
}

// One node (argument, "Time") per record, in table order.
void ReadNodes(TDataTable& table, const char* argumentField, CLinearInterpolator& nodes) {
  // Clearing first lets a load that failed half-way be repeated without leaving duplicate nodes.
  nodes.Clear();
  table.First();
  const std::int32_t count = table.GetRecordCount();
  for (std::int32_t i = 0; i < count; ++i) {
    nodes.AddNode(table.GetFloatField(argumentField), table.GetFloatField("Time"));
    table.Next();
  }
}

// The table's time (s) at the argument, rounded to hundredths; nothing below 1e-6. A table
// whose end segment runs below zero would give a negative time there: it counts as none.
double TableSeconds(const CLinearInterpolator& nodes, double argument) {
  // Written as a negated comparison so that a NaN argument also gives 0.
  if (!(argument >= 1e-6)) return 0.0;
  return std::max(0.0, RoundTo(nodes.Interpolate(0, argument), 2));
}

}  // namespace

CPickupTimeInterpolator::CPickupTimeInterpolator(TDataTable* weightTable, TDataTable* sizeTable)
    : FWeightInterpolator(std::make_unique<CLinearInterpolator>()),
      FSizeInterpolator(std::make_unique<CLinearInterpolator>()),
      FWeightTable(weightTable),
      FSizeTable(sizeTable) {}

CPickupTimeInterpolator::~CPickupTimeInterpolator() = default;

void CPickupTimeInterpolator::LoadInterpolationData() {
  std::lock_guard<std::mutex> lock(FLoadMutex);
  ZASSERT_TEXT(!FInterpolationDataLoaded.load(std::memory_order_relaxed),
               "!FInterpolationDataLoaded");
  LoadLocked();
}

// Unlike LoadInterpolationData, which asserts that nothing is loaded yet, this may be called at
// will. The first test spares loaded data the lock.
void CPickupTimeInterpolator::EnsureLoaded() {
  if (IsLoaded()) return;
  std::lock_guard<std::mutex> lock(FLoadMutex);
  // Another thread may have loaded them while this one waited.
  if (!FInterpolationDataLoaded.load(std::memory_order_relaxed)) LoadLocked();
}

void CPickupTimeInterpolator::LoadLocked() {
  TDataTable* weights = FWeightTable ? FWeightTable : MovingPartTimeOnWeightTable;
  TDataTable* sizes = FSizeTable ? FSizeTable : MovingPartTimeOnSizesTable;
  ZASSERT_TEXT(weights != nullptr, "MovingPartTimeOnWeightTable != NULL");
  ZASSERT_TEXT(sizes != nullptr, "MovingPartTimeOnSizesTable != NULL");
  ReadNodes(*weights, "Weight", *FWeightInterpolator);
  ReadNodes(*sizes, "Size", *FSizeInterpolator);
  // Stored last: a thread that sees true through IsLoaded also sees the finished nodes, and a load
  // that throws leaves the flag false for another try.
  FInterpolationDataLoaded.store(true, std::memory_order_release);
}

double CPickupTimeInterpolator::GetHandlingHours(double weight, double size) {
  EnsureLoaded();
  const double tw = TableSeconds(*FWeightInterpolator, weight);
  const double ts = TableSeconds(*FSizeInterpolator, size);
  // The sum plus the larger time, halved, counts the larger fully: 4 s and 2 s give (4 + 2 + 4) *
  // 0.5 = 5 s, then divided by 3600 for hours.
  const double handlingHours = (tw + ts + std::max(tw, ts)) * 0.5 / 3600;
  ZASSERT_TEXT(!(handlingHours < 0.0), "!( HandlingHours < 0.0 )");
  return handlingHours;
}

void CreateAppPickupTimeInterpolator(TDataTable* weightTable, TDataTable* sizeTable) {
  ZASSERT_TEXT(AppPickupTimeInterpolator == nullptr, "AppPickupTimeInterpolator == NULL");
  auto instance = std::make_unique<CPickupTimeInterpolator>(weightTable, sizeTable);
  // Without a price file there are no tables yet: the first question loads them (or fails).
  const bool tablesExist = (weightTable || MovingPartTimeOnWeightTable) &&
                           (sizeTable || MovingPartTimeOnSizesTable);
  // The holder owns the object; the global pointer only refers to it.
  InstanceHolder() = std::move(instance);
  AppPickupTimeInterpolator = InstanceHolder().get();
  if (tablesExist) AppPickupTimeInterpolator->LoadInterpolationData();
}

void DestroyAppPickupTimeInterpolator() {
  ZASSERT_TEXT(AppPickupTimeInterpolator != nullptr, "AppPickupTimeInterpolator != NULL");
  // The pointer is cleared before the object goes, so that it does not dangle.
  AppPickupTimeInterpolator = nullptr;
  InstanceHolder().reset();
}

double GetPartHandlingHours(double weight, double size) {
  ZASSERT_TEXT(AppPickupTimeInterpolator != nullptr, "AppPickupTimeInterpolator != NULL");
  return AppPickupTimeInterpolator->GetHandlingHours(weight, size);
}

double HalfHandlingHours(double weight, double size) {
  ZASSERT_TEXT(AppPickupTimeInterpolator != nullptr, "AppPickupTimeInterpolator != NULL");
  return 0.5 * GetPartHandlingHours(weight, size);
}

double TenthHandlingHours(double weight, double size) {
  // 0.2 of one half is the tenth.
  return 0.2 * HalfHandlingHours(weight, size);
}
