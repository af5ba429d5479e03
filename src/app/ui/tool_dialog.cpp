#include "app/ui/tool_dialog.h"

#include <QKeyEvent>
#include <QPushButton>

#include "foundation/help_topics.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"

TToolDialog::TToolDialog(QWidget* owner, const char* objectName, const AnsiString& helpFolder,
                         const AnsiString& helpTopic)
    : QDialog(owner), FHelpFolder(helpFolder), FHelpTopic(helpTopic) {
  setObjectName(objectName);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

TToolDialog::~TToolDialog() {
  if (FPlaced) SaveFormPlacement(kDlgPositionsKey, this);
}

QPushButton* TToolDialog::MakeHelpButton(const char* hint) {
  auto* help = new QPushButton("&Help", this);
  help->setObjectName("HelpBtn");
  help->setToolTip(hint);
  help->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  return help;
}

void TToolDialog::HelpBtnClick() { ShowHelpTopic(FHelpFolder, FHelpTopic); }

void TToolDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FPlaced) return;
  // The place is applied once the dialog has its size, so a stored size or place wins.
  RestoreFormPlacement(kDlgPositionsKey, this, true);
  FPlaced = true;
}

void TToolDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    HelpBtnClick();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TToolDialog::done(int result) {
  CloseAllHelp();
  QDialog::done(result);
}
