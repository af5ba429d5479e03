// The pre-order checklist on a screen: what it shows (photographed), Enter and Esc both closing
// it with OK, the link opening the agreement's help topic and the close closing help again, and
// the place it was moved to kept for the next time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "common/recording_help.h"
#include "common/dialog_screens.h"
#include "app/ui/check_list_form.h"
#include "foundation/help_topics.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"

namespace {

// Blue link pixels in the control's area.
bool ShowsBlue(const QImage& shot, QWidget* dialog, QWidget* control) {
  // The control may sit inside nested panels, so its corner is translated into dialog coordinates
  // before the picture is searched.
  const QRect area(control->mapTo(dialog, QPoint(0, 0)), control->size());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      // The picture can have more pixels than the dialog has units on a scaled screen: at twice
      // the width, x = 10 reads pixel 20.
      const QPoint p(x * shot.width() / dialog->width(), y * shot.height() / dialog->height());
      if (!shot.valid(p)) continue;
      const QRgb c = shot.pixel(p);
      // Asks for strong blue with little red and green, which leaves out white, grey and black
      // pixels.
      if (qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90) return true;
    }
  return false;
}

// Gives each test a help recorder in place of the real help and removes the checklist's stored
// placement, so that no test opens the form where an earlier one left it.
class CheckList : public ::testing::Test {
protected:
  void SetUp() override {
    SetHelpTopics(&help);
    CRegistryManager settings(kDlgPositionsKey, true);
    settings.DeleteKey("CheckListForm");
  }
  // The recorder is a member of the fixture, so the global pointer must let go of it before the
  // fixture is destroyed.
  void TearDown() override { SetHelpTopics(nullptr); }
  THelp help;
};

}  // namespace

TEST_F(CheckList, ShowsTheChecksAndEnterOrEscCloseWithOK) {
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    TCheckListForm form(nullptr);
    bool ran = false;
    WhileOpen([&] {
      ran = true;
      EXPECT_EQ(form.windowTitle(), "Checklist");
      const QImage shot = form.grab().toImage();
      EXPECT_TRUE(ShowsBlue(shot, &form, form.Label21));
      QStringList texts;
      for (QLabel* label : form.findChildren<QLabel*>()) {
        texts << label->text();
        // The link label is left out here because its blue text has been checked separately above.
        if (label->isVisible() && !label->text().isEmpty() && label != form.Label21) {
          EXPECT_TRUE(ShowsText(shot, &form, label)) << label->text().toStdString();
        }
      }
      // The list is searched for whole strings, so the trailing spaces in these captions are part
      // of the match.
      for (const char* text : {"Line positions ", "Line settings ", "Comments", "3D View ", "Job menu ",
                               "Machine help ", "Completeness",
                               "If you change your design, repeat these checks before ordering.",
                               "Click to review the terms of the current license agreement which includes terms of "
                               "fabrication."})
        EXPECT_TRUE(texts.contains(text)) << text;
      EXPECT_TRUE(texts.contains("Review comments to machinist (text &amp; lines).")) << "one ampersand shown";
      QTest::keyClick(&form, static_cast<Qt::Key>(key));
    });
    // A plain QDialog rejects on Esc; this form must report Accepted for both keys.
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(ran);
  }
}

TEST_F(CheckList, TheLinkOpensTheAgreementAndClosingClosesHelp) {
  TCheckListForm form(nullptr);
  WhileOpen([&] {
    QTest::mouseClick(form.Label21, Qt::LeftButton);
    EXPECT_EQ(help.Topics, (std::vector<AnsiString>{"01 Agreement.htm"}));
    // Help must still be open at this point, so that the single close counted below can only come
    // from closing the form.
    EXPECT_EQ(help.Closed, 0);
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_EQ(help.Closed, 1);
}

TEST_F(CheckList, AMovedChecklistReopensWhereItWas) {
  QPoint moved;
  {
    TCheckListForm form(nullptr);
    WhileOpen([&] {
      form.move(form.pos() + QPoint(70, -30));
      // The window system may apply a move with a delay, so the position is read after a short
      // wait and not taken from the requested one.
      QTest::qWait(50);
      moved = form.pos();
      form.accept();
    });
    form.exec();
  }
  TCheckListForm again(nullptr);
  QPoint reopened;
  WhileOpen([&] {
    reopened = again.pos();
    again.accept();
  });
  again.exec();
  EXPECT_EQ(reopened, moved);
}

// Every check's row lies below the one before: the texts that wrap take the room they need and
// overlap nothing, at the size the list first opens with and at a smaller size kept from before.
TEST_F(CheckList, TheRowsDoNotOverlap) {
  // The order matters: the first pass needs the empty settings left by SetUp, while the second
  // stores a small placement before its form is created.
  for (bool keptSmall : {false, true}) {
    if (keptSmall) {
      TCheckListForm earlier(nullptr);
      earlier.setGeometry(100, 100, 509, 300);
      SaveFormPlacement(kDlgPositionsKey, &earlier);
    }
    TCheckListForm form(nullptr);
    WhileOpen([&] {
      QWidget* middle = form.findChild<QWidget*>("MiddlePanel");
      ASSERT_NE(middle, nullptr);
      auto* grid = qobject_cast<QGridLayout*>(middle->layout());
      ASSERT_NE(grid, nullptr);
      int previousBottom = -1;
      for (int row = 0; row < grid->rowCount(); ++row) {
        // Column 2 holds the check texts; rows with no widget there are skipped and leave
        // previousBottom unchanged.
        QLayoutItem* item = grid->itemAtPosition(row, 2);
        if (item == nullptr || item->widget() == nullptr) continue;
        QWidget* text = item->widget();
        int needed = text->height();
        // Asks for the height the wrapped text needs at the width the label really got, which
        // grows as the form gets narrower.
        if (auto* label = qobject_cast<QLabel*>(text)) needed = label->heightForWidth(label->width());
        EXPECT_GE(text->y(), previousBottom) << "row " << row << (keptSmall ? ", kept size" : "");
        EXPECT_GE(text->height(), needed) << "row " << row << " is cut";
        // Uses the larger of the given and the needed height, so a cut text still counts with its
        // full room when the next row is compared.
        previousBottom = text->y() + std::max(text->height(), needed);
      }
      form.accept();
    });
    form.exec();
  }
}
