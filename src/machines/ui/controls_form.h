// The property panels of the machine kinds. A panel is never shown as a window of its own: it
// holds up to three container panels (line settings, a composite's tool settings,
// specifications) that host dialogs borrow and give back. TControlsForm fixes the protocol
// between the machine, the hosts and the panel, and gives every panel undo of an edit with Esc,
// a test whether the specifications were changed, and combo fillers fed from the fabricators'
// machine properties.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QTabWidget;
class QVBoxLayout;

#include <functional>
#include <vector>

#include "machines/machine_companions.h"

class CMachineTool;
class QComboBox;

class TControlsForm : public QWidget, public IMachineControlsForm {
  Q_OBJECT
public:
  explicit TControlsForm(QWidget* parent = nullptr);
  ~TControlsForm() override;

  // The construction steps that need the subclass's operations: InitPanels, HookEditKeys,
  // SpecsChanged := false. NewControlsForm runs it right after the constructors.
  void Initialize();

  // ---- the machine's side (IMachineControlsForm)
  void SetOwnerMachine(CMachineTool* machine) override { FOwnerMachine = machine; }
  // Called once, right after the owner was set; subclasses check and keep their typed machine.
  void AttachToMachine() override {}
  // Shows the line's parameters in the line-settings controls / writes the controls into them.
  void LoadLineParams(CMachineDrawingPrim*, CMachineParams*) override {}
  void SaveLineParams(CMachineDrawingPrim*, CMachineParams*) override {}
  TControlRef GetRunMachineControlsPanel() override { return RunMachineControlsPanel; }
  TControlRef GetToolMachineControlsPanel() override { return ToolMachineControlsPanel; }
  TControlRef GetSpecificationsPanel() override { return SpecificationsPanel; }
  void MoveToSpecificationsPanel(TControlRef control) override;

  // ---- the protocol, in its slot order
  // Points the three container fields at the subclass's panels (the base clears them).
  virtual void InitPanels();
  // Esc undoes the edit's last change; the key goes on as it came.
  virtual void EditKeyPress(QLineEdit* sender, int& key);
  // Gives the edits lying directly on the container panels Esc-undo; nested edits keep their own
  // keys.
  virtual void HookEditKeys();
  // Whether an edit up to three levels inside the specifications panel was modified, else
  // SpecsChanged.
  virtual bool SpecsModified();
  // The lengths in the display unit with the unit name, in the given order.
  virtual void FillLengthCombo(QComboBox* combo, const std::vector<double>& values);
  // The distinct accuracies (property 11, or 12 after a face change) the enabled fabricator
  // machines offer, adjusted by the machine, into values and the combo; both are empty when the
  // owner is no fabrication machine.
  virtual void FillAccuracyCombo(QComboBox* combo, std::vector<double>& values);
  virtual void FillRemountAccuracyCombo(QComboBox* combo, std::vector<double>& values);
  // The edge finishes (property 34, microinches) snapped to the standard roughness grades, one
  // item per text, sorted.
  virtual void FillEdgeFinishCombo(QComboBox* combo);
  // After a host placed the line-settings controls.
  virtual void UpdateLineControls() {}
  // True keeps the host open: the line settings are incomplete and the panel told the user.
  virtual bool LineParamsInvalid() { return false; }
  virtual void FocusLineControls() {}
  virtual void FocusSpecControls() {}
  virtual void LoadSpecs() {}
  virtual void StoreSpecs() {}
  virtual void ResetSpecsToDefaults() {}

  CMachineTool* FOwnerMachine = nullptr;  // not owned
  // Set by the subclasses' change handlers of specification controls; the specifications host
  // clears it whenever it loads the specifications.
  bool SpecsChanged = false;
  QWidget* RunMachineControlsPanel = nullptr;
  QWidget* ToolMachineControlsPanel = nullptr;
  QWidget* SpecificationsPanel = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The tabbed panels' skeleton: a tab widget of the name filling the form, without margins.
  QTabWidget* AddPageControl(const char* name);
  // The same named "PageControl" with its first page "TabSheet2", "Line Machine", with a
  // margin-free vertical layout, which it answers.
  QVBoxLayout* AddLineMachinePage(QTabWidget*& pages, QWidget*& linePage);
  // A captioned page of the tab widget, named pageName, that one panel named panelName fills (to
  // the page's edges when tight); the page's controls go on the panel. Answers the panel; the
  // page goes to page.
  static QWidget* AddPanelPage(QTabWidget* pages, const char* caption, const char* pageName, const char* panelName,
                               QWidget*& page, bool tight = false);

private:
  void FillAccuracies(QComboBox* combo, std::vector<double>& values, int propertyIndex);

  bool IsHooked(QObject* object) const;

  std::vector<QPointer<QLineEdit>> HookedEdits;
};

// Makes a panel and completes its construction.
template <class T, class... Args>
T* NewControlsForm(Args&&... args) {
  auto* form = new T(std::forward<Args>(args)...);
  form->Initialize();
  return form;
}

// The panel classes a subsystem registers with the machines for the program's run. The panels
// those classes make belong to the registration: when it goes, it unregisters its classes and
// deletes the panels still alive.
class TControlsFormClasses {
public:
  TControlsFormClasses() = default;
  ~TControlsFormClasses();
  TControlsFormClasses(const TControlsFormClasses&) = delete;
  TControlsFormClasses& operator=(const TControlsFormClasses&) = delete;

  template <class T>
  void Add(const AnsiString& className) {
    Add(className, []() -> TControlsForm* { return NewControlsForm<T>(); });
  }
  void Add(const AnsiString& className, std::function<TControlsForm*()> make);
  const std::vector<QPointer<TControlsForm>>& Panels() const { return FPanels; }

private:
  std::vector<AnsiString> FClasses;
  std::vector<QPointer<TControlsForm>> FPanels;
};

// The widget of a control a machine handed out.
inline QWidget* ControlWidget(TControlRef control) { return static_cast<QWidget*>(control); }

// The panel a control belongs to: the first TControlsForm up its parent chain; null when none.
TControlsForm* FindOwningControlsForm(QWidget* control);

// A combo's sorted flag: turned on, the items are sorted by their text at once.
void SetComboSorted(QComboBox* combo, bool sorted);
bool IsComboSorted(const QComboBox* combo);

// A host's loan of a panel's container: the control moves into the host's area, filling it,
// and goes back to its old parent and place when given back or when the loan ends. Borrowing
// another control gives the first back.
class TPanelLoan {
public:
  TPanelLoan() = default;
  ~TPanelLoan() { GiveBack(); }
  TPanelLoan(const TPanelLoan&) = delete;
  TPanelLoan& operator=(const TPanelLoan&) = delete;

  // The panel the control belongs to (found before it moves); null when it belongs to none.
  TControlsForm* Borrow(QWidget* control, QWidget* hostArea);
  void GiveBack();

  QWidget* Control() const { return control_; }
  TControlsForm* Form() const { return form_; }

private:
  QPointer<QWidget> control_;
  QPointer<QWidget> oldParent_;
  QPointer<TControlsForm> form_;
  int oldLayoutIndex_ = -1;
  bool wasHidden_ = false;
};
