/*
 * Shows a modal message whose size follows its text, and reports how the user closed it. One
 * dialog object serves many messages: an Execute method first sets the buttons, then calls Prepare
 * for the layout, then blocks in exec(). Button clicks and keys store their outcome in
 * CorrectionResult or ChosenIndex and close the dialog, after which the waiting method returns
 * that field. The service at the end creates the dialog on demand and routes each kind of message
 * to it.
 */
#include "foundation/ui/error_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/ui/work_area_fit.h"

namespace {
constexpr int kButtonsPanelHeight = 39;
constexpr int kMinMemoPanelHeight = 45;
constexpr int kMinFormHeight = 120;
constexpr int kLeftPanelWidth = 60;
constexpr int kMemoBorder = 15;
constexpr int kImageSize = 32;
constexpr int kCorrectButtonWidth = 90;
const char* const kManualHint = "Press this button to manually correct this error by entering a new value.";

QLabel* MakeImage(QWidget* parent, const char* name, QStyle::StandardPixmap icon) {
  auto* image = new QLabel(parent);
  image->setObjectName(name);
  image->setPixmap(parent->style()->standardIcon(icon).pixmap(kImageSize, kImageSize));
  image->setFixedSize(kImageSize, kImageSize);
  return image;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int width) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setGeometry(left, 5, width, 25);
  b->setAutoDefault(false);
  return b;
}

// A correction button keeps its designed width unless its caption needs more: the captions come
// from the experts and the font from the desktop.
void FitToCaption(QPushButton* b) { b->resize(std::max(kCorrectButtonWidth, b->sizeHint().width()), b->height()); }

// Gives the part of the screen free of task bars, or a fixed 1024 by 768 when no screen is known,
// so that the layout has numbers to work with.
QRect ScreenArea(const QWidget* w) {
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

// Builds the widgets once. No layout manager holds them: Prepare gives the panels and the visible
// buttons their places, so a new widget must be placed there too, and in GrowToText if growth
// moves it.
TErrorForm::TErrorForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ErrorForm");
  setWindowTitle("Error");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setModal(true);
  resize(550, 124);

  ButtonsPanel = new QWidget(this);
  ButtonsPanel->setObjectName("ButtonsPanel");
  OkBtn = MakeButton(ButtonsPanel, "OkBtn", "OK", 231, 70);
  OkBtn->setDefault(true);
  AutoCorrectBtn = MakeButton(ButtonsPanel, "AutoCorrectBtn", "Auto Correct", 305, kCorrectButtonWidth);
  AutoCorrectBtn->hide();
  ManualCorrectBtn = MakeButton(ButtonsPanel, "ManualCorrectBtn", "Correct Manually", 398, kCorrectButtonWidth);
  ManualCorrectBtn->setToolTip(kManualHint);
  ManualCorrectBtn->hide();
  connect(OkBtn, &QPushButton::clicked, this, [this] { Finish(crNone); });
  connect(AutoCorrectBtn, &QPushButton::clicked, this, [this] { Finish(crAutoCorrect); });
  connect(ManualCorrectBtn, &QPushButton::clicked, this, [this] { Finish(crManualCorrect); });

  TopPanel = new QWidget(this);
  TopPanel->setObjectName("TopPanel");
  LeftPanel = new QWidget(TopPanel);
  LeftPanel->setObjectName("LeftPanel");
  ErrorImage = MakeImage(LeftPanel, "ErrorImage", QStyle::SP_MessageBoxCritical);
  WarningImage = MakeImage(LeftPanel, "WarningImage", QStyle::SP_MessageBoxWarning);
  InformationImage = MakeImage(LeftPanel, "InformationImage", QStyle::SP_MessageBoxInformation);
  MemoPanel = new QWidget(TopPanel);
  MemoPanel->setObjectName("MemoPanel");
  SummaryMemo = new QTextEdit(MemoPanel);
  SummaryMemo->setObjectName("SummaryMemo");
  SummaryMemo->setReadOnly(true);
  SummaryMemo->setFrameStyle(QFrame::NoFrame);
  // The memo takes no focus, which leaves the keyboard with the buttons.
  SummaryMemo->setFocusPolicy(Qt::NoFocus);
  SummaryMemo->setLineWrapMode(QTextEdit::WidgetWidth);
  SummaryMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  SummaryMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SummaryMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  SummaryMemo->viewport()->setAutoFillBackground(false);
  SummaryMemo->setStyleSheet("QTextEdit { background: transparent; }");
  SummaryMemo->installEventFilter(this);

  LinkPanel = new QWidget(this);
  LinkPanel->setObjectName("LinkPanel");
  LinkPanel->hide();
  LinkLabel = new QLabel(LinkPanel);
  LinkLabel->setObjectName("LinkLabel");

  // The filter sees a key before the focused button does, so Enter cannot press a correction
  // button by way of its focus.
  for (QPushButton* b : {OkBtn, AutoCorrectBtn, ManualCorrectBtn}) b->installEventFilter(this);
  FitControlToWorkArea(this);
}

