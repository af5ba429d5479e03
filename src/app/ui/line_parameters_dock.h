// The line-operations host: a dock of the main window that shows the selected line's parameters
// and planned operations, as the panels of the line's machine hand them out (a line's parameters
// and its operation set each answer GetPropertiesPanel). The View menu toggles it; the main
// window refreshes it when the selection changes, and after Analyze and Price, which plan the
// operations anew. The panels stay their machines': the dock borrows them and gives them back to
// their own place whenever it shows another line, none, or goes.
#pragma once

#include <QDockWidget>
#include <QPointer>

class CMachineDrawingPrim;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

inline constexpr const char* kLineParametersDockTitle = "Line Parameters";
inline constexpr const char* kNoLineParametersText = "Select one line to see its parameters and operations.";
// One line is selected, but its machine hands out no pages for it.
inline constexpr const char* kNoLinePanelsText =
    "The selected line has no parameters or operations to show here. Line | Machine shows its machine's settings.";

class TLineParametersDock : public QDockWidget {
  Q_OBJECT
public:
  explicit TLineParametersDock(QWidget* parent = nullptr);
  ~TLineParametersDock() override;

  // Shows the line's pages (null: none); the panels shown before are given back first. The
  // line shown already is left as it is unless refresh is asked (its operations were planned
  // anew).
  void ShowLine(CMachineDrawingPrim* line, bool refresh = false);
  // The panels borrowed now (null when none).
  QWidget* ParametersPanel() const { return FParameters.Panel; }
  QWidget* OperationsPanel() const { return FOperations.Panel; }

  QTabWidget* Pages;
  QWidget* ParametersPage;
  QWidget* OperationsPage;
  QLabel* NoLineLabel;

private:
  struct TLoan {
    QPointer<QWidget> Panel;
    QPointer<QWidget> OldParent;
    bool WasHidden = false;
  };
  static void Borrow(TLoan& loan, QWidget* panel, QWidget* page);
  static void GiveBack(TLoan& loan);

  QStackedWidget* FStack;
  // What is shown, only to know whether the next line is another (never dereferenced).
  const void* FShownLine = nullptr;
  const void* FShownParams = nullptr;
  TLoan FParameters;
  TLoan FOperations;
};
