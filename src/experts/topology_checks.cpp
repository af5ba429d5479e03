// The line topology checks of the common machine expert: something is drawn, the outlines close
// and neither cross, overlap, cover nor touch themselves or each other, groups are sound, and the
// nesting of outlines suits the machine. Some offer to repair the design.
#include <memory>

#include "drawing/graphic.h"
#include "drawing/group.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_group.h"
#include "drawing/mill_line_params.h"
#include "drawing/view_editor.h"
#include "editor/editor_types.h"
#include "experts/common_expert.h"
#include "foundation/assertion.h"
#include "machines/machine_owner.h"

namespace {

constexpr const char* kNoLines = "Error: Design must include at least one line.";
constexpr const char* kNoEnclosingOuterLine = "Error: Design must include an outer line that encloses all other lines.";
constexpr const char* kLinesInsideLinesInsideLines =
    "Error: Lines inside lines inside lines are not allowed.\nThe outermost line defines the shape of your part.";
constexpr const char* kLineInsideInnerLine = "Error: Line found inside inner line.\nPlease revise the design.";
constexpr const char* kOverlappingMembers =
    "Error: Selected line includes two lines on top of each other.\nPlease revise the design.";
constexpr const char* kThreeLinesAtPoint =
    "Error: Selected group has three or more lines meeting at one point.\nPlease revise the design by making only "
    "closed line groups that do not intersect. Construct shapes that intersect by having some of the line segments "
    "of the two line groups overlap (but not intersect).";
constexpr const char* kSingleItemGroup = "Error: The selected group contains only one item.\nPlease ungroup.";
// This text and the two after it serve twice, as the message of the error and as the question
// AskUser puts, so each must stay a question that a yes accepts.
constexpr const char* kMultipleContours = "Selected primitives define multiple contours.\nCorrect automatically?";
constexpr const char* kMultipleMachines =
    "Multiple machines applied to one line are not permitted.\nWould you like to automatically assign a single "
    "machine for the line?";
constexpr const char* kMillSettingsDiffer =
    "Settings for selected lines are not all the same. Set all to match one of the lines? If not, choose Line | "
    "Machine and review or adjust settings manually.";
constexpr const char* kCoveringLine = "Error: The selected line directly covers another line.\nPlease revise the design.";
constexpr const char* kTIntersection =
    "Error: Lines in the form of a T intersection are not permitted.\nPlease revise the design.";
constexpr const char* kGroupCrossesItself =
    "Error: Selected line crosses itself.\nConsider fixing by ungrouping it and using the Tools | Intersect command.";
constexpr const char* kLineCrossesItself =
    "Error: Selected line crosses itself.\nConsider fixing by using the Tools | Intersect command.";
constexpr const char* kSingleLinesIntersect =
    "Error: Selected lines intersect. If the problem is not visible, zoom in for a close view.\nPlease choose Tools | "
    "Intersect and delete redundant lines segments.";
// Tools | Intersect divides both outlines where they cross, into regions that no longer do.
constexpr const char* kGroupsIntersect =
    "Error: Selected lines intersect. If the problem is not visible, zoom in for a close view.\nPlease revise the "
    "design, or select both lines and choose Tools | Intersect to divide them where they cross.";
constexpr const char* kOpenLine =
    "Error: The indicated line is open.\nPlease remove or draw a line from the end to the beginning. \nTip: For the "
    "lines that don't meet, consider extending the lines till they cross; applying the intersect command; and "
    "deleting the extra line segments.";

using TItemList = std::unique_ptr<TListT<CDrawingPrim>>;

// Bounds read once per item, so that the pair loops can compare four numbers before they call the
// costlier geometry.
struct TBox {
  double MinX, MinY, MaxX, MaxY;
};

TBox BoxOf(CDrawingPrim* item) {
  TBox box{};
  item->GetBounds(box.MinX, box.MinY, box.MaxX, box.MaxY);
  return box;
}

// Boxes apart by more than the tolerance cannot share a point.
bool BoxesMeet(const TBox& a, const TBox& b, double tolerance = 1e-6) {
  // The tolerance keeps outlines that just touch: with a.MaxX = 10, a box starting at 10.0000005
  // still meets it, one starting at 10.00001 does not.
  return a.MinX <= b.MaxX + tolerance && b.MinX <= a.MaxX + tolerance && a.MinY <= b.MaxY + tolerance &&
         b.MinY <= a.MaxY + tolerance;
}

std::vector<CDrawingPrim*> MembersOf(CDrawingPrim* item) {
  std::vector<CDrawingPrim*> members;
  const int count = item->GetItemsCount();
  members.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) members.push_back(item->GetItem(i));
  return members;
}

