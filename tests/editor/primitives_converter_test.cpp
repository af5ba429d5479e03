// Converting a selection into splines and a primitive into arcs and straights: which items are
// converted, where the results stand in groups and in the selection, and the single undo step.
#include <gtest/gtest.h>

#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/component_stream.h"
#include "drawing/machine_params.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "editor/primitives_converter.h"
#include "foundation/exceptions.h"
#include "support/command_fixture.h"

namespace {

class PrimitivesConverter : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterDrawingClasses();
  }
  template <class T>
  std::vector<T*> Items() {
    std::vector<T*> found;
    for (CGraphic* p : *View().GraphObjList)
      if (typeid(*p) == typeid(T)) found.push_back(static_cast<T*>(p));
    return found;
  }
  bool Selected(CGraphic* item) { return CGraphic::GetRootGroupOf(item) == &Selection(); }
  CGroup* GroupOf(std::initializer_list<CGraphic*> items) {
    std::vector<CGraphic*> list(items);
    CGroup* g = View().NewGroupFromItems(list.data(), static_cast<int>(list.size()));
    View().UndoRecordGroupAdded(g, true);
    return g;
  }
  template <class T>
  T* Recorded(T* item) {
    View().UndoRecordObjAdded(item, true);
    return item;
  }
};

}  // namespace

TEST_F(PrimitivesConverter, AGroupWithoutAViewOrAnEditorIsLeftAlone) {
  CGroup loose(1000005, false, nullptr);
  EXPECT_EQ(ConvertToSplines(&loose), kSplinesNoView);

  CMachineCollectionDrawingContainer design;
  CDrawingContainer* view = design.AddContainer();
  CCircle* circle = view->AddCircle(true, T2DPoint{0, 0}, 5);
  view->SelectItem(circle);
  EXPECT_EQ(ConvertToSplines(view->ftmpGroup.get()), kSplinesNoEditor);
  EXPECT_EQ(view->GetGraphObjCount(), 1);
  EXPECT_EQ(view->GetGraphObj(0), circle);
}

TEST_F(PrimitivesConverter, ACircleBesideAStraightBecomesSplinesAndBothStaySelected) {
  CStraight* straight = Recorded(Line(0, 0, 30, 0));
  CCircle* circle = Recorded(View().AddCircle(true, T2DPoint{50, 0}, 10));
  const std::int32_t circleIdent = circle->GetIdent();
  editor->SelectAll();
  const int undoSteps = View().UndoList->GetCount();

  ASSERT_EQ(ConvertToSplines(&Selection()), kSplinesConverted);
  EXPECT_TRUE(Items<CCircle>().empty());
  const std::vector<CSpline*> splines = Items<CSpline>();
  ASSERT_EQ(splines.size(), 4u);
  ASSERT_EQ(Items<CStraight>(), std::vector<CStraight*>{straight});
  EXPECT_TRUE(Selected(straight));
  for (CSpline* s : splines) {
    EXPECT_TRUE(Selected(s));
    // A circle that stood alone becomes a group of its four pieces.
    ASSERT_NE(s->GetGroup(), nullptr);
    EXPECT_EQ(s->GetGroup(), splines[0]->GetGroup());
    EXPECT_NE(s->GetGroup(), &Selection());
  }

  // One step: one undo gives the circle back, with the selection as it was.
  View().Undo();
  EXPECT_EQ(View().UndoList->GetCount(), undoSteps);
  EXPECT_TRUE(Items<CSpline>().empty());
  const std::vector<CCircle*> back = Items<CCircle>();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->GetIdent(), circleIdent);
  EXPECT_EQ(View().GetGroupObjCount(), 0);
  EXPECT_TRUE(Selected(straight));
  EXPECT_TRUE(Selected(back[0]));
}

TEST_F(PrimitivesConverter, ArcsAndCirclesOfAGroupStayInItAndLinkedCopiesAreNotConverted) {
  CStraight* side = Recorded(Line(0, 0, 20, 0));
  CArc* arc = Recorded(View().AddArc(true, T2DPoint{10, 0}, 10, 0.0, 3.14159265358979));
  CCircle* circle = Recorded(View().AddCircle(true, T2DPoint{10, 3}, 2));
  CGroup* part = GroupOf({side, arc, circle});
  CCircle* linked = Recorded(View().AddCircle(true, T2DPoint{60, 0}, 4));
  linked->Linked = true;
  View().SelectItem(part);
  View().SelectItem(linked);

  ASSERT_EQ(ConvertToSplines(&Selection()), kSplinesConverted);
  EXPECT_EQ(Items<CCircle>(), std::vector<CCircle*>{linked});
  EXPECT_TRUE(Items<CArc>().empty());
  const std::vector<CSpline*> splines = Items<CSpline>();
  EXPECT_EQ(splines.size(), 6u);  // two for the half circle, four for the circle
  for (CSpline* s : splines) EXPECT_EQ(s->GetGroup(), part);
  EXPECT_EQ(side->GetGroup(), part);
  EXPECT_EQ(part->GetParentGroup(), &Selection());
  EXPECT_TRUE(Selected(linked));

  View().Undo();
  EXPECT_TRUE(Items<CSpline>().empty());
  ASSERT_EQ(Items<CArc>().size(), 1u);
  EXPECT_EQ(Items<CArc>()[0]->GetGroup(), part);
  EXPECT_EQ(Items<CCircle>().size(), 2u);
}

