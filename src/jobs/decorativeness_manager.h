// The decorative-finish options the customer may ask for (treat the part's appearance with
// care), each with its surcharge, loaded once from the price file's "DecorativeItemsTable". The
// works object owns the one manager. It puts one check box per option into the Decorative
// group of the job settings' General page, keeps uniform finish and avoid dents together while
// the customer clicks, and reads the boxes back when the page is accepted.
//
// The core never makes widgets: the boxes and the hint label come from a toolkit that the Qt
// side installs (jobs/ui/decorative_group_box.h); tests install a plain one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "jobs/job_slots.h"

class TCryptIniFile;

inline constexpr const char* kDecorativeItemsTable = "DecorativeItemsTable";
inline constexpr const char* kSurchargePercentField = "SurchargePercent";
// Options with a meaning of their own.
inline constexpr std::int32_t kUniformFinishItem = 4;
inline constexpr std::int32_t kAvoidDentsItem = 6;
// The mill's specification the hint names.
inline constexpr const char* kAllowManualMillCaption = "Allow machining using manual (non-CNC) machine";
inline constexpr const char* kManualMachiningHintText = "To improve finish uncheck Specifications: Mill 3-Axis CNC | ";
// Where the first control goes inside the group, and the gaps.
inline constexpr int kDecorativeFirstTop = 38;
inline constexpr int kDecorativeLeft = 10;
inline constexpr int kDecorativeHintGap = 3;
inline constexpr int kDecorativeBottomGap = 5;
inline constexpr int kDecorativeRightMargin = 100;

// The widgets the manager places, by the toolkit that owns them.
class IDecorativeToolkit {
public:
  virtual ~IDecorativeToolkit() = default;
  virtual TControlRef CreateLabel(TControlRef parent, const AnsiString& text, int left, int top) = 0;
  virtual TControlRef CreateCheckBox(TControlRef parent, const AnsiString& caption, bool checked, int left, int top,
                                     int width) = 0;
  virtual int GetHeight(TControlRef control) = 0;
  virtual int GetWidth(TControlRef control) = 0;
  virtual void SetHeight(TControlRef control, int height) = 0;
  virtual bool IsChecked(TControlRef box) = 0;
  virtual void SetChecked(TControlRef box, bool checked) = 0;
  virtual void FreeControl(TControlRef control) = 0;
  // False for a control its window took away with it (its state is unknown).
  virtual bool Exists(TControlRef) { return true; }
};

// Returns the toolkit replaced; null: no boxes are made (batch runs).
IDecorativeToolkit* SetDecorativeToolkit(IDecorativeToolkit* toolkit);
IDecorativeToolkit* GetDecorativeToolkit();

class CDecorativenessManager : public IDecorativeItems {
public:
  // Loads the options when the price file is given (valid); without one the list stays empty.
  explicit CDecorativenessManager(TCryptIniFile* validPriceFile);
  ~CDecorativenessManager() override;
  CDecorativenessManager(const CDecorativenessManager&) = delete;
  CDecorativenessManager& operator=(const CDecorativenessManager&) = delete;

  // Appends one item per record of the table, in table order.
  void LoadItems(TCryptIniFile* validPriceFile);

  std::int32_t GetItemsCount() const { return static_cast<std::int32_t>(FItems.size()); }
  // An index outside the list is an internal error.
  TDecorativeItem* GetItemAt(std::int32_t index);
  TDecorativeItem* FindItemOfCheckBox(TControlRef box);
  TControlRef GetHintLabel() const { return FHintLabel; }

  // The boxes of the items, one under the other from kDecorativeFirstTop, the hint first when
  // asked; the parent's height then fits them.
  void CreateCheckBoxes(TControlRef parent, const std::vector<TDecorativeItem*>& items, bool showHint);
  // Frees the hint and every box, copying the boxes' states into the items when asked.
  void DestroyCheckBoxes(bool keepStates);
  // Uniform finish brings avoid dents with it; avoid dents cannot go while uniform finish
  // stays. Nothing else changes, and nothing at all when the partner option is missing.
  void CheckBoxClicked(TControlRef box) override;

  // IDecorativeItems
  std::int32_t GetCount() override { return GetItemsCount(); }
  TDecorativeItem* GetItem(std::int32_t index) override { return GetItemAt(index); }
  TDecorativeItem* FindItem(std::int32_t id) override;
  void BuildCheckBoxes(const std::vector<TDecorativeItem*>& items, TControlRef control,
                       bool manualMachiningHint) override;
  void ReadCheckBoxes(const std::vector<TDecorativeItem*>& items, bool accepted) override;

private:
  std::vector<std::unique_ptr<TDecorativeItem>> FItems;
  TControlRef FHintLabel = nullptr;
  IDecorativeToolkit* FToolkit = nullptr;  // the one that made the shown controls
};

// The job slots' maker: the manager over the price file, empty when it is null (not valid).
void InstallDecorativeItemsSlot(TCryptIniFile* validPriceFile);
void RemoveDecorativeItemsSlot();
