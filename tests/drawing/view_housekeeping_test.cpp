// Small operations of a view: reading selection records, drawing order, the outermost
// selectable item, tidying groups and clearing out invalid lines.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/straight.h"

namespace {

class ViewHousekeeping : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }
  CStraight* Line(double x) { return view.AddStraight(true, T2DPoint{x, 0}, T2DPoint{x + 1, 0}); }
  CGroup* Group(std::initializer_list<CGraphic*> items) {
    std::vector<CGraphic*> v(items);
    return view.NewGroupFromItems(v.data(), static_cast<int>(v.size()));
  }
  CDrawingContainer view{nullptr};
};

}  // namespace

TEST_F(ViewHousekeeping, SelectionRecordsReadWithNewOrKeptIdents) {
  CStraight* a = Line(0);
  CStraight* b = Line(2);
  CGroup* g = Group({a, b});
  TMemoryStream record;
  g->WriteItems(&record, false);

  // Into a view that already holds items: new idents, the group rebuilt around the copies.
  record.SetPosition(0);
  const std::int32_t nextGroup = view.NextGroupIdent;
  CDrawingPrim* inserted = view.InsertObjectsFromStream(&record);
  auto* wrapper = dynamic_cast<CGroup*>(inserted);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetItemsCount(), 2);
  EXPECT_EQ(view.GetGraphObjCount(), 4);
  EXPECT_NE(wrapper->GetItem(0), a);
  EXPECT_GT(wrapper->GetItem(0)->GetIdent(), b->GetIdent());
  EXPECT_EQ(view.NextGroupIdent, nextGroup + 1);

  // One primitive with kept idents into an empty view leaves the group counter alone.
  CDrawingContainer other(nullptr);
  TMemoryStream one;
  a->WriteItems(&one, false);
  one.SetPosition(0);
  const std::int32_t otherGroups = other.NextGroupIdent;
  TListT<CGraphic> prims;
  other.ReadObjects(&one, nullptr, false, &prims);
  ASSERT_EQ(prims.GetCount(), 1);
  EXPECT_EQ(prims[0]->GetIdent(), a->GetIdent());
  EXPECT_EQ(other.NextObjIdent, a->GetIdent() + 1);
  EXPECT_EQ(other.NextGroupIdent, otherGroups);
}

TEST_F(ViewHousekeeping, DrawingOrderAndOutermostSelectable) {
  CStraight* a = Line(0);
  CStraight* b = Line(1);
  CStraight* c = Line(2);
  CStraight* d = Line(3);
  CGroup* g = Group({a, b, c});
  view.SendToBack(g);
  EXPECT_EQ(view.GetGraphObj(0), c);
  EXPECT_EQ(view.GetGraphObj(1), b);
  EXPECT_EQ(view.GetGraphObj(2), a);
  view.BringToFront(g);
  EXPECT_EQ(view.GetGraphObj(0), d);
  EXPECT_EQ(view.GetGraphObj(3), c);

  CGroup* outer = Group({d});
  outer->InsertGroup(g);
  CDrawingPrim* item = a;
  EXPECT_TRUE(view.GetOutermostSelectable(item));
  EXPECT_EQ(item, outer);
  view.SelectItem(outer);
  view.SelectItem(Line(9));
  item = view.ftmpGroup.get();
  EXPECT_FALSE(view.GetOutermostSelectable(item));
  EXPECT_EQ(item, view.ftmpGroup.get());
}

// One-line groups nested in each other dissolve whichever of them was made first, and leave
// no empty group behind, in the view or in what it writes.
TEST_F(ViewHousekeeping, NestedOneLineGroupsDissolveWhicheverWasMadeFirst) {
  struct Case {
    const char* name;
    bool innerFirst;
    bool inOuterGroup;  // the nest sits in a group that holds another line as well
  } cases[] = {{"inner made first", true, false},
               {"outer made first", false, false},
               {"inner made first, inside a larger group", true, true},
               {"outer made first, inside a larger group", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDrawingContainer v(nullptr);
    CStraight* a = v.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 0});
    CStraight* b = v.AddStraight(true, T2DPoint{2, 0}, T2DPoint{3, 0});
    CGroup *inner = nullptr, *middle = nullptr, *outer = nullptr;
    CGraphic* one[1] = {a};
    if (c.innerFirst) {
      inner = v.NewGroupFromItems(one, 1);
      middle = v.NewGroupFromItems(nullptr, 0);
      outer = v.NewGroupFromItems(nullptr, 0);
    } else {
      outer = v.NewGroupFromItems(nullptr, 0);
      middle = v.NewGroupFromItems(nullptr, 0);
      inner = v.NewGroupFromItems(one, 1);
    }
    middle->InsertGroup(inner);
    outer->InsertGroup(middle);
    CGroup* larger = nullptr;
    if (c.inOuterGroup) {
      CGraphic* other[1] = {b};
      larger = v.NewGroupFromItems(other, 1);
      larger->InsertGroup(outer);
    }

    v.DissolveSingleItemGroups();
    if (c.inOuterGroup) {
      ASSERT_EQ(v.GetGroupObjCount(), 1);
      EXPECT_EQ(v.GetGroupObj(0), larger);
      EXPECT_EQ(a->GetGroup(), larger);
      EXPECT_EQ(larger->GetItemsCount(), 2);
      EXPECT_EQ(larger->GetNestedGroupCount(), 0);
    } else {
      EXPECT_EQ(v.GetGroupObjCount(), 0);
      EXPECT_EQ(a->GetGroup(), nullptr);
      EXPECT_FALSE(a->InGroup);
    }
    EXPECT_EQ(v.GetGraphObjCount(), 2);

    TMemoryStream stream;
    v.SaveViewToStream(&stream, false);
    stream.SetPosition(0);
    CDrawingContainer back(nullptr);
    back.LoadViewFromStream(&stream, nullptr);
    EXPECT_EQ(back.GetGroupObjCount(), c.inOuterGroup ? 1 : 0);
    for (CGroup* g : *back.GroupObjList) EXPECT_GT(g->GetItemsCount(), 0);
  }
}

