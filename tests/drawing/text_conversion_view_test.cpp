// Converting texts and primitives inside a view: contour and character groups, the selection
// afterwards, one undo step that brings the converted item back, machine settings carried over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"

namespace {

class ConversionViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    InitOutlineFonts();
    view.UndoEnabled = true;
  }

  // Places an item in the view as the editor does: new ident, recorded as added in its own step.
  template <typename T>
  T* Place(std::unique_ptr<T> item) {
    T* raw = item.release();
    view.GraphObjList->Add(raw);
    view.UndoRecordObjAdded(raw, true);
    return raw;
  }
  COutLineTTFText* PlaceTTFText(const std::string& characters) {
    auto text = std::make_unique<COutLineTTFText>(&view, "DejaVu Sans", view.NextObjIdent++);
    text->Height = 10;
    text->PositionX = 5;
    text->SetText(characters);
    return Place(std::move(text));
  }
  // Records an item the factory already added, as the editor does.
  template <typename T>
  T* Record(T* item) {
    view.UndoRecordObjAdded(item, true);
    return item;
  }
  CStraight* PlaceStraight(double x0, double y0, double x1, double y1) {
    CStraight* s = view.AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    view.UndoRecordObjAdded(s, true);
    return s;
  }
  int CountTransactions() {
    int n = 0;
    for (UndoStuctType* e : *view.UndoList) n += e->EntryKind == ukTransaction ? 1 : 0;
    return n;
  }
  int CountOf(const std::type_info& type) {
    int n = 0;
    for (CGraphic* p : *view.GraphObjList) n += typeid(*p) == type ? 1 : 0;
    return n;
  }
  CGroup& Selection() { return *view.ftmpGroup; }

  CDrawingContainer view{nullptr};
};

void ExpectControlPoints(CSpline* s, std::initializer_list<double> xy, double tolerance = 1e-9) {
  const double* v = xy.begin();
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(s->GetControlCoord(i, 0), v[2 * i], tolerance) << "point " << i;
    EXPECT_NEAR(s->GetControlCoord(i, 1), v[2 * i + 1], tolerance) << "point " << i;
  }
}

}  // namespace

TEST_F(ConversionViewTest, TrueTypeTextBecomesContourGroupsAndUndoBringsItBack) {
  COutLineTTFText* text = PlaceTTFText("AB");
  const std::int32_t textIdent = text->GetIdent();
  const int transactions = CountTransactions();

  CDrawingPrim* result = view.ConvertToSplines(true, text, true);
  ASSERT_EQ(result, view.ftmpGroup.get());
  // Contour groups of A (outline and counter) and B (outline and two counters), no character groups.
  ASSERT_EQ(Selection().GetGroupCount(), 5);
  EXPECT_EQ(Selection().GetObjCount(), 0);
  const int lines = view.GetGraphObjCount();
  EXPECT_GT(lines, 5);
  EXPECT_EQ(view.GetGroupObjCount(), 5);
  EXPECT_EQ(view.FindObjByIdent(textIdent), nullptr);
  for (CGraphic* p : *view.GraphObjList) {
    EXPECT_TRUE(typeid(*p) == typeid(CStraight) || typeid(*p) == typeid(CSpline));
    ASSERT_TRUE(p->InGroup);
    EXPECT_NE(p->GetGroup(), view.ftmpGroup.get());
  }
  EXPECT_GT(CountOf(typeid(CSpline)), 0);
  EXPECT_EQ(CountTransactions(), transactions + 1);

  view.Undo();
  ASSERT_EQ(view.GetGraphObjCount(), 1);
  EXPECT_EQ(view.GetGroupObjCount(), 0);
  auto* back = dynamic_cast<COutLineTTFText*>(view.FindObjByIdent(textIdent));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetText(), "AB");
  EXPECT_EQ(back->GetFontName(), "DejaVu Sans");

  view.Redo();
  EXPECT_EQ(view.FindObjByIdent(textIdent), nullptr);
  EXPECT_EQ(view.GetGraphObjCount(), lines);
  ASSERT_EQ(view.GetGroupObjCount(), 5);
  int members = 0;
  for (CGroup* g : *view.GroupObjList) members += g->GetObjCount();
  EXPECT_EQ(members, lines);
}

