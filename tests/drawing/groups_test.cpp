// Groups inside a view: membership rules, the selection group, bounds and centre, update
// brackets, transforms, records, and the machine group's answers for a mixed selection.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_group.h"
#include "drawing/shape_stamp.h"
#include "drawing/straight.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "foundation/assertion.h"
#include "support/test_view.h"

namespace {

class GroupTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }

  CStraight* Line(double x0, double y0, double x1, double y1) {
    return view.AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  }
  CGroup* Group(std::initializer_list<CGraphic*> items) {
    std::vector<CGraphic*> v(items);
    return view.NewGroupFromItems(v.data(), static_cast<int>(v.size()));
  }

  CMachineDrawingContainer view{nullptr};
  ScopedThrowingAssertions assertions;
};

}  // namespace

TEST_F(GroupTest, NewViewCountersAndClearAll) {
  EXPECT_EQ(view.NextObjIdent, 1);
  // The selection group took the first group ident before it became 1000000.
  EXPECT_EQ(view.NextGroupIdent, 1000002);
  EXPECT_EQ(view.ftmpGroup->GetIdent(), kSelectionGroupIdent);
  EXPECT_NE(dynamic_cast<CMachineGroup*>(view.ftmpGroup.get()), nullptr);
  Group({Line(0, 0, 1, 0)});
  view.ClearAll();
  EXPECT_EQ(view.NextObjIdent, 1);
  EXPECT_EQ(view.NextGroupIdent, kFirstGroupIdent);
  EXPECT_EQ(view.GetGraphObjCount(), 0);
  EXPECT_EQ(view.GetGroupObjCount(), 0);
}

TEST_F(GroupTest, SelectingOneLineOfAGroupSelectsTheWholeGroup) {
  CStraight* a = Line(0, 0, 1, 0);
  CStraight* b = Line(1, 0, 1, 1);
  CGroup* g = Group({a, b});
  CGroup* sel = view.ftmpGroup.get();
  EXPECT_TRUE(sel->InsertObj(a));
  EXPECT_EQ(sel->GetGroupCount(), 1);
  EXPECT_EQ(sel->GetSubGroup(0), g);
  EXPECT_EQ(a->GetGroup(), g);
  EXPECT_FALSE(sel->InsertObj(b));
  EXPECT_EQ(sel->GetItemsCount(), 2);
}

TEST_F(GroupTest, NestedGroupMovesWithItsTreeAndLoopsAreRefused) {
  CStraight* a = Line(0, 0, 1, 0);
  CGroup* inner = Group({a});
  CGroup* middle = view.NewGroup(true);
  view.AddGroupObj(middle);
  ASSERT_TRUE(middle->InsertGroup(inner));
  CGroup* outer = view.NewGroup(true);
  view.AddGroupObj(outer);
  ASSERT_TRUE(outer->InsertGroup(middle));
  // Inserting the deep group elsewhere brings its whole top-level tree.
  CGroup* other = Group({Line(5, 5, 6, 6)});
  EXPECT_TRUE(other->InsertGroup(inner));
  EXPECT_EQ(outer->GetParentGroup(), other);
  EXPECT_EQ(inner->GetParentGroup(), middle);
  // Within one tree nothing moves, and a group never takes an ancestor.
  EXPECT_FALSE(inner->InsertGroup(other));
  EXPECT_FALSE(middle->InsertGroup(outer));
  EXPECT_FALSE(other->InsertGroup(other));
}

TEST_F(GroupTest, RemovingANestedPrimitiveDetachesItsDirectSubGroup) {
  CStraight* a = Line(0, 0, 1, 0);
  CGroup* inner = Group({a});
  CGroup* outer = Group({Line(2, 0, 3, 0)});
  ASSERT_TRUE(outer->InsertGroup(inner));
  EXPECT_TRUE(outer->RemoveObj(a, false));
  EXPECT_EQ(outer->GetGroupCount(), 0);
  EXPECT_EQ(inner->GetParentGroup(), nullptr);
  EXPECT_EQ(a->GetGroup(), inner);
}

TEST_F(GroupTest, CentreFollowsTheFirstPrimitiveThenTheBox) {
  CGroup* g = view.NewGroup(true);
  view.AddGroupObj(g);
  EXPECT_EQ(g->GetCentreX(), 0.0);
  CStraight* a = Line(0, 0, 4, 0);
  g->InsertObj(a);
  EXPECT_DOUBLE_EQ(g->CentreX, 2.0);
  g->InsertObj(Line(10, 2, 12, 2));
  EXPECT_EQ(g->CentreX, DBL_MAX);
  EXPECT_DOUBLE_EQ(g->GetCentreX(), 6.0);
  EXPECT_DOUBLE_EQ(g->GetCentreY(), 1.0);
}

