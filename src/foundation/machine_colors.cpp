#include "foundation/machine_colors.h"

#include "foundation/registry_manager.h"

void CMachineColorsManager::Assign(const CMachineColorsManager& other) { Items = other.Items; }

void CMachineColorsManager::AddItem(const AnsiString& name, TColorRef defaultColor) {
  Items.push_back({name, defaultColor, defaultColor});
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
