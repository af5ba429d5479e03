// The registry accessor that remembers whether its key opened and reads values with defaults,
// the global one on the application settings key, and the program's key names.
#pragma once

#include "foundation/registry.h"

// The application's root key and the keys below it that the program keeps its settings under.
inline constexpr const char* kApplicationRootKey = "\\Software\\Quenby Works\\Tessaline";
inline constexpr const char* kAppSettingsKey = "\\Software\\Quenby Works\\Tessaline\\App Settings";
inline constexpr const char* kDlgPositionsKey = "\\Software\\Quenby Works\\Tessaline\\Dlg Positions";
inline constexpr const char* kGridSettingsKey = "\\Software\\Quenby Works\\Tessaline\\Grid Settings";
inline constexpr const char* kDlgActiveTabsKey = "\\Software\\Quenby Works\\Tessaline\\Dlg Active Tabs";
inline constexpr const char* kMachinesColorsKey = "\\Software\\Quenby Works\\Tessaline\\Machines Colors";

// The program's registry base key text: empty until the start-up pass sets it to the root key.
extern AnsiString RegistryBaseKey;

class CRegistryManager : public TRegistry {
public:
  // Opens the key (creating it when create is set); never fails: FOpened tells the outcome.
  CRegistryManager(const AnsiString& keyPath, bool create);
  CRegistryManager(const AnsiString& keyPath, bool create, std::shared_ptr<CSettingsStore> store);

  // Opens the key again with creation when it is not open; fails the assertion "FOpened" when
  // it still is not.
  void EnsureOpen();

  // The stored value when it exists, else the default. A value of another type throws
  // ERegistryException.
  AnsiString ReadStringDef(const AnsiString& name, const AnsiString& def);
  std::int32_t ReadIntegerDef(const AnsiString& name, std::int32_t def);
  double ReadFloatDef(const AnsiString& name, double def);
  bool ReadBoolDef(const AnsiString& name, bool def);

  AnsiString FKeyPath;
  bool FOpened = false;
};

// The global registry manager, open on the application settings key for the life of the program.
extern CRegistryManager* GlobalRegistryManager;
void CreateRegistryManager(const AnsiString& keyPath = kAppSettingsKey);
void FreeRegistryManager();