// Lines put into a group together leave it and them as putting them in one at a time does: in
// the selection or a plain group, under an update lock (the way taken together) or not, with a
// line that cannot be picked (the first one: the next one sets the centre), with a line of
// another group (which brings that group along), and into a group holding a line or a group
// already (neither lets the first line set the centre).
TEST(GroupInsertObjs, LeaveWhatOneAtATimeLeaves) {
  struct TCase {
    const char* Name;
    bool Selection, Locked;
    int Unpickable;  // the line that cannot be picked, -1 for none
    bool Grouped, HoldsLine, HoldsGroup;
  };
  const TCase cases[] = {{"selection, locked", true, true, -1, false, false, false},
                         {"selection, locked, one unpickable", true, true, 2, false, false, false},
                         {"selection, locked, the first unpickable", true, true, 0, false, false, false},
                         {"plain group, locked", false, true, -1, false, false, false},
                         {"plain group, open", false, false, -1, false, false, false},
                         {"selection, locked, one line grouped", true, true, -1, true, false, false},
                         {"plain group holding a line, locked", false, true, -1, false, true, false},
                         {"plain group holding a group, locked", false, true, -1, false, false, true}};
  RegisterDrawingClasses();
  ScopedThrowingAssertions assertions;
  for (const TCase& c : cases) {
    // What each side ends with: members by ident, the group's centre and box, the lines' groups
    // and the first line's centre offset.
    std::vector<double> ends[2];
    for (int together = 0; together < 2; ++together) {
      CMachineDrawingContainer view(nullptr);
      std::vector<CGraphic*> lines;
      for (int k = 0; k < 5; ++k)
        lines.push_back(view.AddStraight(true, T2DPoint{1.0 * k + 0.3, 0.3 * k}, T2DPoint{1.0 * k + 0.7, 2.0 - k}));
      lines[0]->CentreOffsetX = 0.1;  // read back through the group, it comes out rounded
      lines[1]->CentreOffsetY = 0.1;
      if (c.Unpickable >= 0) lines[static_cast<std::size_t>(c.Unpickable)]->NotSelectable = true;
      if (c.Grouped) view.NewGroupFromItems(&lines[3], 1);
      CGroup* group = c.Selection ? view.ftmpGroup.get() : view.NewGroup(true);
      if (!c.Selection) view.AddGroupObj(group);
      if (c.HoldsLine) group->InsertObj(view.AddStraight(true, T2DPoint{-1, -1}, T2DPoint{-2, 3}), -1);
      if (c.HoldsGroup) {
        CGraphic* other = view.AddStraight(true, T2DPoint{-1, -1}, T2DPoint{-2, 3});
        group->InsertGroup(view.NewGroupFromItems(&other, 1));
      }
      if (c.Locked) group->BeginUpdate();
      const std::uint64_t stamp = ShapeStamp();
      if (together == 1) {
        group->InsertObjs(lines);
      } else {
        for (CGraphic* line : lines) group->InsertObj(line, -1);
      }
      std::vector<double>& end = ends[together];
      end.push_back(group->GetItemsCount());
      for (int k = 0; k < group->GetItemsCount(); ++k) end.push_back(group->GetItem(k)->GetIdent());
      end.push_back(group->GroupGr.GetCount());
      // Lines joining a group move the shape stamp: a group's lines may answer "changed" now.
      end.push_back(ShapeStamp() != stamp);
      end.insert(end.end(), {group->CentreX, group->CentreY, lines[0]->CentreOffsetX, lines[1]->CentreOffsetY});
      if (c.Locked) group->EndUpdate();
      end.insert(end.end(), {group->MinX, group->MinY, group->MaxX, group->MaxY});
      for (CGraphic* line : lines) end.push_back(line->GetGroup() != nullptr ? line->GetGroup()->GetIdent() : -1);
    }
    EXPECT_EQ(ends[1], ends[0]) << c.Name;
  }
}

