// The numeric-coordinates panel and the rulers beside the editor on a screen: the bar of the
// selected item docked in the main window's tool bar, typed values applied by Enter (one undo
// step each), Esc and unparsable texts giving back what was shown, the diameter mode's icon
// and hint, the font list against fontconfig; rulers that follow the view and the pointer,
// mirrored rulers, and the editor's hooks given back. Screenshots are checked for what
// matters.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <locale>
#include <set>
#include <stdexcept>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/numeric_editing.h"
#include "editor/numeric_values.h"
#include "editor/primitives_converter.h"
#include "editor/ruler_ticks.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/numeric_coordinates_form.h"
#include "editor/ui/rulers.h"
#include "foundation/message_dialog.h"
#include "foundation/preferences.h"
#include "foundation/units.h"
#include "support/qt_application.h"

namespace {

bool Dark(QRgb c) { return qGray(c) < 110; }
bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }

// Whether a control shows text in a screenshot of its window: dark pixels in its area.
int DarkPixelsOf(const QImage& shot, QWidget* window, QWidget* control) {
  const QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
  const double sx = static_cast<double>(shot.width()) / window->width();
  const double sy = static_cast<double>(shot.height()) / window->height();
  int dark = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const int px = static_cast<int>(x * sx), py = static_cast<int>(y * sy);
      if (shot.valid(px, py) && Dark(shot.pixel(px, py))) ++dark;
    }
  return dark;
}

// Answers the one question of the panel (the spline warning) as told.
class TAnswers : public MessageDialogService {
public:
  int ShowMessage(TMessageKind, const AnsiString& text, const TCorrectButtonInfo*, const TCorrectButtonInfo*) override {
    Shown.push_back(text);
    return 0;
  }
  int ShowChoices(const AnsiString&, const std::vector<AnsiString>&) override { return -1; }
  bool Confirm(const AnsiString& text) override {
    Shown.push_back(text);
    return Yes;
  }
  std::vector<AnsiString> Shown;
  bool Yes = false;
};

