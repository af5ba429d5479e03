// The list of recently opened and saved designs: kept under "OpenedFiles" below the application
// root key and shown as numbered entries ("&1 name") in any number of registered menus.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"

// A menu the list is shown in. Kind 0 (a menu) shows the entries as its own items; kind 1 (a
// menu item) as its sub-items, and is enabled exactly when it has some. The Qt binding is in
// foundation/ui/recent_files_menu.h.
class IRecentFilesMenu {
public:
  virtual ~IRecentFilesMenu() = default;
  virtual std::uint8_t Kind() const = 0;
  virtual void ClearEntries() = 0;
  // Adds an entry with the caption; onClick is called with the caption when it is chosen.
  virtual void AddEntry(const AnsiString& caption, std::function<void(const AnsiString&)> onClick) = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

class COpenedFilesManager {
public:
  using THandler = std::function<void(const AnsiString& fileName)>;

  // rootKey: the application root key; the list lives under rootKey + "\OpenedFiles\".
  COpenedFilesManager(const AnsiString& rootKey, bool autoLoadSave);
  ~COpenedFilesManager();
  COpenedFilesManager(const COpenedFilesManager&) = delete;
  COpenedFilesManager& operator=(const COpenedFilesManager&) = delete;

  void AddFile(const AnsiString& fileName);
  void ClearCurrentFile();
  void Load();
  void Save();

  // The menu is only used, not owned; it must outlive its registration.
  void RegisterMenuControl(IRecentFilesMenu* menu, THandler handler);
  int RebuildMenus();
  void RebuildMenu(int index);
  // An entry of the menu was chosen: the handler gets the caption without its number.
  void MenuItemClick(IRecentFilesMenu* menu, const AnsiString& caption);

  int Count() const { return static_cast<int>(FFiles.size()); }
  AnsiString GetFile(int index) const;
  AnsiString GetLastFile() const;
  bool LastFileExists() const;
  AnsiString GetLastFolder() const;
  void SetCurrentDirToLastFolder() const;
  const AnsiString& CurrentFile() const { return FCurrentFile; }
  const AnsiString& RegistryKey() const { return FRegistryKey; }

  std::int32_t FMaxCount = 8;

private:
  struct TRegisteredMenuControl {
    IRecentFilesMenu* Control;
    std::uint8_t Kind;
    THandler Handler;
  };
  void Insert(int index, const AnsiString& name);
  void Delete(int index);
  void Exchange(int index1, int index2);
  int IndexOf(const AnsiString& name) const;

  std::vector<AnsiString> FFiles;
  AnsiString FRegistryKey;
  AnsiString FCurrentFile;
  std::vector<TRegisteredMenuControl> FRegisteredMenuControls;
  bool FAutoLoadSave;
};

extern COpenedFilesManager* OpenedFilesManager;
void CreateOpenedFilesManager(bool autoLoadSave);
void FreeOpenedFilesManager();