TEST_F(ConversionViewTest, CharacterGroupsGroupAllAndTheSelectionAfterwards) {
  CStraight* other = PlaceStraight(-10, -10, -5, -10);
  COutLineTTFText* text = PlaceTTFText("AB");
  view.ClearSelection();
  view.SelectItem(other);

  CDrawingPrim* result = view.ConvertTTFTextToLines(false, text, false, true, false, true);
  auto* all = dynamic_cast<CGroup*>(result);
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->GetGroupCount(), 2);  // one group per character
  EXPECT_EQ(all->GetSubGroup(0)->GetGroupCount(), 2);
  EXPECT_EQ(all->GetSubGroup(1)->GetGroupCount(), 3);
  EXPECT_EQ(view.GetGroupObjCount(), 1 + 2 + 5);
  // The result is not the selection: the selection from before comes back. The text stays.
  ASSERT_EQ(Selection().GetObjCount(), 1);
  EXPECT_EQ(Selection().GetObj(0), other);
  EXPECT_TRUE(view.Contains(text));

  // Character groups without a group around them: the selection holds them.
  result = view.ConvertTTFTextToLines(false, text, false, false, false, true);
  EXPECT_EQ(result, view.ftmpGroup.get());
  ASSERT_EQ(Selection().GetGroupCount(), 2);
  EXPECT_EQ(Selection().GetSubGroup(1)->GetGroupCount(), 3);

  // Outer contours only: the counters of O and A are left out.
  text->SetText("OA");
  result = view.ConvertTTFTextToLines(false, text, true, false, true, true);
  ASSERT_EQ(result, view.ftmpGroup.get());
  EXPECT_EQ(Selection().GetGroupCount(), 2);

  // A text without characters gives nothing to group.
  text->SetText("");
  view.ClearSelection();
  view.SelectItem(other);
  EXPECT_EQ(view.ConvertTTFTextToLines(false, text, false, true, false, true), nullptr);
  EXPECT_EQ(Selection().GetObj(0), other);
}

TEST_F(ConversionViewTest, MissingGlyphLeavesTheViewExactlyAsItWas) {
  CStraight* other = PlaceStraight(-10, -10, -5, -10);
  COutLineTTFText* text = PlaceTTFText("x\xe9x");
  const int undoEntries = view.UndoList->GetCount();
  const std::int32_t nextObj = view.NextObjIdent, nextGroup = view.NextGroupIdent;
  view.ClearSelection();
  view.SelectItem(other);

  EXPECT_EQ(view.ConvertToSplines(true, text, true), nullptr);
  ASSERT_EQ(Selection().GetObjCount(), 1);
  EXPECT_EQ(Selection().GetObj(0), other);
  // The text is not thrown away with characters that were never converted, and the first x,
  // traced before the stop, leaves nothing behind: no lines, groups, undo entries or idents.
  EXPECT_TRUE(view.Contains(text));
  EXPECT_EQ(view.GetGraphObjCount(), 2);
  EXPECT_EQ(view.GetGroupObjCount(), 0);
  EXPECT_EQ(view.UndoList->GetCount(), undoEntries);
  EXPECT_EQ(view.NextObjIdent, nextObj);
  EXPECT_EQ(view.NextGroupIdent, nextGroup);
  // Undo takes back the step before, the text's own placing.
  view.Undo();
  EXPECT_FALSE(view.Contains(text));
}

