// A run of toolpath builds (CToolpathBuildPass): the builds in it leave the view exactly as
// builds outside one do (the same lines, groups and ident counters), also when the view's
// idents are out of order or a build moves an older line, where the pass falls back to the
// whole-view work. A wall built again within a pass, from the loops kept of its first build or
// afresh where its inputs changed, is line for line the wall built outside one.
#include "toolpaths/toolpath_build_scope.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "millops/support/mill_view.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/volume_toolpath.h"
#include "toolpaths/wall_toolpath.h"

namespace {

class ToolpathBuildPass : public MillViewTest {
protected:
  struct TAfter {
    TViewState State;
    std::int32_t NextObj = 0;
    std::int32_t NextGroup = 0;
    std::vector<std::int32_t> Idents;  // of every line and group left, in the lists' order
    bool operator==(const TAfter&) const = default;
  };

  // Deletes a toolpath as a zone does: no edit of the design, not recorded.
  void Drop(CDrawingPrim* toolpath) {
    const bool modified = view.IsModified();
    view.UndoSuspended = true;
    view.DeleteItem(toolpath);
    view.UndoSuspended = false;
    if (!modified) view.SetUnmodified();
  }

  // A plate with a pocket and an island, the builds run one after the other (each result
  // deleted again, as the planning's measuring does), once without a pass and once inside one.
  TAfter Run(bool pass, const std::function<void(CGroup* plate, CGroup* pocket, CCircle* island)>& spoil) {
    view.ClearAll();
    CGroup* plate = Rect(-100, -100, 100, 100, 10);
    CGroup* pocket = Rect(-60, -40, 60, 40, 4);
    CCircle* island = Circle(0, 0, 10, 8);
    spoil(plate, pocket, island);
    view.SetUnmodified();
    std::optional<CToolpathBuildPass> run;
    if (pass) run.emplace(&view);
    for (int i = 0; i < 3; ++i) {
      CDrawingPrim* volume =
          BuildVolumeToolpath(&view, pocket, plate, 0.5, 10, 4, kToolpathWorkColor, kToolpathSlewColor, true, nullptr, true);
      EXPECT_NE(volume, nullptr);
      if (volume != nullptr) Drop(volume);
      CDrawingPrim* wall = BuildWallToolpath(&view, pocket, plate, true, 5, 10, kToolpathWorkColor, kToolpathSlewColor,
                                             true, false, nullptr, true, 5);
      EXPECT_NE(wall, nullptr);
      // The last wall stays, as a zone's toolpath does.
      if (wall != nullptr && i < 2) Drop(wall);
    }
    TAfter after;
    after.State = StateApartFrom(nullptr);
    after.NextObj = view.NextObjIdent;
    after.NextGroup = view.NextGroupIdent;
    for (int i = 0; i < view.GetGraphObjCount(); ++i) after.Idents.push_back(view.GetGraphObj(i)->GetIdent());
    for (int i = 0; i < view.GetGroupObjCount(); ++i) after.Idents.push_back(view.GetGroupObj(i)->GetIdent());
    EXPECT_FALSE(view.IsModified()) << "toolpaths are no edit of the design";
    return after;
  }
};

TEST_F(ToolpathBuildPass, BuildsInAPassLeaveTheViewAsBuildsOutsideOne) {
  struct TCase {
    std::string Name;
    std::function<void(CGroup*, CGroup*, CCircle*)> Spoil;
  };
  const TCase cases[] = {
      {"a view in order", [](CGroup*, CGroup*, CCircle*) {}},
      // Counters below a line's ident (as a careless load could leave them): the pass must not
      // trust the view and every build walks it as before.
      {"a line above the counter",
       [this](CGroup*, CGroup*, CCircle*) {
         CGraphic* far = view.AddStraight(true, T2DPoint{200, 200}, T2DPoint{210, 200});
         view.NextObjIdent = far->GetIdent();
       }},
      // Lines of the view deleted between the builds leave gaps below the counters.
      {"older lines deleted between builds",
       [this](CGroup*, CGroup*, CCircle*) {
         CGraphic* a = view.AddStraight(true, T2DPoint{200, 200}, T2DPoint{210, 200});
         view.AddStraight(true, T2DPoint{200, 210}, T2DPoint{210, 210});
         view.DeleteItem(a);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TAfter plain = Run(false, c.Spoil);
    const TAfter inPass = Run(true, c.Spoil);
    EXPECT_EQ(inPass.NextObj, plain.NextObj);
    EXPECT_EQ(inPass.NextGroup, plain.NextGroup);
    EXPECT_EQ(inPass.Idents, plain.Idents);
    EXPECT_TRUE(inPass == plain);
  }
}

// Every move of a toolpath exactly: its kind, ident, place, shape, colour, width and direction.
std::vector<std::string> Exactly(CDrawingPrim* toolpath) {
  std::vector<std::string> moves;
  if (toolpath == nullptr) return moves;
  for (int i = 0; i < toolpath->GetItemsCount(); ++i) {
    auto* move = dynamic_cast<CGraphic*>(toolpath->GetItem(i));
    if (move == nullptr) continue;
    double a = 0, b = 0, c = 0;
    if (const auto* straight = dynamic_cast<CStraight*>(move)) {
      a = straight->DeltaX;
      b = straight->DeltaY;
    } else if (const auto* arc = dynamic_cast<CArc*>(move)) {
      a = arc->Radius;
      b = arc->StartAngle;
      c = arc->DeltaAngle;
    }
    char text[400];
    std::snprintf(text, sizeof text, "%s %d %a %a %a %a %a %a %a %x %a %d", typeid(*move).name(),
                  static_cast<int>(move->GetIdent()), static_cast<double>(move->PositionX),
                  static_cast<double>(move->PositionY), a, b, c, static_cast<double>(move->CentreOffsetX),
                  static_cast<double>(move->CentreOffsetY), static_cast<unsigned>(move->DrawAttributes.Colour),
                  static_cast<double>(move->DrawAttributes.Width),
                  move->Reversed ? 1 : 0);
    moves.push_back(text);
  }
  return moves;
}

TEST_F(ToolpathBuildPass, AWallBuiltAgainInAPassIsTheWallBuiltAfresh) {
  // What comes between a pocket's first wall and its second: the region and the offset of the
  // second.
  struct TCase {
    std::string Name;
    std::function<CDrawingPrim*(CGroup* pocket, double& offset)> Between;
  };
  const TCase cases[] = {
      {"the same pocket and offset", [](CGroup* pocket, double&) { return pocket; }},
      {"another offset", [](CGroup* pocket, double& offset) {
         offset = 4;
         return pocket;
       }},
      {"the pocket drawn again larger",
       [this](CGroup* pocket, double&) {
         view.DeleteRegionGroup(pocket);
         return Rect(-70, -40, 60, 40, 4);
       }},
      // An island inside the pocket, round which the tool runs outside.
      {"another region, the same lines as the pocket's island",
       [this](CGroup*, double& offset) {
         offset = 2;
         return Circle(0, 0, 10, 8);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    struct TWall {
      std::vector<std::string> Moves;
      std::int32_t NextObj = 0, NextGroup = 0;
      int Lines = 0, Groups = 0;
    };
    const auto run = [&](bool pass) {
      view.ClearAll();
      Rect(-100, -100, 100, 100, 10);
      CGroup* pocket = Rect(-60, -40, 60, 40, 4);
      Circle(0, 0, 10, 8);
      view.SetUnmodified();
      std::optional<CToolpathBuildPass> run;
      if (pass) run.emplace(&view);
      const auto wall = [this](CDrawingPrim* region, double offset) {
        const bool inside = region->GetItemsCount() != 1;
        return BuildWallToolpath(&view, region, nullptr, inside, offset, 10, kToolpathWorkColor, kToolpathSlewColor,
                                 true, false, nullptr, true, 0);
      };
      double offset = 5;
      if (CDrawingPrim* first = wall(pocket, offset)) Drop(first);
      CDrawingPrim* region = c.Between(pocket, offset);
      TWall made;
      made.Moves = Exactly(wall(region, offset));
      made.NextObj = view.NextObjIdent;
      made.NextGroup = view.NextGroupIdent;
      made.Lines = view.GetGraphObjCount();
      made.Groups = view.GetGroupObjCount();
      return made;
    };
    const TWall plain = run(false), inPass = run(true);
    EXPECT_FALSE(plain.Moves.empty());
    EXPECT_EQ(inPass.Moves, plain.Moves);
    EXPECT_EQ(inPass.NextObj, plain.NextObj);
    EXPECT_EQ(inPass.NextGroup, plain.NextGroup);
    EXPECT_EQ(inPass.Lines, plain.Lines);
    EXPECT_EQ(inPass.Groups, plain.Groups);
  }
}

TEST_F(ToolpathBuildPass, AScopeThatFindsAnOlderLineMovedSweepsTheWholeView) {
  // A build that takes an older line out of the list and puts it back behind its own lines: the
  // new lines before it are no longer at the end, and only the whole-view sweep finds them.
  for (bool pass : {false, true}) {
    SCOPED_TRACE(pass ? "in a pass" : "without a pass");
    view.ClearAll();
    CGraphic* old = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
    view.AddStraight(true, T2DPoint{0, 10}, T2DPoint{10, 10});
    std::optional<CToolpathBuildPass> run;
    if (pass) run.emplace(&view);
    const int lines = view.GetGraphObjCount();
    const std::int32_t next = view.NextObjIdent;
    CGraphic* kept = nullptr;
    {
      CToolpathBuildScope scope(&view);
      view.AddStraight(true, T2DPoint{0, 20}, T2DPoint{10, 20});
      kept = view.AddStraight(true, T2DPoint{0, 30}, T2DPoint{10, 30});
      view.GraphObjList->Remove(old);
      view.GraphObjList->Add(old);
      scope.Keep(kept);
    }
    EXPECT_EQ(view.GetGraphObjCount(), lines + 1) << "the scratch line goes, the kept one stays";
    EXPECT_EQ(view.GraphObjList->IndexOf(kept) >= 0, true);
    EXPECT_EQ(view.NextObjIdent, kept->GetIdent() + 1);
    EXPECT_GE(view.NextObjIdent, next);
  }
}

}  // namespace
