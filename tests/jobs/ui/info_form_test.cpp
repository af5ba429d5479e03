// The information window and the fabricator information entry: nothing ordered, a cancelled
// plan choice, the pricing mode that keeps the stored plan, a part without machines, the
// window's caption, texts and keys, printing to PDF with and without the drawing, the runs for
// the parent program, and the validation log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <functional>
#include <sstream>
#include <utility>

#include "app/ui/info_rich_edit.h"
#include "foundation/help_topics.h"
#include "foundation/parent_program.h"
#include "foundation/registry_manager.h"
#include "jobs/job_validator.h"
#include "jobs/ui/info_form.h"
#include "jobs/ui/validation_windows.h"
#include "pricing/pricing_modes.h"
#include "pricing/ui/info_widgets.h"
#include "support/info_windows_fixture.h"

using namespace works_test;

namespace {

// Runs the check on the information window once it shows modally, then closes it.
void WhenShown(std::function<void(TInfoForm&)> check, bool* seen) {
  // The function lives behind a shared pointer that its own lambda captures, so it is still there
  // when a timer fires after this call has returned.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [check = std::move(check), seen, poll] {
    // The windows under test are built inside the called code and no pointer to them comes back,
    // so the form is found among the application's top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TInfoForm*>(widget);
      // A form that is built but not yet shown is passed over. The check must see the window as
      // the user does.
      if (form != nullptr && form->isVisible()) {
        *seen = true;
        check(*form);
        // The check may have closed the window itself, as the Escape test does. Otherwise it is
        // rejected here, because the modal call that the test is waiting in returns only once the
        // window closes.
        if (form->isVisible()) form->reject();
        return;
      }
    }
    // No form was visible yet, so the search is tried again in 10 ms. It repeats until a window is
    // found.
    QTimer::singleShot(10, *poll);
  };
  // The timer fires only when an event loop runs. WhenShown must therefore be called before the
  // modal call, whose own loop then runs the poll.
  QTimer::singleShot(0, *poll);
}