TEST_F(ConversionViewTest, WithoutUndoAMissingGlyphLeavesTheViewExactlyAsItWasToo) {
  CStraight* other = PlaceStraight(-10, -10, -5, -10);
  COutLineTTFText* text = PlaceTTFText("xx\xe9x");
  const int undoEntries = view.UndoList->GetCount();
  const std::int32_t nextObj = view.NextObjIdent, nextGroup = view.NextGroupIdent;
  // Each way a caller converts without undo: split-like, ungroup-like and to splines.
  struct Case {
    const char* what;
    std::function<CDrawingPrim*()> convert;
  } cases[] = {
      {"all in one group", [&] { return view.ConvertTTFTextToLines(false, text, false, true, true, true); }},
      {"character groups", [&] { return view.ConvertTTFTextToLines(false, text, false, false, false, true); }},
      {"loose lines", [&] { return view.ConvertTTFTextToLines(false, text, true, false, false, false); }},
      {"to splines", [&] { return view.ConvertToSplines(false, text, true); }},
  };
  for (const Case& c : cases) {
    view.ClearSelection();
    view.SelectItem(other);
    EXPECT_EQ(c.convert(), nullptr) << c.what;
    EXPECT_TRUE(view.Contains(text)) << c.what;
    EXPECT_EQ(view.GetGraphObjCount(), 2) << c.what;
    EXPECT_EQ(view.GetGroupObjCount(), 0) << c.what;
    ASSERT_EQ(Selection().GetObjCount(), 1) << c.what;
    EXPECT_EQ(Selection().GetObj(0), other) << c.what;
    EXPECT_EQ(view.UndoList->GetCount(), undoEntries) << c.what;
    EXPECT_EQ(view.NextObjIdent, nextObj) << c.what;
    EXPECT_EQ(view.NextGroupIdent, nextGroup) << c.what;
  }
}

namespace {

// The end points of every line of a view: the shape the lines make.
std::vector<T2DPoint> LineEnds(CDrawingContainer& v) {
  std::vector<T2DPoint> ends;
  for (CGraphic* p : *v.GraphObjList) {
    double x0, y0, x1, y1;
    GetPrimEndPoints(p, x0, y0, x1, y1);
    ends.push_back({x0, y0});
    ends.push_back({x1, y1});
  }
  return ends;
}

// Whether the two sets of points are the same, each point of one matched by its own of the other.
bool SamePoints(std::vector<T2DPoint> a, std::vector<T2DPoint> b) {
  if (a.size() != b.size()) return false;
  for (const T2DPoint& p : a) {
    auto match = std::find_if(b.begin(), b.end(), [&](const T2DPoint& q) {
      return std::fabs(p.x - q.x) < 1e-9 && std::fabs(p.y - q.y) < 1e-9;
    });
    if (match == b.end()) return false;
    b.erase(match);
  }
  return true;
}

}  // namespace

// Line breaks are no characters: each line of the text is traced on its own baseline, one text
// height apart from the first on top to the last on the text's own baseline.
TEST_F(ConversionViewTest, TextWithLineBreaksConvertsLineByLineInOneStep) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {{"AB\r\nCD", {"AB", "CD"}},
               {"A\nB\rC", {"A", "B", "C"}},
               {"AB\r\n", {"AB", ""}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    view.ClearAll();
    view.ClearUndo();
    COutLineTTFText* text = PlaceTTFText(c.text);
    const std::int32_t ident = text->GetIdent();
    const int transactions = CountTransactions();
    CDrawingPrim* result = view.ConvertToSplines(true, text, true);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(view.FindObjByIdent(ident), nullptr);
    EXPECT_EQ(CountTransactions(), transactions + 1);

    // The same lines as one-line texts placed one height apart give.
    CDrawingContainer separate{nullptr};
    const std::size_t n = c.lines.size();
    for (std::size_t k = 0; k < n; ++k) {
      if (c.lines[k].empty()) continue;
      COutLineTTFText* one = separate.AddTTFText(false, false, T2DPoint{5, 10.0 * static_cast<double>(n - 1 - k)}, 10,
                                                 0, c.lines[k], "DejaVu Sans", true);
      ASSERT_NE(separate.ConvertToSplines(false, one, true), nullptr);
    }
    EXPECT_EQ(view.GetGraphObjCount(), separate.GetGraphObjCount());
    EXPECT_TRUE(SamePoints(LineEnds(view), LineEnds(separate)));

    view.Undo();
    ASSERT_EQ(view.GetGraphObjCount(), 1);
    EXPECT_EQ(view.GetGroupObjCount(), 0);
    ASSERT_NE(view.FindObjByIdent(ident), nullptr);
  }
}

