/*
 * Shows the dialog offered when OpenGL drawing fails and lets the user switch software rendering
 * on or off. A click on the checkable button writes the setting, then a notice is shown and the
 * program restarts with a matching environment. When a step fails, its text is left in FFailure,
 * and the click handler shows it and puts the button back. The button's state is taken from the
 * stored setting whenever the dialog is shown.
 */
#include "part3d/ui/opengl_error_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/message_dialog.h"
#include "foundation/system_helpers.h"
#include "part3d/software_opengl.h"

int ShowReloadNotice() {
  QMessageBox box(QMessageBox::Information, kOGLErrorCaption, kReloadNoticeText, QMessageBox::NoButton,
                  QApplication::activeWindow());
  box.setObjectName("ReloadNotice");
  box.setMinimumWidth(400);
  QPushButton* ok = box.addButton("OK", QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.exec();
  // Callers restart only on 0. As OK is the sole button, Qt also takes Escape for it.
  return box.clickedButton() == ok ? 0 : -1;
}

namespace {

QLabel* WrappedLabel(const char* text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  // Plain text keeps Qt from reading characters such as "<" in the message as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

TOGLErrorForm::TOGLErrorForm(QWidget* owner) : QDialog(owner) {
  setObjectName("OGLErrorForm");
  setWindowTitle(kOGLErrorCaption);
  // A dialog frame with only the system menu.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  auto* image = new QLabel(this);
  image->setObjectName("Image1");
  image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  image->setFixedSize(32, 32);

  FUseSoftwareOGL = new QToolButton(this);
  FUseSoftwareOGL->setObjectName("UseSoftwareOGL");
  FUseSoftwareOGL->setText("Activate");
  FUseSoftwareOGL->setCheckable(true);
  // Bound to clicked rather than toggled: setChecked in the code does not emit clicked, so putting
  // the button back after a failure does not run the handler again.
  connect(FUseSoftwareOGL, &QToolButton::clicked, this, [this] { UseSoftwareOGLClick(); });

  FOkBtn = new QPushButton("OK", this);
  FOkBtn->setObjectName("OkBtn");
  FOkBtn->setDefault(true);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { done(1); });

  auto* texts = new QVBoxLayout;
  texts->addWidget(WrappedLabel(kOGLErrorIntro, "Label1", this));
  auto* first = new QHBoxLayout;
  first->addWidget(WrappedLabel(kOGLErrorOption1, "Label3", this), 1);
  first->addWidget(FUseSoftwareOGL);
  texts->addLayout(first);
  texts->addWidget(WrappedLabel(kOGLErrorOption2, "Label2", this));
  texts->addWidget(WrappedLabel(kOGLErrorOption3, "Label4", this));
  auto* top = new QHBoxLayout;
  top->addWidget(image, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FOkBtn);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addStretch(1);
  layout->addLayout(buttons);
  setMinimumWidth(472);
  // At least 195 high, more when the wrapped texts need it: a hint of 240 gives 240.
  resize(472, std::max(195, sizeHint().height()));
}

bool TOGLErrorForm::IsSoftwareOGLActive() { return IsSoftwareOpenGLSet(); }

void TOGLErrorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TOGLErrorForm::FormActivate() { FUseSoftwareOGL->setChecked(IsSoftwareOGLActive()); }

void TOGLErrorForm::UseSoftwareOGLClick() {
  // Qt has already flipped the button when the handler runs, so isChecked is the state the user
  // wants, not the one before the click.
  if (FUseSoftwareOGL->isChecked()) {
    if (ActivateSoftwareOGL()) return;
    ShowInformation(FFailure);
    FUseSoftwareOGL->setChecked(false);
  } else {
    if (DeactivateSoftwareOGL()) return;
    ShowInformation(FFailure);
    FUseSoftwareOGL->setChecked(true);
  }
}

bool TOGLErrorForm::ActivateSoftwareOGL() {
  FFailure.clear();
  // Looked for before the setting is written, so that a missing driver leaves the setting as it
  // was.
  if (FindSoftwareDriver().empty()) {
    FFailure = StringReplace(kLibrariesMissingText, "%s", SoftwareDriverFolderText());
    return false;
  }
  if (!WriteSoftwareOpenGLSetting(true)) {
    FFailure = kCannotActivateText;
    return false;
  }
  // Not confirmed: the setting takes effect at the next start.
  if (ShowReloadNotice() == 0) Reload(true);
  // True even when no restart follows, since the setting is stored by then; the button stays
  // checked.
  return true;
}

// Needs no search for the driver, as switching off does not depend on it. The setting is written
// first, and only then is the restart offered.
bool TOGLErrorForm::DeactivateSoftwareOGL() {
  FFailure.clear();
  if (!WriteSoftwareOpenGLSetting(false)) {
    FFailure = kCannotDeactivateText;
    return false;
  }
  if (ShowReloadNotice() == 0) Reload(false);
  return true;
}

void TOGLErrorForm::Reload(bool software) {
  // Must come before the restart, because the new instance inherits the environment as it stands
  // then.
  PrepareSoftwareRenderingForRestart(software);
  // The program ends and a new instance starts once the windows are gone; the dialog and the
  // windows that opened it close on the way.
  TerminateAndRestart();
  // Ends the dialog's own exec loop, so that ShowOGLErrorForm can return to its caller.
  done(1);
}

void ShowOGLErrorForm() {
  TOGLErrorForm form(QApplication::activeWindow());
  form.exec();
}
