/*
 * Runs a modal wizard that places an order, asks for troubleshooting help, gives a suggestion or
 * reports an internal error. An entry method sets the texts, lists its screens in
 * FMailParamsControls and calls Run, which fills the mail parameters and starts the modal loop.
 * Pressing Next validates the current screen, then advances, closes or calls Send, which works
 * through TOrderSendingStatusForm and leaves the outcome in FResult. The screens must be listed
 * before Run, since the button's caption depends on whether the current screen is the last.
 */
#include "ordering/ui/ordering_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ui/text_markup_panel.h"
#include "experts/ordering_checks.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/internal_error.h"
#include "foundation/message_dialog.h"
#include "foundation/preferences.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "foundation/ui/string_grid.h"
#include "foundation/ui/window_placement.h"
#include "foundation/user_data.h"
#include "jobs/job.h"
#include "jobs/vellworks.h"
#include "ordering/order_file.h"
#include "ordering/order_purpose.h"
#include "ordering/ordering_wizard.h"
#include "ordering/payment.h"
#include "ordering/ui/order_sending_form.h"
#include "pricing/named_constants.h"

// The wizard now in its modal loop. Run sets it and afterwards puts the previous value back.
TOrderingForm* OrderingForm = nullptr;

namespace {

// These are indexes into Notebook1 and kPageNames, so all must keep the same order. They are not
// screen numbers: a screen number is a position in the list built by AddScreen, so page 7 can be
// screen 0.
constexpr int kPageFirstScreen = 0;
constexpr int kPageTroubleshooting = 5;
constexpr int kPageIndirectPriceFile = 7;
constexpr int kPageSendingGuidelines = 8;
// BuildPages makes one panel for each name. Pages 1 to 4 and 6 stay empty and no entry method
// lists them, but they hold the places that give the later pages their numbers.
const char* kPageNames[] = {"FirstScreen",       "SecondScreen",     "Suggestions",
                            "ValidationProcess", "MaterialRequest",  "Troubleshooting",
                            "AssertionScreen",   "IndirectPriceFileUpdateScreen", "ZovProblemSendingGuidelines"};
// The %s is replaced by UpdateButtons with the caption of the final button, using QString::replace
// and not a printf-style call.
const char* kYouArePreparingText =
    "You are preparing to place an order with Tessaline for custom parts. Your order will not be completed until "
    "you press the \"%s\" button.";

QString Q(const AnsiString& text) { return QString::fromStdString(text); }
AnsiString A(const QString& text) { return text.toStdString(); }

// Wrapping is turned off for the short pieces that are laid side by side to form one sentence on
// the price file page.
QLabel* MakeLabel(const char* name, const char* text, QWidget* parent, bool wrap = true) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  label->setWordWrap(wrap);
  return label;
}

// An underlined blue text that opens its target.
QLabel* MakeLink(const char* name, const char* text, const AnsiString& target, QWidget* parent) {
  // The target and the text are both escaped because they become part of rich text, where a quote
  // or an ampersand could break the tag. A click arrives as linkActivated and is handed to
  // ShellOpen.
  auto* label = new QLabel("<a href=\"" + Q(target).toHtmlEscaped() + "\" style=\"color:#0000ff\">" +
                               QString::fromUtf8(text).toHtmlEscaped() + "</a>",
                           parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { ShellOpen(A(link)); });
  return label;
}

QWidget* MakePanel(const char* name, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  return panel;
}

// No slash is added between host and path, so the path must begin with one.
AnsiString PageOf(const char* host, const char* path) {
  AnsiString url = "https://";
  url.append(host);
  url.append(path);
  return url;
}
AnsiString WebPage(const char* path) { return PageOf(kMakerWebDomain, path); }

}  // namespace

// ScreensQty is both the count and the next free slot, so the limit is checked before the write.
// Screens are visited in the order they are added, and one with a null validate can be left
// without a check.
void TMailParamsControls::AddScreen(int page, TScreenValidation validate) {
  ZASSERT_TEXT(ScreensQty < kMaxScreens, "ScreensQty < MAX_SCREENS_QTY");
  Screens[ScreensQty++] = {page, validate};
}

TOrderingForm::TOrderingForm(CJob& job, QWidget* owner) : QDialog(owner), FJob(job) {
  setObjectName("OrderingForm");
  setWindowTitle("Ordering Part(s) Via the Internet");
  // The pages come before RestoreFormPlacement, so that the default size set at the end of
  // BuildPages does not override a restored placement.
  BuildPages();
  FMailParams.Clear();
  RestoreFormPlacement(kDlgPositionsKey, this, true);
}

TOrderingForm::~TOrderingForm() {
  SaveFormPlacement(kDlgPositionsKey, this);
  // Run normally restores the old pointer. This covers a form destroyed while it is still the
  // current one, which would leave the global dangling.
  if (OrderingForm == this) OrderingForm = nullptr;
}