// The main window's arrangement: the panel's host bar on top, the horizontal ruler over the
// editor reaching over the vertical one.
class NumericPanel : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageDialogService(&answers);
    SetSplineConversion(&EditorSplineConversion());
    SetCurrentLengthUnit(0);
    SetCurrentAngleUnit(0);
    SetShowUnitsSetting(false);
    GlobalPreferences->FCircleParameter = 1;
    window.resize(900, 640);
    numeric = new TNumericCoordinatesForm(&window);
    host = window.addToolBar("Properties");
    host->setObjectName("PropertyToolBar");
    auto* area = new QWidget(&window);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    horizontal = new CRulers(area);
    horizontal->SetRulersOrient(rHor);
    horizontal->setFixedHeight(kRulerThickness);
    vertical = new CRulers(area);
    vertical->setFixedWidth(kRulerThickness);
    panel = new CEditorPanel(area);
    grid->addWidget(horizontal, 0, 0, 1, 2);
    grid->addWidget(vertical, 1, 0);
    grid->addWidget(panel, 1, 1);
    window.setCentralWidget(area);
    editor = &panel->Editor();
    editor->GetDesign()->SetUndoEnabled(true);
    editor->FOnEditorMouseMove = [this](C2DEditor*, int, int) { ++editorMoves; };
    horizontal->SetBindEditor(panel);
    vertical->SetBindEditor(panel);
    numeric->SetEditor(editor);
    numeric->SetHostBar(host);
    editor->NumericPanel = numeric;
    editor->OnSelectionModification = [this](C2DEditor*, bool) { numeric->UpdateFromEditor(); };
    editor->OnUndoRedoProc = [this](C2DEditor*, bool) { numeric->UpdateFromEditor(); };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // No window manager: the window is made the active one by hand, so that focus moves.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view = editor->GetCurrDrawingContainer();
  }
  void TearDown() override {
    editor->NumericPanel = nullptr;
    editor->OnSelectionModification = nullptr;
    editor->OnUndoRedoProc = nullptr;
    delete numeric;
    SetSplineConversion(nullptr);
    SetMessageDialogService(nullptr);
  }
  void Select(CDrawingPrim* item) {
    editor->SelectObjects(item, zeNone, false);
    numeric->UpdateFromEditor();
  }
  // Types into a box as the user does and presses a key.
  void Type(const char* box, const QString& text, Qt::Key key = Qt::Key_Return) {
    QLineEdit* edit = numeric->Edit(box);
    ASSERT_NE(edit, nullptr) << box;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, key);
  }
  QString Shown(const char* box) { return numeric->Edit(box)->text(); }
  // The value a box shows, in millimetres (NaN when it shows none).
  double Value(const char* box) {
    double mm = std::nan("");
    ParseLengthInCurrentUnits(Shown(box).toStdString(), mm);
    return mm;
  }
  // The bars docked in the host bar.
  std::vector<QString> DockedBars() {
    std::vector<QString> names;
    for (QToolBar* bar : host->findChildren<QToolBar*>())
      if (bar->isVisible() && bar->parentWidget() == host) names.push_back(bar->objectName());
    return names;
  }
  // The steps one undo each takes back.
  int UndoSteps() {
    int steps = 0;
    for (int i = 0; i < view->UndoList->GetCount(); ++i) steps += (*view->UndoList)[i]->EntryKind == ukTransaction ? 1 : 0;
    return steps;
  }
  // Shows a world range along x over the horizontal ruler's part above the editor.
  void ShowXRange(double minX, double maxX) {
    double x0, y0, x1, y1;
    editor->SetZoom(1.0);
    editor->DrawingViewChange();
    editor->GetVisibleRect(x0, y0, x1, y1);
    // The zoom enlarges: the span shrinks by its factor.
    editor->SetZoom((x1 - x0) / (maxX - minX));
    editor->DrawingViewChange();
    for (int i = 0; i < 4; ++i) {
      editor->GetVisibleRect(x0, y0, x1, y1);
      const double error = minX - x0;
      if (std::fabs(error) < 1e-9) break;
      const double delta = editor->GetDeltaX();
      editor->SetDeltaX(delta + error);
      editor->DrawingViewChange();
      editor->GetVisibleRect(x0, y0, x1, y1);
      if (std::fabs(minX - x0) > std::fabs(error)) {
        editor->SetDeltaX(delta - error);
        editor->DrawingViewChange();
      }
    }
  }

  TAnswers answers;
  QMainWindow window;
  TNumericCoordinatesForm* numeric = nullptr;
  QToolBar* host = nullptr;
  CRulers* horizontal = nullptr;
  CRulers* vertical = nullptr;
  CEditorPanel* panel = nullptr;
  C2DEditor* editor = nullptr;
  CDrawingContainer* view = nullptr;
  int editorMoves = 0;
};

TEST_F(NumericPanel, OneBarIsDockedAtATimeAndAnEmptySelectionShowsOnlyHelp) {
  CStraight* line = view->AddStraight(true, T2DPoint{1, 2}, T2DPoint{4, 6});
  CCircle* circle = view->AddCircle(true, T2DPoint{50, 50}, 7);
  Select(line);
  EXPECT_EQ(DockedBars(), std::vector<QString>{"CStraightSB"});
  Select(circle);
  EXPECT_EQ(DockedBars(), std::vector<QString>{"CCircleSB"});
  view->ClearSelection();
  numeric->UpdateFromEditor();
  EXPECT_EQ(DockedBars(), std::vector<QString>{"CAbstractSB"});
  QToolBar* empty = numeric->Bar(TNumericBar::Abstract);
  QList<QToolButton*> buttons;
  // The tool bar's own extension button aside.
  for (QToolButton* b : empty->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
    if (!b->objectName().startsWith("qt_")) buttons.push_back(b);
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->objectName(), "AbstractHelpBtn");
  EXPECT_EQ(buttons[0]->toolTip(), "Show how to use numeric values");
  EXPECT_EQ(numeric->ShownPrimitive(), nullptr);
}

