// The base of the editor's tool dialogs (line properties, rotate, divide, corner, contour,
// revert): each keeps its place under "Dlg Positions" (restored when it shows, centred when
// nothing is kept; saved when it goes), F1 runs its Help button, which opens its topic of the
// help file beside it, and closing it closes every help window.
#pragma once

#include <QDialog>
#include <functional>

#include "foundation/types.h"

class QGroupBox;
class QPushButton;
class QVBoxLayout;

class TToolDialog : public QDialog {
  Q_OBJECT
public:
  // The object name is the name its place is kept under.
  TToolDialog(QWidget* owner, const char* objectName, const AnsiString& helpFolder, const AnsiString& helpTopic);
  ~TToolDialog() override;

  // Opens the dialog's help topic.
  void HelpBtnClick();

protected:
  // A "&Help" button with the hint that runs HelpBtnClick.
  QPushButton* MakeHelpButton(const char* hint);
  // The dialog's foot: OK (the default button, running onOk), Cancel and Help, right-aligned.
  struct TButtonRow {
    QWidget* Panel = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Help = nullptr;
  };
  TButtonRow MakeButtonRow(const char* helpHint, std::function<void()> onOk);
  // A named panel (TopPanel, MiddlePanel) appended to the dialog's column, holding one titled
  // group box, which it returns.
  QGroupBox* AddPanelBox(QVBoxLayout* column, const char* panelName, const char* title, const char* boxName);
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

private:
  AnsiString FHelpFolder;
  AnsiString FHelpTopic;
  bool FPlaced = false;
};
