/*
 * Opens one registry key on construction, records in FOpened whether that worked, and reads values
 * that fall back to a caller's default when the name is missing. globalManager owns the shared
 * instance, and GlobalRegistryManager points to it from CreateRegistryManager until
 * FreeRegistryManager.
 */
#include "foundation/registry_manager.h"

#include <memory>

#include "foundation/assertion.h"

AnsiString RegistryBaseKey;
CRegistryManager* GlobalRegistryManager = nullptr;

namespace {
std::unique_ptr<CRegistryManager> globalManager;
}

CRegistryManager::CRegistryManager(const AnsiString& keyPath, bool create)
    : CRegistryManager(keyPath, create, SettingsStore()) {}

CRegistryManager::CRegistryManager(const AnsiString& keyPath, bool create,
                                   std::shared_ptr<CSettingsStore> store)
    : TRegistry(std::move(store)), FKeyPath(keyPath) {
  FOpened = OpenKey(FKeyPath, create);
}

void CRegistryManager::EnsureOpen() {
  // Creation is asked for here even if the constructor was told not to create the key.
  if (!FOpened) FOpened = OpenKey(FKeyPath, true);
  ZASSERT(FOpened);
}

AnsiString CRegistryManager::ReadStringDef(const AnsiString& name, const AnsiString& def) {
  return ValueExists(name) ? ReadString(name) : def;
}

std::int32_t CRegistryManager::ReadIntegerDef(const AnsiString& name, std::int32_t def) {
  return ValueExists(name) ? ReadInteger(name) : def;
}

double CRegistryManager::ReadFloatDef(const AnsiString& name, double def) {
  return ValueExists(name) ? ReadFloat(name) : def;
}

bool CRegistryManager::ReadBoolDef(const AnsiString& name, bool def) {
  return ValueExists(name) ? ReadBool(name) : def;
}

void CreateRegistryManager(const AnsiString& keyPath) {
  // A second call destroys the earlier manager, so pointers saved from it become invalid.
  globalManager = std::make_unique<CRegistryManager>(keyPath, true);
  GlobalRegistryManager = globalManager.get();
}

void FreeRegistryManager() {
  GlobalRegistryManager = nullptr;
  globalManager.reset();
}