// A caller that measured the group's lines itself hands the box over only where the group would
// measure exactly those lines at that moment; anywhere else the group ends the update as ever.
TEST_F(GroupTest, EndingAnUpdateWithAMeasuredBoxTakesItOnlyWhereTheGroupMeasuresJustItsLines) {
  struct TCase {
    const char* Name;
    int Locks;          // update brackets open when the box is handed over
    bool SubGroup;      // the group holds a group of its own
    bool Parent;        // the group lies in another
    bool BeingLoaded;
    int CountOffset;    // how far the caller's count of lines is off
    bool FoldExact;
    bool Taken;
  };
  const TCase cases[] = {
      {"loose group of lines", 1, false, false, false, 0, true, true},
      {"lock held further out", 2, false, false, false, 0, true, false},
      {"nested group", 1, true, false, false, 0, true, false},
      {"within another group", 1, false, true, false, 0, true, false},
      {"being loaded", 1, false, false, true, 0, true, false},
      {"a line not measured", 1, false, false, false, -1, true, false},
      {"a line too many", 1, false, false, false, 1, true, false},
      {"fold not exact", 1, false, false, false, 0, false, false},
  };
  for (const TCase& c : cases) {
    CGroup* g = Group({Line(0, 0, 1, 1), Line(2, 0, 3, 4), Line(-1, 2, 0, 3)});
    if (c.SubGroup) g->InsertGroup(Group({Line(-5, -5, -4, -6)}));
    CGroup* outer = nullptr;
    if (c.Parent) {
      outer = view.NewGroup(true);
      view.AddGroupObj(outer);
      ASSERT_TRUE(outer->InsertGroup(g)) << c.Name;
    }
    for (int k = 0; k < c.Locks; ++k) g->BeginUpdate();
    g->InsertObj(Line(7, 1, 8, 2));
    g->BeingLoaded = c.BeingLoaded;
    g->EndUpdateMeasured(static_cast<std::size_t>(4 + c.CountOffset), c.FoldExact, 100, 100, 200, 200);
    g->BeingLoaded = false;
    EXPECT_EQ(g->UpdateLockCount, c.Locks - 1) << c.Name;
    if (c.Taken) {
      EXPECT_EQ(g->MinX, 100.0) << c.Name;
      EXPECT_EQ(g->MaxY, 200.0) << c.Name;
      continue;
    }
    EXPECT_NE(g->MinX, 100.0) << c.Name;
    if (c.Locks != 1 || c.BeingLoaded) continue;
    // Measured by the group itself, its sub-group and the new line within.
    EXPECT_EQ(g->MinX, c.SubGroup ? -5.0 : -1.0) << c.Name;
    EXPECT_EQ(g->MaxX, 8.0) << c.Name;
    EXPECT_EQ(g->MinY, c.SubGroup ? -6.0 : 0.0) << c.Name;
    if (outer != nullptr) {
      EXPECT_EQ(outer->MaxX, 8.0) << c.Name;
    }
  }
}

// Lines released while the group holds its lists leave the list and the box on the hold's end,
// like lines removed one by one.
TEST_F(GroupTest, LinesReleasedWhileTheGroupHoldsItsMembersLeaveOnTheHoldsEnd) {
  CStraight* a = Line(0, 0, 1, 1);
  CStraight* b = Line(5, 5, 6, 9);
  CStraight* c = Line(-3, 0, -2, 1);
  CGroup* g = Group({a, b, c});
  EXPECT_FALSE(g->HoldsMembers());
  {
    const CBulkGroupLeave leave(std::vector<CGraphic*>{b, c});
    ASSERT_TRUE(g->HoldsMembers());
    g->ReleaseHeld(b);
    g->ReleaseHeld(c);
    EXPECT_EQ(b->GetGroup(), nullptr);
    EXPECT_FALSE(c->InGroup);
    EXPECT_EQ(g->GetObjCount(), 3);  // the list waits for the hold's end
  }
  EXPECT_FALSE(g->HoldsMembers());
  ASSERT_EQ(g->GetObjCount(), 1);
  EXPECT_EQ(g->GetObj(0), a);
  EXPECT_EQ(a->GetGroup(), g);
  EXPECT_EQ(g->MinX, 0.0);
  EXPECT_EQ(g->MaxY, 1.0);
}

TEST_F(GroupTest, UpdateBracketDefersTheBoxAndEmptySubGroupsDoNotWidenIt) {
  CGroup* g = Group({Line(1, 1, 2, 2)});
  g->BeginUpdate();
  g->InsertObj(Line(5, 5, 6, 7));
  EXPECT_EQ(g->MaxX, 2.0);
  g->EndUpdate();
  EXPECT_EQ(g->MaxX, 6.0);
  EXPECT_EQ(g->MaxY, 7.0);
  g->EndUpdate();
  EXPECT_EQ(g->UpdateLockCount, 0);

  CGroup* holder = view.NewGroup(true);
  view.AddGroupObj(holder);
  CGroup* empty = view.NewGroup(true);
  view.AddGroupObj(empty);
  holder->InsertGroup(empty);
  holder->InsertGroup(Group({Line(3, 4, 5, 6)}));
  double x0, y0, x1, y1;
  holder->GetBounds(x0, y0, x1, y1);
  EXPECT_EQ(x0, 3.0);
  EXPECT_EQ(y0, 4.0);
  EXPECT_EQ(x1, 5.0);
}

