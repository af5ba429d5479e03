// The table of machine colours: one item per colour name (a machine's name, two names for the
// comment lines) with its default and current colour, kept under "Machines Colors". The shop
// keeps the table drawing uses; the preferences keep the copy the preferences dialog edits.
#pragma once

#include <vector>

#include "foundation/types.h"

struct TMachineColorItem {
  AnsiString Name;             // also the name of the stored value
  TColorRef DefaultColor = 0;  // red + 256 x green + 65536 x blue
  TColorRef Color = 0;         // the current colour, in the same form
  bool operator==(const TMachineColorItem&) const = default;
};

class CMachineColorsManager {
public:
  CMachineColorsManager() = default;

  // Appends an item unless the name is present already (the first registration stays).
  void AddColor(const AnsiString& name, TColorRef color, TColorRef defaultColor);
  // The item whose name equals the text exactly (case included); -1 when none.
  int IndexOf(const AnsiString& name) const;
  bool HasColor(const AnsiString& name) const { return IndexOf(name) != -1; }
  // The current colour of a named item; a name the table lacks fails "iIndex != -1".
  TColorRef GetColor(const AnsiString& name) const;
  void SetColor(const AnsiString& name, TColorRef color);

  int GetCount() const { return static_cast<int>(FMachineColorItems.size()); }
  // A copy of the item; an index outside the table is an internal error.
  TMachineColorItem GetItem(int index) const;
  void SetItemColor(int index, TColorRef color);

  void ResetToDefaults();
  void Clear() { FMachineColorItems.clear(); }
  // Clears this table and adds the other's items with their current and default colours.
  void Assign(const CMachineColorsManager& other);

  // Each item's colour becomes the stored integer named by the item, or its default colour
  // when there is none (or it is not an integer); nothing changes when the key is missing.
  void LoadFromRegistry();
  // Writes each item's current colour as an integer named by the item, creating the key.
  void SaveToRegistry() const;

private:
  std::vector<TMachineColorItem> FMachineColorItems;
};

// The colours the machine kinds register, by item name: the machines' names, "Export" and the
// two comment-line names ("Comment to user", "Comment to machinist").
struct TDefaultMachineColor {
  const char* Name;
  TColorRef Color;
};
inline constexpr int kDefaultMachineColorsCount = 16;
extern const TDefaultMachineColor kDefaultMachineColors[kDefaultMachineColorsCount];
// The default colour of an item name; false for a name no machine kind registers.
bool FindDefaultMachineColor(const AnsiString& name, TColorRef& color);
