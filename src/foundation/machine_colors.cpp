#include "foundation/machine_colors.h"

#include "foundation/assertion.h"
#include "foundation/registry_manager.h"

void CMachineColorsManager::Assign(const CMachineColorsManager& other) { Items = other.Items; }

void CMachineColorsManager::AddItem(const AnsiString& name, TColorRef defaultColor) {
  Items.push_back({name, defaultColor, defaultColor});
}

int CMachineColorsManager::IndexOf(const AnsiString& name) const {
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Name == name) return static_cast<int>(i);
  return -1;
}

TColorRef CMachineColorsManager::GetColor(const AnsiString& name) const {
  const int iIndex = IndexOf(name);
  ZASSERT(iIndex != -1);
  return Items[static_cast<std::size_t>(iIndex)].CurrentColor;
}

void CMachineColorsManager::LoadColors() {
  CRegistryManager reg(kMachinesColorsKey, false);
  if (!reg.FOpened) return;
  for (auto& item : Items) {
    try {
      item.CurrentColor = static_cast<TColorRef>(
          reg.ReadIntegerDef(item.Name, static_cast<std::int32_t>(item.DefaultColor)));
    } catch (const ERegistryException&) {
      item.CurrentColor = item.DefaultColor;  // a damaged value costs only that colour
    }
  }
}

void CMachineColorsManager::SaveColors() {
  CRegistryManager reg(kMachinesColorsKey, true);
  reg.EnsureOpen();
  for (const auto& item : Items)
    reg.WriteInteger(item.Name, static_cast<std::int32_t>(item.CurrentColor));
}