// A text cut by a line becomes its outline lines; undoing the cut brings the text back and
// takes every group made on the way with it.
TEST_F(ConversionViewTest, UndoingTheCutOfATextLeavesNoEmptyGroups) {
  CStraight* cut = PlaceStraight(5, 3, 30, 3);
  COutLineTTFText* text = PlaceTTFText("AB");
  const std::int32_t textIdent = text->GetIdent();
  view.ClearSelection();
  view.SelectItem(text);
  view.SelectItem(cut);
  ASSERT_GT(view.SplitSelectionAtIntersections(false, true), 0);
  const int linesAfterCut = view.GetGraphObjCount();
  const int groupsAfterCut = view.GetGroupObjCount();
  EXPECT_EQ(view.FindObjByIdent(textIdent), nullptr);

  view.Undo();
  EXPECT_EQ(view.GetGroupObjCount(), 0);
  EXPECT_EQ(view.GetGraphObjCount(), 2);
  EXPECT_NE(view.FindObjByIdent(textIdent), nullptr);
  view.Redo();
  EXPECT_EQ(view.GetGraphObjCount(), linesAfterCut);
  EXPECT_EQ(view.GetGroupObjCount(), groupsAfterCut);
  for (CGroup* g : *view.GroupObjList) EXPECT_GT(g->GetItemsCount(), 0);
}

TEST_F(ConversionViewTest, StrokeTextBecomesStraightsInTheCallersStep) {
  auto made = std::make_unique<CText>(&view, &MonoRomanStrokeFont, view.NextObjIdent++);
  made->Height = 10;
  made->SetText("AH");
  CText* text = Place(std::move(made));
  const std::int32_t ident = text->GetIdent();
  int expected = 0;
  for (char c : std::string("AH"))
    for (int s = 0; s < MonoRomanStrokeFont.Glyphs[static_cast<int>(c)].StrokeCount; ++s)
      expected += MonoRomanStrokeFont.Glyphs[static_cast<int>(c)].Strokes[s].PointCount - 1;

  view.StartUndoTransaction();
  text->SaveMachineSettings(false, UndefinedHeight);
  view.ConvertStrokeTextToLines(text);
  view.NeedMakeNewTran = false;
  view.DeleteItem(text);
  view.NeedMakeNewTran = true;
  EXPECT_EQ(view.GetGraphObjCount(), expected);
  EXPECT_EQ(CountOf(typeid(CStraight)), expected);

  view.Undo();
  ASSERT_EQ(view.GetGraphObjCount(), 1);
  EXPECT_NE(dynamic_cast<CText*>(view.FindObjByIdent(ident)), nullptr);
  view.Redo();
  EXPECT_EQ(CountOf(typeid(CStraight)), expected);
  EXPECT_EQ(view.FindObjByIdent(ident), nullptr);
}

