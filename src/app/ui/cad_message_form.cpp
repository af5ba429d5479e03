/*
 * Builds a modal form from an icon, a marked-up text and a row of buttons, and reports how it was
 * closed. Buttons are added first; Execute or ExecuteForIndex then sets the icon and runs the
 * form, and showEvent fits the height, places the buttons and centres the result. CustomButtons
 * keeps the order of adding, which decides both the places in the row and the index left in
 * ClickedIndex.
 */
#include "app/ui/cad_message_form.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include <algorithm>

#include "app/ui/text_markup_panel.h"

namespace {

constexpr int kButtonsPanelHeight = 30;
constexpr int kIconPanelWidth = 59;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 4;
constexpr int kButtonTop = 3;
constexpr int kMinTextHeight = 50;

}  // namespace

TCADMessageForm::TCADMessageForm(QWidget* owner) : QDialog(owner) {
  setObjectName("CADMessageForm");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(493, 200);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  outer->addLayout(body, 1);

  IconPanel = new QWidget(this);
  IconPanel->setObjectName("IconPanel");
  IconPanel->setFixedWidth(kIconPanelWidth);
  NotificationImage = new QLabel(IconPanel);
  NotificationImage->setObjectName("NotificationImage");
  NotificationImage->setGeometry(17, 11, kIconSize, kIconSize);
  body->addWidget(IconPanel);

  TextPanel = new TTextMarkupPanel(this);
  TextPanel->setObjectName("TextPanel");
  TextPanel->SetBevelOuter(TTextMarkupPanel::bvNone);
  TextPanel->SetBevelInner(TTextMarkupPanel::bvNone);
  TextPanel->SetBorderWidth(10);
  TextPanel->SetLinkColor(QColor(0, 0, 255));
  TextPanel->SetHoverColor(QColor(0, 102, 255));
  body->addWidget(TextPanel, 1);

  // This panel has no layout: ArrangeButtons moves its buttons by hand, so it must run again
  // whenever the panel's width or the buttons change.
  ButtonsPanel = new QWidget(this);
  ButtonsPanel->setObjectName("ButtonsPanel");
  ButtonsPanel->setFixedHeight(kButtonsPanelHeight);
  outer->addWidget(ButtonsPanel);
}

// The buttons are children of the form's panel and go with it.
TCADMessageForm::~TCADMessageForm() = default;

QPushButton* TCADMessageForm::NewButton(const AnsiString& caption, int kind) {
  auto* button = new QPushButton(QString::fromStdString(caption), ButtonsPanel);
  button->setObjectName(QString("CustomBtn%1").arg(CustomButtons.size()));
  button->setEnabled(true);
  button->setVisible(true);
  // Wide enough for the caption (its mnemonic mark not counted) and a margin.
  const QString shown = QString::fromStdString(caption).remove(QRegularExpression("&(?!&)"));
  // A doubled ampersand leaves one in the measured text, as the button shows it. A caption 90
  // pixels wide gives a button of 103; one of 50 gives 63, raised to the minimum of 75.
  const int needed = QFontMetrics(button->font()).horizontalAdvance(shown) + 13;
  button->resize(std::max(kButtonWidth, needed), kButtonHeight);
  // Buttons in a QDialog are auto-default unless told otherwise, and the focused one would then
  // take Enter from the button marked as default.
  button->setAutoDefault(false);
  button->setDefault(kind == mbkDefault);
  // Qt has no cancel role for a plain push button, so the mark is kept as a property that
  // keyPressEvent looks for on Esc.
  button->setProperty("cancelButton", kind == mbkCancel);
  CustomButtons.push_back(button);
  return button;
}

QPushButton* TCADMessageForm::AddButton(const AnsiString& caption, int modalResult, int kind) {
  QPushButton* button = NewButton(caption, kind);
  connect(button, &QPushButton::clicked, this, [this, modalResult] { done(modalResult); });
  return button;
}

// The index counts all buttons of the form, those of AddButton included: an index button added
// after two others reports 2.
QPushButton* TCADMessageForm::AddIndexButton(const AnsiString& caption, int kind) {
  QPushButton* button = NewButton(caption, kind);
  connect(button, &QPushButton::clicked, this, [this, button] { CustomButtonClick(button); });
  return button;
}

