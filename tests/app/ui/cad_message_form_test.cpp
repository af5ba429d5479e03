// The message form with buttons of the caller's own: nothing shown without buttons, the button
// row centred with gaps of 4 pixels, the text panel fitted to its text (at least 50 pixels),
// the icon panel, and what each way of closing returns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/ui/cad_message_form.h"
#include "app/ui/text_markup_panel.h"
#include "foundation/ui/support/qt_application.h"

namespace {

// Acts on the form once it is up, as the user would; counts whether it ever showed.
class WhileShown {
public:
  // Has to be constructed before Execute, which blocks until the form closes. The timer is a
  // member, so it stops when the watcher goes out of scope; the watcher must not outlive the form
  // it refers to.
  WhileShown(TCADMessageForm& form, std::function<void()> act) : form_(form) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, act] {
      if (!form_.isVisible()) return;
      // Stopping first makes act run at most once, even if it handles events while the form is
      // still visible.
      timer_.stop();
      shown = true;
      act();
    });
    timer_.start();
  }
  bool shown = false;

private:
  TCADMessageForm& form_;
  QTimer timer_;
};

void Key(TCADMessageForm& form, Qt::Key key) { QTest::keyClick(&form, key); }

TEST(CADMessageForm, WithoutButtonsNothingIsShown) {
  TCADMessageForm form;
  form.TextPanel->SetContent("No buttons");
  WhileShown watch(form, [&] { form.close(); });
  EXPECT_EQ(form.Execute(mikInformation), 0);
  // Position 0 would be a real button here, so "nothing chosen" is -1 and not the 0 that Execute
  // returns.
  EXPECT_EQ(form.ExecuteForIndex(mikInformation), -1);
  // Gives the 5 ms timer time to fire if the form were visible; without it, shown could be false
  // only because no event was handled.
  QTest::qWait(20);
  EXPECT_FALSE(watch.shown);
}

TEST(CADMessageForm, ButtonsAreCentredInOneRowAndTheClickedPositionReturned) {
  TCADMessageForm form;
  // The width is fixed because the expected button positions below are worked out from 485 pixels.
  form.resize(485, form.height());
  form.TextPanel->SetContent("Send the order now?");
  QPushButton* yes = form.AddIndexButton("Yes", mbkDefault);
  QPushButton* later = form.AddIndexButton("Later", mbkPlain);
  EXPECT_EQ(yes->objectName(), "CustomBtn0");
  EXPECT_EQ(later->objectName(), "CustomBtn1");
  QRect yesRect, laterRect;
  int panelWidth = 0;
  WhileShown watch(form, [&] {
    panelWidth = form.ButtonsPanel->width();
    yesRect = yes->geometry();
    laterRect = later->geometry();
    QTest::mouseClick(later, Qt::LeftButton);
  });
  EXPECT_EQ(form.ExecuteForIndex(mikQuestion), 1);
  ASSERT_EQ(panelWidth, 485);
  // (485 - 150 - 8 + 4) / 2
  EXPECT_EQ(yesRect, QRect(165, 3, 75, 25));
  // The first button starts at 331 / 2 = 165, rounded down; the second follows after its width and
  // one gap: 165 + 75 + 4 = 244.
  EXPECT_EQ(laterRect, QRect(244, 3, 75, 25));
}

TEST(CADMessageForm, LongCaptionsWidenTheirButton) {
  TCADMessageForm form;
  QPushButton* b = form.AddButton("Download the newer version again", mrRetry, mbkPlain);
  // Measured with the button's own font, so the expected width holds whatever font is installed:
  // the text plus 13 pixels, while a short caption such as "&OK" stays at 75.
  const int text = QFontMetrics(b->font()).horizontalAdvance("Download the newer version again");
  EXPECT_EQ(b->width(), text + 13);
  EXPECT_EQ(form.AddButton("&OK", mrOk, mbkPlain)->width(), 75);
}

TEST(CADMessageForm, TextPanelIsFittedToItsTextButNeverBelowFifty) {
  TCADMessageForm form;
  form.TextPanel->setFont(QFont("DejaVu Sans", 8));
  form.AddButton("OK", mrOk, mbkDefault);
  form.TextPanel->SetContent("One line.");
  int shortHeight = 0;
  {
    // The inner block ends this watcher before the second text is shown on the same form with its
    // own watcher.
    WhileShown watch(form, [&] {
      shortHeight = form.TextPanel->height();
      form.accept();
    });
    form.Execute(mikInformation);
  }
  EXPECT_EQ(shortHeight, 50);

  std::string text;
  // Twelve lines need more than the 50 pixel minimum, so the panel has to follow its recommended
  // height.
  for (int i = 0; i < 12; ++i) text += "Line " + std::to_string(i) + "\n";
  form.TextPanel->SetContent(text);
  int longHeight = 0, recommended = 0, formHeight = 0;
  {
    WhileShown watch(form, [&] {
      longHeight = form.TextPanel->height();
      recommended = form.TextPanel->RecommendedPanelHeight();
      formHeight = form.height();
      form.accept();
    });
    form.Execute(mikInformation);
  }
  EXPECT_GT(recommended, 50);
  EXPECT_EQ(longHeight, recommended);
  // The form grows with the text panel: its height is the panel's plus a fixed 30 pixels.
  EXPECT_EQ(formHeight, recommended + 30);
}

