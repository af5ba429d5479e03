// The program's open and save dialogs: Qt's own (not the desktop's) file dialog that names its
// OK button, reopens where the user last closed it during this run, and selects the current
// file in its list once the folder has been read. The design save dialog hides the file-type
// controls and restores nothing.
#pragma once

#include <QFileDialog>
#include <QRect>

#include "foundation/types.h"

class QAbstractItemView;
class QTimer;

class CAdvOpenDialog : public QFileDialog {
  Q_OBJECT
public:
  explicit CAdvOpenDialog(QWidget* owner = nullptr);
  ~CAdvOpenDialog() override;

  // Runs the dialog modally from FileName (and InitialDir, when set); true when the user chose
  // a file, which is then in FileName.
  virtual bool Execute();

  // The current file: selected when the dialog opens, the chosen one after Execute.
  AnsiString FileName;
  AnsiString InitialDir;
  // Pairs of description and patterns: "ZOV drawings|*.zov|All files|*.*".
  AnsiString Filter;
  // Added to a typed name without extension ("zov" or "*.zov").
  AnsiString DefaultExt;
  AnsiString Title;
  bool NeedRestoreDialogPosition = true;
  bool NeedRestoreSelectionInListView = true;
  // The OK button's caption; empty leaves Qt's.
  AnsiString OKText = "&Open";

  // Ticks of the selection step since the dialog appeared.
  int GetTickCount() const { return TickCount; }
  // Where the dialog was when it last closed; null until it has closed once.
  QRect GetPlacement() const { return Placement; }
  // The file list the user sees (list or details).
  QAbstractItemView* FileListView() const;

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  // A name typed in full that names a file is the choice, whatever the list holds selected.
  void accept() override;

  // Runs when the dialog appears: OK caption, position, the selection step.
  virtual void DoShow();
  // Runs when the dialog closes: remembers where it was.
  virtual void DoClose();
  virtual void PrepareExecute();
  // Puts the dialog where it was last closed (once per showing).
  void RestorePlacement();
  // One try of selecting the current file in the list.
  void OnSetTimer();
  void HideFileTypeControls();
  // Keeps a name the user types into the name field as typed.
  void KeepTypedName();

  QRect Placement;
  AnsiString FTypedName;
  bool FTyping = false;
  QTimer* RestoreTimer = nullptr;
  int TickCount = 0;
  bool PlacementRestored = false;
};

class CAdvSaveDialog : public CAdvOpenDialog {
  Q_OBJECT
public:
  explicit CAdvSaveDialog(QWidget* owner = nullptr);

protected:
  void PrepareExecute() override;
};

// The save dialog for designs.
class CSaveZOVDialog : public CAdvSaveDialog {
  Q_OBJECT
public:
  explicit CSaveZOVDialog(QWidget* owner = nullptr);

protected:
  // Only hides the file-type controls: no OK caption, no position, no selection.
  void DoShow() override;
};

// "ZOV drawings|*.zov" as Qt's name filters ("ZOV drawings (*.zov)").
QStringList NameFiltersFromFilter(const AnsiString& filter);