// The words of a text joined by single blanks.
std::string Collapsed(const std::string& text) {
  // Extraction with >> skips any run of blanks, tabs and line ends, so "Title:   a  b" becomes
  // "Title: a b" and a text of blanks becomes empty.
  std::istringstream words(text);
  std::string word, out;
  while (words >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Keeps what would go to the parent program, in the order sent. Each message is answered as sent,
// so the code under test takes its success path.
class RecordingChannel : public IPzovoChannel {
public:
  void SendText(TPzovoWindowHandle, const AnsiString& text) override { Texts.push_back(text); }
  TPzovoSendResult SendMessage(TPzovoWindowHandle, std::uint32_t message, std::uint32_t wParam,
                               std::uint32_t) override {
    // Only the message number and wParam are kept. The window handle and the last argument are
    // dropped, so no test can check them.
    Messages.push_back({message, wParam});
    return TPzovoSendResult::Sent;
  }
  std::vector<AnsiString> Texts;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Messages;
};

class RecordingHelp : public IHelpTopics {
public:
  void ShowTopic(const AnsiString&) override {}
  void CloseAll() override { ++Closes; }
  void ShowContents() override { ++Contents; }
  int Closes = 0;
  int Contents = 0;
};

// Puts recorders in place of the drawing printout, the order services and the help, and puts the
// earlier ones back afterwards. The tests then count calls instead of printing or opening help.
class FabInfoTest : public InfoWindowsTest {
protected:
  FabInfoTest() {
    // Notes the editor, the title and the output file, then reports success without drawing. The
    // file name is read at call time because the caller sets it on the printer beforehand.
    TInfoForm::SetDrawingPrinter([this](QPrinter& printer, C2DEditor* editor, const AnsiString& title) {
      DrawingPrints.push_back({editor, title});
      DrawingFiles.push_back(printer.outputFileName());
      return true;
    });
    TJobInfoServices services;
    services.SaveOrderPricingDetails = [this](CJob&) { ++DetailsSaved; };
    previousServices_ = SetJobInfoServices(std::move(services));
    previousHelp_ = SetHelpTopics(&Help);
    TRegistry settings;
    // Drops the stored window place, so that a key found after a test was written by that test's
    // window.
    settings.DeleteKey(AnsiString(kDlgPositionsKey) + "\\InfoForm");
  }
  // The hooks capture this fixture or point at its members, so they are taken out before those
  // members are destroyed. The parent-run settings are global and would otherwise carry over into
  // the next test.
  ~FabInfoTest() override {
    TInfoForm::SetPrintDialogRunner(nullptr);
    TInfoForm::SetDrawingPrinter(nullptr);
    SetHelpTopics(previousHelp_);
    SetJobInfoServices(std::move(previousServices_));
    SetPzovoChannel(nullptr);
    PzovoWindowHandle = 0;
    RunFromPzovoSettings.Clear();
  }
  // The entry as the main window calls it.
  bool ShowFabInfo(std::function<void(TInfoForm&)> check = {}) {
    // A test may call this several times, so a window seen in an earlier call must not count for
    // this one.
    seen_ = false;
    // The poll is armed first because the next call blocks while the window is open. An empty
    // check is replaced by one that does nothing, since calling an empty std::function throws.
    WhenShown(check ? std::move(check) : [](TInfoForm&) {}, &seen_);
    return ShowFabricatorInfo(nullptr, Job(), "bracket.zov", 0, 0, nullptr);
  }
  bool WindowShown() {
    // A window that never showed leaves the poll running: let it find nothing.
    QTest::qWait(20);
    return seen_;
  }
  // Sets the three things a run for the parent consists of here: a channel, a window handle other
  // than 0 and the run mode. The destructor undoes all three.
  void RunForParent(std::uint8_t mode) {
    SetPzovoChannel(&Channel);
    PzovoWindowHandle = 0x2A;
    RunFromPzovoSettings.RunMode = mode;
  }

  std::vector<std::pair<C2DEditor*, AnsiString>> DrawingPrints;
  std::vector<QString> DrawingFiles;
  int DetailsSaved = 0;
  RecordingChannel Channel;
  RecordingHelp Help;

private:
  bool seen_ = false;
  TJobInfoServices previousServices_;
  IHelpTopics* previousHelp_ = nullptr;
};

}  // namespace

// The quantity is checked before a plan is asked for, so the chooser count stays 0 and the error
// is the only dialog.
TEST_F(FabInfoTest, NothingOrderedIsToldAndShowsNoWindow) {
  Job().FQuantity = 0;
  EXPECT_FALSE(ShowFabInfo());
  EXPECT_FALSE(WindowShown());
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].first, mkError);
  EXPECT_EQ(Dialogs.Messages[0].second,
            "Info can not be shown since nothing is ordered.\nPlease order a tool using Job | Settings or at least one "
            "part using Job | Analyze & Price.");
  EXPECT_EQ(Chooses, 0);
}

TEST_F(FabInfoTest, TheWindowShowsThePurchaseOrderOfTheChosenPlan) {
  QString caption, text;
  bool labelShown = false, boxShown = false, boxTicked = false, readOnly = false;
  QString family;
  // The values are copied out while the window is open and compared after it has closed.
  const bool ok = ShowFabInfo([&](TInfoForm& form) {
    caption = form.windowTitle();
    text = form.View()->toPlainText();
    labelShown = form.AdditionalLabel->isVisible() && form.AdditionalLabel->text() == "Print for shop floor.";
    boxShown = form.PrintDrawingCB->isVisible();
    boxTicked = form.PrintDrawingCB->isChecked();
    readOnly = form.View()->isReadOnly();
    // A cursor of its own reads the format at the end of the text. The view's cursor does not
    // move, so it can still be checked to stand at the start.
    QTextCursor end(form.View()->document());
    end.movePosition(QTextCursor::End);
    family = end.charFormat().fontFamilies().toStringList().value(0);
    EXPECT_EQ(end.charFormat().fontPointSize(), 10);
    EXPECT_EQ(form.View()->textCursor().position(), 0);
  });
  EXPECT_TRUE(ok) << (Dialogs.Messages.empty() ? "" : Dialogs.Messages[0].second);
  EXPECT_TRUE(WindowShown());
  EXPECT_EQ(caption, "unknown - Fabricator Info");
  EXPECT_TRUE(text.contains("%PRICETOTAL%") || text.contains("#param")) << text.toStdString();
  EXPECT_TRUE(labelShown);
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(boxTicked);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(family, InfoPrintFontFamily());
  EXPECT_EQ(Chooses, 1);
  EXPECT_TRUE(ShownChooser);
  EXPECT_TRUE(Dialogs.Messages.empty());
}

