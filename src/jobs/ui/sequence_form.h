// "Sequence": a small modeless tool window that steps through the cutting order of the export
// lines of the view shown in the editor (the marker shows where the current cut starts, or ends
// at a contour's exit), moves whole contours in it, reverses them, or lets the optimizer build a
// new order. It frees itself when closed.
#pragma once

#include <QWidget>

#include <memory>

class CCutOrderSteps;
class CMachineDrawingContainer;
class CVellworks;
class QPushButton;

inline constexpr const char* kNoExportLinesText = "Error: There are no Export lines in the design.";

class TSequenceForm : public QWidget {
  Q_OBJECT
public:
  // The export machine of the works object over the view; both outlive the window.
  TSequenceForm(QWidget* owner, CVellworks& works, CMachineDrawingContainer& view);
  ~TSequenceForm() override;

  CCutOrderSteps& Steps() { return *FSteps; }

  QPushButton* FirstBtn = nullptr;
  QPushButton* LastBtn = nullptr;
  QPushButton* NextBtn = nullptr;
  QPushButton* PrevBtn = nullptr;
  QPushButton* DoFirstBtn = nullptr;
  QPushButton* DoLastBtn = nullptr;
  QPushButton* DoEarlierBtn = nullptr;
  QPushButton* DoLaterBtn = nullptr;
  QPushButton* SwapEndsBtn = nullptr;
  QPushButton* AutoSeqBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  // Runs a step; the buttons are enabled only while the order has a line to work on.
  void Run(void (CCutOrderSteps::*step)());
  void UpdateButtons();

  std::unique_ptr<CCutOrderSteps> FSteps;
  bool FPlaced = false;
};

// The open cut-order window, or null.
extern TSequenceForm* SequenceForm;

// The Sequence command: the error when the view holds no export line, else the window (one at
// a time) shown over the owner.
TSequenceForm* ShowSequenceForm(QWidget* owner, CVellworks& works, CMachineDrawingContainer* view);