// Builds the pages once, the same for every purpose; the entry methods then change texts and show
// or hide panels. The widgets belong to their Qt parents, so none is deleted by hand.
void TOrderingForm::BuildPages() {
  Notebook1 = new QStackedWidget(this);
  Notebook1->setObjectName("Notebook1");
  QWidget* pages[9];
  for (int i = 0; i < 9; ++i) {
    pages[i] = MakePanel(kPageNames[i], Notebook1);
    Notebook1->addWidget(pages[i]);
  }

  // Page 0: the order summary and the confirmations.
  {
    auto* layout = new QVBoxLayout(pages[kPageFirstScreen]);
    pnTop = MakePanel("pnTop", pages[kPageFirstScreen]);
    auto* top = new QHBoxLayout(pnTop);
    top->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(pnTop);
    icon->setObjectName("Image1");
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    PropertyGrid = new CCADStringGrid(pnTop);
    PropertyGrid->setObjectName("PropertyGrid");
    PropertyGrid->SetColCount(2);
    // The grid starts without rows, and FillOrderSummary sets the number the order needs.
    PropertyGrid->SetRowCount(0);
    PropertyGrid->SetFixedRows(0);
    PropertyGrid->SetFixedCols(0);
    PropertyGrid->SetDefaultRowHeight(17);
    PropertyGrid->SetColWidth(0, 237);
    PropertyGrid->SetColWidth(1, 179);
    top->addWidget(PropertyGrid, 1);
    layout->addWidget(pnTop);
    auto* panel1 = MakePanel("Panel1", pages[kPageFirstScreen]);
    auto* p1 = new QVBoxLayout(panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    // The notice for a default payment holds the place until PlaceOrder sets the one for the job's
    // current payment. The temporary string behind c_str() lives until MakeLabel has returned, and
    // by then the text is copied into a QString.
    Label14 = MakeLabel("Label14", OrderPaymentNotice(TOrderPayment()).c_str(), panel1);
    Label16 = MakeLink("Label16", MakerSupportAddress().c_str(), "mailto:" + MakerSupportAddress(), panel1);
    p1->addWidget(Label14);
    p1->addWidget(Label16);
    auto* checks = MakePanel("pnChecks", panel1);
    auto* c = new QVBoxLayout(checks);
    c->setContentsMargins(0, 6, 0, 6);
    ChecklistCB = new QCheckBox("I have carefully reviewed the items under Job | Checklist", checks);
    ChecklistCB->setObjectName("ChecklistCB");
    IgnoreWarningsCB = new QCheckBox(checks);
    IgnoreWarningsCB->setObjectName("IgnoreWarningsCB");
    c->addWidget(ChecklistCB);
    c->addWidget(IgnoreWarningsCB);
    p1->addWidget(checks);
    LabelYouArePreparing = MakeLabel("LabelYouArePreparing", kYouArePreparingText, panel1);
    p1->addWidget(LabelYouArePreparing);
    layout->addWidget(panel1);
    layout->addStretch();
  }

  // Page 5: address, recipient and text.
  {
    auto* layout = new QVBoxLayout(pages[kPageTroubleshooting]);
    ZOVProblemPanel = MakePanel("ZOVProblemPanel", pages[kPageTroubleshooting]);
    layout->addWidget(ZOVProblemPanel);
    auto* z = new QVBoxLayout(ZOVProblemPanel);
    z->setContentsMargins(0, 0, 0, 0);
    PanelTechComment = MakePanel("PanelTechComment", ZOVProblemPanel);
    auto* tc = new QVBoxLayout(PanelTechComment);
    tc->setContentsMargins(0, 0, 0, 0);
    FeedbackCommentsLabel = MakeLabel("FeedbackCommentsLabel", "", PanelTechComment);
    tc->addWidget(FeedbackCommentsLabel);
    z->addWidget(PanelTechComment);
    PanelLinkToWeb = MakePanel("PanelLinkToWeb", ZOVProblemPanel);
    auto* lw = new QVBoxLayout(PanelLinkToWeb);
    lw->setContentsMargins(0, 0, 0, 0);
    TechFAQLabel = MakeLink("TechFAQLabel", "For the Known Issues web page click here.", WebPage("/faq/tech.htm"),
                            PanelLinkToWeb);
    SuggestionWebLabel = MakeLink("SuggestionWebLabel", "To give your suggestions click here.",
                                  WebPage("/feedback/suggform.htm"), PanelLinkToWeb);
    // Each link waits for its own purpose: troubleshooting shows the first, and a suggestion
    // without direct mail shows the second.
    TechFAQLabel->hide();
    SuggestionWebLabel->hide();
    lw->addWidget(TechFAQLabel);
    lw->addWidget(SuggestionWebLabel);
    PanelTechControls = MakePanel("PanelTechControls", ZOVProblemPanel);
    auto* controls = new QVBoxLayout(PanelTechControls);
    controls->setContentsMargins(0, 0, 0, 0);
    EmailFromLabel = MakeLabel("EmailFromLabel", "Your email address:", PanelTechControls);
    TSS_EMailAddressEdit = new QLineEdit(PanelTechControls);
    TSS_EMailAddressEdit->setObjectName("TSS_EMailAddressEdit");
    EMailToLabel = MakeLabel("EMailToLabel", "To:", PanelTechControls);
    TSS_RecipientEMailEdit = new QLineEdit(PanelTechControls);
    TSS_RecipientEMailEdit->setObjectName("TSS_RecipientEMailEdit");
    LabelProblemDescription = MakeLabel("LabelProblemDescription", "Problem description:", PanelTechControls);
    ProblemDescriptionMemo = new QPlainTextEdit(PanelTechControls);
    ProblemDescriptionMemo->setObjectName("ProblemDescriptionMemo");
    for (QWidget* w : std::initializer_list<QWidget*>{EmailFromLabel, TSS_EMailAddressEdit, EMailToLabel,
                                                       TSS_RecipientEMailEdit, LabelProblemDescription})
      controls->addWidget(w);
    controls->addWidget(ProblemDescriptionMemo, 1);
    z->addWidget(PanelTechControls, 1);
    PanelIncludeDesign = MakePanel("PanelIncludeDesign", ZOVProblemPanel);
    auto* d = new QVBoxLayout(PanelIncludeDesign);
    d->setContentsMargins(0, 0, 0, 0);
    IncludeDesignCB = new QCheckBox("Send my design (recommended as it helps resolve problems)", PanelIncludeDesign);
    IncludeDesignCB->setObjectName("IncludeDesignCB");
    // The tick counts only while the panel around the box is shown, as IsDesignIncluded tests
    // both.
    IncludeDesignCB->setChecked(true);
    d->addWidget(IncludeDesignCB);
    z->addWidget(PanelIncludeDesign);
    // Both bottom panels wait for the purpose to show them.
    PanelIncludeDesign->hide();
    PanelLinkToWeb->hide();
    // Removing the panel and adding it again moves it to the end of the layout, below the design
    // box. The order is then comment, controls, design box, links.
    z->removeWidget(PanelLinkToWeb);
    z->addWidget(PanelLinkToWeb);
  }

  // Page 7: the price-file versions.
  {
    auto* layout = new QVBoxLayout(pages[kPageIndirectPriceFile]);
    QWidget* page = pages[kPageIndirectPriceFile];
    layout->addWidget(
        MakeLabel("Label2", "You have selected the INDIRECT price file update method (in Preferences).", page));
    auto* line = new QHBoxLayout;
    line->addWidget(MakeLabel("Label5", "Please check that the price file number shown", page, false));
    LabelShortcutPriceFileVersionOnWeb =
        MakeLink("LabelShortcutPriceFileVersionOnWeb", "here",
                 PageOf(kMakerDownloadHost, "/ftp/tessaline/pricefileversion.html"), page);
    line->addWidget(LabelShortcutPriceFileVersionOnWeb);
    // PlaceOrder replaces this whole text, placeholder included, with the local version number.
    LabelLocalPriceFileVersion = MakeLabel("LabelLocalPriceFileVersion", "is %d.", page, false);
    line->addWidget(LabelLocalPriceFileVersion);
    line->addStretch();
    layout->addLayout(line);
    auto* line2 = new QHBoxLayout;
    line2->addWidget(MakeLabel("Label4", "If the number are different you must download the new version ", page, false));
    LabelShortcutDownloadNewPriceFile =
        MakeLink("LabelShortcutDownloadNewPriceFile", "here.", WebPage("/misc/price.htm"), page);
    line2->addWidget(LabelShortcutDownloadNewPriceFile);
    line2->addStretch();
    layout->addLayout(line2);
    layout->addWidget(MakeLabel("Label7",
                                "(Note: This process is not needed if you can arrange your Internet connection to "
                                "allow DIRECT price file update method.)",
                                page));
    CBSamePriceFileVersions = new QCheckBox("The version numbers match.", page);
    CBSamePriceFileVersions->setObjectName("CBSamePriceFileVersions");
    layout->addWidget(CBSamePriceFileVersions);
    layout->addStretch();
  }

  // Page 8: the instructions for mailing the file by hand.
  {
    auto* layout = new QVBoxLayout(pages[kPageSendingGuidelines]);
    layout->setContentsMargins(0, 0, 0, 0);
    InfoTMP = new TTextMarkupPanel(pages[kPageSendingGuidelines]);
    InfoTMP->setObjectName("InfoTMP");
    InfoTMP->SetBorderWidth(10);
    InfoTMP->SetLinkColor(QColor(0, 0, 255));
    InfoTMP->SetHoverColor(QColor(51, 102, 255));
    layout->addWidget(InfoTMP);
  }

  ButtonsPanel = MakePanel("ButtonsPanel", this);
  auto* buttons = new QHBoxLayout(ButtonsPanel);
  buttons->addStretch();
  NextButton = new QPushButton("&Next >", ButtonsPanel);
  NextButton->setObjectName("NextButton");
  // Enter presses this button unless another push button has the focus.
  NextButton->setDefault(true);
  CancelButton = new QPushButton("Cancel", ButtonsPanel);
  CancelButton->setObjectName("CancelButton");
  HelpBtn = new QPushButton("&Help", ButtonsPanel);
  HelpBtn->setObjectName("HelpBtn");
  buttons->addWidget(NextButton);
  buttons->addWidget(CancelButton);
  buttons->addWidget(HelpBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Notebook1, 1);
  layout->addWidget(ButtonsPanel);
  resize(503, 380);

  connect(NextButton, &QPushButton::clicked, this, [this] { NextButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { close(); });
  // UpdateButtons reads these three boxes, so a tick in one of them enables or disables the Next
  // button at once.
  for (QCheckBox* box : {ChecklistCB, IgnoreWarningsCB, CBSamePriceFileVersions})
    connect(box, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
}

// The preferences are loaded again on each call, so the answer follows what is stored at that
// moment. Run keeps its answer in FDirect, and the rest of the run uses that copy.
bool TOrderingForm::DirectSmtp() {
  CPreferences prefs;
  prefs.Load();
  return prefs.FDirectSMTP;
}

bool TOrderingForm::DirectPriceFileUpdating() {
  CPreferences prefs;
  prefs.Load();
  return prefs.FDirectPriceFileUpdating;
}

int TOrderingForm::CurrentPage() const { return Notebook1->currentIndex(); }

// ---------------------------------------------------------------- entry operations

TPlaceOrderResult TOrderingForm::PlaceOrder(const AnsiString& designFile) {
  // Both names must be set before FillOrderSummary, which puts FFileName in the grid. Send later
  // passes FFileName as the drawing name and FDesignFile as the design file.
  FFileName = designFile;
  FDesignFile = designFile;
  setWindowTitle("Ordering Part(s) Via Internet");
  // Each order needs the checklist to be confirmed anew.
  ChecklistCB->setChecked(false);
  // Without the general constants the label shows version 0.
  const std::int32_t version = AppGeneralConstants != nullptr ? AppGeneralConstants->GetIntConst("PriceFileVersion") : 0;
  LabelLocalPriceFileVersion->setText(QString("is %1.").arg(version));
  // What the order sets going is said for the way it is paid: a purchase order is not charged
  // to a card.
  if (const CPaymentManager* payment = GetJobPaymentManager(FJob))
    Label14->setText(Q(OrderPaymentNotice(payment->GetCurrentPayment())));
  // This must come before Run, whose first UpdateButtons looks at whether the warnings box is
  // hidden.
  UpdateIgnoreWarnings();
  FillOrderSummary();
  // With indirect price updating the price file page is screen 0 and the summary screen 1, so the
  // user first confirms the version and then orders. With direct updating the summary is screen 0
  // and also the last.
  if (!DirectPriceFileUpdating()) FMailParamsControls.AddScreen(kPageIndirectPriceFile);
  FMailParamsControls.AddScreen(kPageFirstScreen);
  return Run(opPlaceOrder);
}

bool TOrderingForm::SendTroubleshooting() {
  setWindowTitle("Troubleshooting");
  FeedbackCommentsLabel->setText(
      QString("Enter any questions and problems you have relating to use of this software. Please enter your email "
              "address below and click Send. For other questions go to ") +
      kMakerWebDomain + " and click on Contacts.");
  EmailFromLabel->setText("Your email address. A reply to your troubleshooting question will be sent to this address:");
  PanelIncludeDesign->show();
  PanelLinkToWeb->show();
  TechFAQLabel->show();
  // These pointers tell Run, StoreControls and LoadMemoText which controls to fill and read. A
  // null pointer is skipped.
  FMailParamsControls.FromEmailEdit = TSS_EMailAddressEdit;
  FMailParamsControls.RecipientEmailEdit = TSS_RecipientEMailEdit;
  FMailParamsControls.MessageMemo = ProblemDescriptionMemo;
  FMailParamsControls.FocusControl = ProblemDescriptionMemo;
  // The text is remembered under its own value name, apart from that of a suggestion, so neither
  // overwrites the other.
  FMailParamsControls.MemoRegistryValue = kProblemDescriptionValue;
  FMailParamsControls.AddScreen(kPageTroubleshooting, &TOrderingForm::ValidateEmailScreen);
  // Without direct mail the user has to send the file by hand. NextButtonClick makes that file
  // when the address screen is left, just before this screen shows its path.
  if (!DirectSmtp()) FMailParamsControls.AddScreen(kPageSendingGuidelines);
  // The result is not passed on: the true returned below says that the wizard has run, not that a
  // message was sent.
  Run(opSendTroubleshooting);
  return true;
}

bool TOrderingForm::GiveSuggestion() {
  setWindowTitle("Give Suggestion");
  if (DirectSmtp()) {
    FMailParamsControls.FromEmailEdit = TSS_EMailAddressEdit;
    FMailParamsControls.RecipientEmailEdit = TSS_RecipientEMailEdit;
    FMailParamsControls.MessageMemo = ProblemDescriptionMemo;
    FMailParamsControls.FocusControl = ProblemDescriptionMemo;
    FMailParamsControls.MemoRegistryValue = kFeedbackValue;
    IncludeDesignCB->setText("Send my design");
    LabelProblemDescription->setText("Suggestion:");
  } else {
    // A suggestion goes by the web page only.
    PanelTechControls->hide();
    PanelIncludeDesign->hide();
    auto* z = static_cast<QVBoxLayout*>(ZOVProblemPanel->layout());
    z->removeWidget(PanelLinkToWeb);
    // Index 1 is the place right below the comment panel at index 0. The stretch added next takes
    // up the spare height at the bottom.
    z->insertWidget(1, PanelLinkToWeb);
    z->addStretch(1);
    PanelLinkToWeb->show();
    SuggestionWebLabel->show();
    // The width stays, and the height is that of the three parts still shown plus 50 pixels. The
    // link has to be shown before this, because a layout leaves hidden widgets out of its size
    // hint.
    resize(width(), PanelTechComment->sizeHint().height() + PanelLinkToWeb->sizeHint().height() +
                        ButtonsPanel->sizeHint().height() + 50);
  }
  FMailParamsControls.AddScreen(kPageTroubleshooting, &TOrderingForm::ValidateEmailScreen);
  FeedbackCommentsLabel->setText(
      "Your feedback regarding suggestions, comments, and any problems you encounter (even small ones) will help us "
      "to bring you an even better product.");
  Run(opGiveSuggestion);
  return true;
}

bool TOrderingForm::SetupInternalErrorReport(const AnsiString& errorType, const AnsiString& errorText) {
  // Send passes these two strings to RunErrorReport together with the user's own description. No
  // registry value is set in this flow, so that description is neither reloaded nor remembered,
  // and the design panel stays hidden, so no design is included.
  FErrorType = errorType;
  FErrorString = errorText;
  setWindowTitle("Internal error");
  FMailParamsControls.FromEmailEdit = TSS_EMailAddressEdit;
  FMailParamsControls.RecipientEmailEdit = TSS_RecipientEMailEdit;
  FMailParamsControls.MessageMemo = ProblemDescriptionMemo;
  FMailParamsControls.FocusControl = ProblemDescriptionMemo;
  FMailParamsControls.AddScreen(kPageTroubleshooting, &TOrderingForm::ValidateEmailScreen);
  if (!DirectSmtp()) FMailParamsControls.AddScreen(kPageSendingGuidelines);
  FeedbackCommentsLabel->setText(
      "Internal error: application has detected an internal error. It is recommended to send error details to "
      "Tessaline for analysis. Please enter your email address below and click Send.");
  // In this file opGiveFeedback is the purpose of an internal error report; a suggestion has
  // opGiveSuggestion.
  Run(opGiveFeedback);
  return true;
}

// ---------------------------------------------------------------- the run

TPlaceOrderResult TOrderingForm::Run(std::uint8_t purpose) {
  // The state of the run is set before ShowCurrentScreen, because UpdateButtons chooses the
  // caption from FDirect and FFellBack.
  FResult = TPlaceOrderResult();
  FPurpose = purpose;
  FDirect = DirectSmtp();
  FFellBack = false;
  FPrepared = false;
  // The first attachment names the file that Send works on, so Send asserts that the list is not
  // empty.
  FMailParams = MakeMailParams(FJob, purpose);
  FCurrentlyActiveScreen = 0;
  ShowCurrentScreen();
  // The addresses go from the mail parameters into the edits here, and StoreControls brings them
  // back as the user left them.
  if (FMailParamsControls.FromEmailEdit != nullptr) FMailParamsControls.FromEmailEdit->setText(Q(FMailParams.From.Address));
  if (FMailParamsControls.RecipientEmailEdit != nullptr)
    FMailParamsControls.RecipientEmailEdit->setText(Q(FMailParams.Recipient.Address));
  LoadMemoText();
  if (FMailParamsControls.FocusControl != nullptr) FMailParamsControls.FocusControl->setFocus();
  // An internal error report can open another wizard while this one is running. Keeping the old
  // pointer lets the outer wizard become current again when the inner one ends.
  TOrderingForm* previous = OrderingForm;
  OrderingForm = this;
  FShownOnce = false;
  exec();
  OrderingForm = previous;
  ShowResultMessage();
  return FResult;
}

void TOrderingForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The dialog may get more show events in one run, but OnShown is called for the first one. Run
  // clears the flag.
  if (!FShownOnce) {
    FShownOnce = true;
    // Once the modal loop runs, so that the wizard can close from there.
    if (OnShown) QTimer::singleShot(0, this, [this] { OnShown(*this); });
  }
}

// The answer can change during a run: when Send falls back to mailing by hand it adds a screen,
// and the one that was last no longer is.
bool TOrderingForm::IsLastScreen() const { return FCurrentlyActiveScreen == FMailParamsControls.ScreensQty - 1; }

void TOrderingForm::ShowCurrentScreen() {
  ZASSERT_TEXT(FCurrentlyActiveScreen < FMailParamsControls.ScreensQty,
               "FCurrentlyActiveScreen < FMailParamsControls.ScreensQty");
  const int page = FMailParamsControls.Screens[FCurrentlyActiveScreen].Page;
  Notebook1->setCurrentIndex(page);
  // The instructions are written on arrival and not in advance, because they quote the path of the
  // saved file and the recipient as typed.
  if (page == kPageSendingGuidelines && (FPurpose == opSendTroubleshooting || FPurpose == opGiveFeedback))
    WriteManualInstructions();
  UpdateButtons();
}

void TOrderingForm::WriteManualInstructions() {
  ZASSERT_TEXT(FMailParams.Attachments.Qty() > 0, "FMailParams.Attachments.Qty > 0");
  InfoTMP->ClearText();
  // For a file saved for the user, FResult.Text holds its path. In other cases the text names the
  // first attachment inside the offline orders folder.
  const AnsiString path =
      FResult.Code == pocSavedForUser ? FResult.Text : AnsiString(kOfflineOrdersFolderName) + "/" +
                                                           FMailParams.Attachments.Get(0).FileName;
  // The address in the edit comes first, since the user may have changed the one in the mail
  // parameters.
  const AnsiString recipient =
      FMailParamsControls.RecipientEmailEdit != nullptr ? A(FMailParamsControls.RecipientEmailEdit->text())
                                                        : FMailParams.Recipient.Address;
  for (const TMarkupPiece& piece :
       ManualMailingInstructions(FPurpose, FDirect, IsDesignIncluded(), path, recipient, FMailParams.Subject)) {
    // A piece without a target is written as plain text, the others as links.
    if (piece.Url.empty())
      InfoTMP->Write(piece.Text);
    else
      InfoTMP->WriteURL(piece.Text, piece.Url);
  }
}

// Enables the button according to the page and names it according to the place in the screen list.
// It runs on each change of screen and each tick in a watched box.
void TOrderingForm::UpdateButtons() {
  const int page = Notebook1->currentIndex();
  // A hidden warnings box does not block the order: with no warnings caption the checklist tick is
  // enough, otherwise both boxes must be ticked. The test uses isHidden, which is already right
  // before the window is on screen, while isVisible would still be false.
  if (page == kPageFirstScreen)
    NextButton->setEnabled(ChecklistCB->isChecked() && (IgnoreWarningsCB->isChecked() || IgnoreWarningsCB->isHidden()));
  else if (page == kPageIndirectPriceFile)
    NextButton->setEnabled(CBSamePriceFileVersions->isChecked());
  else
    NextButton->setEnabled(true);
  // Refreshing the buttons never prepares a request: that happens once, on the press that
  // leaves the screen before (NextButtonClick).
  if (!IsLastScreen()) {
    NextButton->setText("&Next >");
  } else if (FFellBack) {
    // This case is tested before FDirect, which stays true after a fallback and would offer
    // "&Send" again.
    NextButton->setText("Close");
  } else {
    NextButton->setText(FDirect ? "&Send" : "&Close");
  }
  // On the summary screen this replaces the caption chosen above. Without direct mail that was
  // "&Close", which NextButtonClick takes as a request to close, so "Make Order File" is what lets
  // the press reach Send.
  if (IsLastScreen() && page == kPageFirstScreen) {
    const char* caption = FDirect ? "Send Order" : "Make Order File";
    // The sentence is filled in once, with the same words as the button. FDirect does not change
    // during a run, so it stays right.
    if (!FPreparingTextFilled) {
      FPreparingTextFilled = true;
      LabelYouArePreparing->setText(QString(kYouArePreparingText).replace("%s", caption));
    }
    NextButton->setText(QString("&") + caption);
  }
}

// Handles one press: validation first, then a move to the next screen if there is one, and on the
// last screen either closing or sending. Send also calls it to move on to a screen it has just
// added.
void TOrderingForm::NextButtonClick() {
  ZASSERT_TEXT(FCurrentlyActiveScreen >= 0 && FCurrentlyActiveScreen < FMailParamsControls.ScreensQty,
               "FCurrentlyActiveScreen >= 0 && FCurrentlyActiveScreen < FMailParamsControls.ScreensQty");
  const TMailParamsControls::TScreen& screen = FMailParamsControls.Screens[FCurrentlyActiveScreen];
  // A failed check has already shown its message and the wizard stays on this screen.
  if (screen.Validate != nullptr && !(this->*screen.Validate)()) return;
  if (FCurrentlyActiveScreen + 1 < FMailParamsControls.ScreensQty) {
    // An indirect troubleshooting or error report is prepared now, once, so that the file the
    // next screen names exists.
    const bool toGuidelines = FMailParamsControls.Screens[FCurrentlyActiveScreen + 1].Page == kPageSendingGuidelines;
    // FDirect is false only for a run that began without direct mail. After a fallback it is still
    // true, so the file that Send has just saved is not made a second time. FPrepared guards
    // against repeating the step in the same run.
    if (toGuidelines && !FDirect && !FPrepared &&
        (FPurpose == opSendTroubleshooting || FPurpose == opGiveFeedback)) {
      StoreControls();
      FMailParams.SetIncludeDrawing(IsDesignIncluded());
      FMailParams.SetIncludeThumbnail(IsDesignIncluded());
      FPrepared = true;
      Send();
    }
    ++FCurrentlyActiveScreen;
    ShowCurrentScreen();
    return;
  }
  StoreControls();
  const QString caption = NextButton->text();
  // The caption decides what the press does. "Close" is set after a fallback and "&Close" without
  // direct mail, so a change of these words in UpdateButtons or Send must be made here as well.
  if (caption == "Close" || caption == "&Close") {
    done(QDialog::Accepted);
    return;
  }
  // Drawing and thumbnail follow the same answer, so they are included or left out together.
  FMailParams.SetIncludeDrawing(IsDesignIncluded());
  FMailParams.SetIncludeThumbnail(IsDesignIncluded());
  Send();
}

// Uses isHidden because it reports whether the panel itself was hidden. The panel would also stop
// being visible as soon as another page is shown, which must not change the answer.
bool TOrderingForm::IsDesignIncluded() const {
  // In the place-order flow the box is not shown and stays ticked.
  return FPurpose == opPlaceOrder || (!PanelIncludeDesign->isHidden() && IncludeDesignCB->isChecked());
}

bool TOrderingForm::ValidateEmailScreen() {
  // The address goes into the job first, since the fallback check below reads it from there and
  // not from the edit.
  StoreControls();
  bool valid = true;
  if (IOrderingChecks* checks = GetOrderingChecks()) {
    AnsiString error;
    valid = checks->CheckFeedbackEmail(error);
    if (!valid) checks->ShowCurrentError();
  } else {
    // Without the checks object an address passes if anything is left after trimming, so one made
    // of three blanks is refused. Its form is not examined here.
    valid = !TrimBlanks(FJob.GetCustomerInfo(ciEmail)).empty();
    if (!valid) ShowError(kWrongFeedbackEmailText);
  }
  // The whole address is selected so that typing replaces it.
  if (!valid && !TSS_EMailAddressEdit->isHidden()) {
    TSS_EMailAddressEdit->setFocus();
    TSS_EMailAddressEdit->selectAll();
  }
  return valid;
}

// Copies the registered controls into the job and the mail parameters. One press can call it
// twice, once for the validation and once before sending, and the second call stores the same
// values again.
void TOrderingForm::StoreControls() {
  if (QLineEdit* edit = FMailParamsControls.FromEmailEdit) {
    const AnsiString email = A(edit->text());
    // The job is written to only when the address differs.
    if (FJob.GetCustomerInfo(ciEmail) != email) FJob.SetCustomerInfo(ciEmail, email);
    FMailParams.From.Address = email;
    FMailParams.From.Name = FJob.GetCustomerInfo(ciBusinessName);
  }
  if (QPlainTextEdit* memo = FMailParamsControls.MessageMemo) {
    FMailParams.Body = A(memo->toPlainText());
    // The text of an error report is kept twice: as the message body and as the description that
    // Send gives to RunErrorReport.
    if (FPurpose == opGiveFeedback) FErrorDescription = FMailParams.Body;
  }
  if (QLineEdit* edit = FMailParamsControls.RecipientEmailEdit) FMailParams.Recipient.Address = A(edit->text());
  if (FMailParamsControls.MessageMemo != nullptr && !FMailParamsControls.MemoRegistryValue.empty()) {
    try {
      TRegistry registry;
      // The key is created if it does not exist. LoadMemoText opens it without creating it, so
      // reading alone leaves the registry as it was.
      if (registry.OpenKey(kWizardDataKey, true))
        registry.WriteString(FMailParamsControls.MemoRegistryValue, FMailParams.Body);
    } catch (const std::exception&) {
      // The text is only remembered for next time.
    }
  }
}

void TOrderingForm::LoadMemoText() {
  // An error report has no value name, so its memo starts without an earlier text.
  if (FMailParamsControls.MessageMemo == nullptr || FMailParamsControls.MemoRegistryValue.empty()) return;
  try {
    TRegistry registry;
    // If the key or the value does not exist, the memo keeps what it has. A failed read is ignored
    // too, because the remembered text is only a convenience.
    if (registry.OpenKey(kWizardDataKey, false) && registry.ValueExists(FMailParamsControls.MemoRegistryValue))
      FMailParamsControls.MessageMemo->setPlainText(Q(registry.ReadString(FMailParamsControls.MemoRegistryValue)));
  } catch (const std::exception&) {
  }
}

void TOrderingForm::Send() {
  // An order does not come back to the wizard after this: whatever the outcome, done is called
  // below. The other purposes keep their window, as they may still have instructions to show.
  if (FPurpose == opPlaceOrder) hide();
  ZASSERT_TEXT(FMailParams.Attachments.Qty() > 0, "FMailParams.Attachments.Qty > 0");
  // The local copy is turned off for the second attempt, while FDirect keeps the mode the run
  // began with. The later steps and the result message depend on FDirect.
  bool direct = FDirect;
  {
    TOrderSendingStatusForm form(FJob, this);
    // The global pointer is valid only while this block runs. It is cleared before the form is
    // destroyed at the closing brace.
    OrderSendingStatusForm = &form;
    COrderSendingStatus& sending = form.Sending();
    sending.FSendOrderThatNeedNoConfirmation = FSendOrderThatNeedNoConfirmation;
    for (;;) {
      // The inputs are given again on each pass, so a second attempt starts from the wizard's
      // values and not from whatever the first one left in the sender.
      sending.FMailParams = FMailParams;
      sending.FDrawingName = FFileName;
      sending.FDesignFile = FDesignFile;
      const AnsiString name = FMailParams.Attachments.Get(0).FileName;
      // An error report needs the error's type, text and description, which the general Run does
      // not take.
      FResult = FPurpose == opGiveFeedback
                    ? sending.RunErrorReport(name, direct, FErrorType, FErrorString, FErrorDescription)
                    : sending.Run(name, FPurpose, direct);
      // The loop makes at most two passes: the second runs with direct false, so this condition
      // cannot hold again.
      if (FResult.Code == pocDirectFailed && direct) {
        // Once: the file is made again and copied for mailing by hand.
        direct = false;
        FFellBack = true;
        continue;
      }
      break;
    }
    OrderSendingStatusForm = nullptr;
  }
  // An order ends the wizard even if it failed, and Run then reports the outcome through
  // ShowResultMessage. The other purposes end here only when the message was mailed.
  if (FPurpose == opPlaceOrder || FResult.Code == pocMailed) {
    done(QDialog::Accepted);
    return;
  }
  // Direct sending failed but the file was saved, so the instructions are added as a new last
  // screen. With one screen in the list, ScreensQty goes from 1 to 2 and NextButtonClick moves
  // from screen 0 to screen 1. FFellBack is already set, so UpdateButtons names the button "Close"
  // there.
  if (FDirect && FFellBack && FResult.Code == pocSavedForUser) {
    FMailParamsControls.AddScreen(kPageSendingGuidelines);
    NextButtonClick();
    NextButton->setEnabled(true);
    NextButton->setText("Close");
  }
}

void TOrderingForm::ShowResultMessage() {
  const AnsiString recipient = FMailParams.Recipient.Address;
  // FDirect still holds the mode at the start of the run, so the text can tell a fallback from a
  // run that was indirect from the beginning. An empty text means there is nothing to say.
  const TResultMessage message = ResultMessageText(FPurpose, FResult.Code, FResult.Text, FDirect, recipient);
  if (!message.Text.empty()) ShowInformation(message.Text);
}

void TOrderingForm::UpdateIgnoreWarnings() {
  TJobMessageCounts counts;
  // Without a checks object the counts keep their initial values.
  if (IOrderingChecks* checks = GetOrderingChecks()) counts = checks->GetMessageCounts();
  const AnsiString caption = IgnoreWarningsCaption(counts.Warnings, counts.Errors);
  // The box is unticked each time, so that consent given for earlier warnings does not carry over.
  IgnoreWarningsCB->setChecked(false);
  IgnoreWarningsCB->setVisible(!caption.empty());
  IgnoreWarningsCB->setHidden(caption.empty());
  IgnoreWarningsCB->setText(Q(caption));
}

void TOrderingForm::FillOrderSummary() {
  // A registered facts object takes precedence, and otherwise the summary comes from the job
  // itself. If neither can supply one, the method returns and leaves the grid as it is.
  IOrderJobFacts* facts = GetOrderJobFacts();
  TOrderSummary summary;
  if (!(facts != nullptr ? facts->GetOrderSummary(FJob, summary) : JobOrderSummary(FJob, summary))) return;
  const std::vector<TSummaryRow> rows =
      OrderSummaryRows(FFileName, summary, FJob.GetJobSettingsInfo().OrderType == otCancelInProgress);
  PropertyGrid->SetRowCount(static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PropertyGrid->SetCell(0, static_cast<int>(i), rows[i].Label);
    PropertyGrid->SetCell(1, static_cast<int>(i), rows[i].Value);
  }
  // The grid shows every row; from 10 rows on the window grows with it.
  const int rowsHeight = (17 + PropertyGrid->GridLineWidth()) * static_cast<int>(rows.size()) + 4;
  // The 17 is the default row height set in BuildPages, and both must change together. With a grid
  // line of 1 pixel, 10 rows need 18 x 10 + 4 = 184 pixels.
  PropertyGrid->setFixedHeight(rowsHeight);
  // For those 184 pixels the window gets at least 380 + 184 - 120 = 444. The larger of the two
  // heights is used, so a window already taller does not shrink. Above 15 rows the window keeps
  // its height.
  if (rows.size() >= 10 && rows.size() <= 15) resize(width(), std::max(height(), 380 + rowsHeight - 120));
}

// However the wizard closes, the joined file and the thumbnail go with it.
void TOrderingForm::done(int result) {
  // A file that cannot be deleted must not keep the wizard open, so the exception is dropped and
  // the base done still runs.
  try {
    const AnsiString temp = GetRunTempFolder();
    DeleteFileIfExists(temp + kOrderFileName);
    DeleteFileIfExists(temp + kThumbDrawingEncFileName);
  } catch (const std::exception&) {
  }
  QDialog::done(result);
}

void TOrderingForm::keyPressEvent(QKeyEvent* event) {
  // Esc takes the same way out as the Cancel button.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- the internal-error report

namespace {
// Holds the hook that was in place before this one. It serves as the fallback while the wizard's
// hook is installed and is put back on removal.
InternalErrorReportHook previousReport;
bool reportInstalled = false;
}  // namespace

// A second call does nothing. Without that guard previousReport would become this very hook, and a
// report without an open job would call itself without end.
void InstallOrderingErrorReport() {
  if (reportInstalled) return;
  reportInstalled = true;
  previousReport = SetInternalErrorReportHook([](const AnsiString& title, const AnsiString& text) {
    // The wizard needs a job for the customer's address. When none is open the report goes to the
    // earlier hook, if there was one.
    if (Vellworks == nullptr || Vellworks->GetJob() == nullptr) {
      if (previousReport) previousReport(title, text);
      return;
    }
    // The form has no owner window and lives for this one report. The next call returns when the
    // user has closed it.
    TOrderingForm form(*Vellworks->GetJob());
    form.SetupInternalErrorReport(title, text);
  });
}

// Undoes the installation and may be called when nothing is installed. Afterwards the report can
// be installed again.
void RemoveOrderingErrorReport() {
  if (!reportInstalled) return;
  reportInstalled = false;
  SetInternalErrorReportHook(std::move(previousReport));
  // A moved-from function object has no defined content, so it is emptied explicitly.
  previousReport = nullptr;
}
