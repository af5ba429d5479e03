// The view keeps its counts of visible lines and groups, its ident lookup and its ident counters
// current as items come and go: after every edit of a run of edits (drawing, grouping, auxiliary
// flags, deletions, undo and redo, renumbering, ungrouping, restacking, pasting, a stream load,
// clearing) they answer what a walk of the lists answers.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/straight.h"
#include "drawing/view_item_list.h"

namespace {

// What the lists say, walked one by one.
template <typename T, typename TList>
T* FirstOfIdent(const TList& list, std::int32_t ident) {
  // The first match in list order wins. That settles which item the view's lookup must return when
  // two share an ident.
  for (T* p : list)
    if (p != nullptr && p->GetIdent() == ident) return p;
  return nullptr;
}

// Recounts everything by walking the two lists and compares it with what the view and its indexes
// answer. The order of the checks matters: ByIdent() brings the whole ident order up to date, so
// the questions meant for an index with unsorted new entries have to come before it.
void ExpectAnswersMatchLists(CDrawingContainer& view, const std::string& step) {
  SCOPED_TRACE(step);
  int lines = 0, groups = 0;
  // These start values are also the answers expected for empty lists: -1 for lines, and one below
  // the first group ident for groups.
  std::int32_t highest = 0, highestLine = -1, highestGroup = kFirstGroupIdent - 1;
  for (CGraphic* p : *view.GraphObjList) {
    lines += p->Auxiliary ? 0 : 1;
    highest = std::max(highest, p->GetIdent());
    highestLine = std::max(highestLine, p->GetIdent());
    EXPECT_EQ(view.FindObjByIdent(p->GetIdent()), (FirstOfIdent<CGraphic>(*view.GraphObjList, p->GetIdent())));
    EXPECT_TRUE(view.Contains(p));
  }
  for (CGroup* g : *view.GroupObjList) {
    groups += g->Auxiliary ? 0 : 1;
    highest = std::max(highest, g->GetIdent());
    highestGroup = std::max(highestGroup, g->GetIdent());
    EXPECT_EQ(view.FindGroupByIdent(g->GetIdent()), (FirstOfIdent<CGroup>(*view.GroupObjList, g->GetIdent())));
    EXPECT_TRUE(view.Contains(g));
  }
  EXPECT_EQ(view.CountVisibleObjects(), lines);
  EXPECT_EQ(view.CountVisibleGroups(), groups);
  // The highest idents, asked before the walk of the ident order below.
  EXPECT_EQ(view.GraphObjList->GetIndex().HighestIdentIn(0, kMaxPrimitiveIdent), highestLine);
  EXPECT_EQ(view.GroupObjList->GetIndex().HighestIdentIn(kFirstGroupIdent, INT32_MAX), highestGroup);
  // The walks from an ident on, taken before anything walks the whole order (the newest
  // entries still on their own), go as the whole order goes from there, entry for entry.
  using TWalk = std::vector<const void*>;
  // Records the items VisitFrom passes, one walk for each starting ident, so that order and
  // repeats are compared as well as membership.
  auto walksFrom = [](const CViewItemIndex& index, const std::vector<std::int32_t>& idents) {
    std::vector<TWalk> walks;
    for (std::int32_t ident : idents) {
      walks.emplace_back();
      index.VisitFrom(ident, [&](CAbstractDrawingPrim* p) { walks.back().push_back(p); });
    }
    return walks;
  };
  // The reference for the walks above: all entries from the first one not below the ident up to
  // the end of the full order.
  auto wholeFrom = [](const CViewItemIndex& index, const std::vector<std::int32_t>& idents) {
    std::vector<TWalk> walks;
    for (std::int32_t ident : idents) {
      walks.emplace_back();
      for (auto it = index.ByIdent().lower_bound(ident); it != index.ByIdent().end(); ++it)
        walks.back().push_back(it->second);
    }
    return walks;
  };
  // The walks start below every ident, at 0, past the highest one, where nothing may be visited,
  // and at the ident of each item in either list.
  std::vector<std::int32_t> from = {INT32_MIN, 0, highest + 1};
  for (CGraphic* p : *view.GraphObjList) from.push_back(p->GetIdent());
  for (CGroup* g : *view.GroupObjList) from.push_back(g->GetIdent());
  // Both sets of walks are finished before wholeFrom first calls ByIdent(). Moved below it, they
  // would run over an order already sorted and no longer test the new entries.
  const std::vector<TWalk> lineWalks = walksFrom(view.GraphObjList->GetIndex(), from);
  const std::vector<TWalk> groupWalks = walksFrom(view.GroupObjList->GetIndex(), from);
  EXPECT_EQ(lineWalks, wholeFrom(view.GraphObjList->GetIndex(), from));
  EXPECT_EQ(groupWalks, wholeFrom(view.GroupObjList->GetIndex(), from));
  // The ident order holds the entries of the list, each once, and nothing else.
  auto entries = [](const auto& list) {
    // Sorting by ident and then by address makes the comparison independent of the order among
    // items that share an ident. An item listed twice has to appear twice on both sides.
    std::vector<std::pair<std::int32_t, const void*>> out;
    for (const auto* p : list) out.emplace_back(p->GetIdent(), p);
    std::sort(out.begin(), out.end());
    return out;
  };
  auto indexed = [](const CViewItemIndex& index) {
    std::vector<std::pair<std::int32_t, const void*>> out;
    for (const auto& [ident, p] : index.ByIdent()) out.emplace_back(ident, p);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(indexed(view.GraphObjList->GetIndex()), entries(*view.GraphObjList));
  EXPECT_EQ(indexed(view.GroupObjList->GetIndex()), entries(*view.GroupObjList));
  // The value is above the idents of both lists, so neither lookup may find anything.
  EXPECT_EQ(view.FindObjByIdent(highest + 1), nullptr);
  EXPECT_EQ(view.FindGroupByIdent(highest + 1), nullptr);
}

class ViewItemCountsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    // Undo has to be on from the start, because later edits take back deletions, a grouping and a
    // paste.
    view.UndoEnabled = true;
  }
  CStraight* Draw(double x) {
    CStraight* s = view.AddStraight(true, T2DPoint{x, 0}, T2DPoint{x, 10});
    // The test records the addition itself after calling the factory, so that the drawing can be
    // undone.
    view.UndoRecordObjAdded(s, true);
    return s;
  }
  CGroup* GroupOf(std::vector<CGraphic*> items) {
    view.StartUndoTransaction();
    CGroup* g = view.NewGroupFromItems(items.data(), static_cast<int>(items.size()));
    view.UndoRecordGroupAdded(g, false);
    return g;
  }
  // Takes a position in the list, not an ident. The same number can mean another line after any
  // edit that deletes or restacks.
  CGraphic* Line(int i) { return view.GetGraphObj(i); }