TEST_F(ViewHousekeeping, SingleItemGroupsDissolveAndInvalidLinesGo) {
  CStraight* a = Line(0);
  CGroup* inner = Group({a});
  CGroup* outer = Group({Line(5)});
  outer->InsertGroup(inner);
  CGroup* lonely = Group({Line(7)});
  (void)lonely;
  view.DissolveSingleItemGroups();
  EXPECT_EQ(view.GetGroupObjCount(), 1);
  EXPECT_EQ(a->GetGroup(), outer);

  CStraight* tiny = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{0.0005, 0});
  const std::int32_t tinyId = tiny->GetIdent();
  const std::int32_t tinyGroupId = Group({tiny})->GetIdent();
  view.DeleteInvalidLines();
  EXPECT_EQ(view.FindObjByIdent(tinyId), nullptr);
  EXPECT_EQ(view.FindGroupByIdent(tinyGroupId), nullptr);
  EXPECT_EQ(view.GetGraphObjCount(), 3);
}

TEST_F(ViewHousekeeping, ManyLinesGoAtOnceAndStillOneByOneWhileUndoRecords) {
  std::vector<CGraphic*> lines;
  for (int i = 0; i < 6; ++i) lines.push_back(Line(i));
  CStraight* kept = Line(10);
  CGroup* group = Group({lines[4], lines[5]});
  // Nothing records: the lines leave the list in one pass, the others keep their order.
  view.DeleteGraphics({lines[0], lines[2], lines[3]});
  ASSERT_EQ(view.GetGraphObjCount(), 4);
  EXPECT_EQ(view.GetGraphObj(0), lines[1]);
  EXPECT_EQ(view.GetGraphObj(1), lines[4]);
  EXPECT_EQ(view.GetGraphObj(3), kept);
  // A group's contents go the same way.
  group->DeleteContents(true);
  EXPECT_EQ(view.GetGraphObjCount(), 2);
  EXPECT_TRUE(group->IsEmpty());
  view.DeleteGraphics({});
  // While undo records, each deletion is its own entry and comes back.
  view.UndoEnabled = true;
  view.UndoRecordObjAdded(kept, true);
  view.UndoRecordObjAdded(lines[1], false);
  view.StartUndoTransaction();
  view.DeleteGraphics({kept, lines[1]});
  EXPECT_EQ(view.GetGraphObjCount(), 0);
  view.Undo();
  view.Undo();
  EXPECT_EQ(view.GetGraphObjCount(), 2);
}

TEST_F(ViewHousekeeping, GroupedLinesGoAtOnceWhileUndoRecordsAndComeBackIntoTheirGroup) {
  std::vector<CGraphic*> lines;
  for (int i = 0; i < 5; ++i) lines.push_back(Line(3 * i));
  CGroup* group = Group({lines[0], lines[1], lines[2], lines[3], lines[4]});
  std::vector<std::int32_t> idents;
  for (CGraphic* line : lines) idents.push_back(line->GetIdent());
  view.UndoEnabled = true;
  view.UndoRecordGroupAdded(group, true);
  for (CGraphic* line : lines) view.UndoRecordObjAdded(line, false);
  view.StartUndoTransaction();
  // The first and the last go: the group keeps the middle three in order, its box shrinks.
  view.DeleteGraphics({lines[4], lines[0]});
  ASSERT_EQ(group->GetItemsCount(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(group->GetItem(k), lines[static_cast<std::size_t>(k) + 1]);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  group->GetBounds(minX, minY, maxX, maxY);
  EXPECT_DOUBLE_EQ(minX, 3);
  EXPECT_DOUBLE_EQ(maxX, 10);
  EXPECT_EQ(view.GetGraphObjCount(), 3);
  // Undo brings both back (each deletion its own step), members of the same group again.
  view.Undo();
  view.Undo();
  EXPECT_EQ(view.GetGraphObjCount(), 5);
  for (const std::int32_t ident : {idents[0], idents[4]}) {
    CGraphic* back = view.FindObjByIdent(ident);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetGroup(), view.FindGroupByIdent(group->GetIdent()));
  }
}