TEST_F(ConversionViewTest, StraightCircleAndArcBecomeSplinesInOneStep) {
  struct Case {
    const char* name;
    std::function<CGraphic*()> place;
    bool group;
    int splines;
    bool grouped;  // the result is a new group rather than the selection
  };
  const Case cases[] = {
      {"straight", [&] { return PlaceStraight(0, 0, 4, 0); }, true, 1, false},
      {"circle", [&] { return Record(view.AddCircle(true, T2DPoint{0, 0}, 10)); },
       false, 4, false},
      {"grouped circle",
       [&] { return Record(view.AddCircle(true, T2DPoint{0, 0}, 10)); }, true, 4, true},
      {"quarter arc", [&] { return Record(view.AddArc(true, T2DPoint{0, 0}, 5, 0, M_PI / 2)); },
       true, 1, false},
      {"arc of 100 degrees",
       [&] { return Record(view.AddArc(true, T2DPoint{0, 0}, 5, 0, 100 * M_PI / 180)); }, true,
       2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.ClearAll();
    view.ClearUndo();
    CGraphic* item = c.place();
    const std::int32_t ident = item->GetIdent();
    const std::type_info& type = typeid(*item);
    const int transactions = CountTransactions();

    CDrawingPrim* result = view.ConvertToSplines(true, item, c.group);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(view.FindObjByIdent(ident), nullptr);
    EXPECT_EQ(CountOf(typeid(CSpline)), c.splines);
    EXPECT_EQ(view.GetGraphObjCount(), c.splines);
    EXPECT_EQ(CountTransactions(), transactions + 1);
    if (c.grouped) {
      auto* group = dynamic_cast<CGroup*>(result);
      ASSERT_NE(group, nullptr);
      EXPECT_NE(group, view.ftmpGroup.get());
      EXPECT_EQ(group->GetObjCount(), c.splines);
      ASSERT_EQ(Selection().GetGroupCount(), 1);
      EXPECT_EQ(Selection().GetSubGroup(0), group);
    } else {
      EXPECT_EQ(result, view.ftmpGroup.get());
      EXPECT_EQ(Selection().GetObjCount(), c.splines);
      EXPECT_EQ(view.GetGroupObjCount(), 0);
    }

    view.Undo();
    ASSERT_EQ(view.GetGraphObjCount(), 1);
    ASSERT_NE(view.FindObjByIdent(ident), nullptr);
    EXPECT_TRUE(typeid(*view.FindObjByIdent(ident)) == type);
    EXPECT_EQ(view.GetGroupObjCount(), 0);
    view.Redo();
    EXPECT_EQ(view.FindObjByIdent(ident), nullptr);
    EXPECT_EQ(CountOf(typeid(CSpline)), c.splines);
  }
}

TEST_F(ConversionViewTest, SplinePointsOfAStraightAndACircle) {
  CStraight* straight = PlaceStraight(0, 0, 4, 0);
  view.ConvertToSplines(true, straight, false);
  ASSERT_EQ(Selection().GetObjCount(), 1);
  auto* spline = dynamic_cast<CSpline*>(Selection().GetObj(0));
  ASSERT_NE(spline, nullptr);
  ExpectControlPoints(spline, {0, 0, 1, 0, 3, 0, 4, 0});

  CCircle* circle = Record(view.AddCircle(true, T2DPoint{0, 0}, 10));
  view.ConvertToSplines(true, circle, false);
  ASSERT_EQ(Selection().GetObjCount(), 4);
  // Clockwise quarters: 90 to 0, 180 to 90, 270 to 180 and 360 to 270 degrees.
  const double ends[4][4] = {{0, 10, 10, 0}, {-10, 0, 0, 10}, {0, -10, -10, 0}, {10, 0, 0, -10}};
  for (int k = 0; k < 4; ++k) {
    auto* quarter = dynamic_cast<CSpline*>(Selection().GetObj(k));
    ASSERT_NE(quarter, nullptr);
    EXPECT_NEAR(quarter->GetControlCoord(0, 0), ends[k][0], 1e-9);
    EXPECT_NEAR(quarter->GetControlCoord(0, 1), ends[k][1], 1e-9);
    EXPECT_NEAR(quarter->GetControlCoord(3, 0), ends[k][2], 1e-9);
    EXPECT_NEAR(quarter->GetControlCoord(3, 1), ends[k][3], 1e-9);
  }
}

TEST_F(ConversionViewTest, OtherItemsAreLeftAlone) {
  CStraight* a = PlaceStraight(0, 0, 4, 0);
  CStraight* b = PlaceStraight(0, 1, 4, 1);
  view.ClearSelection();
  view.SelectItem(a);
  view.SelectItem(b);
  CGroup* group = view.GroupSelection();
  ASSERT_NE(group, nullptr);
  const int undoEntries = view.UndoList->GetCount();
  EXPECT_EQ(view.ConvertToSplines(true, group, true), nullptr);
  EXPECT_EQ(view.ConvertToSplines(true, nullptr, true), nullptr);
  // A straight of another view is neither converted here nor deleted.
  CDrawingContainer otherView{nullptr};
  CStraight* foreign = otherView.AddStraight(true, T2DPoint{0, 0}, T2DPoint{4, 0});
  EXPECT_EQ(view.ConvertToSplines(true, foreign, true), nullptr);
  EXPECT_TRUE(otherView.Contains(foreign));
  EXPECT_EQ(group->GetObjCount(), 2);
  EXPECT_EQ(view.GetGraphObjCount(), 2);
  EXPECT_EQ(view.UndoList->GetCount(), undoEntries);
}

TEST_F(ConversionViewTest, OneCharacterInGlyphUnits) {
  COutLineTTFClass* font = GetOutlineTTFCache()->GetFont("DejaVu Sans");
  ASSERT_NE(font, nullptr);
  CGroup* b = view.ConvertTTFCharToLines('B', font);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetGroupCount(), 3);
  EXPECT_EQ(Selection().GetItemsCount(), 0);
  // Glyph units: the em of 300 points at 96 dpi is 400 units, a capital stands well inside it.
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (CGraphic* p : *view.GraphObjList) {
    double x0, y0, x1, y1;
    GetPrimEndPoints(p, x0, y0, x1, y1);
    minX = std::min({minX, x0, x1});
    maxX = std::max({maxX, x0, x1});
    minY = std::min({minY, y0, y1});
    maxY = std::max({maxY, y0, y1});
  }
  EXPECT_GE(minY, -1.0);
  EXPECT_GT(maxY, 200.0);
  EXPECT_LT(maxY, 400.0);
  EXPECT_GT(minX, 0.0);
  EXPECT_EQ(view.UndoList->GetCount(), 0);

  EXPECT_EQ(view.ConvertTTFCharToLines(200, font), nullptr);
  EXPECT_EQ(view.ConvertTTFCharToLines(' ', font), nullptr);  // no contours
  EXPECT_EQ(view.ConvertTTFCharToLines('B', nullptr), nullptr);
}

