/*
 * Gives dialogs a shared foot, titled boxes, help and a remembered place. The first show restores
 * the place and sets FPlaced, which later shows and the destructor consult.
 */
#include "app/ui/tool_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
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

// A dialog that was never shown has no place of its own, and saving it would overwrite the kept
// one.
TToolDialog::~TToolDialog() {
  if (FPlaced) SaveFormPlacement(kDlgPositionsKey, this);
}

QPushButton* TToolDialog::MakeHelpButton(const char* hint) {
  auto* help = new QPushButton("&Help", this);
  help->setObjectName("HelpBtn");
  help->setToolTip(hint);
  // Keeps Enter with the dialog's default button even when Help has the focus.
  help->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  return help;
}

// OK only runs onOk, which must not be empty and has to close the dialog itself if wanted; Cancel
// rejects directly. The caller must still put Panel into a layout.
TToolDialog::TButtonRow TToolDialog::MakeButtonRow(const char* helpHint, std::function<void()> onOk) {
  TButtonRow buttons;
  buttons.Panel = new QWidget(this);
  buttons.Panel->setObjectName("ButtonsPanel");
  auto* row = new QHBoxLayout(buttons.Panel);
  row->setContentsMargins(0, 0, 0, 0);
  buttons.OK = new QPushButton("OK", buttons.Panel);
  buttons.OK->setObjectName("OKBtn");
  buttons.OK->setDefault(true);
  connect(buttons.OK, &QPushButton::clicked, this, [onOk = std::move(onOk)] { onOk(); });
  buttons.Cancel = new QPushButton("Cancel", buttons.Panel);
  buttons.Cancel->setObjectName("CancelBtn");
  buttons.Cancel->setAutoDefault(false);
  connect(buttons.Cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons.Help = MakeHelpButton(helpHint);
  row->addStretch(1);
  row->addWidget(buttons.OK);
  row->addWidget(buttons.Cancel);
  row->addWidget(buttons.Help);
  return buttons;
}

// The returned box has no layout yet; the caller adds one with the controls.
QGroupBox* TToolDialog::AddPanelBox(QVBoxLayout* column, const char* panelName, const char* title,
                                    const char* boxName) {
  auto* panel = new QWidget(this);
  panel->setObjectName(panelName);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* box = new QGroupBox(title, panel);
  box->setObjectName(boxName);
  layout->addWidget(box);
  column->addWidget(panel);
  return box;
}

void TToolDialog::HelpBtnClick() { ShowHelpTopic(FHelpFolder, FHelpTopic); }

void TToolDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Showing the dialog again leaves it where the user last moved it.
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

// Accepting, rejecting and closing a visible dialog all pass through here, so help windows are
// closed on each of these ways out.
void TToolDialog::done(int result) {
  CloseAllHelp();
  QDialog::done(result);
}