// The result is stored before accept(), because ExecuteCorrection reads it as soon as exec()
// returns.
void TErrorForm::Finish(std::uint8_t result) {
  CorrectionResult = result;
  accept();
}

void TErrorForm::ChooseIndex(int index) {
  ChosenIndex = index;
  accept();
}

// Returns true when the key was used up. The event filter calls it for keys sent to the watched
// children, keyPressEvent for those that reach the dialog itself.
bool TErrorForm::HandleKey(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      // Enter and Escape act as "OK", whatever control has the focus.
      Finish(crNone);
      return true;
    default:
      return false;
  }
}

bool TErrorForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event))) return true;
  return QDialog::eventFilter(watched, event);
}

void TErrorForm::keyPressEvent(QKeyEvent* event) {
  if (!HandleKey(event)) QDialog::keyPressEvent(event);
}

void TErrorForm::closeEvent(QCloseEvent* event) {
  // A link strip left showing would make the next Prepare reserve 18 pixels for it.
  LinkPanel->hide();
  QDialog::closeEvent(event);
}

void TErrorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  GrowToText();
  // A progress window or another window of the program may lie where the message appears; the
  // message waits for an answer, so it comes to the front and takes the keyboard.
  raise();
  activateWindow();
}

void TErrorForm::GrowToText() {
  // The text as the memo lays it out on the screen, in the fonts the window system gave it:
  // when it needs more rows than were measured, the box grows by them (up to the screen).
  const int needed = static_cast<int>(std::ceil(SummaryMemo->document()->size().height()));
  // A text that needs 130 in a viewport 100 high is missing 30; zero or less means that everything
  // fits already.
  const int missing = needed - SummaryMemo->viewport()->height();
  if (missing <= 0) return;
  const QRect area = ScreenArea(this);
  // The same 80 pixels are kept for the window frame as in Prepare. On an area 768 high, a dialog
  // of 600 has 768 - 80 - 600 = 88 to spare, so a missing 120 grows it by 88 and the memo scrolls.
  const int grow = std::min(missing, std::max(0, area.height() - 80 - height()));
  if (grow <= 0) return;
  setFixedSize(width(), height() + grow);
  // Every panel beside the text grows by the same amount, and those below move down by it;
  // changing only some of them would make them overlap or leave a gap.
  TopPanel->resize(TopPanel->width(), TopPanel->height() + grow);
  MemoPanel->resize(MemoPanel->width(), MemoPanel->height() + grow);
  LeftPanel->resize(LeftPanel->width(), LeftPanel->height() + grow);
  SummaryMemo->resize(SummaryMemo->width(), SummaryMemo->height() + grow);
  for (QLabel* image : {ErrorImage, WarningImage, InformationImage})
    image->move((LeftPanel->width() - kImageSize) / 2, (LeftPanel->height() - kImageSize) / 2);
  LinkPanel->move(LinkPanel->x(), LinkPanel->y() + grow);
  ButtonsPanel->move(ButtonsPanel->x(), ButtonsPanel->y() + grow);
  // Moving up by half the growth keeps the dialog centred, but not above the top of the area: at y
  // 20 a growth of 60 would give -10, which becomes 0 when the area starts at 0.
  move(x(), std::max(area.y(), y() - grow / 2));
}