TEST_F(GroupTest, TransformsOfTheSelection) {
  CStraight* a = Line(1, 0, 2, 0);
  CGroup* g = Group({a, Line(-1, -1, -1, 1)});
  const double cx = g->GetCentreX();
  EXPECT_EQ(g->Move(3, 4), 2);
  EXPECT_DOUBLE_EQ(g->GetCentreX(), cx + 3);
  EXPECT_DOUBLE_EQ(g->MinX, 2.0);

  // A quarter turn about (cx, cy) takes (cx + 1, cy) to (cx, cy + 1).
  CStraight* b = Line(1, 0, 5, 0);
  CGroup* r = Group({b});
  r->Rotate(0, 0, std::numbers::pi / 2 + 2 * std::numbers::pi);
  EXPECT_NEAR(b->PositionX, 0.0, 1e-12);
  EXPECT_NEAR(b->PositionY, 1.0, 1e-12);
  EXPECT_NEAR(b->GetEndPoint().y, 5.0, 1e-12);
  EXPECT_GE(b->Angle, 0.0);
  EXPECT_LT(b->Angle, 2 * std::numbers::pi);

  // Mirroring across x = 10 and an arc keeps its y.
  CArc* arc = view.AddArc(true, T2DPoint{12, 3}, 1.0, 0.0, 1.0);
  CGroup* m = Group({arc, Line(11, 0, 13, 0)});
  EXPECT_EQ(m->Scale(1, 10, 0, -1), 2);
  EXPECT_DOUBLE_EQ(arc->PositionX, 8.0);
  EXPECT_DOUBLE_EQ(arc->PositionY, 3.0);
  EXPECT_EQ(m->Scale(7, 0, 0, 2), 0);
}