// The count of one tells a cancelled choice from a run that stopped before asking, where it would
// be 0.
TEST_F(FabInfoTest, ACancelledPlanChoiceShowsNoWindow) {
  ChooserAnswer = false;
  EXPECT_FALSE(ShowFabInfo());
  EXPECT_FALSE(WindowShown());
  EXPECT_EQ(Chooses, 1);
}

TEST_F(FabInfoTest, ThePricingModeOfTheStoredPlanAsksForNoPlan) {
  AppPricingModesManager->SetMode(pmPzovo);
  EXPECT_TRUE(ShowFabInfo());
  EXPECT_TRUE(WindowShown());
  EXPECT_EQ(Chooses, 0);
}

TEST_F(FabInfoTest, APartWithoutMachinesShowsAnEmptyTextReadyForTheShopFloor) {
  Part().ClearMachines();
  // Starts with a text the window would not show, so an empty result proves that the check really
  // read the view.
  QString text = "unset";
  bool labelShown = false, boxShown = false;
  EXPECT_TRUE(ShowFabInfo([&](TInfoForm& form) {
    text = form.View()->toPlainText();
    labelShown = form.AdditionalLabel->isVisible();
    boxShown = form.PrintDrawingCB->isVisible();
  }));
  EXPECT_TRUE(WindowShown());
  EXPECT_EQ(text, "");
  EXPECT_TRUE(labelShown);
  EXPECT_TRUE(boxShown);
}

TEST_F(FabInfoTest, EscapeClosesAndF1OpensTheHelpContents) {
  bool closed = false;
  ShowFabInfo([&](TInfoForm& form) {
    // The key goes to the text view and not to the form, so F1 has to work while the view has the
    // focus.
    QTest::keyClick(form.View(), Qt::Key_F1);
    EXPECT_EQ(Help.Contents, 1);
    QTest::keyClick(&form, Qt::Key_Escape);
    closed = !form.isVisible();
  });
  EXPECT_TRUE(closed);
  EXPECT_GE(Help.Closes, 1);
  // The window's place is kept.
  TRegistry settings;
  // The fixture's constructor deleted this key, so its presence shows that closing the window
  // stored the place.
  EXPECT_TRUE(settings.KeyExists(AnsiString(kDlgPositionsKey) + "\\InfoForm"));
}

TEST_F(FabInfoTest, PrintingMakesTheInformationDocumentAndTheDrawingWhenTicked) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  struct Case {
    bool confirmed;
    bool ticked;
    bool document;
    // Printing needs the confirmation and the drawing needs the tick as well. A confirmed run
    // without the tick gives 1 document and 0 drawings, and a ticked but cancelled one gives
    // neither.
    std::size_t drawings;
  } cases[] = {{true, true, true, 1}, {true, false, true, 0}, {false, true, false, 0}};
  int n = 0;
  for (const Case& c : cases) {
    DrawingPrints.clear();
    DrawingFiles.clear();
    const QString file = folder.filePath(QString("info%1.pdf").arg(n++));
    // Stands in for the print dialog: it sends the output to a PDF file and answers OK or Cancel.
    // It refers to this pass's file and case, so each pass sets a new one.
    TInfoForm::SetPrintDialogRunner([&](QPrinter& printer, QWidget*) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(file);
      return c.confirmed;
    });
    QString shown;
    ShowFabInfo([&](TInfoForm& form) {
      form.PrintDrawingCB->setChecked(c.ticked);
      // The first paragraph is kept as the sample to look for in the printed file.
      shown = form.View()->document()->firstBlock().text();
      form.PrintBtnClick();
    });
    EXPECT_EQ(QFile::exists(file), c.document) << n;
    ASSERT_EQ(DrawingPrints.size(), c.drawings) << n;
    if (c.drawings > 0) {
      // The drawing of the design, into a file of its own beside the document.
      EXPECT_EQ(DrawingPrints[0].second, "bracket.zov");
      // The counter has already moved on. In the first pass it is 1, while the document is
      // info0.pdf and the drawing info0-drawing.pdf.
      EXPECT_EQ(DrawingFiles[0], folder.filePath(QString("info%1-drawing.pdf").arg(n - 1)));
    }
    // A cancelled print leaves no file for the PDF tools to read.
    if (!c.document) continue;
    const std::string info = CommandOutput("pdfinfo '" + file.toStdString() + "'");
    const std::size_t title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    // pdfinfo pads its values into a column, so the line is cut out up to its end and its blanks
    // are collapsed before comparing.
    EXPECT_EQ(Collapsed(info.substr(title, info.find('\n', title) - title)), "Title: ZOV information document");
    const std::string text = CommandOutput("pdftotext -layout '" + file.toStdString() + "' -");
    ASSERT_FALSE(shown.trimmed().isEmpty());
    // Only the first 30 characters are searched for, since a longer line may be wrapped on the
    // page.
    EXPECT_NE(text.find(shown.trimmed().left(30).toStdString()), std::string::npos) << text;
  }
}