// Each axis is compared on its own, so a point off by almost the tolerance in both x and y still
// counts as near.
bool NearPoint(double x, double y, const T2DPoint& p) {
  return std::fabs(x - p.x) <= kChainPointTolerance && std::fabs(y - p.y) <= kChainPointTolerance;
}

}  // namespace

// ---------------------------------------------------------------- design-wide checks

bool CExpert::CheckAtLeastOneLine() {
  if (FWorkingView->IsEmpty()) ReportError(kNoLines);
  return !HasError();
}

// Passes when there is no region or just one. With more, every accepted region except the
// outermost is added to the error first, and one message then covers them all. With an outer line
// A holding B and C, B and C are marked and A is not.
bool CExpert::CheckSingleOuterLine() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  const std::uint8_t type = OwnType();
  if (FWorkingView->GetRegionCount(type) == 0) return true;
  CDrawingPrim* outer = FWorkingView->GetOutermostRegion(type);
  // Outlines without a common outer line are that error, not an internal one.
  if (outer == nullptr) return CheckOuterLineEnclosesAll();
  if (FWorkingView->GetRegionCount(type) > 1) {
    // Stays false when none of the further regions is accepted by this expert; the check then
    // passes.
    bool any = false;
    for (CDrawingPrim* region : AcceptedRegions()) {
      if (region == outer) continue;
      AddErrorPrimitive(region);
      any = true;
    }
    if (any) {
      AnsiString text;
      GetInnerLinesMessage(text);
      ReportError(text);
    }
  }
  return !HasError();
}

// Climbs from each region to the outline that nothing encloses and requires all of them to end at
// the same one. If A holds B, B holds C, and D lies apart, then C climbs to A while D is its own
// root, so D is reported. The first stray root ends the search.
bool CExpert::CheckOuterLineEnclosesAll() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  CDrawingPrim* firstRoot = nullptr;
  for (CDrawingPrim* region : AcceptedRegions()) {
    CDrawingPrim* root = region;
    while (CDrawingPrim* outer = FWorkingView->GetOuterRegionOf(root)) root = outer;
    if (firstRoot == nullptr) {
      firstRoot = root;
    } else if (root != firstRoot) {
      ReportError(kNoEnclosingOuterLine, root);
      break;
    }
  }
  return !HasError();
}

// Looks for a third level: a region inside the outermost line that itself has a region inside. The
// error marks the outermost line instead of the deepest one, in keeping with its text, and is
// reported once however many such regions exist. A design without an outermost region passes.
bool CExpert::CheckNestingDepth() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  CDrawingPrim* outermost = FWorkingView->GetDesignOutermostRegion();
  if (outermost == nullptr) return true;
  TItemList inside(FWorkingView->GetInnerRegions(OwnType(), outermost));
  if (inside != nullptr && inside->GetCount() > 1) {
    for (CDrawingPrim* region : *inside)
      if (FWorkingView->GetInnerRegionOfAny(region) != nullptr) {
        ReportError(kLinesInsideLinesInsideLines, outermost);
        break;
      }
  }
  return !HasError();
}

// Finds the middle one of three nested outlines and marks the one inside it. With A around B
// around C, A is skipped because nothing encloses it; B has both an outer and an inner region, so
// C is reported.
bool CExpert::CheckLinesInsideInnerLines() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  for (CDrawingPrim* region : AcceptedRegions()) {
    if (FWorkingView->GetOuterRegionOf(region) == nullptr) continue;
    if (CDrawingPrim* inner = FWorkingView->GetInnerRegionOf(region)) {
      ReportError(kLineInsideInnerLine, inner);
      break;
    }
  }
  return !HasError();
}

// ---------------------------------------------------------------- per-view checks

bool CExpert::CheckOverlappingMembers() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  for (CDrawingPrim* region : AcceptedRegions()) {
    const std::vector<CDrawingPrim*> members = MembersOf(region);
    if (members.size() < 2) continue;
    std::vector<TBox> boxes;
    boxes.reserve(members.size());
    for (CDrawingPrim* member : members) boxes.push_back(BoxOf(member));
    // Each pair is tried once, so 4 members give 6 pairs. The first overlap ends the check, and
    // its point is the one marked.
    for (std::size_t j = 0; j < members.size(); ++j)
      for (std::size_t k = j + 1; k < members.size(); ++k) {
        if (!BoxesMeet(boxes[j], boxes[k])) continue;
        T2DPoint point;
        if (PrimitivesOverlap(members[j], members[k], point)) {
          ReportErrorAtPoint(kOverlappingMembers, region, point.x, point.y);
          return false;
        }
      }
  }
  return !HasError();
}