// Works from the inside out: the widest line gives the memo's width, the text wrapped at that
// width gives its height, and the panels around it give the size of the dialog. The captions,
// widths and visibility of the correction buttons must be settled before the call, since the width
// and the button row depend on them.
void TErrorForm::Prepare(const AnsiString& text, TMessageKind kind) {
  // Measured in the fonts the dialog shows: a style applied at the first showing would change
  // them after the sizes were taken.
  ensurePolished();
  setWindowTitle(MessageKindCaption(kind));
  ErrorImage->setVisible(kind == mkError);
  // The three icons lie on the same spot, so only the one for the kind may show; an expert notice
  // shares the warning's.
  WarningImage->setVisible(kind == mkExpertNotice || kind == mkWarning);
  InformationImage->setVisible(kind == mkInformation);

  const std::vector<AnsiString> lines = SplitMessageLines(text);
  QStringList memoLines;
  const QFontMetrics fm(SummaryMemo->font());
  int measured = 0;
  for (const AnsiString& line : lines) {
    memoLines << QString::fromStdString(line);
    measured = std::max(measured, fm.horizontalAdvance(memoLines.back()));
  }
  // An empty last line needs its own block; joining ["a", ""] gives "a\n", which is two.
  SummaryMemo->setPlainText(memoLines.join('\n'));
  if (lines.empty()) SummaryMemo->clear();

  const QRect area = ScreenArea(this);
  // Text may take up to about half the screen's width, and longer lines wrap. An area 1920 wide
  // gives 960 - 32 - 50 = 878; a very narrow one would give a negative limit, which counts as 0.
  const int limit = area.width() / 2 - kImageSize - 50;
  measured = std::min(measured, std::max(limit, 0));
  // The document's margin lies inside the width given to it, so it is added for both sides. A
  // measured 300 with a margin of 4 gives 300 + 10 + 8 = 318, and a panel of 348 with its borders.
  const int memoWidth = measured + 10 + 2 * static_cast<int>(std::ceil(SummaryMemo->document()->documentMargin()));
  const int memoPanelWidth = memoWidth + 2 * kMemoBorder;

  // The height counts the lines as the memo shows them, wrapped lines included. A copy of the
  // text is measured: the memo's own document is laid out by the memo at its current width,
  // which before the first showing is not the width it will have.
  std::unique_ptr<QTextDocument> probe(SummaryMemo->document()->clone());
  probe->setDefaultFont(SummaryMemo->font());
  probe->setTextWidth(memoWidth);
  // An empty document still has one block with a height of its own, so a message without lines is
  // counted as 0 here.
  const int textHeight = lines.empty() ? 0 : static_cast<int>(std::ceil(probe->size().height()));
  const int frameAllowance = 80;  // title bar and frame of the window system
  // Kept at or above the minimum because std::clamp requires its low bound not to exceed its high
  // one. An area 768 high gives 768 - 39 - 80 = 649: a text of 700 would want a panel of 730, gets
  // 649 and scrolls.
  const int maxPanelHeight = std::max(kMinMemoPanelHeight, area.height() - kButtonsPanelHeight - frameAllowance);
  const int memoPanelHeight = std::clamp(textHeight + 2 * kMemoBorder, kMinMemoPanelHeight, maxPanelHeight);

  int clientWidth = memoPanelWidth + kLeftPanelWidth;
  int needed = OkBtn->width() + 5;
  // isHidden() tells whether the button itself is hidden. isVisible() would be false for every
  // button here as long as the dialog is not on the screen.
  if (!AutoCorrectBtn->isHidden()) needed += AutoCorrectBtn->width() + 5;
  if (!ManualCorrectBtn->isHidden()) needed += ManualCorrectBtn->width() + 5;
  // A short text must not cut off the buttons: with all three at 70, 90 and 90 the row needs 75 +
  // 95 + 95 = 265.
  clientWidth = std::max(clientWidth, needed);
  int clientHeight = std::max(memoPanelHeight + kButtonsPanelHeight, kMinFormHeight);
  if (!LinkPanel->isHidden()) clientHeight += 18;

  setFixedSize(clientWidth, clientHeight);
  // The top panel takes whatever the other strips leave, so height added by the minimum goes to
  // the text: the smallest panel, 45, makes 84 with the buttons, is raised to 120, and the top
  // panel gets 81.
  const int topHeight = clientHeight - kButtonsPanelHeight - (LinkPanel->isHidden() ? 0 : 18);
  TopPanel->setGeometry(0, 0, clientWidth, topHeight);
  MemoPanel->setGeometry(clientWidth - memoPanelWidth, 0, memoPanelWidth, topHeight);
  SummaryMemo->setGeometry(kMemoBorder, kMemoBorder, memoWidth, topHeight - 2 * kMemoBorder);
  // Width added for the sake of the buttons goes to the icon column, not the memo, so the measured
  // wrapping stays true. A memo panel of 200 in a dialog of 265 leaves 65 instead of 60.
  LeftPanel->setGeometry(0, 0, clientWidth - memoPanelWidth, topHeight);
  for (QLabel* image : {ErrorImage, WarningImage, InformationImage})
    image->move((LeftPanel->width() - kImageSize) / 2, (LeftPanel->height() - kImageSize) / 2);
  LinkPanel->setGeometry(0, topHeight, clientWidth, 18);
  ButtonsPanel->setGeometry(0, clientHeight - kButtonsPanelHeight, clientWidth, kButtonsPanelHeight);

  // The visible buttons stand centred as a row, "OK" first, 5 apart.
  std::vector<QPushButton*> row{OkBtn};
  if (!AutoCorrectBtn->isHidden()) row.push_back(AutoCorrectBtn);
  if (!ManualCorrectBtn->isHidden()) row.push_back(ManualCorrectBtn);
  // Starts at -5 because each button adds a gap and the last one has none after it: 70, 90 and 90
  // make -5 + 75 + 95 + 95 = 260.
  int rowWidth = -5;
  for (QPushButton* b : row) rowWidth += b->width() + 5;
  int x = (clientWidth - rowWidth) / 2;
  for (QPushButton* b : row) {
    b->move(x, 5);
    x += b->width() + 5;
  }

  move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  OkBtn->show();
  OkBtn->setFocus();
}