  CDrawingContainer view{nullptr};
};

}  // namespace

// All edits work on one view in the order given, and each builds on the lists and undo steps left
// by those before it. Adding or moving an edit changes what the later ones act on.
TEST_F(ViewItemCountsTest, CountsAndLookupsFollowEveryEdit) {
  // Set by one edit and deleted by a later one, so it has to outlive both lambdas.
  CGraphic* kept = nullptr;  // a line outside the view
  struct TEdit {
    const char* Name;
    std::function<void()> Apply;
  };
  const std::vector<TEdit> edits = {
      {"four lines drawn", [&] { for (int i = 0; i < 4; ++i) Draw(i * 20.0); }},
      {"two of them grouped", [&] { GroupOf({Line(0), Line(1)}); }},
      {"a line made auxiliary", [&] { Line(2)->Auxiliary = true; }},
      {"the group made auxiliary with its members", [&] { view.GetGroupObj(0)->SetAuxiliary(true); }},
      {"the group visible again", [&] { view.GetGroupObj(0)->Auxiliary = false; }},
      {"a line outside the view turned auxiliary",
       [&] {
         // Made without the add flag, so its auxiliary change and its deletion must leave the
         // view's counts alone.
         kept = view.AddStraight(false, T2DPoint{0, 0}, T2DPoint{1, 1});
         kept->Auxiliary = true;
       }},
      {"an outside line deleted", [&] { delete kept; }},
      {"a line deleted", [&] { view.DeleteItem(Line(3)); }},
      {"undo of the deletion", [&] { view.Undo(); }},
      {"redo of the deletion", [&] { view.Redo(); }},
      {"undo of the deletion and of the grouping", [&] { view.Undo(), view.Undo(); }},
      {"a line deleted directly", [&] { delete Line(view.GetGraphObjCount() - 1); }},
      {"three more lines, two deleted together",
       [&] {
         for (int i = 0; i < 3; ++i) Draw(100.0 + i);
         const int n = view.GetGraphObjCount();
         // The three new lines stand at n - 3 to n - 1. The first and the last go, and the middle
         // one stays.
         view.DeleteGraphics({Line(n - 1), Line(n - 3)});
       }},
      {"the first line and one in the middle deleted together, the others closing up",
       [&] {
         for (int i = 0; i < 4; ++i) Draw(200.0 + i);
         // Both positions are looked up before the call, so they refer to the list as it was
         // before either line left.
         view.DeleteGraphics({Line(view.GetGraphObjCount() / 2), Line(0)});
       }},
      {"lines drawn after gaps in the idents, some deleted one by one and some together",
       [&] {
         for (int i = 0; i < 6; ++i) {
           // The counter jumps by 3 before the first, third and fifth line. Starting at x, the six
           // idents are x+3, x+4, x+8, x+9, x+13 and x+14.
           view.NextObjIdent += i % 2 == 0 ? 3 : 0;
           Draw(250.0 + i);
         }
         const int n = view.GetGraphObjCount();
         view.DeleteItem(Line(n - 5));
         // n is still the count from before the single deletion, which took the second new line
         // and moved the later ones down by one. These positions therefore mean the sixth, fourth
         // and first new line, and the third and fifth remain.
         view.DeleteGraphics({Line(n - 2), Line(n - 4), Line(n - 6)});
       }},
      {"a line listed twice", [&] { view.GraphObjList->Add(Line(0)); }},
      {"and taken off once", [&] { view.GraphObjList->Delete(view.GetGraphObjCount() - 1); }},
      {"a line restacked to the back and to the end",
       [&] {
         view.RestackItem(Line(view.GetGraphObjCount() - 1), false);
         view.MoveToEnd(Line(0));
       }},
      {"renumbered", [&] { view.RenumberIdents(); }},
      {"a line's ident changed", [&] { Line(0)->SetIdent(view.NextObjIdent++); }},
      {"two lines with one ident", [&] { Line(1)->SetIdent(Line(0)->GetIdent()); }},
      {"a line before them deleted with a later one while they share the ident",
       [&] {
         Draw(300.0);
         Draw(301.0);
         // The first two lines share an ident since the previous edit. Moving the front line to
         // the end twice puts that pair behind the two lines just drawn, which are then at n - 4
         // and n - 3.
         view.MoveToEnd(Line(0));
         view.MoveToEnd(Line(0));
         const int n = view.GetGraphObjCount();
         view.DeleteGraphics({Line(n - 4), Line(n - 3)});
       }},
      {"grouped and ungrouped",
       [&] {
         CGroup* g = GroupOf({Line(0), Line(1)});
         // The selection is emptied first so that ungrouping acts on this group alone.
         view.ClearSelection();
         view.SelectItem(g);
         view.UnGroupPersistentGroup(false);
       }},
      {"the lines grouped again and the group deleted",
       [&] {
         CGroup* g = GroupOf({Line(0), Line(1)});
         view.DeleteItem(g);
       }},
      {"a copy pasted",
       [&] {
         GroupOf({Line(0), Line(1)});
         TMemoryStream stream;
         view.SaveViewToStream(&stream, false);
         CDrawingContainer source(nullptr);
         stream.SetPosition(0);
         source.LoadViewFromStream(&stream, nullptr);
         // A loaded view has to pass the same checks as an edited one, and must not count as
         // modified.
         ExpectAnswersMatchLists(source, "the loaded copy");
         EXPECT_FALSE(source.IsModified());
         TMemoryStream record;
         // The record is put together by hand: the number of lines, an int32 zero, two double
         // zeros, then for each line its component entry followed by its data.
         record.WriteValue<std::int32_t>(source.GetGraphObjCount());
         record.WriteValue<std::int32_t>(0);
         record.WriteValue<double>(0.0);
         record.WriteValue<double>(0.0);
         for (CGraphic* p : *source.GraphObjList) {
           WriteComponent(record, *p);
           p->SaveToStream(&record);
         }
         record.SetPosition(0);
         view.InsertObjectsFromStream(&record, true, true);
       }},
      {"undo of the paste", [&] { view.Undo(); }},
      {"two hundred lines drawn and most of them deleted out of order, in one go and one by one",
       [&] {
         // Positions from here on belong to the new lines, so the deletions below leave the older
         // ones alone.
         const int before = view.GetGraphObjCount();
         for (int i = 0; i < 200; ++i) Draw(400.0 + i);
         std::vector<CGraphic*> batch;
         for (int i = 0; i < 200; i += 3) batch.push_back(Line(before + i));
         view.DeleteGraphics(batch);
         // The batch took 67 of the 200 lines, leaving 133. Steps of 37, wrapped to the number
         // still there, reach them out of order: offsets 0, 37, 74, 111, then 148 % 129 = 19. The
         // last round still finds 14, so the divisor never gets to zero, and 13 lines remain.
         for (int k = 0; k < 120; ++k) view.DeleteItem(Line(before + (k * 37) % (view.GetGraphObjCount() - before)));
       }},
      {"a line in the middle deleted and one drawn, both undone: the line is back below newer ones",
       [&] {
         view.DeleteItem(Line(view.GetGraphObjCount() / 2));
         Draw(700.0);
         // The first undo takes back the drawing, the second the deletion.
         view.Undo();
         view.Undo();
       }},
      {"cleared", [&] { view.ClearAll(); }},
  };
  for (const TEdit& edit : edits) {
    // Checked after each edit, so a failure carries the name of the edit that caused it.
    edit.Apply();
    ExpectAnswersMatchLists(view, edit.Name);
  }
  EXPECT_EQ(view.CountVisibleObjects(), 0);
}