TEST(ConversionMachineView, NewLinesTakeTheConvertedItemsSettings) {
  RegisterDrawingClasses();
  InitOutlineFonts();
  CMachineDrawingContainer view{nullptr};
  CStraight* straight = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{4, 0});
  straight->SetLineMachineTool(mttTapper);
  straight->SetHeight(2, 4.5);
  straight->DrawAttributes.Width = 0.7;
  view.ConvertToSplines(false, straight, false);
  ASSERT_EQ(view.GetGraphObjCount(), 1);
  CGraphic* spline = view.GetGraphObj(0);
  EXPECT_EQ(spline->GetLineMachineTool(), mttTapper);
  EXPECT_EQ(spline->HeightMode, 2);
  EXPECT_EQ(spline->HeightValue, 4.5);
  EXPECT_EQ(spline->DrawAttributes.Width, 0.7);

  auto owned = std::make_unique<COutLineTTFText>(&view, "DejaVu Sans", view.NextObjIdent++);
  COutLineTTFText* text = owned.release();
  view.GraphObjList->Add(text);
  text->SetText("I");
  text->SetLineMachineTool(mttTapper);
  text->SetHeight(2, 3.0);
  ASSERT_NE(view.ConvertToSplines(false, text, true), nullptr);
  ASSERT_EQ(view.GetGroupObjCount(), 1);
  for (CGraphic* line : view.GetGroupObj(0)->GroupObj) {
    EXPECT_EQ(line->GetLineMachineTool(), mttTapper);
    EXPECT_EQ(line->HeightValue, 3.0);
  }
}

namespace {

// A view whose factory runs out after a number of splines.
class FailingView : public CDrawingContainer {
public:
  FailingView() : CDrawingContainer(nullptr) {}
  CSpline* CreateSpline(std::int32_t ident) override {
    if (SplinesLeft-- <= 0) throw Exception("out of splines");
    return CDrawingContainer::CreateSpline(ident);
  }
  int SplinesLeft = 3;
};

}  // namespace

