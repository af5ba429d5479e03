/*
 * Keeps a list of file names with the latest first, stores it under a registry key and mirrors it
 * into registered menus. AddFile brings a name to the front and makes it the current file, which
 * the menus then leave out; a click on an entry goes through MenuItemClick to the handler
 * registered with that menu. With automatic loading and saving on, the list is read at
 * construction and written at destruction, so the global manager has to be freed while the
 * settings store still works for the list to last.
 */
#include "foundation/recent_files.h"

#include <unistd.h>

#include <filesystem>

#include "foundation/assertion.h"
#include "foundation/registry_manager.h"

COpenedFilesManager* OpenedFilesManager = nullptr;

namespace {
std::unique_ptr<COpenedFilesManager> globalManager;
}

void CreateOpenedFilesManager(bool autoLoadSave) {
  globalManager = std::make_unique<COpenedFilesManager>(kApplicationRootKey, autoLoadSave);
  OpenedFilesManager = globalManager.get();
}

void FreeOpenedFilesManager() {
  // The public pointer is cleared first, so code that runs during the destructor, which may save
  // the list, finds no manager.
  OpenedFilesManager = nullptr;
  globalManager.reset();
}

COpenedFilesManager::COpenedFilesManager(const AnsiString& rootKey, bool autoLoadSave)
    : FRegistryKey(rootKey + "\\OpenedFiles\\"), FAutoLoadSave(autoLoadSave) {
  if (FAutoLoadSave) Load();
}

COpenedFilesManager::~COpenedFilesManager() {
  if (FAutoLoadSave) Save();
}

void COpenedFilesManager::Insert(int index, const AnsiString& name) {
  FFiles.insert(FFiles.begin() + index, name);
}

void COpenedFilesManager::Delete(int index) {
  const int Count = this->Count();
  ZASSERT(index >= 0 && index < Count);
  FFiles.erase(FFiles.begin() + index);
}

void COpenedFilesManager::Exchange(int Index1, int Index2) {
  const int Count = this->Count();
  ZASSERT(Index1 < Count && Index2 < Count);
  std::swap(FFiles[static_cast<std::size_t>(Index1)], FFiles[static_cast<std::size_t>(Index2)]);
}

// File names on this system differ by letter case, so names are compared exactly.
int COpenedFilesManager::IndexOf(const AnsiString& name) const {
  for (std::size_t i = 0; i < FFiles.size(); ++i)
    if (FFiles[i] == name) return static_cast<int>(i);
  return -1;
}

void COpenedFilesManager::AddFile(const AnsiString& fileName) {
  if (fileName.empty()) return;
  int k = IndexOf(fileName);
  if (k < 0) {
    // The trim comes before the insert and only above FMaxCount, so a list grown here levels off
    // at FMaxCount + 1 names: with FMaxCount 4, five names lose the one at index 4 and the new
    // name makes five again.
    if (Count() > FMaxCount) Delete(FMaxCount);
    Insert(0, fileName);
  } else {
    // Swaps of neighbours keep the order of the other names: a, b, c with k = 2 becomes a, c, b
    // and then c, a, b.
    for (; k > 0; --k) Exchange(k, k - 1);
  }
  FCurrentFile = fileName;
  RebuildMenus();
}

void COpenedFilesManager::ClearCurrentFile() {
  FCurrentFile.clear();
  RebuildMenus();
}

void COpenedFilesManager::Save() {
  try {
    CRegistryManager reg(FRegistryKey, true);
    if (!reg.FOpened) return;  // no settings store to write to; the list stays in memory
    SettingsBatch batch(reg.Store());
    reg.WriteInteger("Count", Count());
    for (int i = 0; i < Count(); ++i)
      reg.WriteString("Item" + std::to_string(i), FFiles[static_cast<std::size_t>(i)]);
    batch.Commit();
  } catch (const ERegistryException&) {
    // the list is a convenience: a store that cannot be written loses it, nothing else
  }
}