// A group of sub-groups scaled or turned whole: every group's box is its members' after the
// transform, and a centre left to the box follows the rule of the group's own transform: taken
// from the box as its scaled sub-groups left it (so scaled again), or, in a group of lines only,
// from the box before.
TEST_F(GroupTest, NestedGroupsScaledOrTurnedWholeKeepEveryBoxAndTheCentresRule) {
  // outer: a line and two sub-groups; one of them holds a sub-group of its own.
  CGroup* leaves = Group({Line(0, 0, 1, 0), Line(1, 0, 1, 2)});
  CGroup* deep = Group({Line(4, 4, 5, 4), Line(5, 4, 5, 6)});
  CGroup* middle = Group({Line(3, 1, 3, 3), Line(3, 3, 2, 3)});
  ASSERT_TRUE(middle->InsertGroup(deep));
  CGroup* outer = Group({Line(-2, -1, -1, -1), Line(-1, -1, -1, 0)});
  ASSERT_TRUE(outer->InsertGroup(leaves));
  ASSERT_TRUE(outer->InsertGroup(middle));
  const auto box = [](CGroup* g) { return std::vector<double>{g->MinX, g->MinY, g->MaxX, g->MaxY}; };
  // Each group's box as its members give it, measured from the lines and sub-groups themselves.
  const auto membersBox = [&](CGroup* g) {
    std::vector<double> b{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (int i = 0; i < g->GetObjCount(); ++i) {
      double x0, y0, x1, y1;
      g->GetObj(i)->GetBounds(x0, y0, x1, y1);
      b = {std::min(b[0], x0), std::min(b[1], y0), std::max(b[2], x1), std::max(b[3], y1)};
    }
    for (int i = 0; i < g->GetGroupCount(); ++i) {
      const std::vector<double> s = box(g->GroupGr[i]);
      b = {std::min(b[0], s[0]), std::min(b[1], s[1]), std::max(b[2], s[2]), std::max(b[3], s[3])};
    }
    return b;
  };
  for (CGroup* g : {leaves, deep, middle, outer}) ASSERT_EQ(g->CentreX, DBL_MAX);
  const std::vector<double> leavesBefore = box(leaves), deepBefore = box(deep);

  EXPECT_EQ(outer->Scale(0, 1.0, -3.0, 2.0), 8);
  for (CGroup* g : {leaves, deep, middle, outer}) EXPECT_EQ(box(g), membersBox(g));
  const auto scaled = [](double v, double at) { return at + (v - at) * 2.0; };
  // Groups of lines only: the middle of the box before, scaled once.
  EXPECT_DOUBLE_EQ(leaves->CentreX, scaled((leavesBefore[0] + leavesBefore[2]) / 2, 1.0));
  EXPECT_DOUBLE_EQ(deep->CentreY, scaled((deepBefore[1] + deepBefore[3]) / 2, -3.0));
  // Groups with scaled sub-groups: the middle of the box after them, scaled again.
  EXPECT_DOUBLE_EQ(middle->CentreX, scaled((box(middle)[0] + box(middle)[2]) / 2, 1.0));
  EXPECT_DOUBLE_EQ(outer->CentreY, scaled((box(outer)[1] + box(outer)[3]) / 2, -3.0));

  EXPECT_EQ(outer->Rotate(0.5, 0.5, 0.7), 8);
  for (CGroup* g : {leaves, deep, middle, outer}) EXPECT_EQ(box(g), membersBox(g));
}

TEST_F(GroupTest, ReverseAreaAndDuplicate) {
  CStraight* a = Line(0, 0, 1, 0);
  CStraight* b = Line(1, 0, 1, 1);
  CStraight* c = Line(1, 1, 0, 0);
  CGroup* g = Group({a, b, c});
  g->Reverse();
  EXPECT_EQ(g->GetItem(0), b);
  EXPECT_EQ(g->GetItem(1), c);
  EXPECT_EQ(g->GetItem(2), a);

  CGroup* circle = Group({view.AddCircle(true, T2DPoint{0, 0}, 10.0)});
  EXPECT_DOUBLE_EQ(circle->GetArea(), 100.0 * std::numbers::pi);

  const int before = view.GetGraphObjCount();
  CDrawingPrim* copy = Group({Line(5, 5, 6, 6)})->Duplicate();
  EXPECT_NE(dynamic_cast<CStraight*>(copy), nullptr);
  EXPECT_EQ(view.GetGraphObjCount(), before + 2);
}

TEST_F(GroupTest, DestroyingAGroupLeavesItsMembersLoose) {
  CStraight* a = Line(0, 0, 1, 0);
  CGroup* g = Group({a});
  view.DeleteItem(g);
  EXPECT_EQ(a->GetGroup(), nullptr);
  EXPECT_EQ(view.GetGroupObjCount(), 0);
  EXPECT_EQ(view.FindObjByIdent(a->GetIdent()), a);
}

TEST_F(GroupTest, MemberRecordGoldenBytesAndOldIdents) {
  CStraight* a = Line(0, 0, 2, 0);
  CGroup* inner = Group({Line(0, 1, 1, 1)});
  CGroup* g = Group({a});
  g->InsertGroup(inner);
  TMemoryStream out;
  g->SaveToStream(&out);
  ByteBuilder expected;
  expected.I32(1).I32(1).F64(g->MinX).F64(g->MaxX).F64(g->MinY).F64(g->MaxY).F64(g->CentreX).F64(g->CentreY);
  expected.I32(a->GetIdent()).I32(inner->GetIdent());
  auto* machine = dynamic_cast<CMachineGroup*>(g);
  ASSERT_NE(machine, nullptr);
  expected.I32(-1);  // source ident of a machine group
  EXPECT_EQ(out.Bytes(), expected.Bytes);
}

TEST_F(GroupTest, MachineSelectionAnswersTheCommonTypeAndHeight) {
  CStraight* a = Line(0, 0, 1, 0);
  CStraight* b = Line(0, 1, 1, 1);
  CStraight* c = Line(0, 2, 1, 2);
  for (CStraight* s : {a, b, c}) {
    s->MachineType = 3;
    s->SetHeight(1, 10.0);
  }
  CGroup* g = Group({c});
  CGroup* sel = view.ftmpGroup.get();
  EXPECT_EQ(sel->GetLineMachineTool(), mttUndefined);
  sel->InsertObj(a);
  sel->InsertObj(b);
  sel->InsertGroup(g);
  EXPECT_EQ(sel->GetLineMachineTool(), 3);
  b->SetHeight(1, 10.0 + 1e-10);
  std::uint8_t mode = 0;
  double value = 0;
  sel->GetHeight(mode, value);
  EXPECT_EQ(mode, 1);
  EXPECT_DOUBLE_EQ(value, 10.0);
  b->SetHeight(1, 10.0 + 1e-8);
  sel->GetHeight(mode, value);
  EXPECT_EQ(mode, 0);
  b->MachineType = 5;
  EXPECT_EQ(sel->GetLineMachineTool(), mttUndefined);
  g->SetLineMachineTool(7);
  EXPECT_EQ(c->GetLineMachineTool(), 7);
  g->SetLineMachineTool(255);
  EXPECT_EQ(c->GetLineMachineTool(), 7);
  std::unique_ptr<CGroup> empty(view.NewGroup(false));
  EXPECT_THROW(empty->IsBoundary(), EAssertionFailed);
}

TEST_F(GroupTest, ClearingTheSelectionDropsEmptyTextsOnly) {
  CText* empty = view.AddText(false, false, T2DPoint{0, 0}, 5.0, "", &RomanStrokeFont, true);
  CText* word = view.AddText(false, false, T2DPoint{0, 9}, 5.0, "ab", &RomanStrokeFont, true);
  const std::int32_t emptyId = empty->GetIdent(), wordId = word->GetIdent();
  CGroup* kept = Group({view.AddText(false, false, T2DPoint{0, 20}, 5.0, "", &RomanStrokeFont, true), Line(0, 0, 1, 0)});
  kept->Clear();  // a persistent group never deletes anything
  EXPECT_EQ(view.GetGraphObjCount(), 4);

  view.ClearSelection();
  view.SelectItem(empty);
  view.SelectItem(word);
  view.ClearSelection();
  EXPECT_EQ(view.FindObjByIdent(emptyId), nullptr);
  ASSERT_NE(view.FindObjByIdent(wordId), nullptr);
  EXPECT_EQ(view.FindObjByIdent(wordId)->GetGroup(), nullptr);
  EXPECT_EQ(view.GetGraphObjCount(), 3);
}

TEST_F(GroupTest, RecordsWithoutAuxiliaryItemsLeaveThemOut) {
  CStraight* a = Line(0, 0, 1, 0);
  CStraight* b = Line(1, 0, 1, 1);
  a->SetAuxiliary(true);
  b->SetAuxiliary(true);
  CGroup* g = Group({a, b});
  TMemoryStream without;
  g->WriteItems(&without, false);
  TMemoryStream with;
  g->WriteItems(&with, true);
  EXPECT_LT(without.GetSize(), with.GetSize());

  // Read back into an empty view: nothing of the auxiliary lines arrives.
  CDrawingContainer other(nullptr);
  without.SetPosition(0);
  TListT<CGraphic> prims;
  CGroupsList groups;
  other.ReadObjects(&without, &groups, true, &prims);
  EXPECT_EQ(prims.GetCount(), 0);
  EXPECT_EQ(other.GetGraphObjCount(), 0);
  with.SetPosition(0);
  TListT<CGraphic> prims2;
  other.ReadObjects(&with, nullptr, true, &prims2);
  EXPECT_EQ(prims2.GetCount(), 2);
}

TEST(MachineGroupRecord, SourceIdentByFileVersion) {
  RegisterDrawingClasses();
  CMachineCollectionDrawingContainer design;
  CDrawingContainer* view = design.AddContainer();
  struct Case {
    int version;
    bool hasField;
    std::int32_t stored, expected;
  };
  const Case cases[] = {
      {15, false, 0, -1}, {19, false, 0, -1}, {23, true, 10500, 1000500}, {23, true, 5, 5},
      {23, true, 10000, 10000}, {23, true, 999999, 999999}, {24, true, 10500, 10500}, {29, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.stored);
    ByteBuilder b;
    b.I32(0).I32(0).F64(0).F64(0).F64(0).F64(0).F64(DBL_MAX).F64(DBL_MAX);
    if (c.hasField) b.I32(c.stored);
    b.U8(0xEE);  // whatever follows the record
    TMemoryStream in(b.Bytes);
    CMachineGroup g(0, view);
    design.Version = c.version;
    g.LoadFromStream(&in);
    design.Version = kCurrentFileVersion;
    EXPECT_EQ(g.CopySourceIdent, c.expected);
    EXPECT_EQ(in.GetPosition(), static_cast<std::int64_t>(b.Bytes.size()) - 1);
  }
}

TEST_F(GroupTest, RotationsFoldIntoOneTurn) {
  // Each angle and its folded form turn a member to the same place, and angles stay in [0, 2 pi).
  const double pi = std::numbers::pi;
  const std::pair<double, double> cases[] = {{2 * pi + 0.5, 0.5}, {-0.5, 2 * pi - 0.5}, {-2 * pi - 1.0, 2 * pi - 1.0}};
  for (const auto& [angle, folded] : cases) {
    SCOPED_TRACE(angle);
    CStraight* s = Line(2, 1, 4, 1);
    CStraight* t = Line(2, 1, 4, 1);
    Group({s})->Rotate(1, 1, angle);
    Group({t})->Rotate(1, 1, folded);
    EXPECT_NEAR(s->PositionX, t->PositionX, 1e-9);
    EXPECT_NEAR(s->PositionY, t->PositionY, 1e-9);
    EXPECT_NEAR(s->GetEndPoint().x, t->GetEndPoint().x, 1e-9);
    EXPECT_NEAR(s->GetEndPoint().y, t->GetEndPoint().y, 1e-9);
    EXPECT_NEAR(s->PositionX, 1 + std::cos(folded), 1e-9);
    EXPECT_NEAR(s->PositionY, 1 + std::sin(folded), 1e-9);
    EXPECT_GE(s->Angle, 0.0);
    EXPECT_LT(s->Angle, 2 * pi);
  }
}

TEST_F(GroupTest, IsInGroupDirectOrAnyAncestor) {
  CStraight* a = Line(0, 0, 1, 0);
  CGroup* inner = Group({a});
  CGroup* outer = view.NewGroup(true);
  view.AddGroupObj(outer);
  ASSERT_TRUE(outer->InsertGroup(inner));
  CStraight* loose = Line(5, 5, 6, 6);
  struct Case { CDrawingPrim* group; CDrawingPrim* item; bool directOnly; bool expected; };
  const Case cases[] = {
      {inner, a, true, true},      {inner, a, false, true},   {outer, a, true, false},
      {outer, a, false, true},     {outer, inner, true, true}, {inner, loose, false, false},
      {nullptr, a, false, false},  {inner, nullptr, false, false}, {a, a, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CDrawingPrim::IsInGroup(c.group, c.item, c.directOnly), c.expected);
}

// Why an outline does not close: where it crosses itself, or where an end of one member lies on
// another. A closed polygon has no such reason; a closed outline pinched onto itself still shows
// its touch to the walk that ignores the polygon.
TEST_F(GroupTest, SelfCrossingsAndTouchesOfTheOutline) {
  struct Case {
    const char* what;
    std::vector<double> xy;  // corners of a polyline, closed when the last equals the first
    bool crossing, touch, memberTouch;
    T2DPoint at;
  } cases[] = {
      {"square", {0, 0, 4, 0, 4, 4, 0, 4, 0, 0}, false, false, false, {}},
      {"bow tie", {0, 0, 4, 4, 4, 0, 0, 4, 0, 0}, true, false, false, {2, 2}},
      {"end on a side", {0, 0, 4, 0, 4, 4, 2, 4, 2, 0}, false, true, true, {2, 0}},
      {"crossing a side", {0, 0, 4, 0, 4, 4, 2, 4, 2, -1}, true, false, false, {2, 0}},
      {"pinched", {0, 0, 4, 0, 4, 4, 2.5, 4, 2, 0, 1.5, 4, 0, 4, 0, 0}, false, false, true, {2, 0}},
  };
  for (const Case& c : cases) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i + 3 < c.xy.size(); i += 2) lines.push_back(Line(c.xy[i], c.xy[i + 1], c.xy[i + 2], c.xy[i + 3]));
    CGroup* g = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    double x = -99, y = -99;
    EXPECT_EQ(g->FindSelfIntersection(x, y), c.crossing) << c.what;
    EXPECT_EQ(g->FindMemberCrossing(x, y), c.crossing) << c.what;
    if (c.crossing) {
      EXPECT_NEAR(x, c.at.x, 1e-9) << c.what;
      EXPECT_NEAR(y, c.at.y, 1e-9) << c.what;
    }
    x = y = -99;
    EXPECT_EQ(g->IsEndOnItself(x, y), c.touch) << c.what;
    EXPECT_EQ(g->FindMemberEndTouch(x, y), c.memberTouch) << c.what;
    if (c.memberTouch) {
      EXPECT_NEAR(x, c.at.x, 1e-9) << c.what;
      EXPECT_NEAR(y, c.at.y, 1e-9) << c.what;
    }
  }
}

