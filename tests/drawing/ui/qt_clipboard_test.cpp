// The views' clipboard on the toolkit's clipboard: the private data under its own MIME type
// beside text/plain in one change of the clipboard, read back; another program's text.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

#include "drawing/clipboard.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/stroke_font.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "drawing/ui/qt_clipboard.h"

namespace {

class QtClipboard : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qt_clipboard_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    RegisterDrawingClasses();
  }
  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
  }
  void SetUp() override { InstallQtClipboard(); }
  void TearDown() override { RemoveQtClipboard(); }
  static QApplication* app;
};

QApplication* QtClipboard::app = nullptr;

TEST_F(QtClipboard, BothFormatsSideBySide) {
  CDrawingContainer view(nullptr);
  view.SelectItem(view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0}));
  view.SelectItem(view.AddText(false, false, T2DPoint{0, 5}, 5, "one", &RomanStrokeFont, true));
  view.SelectItem(view.AddText(false, false, T2DPoint{0, 9}, 5, "two", &RomanStrokeFont, true));
  ASSERT_TRUE(view.CopyToClipboard(view.ftmpGroup.get(), false));
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("Remote Zov CAD Component"));
  EXPECT_EQ(mime->text(), "one\r\ntwo");
  const QByteArray data = mime->data("Remote Zov CAD Component");
  ASSERT_GE(data.size(), 12);
  // The view belongs to no design; three primitives, no group.
  EXPECT_EQ(data.left(12), QByteArray("\xFF\xFF\xFF\xFF\x03\x00\x00\x00\x00\x00\x00\x00", 12));
  EXPECT_TRUE(view.ClipboardHasObjects());
  // Read back into another view.
  CDrawingContainer other(nullptr);
  CGroupsList groups(false, true);
  TListT<CGraphic> prims(false, true);
  ASSERT_TRUE(other.PasteFromClipboard(&groups, &prims));
  EXPECT_EQ(prims.GetCount(), 3);
}

TEST_F(QtClipboard, AnotherProgramsTextIsPastedAsTexts) {
  QGuiApplication::clipboard()->setText("first\nsecond");
  CDrawingContainer view(nullptr);
  EXPECT_FALSE(view.ClipboardHasObjects());
  CGroupsList groups(false, true);
  TListT<CGraphic> prims(false, true);
  ASSERT_TRUE(view.PasteFromClipboard(&groups, &prims));
  ASSERT_EQ(view.GetGraphObjCount(), 2);
  EXPECT_EQ(static_cast<CAbstractText*>(view.GetGraphObj(1))->GetText(), "second");
  // A copy without texts leaves no text beside the data.
  view.ClearSelection();
  view.SelectItem(view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0}));
  ASSERT_TRUE(view.CopyToClipboard(view.ftmpGroup.get(), false));
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());
}

}  // namespace