TEST_F(PrimitivesConverter, AnOutlineTextBecomesItsOutlinesInItsFormerGroup) {
  InitOutlineFonts();
  COutLineTTFText* text = Recorded(View().AddTTFText(false, false, T2DPoint{0, 0}, 10, 0, "O", "DejaVu Sans", true));
  CStraight* base = Recorded(Line(0, -2, 10, -2));
  CGroup* label = GroupOf({text, base});
  View().SelectItem(label);
  ASSERT_EQ(ConvertToSplines(&Selection()), kSplinesConverted);
  EXPECT_TRUE(Items<COutLineTTFText>().empty());
  ASSERT_FALSE(Items<CSpline>().empty());
  for (CSpline* s : Items<CSpline>()) EXPECT_TRUE(CGroup::IsInGroup(label, s, false));
  View().Undo();
  EXPECT_EQ(Items<COutLineTTFText>().size(), 1u);
  EXPECT_TRUE(Items<CSpline>().empty());
}

TEST_F(PrimitivesConverter, NothingToConvertMakesNoUndoStep) {
  Recorded(Line(0, 0, 10, 0));
  editor->SelectAll();
  const int steps = View().UndoList->GetCount();
  EXPECT_EQ(ConvertToSplines(&Selection()), kSplinesConverted);
  EXPECT_EQ(View().UndoList->GetCount(), steps);
}

TEST_F(PrimitivesConverter, SimplePrimitivesReplaceSplinesAndTextsInOneStep) {
  CPrimitivesConverter converter;
  // Outside any view nothing is done.
  CSpline free(nullptr, -1);
  EXPECT_TRUE(converter.ConvertToSimplePrimitives(&free, 0));

  // A kind that needs no conversion is kept.
  CStraight* straight = Recorded(Line(0, 0, 10, 0));
  EXPECT_TRUE(converter.ConvertToSimplePrimitives(straight, 0));
  EXPECT_EQ(Items<CStraight>(), std::vector<CStraight*>{straight});

  // A spline of a group: arcs in its place in the group, the spline gone.
  const T2DPoint points[4] = {{20, 0}, {25, 10}, {35, -10}, {40, 0}};
  CSpline* spline = Recorded(View().AddSpline(true, points));
  spline->SetLineMachineTool(mttMill);
  CGroup* group = GroupOf({straight, spline});
  const int steps = View().UndoList->GetCount();
  EXPECT_FALSE(converter.ConvertToSimplePrimitives(spline, 0));
  EXPECT_TRUE(Items<CSpline>().empty());
  const std::vector<CArc*> arcs = Items<CArc>();
  ASSERT_FALSE(arcs.empty());
  for (CArc* a : arcs) {
    EXPECT_EQ(a->GetGroup(), group);
    EXPECT_EQ(a->GetLineMachineTool(), mttMill);
  }
  EXPECT_EQ(View().UndoList->GetCount() - steps, static_cast<int>(arcs.size()) * 2 + 3)
      << "one transaction: the arcs added and joined to the group, the spline leaving it and deleted";
  View().Undo();
  EXPECT_TRUE(Items<CArc>().empty());
  ASSERT_EQ(Items<CSpline>().size(), 1u);
  EXPECT_EQ(Items<CSpline>()[0]->GetGroup(), group);

  // A stroke text: the straights of its pen strokes, with its machine.
  CText* text = Recorded(View().AddText(false, false, T2DPoint{0, 20}, 5, "L", &RomanStrokeFont, true));
  text->SetLineMachineTool(mttMill);
  const int lines = static_cast<int>(Items<CStraight>().size());
  EXPECT_FALSE(converter.ConvertToSimplePrimitives(text, 0));
  EXPECT_TRUE(Items<CText>().empty());
  EXPECT_EQ(static_cast<int>(Items<CStraight>().size()) - lines, 2);
  for (CStraight* s : Items<CStraight>())
    if (s != straight) {
      EXPECT_EQ(s->GetLineMachineTool(), mttMill);
    }
}

