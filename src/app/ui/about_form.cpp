/*
 * Builds the about window once in its constructor, filling the facts panel from static helpers
 * that need no window. The panel's height is settled only when the window is shown, and the
 * window's height then follows it. Help opened from here with F1 is closed again whichever way the
 * window ends.
 */
#include "app/ui/about_form.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/price_file_manager.h"
#include "app/shell_services.h"
#include "app/ui/main_form.h"
#include "app/ui/text_markup_panel.h"
#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/system_helpers.h"

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner) {
  setObjectName("AboutForm");
  setWindowTitle("About Tessaline");
  auto* layout = new QVBoxLayout(this);
  ProductLabel = new QLabel("Tessaline", this);
  ProductLabel->setObjectName("ProductLabel");
  QFont big = ProductLabel->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  ProductLabel->setFont(big);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(QPixmap(":/app/splash.png").scaledToHeight(64, Qt::SmoothTransformation));
  TopTMP = new TTextMarkupPanel(this);
  TopTMP->setObjectName("TopTMP");
  SupportLabel = new QLabel("For technical support see:", this);
  SupportLabel->setObjectName("SupportLabel");
  HttpLabel = new QLabel(QString("<a href=\"%1\" style=\"color: navy;\">%1</a>").arg(kMakerHomePage), this);
  HttpLabel->setObjectName("HttpLabel");
  HttpLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  HttpLabel->setCursor(Qt::PointingHandCursor);
  // The label reports the click instead of opening the address itself, so HttpLabelClick decides
  // what happens.
  connect(HttpLabel, &QLabel::linkActivated, this, [this] { HttpLabelClick(); });
  AppendixLabel = new QLabel("Appendix in on-line help (F1).", this);
  AppendixLabel->setObjectName("AppendixLabel");
  auto* bevel = new QFrame(this);
  bevel->setObjectName("Bevel1");
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  OkButton = new QPushButton("OK", this);
  OkButton->setObjectName("OkButton");
  OkButton->setDefault(true);
  layout->addWidget(ProductLabel);
  layout->addWidget(Image1);
  layout->addWidget(TopTMP);
  layout->addWidget(bevel);
  layout->addWidget(SupportLabel);
  layout->addWidget(HttpLabel);
  layout->addWidget(AppendixLabel);
  layout->addWidget(OkButton, 0, Qt::AlignHCenter);
  setFixedWidth(420);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  TopTMP->Write(BuildFactsText());
}

AnsiString TAboutForm::ProgramFolderText() {
  // The size check keeps a lone "/" intact, while "/opt/app//" becomes "/opt/app".
  AnsiString folder = GetExecutableFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

AnsiString TAboutForm::BuildFactsText() {
  AnsiString text = "Compilation Date: " + ProgramBuildDate() + "\n";
  text += "Version " + ProgramVersionText + "\n\n";
  // The manager is used only after this check; otherwise the price file line is left out.
  if (IsAppPriceFileValid())
    text += "Price file number: " + std::to_string(AppPriceFileManager->GetPriceFileVersion()) + "\n\n";
  text += "Program folder: " + ProgramFolderText();
  return text;
}

void TAboutForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FitPanel();
}

// Changes the window by the same amount as the panel, so the other widgets keep their space: a
// panel going from 100 to 150 takes a window of 400 to 450. A repeated show with an unchanged
// panel gives a difference of 0 and leaves the window alone.
void TAboutForm::FitPanel() {
  const int wanted = TopTMP->RecommendedPanelHeight();
  // Must be taken before the panel is resized, or it would always be 0.
  const int difference = wanted - TopTMP->height();
  TopTMP->setFixedHeight(wanted);
  if (difference != 0) setFixedHeight(height() + difference);
}

void TAboutForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    // F1 ends here and is not passed on to the base class; other keys are, so Escape and Enter
    // keep their usual dialog behaviour.
    ShowHelpTopic(kHelpAppendixChapter, kAboutHelpTopic);
    return;
  }
  QDialog::keyPressEvent(event);
}

void TAboutForm::closeEvent(QCloseEvent* event) {
  CloseAllHelp();
  QDialog::closeEvent(event);
}

// OK arrives here through accept and Escape through reject, neither needing a close event, so help
// has to be closed here as well.
void TAboutForm::done(int result) {
  CloseAllHelp();
  QDialog::done(result);
}

// Works once per window: the new text is the bare address without an anchor, so linkActivated does
// not fire again.
void TAboutForm::HttpLabelClick() {
  ShellOpen(kMakerHomePage);
  // The link no longer looks active.
  HttpLabel->setText(kMakerHomePage);
  HttpLabel->setCursor(Qt::ArrowCursor);
}