void COpenedFilesManager::Load() {
  FFiles.clear();
  try {
    CRegistryManager reg(FRegistryKey, false);
    if (!reg.FOpened) return;
    std::int32_t count = reg.ReadInteger("Count");
    // a damaged count must not make us read billions of missing names
    std::vector<AnsiString> names;
    reg.GetValueNames(names);
    // A negative count passes this cap, but the loop below then runs zero times and the list stays
    // empty.
    if (count > static_cast<std::int32_t>(names.size())) count = static_cast<std::int32_t>(names.size());
    for (std::int32_t i = 0; i < count; ++i) {
      AnsiString name = reg.ReadString("Item" + std::to_string(i));
      if (!name.empty()) FFiles.push_back(name);
    }
  } catch (const ERegistryException&) {
    // a missing or damaged list ends loading with what was read so far
  }
  RebuildMenus();
}

void COpenedFilesManager::RegisterMenuControl(IRecentFilesMenu* menu, THandler handler) {
  // Only the pointer is kept, and the entry callbacks capture it too, so the menu must outlive its
  // use here.
  FRegisteredMenuControls.push_back({menu, menu->Kind(), std::move(handler)});
  RebuildMenus();
}

int COpenedFilesManager::RebuildMenus() {
  const int count = static_cast<int>(FRegisteredMenuControls.size());
  for (int i = 0; i < count; ++i) RebuildMenu(i);
  return count;
}

void COpenedFilesManager::RebuildMenu(int Index) {
  ZASSERT(Index >= 0 && Index < static_cast<int>(FRegisteredMenuControls.size()));
  TRegisteredMenuControl& record = FRegisteredMenuControls[static_cast<std::size_t>(Index)];
  IRecentFilesMenu* menu = record.Control;
  menu->ClearEntries();
  int n = 0;
  for (const AnsiString& name : FFiles) {
    if (name == FCurrentFile) continue;
    // The number counts the entries shown, not list positions, so leaving out the current file
    // makes no gap. MenuItemClick relies on the space that ends this prefix.
    menu->AddEntry("&" + std::to_string(++n) + " " + name,
                   [this, menu](const AnsiString& caption) { MenuItemClick(menu, caption); });
  }
  if (record.Kind == 1) menu->SetEnabled(n > 0);
}

void COpenedFilesManager::MenuItemClick(IRecentFilesMenu* menu, const AnsiString& caption) {
  for (const auto& record : FRegisteredMenuControls) {
    if (record.Control != menu) continue;
    // Only the first space splits the caption, so "&1 /tmp/my part.txt" gives "/tmp/my part.txt"
    // with its own space intact.
    std::size_t space = caption.find(' ');
    AnsiString name = space == AnsiString::npos ? caption : caption.substr(space + 1);
    if (record.Handler) record.Handler(name);
    return;
  }
}

AnsiString COpenedFilesManager::GetFile(int Index) const {
  const int Count = this->Count();
  ZASSERT(Index < Count);
  ZASSERT(Index >= 0);
  return FFiles[static_cast<std::size_t>(Index)];
}

AnsiString COpenedFilesManager::GetLastFile() const { return FFiles.empty() ? AnsiString() : FFiles[0]; }

bool COpenedFilesManager::LastFileExists() const {
  const AnsiString last = GetLastFile();
  std::error_code ec;
  return !last.empty() && std::filesystem::is_regular_file(last, ec);
}

AnsiString COpenedFilesManager::GetLastFolder() const {
  // Cuts back to the last slash: "/work/a.txt" becomes "/work/", while a bare "a.txt" becomes
  // empty, which SetCurrentDirToLastFolder takes as nothing to do.
  AnsiString folder = GetLastFile();
  while (!folder.empty() && folder.back() != '/') folder.pop_back();
  if (folder.size() >= 2) folder.pop_back();  // "/dir/" -> "/dir"; the root stays "/"
  return folder;
}

void COpenedFilesManager::SetCurrentDirToLastFolder() const {
  const AnsiString folder = GetLastFolder();
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    // a folder that has gone leaves the current directory where it is
  }
}
