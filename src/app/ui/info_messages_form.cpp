/*
 * Shows one of two modal notices from a single set of widgets. The constructor builds and lays out
 * the widgets for both and hides most of them; ShowStartUpMessage and ShowPartOfGroupNotice then
 * switch on what their notice needs, run the dialog and read the tick box. Neither undoes all that
 * the other changed, so a form object serves one kind of notice. Links and F1 open help pages, and
 * closing the form closes the help again.
 */
#include "app/ui/info_messages_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/shell_services.h"
#include "foundation/ui/work_area_fit.h"

namespace {

// The href is only a placeholder that makes QLabel emit linkActivated on a click; the constructor
// connects that signal to a help topic. The text is escaped because it goes into HTML.
QLabel* LinkLabel(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(QString("<a href=\"#\" style=\"color: navy;\">%1</a>").arg(text.toHtmlEscaped()), parent);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

}  // namespace

TInfoMessagesForm::TInfoMessagesForm(QWidget* owner) : QDialog(owner) {
  setObjectName("InfoMessagesForm");
  setWindowTitle("Welcome!");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  StartUpLabel = new QLabel("To become familiar with the Tessaline software quickly see the", this);
  StartUpLabel->setObjectName("StartUpLabel");
  StartUpLabel->setWordWrap(true);
  QuickStartLabel = LinkLabel("Creating parts | Introduction", this, "QuickStartLabel");
  StartUpLabel1 = new QLabel("section of the Help system.", this);
  StartUpLabel1->setObjectName("StartUpLabel1");
  StartUpLabel2 = new QLabel(
      "IMPORTANT: Mechanical drawing is easy ONLY if you know how to: enter dimensions numerically, use the "
      "intersect command, snap lines, and combine drawing commands. If you are not familiar with these methods "
      "it is strongly recommended to review the ",
      this);
  StartUpLabel2->setObjectName("StartUpLabel2");
  StartUpLabel2->setWordWrap(true);
  StartUpLabel3 = new QLabel("corresponding", this);
  StartUpLabel3->setObjectName("StartUpLabel3");
  HelpSectionsLabel = LinkLabel("help", this, "HelpSectionsLabel");
  StartUpLabel4 = new QLabel("sections.", this);
  StartUpLabel4->setObjectName("StartUpLabel4");
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  Image2 = new QLabel(this);
  Image2->setObjectName("Image2");
  Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  OkBtn = new QPushButton("OK", this);
  OkBtn->setObjectName("OkBtn");
  // The default button, so Enter accepts the notice.
  OkBtn->setDefault(true);
  YesBtn = new QPushButton("&Yes", this);
  YesBtn->setObjectName("YesBtn");
  DoNotShowCB = new QCheckBox("Don't show this message again.", this);
  DoNotShowCB->setObjectName("DoNotShowCB");

  auto* texts = new QVBoxLayout;
  texts->addWidget(StartUpLabel);
  auto* quick = new QHBoxLayout;
  quick->addWidget(QuickStartLabel);
  quick->addWidget(StartUpLabel1);
  quick->addStretch();
  texts->addLayout(quick);
  texts->addWidget(StartUpLabel2);
  auto* help = new QHBoxLayout;
  help->addWidget(StartUpLabel3);
  help->addWidget(HelpSectionsLabel);
  help->addWidget(StartUpLabel4);
  help->addStretch();
  texts->addLayout(help);
  auto* top = new QHBoxLayout;
  auto* images = new QVBoxLayout;
  images->addWidget(Image1);
  images->addWidget(Image2);
  images->addStretch();
  top->addLayout(images);
  top->addLayout(texts, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(DoNotShowCB);
  bottom->addStretch();
  bottom->addWidget(YesBtn);
  bottom->addWidget(OkBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);
  // Wrapped texts take the height their width needs.
  StartUpLabel->setFixedWidth(380);
  StartUpLabel2->setFixedWidth(380);
  // Keeps the dialog at the layout's size hint, so it shrinks or grows when the Show methods hide
  // or show widgets after construction.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // As the form is built: only the first line, the first picture and the buttons show.
  for (QWidget* hidden : {static_cast<QWidget*>(StartUpLabel1), static_cast<QWidget*>(Image2),
                          static_cast<QWidget*>(QuickStartLabel), static_cast<QWidget*>(StartUpLabel2),
                          static_cast<QWidget*>(HelpSectionsLabel), static_cast<QWidget*>(StartUpLabel3),
                          static_cast<QWidget*>(StartUpLabel4)})
    hidden->setVisible(false);
  // Both buttons only accept; the answer the callers get is the tick box, not the dialog's result.
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(YesBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(QuickStartLabel, &QLabel::linkActivated, this,
          [] { ShowHelpTopic(kHelpCreatingPartsChapter, "01 Introduction"); });
  connect(HelpSectionsLabel, &QLabel::linkActivated, this, [] { ShowHelpTopic(kHelpDrawingChapter, "1 Introduction"); });
}

// Returns the opposite sense of ShowPartOfGroupNotice: an unticked box gives true here and false
// there. However the dialog is closed, by OK, Esc or the title bar, the tick counts.
bool TInfoMessagesForm::ShowStartUpMessage() {
  for (QWidget* shown : {static_cast<QWidget*>(DoNotShowCB), static_cast<QWidget*>(StartUpLabel1),
                         static_cast<QWidget*>(StartUpLabel2), static_cast<QWidget*>(StartUpLabel3),
                         static_cast<QWidget*>(StartUpLabel4), static_cast<QWidget*>(HelpSectionsLabel),
                         static_cast<QWidget*>(QuickStartLabel)})
    shown->setVisible(true);
  Image2->setVisible(false);
  YesBtn->setVisible(false);
  exec();
  return !DoNotShowCB->isChecked();
}

// Reuses the first label for the whole message, so the other labels stay hidden from construction,
// and swaps the information picture for the warning one.
bool TInfoMessagesForm::ShowPartOfGroupNotice() {
  StartUpLabel->setText(
      "To select a line you must select the entire line. If the line is part of a group of lines you must select "
      "the entire group.");
  YesBtn->setVisible(false);
  Image1->setVisible(false);
  Image2->setVisible(true);
  DoNotShowCB->setVisible(true);
  setWindowTitle("Information");
  exec();
  return DoNotShowCB->isChecked();
}

void TInfoMessagesForm::keyPressEvent(QKeyEvent* event) {
  // F1 opens the help's contents; Esc closes the notice.
  if (event->key() == Qt::Key_F1) {
    // Returning without the base call ends the key here; the notice stays open.
    ShowHelpContents();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TInfoMessagesForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Fitted at show time, since the set of visible widgets, and with it the size, is settled only
  // by the Show methods.
  FitControlToWorkArea(this);
}

// accept, reject and the title bar's close button all end in done, so this one override closes the
// help on each of these ways out, before the dialog's loop ends.
void TInfoMessagesForm::done(int result) {
  CloseAllHelp();
  QDialog::done(result);
}