// Counts, for both ends of each member, how many other members end there. In a closed triangle
// each end meets one other, so both counts stay at 1. A fourth line drawn from a corner raises the
// count there to 2, which makes three lines at one point. The search stops at that moment; should
// both ends reach 2 together, the first end is marked.
bool CExpert::CheckThreeLinesAtPoint() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  struct TEnds {
    bool Valid = false;
    T2DPoint End[2];
  };
  for (CDrawingPrim* region : AcceptedRegions()) {
    if (dynamic_cast<CGroup*>(region) == nullptr) continue;
    // The ends are read once: an outline may have a thousand members.
    const std::vector<CDrawingPrim*> members = MembersOf(region);
    std::vector<TEnds> ends(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      auto* line = dynamic_cast<CGraphic*>(members[i]);
      // A member that is no CGraphic, or that yields no end point, stays invalid: it is neither
      // examined nor counted as a neighbour.
      ends[i].Valid = line != nullptr && GetPrimEndPointForSequence(line, 0, ends[i].End[0].x, ends[i].End[0].y) &&
                      GetPrimEndPointForSequence(line, 1, ends[i].End[1].x, ends[i].End[1].y);
    }
    auto hasEndAt = [&](std::size_t b, const T2DPoint& p) {
      // A member with both ends at the point counts once, not twice.
      return ends[b].Valid && (NearPoint(ends[b].End[0].x, ends[b].End[0].y, p) ||
                               NearPoint(ends[b].End[1].x, ends[b].End[1].y, p));
    };
    for (std::size_t a = 0; a < members.size(); ++a) {
      if (!ends[a].Valid) continue;
      int k0 = 0, k1 = 0;
      for (std::size_t b = 0; b < members.size(); ++b) {
        if (b == a) continue;
        if (hasEndAt(b, ends[a].End[0])) ++k0;
        if (hasEndAt(b, ends[a].End[1])) ++k1;
        if (k0 > 1 || k1 > 1) {
          const T2DPoint& at = k0 >= 2 ? ends[a].End[0] : ends[a].End[1];
          ReportErrorAtPoint(kThreeLinesAtPoint, region, at.x, at.y);
          return false;
        }
      }
    }
  }
  return !HasError();
}

// Repairs must change the design, so an item of the working copy is traced back to its origin; an
// item without an origin stands for itself. Callers may pass only an item that resolves to a
// group, as the assertions demand.
CGroup* CExpert::RealGroupOf(CDrawingPrim* item) {
  CDrawingPrim* real = FUseWorkingCopy && FDesignView != nullptr ? FDesignView->GetCopyPrimOrigin(item) : item;
  if (real == nullptr) real = item;
  ZASSERT_TEXT(real != nullptr, "RealGroup != NULL");
  auto* group = dynamic_cast<CGroup*>(real);
  ZASSERT_TEXT(group != nullptr, "REGION_IS_GROUP( RealGroup )");
  return group;
}

namespace {

// Gives every member the first member's height, machine and parameters, as one undo step of the
// group's view.
bool MatchMembersToFirst(CGroup* group) {
  auto* machineGroup = dynamic_cast<CMachineGroup*>(group);
  if (machineGroup == nullptr || machineGroup->GetItemsCount() < 2) return false;
  auto* view = dynamic_cast<CDrawingContainer*>(group->GetParent());
  // The undo step has to open before the members change, or the former settings would not be in
  // it. A group whose parent is no drawing container is changed without an undo step.
  if (view != nullptr) view->UndoBeginModify(group, nullptr);
  machineGroup->UnifyMachineData();
  if (view != nullptr) {
    view->UndoEndModify(false, true);
    view->DrawingChanged();
    // The lines may have changed machine, and with it their colour.
    if (CViewEditor* editor = view->GetEditor()) editor->Invalidate();
  }
  return true;
}

bool MillSettingsAgree(CDrawingPrim* a, CDrawingPrim* b) {
  if (a->GetHeightMode() != b->GetHeightMode()) return false;
  // Heights of 0.5 and 0.50005 agree; 0.5 and 0.5002 do not.
  if (std::fabs(a->GetHeightValue() - b->GetHeightValue()) > 0.0001) return false;
  IMillLineParams* first = MillParamsOf(a->GetMachineParams());
  IMillLineParams* second = MillParamsOf(b->GetMachineParams());
  // Two lines without mill parameters agree; if just one has them, they differ.
  if (first == nullptr || second == nullptr) return first == second;
  const TMillEdgeParams& edge = second->NearEdge();
  return first->NearEdge().Equals(edge.NearEdgeShape, edge.NearEdgeSize, edge.ChamferAngle, edge.FarEdgeShape,
                                  edge.FarEdgeRadius, edge.SideWallAngle, edge.Grooves, edge.WallFlag);
}

}  // namespace