// A null info hides its button. Both buttons are set anew on each call, since the dialog may still
// carry the state of the message before.
int TErrorForm::ExecuteCorrection(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo* autoInfo,
                                  const TCorrectButtonInfo* manualInfo) {
  if (autoInfo) {
    AutoCorrectBtn->setText(QString::fromStdString(autoInfo->Caption));
    AutoCorrectBtn->setToolTip(QString::fromStdString(autoInfo->Hint));
    AutoCorrectBtn->show();
  } else {
    AutoCorrectBtn->hide();
  }
  // The defaults come back first, so an empty caption or hint in manualInfo means the standard one
  // and not the text left by an earlier message.
  ManualCorrectBtn->setText("Correct Manually");
  ManualCorrectBtn->setToolTip(kManualHint);
  if (manualInfo) {
    if (!manualInfo->Caption.empty()) ManualCorrectBtn->setText(QString::fromStdString(manualInfo->Caption));
    if (!manualInfo->Hint.empty()) ManualCorrectBtn->setToolTip(QString::fromStdString(manualInfo->Hint));
    ManualCorrectBtn->show();
  } else {
    ManualCorrectBtn->hide();
  }
  // Both are resized before Prepare, which adds up their widths; a hidden one is left out there.
  FitToCaption(AutoCorrectBtn);
  FitToCaption(ManualCorrectBtn);
  Prepare(text, kind);
  // Closing the window by its title bar does not pass through Finish, so the result of an earlier
  // message must be cleared before exec().
  CorrectionResult = crNone;
  exec();
  return CorrectionResult;
}

void TErrorForm::ExecuteMessage(TMessageKind kind, const AnsiString& text) {
  ExecuteCorrection(kind, text, nullptr, nullptr);
}

