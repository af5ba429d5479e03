// The table of machine colours (one colour per machine kind) that the preferences hold and
// keep under "Machines Colors".
#pragma once

#include <vector>

#include "foundation/types.h"

struct TMachineColorItem {
  AnsiString Name;
  TColorRef DefaultColor = 0;
  TColorRef CurrentColor = 0;
  bool operator==(const TMachineColorItem&) const = default;
};

class CMachineColorsManager {
public:
  CMachineColorsManager() = default;

  // Replaces the whole table with a copy of the other's.
  void Assign(const CMachineColorsManager& other);
  // Each item's colour becomes the stored integer named by the machine name, or its default
  // colour when there is none (or it is not an integer); nothing changes when the key is missing.
  void LoadColors();
  // Writes each item's current colour as an integer named by the machine name.
  void SaveColors();

  void AddItem(const AnsiString& name, TColorRef defaultColor);
  int Count() const { return static_cast<int>(Items.size()); }

  // The item whose name equals the text exactly (case included); -1 when none.
  int IndexOf(const AnsiString& name) const;
  bool HasColor(const AnsiString& name) const { return IndexOf(name) != -1; }
  // The current colour of a named item; a name the table lacks fails "iIndex != -1".
  TColorRef GetColor(const AnsiString& name) const;

  std::vector<TMachineColorItem> Items;
};