// Compares the machines first, then the mill settings, and offers a repair for either difference.
// A refusal sets stop, which the caller must pass in as false. An accepted repair goes on to the
// next test, which reads the lines again in their corrected state.
bool CExpert::CheckPairSettings(CDrawingPrim* group, CDrawingPrim* a, CDrawingPrim* b, bool& stop) {
  if (a->GetLineMachineTool() != b->GetLineMachineTool()) {
    ReportError(kMultipleMachines, group);
    // Shown without asking, so that the lines are selected on screen while AskUser puts the
    // question.
    GetExpertError()->Show(false);
    if (AskUser(kMultipleMachines) != kAnswerYes) {
      SetCorrectionDeclined();
      stop = true;
      return false;
    }
    CGroup* real = RealGroupOf(group);
    CorrectOnMainThread([&] {
      // Matching comes first: only then can a machine have lost its last line and be removed as
      // unused.
      MatchMembersToFirst(real);
      FMachineTool->GetOwner().RemoveUnusedMachines();
    });
    FinishCorrection(true);
  }
  if (a->GetLineMachineTool() == mttMill && b->GetLineMachineTool() == mttMill && !MillSettingsAgree(a, b)) {
    ReportError(kMillSettingsDiffer, group);
    GetExpertError()->Show(false);
    if (AskUser(kMillSettingsDiffer) != kAnswerYes) {
      SetCorrectionDeclined();
      stop = true;
      return false;
    }
    CGroup* real = RealGroupOf(group);
    CorrectOnMainThread([&] { MatchMembersToFirst(real); });
    FinishCorrection(true);
  }
  return true;
}

// Takes each accepted top-level item through three tests: a group with a single item, an item made
// of several contours, and members with differing machines or mill settings. The last two can
// change the design, and the first failure or refusal ends the check for the remaining items too.
bool CExpert::CheckGroupConsistency() {
  TItemList items(FWorkingView->GetTopLevelItemsOfMachine(OwnType()));
  for (CDrawingPrim* item : *items) {
    if (!AcceptsItem(item)) continue;
    if (auto* group = dynamic_cast<CGroup*>(item)) {
      // The first condition catches a group that contains nothing but one nested group, even if
      // its item count is above 1.
      if ((group->GetGroupCount() == 1 && group->GetObjCount() == 0) || group->GetItemsCount() == 1) {
        ReportError(kSingleItemGroup, item);
        return false;
      }
    }
    CDrawingPrim* pairs = item;
    if (item->GetItemsCount() > 1) {
      // The contours are analysed on the design's item because a split has to alter the design,
      // not the working copy.
      CDrawingPrim* design = DesignItemOf(item);
      if (design == nullptr) design = item;
      CConnectionExpert connection;
      if (connection.HasMultipleContours(design)) {
        ReportError(kMultipleContours, item);
        GetExpertError()->Show(false);
        if (AskUser(kMultipleContours) == kAnswerYes) {
          bool split = false;
          CorrectOnMainThread([&] { split = connection.SplitIntoContours(design, nullptr); });
          FinishCorrection(split);
        } else {
          SetCorrectionDeclined();
        }
        // Ends the check after either answer: once split, the design may no longer match the item
        // list fetched at the start.
        return !HasError();
      }
      pairs = design;
    }
    const std::vector<CDrawingPrim*> members = MembersOf(pairs);
    for (std::size_t i = 0; i < members.size(); ++i)
      for (std::size_t j = i + 1; j < members.size(); ++j) {
        if (members[i] == members[j]) continue;
        bool stop = false;
        // Only stop matters here. Once a repair is accepted all members carry the first one's
        // data, so with three members a repair at the first pair leaves the other two pairs
        // nothing to ask.
        CheckPairSettings(pairs, members[i], members[j], stop);
        if (stop) return !HasError();
      }
  }
  return !HasError();
}

bool CExpert::CheckCoveringPair() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  for (CDrawingPrim* region : AcceptedRegions()) {
    // Limited to pairs: two equal lines share both ends and would otherwise look like a closed
    // outline, though they enclose nothing.
    if (dynamic_cast<CGroup*>(region) == nullptr || region->GetItemsCount() != 2) continue;
    if (PrimitivesAreEqual(region->GetItem(0), region->GetItem(1))) {
      ReportError(kCoveringLine, region);
      return false;
    }
  }
  return !HasError();
}