// Lays the dialog out as an expert notice, then puts one temporary button per caption in place of
// OK. Returns the index into captions, or -1 when the dialog was closed without a choice.
int TErrorForm::ExecuteChoices(const AnsiString& text, const std::vector<AnsiString>& captions) {
  AutoCorrectBtn->hide();
  ManualCorrectBtn->hide();
  Prepare(text, mkExpertNotice);
  // Has to follow Prepare, which shows the OK button.
  OkBtn->hide();

  const QFontMetrics fm(font());
  std::vector<int> widths;
  int total = 0;
  for (const AnsiString& c : captions) {
    widths.push_back(fm.horizontalAdvance(QString::fromStdString(c)) + 20);
    total += widths.back() + 5;
  }
  // Widen the dialog so that no choice falls off its left edge.
  if (total + 15 > width()) {
    setFixedSize(total + 15, height());
    TopPanel->resize(width(), TopPanel->height());
    ButtonsPanel->resize(width(), ButtonsPanel->height());
    // The memo panel keeps its width, and with it the measured wrapping; it moves to the right
    // edge and the icon column takes the extra.
    MemoPanel->move(width() - MemoPanel->width(), 0);
    LeftPanel->resize(width() - MemoPanel->width(), LeftPanel->height());
  }
  std::vector<QPushButton*> buttons(captions.size(), nullptr);
  int x = width() - 10;
  // Placed from right to left, so the captions keep their order and the last ends 10 from the
  // right edge. Widths of 80 and 100 need 190 + 15 = 205; at that width the last spans 95 to 195
  // and the first 10 to 90.
  for (int i = static_cast<int>(captions.size()) - 1; i >= 0; --i) {
    auto* b = new QPushButton(QString::fromStdString(captions[static_cast<std::size_t>(i)]), ButtonsPanel);
    b->setObjectName(QString("ChoiceBtn%1").arg(i));
    b->setAutoDefault(false);
    b->setGeometry(x - widths[static_cast<std::size_t>(i)], 5, widths[static_cast<std::size_t>(i)], 25);
    b->setProperty("tag", i);
    // With the filter, Enter and Escape on a choice button close the dialog without choosing; a
    // click or the space bar chooses.
    b->installEventFilter(this);
    connect(b, &QPushButton::clicked, this, [this, i] { ChooseIndex(i); });
    b->show();
    buttons[static_cast<std::size_t>(i)] = b;
    x -= widths[static_cast<std::size_t>(i)] + 5;
  }
  if (!buttons.empty()) buttons.front()->setFocus();
  // Reset before exec(), as only ChooseIndex sets it; the index of an earlier question would
  // otherwise be returned.
  ChosenIndex = -1;
  exec();
  // These buttons belong to this call alone. Left on the panel, they would show up again under the
  // next message.
  for (QPushButton* b : buttons) delete b;
  OkBtn->show();
  return ChosenIndex;
}

// The dialog has no parent, so the service must delete it. Should it be gone already, the QPointer
// reads null and the delete does nothing.
QtMessageDialogService::~QtMessageDialogService() { delete ErrorForm.data(); }

TErrorForm* QtMessageDialogService::Form() {
  if (!ErrorForm) ErrorForm = new TErrorForm(nullptr);
  return ErrorForm;
}

// Warnings and information never offer a correction: any infos passed with them are ignored and
// the answer is crNone.
int QtMessageDialogService::ShowMessage(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo* autoInfo,
                                        const TCorrectButtonInfo* manualInfo) {
  if (kind == mkWarning || kind == mkInformation) {
    Form()->ExecuteMessage(kind, text);
    return crNone;
  }
  return Form()->ExecuteCorrection(kind, text, autoInfo, manualInfo);
}

int QtMessageDialogService::ShowChoices(const AnsiString& text, const std::vector<AnsiString>& captions) {
  return Form()->ExecuteChoices(text, captions);
}

// Uses the standard message box and not the kept dialog. Any answer but Yes counts as a refusal.
bool QtMessageDialogService::Confirm(const AnsiString& text) {
  return QMessageBox::question(QApplication::activeWindow(), "Confirm", QString::fromStdString(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