TEST_F(PrimitivesConverter, AnOutlineTextBecomesArcsAndStraightsOfItsContoursOrOfItsOuterOnes) {
  InitOutlineFonts();
  CPrimitivesConverter converter;
  auto linesOfO = [&](std::uint8_t options) {
    COutLineTTFText* text = Recorded(View().AddTTFText(false, false, T2DPoint{0, 0}, 20, 0, "O", "DejaVu Sans", true));
    EXPECT_FALSE(converter.ConvertToSimplePrimitives(text, options));
    EXPECT_TRUE(Items<COutLineTTFText>().empty());
    EXPECT_TRUE(Items<CSpline>().empty());
    const std::size_t lines = Items<CArc>().size() + Items<CStraight>().size();
    // One step: the text comes back whole.
    View().Undo();
    EXPECT_EQ(Items<COutLineTTFText>().size(), 1u);
    EXPECT_TRUE(Items<CArc>().empty());
    View().ClearAll();
    return lines;
  };
  const std::size_t all = linesOfO(0);
  const std::size_t outer = linesOfO(1);
  EXPECT_GT(outer, 0u);
  EXPECT_LT(outer, all) << "the counter of the O is left out";
}

namespace {

// Parameters of a kind other than those new lines get: one number of their own.
class TTaggedParams : public CMachineParams {
public:
  const char* ClassName() const override { return "TTaggedParams"; }
  void WriteData() override { WriteValue<std::int32_t>(Tag); }
  void ReadData() override { Tag = ReadValue<std::int32_t>(); }
  std::int32_t Tag = 0;
};

// Parameters whose record cannot be read back.
class TUnreadableParams : public CMachineParams {
public:
  const char* ClassName() const override { return "TUnreadableParams"; }
  void WriteData() override { WriteValue<std::int32_t>(1); }
  void ReadData() override { throw EReadError("Stream read error"); }
};

void RegisterTestParams() {
  RegisterComponentClass("TTaggedParams", "CMachineParams", [](TComponent*) { return new TTaggedParams; });
  RegisterComponentClass("TUnreadableParams", "CMachineParams", [](TComponent*) { return new TUnreadableParams; });
}

}  // namespace

// The pieces take the converted line's parameters in their own kind, whatever kind new lines
// get (the machine of new lines may be another one than the line's).
TEST_F(PrimitivesConverter, ThePiecesTakeTheParametersOfTheLineInTheirKind) {
  RegisterTestParams();
  CCircle* circle = Recorded(View().AddCircle(true, T2DPoint{50, 0}, 10));
  auto* tagged = new TTaggedParams;
  tagged->Tag = 77;
  circle->ReplaceMachineParams(tagged, true);
  editor->SelectAll();
  ASSERT_EQ(ConvertToSplines(&Selection()), kSplinesConverted);
  const std::vector<CSpline*> splines = Items<CSpline>();
  ASSERT_EQ(splines.size(), 4u);
  for (CSpline* s : splines) {
    auto* params = dynamic_cast<TTaggedParams*>(s->GetMachineParams());
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->Tag, 77);
  }
}

// A conversion that fails on the way leaves the drawing, its undo list and the selection as they
// were; the failure goes on to the caller, who tells the user.
TEST_F(PrimitivesConverter, AConversionThatFailsLeavesTheViewAsItWas) {
  RegisterTestParams();
  CStraight* straight = Recorded(Line(0, 0, 30, 0));
  CCircle* first = Recorded(View().AddCircle(true, T2DPoint{50, 0}, 10));
  CCircle* second = Recorded(View().AddCircle(true, T2DPoint{90, 0}, 10));
  second->ReplaceMachineParams(new TUnreadableParams, true);
  const std::int32_t firstIdent = first->GetIdent();  // converted before the failure, then back
  editor->SelectAll();
  const int undoSteps = View().UndoList->GetCount();
  const std::uint64_t state = View().GetUndoStateId();
  EXPECT_THROW(ConvertToSplines(&Selection()), EReadError);
  EXPECT_TRUE(Items<CSpline>().empty()) << "no stray piece";
  EXPECT_EQ(Items<CCircle>().size(), 2u);
  EXPECT_EQ(View().GetGraphObjCount(), 3);
  EXPECT_EQ(View().GetGroupObjCount(), 0);
  EXPECT_EQ(View().UndoList->GetCount(), undoSteps);
  EXPECT_EQ(View().GetUndoStateId(), state);
  EXPECT_EQ(Selection().GetItemsCount(), 3);
  EXPECT_TRUE(Selected(straight));
  EXPECT_NE(dynamic_cast<CCircle*>(View().FindObjByIdent(firstIdent)), nullptr);
}
