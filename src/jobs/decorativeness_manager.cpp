/*
 * Holds the decorative options of the price file and shows them as check boxes through whichever
 * toolkit is installed. LoadItems fills the list at construction. CreateCheckBoxes places the
 * controls and remembers their toolkit, CheckBoxClicked couples two of the options while the boxes
 * stand, and DestroyCheckBoxes frees the controls and may first copy their states into the items.
 * Between showings the items hold no controls and FToolkit is null. The installed slot builds a
 * manager on demand and falls back to an empty one when the table of options is unreadable.
 */
#include "jobs/decorativeness_manager.h"

#include <atomic>

#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/message_dialog.h"

namespace {

std::atomic<IDecorativeToolkit*> decorativeToolkit{nullptr};

}  // namespace

// The pointer is borrowed, and nothing here deletes it. The former toolkit is handed back so that
// a caller can put it in place again.
IDecorativeToolkit* SetDecorativeToolkit(IDecorativeToolkit* toolkit) { return decorativeToolkit.exchange(toolkit); }
IDecorativeToolkit* GetDecorativeToolkit() { return decorativeToolkit.load(); }

CDecorativenessManager::CDecorativenessManager(TCryptIniFile* validPriceFile) { LoadItems(validPriceFile); }

CDecorativenessManager::~CDecorativenessManager() {
  // Controls still shown belong to a page that outlives nothing of ours: free them unread.
  DestroyCheckBoxes(false);
}

void CDecorativenessManager::LoadItems(TCryptIniFile* validPriceFile) {
  if (validPriceFile == nullptr) return;
  TDataTable table(validPriceFile, kDecorativeItemsTable);
  table.Open();
  table.First();
  const std::int32_t count = table.GetRecordCount();
  for (std::int32_t i = 0; i < count; ++i) {
    // Each item has its own allocation, so the pointers that GetItemAt and FindItem hand out stay
    // valid while the vector grows.
    auto item = std::make_unique<TDecorativeItem>();
    item->ID = table.GetCode(table.GetCurrentRecord());
    item->Caption = table.GetNameField();
    item->SurchargePercent = table.GetFloatField(kSurchargePercentField);
    FItems.push_back(std::move(item));
    table.Next();
  }
}

TDecorativeItem* CDecorativenessManager::GetItemAt(std::int32_t index) {
  ZASSERT_TEXT(index >= 0 && index < GetItemsCount(), "_Index >= 0 && _Index < DecorativeItemsCount");
  return FItems[static_cast<std::size_t>(index)].get();
}

TDecorativeItem* CDecorativenessManager::FindItem(std::int32_t id) {
  for (const auto& item : FItems)
    if (item->ID == id) return item.get();
  return nullptr;
}

TDecorativeItem* CDecorativenessManager::FindItemOfCheckBox(TControlRef box) {
  // Items that are not shown have a null CheckBox, so a null argument would otherwise match the
  // first of them.
  if (box == nullptr) return nullptr;
  for (const auto& item : FItems)
    if (item->CheckBox == box) return item.get();
  return nullptr;
}

void CDecorativenessManager::CreateCheckBoxes(TControlRef parent, const std::vector<TDecorativeItem*>& items,
                                              bool showHint) {
  IDecorativeToolkit* toolkit = GetDecorativeToolkit();
  if (toolkit == nullptr || parent == nullptr) return;
  // A second showing without a close in between must not leave the first boxes behind.
  DestroyCheckBoxes(false);
  // Set only now, because DestroyCheckBoxes above must free the earlier controls through the
  // toolkit that made them, which need not be the one installed at this moment.
  FToolkit = toolkit;
  int y = kDecorativeFirstTop;
  if (showHint) {
    FHintLabel = toolkit->CreateLabel(parent, AnsiString(kManualMachiningHintText) + "\"" + kAllowManualMillCaption + "\"",
                                      kDecorativeLeft, y);
    y += toolkit->GetHeight(FHintLabel) + kDecorativeHintGap;
  }
  const int width = toolkit->GetWidth(parent) - kDecorativeRightMargin;
  // Without a hint, two boxes 20 high go to 38 and 58, and the parent becomes 78 + 5 = 83 high. A
  // hint 13 high moves the first box to 38 + 13 + 3 = 54. The items must be the manager's own,
  // since DestroyCheckBoxes looks for boxes only in FItems.
  for (TDecorativeItem* item : items) {
    item->CheckBox = toolkit->CreateCheckBox(parent, item->Caption, item->Checked, kDecorativeLeft, y, width);
    y += toolkit->GetHeight(item->CheckBox);
  }
  toolkit->SetHeight(parent, y + kDecorativeBottomGap);
}