TEST(CADMessageForm, IconKindsShowOrHideTheIconPanel) {
  struct Case {
    int kind;
    bool icon;
  } cases[] = {{0, false}, {mikWarning, true}, {mikError, true}, {mikInformation, true},
               {mikQuestion, true}, {6, false}, {-1, false}};
  // One form serves all the kinds in turn, so an icon shown for one kind must be hidden again for
  // a later kind without one, such as 6 after mikQuestion.
  TCADMessageForm form;
  form.AddButton("OK", mrOk, mbkDefault);
  for (const Case& c : cases) {
    bool iconShown = false;
    int textWidth = 0, pixmapWidth = 0;
    WhileShown watch(form, [&] {
      iconShown = form.IconPanel->isVisible();
      // The icon panel takes 59 pixels from the text when visible; at a form width of 485 the text
      // would get 426.
      textWidth = form.TextPanel->width();
      pixmapWidth = form.NotificationImage->pixmap().width();
      form.accept();
    });
    form.Execute(c.kind);
    EXPECT_EQ(iconShown, c.icon) << "kind " << c.kind;
    // Without the icon the text takes the whole width.
    EXPECT_EQ(textWidth, c.icon ? form.width() - 59 : form.width()) << "kind " << c.kind;
    if (c.icon) {
      EXPECT_EQ(pixmapWidth, 32) << "kind " << c.kind;
    }
  }
}

TEST(CADMessageForm, WaysOfClosingAndWhatTheyReturn) {
  enum Close { CloseBox, Escape, Enter };
  struct Case {
    const char* name;
    bool indexButtons;
    Close how;
    int result;
  } cases[] = {
      {"close box, index buttons", true, CloseBox, -1},
      {"close box, result buttons", false, CloseBox, mrCancel},
      {"Esc through the cancel index button", true, Escape, 1},
      {"Esc through the cancel result button", false, Escape, mrNo},
      {"Enter through the default index button", true, Enter, 0},
      {"Enter through the default result button", false, Enter, mrYes},
  };
  for (const Case& c : cases) {
    TCADMessageForm form;
    if (c.indexButtons) {
      // Positions follow the order of adding: Enter gives 0 through the default button, Esc gives
      // 1 through the cancel button, and the close box gives -1 because it stands for no button.
      form.AddIndexButton("Go on", mbkDefault);
      form.AddIndexButton("Stop", mbkCancel);
      form.AddIndexButton("Help", mbkPlain);
    } else {
      form.AddButton("Yes", mrYes, mbkDefault);
      form.AddButton("No", mrNo, mbkCancel);
    }
    WhileShown watch(form, [&] {
      if (c.how == CloseBox) form.close();
      else Key(form, c.how == Escape ? Qt::Key_Escape : Qt::Key_Return);
    });
    const int result = c.indexButtons ? form.ExecuteForIndex(mikWarning) : form.Execute(mikWarning);
    EXPECT_EQ(result, c.result) << c.name;
  }
}

TEST(CADMessageForm, EscWithoutCancelButtonClosesLikeTheCloseBox) {
  TCADMessageForm form;
  form.AddIndexButton("A", mbkPlain);
  // No button has the cancel role here, so Esc has no position to return and the result is the
  // close box's -1.
  WhileShown watch(form, [&] { Key(form, Qt::Key_Escape); });
  EXPECT_EQ(form.ExecuteForIndex(0), -1);
}

TEST(CADMessageForm, AClickFromAButtonOutsideTheListChoosesNothing) {
  TCADMessageForm form;
  form.AddIndexButton("First", mbkPlain);
  form.AddIndexButton("Second", mbkPlain);
  QPushButton stranger("Stranger");
  // Sends the foreign button's click to the form's handler by hand, as it was never added to the
  // form's list.
  QObject::connect(&stranger, &QPushButton::clicked, &form, [&] { form.CustomButtonClick(&stranger); });
  WhileShown watch(form, [&] { stranger.click(); });
  // Nothing else closes the form, so Execute returns only because the handler ends it even for an
  // unknown sender.
  EXPECT_EQ(form.ExecuteForIndex(0), -1);
  // A form without buttons also returns -1, so this confirms that the result came from a form that
  // was really shown.
  EXPECT_TRUE(watch.shown);
}

TEST(CADMessageForm, LinksInTheTextUseTheFormsColours) {
  TCADMessageForm form;
  EXPECT_EQ(form.TextPanel->GetLinkColor(), QColor(0, 0, 255));
  EXPECT_EQ(form.TextPanel->GetHoverColor(), QColor(0, 102, 255));
  EXPECT_EQ(form.TextPanel->GetLayout().GetTextOffset(), 10);
}

}  // namespace
