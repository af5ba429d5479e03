/*
 * Holds the built-in colours by name and runs a table in which each name has a default and a
 * current colour. Names are registered first; loading then only fills in the current colours of
 * items already there, and saving writes those back under the same names. Lookups compare names
 * exactly and scan from the start.
 */
#include "foundation/machine_colors.h"

#include "foundation/assertion.h"
#include "foundation/registry_manager.h"

namespace {

constexpr TColorRef Rgb(unsigned red, unsigned green, unsigned blue) {
  // Red takes the lowest byte, so Rgb(128, 0, 128) is 128 + 8388608 = 8388736. Each part must stay
  // within 0..255 or it spills into the next.
  return static_cast<TColorRef>(red + 256u * green + 65536u * blue);
}

}  // namespace

// The row count must match kDefaultMachineColorsCount: a surplus row does not compile, and a
// missing one would leave a null Name for the search to compare.
const TDefaultMachineColor kDefaultMachineColors[kDefaultMachineColorsCount] = {
    {"Punch CNC", Rgb(0, 0, 0)},
    {"Mill 3-Axis CNC", Rgb(0, 0, 255)},
    {"Punch Fixed Run", Rgb(128, 0, 128)},
    {"Extrude Run", Rgb(255, 0, 255)},
    {"Bend", Rgb(0, 128, 0)},
    {"Vacuum Mold Run", Rgb(0, 255, 255)},
    {"Vacuum Mold Die Cut Run", Rgb(0, 255, 0)},
    {"Tapping", Rgb(128, 128, 0)},
    {"Laser Cut", Rgb(128, 0, 0)},
    {"Water Jet", Rgb(153, 204, 187)},
    {"Wire EDM", Rgb(119, 170, 255)},
    {"Injection Mold Run", Rgb(0, 128, 128)},
    {"Router CNC", Rgb(187, 187, 51)},
    {"Export", Rgb(187, 11, 0)},
    {"Comment to user", Rgb(128, 128, 128)},
    {"Comment to machinist", Rgb(192, 192, 192)},
};

bool FindDefaultMachineColor(const AnsiString& name, TColorRef& color) {
  for (const TDefaultMachineColor& item : kDefaultMachineColors) {
    if (name == item.Name) {
      color = item.Color;
      return true;
    }
  }
  // The caller's colour is left as it was.
  return false;
}

void CMachineColorsManager::AddColor(const AnsiString& name, TColorRef color, TColorRef defaultColor) {
  if (HasColor(name)) return;
  // The item stores the default before the current colour, the reverse of the parameters; both
  // have the same type, so a mix-up would still compile.
  FMachineColorItems.push_back({name, defaultColor, color});
}

int CMachineColorsManager::IndexOf(const AnsiString& name) const {
  for (std::size_t i = 0; i < FMachineColorItems.size(); ++i)
    if (FMachineColorItems[i].Name == name) return static_cast<int>(i);
  return -1;
}

TColorRef CMachineColorsManager::GetColor(const AnsiString& name) const {
  const int iIndex = IndexOf(name);
  // Must come before the access, since -1 cast to an unsigned index would lie far outside the
  // table.
  ZASSERT(iIndex != -1);
  return FMachineColorItems[static_cast<std::size_t>(iIndex)].Color;
}

void CMachineColorsManager::SetColor(const AnsiString& name, TColorRef color) {
  const int iIndex = IndexOf(name);
  ZASSERT(iIndex != -1);
  FMachineColorItems[static_cast<std::size_t>(iIndex)].Color = color;
}

TMachineColorItem CMachineColorsManager::GetItem(int index) const {
  ZASSERT_TEXT(index >= 0 && static_cast<std::size_t>(index) < FMachineColorItems.size(),
               "_Index >= 0 && iIndex < FMachineColorItems.size()");
  return FMachineColorItems[static_cast<std::size_t>(index)];
}

void CMachineColorsManager::SetItemColor(int index, TColorRef color) {
  ZASSERT_TEXT(index >= 0 && static_cast<std::size_t>(index) < FMachineColorItems.size(),
               "_Index >= 0 && iIndex < FMachineColorItems.size()");
  FMachineColorItems[static_cast<std::size_t>(index)].Color = color;
}

void CMachineColorsManager::ResetToDefaults() {
  for (TMachineColorItem& item : FMachineColorItems) item.Color = item.DefaultColor;
}

void CMachineColorsManager::Assign(const CMachineColorsManager& other) {
  // Clearing first would empty the source when a table is assigned to itself.
  if (&other == this) return;
  Clear();
  for (const TMachineColorItem& item : other.FMachineColorItems) AddColor(item.Name, item.Color, item.DefaultColor);
}

void CMachineColorsManager::LoadFromRegistry() {
  CRegistryManager reg(kMachinesColorsKey, false);
  // Without the key the current colours stay as they are; they are not reset to the defaults.
  if (!reg.FOpened) return;
  for (TMachineColorItem& item : FMachineColorItems) {
    try {
      // The stored integer is signed, but a colour built from three bytes is at most 16777215 and
      // survives both casts unchanged.
      item.Color = static_cast<TColorRef>(reg.ReadIntegerDef(item.Name, static_cast<std::int32_t>(item.DefaultColor)));
    } catch (const ERegistryException&) {
      item.Color = item.DefaultColor;  // a damaged value costs only that colour
    }
  }
}

void CMachineColorsManager::SaveToRegistry() const {
  CRegistryManager reg(kMachinesColorsKey, true);
  // Comes before the loop, as the writes need the key open. Nothing is caught here, so an
  // exception reaches the caller.
  reg.EnsureOpen();
  for (const TMachineColorItem& item : FMachineColorItems)
    reg.WriteInteger(item.Name, static_cast<std::int32_t>(item.Color));
}
