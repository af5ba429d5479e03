// The main window's small windows and its status bar on screen: the welcome and the
// part-of-group notice, the About box with and without a usable price file, the message panel
// with its edge icons, and hints wrapped to their width.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <vector>

#include "app/price_file_manager.h"
#include "app/shell_services.h"
#include "app/ui/about_form.h"
#include "app/ui/info_messages_form.h"
#include "app/ui/main_form.h"
#include "app/ui/tessaline_application.h"
#include "app/ui/text_markup_panel.h"
#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/ui/support/qt_application.h"

namespace {

// Records what the help is asked to show, installed for the life of the object.
class RecordingHelp : public IHelpManager {
public:
  RecordingHelp() {
    AppHelpManager = this;
    previous_ = SetHelpTopics(this);
  }
  ~RecordingHelp() override {
    AppHelpManager = nullptr;
    SetHelpTopics(previous_);
  }
  void SetHelpFolder(const AnsiString&) override {}
  void ShowContents() override { Calls.push_back("contents"); }
  void ShowIndex() override { Calls.push_back("index"); }
  void ShowTopic(const AnsiString& path) override { Calls.push_back(path); }
  void CloseAll() override { ++Closed; }
  std::vector<AnsiString> Calls;
  int Closed = 0;

private:
  IHelpTopics* previous_ = nullptr;
};

// Runs the step on the modal dialog once it shows.
void WhenModal(std::function<void(QWidget*)> step) {
  QTimer::singleShot(0, [step] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      WhenModal(step);
      return;
    }
    step(modal);
  });
}

}  // namespace

TEST(InfoMessages, TheWelcomeShowsTheHelpLinksAndTheTickTurnsItOff) {
  RecordingHelp help;
  TInfoMessagesForm welcome;
  bool checked = false;
  WhenModal([&](QWidget* modal) {
    auto* form = qobject_cast<TInfoMessagesForm*>(modal);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Welcome!");
    for (QWidget* shown : std::vector<QWidget*>{form->DoNotShowCB, form->QuickStartLabel, form->HelpSectionsLabel,
                                                form->StartUpLabel1, form->StartUpLabel2, form->StartUpLabel3,
                                                form->StartUpLabel4, form->Image1})
      EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
    EXPECT_FALSE(form->YesBtn->isVisible());
    EXPECT_FALSE(form->Image2->isVisible());
    EXPECT_EQ(form->DoNotShowCB->text(), "Don't show this message again.");
    QTest::keyClick(form, Qt::Key_F1);
    emit form->QuickStartLabel->linkActivated("#");
    emit form->HelpSectionsLabel->linkActivated("#");
    form->DoNotShowCB->setChecked(true);
    checked = true;
    form->OkBtn->click();
  });
  EXPECT_FALSE(welcome.ShowStartUpMessage()) << "ticked: not again";
  EXPECT_TRUE(checked);
  EXPECT_EQ(help.Calls, (std::vector<AnsiString>{"contents", "03 Creating parts/01 Introduction.htm",
                                                  "04 Drawing/1 Introduction.htm"}));
  EXPECT_GE(help.Closed, 1) << "closing the notice closes the help windows";
}

TEST(InfoMessages, EscClosesTheWelcomeAndItShowsAgain) {
  TInfoMessagesForm welcome;
  WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_TRUE(welcome.ShowStartUpMessage());
  EXPECT_FALSE(welcome.isVisible());
}

TEST(InfoMessages, ThePartOfGroupNoticeHasNoLinksAndNoYes) {
  TInfoMessagesForm notice;
  WhenModal([](QWidget* modal) {
    auto* form = qobject_cast<TInfoMessagesForm*>(modal);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Information");
    EXPECT_EQ(form->StartUpLabel->text(),
              "To select a line you must select the entire line. If the line is part of a group of lines you must "
              "select the entire group.");
    for (QWidget* hidden : std::vector<QWidget*>{form->QuickStartLabel, form->HelpSectionsLabel, form->YesBtn,
                                                 form->Image1, form->StartUpLabel2})
      EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_TRUE(form->Image2->isVisible());
    form->DoNotShowCB->setChecked(true);
    form->OkBtn->click();
  });
  EXPECT_TRUE(notice.ShowPartOfGroupNotice()) << "ticked";
}