TEST_F(ViewItemCountsTest, ModifiedFlagSeesAuxiliaryChangesOutsideTheHistory) {
  Draw(0);
  CStraight* b = Draw(10);
  view.SetUnmodified();
  b->Auxiliary = true;  // no undo step: only the count tells
  EXPECT_TRUE(view.IsModified());
  // The flag follows the present state and does not stick: with the old count back, the view is
  // unmodified again.
  b->Auxiliary = false;
  EXPECT_FALSE(view.IsModified());
}

TEST_F(ViewItemCountsTest, CountersGoBackBelowTheHighestIdentLeft) {
  for (int i = 0; i < 3; ++i) Draw(i * 10.0);
  const std::int32_t lines = view.NextObjIdent, groups = view.NextGroupIdent;
  {
    // The counters are set back when this object goes out of scope, so the expectations have to
    // stand after the closing brace.
    CKeepIdentCounters keep(&view);
    for (int i = 0; i < 5; ++i) view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 1});
    view.AddGroupObj(view.NewGroup(true));
    view.AddGroupObj(view.NewGroup(true));
    // The group made last and the third new line stay; the rest go.
    view.DeleteItem(view.GetGroupObj(0));
    // The new lines hold positions 3 to 7 with idents from lines to lines + 4. Only position 5
    // stays, with ident lines + 2, so the counter returns to lines + 3. The remaining group has
    // ident groups + 1, which keeps its counter at groups + 2.
    view.DeleteGraphics({Line(7), Line(6), Line(4), Line(3)});
  }
  EXPECT_EQ(view.NextObjIdent, lines + 3);
  EXPECT_EQ(view.NextGroupIdent, groups + 2);
}

