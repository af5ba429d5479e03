// The Revert dialog: throws away the present state of the design for the design file as last
// saved (".ZOV") or its backup copy (".BAK"), showing each file with its date, time and size.
// Choosing the backup makes it the design file (no backup remains); the caller then reloads
// the design file.
#pragma once

#include "app/revert_files.h"
#include "app/ui/tool_dialog.h"

class QLabel;
class QPushButton;

class TRevertForm : public TToolDialog {
  Q_OBJECT
public:
  explicit TRevertForm(QWidget* owner = nullptr);

  // Shows the files of the design path without its extension; true when the user chose one
  // (and, for the backup, it has become the design file).
  bool Execute(const AnsiString& pathWithoutExtension);
  // The file's path, date ("date  time") and size ("<n> bytes") into its labels.
  static void ShowFileInfo(const AnsiString& path, QLabel* name, QLabel* date, QLabel* size);

  void File1BtnClick();
  // The backup is renamed over the design file; a failure is shown, the design file stays as
  // it was and the dialog stays open.
  void File2BtnClick();

  bool Result() const { return FResult; }
  const TRevertFiles& Files() const { return FFiles; }

  QLabel* CaptionPanel = nullptr;
  QWidget* File1Panel = nullptr;
  QLabel* File1NameLabel = nullptr;
  QLabel* File1SizeLabel = nullptr;
  QLabel* File1DateLabel = nullptr;
  QLabel* OrPanel = nullptr;
  QWidget* File2Panel = nullptr;
  QLabel* File2NameLabel = nullptr;
  QLabel* File2SizeLabel = nullptr;
  QLabel* File2DateLabel = nullptr;
  QLabel* WarningPanel = nullptr;
  QPushButton* File1Btn = nullptr;
  QPushButton* File2Btn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QLabel* NowLabel = nullptr;

  // Prepares the dialog for the files without showing it (Execute's steps before the show).
  void Prepare(const AnsiString& pathWithoutExtension);

private:
  bool FResult = false;
  TRevertFiles FFiles;
};