TEST(MachineGroupSettings, RestoringTheGroupGivesEachLineWhatItsOwnRestoringGives) {
  struct TCase {
    const char* Name;
    const char* Members;  // S a straight, A an arc, in member order
    bool SubGroup;        // a nested group's line, which the group's own lines do not include
    bool Second;          // the second record of the view
    bool NoRecordParams;  // the record names no parameters (the lines keep their own)
  };
  const TCase cases[] = {{"straights", "SSSS", false, false, false},
                         {"second record", "SSS", false, true, false},
                         {"an arc among straights", "SASS", false, false, false},
                         {"arcs alone", "AA", false, false, true},
                         {"with a nested group", "SS", true, false, false},
                         {"record without parameters", "SAS", false, true, true}};
  RegisterDrawingClasses();
  ScopedThrowingAssertions assertions;
  for (const TCase& c : cases) {
    // Every line's saved bytes: the group restoring at once, then each line by itself.
    std::vector<std::vector<std::uint8_t>> ends[2];
    for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
      CMachineDrawingContainer view(nullptr);
      std::vector<CGraphic*> lines;
      for (int k = 0; c.Members[k] != '\0'; ++k) {
        CGraphic* line = c.Members[k] == 'S'
                             ? static_cast<CGraphic*>(view.AddStraight(true, T2DPoint{1.0 * k, 0}, T2DPoint{1.0 * k + 0.5, 2}))
                             : view.AddArc(true, T2DPoint{1.0 * k, 5}, 0.4, 0.1, 2.0);
        line->SetHeight(1, 1.0 + k);
        line->DrawAttributes.Colour = 0x010101u * static_cast<unsigned>(k + 1);
        lines.push_back(line);
      }
      CGroup* group = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
      CGraphic* nested = view.AddStraight(true, T2DPoint{-3, -3}, T2DPoint{-1, -2});
      nested->SetHeight(1, 9.0);
      if (c.SubGroup) group->InsertGroup(view.NewGroupFromItems(&nested, 1));
      // The record as a line with other settings leaves it.
      CStraight* model = view.AddStraight(true, T2DPoint{7, 7}, T2DPoint{8, 9});
      model->SetHeight(1, 0.25);
      model->MachineType = 3;
      model->DrawAttributes.Colour = 0x123456;
      model->DrawAttributes.Width = 0.7;
      model->DrawAttributes.LineStyle = 2;
      TMachineSettingsRecord* record = model->SaveMachineSettings(c.Second, UndefinedHeight);
      ASSERT_NE(record, nullptr) << c.Name;
      if (c.NoRecordParams) record->Params.Clear();
      if (oneByOne == 0) {
        group->RestoreMachineSettings(c.Second);
      } else {
        for (CGraphic* line : lines) line->RestoreMachineSettings(c.Second);
      }
      for (int i = 0; i < view.GetGraphObjCount(); ++i) {
        TMemoryStream bytes;
        view.GetGraphObj(i)->SaveToStream(&bytes);
        ends[oneByOne].push_back(bytes.Bytes());
      }
      EXPECT_EQ(lines.front()->GetLineMachineTool(), 3) << c.Name;
      EXPECT_EQ(nested->GetHeightValue(), 9.0) << c.Name;
    }
    EXPECT_EQ(ends[0], ends[1]) << c.Name;
  }
}