void CDecorativenessManager::DestroyCheckBoxes(bool keepStates) {
  // No remembered toolkit means no controls are shown, so a repeated call does nothing.
  if (FToolkit == nullptr) return;
  if (FHintLabel != nullptr) {
    FToolkit->FreeControl(FHintLabel);
    FHintLabel = nullptr;
  }
  for (const auto& item : FItems) {
    if (item->CheckBox == nullptr) continue;
    // A box its window took away leaves the item as it was.
    if (keepStates && FToolkit->Exists(item->CheckBox)) item->Checked = FToolkit->IsChecked(item->CheckBox);
    FToolkit->FreeControl(item->CheckBox);
    item->CheckBox = nullptr;
  }
  FToolkit = nullptr;
}

void CDecorativenessManager::CheckBoxClicked(TControlRef box) {
  TDecorativeItem* item = FindItemOfCheckBox(box);
  if (item == nullptr || FToolkit == nullptr) return;
  // The box already has its new state here. Should SetChecked report a click of its own, the
  // coupling still ends: checking avoid dents or unchecking uniform finish matches neither branch
  // below. The items' Checked values change only when the boxes are read back.
  const bool checked = FToolkit->IsChecked(box);
  // A price file that lacks the partner option has nothing to couple: no internal error.
  if (item->ID == kUniformFinishItem && checked) {
    TDecorativeItem* avoidDents = FindItem(kAvoidDentsItem);
    if (avoidDents != nullptr && avoidDents->CheckBox != nullptr) FToolkit->SetChecked(avoidDents->CheckBox, true);
  } else if (item->ID == kAvoidDentsItem && !checked) {
    TDecorativeItem* uniformFinish = FindItem(kUniformFinishItem);
    if (uniformFinish != nullptr && uniformFinish->CheckBox != nullptr)
      FToolkit->SetChecked(uniformFinish->CheckBox, false);
  }
}

void CDecorativenessManager::BuildCheckBoxes(const std::vector<TDecorativeItem*>& items, TControlRef control,
                                             bool manualMachiningHint) {
  CreateCheckBoxes(control, items, manualMachiningHint);
}

void CDecorativenessManager::ReadCheckBoxes(const std::vector<TDecorativeItem*>&, bool accepted) {
  // The list passed in is not needed, as every item with a box is visited. A page that was not
  // accepted leaves the Checked values alone.
  DestroyCheckBoxes(accepted);
}

void InstallDecorativeItemsSlot(TCryptIniFile* validPriceFile) {
  TJobSlots slots = GetJobSlots();
  // Without a valid price file the manager is there with no options.
  slots.DecorativeItems = [validPriceFile]() -> std::unique_ptr<IDecorativeItems> {
    try {
      // Loading happens when the slot is called, not at installation, so the price file must live
      // as long as the slot can be used.
      return std::make_unique<CDecorativenessManager>(validPriceFile);
    } catch (const EDataInvalid& e) {
      // A price file without a readable table of options: shown, and the job goes on without
      // decorative options rather than without the price file.
      ShowError(e.Message());
      return std::make_unique<CDecorativenessManager>(nullptr);
    }
  };
  SetJobSlots(std::move(slots));
}

void RemoveDecorativeItemsSlot() {
  TJobSlots slots = GetJobSlots();
  slots.DecorativeItems = nullptr;
  SetJobSlots(std::move(slots));
}
