/*
 * Holds the program's single pricing-mode manager and judges whether a machine text may compete.
 * The manager is owned by a function-local static, and the global pointer is a plain alias of it
 * that create and free change together, so GetPricingMode may be called only between those two.
 * The setters parse the comma lists once, and the later checks only search the ready items.
 */
#include "pricing/pricing_modes.h"

#include <algorithm>
#include <memory>

#include "foundation/assertion.h"
#include "foundation/delimited_strings.h"

namespace {

std::unique_ptr<TPricingModesManager>& ManagerHolder() {
  static std::unique_ptr<TPricingModesManager> holder;
  return holder;
}

bool Contains(const std::vector<AnsiString>& items, const AnsiString& text) {
  return std::find(items.begin(), items.end(), text) != items.end();
}

}  // namespace

TPricingModesManager* AppPricingModesManager = nullptr;

void TPricingModesManager::SetMode(TPricingMode mode) {
  ZASSERT_TEXT(mode <= pmCustom, "_Mode <= pmCustom");
  FMode = mode;
}

void TPricingModesManager::SetMachineIDsToUse(const AnsiString& text) {
  FMachineIDsText = text;
  SplitToUpperItems(text, FMachineIDs, ",");
}

void TPricingModesManager::SetDisallowedMachines(const AnsiString& text) {
  FDisallowedMachinesText = text;
  SplitToUpperItems(text, FDisallowedMachines, ",");
}

void TPricingModesManager::GetMachineIDsToUse(std::vector<AnsiString>& ids) const { ids = FMachineIDs; }

void TPricingModesManager::GetDisallowedMachines(std::vector<AnsiString>& ids) const {
  ids = FDisallowedMachines;
}

bool TPricingModesManager::IsMachineTextAllowed(const AnsiString& machineText) const {
  if (FMode == pmAutomatic || FMode == pmPzovo) return true;
  // An empty list sets no limit, and the disallowed list has the last word. With "12,15" to use
  // and "15" disallowed, "12" passes, "15" passes here but fails on the next line, and "20" fails
  // here.
  if (!FMachineIDs.empty() && !Contains(FMachineIDs, machineText)) return false;
  return FDisallowedMachines.empty() || !Contains(FDisallowedMachines, machineText);
}

void CreateAppPricingModesManager() {
  ZASSERT_TEXT(AppPricingModesManager == nullptr, "AppPricingModesManager == NULL");
  ManagerHolder() = std::make_unique<TPricingModesManager>();
  AppPricingModesManager = ManagerHolder().get();
}

void FreeAppPricingModesManager() {
  ZASSERT_TEXT(AppPricingModesManager != nullptr, "AppPricingModesManager != NULL");
  // The global is cleared first, so that it never points to a destroyed manager.
  AppPricingModesManager = nullptr;
  ManagerHolder().reset();
}

TPricingMode GetPricingMode() {
  ZASSERT_TEXT(AppPricingModesManager != nullptr, "AppPricingModesManager != NULL");
  return AppPricingModesManager->GetMode();
}