// Lines deleted together leave the list in order and the counts and lookups right, whether they
// are the newest lines or spread over the list, given in list order or not, few among many, some
// of them auxiliary, whether the older lines were already sorted into the ident order, and when
// two lines share an ident.
TEST_F(ViewItemCountsTest, LinesDeletedTogetherLeaveTheRestInOrder) {
  struct TCase {
    const char* Name;
    int Settled;  // lines drawn before the whole ident order was walked
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    bool (*Deleted)(int i);
    bool Reversed;  // given newest first
    bool SharedIdent;  // line 200 takes the ident of line 201
  };
  const TCase cases[] = {
      {"the newest half, in list order", 0, [](int i) { return i >= 150; }, false, false},
      {"every third, newest first", 0, [](int i) { return i % 3 == 0; }, true, false},
      {"every other, older ones settled", 100, [](int i) { return i % 2 == 1; }, false, false},
      {"a few of many", 0, [](int i) { return i == 7 || i == 123 || i == 250; }, true, false},
      {"all of them", 40, [](int) { return true; }, false, false},
      {"every other, two lines of one ident", 0, [](int i) { return i % 2 == 0; }, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CDrawingContainer fresh(nullptr);
    std::vector<CGraphic*> lines, gone, kept;
    for (int i = 0; i < 300; ++i) {
      // Called only for its effect: the lines drawn so far are sorted into the ident order, while
      // those drawn later stay new entries. With Settled at 0 this never happens.
      if (i == c.Settled && i > 0) fresh.GraphObjList->GetIndex().ByIdent();
      lines.push_back(fresh.AddStraight(true, T2DPoint{1.0 * i, 0}, T2DPoint{1.0 * i, 5}));
      // Every fifth line does not count as visible, so subtracting the size of the batch from the
      // visible count would give a wrong result.
      if (i % 5 == 0) lines.back()->Auxiliary = true;
    }
    if (c.SharedIdent) lines[200]->SetIdent(lines[201]->GetIdent());
    // Both vectors are filled in list order, so kept is exactly the order expected afterwards.
    // Only gone is reversed, since the order of the request must not matter.
    for (int i = 0; i < 300; ++i) (c.Deleted(i) ? gone : kept).push_back(lines[static_cast<std::size_t>(i)]);
    if (c.Reversed) std::reverse(gone.begin(), gone.end());
    fresh.DeleteGraphics(gone);
    EXPECT_EQ(std::vector<CGraphic*>(fresh.GraphObjList->begin(), fresh.GraphObjList->end()), kept);
    ExpectAnswersMatchLists(fresh, c.Name);
    // New lines go on after the gap as before.
    fresh.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 1});
    ExpectAnswersMatchLists(fresh, std::string(c.Name) + ", then one more");
  }
}