TEST_F(FabInfoTest, RunsForTheParentProgramHandOverTheText) {
  struct Case {
    std::uint8_t mode;
    int saves;
  } cases[] = {{prmGenerateFabInfo, 1}, {prmFabInfoDuringOrdering, 0}};
  for (const Case& c : cases) {
    Channel.Texts.clear();
    DetailsSaved = 0;
    RunForParent(c.mode);
    // With a buffer passed in and a parent mode set, the text goes into the buffer and over the
    // channel. Both must hold the same text.
    CInfoLineBuffer target;
    EXPECT_TRUE(ShowFabricatorInfo(nullptr, Job(), "bracket.zov", 0, 0, &target)) << int(c.mode);
    EXPECT_FALSE(WindowShown());
    ASSERT_EQ(Channel.Texts.size(), 1u);
    EXPECT_EQ(Channel.Texts[0], target.GetText());
    EXPECT_GT(target.GetLineCount(), 3);
    // The order's pricing details are saved in the first mode only. The counter is reset in each
    // pass, so the second pass really proves 0.
    EXPECT_EQ(DetailsSaved, c.saves);
  }
  // A failure is told to the parent.
  Channel.Texts.clear();
  Channel.Messages.clear();
  // The mode of the loop's last case still applies. A cancelled plan choice therefore reaches the
  // parent as one error text and one message.
  ChooserAnswer = false;
  CInfoLineBuffer target;
  EXPECT_FALSE(ShowFabricatorInfo(nullptr, Job(), "bracket.zov", 0, 0, &target));
  ASSERT_EQ(Channel.Texts.size(), 1u);
  EXPECT_EQ(Channel.Texts[0], "Error getting fab info");
  ASSERT_EQ(Channel.Messages.size(), 1u);
  EXPECT_EQ(Channel.Messages[0], std::make_pair(kPzovoFabInfoErrorMessage, kPzovoFabInfoErrorWParam));
}

TEST_F(FabInfoTest, TheValidationLogShowsItsLinesUnderItsCaption) {
  InstallValidationWindows();
  QString caption, text;
  bool seen = false;
  WhenShown(
      [&](TInfoForm& form) {
        caption = form.windowTitle();
        text = form.View()->toPlainText();
        EXPECT_FALSE(form.AdditionalLabel->isVisible());
        EXPECT_FALSE(form.PrintDrawingCB->isVisible());
      },
      &seen);
  // The empty entry must survive as a blank line, so three entries give two line breaks in a row.
  GetValidationServices().ShowLines("Validation log", {"Laser: ok", "", "Total time: 00:00:01"});
  EXPECT_TRUE(seen);
  EXPECT_EQ(caption, "Validation log");
  EXPECT_EQ(text, "Laser: ok\n\nTotal time: 00:00:01");
  RemoveValidationWindows();
  // Removing the windows leaves an empty function, which converts to false. Callers can test it
  // before calling.
  EXPECT_FALSE(GetValidationServices().ShowLines);

  // An empty caption keeps the window's own.
  seen = false;
  WhenShown([&](TInfoForm& form) { caption = form.windowTitle(); }, &seen);
  // This form is already a top-level widget but is not visible until ShowLines opens it, so the
  // poll does not take it too early.
  TInfoForm form;
  form.ShowLines({"one"}, "");
  EXPECT_TRUE(seen);
  EXPECT_EQ(caption, "Information");
}