void TCADMessageForm::CustomButtonClick(QObject* sender) {
  // A click from a button that is not one of ours is no choice.
  const auto it = std::find(CustomButtons.begin(), CustomButtons.end(), sender);
  ClickedIndex = it == CustomButtons.end() ? -1 : static_cast<int>(it - CustomButtons.begin());
  // The result code is the same for every index button; the choice itself travels in ClickedIndex,
  // so such buttons are meant for ExecuteForIndex.
  done(mrCancel);
}

void TCADMessageForm::ArrangeButtons() {
  if (CustomButtons.empty()) return;
  int total = 0;
  for (QPushButton* b : CustomButtons) total += b->width();
  const int count = static_cast<int>(CustomButtons.size());
  // There is one gap fewer than buttons. Two buttons of 75 in a panel of 493 start at (493 - 150 -
  // 8 + 4) / 2 = 169, the second at 248, leaving 170 free on the right.
  int left = (ButtonsPanel->width() - total - kButtonGap * count + kButtonGap) / 2;
  for (QPushButton* b : CustomButtons) {
    b->move(left, kButtonTop);
    left += b->width() + kButtonGap;
  }
}

void TCADMessageForm::SetIcon(int iconKind) {
  QStyle::StandardPixmap standard{};
  QPixmap pixmap;
  switch (iconKind) {
    case mikWarning: standard = QStyle::SP_MessageBoxWarning; break;
    case mikError: standard = QStyle::SP_MessageBoxCritical; break;
    case mikInformation: standard = QStyle::SP_MessageBoxInformation; break;
    case mikQuestion: standard = QStyle::SP_MessageBoxQuestion; break;
    default: break;
  }
  // The zero that standard starts with is itself a valid Qt pixmap, so this test keeps other kinds
  // from loading it. It relies on the four kinds being consecutive numbers.
  if (iconKind >= mikWarning && iconKind <= mikQuestion)
    pixmap = style()->standardIcon(standard, nullptr, this).pixmap(kIconSize, kIconSize);
  else if (iconKind == mikMainIcon)
    pixmap = QApplication::windowIcon().pixmap(kIconSize, kIconSize);
  NotificationImage->setPixmap(pixmap);
  IconPanel->setVisible(!pixmap.isNull());
  // The layout gives the text the icon's width at once, so that the text height is right.
  if (layout() != nullptr) layout()->activate();
}

void TCADMessageForm::FitToText() {
  const int h = std::max(TextPanel->RecommendedPanelHeight(), kMinTextHeight);
  // The difference is the height of everything but the text. With a form of 200 and a text panel
  // of 170, a text needing 120 makes the form 120 + 200 - 170 = 150 high.
  resize(width(), h + height() - TextPanel->height());
  if (layout() != nullptr) layout()->activate();
}

// The order matters: centring uses the fitted height, and the buttons are placed again because the
// panel may not have had its final width when Execute placed them.
void TCADMessageForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FitToText();
  ArrangeButtons();
  // Centred on the owner's window, else on the screen, at its fitted height.
  const QRect area = parentWidget() != nullptr ? parentWidget()->window()->frameGeometry()
                                               : screen()->availableGeometry();
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void TCADMessageForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Esc acts as the cancel button when there is one, else as the close box.
    for (QPushButton* b : CustomButtons)
      if (b->property("cancelButton").toBool()) {
        // A simulated click runs the button's own handler, so Esc gives the same modal result or
        // index as the mouse.
        b->click();
        return;
      }
  }
  QDialog::keyPressEvent(event);
}

// QDialog's own reject would end with 0, which equals mrNone, the value Execute returns for a form
// without buttons.
void TCADMessageForm::reject() { done(mrCancel); }

int TCADMessageForm::Execute(int iconKind) {
  if (CustomButtons.empty()) return mrNone;
  SetIcon(iconKind);
  ArrangeButtons();
  return exec();
}

int TCADMessageForm::ExecuteForIndex(int iconKind) {
  // Cleared on each run, so that closing the form without a choice does not report the button of
  // the run before.
  ClickedIndex = -1;
  if (CustomButtons.empty()) return ClickedIndex;
  ArrangeButtons();
  SetIcon(iconKind);
  exec();
  return ClickedIndex;
}