TEST(ConversionFailure, AThrowLeavesTheViewAsItWas) {
  RegisterDrawingClasses();
  InitOutlineFonts();
  FailingView view;
  view.UndoEnabled = true;
  CStraight* other = view.AddStraight(true, T2DPoint{-10, -10}, T2DPoint{-5, -10});
  view.UndoRecordObjAdded(other, true);
  auto owned = std::make_unique<COutLineTTFText>(&view, "DejaVu Sans", view.NextObjIdent++);
  COutLineTTFText* text = owned.release();
  view.GraphObjList->Add(text);
  view.UndoRecordObjAdded(text, true);
  text->SetText("OB");
  view.ClearSelection();
  view.SelectItem(other);

  const int undoEntries = view.UndoList->GetCount();
  EXPECT_EQ(view.ConvertToSplines(true, text, true), nullptr);
  ASSERT_EQ(view.ftmpGroup->GetObjCount(), 1);
  EXPECT_EQ(view.ftmpGroup->GetObj(0), other);
  // The pieces made before the failure are gone again, with no trace in the history.
  EXPECT_TRUE(view.Contains(text));
  EXPECT_TRUE(view.Contains(other));
  EXPECT_EQ(view.GetGraphObjCount(), 2);
  EXPECT_EQ(view.GetGroupObjCount(), 0);
  EXPECT_EQ(view.UndoList->GetCount(), undoEntries);
}

// Inner contours of a text take settings record 1: the text's settings at the height of the
// region that encloses the text (its own height when nothing encloses it).
TEST(ConversionMachineView, InnerContoursTakeTheEnclosingRegionsHeight) {
  RegisterDrawingClasses();
  InitOutlineFonts();
  for (bool enclosed : {false, true}) {
    CMachineDrawingContainer view{nullptr};
    double regionHeight = 3.0;
    if (enclosed) {
      CGroup* plate = view.AddRectangle(true, false, T2DPoint{-50, -50}, T2DPoint{100, 100});
      for (CGraphic* line : plate->GroupObj) {
        line->SetLineMachineTool(mttTapper);
        line->SetHeight(1, 7.0);
      }
      regionHeight = plate->GetLineHeight();
      ASSERT_NE(regionHeight, 3.0);
    }
    auto owned = std::make_unique<COutLineTTFText>(&view, "DejaVu Sans", view.NextObjIdent++);
    COutLineTTFText* text = owned.release();
    view.GraphObjList->Add(text);
    text->Height = 10;
    text->SetText("O");
    text->SetLineMachineTool(mttTapper);
    text->SetHeight(2, 3.0);
    CDrawingPrim* result = view.ConvertTTFTextToLines(false, text, false, true, true, true);
    ASSERT_NE(result, nullptr) << enclosed;
    // "O" gives an outer and an inner contour group; the inner one is the smaller.
    auto* all = dynamic_cast<CGroup*>(result);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->GroupGr.GetCount(), 2);
    CGroup* a = all->GroupGr[0];
    CGroup* b = all->GroupGr[1];
    CGroup* inner = a->GetBoundsWidth() < b->GetBoundsWidth() ? a : b;
    CGroup* outer = inner == a ? b : a;
    for (CGraphic* line : outer->GroupObj) EXPECT_EQ(line->HeightValue, 3.0) << enclosed;
    for (CGraphic* line : inner->GroupObj) {
      EXPECT_EQ(line->GetLineMachineTool(), mttTapper);
      EXPECT_EQ(line->HeightValue, regionHeight) << enclosed;
    }
  }
}

TEST_F(ConversionViewTest, SpacesAdvanceAndLongTextsConvertInFull) {
  // Leftmost x of the second character group, with and without a space before it.
  auto secondLeft = [this](const std::string& characters) {
    COutLineTTFText* text = PlaceTTFText(characters);
    auto* all = dynamic_cast<CGroup*>(view.ConvertTTFTextToLines(false, text, false, true, false, true));
    EXPECT_NE(all, nullptr);
    if (all == nullptr || all->GetGroupCount() < 2) return 0.0;
    CGroup* g = all->GetSubGroup(all->GetGroupCount() - 1);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    g->GetBounds(x0, y0, x1, y1);
    return x0;
  };
  const double close = secondLeft("II");
  const double spaced = secondLeft("I I");
  EXPECT_GT(spaced, close + 1.0);  // the space made no lines but moved the pen

  COutLineTTFText* text = PlaceTTFText(std::string(200, 'I'));
  auto* all = dynamic_cast<CGroup*>(view.ConvertTTFTextToLines(false, text, false, true, false, true));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->GetGroupCount(), 200);
}
