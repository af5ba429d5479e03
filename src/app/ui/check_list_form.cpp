/*
 * Shows a fixed list of checks to make before ordering, each with a tick, a heading and an
 * explanation, above a clickable license line and an OK button. The constructor builds all of it
 * and makes the form high enough for its wrapped texts. The first showing restores the stored
 * placement and the destructor saves it again, with FPlaced linking the two. Whatever closes the
 * form passes through done, which ends it as accepted.
 */
#include "app/ui/check_list_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/help_topics.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"

namespace {

QLabel* Heading(const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Wrapping makes the label's height depend on its width, which is what gives the form's layout the
// height-for-width that GrowToTexts asks about.
QLabel* Explanation(const QString& html, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::RichText);
  label->setText(html);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// The wrapped texts may need more height at the form's width than it has (its first 420 pixels,
// or a size kept from an earlier run): the form takes what they need rather than laying its rows
// over one another.
void GrowToTexts(QWidget* form) {
  QLayout* layout = form->layout();
  if (layout == nullptr || !layout->hasHeightForWidth()) return;
  // Only the height changes, and only upwards. At a width of 509 and a height of 420, texts
  // needing 450 make the form 450 high, while texts needing 400 leave it alone.
  const int needed = layout->totalHeightForWidth(form->width());
  if (form->height() < needed) form->resize(form->width(), needed);
}

}  // namespace

TCheckListForm::TCheckListForm(QWidget* owner) : QDialog(owner) {
  setObjectName("CheckListForm");
  setWindowTitle("Checklist");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(509, 420);

  auto* intro = new QLabel(
      "Before placing your order, carefully check your job. Once submitted to Tessaline, changes create delays and "
      "increase cost.",
      this);
  intro->setObjectName("Label1");
  intro->setWordWrap(true);

  auto* middle = new QWidget(this);
  middle->setObjectName("MiddlePanel");
  auto* grid = new QGridLayout(middle);
  grid->setContentsMargins(10, 10, 10, 10);
  grid->setColumnMinimumWidth(0, 22);
  grid->setColumnMinimumWidth(1, 104);
  grid->setColumnStretch(2, 1);

  // Read-only, frameless and in the button colour, the memo looks like the labels below it.
  // Without a focus policy it stays out of the Tab order.
  auto* positions = new QPlainTextEdit(middle);
  positions->setObjectName("LinePositionsMemo");
  positions->setReadOnly(true);
  positions->setFrameShape(QFrame::NoFrame);
  positions->setFocusPolicy(Qt::NoFocus);
  positions->setStyleSheet("QPlainTextEdit { background: palette(button); }");
  positions->setPlainText(
      "Check the position of all lines. Use a magnified view for intricate areas of \n"
      "your design. Press TAB to step forward through lines and SHIFT+TAB to \n"
      "step backwards. You may want to review the numeric values on the \n"
      "Property bar for each line. If applicable, also review the side and bottom \n"
      "views. ");
  // Room for the five lines the text is broken into, plus 8 pixels: with a line spacing of 15 that
  // is 83. Change the factor along with the number of lines.
  positions->setFixedHeight(5 * positions->fontMetrics().lineSpacing() + 8);

  // The members hide the functions Heading and Explanation only inside the struct; the calls
  // further down still reach the functions.
  struct TRow {
    const char* Heading;
    QWidget* Explanation;
  };
  const TRow rows[] = {
      {"Line positions ", positions},
      {"Line settings ",
       Explanation("Press the TAB key to step through lines and for each line review the first two sections of the "
                   "status bar. If applicable, also review the side and bottom views. ",
                   middle)},
      {"Comments", Explanation("Review comments to machinist (text &amp; lines).", middle)},
      {"3D View ", Explanation("Choose <b>View | 3D Preview </b>and look at your part from several angles. ", middle)},
      {"Job menu ", Explanation("Select each command of the Job menu and review all info. ", middle)},
      {"Machine help ",
       Explanation("Choose <b>Help | Contents | Machines </b>and review the <br> Notes section for each machine used in "
                   "your design.",
                   middle)},
      {"Completeness", Explanation("Check missing holes, cutouts, or other features. ", middle)},
  };
  const QIcon tick = style()->standardIcon(QStyle::SP_DialogApplyButton);
  int row = 0;
  // The order of the table is the order on screen, and row goes on counting for the labels placed
  // below the list.
  for (const TRow& r : rows) {
    auto* picture = new QLabel(middle);
    picture->setPixmap(tick.pixmap(16, 16));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(picture, row, 0);
    grid->addWidget(Heading(r.Heading, middle), row, 1);
    grid->addWidget(r.Explanation, row, 2);
    ++row;
  }
  auto* repeat = new QLabel("If you change your design, repeat these checks before ordering.", middle);
  repeat->setObjectName("RepeatLabel");
  grid->addWidget(repeat, row++, 0, 1, 3);
  Label21 = new QLabel(
      "Click to review the terms of the current license agreement which includes terms of fabrication.", middle);
  Label21->setObjectName("Label21");
  Label21->setWordWrap(true);
  Label21->setStyleSheet("QLabel { color: blue; text-decoration: underline; }");
  Label21->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the form watches its mouse events in eventFilter.
  Label21->installEventFilter(this);
  grid->addWidget(Label21, row++, 0, 1, 3);
  // The seven checks take rows 0 to 6 and the two labels rows 7 and 8. Row 9 is empty and takes
  // the spare height, which keeps the others together at the top.
  grid->setRowStretch(row, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  buttons->addWidget(OKBtn);
  buttons->addStretch(1);
  connect(OKBtn, &QPushButton::clicked, this, [this] { done(Accepted); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(middle, 1);
  layout->addLayout(buttons);
  GrowToTexts(this);
}

// A form that was never shown still has the constructor's size, and saving that would overwrite
// the placement the user left.
TCheckListForm::~TCheckListForm() {
  if (FPlaced) SaveFormPlacement(kDlgPositionsKey, this);
}

void TCheckListForm::Label21Click() { ShowHelpTopic("", "01 Agreement"); }

void TCheckListForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Restored once per form object: a later showing keeps the place and size the form has by then.
  if (FPlaced) return;
  RestoreFormPlacement(kDlgPositionsKey, this, true);
  // Must follow the restoring, since a stored size can be too low for the texts at its width.
  GrowToTexts(this);
  FPlaced = true;
}

// Accepting, rejecting, Esc and the close box all lead here in QDialog, so help is closed on each
// of these ways out, and exec returns Accepted even for a reject.
void TCheckListForm::done(int result) {
  CloseAllHelp();
  // OK is the default and the cancel button at once: every way out is OK.
  (void)result;
  QDialog::done(Accepted);
}

bool TCheckListForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label21 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Label21Click();
    // The release counts as handled and does not reach the label; other events, and other mouse
    // buttons, go on to the base class.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