// A value longer than its box (a sign, three figures, millimetres) shows from its start, so the
// box never reads as another number.
TEST_F(NumericPanel, AValueWiderThanItsBoxShowsItsLeadingFigures) {
  // As the program shows them by default: three decimals and the unit.
  SetShowUnitsSetting(true);
  const int digits = AppSignificantDigits;
  SetAppSignificantDigits(3);
  CStraight* line = view->AddStraight(true, T2DPoint{-54.014, 245.675}, T2DPoint{-139.584, 281.143});
  Select(line);
  int wide = 0;
  for (const char* box : {"StartStraightEditX", "StartStraightEditY", "EndStraightEditX", "EndStraightEditY"}) {
    QLineEdit* edit = numeric->Edit(box);
    ASSERT_NE(edit, nullptr);
    if (edit->fontMetrics().horizontalAdvance(edit->text()) <= edit->contentsRect().width()) continue;
    ++wide;
    EXPECT_EQ(edit->cursorPosition(), 0) << box << " " << edit->text().toStdString();
  }
  EXPECT_GT(wide, 0) << "the boxes are sized for shorter values";
  // A length typed and confirmed with Enter: the box, refilled while it still had the focus, shows
  // its leading figures once the focus has gone back to the editor.
  Type("LenStraightEdit", "123.5");
  QLineEdit* length = numeric->Edit("LenStraightEdit");
  EXPECT_FALSE(length->hasFocus());
  ASSERT_GT(length->fontMetrics().horizontalAdvance(length->text()), length->contentsRect().width())
      << length->text().toStdString();
  EXPECT_EQ(length->cursorPosition(), 0) << length->text().toStdString();
  SetAppSignificantDigits(digits);
  SetShowUnitsSetting(false);
}

TEST_F(NumericPanel, PointsSplitIntoXAndYAndTypedValuesApplyAsOneUndoStepEach) {
  CStraight* line = view->AddStraight(true, T2DPoint{1, 2}, T2DPoint{3, 2});
  Select(line);
  EXPECT_NEAR(Value("StartStraightEditX"), 1, 1e-9);
  EXPECT_NEAR(Value("StartStraightEditY"), 2, 1e-9);
  EXPECT_NEAR(Value("EndStraightEditX"), 3, 1e-9);
  // Length -5 on a line of 2: the end goes 5 the other way; Enter gives the focus to the editor.
  const int steps = UndoSteps();
  Type("LenStraightEdit", "-5");
  EXPECT_NEAR(line->GetEndPoint().x, -4, 1e-9);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_NEAR(Value("EndStraightEditX"), -4, 1e-9) << "the bar is refilled";
  EXPECT_TRUE(panel->hasFocus());
  // An unparsable text goes back silently; Esc gives back what the box showed.
  Type("EndStraightEditY", "oops");
  EXPECT_NEAR(Value("EndStraightEditY"), 2, 1e-9);
  Type("StartStraightEditX", "77", Qt::Key_Escape);
  EXPECT_NEAR(Value("StartStraightEditX"), 1, 1e-9);
  EXPECT_NEAR(line->PositionX, 1, 1e-12);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_TRUE(answers.Shown.empty()) << "no typed value produces a message";
  // Characters from 128 up cannot be typed.
  {
    QLineEdit* edit = numeric->Edit("StartStraightEditX");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "5");
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\xc3\xa9"));
    QApplication::sendEvent(edit, &accented);
    EXPECT_EQ(edit->text(), "5");
    QTest::keyClick(edit, Qt::Key_Return);
  }
  EXPECT_NEAR(line->PositionX, 5, 1e-12);
  // Leaving a box without typing changes nothing.
  const int now = UndoSteps();
  numeric->Edit("AngleStraightEdit")->setFocus();
  numeric->Edit("LenStraightEdit")->setFocus();
  panel->setFocus();
  EXPECT_EQ(UndoSteps(), now);
}