bool CExpert::CheckTIntersections() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  for (CDrawingPrim* region : AcceptedRegions()) {
    double x = 0, y = 0;
    if (region->IsEndOnItself(x, y)) {
      ReportErrorAtPoint(kTIntersection, region, x, y);
      return false;
    }
  }
  return !HasError();
}

bool CExpert::CheckSelfCrossing() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  for (CDrawingPrim* region : AcceptedRegions()) {
    double x = 0, y = 0;
    if (region->FindSelfIntersection(x, y)) {
      // Only a group can be ungrouped, so a single line gets the text without that advice.
      const char* text = dynamic_cast<CGroup*>(region) != nullptr ? kGroupCrossesItself : kLineCrossesItself;
      ReportErrorAtPoint(text, region, x, y);
      return false;
    }
  }
  return !HasError();
}

bool CExpert::CheckIntersectingLines() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  TItemList list(FWorkingView->GetTopLevelItemsOfMachine(OwnType()));
  std::vector<CDrawingPrim*> items;
  std::vector<TBox> boxes;
  for (CDrawingPrim* item : *list)
    if (AcceptsItem(item)) {
      items.push_back(item);
      boxes.push_back(BoxOf(item));
    }
  // Written as i + 1 < size because size - 1 would wrap round to a huge number for an empty list.
  // The items and boxes share their indexes.
  for (std::size_t i = 0; i + 1 < items.size(); ++i)
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      if (!BoxesMeet(boxes[i], boxes[j])) continue;
      double x = 0, y = 0;
      if (!FWorkingView->FindRegionsIntersection(items[i], items[j], y, x)) continue;
      // One single line in the pair is enough for the single-line text; the other is used only
      // when neither item is a CGraphic.
      const bool single = dynamic_cast<CGraphic*>(items[i]) != nullptr || dynamic_cast<CGraphic*>(items[j]) != nullptr;
      ReportErrorAtPointWithTwoPrims(single ? kSingleLinesIntersect : kGroupsIntersect, items[i], items[j], x, y);
      return false;
    }
  return !HasError();
}

bool CExpert::CheckCoveringLines() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  const std::vector<CDrawingPrim*> regions = AcceptedRegions();
  std::vector<TBox> boxes;
  for (CDrawingPrim* region : regions) boxes.push_back(BoxOf(region));
  // Runs over both orders of each pair, so the outcome does not rest on the comparison being
  // symmetric; the region marked is the first of the pair that matches.
  for (std::size_t i = 0; i < regions.size(); ++i)
    for (std::size_t j = 0; j < regions.size(); ++j) {
      if (i == j || !BoxesMeet(boxes[i], boxes[j])) continue;
      if (CDrawingContainer::RegionsHaveSameOutline(regions[i], regions[j])) {
        ReportError(kCoveringLine, regions[i]);
        return false;
      }
    }
  return !HasError();
}

// Reports the first region that does not close. The connection analysis breaks it into open
// chains, and the first chain supplies the error's lines, its two end points and the place to zoom
// to. Other chains and later open regions come up only when the check runs again.
bool CExpert::CheckOpenLines() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  for (CDrawingPrim* region : AcceptedRegions()) {
    double x = 0, y = 0;
    if (region->IsClosed(x, y)) continue;
    CConnectionExpert connection(OwnType());
    connection.AnalyzeGroup(region, FWorkingView, true);
    COpenedLinesCollection* open = connection.GetOpenedLines();
    // Without a chain to show, the point that IsClosed gave back is marked on the whole region.
    if (open->GetCount() == 0) {
      ReportErrorAtPoint(kOpenLine, region, x, y);
      return false;
    }
    COpenedLine* chain = open->GetItem(0);
    AddErrorPoint(chain->StartPoint);
    AddErrorPoint(chain->EndPoint);
    SetErrorZoom(TZoom{zeMaxToPoint, chain->StartPoint});
    for (int i = 0; i < chain->GetCount(); ++i) {
      CDrawingPrim* line = chain->GetItem(i);
      ZASSERT_TEXT(line->GetParent() != nullptr, "ErrRegion->Parent != NULL");
      if (auto* view = dynamic_cast<CDrawingContainer*>(line->GetParent())) view->GetOutermostSelectable(line);
      AddErrorPrimitive(line);
    }
    // No line is passed, since the chain's lines and end points are already in the error.
    ReportError(kOpenLine);
    return false;
  }
  return !HasError();
}