TEST_F(GroupTest, GroupsEmptiedInBulkLeaveWhatTheirLinesLeavingOneByOneLeave) {
  struct TCase {
    const char* Name;
    bool SubGroup;   // the group holds a nested group as well, which stays
    bool Held;       // the group held its lists already
    bool Repeated;   // the group is named twice
  };
  const TCase cases[] = {{"lines alone", false, false, false},
                         {"with a nested group", true, false, false},
                         {"lists held before", false, true, false},
                         {"named twice", false, false, true}};
  for (const TCase& c : cases) {
    std::vector<CGraphic*> lines;
    for (int k = 0; k < 4; ++k) lines.push_back(Line(k, 0, k + 0.5, 1 + k));
    CGroup* group = Group({lines[0], lines[1], lines[2], lines[3]});
    CGroup* other = Group({Line(20, 20, 21, 22)});
    CGroup* nested = nullptr;
    if (c.SubGroup) {
      CGraphic* inner = Line(-5, -5, -4, -6);
      nested = view.NewGroupFromItems(&inner, 1);
      group->InsertGroup(nested);
    }
    group->ListsHeld = c.Held;
    std::vector<CGroup*> emptied{group};
    if (c.Repeated) emptied.push_back(group);
    {
      const CBulkGroupLeave leave(emptied);
      EXPECT_TRUE(group->ListsHeld) << c.Name;
      EXPECT_GT(group->UpdateLockCount, 0) << c.Name;
      EXPECT_EQ(other->UpdateLockCount, 0) << c.Name;
      EXPECT_EQ(leave.Members().Size(), 0u) << c.Name;
      for (CGraphic* line : lines) {
        line->InGroup = false;
        line->Group = nullptr;
      }
    }
    EXPECT_EQ(group->GetObjCount(), 0) << c.Name;
    EXPECT_EQ(group->GetGroupCount(), c.SubGroup ? 1 : 0) << c.Name;
    EXPECT_EQ(group->ListsHeld, c.Held) << c.Name;
    EXPECT_EQ(group->UpdateLockCount, 0) << c.Name;
    EXPECT_EQ(other->GetObjCount(), 1) << c.Name;
    if (c.SubGroup) {
      // The box is measured again on the end: the nested group's alone.
      EXPECT_EQ(group->MinX, nested->MinX) << c.Name;
      EXPECT_EQ(group->MaxY, nested->MaxY) << c.Name;
    }
    group->ListsHeld = false;
  }
}