TEST_F(NumericPanel, ADecimalCommaLocaleShowsAndTakesCommas) {
  std::locale german;
  try {
    german = std::locale("de_DE.UTF-8");
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  const std::locale before = std::locale::global(german);
  CStraight* line = view->AddStraight(true, T2DPoint{0, 0}, T2DPoint{1.5, 0});
  Select(line);
  const QString shown = Shown("LenStraightEdit");
  Type("LenStraightEdit", "2,25");
  const double length = std::hypot(line->DeltaX, line->DeltaY);
  std::locale::global(before);
  EXPECT_TRUE(shown.startsWith("1,5")) << shown.toStdString();
  EXPECT_NEAR(length, 2.25, 1e-12);
}

TEST_F(NumericPanel, DiameterModeShowsIcon18AndItsHintAndTypedDiametersHalve) {
  CCircle* circle = view->AddCircle(true, T2DPoint{0, 0}, 3);
  GlobalPreferences->FCircleParameter = 0;
  Select(circle);
  QToolButton* button = numeric->Button("RadiusCircleBtn");
  EXPECT_EQ(button->property("imageIndex").toInt(), 5);
  const QImage radiusIcon = button->grab().toImage();
  EXPECT_NEAR(Value("RadiusCircleEdit"), 3, 1e-9);
  GlobalPreferences->FCircleParameter = 1;
  numeric->UpdateFromEditor();
  EXPECT_EQ(button->property("imageIndex").toInt(), 18);
  const char* hint =
      "Diameter\nDistance fully across the circle. To change, enter a value and press the Enter key";
  EXPECT_EQ(button->toolTip(), hint);
  EXPECT_EQ(numeric->Edit("RadiusCircleEdit")->toolTip(), hint);
  EXPECT_NEAR(Value("RadiusCircleEdit"), 6, 1e-9);
  // The screenshot shows the other picture, and the value.
  QTest::qWait(50);
  const QImage diameterIcon = button->grab().toImage();
  EXPECT_NE(radiusIcon, diameterIcon);
  const QImage bar = window.grab().toImage();
  EXPECT_GT(DarkPixelsOf(bar, &window, numeric->Edit("RadiusCircleEdit")), 10);
  EXPECT_GT(DarkPixelsOf(bar, &window, button), 5);
  Type("RadiusCircleEdit", "10");
  EXPECT_NEAR(circle->Radius, 5, 1e-12);
  EXPECT_NEAR(Value("RadiusCircleEdit"), 10, 1e-9);
  Type("RadiusCircleEdit", "0.01");
  EXPECT_NEAR(circle->Radius, 5, 1e-12) << "radius under 0.01 refused";
  EXPECT_NEAR(Value("RadiusCircleEdit"), 10, 1e-9);
}

TEST_F(NumericPanel, AFullTurnArcBecomesACircleAndThePanelShowsNothing) {
  CArc* arc = view->AddArc(true, T2DPoint{0, 0}, 4, 0, 1.0);
  Select(arc);
  EXPECT_EQ(DockedBars(), std::vector<QString>{"CArcSB"});
  Type("DeltaAngleArcEdit", "-90");
  EXPECT_NEAR(arc->GetDeltaAngle(), 1.5 * 3.14159265358979323846, 1e-9);
  Type("DeltaAngleArcEdit", "360");
  EXPECT_EQ(DockedBars(), std::vector<QString>{"CAbstractSB"});
  ASSERT_EQ(view->GetGraphObjCount(), 1);
  auto* circle = dynamic_cast<CCircle*>(view->GetGraphObj(0));
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(circle->Radius, 4, 1e-12);
}

TEST_F(NumericPanel, GroupSizesOverCirclesAskAndNoChangesNothing) {
  view->AddCircle(true, T2DPoint{10, 10}, 5);
  view->AddStraight(true, T2DPoint{0, 0}, T2DPoint{20, 0});
  editor->SelectAll();
  numeric->UpdateFromEditor();
  EXPECT_EQ(DockedBars(), std::vector<QString>{"CGroupSB"});
  EXPECT_NEAR(Value("GroupLengthEdit"), 20, 1e-9);
  EXPECT_EQ(numeric->Edit("GroupPosEditX")->toolTip().toStdString().rfind("Position (left bottom) X \n", 0), 0u);
  const int steps = UndoSteps();
  answers.Yes = false;
  Type("GroupLengthEdit", "40");
  ASSERT_EQ(answers.Shown.size(), 1u);
  EXPECT_EQ(answers.Shown[0], kSplineQuestion);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_NEAR(Value("GroupLengthEdit"), 20, 1e-9);
  // In a view mirrored along x the hint speaks of the lower right point.
  editor->SetMirrorX(true);
  numeric->UpdateFromEditor();
  EXPECT_EQ(numeric->Edit("GroupPosEditX")->toolTip().toStdString().rfind("Position (right bottom) X \n", 0), 0u);
  EXPECT_EQ(numeric->Button("GroupPosBtn")->property("imageIndex").toInt(), 19);
  EXPECT_NEAR(Value("GroupPosEditX"), 0, 1e-9) << "still the smallest x";
}

TEST_F(NumericPanel, ALockedDesignShowsValuesInReadOnlyBoxes) {
  CStraight* line = view->AddStraight(true, T2DPoint{1, 2}, T2DPoint{3, 2});
  editor->SetReadOnly(true);
  Select(line);
  EXPECT_TRUE(numeric->Edit("StartStraightEditX")->isReadOnly());
  EXPECT_NEAR(Value("StartStraightEditX"), 1, 1e-9);
  editor->SetReadOnly(false);
  numeric->UpdateFromEditor();
  EXPECT_FALSE(numeric->Edit("StartStraightEditX")->isReadOnly());
}

TEST_F(NumericPanel, TheFontListIsFontconfigsTrueTypeFontsAndAFontChangeIsItsOwnUndoStep) {
  QProcess fcList;
  fcList.start("fc-list", {":fontformat=TrueType", "-f", "%{fullname[0]}|%{family[0]}\n"});
  ASSERT_TRUE(fcList.waitForFinished(20000));
  std::set<QString> expected;
  for (const QString& line : QString::fromUtf8(fcList.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    const QStringList parts = line.split('|');
    const QString name = (!parts[0].trimmed().isEmpty() ? parts[0] : parts.value(1)).trimmed();
    if (!name.isEmpty()) expected.insert(name + " (TrueType)");
  }
  ASSERT_FALSE(expected.empty()) << "no TrueType fonts installed";
  std::set<QString> listed;
  for (int i = 0; i < numeric->FontComboBox->count(); ++i) listed.insert(numeric->FontComboBox->itemText(i));
  EXPECT_EQ(listed, expected);
  EXPECT_FALSE(numeric->FontComboBox->isEditable());

  // A TrueType text: the font panel joins the text bar and shows the text's font.
  COutLineTTFText* text =
      view->AddTTFText(false, false, T2DPoint{0, 0}, 10, 0, "Ab", "Liberation Sans", true);
  ASSERT_NE(text, nullptr);
  Select(text);
  EXPECT_EQ(DockedBars(), std::vector<QString>{"CTextSB"});
  EXPECT_TRUE(numeric->FontPanel->isVisible());
  EXPECT_EQ(numeric->FontComboBox->currentText(), "Liberation Sans (TrueType)");
  const int other = numeric->FontComboBox->findText("Liberation Mono (TrueType)");
  ASSERT_GE(other, 0);
  const int steps = UndoSteps();
  numeric->FontComboBox->setCurrentIndex(other);
  emit numeric->FontComboBox->activated(other);
  EXPECT_NE(text->GetPropertyText(13, ", ").find("Liberation Mono"), AnsiString::npos);
  EXPECT_EQ(UndoSteps(), steps + 1) << "a step of its own";
  editor->MakeUndo();
  EXPECT_NE(text->GetPropertyText(13, ", ").find("Liberation Sans"), AnsiString::npos);
  // A control character pasted into the text box is removed at once.
  QLineEdit* box = numeric->Edit("TextEdit");
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, "X");
  box->insert("\tY");
  EXPECT_EQ(box->text(), "XY");
  EXPECT_EQ(text->GetText(), "XY");
}

// ---------------------------------------------------------------- rulers

TEST_F(NumericPanel, RulersShowTheVisibleRangeWithTicksAndFollowThePointer) {
  ShowXRange(0, 100);
  ASSERT_NEAR(horizontal->GetMinValue(), 0, 1e-6);
  ASSERT_NEAR(horizontal->GetMaxValue(), 100, 1e-6);
  const QImage& bitmap = horizontal->GetBitmap();
  const int length = bitmap.width(), h = bitmap.height();
  EXPECT_EQ(length, panel->width());
  const TRulerLayout layout = LayoutRulerTicks(0, 100, length);
  // Every tick as long as its kind, in the bottom rows of the picture.
  int checked = 0;
  for (const TRulerTick& t : layout.Ticks) {
    if (t.Pixel < 0 || t.Pixel >= length) continue;
    for (int k = 1; k <= t.Length; ++k) EXPECT_TRUE(Dark(bitmap.pixel(t.Pixel, h - k))) << t.Value << " row " << k;
    if (!t.Major && t.Length == 2) {
      EXPECT_FALSE(Dark(bitmap.pixel(t.Pixel, h - 5))) << t.Value;
    }
    ++checked;
  }
  EXPECT_GE(checked, 100);
  // A screenshot of the window: the ruler above the editor shows its ticks and labels there.
  QTest::qWait(50);
  const QImage shot = window.grab().toImage();
  const QPoint origin = horizontal->mapTo(&window, QPoint(horizontal->EditorLeft(), 0));
  const double ratio = shot.width() / static_cast<double>(window.width());
  for (const TRulerTick& t : layout.Ticks) {
    if (t.Major && t.Pixel > 0 && t.Pixel < length) {
      EXPECT_TRUE(Dark(shot.pixel(static_cast<int>((origin.x() + t.Pixel) * ratio),
                                  static_cast<int>((origin.y() + h - 2) * ratio))))
          << t.Value;
    }
  }
  EXPECT_GT(DarkPixelsOf(shot, &window, horizontal), 200) << "ticks and labels";

  // The pointer over the editor moves the triangles of both rulers; the editor's own handling runs.
  QTest::mouseMove(panel, QPoint(200, 150));
  QTest::qWait(50);
  EXPECT_GT(editorMoves, 0);
  EXPECT_EQ(horizontal->GetMarkerPos(), 200);
  EXPECT_EQ(vertical->GetMarkerPos(), 150);
  const QImage marked = horizontal->grab().toImage();
  const int tipX = static_cast<int>((horizontal->EditorLeft() + 200) * marked.width() / horizontal->width());
  bool red = false;
  for (int y = marked.height() - 6; y < marked.height(); ++y)
    for (int x = tipX - 3; x <= tipX + 3; ++x)
      if (marked.valid(x, y) && Red(marked.pixel(x, y))) red = true;
  EXPECT_TRUE(red) << "the red triangle at the pointer";
}

TEST_F(NumericPanel, AMirroredRulerCountsRightToLeft) {
  ShowXRange(0, 100);
  const QImage plain = horizontal->GetBitmap();
  horizontal->SetMirrored(true);
  horizontal->Invalidate();
  const QImage mirrored = horizontal->GetBitmap();
  const int w = mirrored.width(), h = mirrored.height();
  const TRulerLayout layout = LayoutRulerTicks(0, 100, w);
  for (const TRulerTick& t : layout.Ticks) {
    if (!t.Major || t.Pixel <= 0 || t.Pixel >= w) continue;
    {
      EXPECT_TRUE(Dark(mirrored.pixel(w - t.Pixel, h - 8))) << t.Value;
      EXPECT_TRUE(Dark(plain.pixel(t.Pixel, h - 8))) << t.Value;
    }
  }
  // The label "10" is drawn at the mirrored place: the ink of its columns there matches the
  // plain ruler's "10" (up to a pixel of rounding), and not the plain ruler's "90" there.
  const int p10 = static_cast<int>(std::trunc(10.0 * w / 100.0));
  auto profile = [&](const QImage& image, int centre) {
    std::vector<int> ink;
    for (int x = centre - 15; x <= centre + 15; ++x) {
      int n = 0;
      for (int y = 0; y < h - 9; ++y) n += image.valid(x, y) && Dark(image.pixel(x, y)) ? 1 : 0;
      ink.push_back(n);
    }
    return ink;
  };
  auto sameUpToShift = [](const std::vector<int>& a, const std::vector<int>& b) {
    for (int shift = -2; shift <= 2; ++shift) {
      bool same = true;
      for (int i = 3; i + 3 < static_cast<int>(a.size()); ++i) same = same && a[i] == b[i + shift];
      if (same) return true;
    }
    return false;
  };
  const std::vector<int> ten = profile(plain, p10);
  ASSERT_GT(std::accumulate(ten.begin(), ten.end(), 0), 5) << "the plain ruler labels 10";
  EXPECT_TRUE(sameUpToShift(ten, profile(mirrored, w - p10)));
  EXPECT_FALSE(sameUpToShift(ten, profile(plain, w - p10)));
}

TEST_F(NumericPanel, UnbindingRulersGivesTheEditorItsHooksBack) {
  int viewChanges = 0, moves = 0;
  horizontal->SetBindEditor(nullptr);
  vertical->SetBindEditor(nullptr);
  editor->FOnDrawingViewChanged = [&](C2DEditor*) { ++viewChanges; };
  editor->FOnEditorMouseMove = [&](C2DEditor*, int, int) { ++moves; };
  horizontal->SetBindEditor(panel);
  vertical->SetBindEditor(panel);
  viewChanges = 0;
  editor->DrawingViewChange();
  EXPECT_EQ(viewChanges, 1) << "chained";
  vertical->SetBindEditor(nullptr);
  horizontal->SetBindEditor(nullptr);
  const double before = horizontal->GetMaxValue();
  ShowXRange(500, 700);
  EXPECT_EQ(horizontal->GetMaxValue(), before) << "no longer following";
  EXPECT_GE(viewChanges, 2);
  QTest::mouseMove(panel, QPoint(20, 30));
  EXPECT_GT(moves, 0);
}

}  // namespace
