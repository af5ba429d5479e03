// The base of every page of the Job settings dialog: a page form whose controls sit on one
// content panel that the dialog borrows while the page is shown, a context shared with the
// dialog and the other pages, change tracking for the page's standard controls, and the page
// operations the dialog calls in a fixed order (show, apply, may-hide, hide).
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/types.h"

class CJob;
class CMachineTool;
class TJobSettingsDlg;

// Shared by the dialog and all its pages.
struct TJobSettingsContext {
  // The Sequence page's working order of machine-tool type codes.
  std::vector<std::int32_t> MachineOrder;
  // The machine whose specifications the Specifications page shows; null when none.
  CMachineTool* SpecsMachine = nullptr;
  // The job being edited; set by the dialog before any page is shown.
  CJob* Job = nullptr;
  // While a page fills its controls from the job: every change notification is ignored.
  bool Loading = false;
};

// The dynamic property "Tag": 1 on free-text edit boxes whose changes do not affect price.
inline constexpr const char* kTagProperty = "Tag";
// A control carrying this property (true) has a change handler of its own: the base attaches
// none to it.
inline constexpr const char* kOwnChangeHandlerProperty = "OwnChangeHandler";
void SetTag(QWidget* control, int tag);
int GetTag(const QObject* control);

class TCustomCommonJS : public QWidget {
  Q_OBJECT
public:
  using TChangeHandler = std::function<void(QObject* sender)>;

  // The pages of a dialog, in the order they were added; at most 12.
  class CChildren {
  public:
    static constexpr int kCapacity = 12;
    // A 13th page throws "TCustomCommonJS::CChildren::AddChild - too many childs".
    void AddChild(TCustomCommonJS* page);
    int Count() const { return FCount; }
    TCustomCommonJS* operator[](int index) const { return FItems.at(static_cast<std::size_t>(index)); }

  private:
    int FCount = 0;
    std::array<TCustomCommonJS*, kCapacity> FItems{};
  };

  TCustomCommonJS(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog);
  ~TCustomCommonJS() override;

  void SetContentPanel(QWidget* panel);
  // Attaches the handler (the default ControlChanged when empty) to the standard controls
  // directly inside the control that have none yet; panels and group boxes are walked with the
  // default handler. The class tests are exact: a class derived from one of these is left alone.
  void AttachChangeHandlers(QWidget* control, TChangeHandler handler = nullptr);
  // The default change handler.
  void ControlChanged(QObject* sender);
  // Records a change, or clears the modified state. A change that affects price stays so until
  // the page is applied, whatever kind of change follows it.
  void SetPageModified(bool modified, bool affectsPrice);
  // Writes a modified page into the job and marks the design modified (with every drawing state
  // changed when the change affects price).
  void ApplyJS();

  virtual bool CanHideJS() { return true; }
  virtual void HideJS();
  virtual void ShowJS(QWidget* parent);
  virtual void LoadJS() { FLoaded = true; }
  virtual void RefreshJS() {}
  virtual void DiscardJS() {}
  virtual void SaveJS() {}

  bool IsModified() const { return FModified; }
  bool IsEverModified() const { return FEverModified; }
  bool AffectsPrice() const { return FAffectsPrice; }
  bool IsLoaded() const { return FLoaded; }
  QWidget* GetContentPanel() const { return FContentPanel; }
  TJobSettingsContext* GetContext() const { return FContext; }
  TJobSettingsDlg* GetDialog() const { return FDialog; }

protected:
  CJob& Job() const;
  bool Loading() const { return FContext != nullptr && FContext->Loading; }

  bool FModified = false;
  bool FEverModified = false;
  bool FAffectsPrice = false;
  bool FLoaded = false;
  TJobSettingsDlg* FDialog = nullptr;
  TJobSettingsContext* FContext = nullptr;
  QWidget* FContentPanel = nullptr;
};