TEST(AboutBox, TheBuildFactsNameThePriceFileOnlyWhenItIsUsable) {
  EXPECT_EQ(AppPriceFileManager, nullptr);
  const AnsiString without = TAboutForm::BuildFactsText();
  EXPECT_EQ(without.rfind("Compilation Date: " + ProgramBuildDate() + "\nVersion 1.10\n\n", 0), 0u) << without;
  EXPECT_EQ(without.find("Price file number: "), AnsiString::npos);
  EXPECT_NE(without.find("Program folder: /"), AnsiString::npos);
  EXPECT_NE(TAboutForm::ProgramFolderText().back(), '/');

  CreateAppPriceFileManager();
  ASSERT_TRUE(IsAppPriceFileValid());
  const AnsiString with = TAboutForm::BuildFactsText();
  const AnsiString number = "Price file number: " + std::to_string(AppPriceFileManager->GetPriceFileVersion()) + "\n\n";
  EXPECT_NE(with.find("\n\n" + number + "Program folder: "), AnsiString::npos) << with;
  FreeAppPriceFileManager();
}

TEST(AboutBox, ItFitsItsTextOpensTheGlossaryAndTheMakersSite) {
  RecordingHelp help;
  std::vector<AnsiString> opened;
  TShellOpenHandler previous = SetShellOpenHandler([&opened](const AnsiString& target) { opened.push_back(target); });
  TAboutForm about;
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  EXPECT_EQ(about.windowTitle(), "About Tessaline");
  EXPECT_EQ(about.TopTMP->height(), about.TopTMP->RecommendedPanelHeight()) << "the whole text, no scroll bar";
  QTest::keyClick(&about, Qt::Key_F1);
  EXPECT_EQ(help.Calls, (std::vector<AnsiString>{"12 Appendix/1 Glossary.htm"}));
  emit about.HttpLabel->linkActivated(kMakerHomePage);
  EXPECT_EQ(opened, (std::vector<AnsiString>{kMakerHomePage}));
  EXPECT_EQ(about.HttpLabel->text(), kMakerHomePage) << "the link no longer looks active";
  about.OkButton->click();
  EXPECT_FALSE(about.isVisible());
  EXPECT_GE(help.Closed, 1);
  SetShellOpenHandler(std::move(previous));
}

TEST(MainStatusBar, TheMarkedMessageShowsTheSelectedLinesIconsInSlotOrder) {
  TMainStatusBar bar;
  bar.resize(1000, 24);
  bar.AdjustPanels(1000);
  for (int i = 0; i < kStatusPanelCount; ++i) EXPECT_EQ(bar.PanelWidth(i), StatusPanelWidth(i, 1000));
  bar.SetIcons({1, 2, 3, 4, kNoStatusIcon, 6});
  bar.SetPanelText(kStatusMessagePanel, "Arc??");
  const std::vector<int> positions = bar.IconPositions();
  ASSERT_EQ(positions.size(), 5u);
  // After the full text with its marker, one icon and two pixels apart.
  const int start = bar.PanelWidth(0) + 3 + bar.fontMetrics().horizontalAdvance("Arc??");
  EXPECT_EQ(positions[0], start);
  EXPECT_EQ(positions[1] - positions[0], TMainStatusBar::kIconSize + 2);
  const QImage picture = bar.grab().toImage();
  const std::uint8_t order[] = {1, 4, 2, 3, 6};
  for (std::size_t i = 0; i < positions.size(); ++i)
    EXPECT_EQ(picture.pixelColor(positions[i] + TMainStatusBar::kIconSize / 2, picture.height() / 2),
              StatusIconColor(order[i]))
        << i;
  // Without the marker: the same slots, no icons.
  bar.SetPanelText(kStatusMessagePanel, "Arc");
  EXPECT_TRUE(bar.IconPositions().empty());
  const QImage plain = bar.grab().toImage();
  EXPECT_NE(plain.pixelColor(start + TMainStatusBar::kIconSize / 2, plain.height() / 2), StatusIconColor(1));
}

TEST(Hints, LongHintsAreWrappedToTheWidthTheyMayTake) {
  const QString hint = "Draws a straight line from the point you click first to the point you click next, snapping "
                       "to the grid when the grid snap is on";
  const QString wrapped = TTessalineApplication::WrapHint(hint, 200);
  const QFontMetrics metrics(QToolTip::font());
  EXPECT_GT(wrapped.count('\n'), 1);
  for (const QString& line : wrapped.split('\n')) EXPECT_LE(metrics.horizontalAdvance(line), 200) << line.toStdString();
  EXPECT_EQ(QString(wrapped).replace('\n', ' '), hint);
  EXPECT_EQ(TTessalineApplication::WrapHint("Line", 200), "Line");
}
