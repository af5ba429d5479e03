/*
 * Draws the walls of mill regions from neighbouring views into one view as cross-section groups.
 * ProjectOtherViewsIntoView prepares a copy of the design, asks CaseOf how each neighbour's axes
 * map onto the shown view, and gives each suitable region to a CRegionProjection. That class turns
 * depth and mill parameters into a CWallEdge and draws it twice, as two facing walls joined at top
 * and floor. The groups go into the original design's view while a TGeneratingState is alive,
 * since its destructor restores the view's counters and flags.
 */
#include "part3d/view_projection.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <utility>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/group.h"
#include "drawing/kernel/fillets.h"
#include "drawing/line_heights.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/mill_line_params.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "foundation/lists.h"
#include "foundation/system_helpers.h"
#include "model3d/design_copy.h"

namespace {

bool IsSet(double height) { return std::fabs(height - UndefinedHeight) > 1e-9; }

// The order in which a view reads the others: the first four of each row.
constexpr std::uint8_t kViewAdjacency[6][4] = {
    {vBack, vFront, vLeft, vRight},  {vFront, vBack, vLeft, vRight}, {vTop, vBottom, vBack, vFront},
    {vTop, vBottom, vFront, vBack},  {vTop, vBottom, vLeft, vRight}, {vTop, vBottom, vRight, vLeft},
};

// How a region of the source view lands in the shown view: the coordinates (indices into P) that
// give the move along x, along y and the group's height; the turn; which source is mirrored; and
// whether the region's width (else its height) runs across the shown view.
struct TProjectionCase {
  int T = 0, U = 0, V = 0;
  double Angle = 0.0;
  std::uint8_t MirroredSource = 0;
  bool ByWidth = true;
  bool Known = false;
};

// Chooses the mapping by the axis the source view looks along. With Top as source and Front shown,
// T=0, U=2, V=1: the region's x stays x, its height becomes the shown y, and its y sets the
// group's height. Two views on one axis, such as Top and Bottom, give the empty case with Known
// false.
TProjectionCase CaseOf(std::uint8_t source, std::uint8_t shown) {
  const double turn = std::numbers::pi / 2;
  const bool shownTopBottom = shown <= vBottom, shownLeftRight = shown == vLeft || shown == vRight;
  const bool shownFrontBack = shown == vFront || shown == vBack;
  if (source <= vBottom) {
    if (shownFrontBack) return {0, 2, 1, 0.0, vBottom, true, true};
    if (shownLeftRight) return {1, 2, 0, 0.0, vBottom, false, true};
  } else if (source == vLeft || source == vRight) {
    if (shownTopBottom) return {2, 0, 1, turn, vRight, true, true};
    if (shownFrontBack) return {2, 1, 0, turn, vRight, false, true};
  } else {
    if (shownTopBottom) return {0, 2, 1, 0.0, vFront, true, true};
    if (shownLeftRight) return {2, 1, 0, turn, vBack, false, true};
  }
  return {};
}

// Idents of the projected lines and groups: a range of their own, far above what a design
// reaches, so that the view's counters (written to the design file) stay as they were and no line
// drawn while the projection is shown takes an ident a projected line holds.
std::atomic<std::int32_t> NextProjectedObjIdent{1500000000};
std::atomic<std::int32_t> NextProjectedGroupIdent{1900000000};

// The shown view while generated groups are drawn into it: no undo records, the modified state
// and the ident counters kept.
class TGeneratingState {
public:
  explicit TGeneratingState(CDrawingContainer& view)
      : view_(view), undoSuspended_(view.UndoSuspended), wasModified_(view.IsModified()),
        nextObj_(view.NextObjIdent), nextGroup_(view.NextGroupIdent) {
    view_.UndoSuspended = true;
    view_.NextObjIdent = NextProjectedObjIdent.load();
    view_.NextGroupIdent = NextProjectedGroupIdent.load();
  }
  ~TGeneratingState() {
    // The shared counters are advanced first, while the view still holds the projection's idents;
    // once the lines below restore the view's own counters, those values are gone. The maximum
    // keeps a shared counter from moving back.
    NextProjectedObjIdent = std::max(NextProjectedObjIdent.load(), view_.NextObjIdent);
    NextProjectedGroupIdent = std::max(NextProjectedGroupIdent.load(), view_.NextGroupIdent);
    view_.NextObjIdent = nextObj_;
    view_.NextGroupIdent = nextGroup_;
    view_.UndoSuspended = undoSuspended_;
    if (!wasModified_) view_.SetUnmodified();
  }
  TGeneratingState(const TGeneratingState&) = delete;
  TGeneratingState& operator=(const TGeneratingState&) = delete;

private:
  CDrawingContainer& view_;
  bool undoSuspended_;
  bool wasModified_;
  std::int32_t nextObj_;
  std::int32_t nextGroup_;
};

}  // namespace

// Depth carries a sign while the wall is built from its absolute value: a pocket 5 deep gets Depth
// -5 and a wall 5 high. Without an item or a set depth, Wall stays null and IsBuilt reports false.
CRegionProjection::CRegionProjection(CDrawingPrim* item, bool raised, double extent)
    : Item(item), Extent(extent), Raised(raised) {
  if (item == nullptr) return;
  bool set = false;
  if (raised) {
    Depth = item->GetRelativeHeight();
    if (std::fabs(Depth) <= 1e-10) Depth = item->GetLineHeight();
    if (Depth == 0.0) Depth = 10.0;
    set = IsSet(Depth);
  } else {
    const double r = item->GetDepthBelowOuter();
    set = IsSet(r);
    Depth = -r;
  }
  if (!set) return;
  // A mill line made before its parameters became the mill's own has a plain vertical wall and a
  // flat floor.
  if (IMillLineParams* params = MillParamsOf(item->GetMachineParams()))
    Wall = std::make_unique<CWallEdge>(params->NearEdge(), params->FarEdge(), std::fabs(Depth), params->GetHoleBottom());
  else
    Wall = std::make_unique<CWallEdge>(TMillEdgeParams{}, TMillEdgeParams{}, std::fabs(Depth), kHoleBottomFlat);
}

// Maps a section point (x, y) to (ax + cx * x, ay + cy * y), so cx = -1 flips the wall left to
// right and cy = -1 makes the section's depth run downwards. The two ends it returns are the
// points Draw connects to the facing wall.
CRegionProjection::TDrawnWall CRegionProjection::DrawWall(double ax, double ay, double cx, double cy) {
  TDrawnWall drawn;
  const std::size_t n = Wall->GetSegmentCount();
  if (n == 0) return drawn;
  CStraight* first = nullptr;
  CStraight* last = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const TLineSegment& s = Wall->GetSegment(i);
    CStraight* line = Target->AddStraight(true, T2DPoint{ax + cx * s.x0, ay + cy * s.y0},
                                          T2DPoint{ax + cx * s.x1, ay + cy * s.y1});
    if (line == nullptr) continue;
    DrawnItems.push_back(line);
    if (first == nullptr) first = line;
    last = line;
  }
  if (first == nullptr) return drawn;
  const TLineSegment& a = Wall->GetSegment(0);
  const TLineSegment& b = Wall->GetSegment(n - 1);
  drawn = {true, ax + cx * a.x0, ay + cy * a.y0, ax + cx * b.x1, ay + cy * b.y1};
  const double length = std::hypot(drawn.TopX - drawn.BottomX, drawn.TopY - drawn.BottomY);
  // The two construction lines give each fillet a second straight. Material lies on the cx side,
  // so the line for an edge rounding runs into it, while the line for a rounded foot runs the
  // other way, out over the floor.
  const double bottomFactor = Wall->GetFarEdgeKind() == kFarEdgeRound ? -cx : cx;
  CStraight* topLine = Target->AddStraight(true, T2DPoint{drawn.TopX, drawn.TopY},
                                           T2DPoint{drawn.TopX + cx * length, drawn.TopY});
  CStraight* bottomLine = Target->AddStraight(true, T2DPoint{drawn.BottomX, drawn.BottomY},
                                              T2DPoint{drawn.BottomX + bottomFactor * length, drawn.BottomY});
  // A fillet that would use up a straight is not made: the section keeps its sharp corner.
  auto fillet = [this](CStraight* wall, CStraight* construction, double radius, double& x, double& y) {
    if (wall == nullptr || construction == nullptr || radius <= 0.0) return;
    if (!FilletLeavesBothStraights(wall, construction, radius)) return;
    if (CArc* arc = MakeFilletArc(Target, wall, construction, radius)) {
      DrawnItems.push_back(arc);
      // The construction line's start is read back after the fillet, so that Draw joins its top
      // and floor lines to the rounding instead of to the former sharp corner.
      const T2DPoint start = construction->GetStartPoint();
      x = start.x;
      y = start.y;
    }
  };
  if (Wall->GetNearEdgeKind() == kNearEdgeRound) fillet(first, topLine, Wall->GetNearEdgeSize(), drawn.TopX, drawn.TopY);
  if (Wall->GetOppositeNearEdgeKind() == kNearEdgeRound)
    fillet(last, bottomLine, Wall->GetOppositeNearEdgeSize(), drawn.BottomX, drawn.BottomY);
  if (Wall->GetFarEdgeKind() == kFarEdgeRound)
    fillet(last, bottomLine, Wall->GetFarEdgeRadius(), drawn.BottomX, drawn.BottomY);
  if (topLine != nullptr) Target->DeleteItem(topLine);
  if (bottomLine != nullptr) Target->DeleteItem(bottomLine);
  return drawn;
}

CGroup* CRegionProjection::Draw(CDrawingContainer* target, double angle, double mirror, double moveY, double moveX) {
  DrawnItems.clear();
  Target = target;
  if (target == nullptr || Wall == nullptr || Wall->GetSegmentCount() == 0) return nullptr;
  // A raised region 5 high has walls from y = 5 down to 0, a pocket 5 deep from 0 down to -5. The
  // opposite cx signs put the material between the walls of a raised region and outside those of a
  // pocket.
  const double y0 = Raised ? Depth : 0.0;
  const TDrawnWall a = DrawWall(0.0, y0, Raised ? 1.0 : -1.0, -1.0);
  const TDrawnWall b = DrawWall(Extent, y0, Raised ? -1.0 : 1.0, -1.0);
  if (!a.Drawn || !b.Drawn) {
    // One wall alone makes no section, so whatever was drawn so far is deleted and no loose lines
    // stay in the view.
    std::vector<CGraphic*> lines = std::move(DrawnItems);
    target->DeleteGraphics(lines);
    return nullptr;
  }
  auto line = [this](double x0, double y0l, double x1, double y1) {
    if (CStraight* s = Target->AddStraight(true, T2DPoint{x0, y0l}, T2DPoint{x1, y1})) DrawnItems.push_back(s);
  };
  line(a.TopX, a.TopY, b.TopX, b.TopY);
  const bool cone = Wall->GetHoleBottom() == kHoleBottomDrillShape && !Raised && !Item->IsCutThrough();
  if (cone) {
    const double apexX = a.BottomX + Extent / 2;
    // The tip lies tan(30°) times half the extent below the floor: with vertical walls and an
    // extent of 10, at x = 5 and about 2.89 lower.
    const double apexY = a.BottomY - std::tan(std::numbers::pi / 6) * Extent / 2;
    line(a.BottomX, a.BottomY, apexX, apexY);
    line(apexX, apexY, b.BottomX, b.BottomY);
  } else {
    line(a.BottomX, a.BottomY, b.BottomX, b.BottomY);
  }
  if (DrawnItems.empty()) return nullptr;
  CGroup* group = target->NewGroupFromItems(DrawnItems.data(), static_cast<int>(DrawnItems.size()));
  target->SendToBack(group);
  // Mirror and turn work about the origin, so both must come before the move. Their order counts
  // too: mirroring after a quarter turn would flip the section's other axis.
  if (std::fabs(mirror) > 1e-10 && mirror != 1.0) group->Scale(2, 0.0, 0.0, mirror);
  if (std::fabs(angle) > 1e-10) group->Rotate(0.0, 0.0, angle);
  group->Move(moveX, moveY);
  group->SetLineMachineTool(Item->GetLineMachineTool());
  group->LinkToOppositeItem(Item, Raised ? 2 : 3);
  return group;
}

void ProjectOtherViewsIntoView(CCollectionDrawingContainer* design, std::uint8_t view) {
  if (design == nullptr || view > vBack || design->GetCount() < 6) return;
  CMachineDrawingContainer* top = GetMachineView(*design, vTop);
  CMachineDrawingContainer* shown = GetMachineView(*design, view);
  if (top == nullptr || shown == nullptr) return;
  CDrawingPrim* outline = top->GetOutermostVisibleRegion(mttMill);
  if (outline == nullptr || !IsSet(outline->GetLineHeight())) return;
  TViewOffset target;
  shown->GetViewOffset(mttMill, target);

  // The preparation below changes regions, links and height flags, so it runs on a copy. Comment
  // and export lines go before BuildProfileRegions so that they take no part in the regions.
  std::unique_ptr<CCollectionDrawingContainer> copy(design->CreateCopy(false));
  if (copy == nullptr || copy->GetCount() < 6) return;
  RemoveCommentAndExportLines(copy.get());
  copy->RefreshLinkedOutlines();
  copy->SetUseStoredHeights(false);
  copy->BuildProfileRegions(false);
  copy->LinkOppositeViews();
  copy->SyncOutlinesOfOppositeViews();

  TGeneratingState generating(*shown);
  for (std::uint8_t s : kViewAdjacency[view]) {
    CMachineDrawingContainer* source = GetMachineView(*copy, s);
    if (source == nullptr) continue;
    source->StoredHeights = false;
    TViewOffset origin;
    source->GetViewOffset(mttMill, origin);
    const TProjectionCase c = CaseOf(s, view);
    if (!c.Known) continue;
    std::unique_ptr<TListT<CDrawingPrim>> items(source->GetTopLevelItems(true));
    if (items == nullptr) continue;
    for (CDrawingPrim* item : *items) {
      // Auxiliary items can include groups generated by an earlier projection; without this test
      // their sections could be projected again.
      if (item->Auxiliary || item->IsBoundary() || item->GetLineMachineTool() != mttMill) continue;
      const double height = item->GetLineHeight();
      if (!IsSet(height) || !item->IsClosedWP()) continue;
      double minX = 0, minY = 0, maxX = 0, maxY = 0;
      item->GetBounds(minX, minY, maxX, maxY);
      const double width = maxX - minX, boxHeight = maxY - minY;
      item->StoreReferenceHeight();
      const double e = item->StoredReferenceHeight;
      // The region's lower corner relative to the source's origin, with its height as third
      // coordinate. For e = -5, an origin Z of 0 gives -5, while an origin Z of -20 gives 20 + 5 =
      // 25.
      const double p[3] = {minX - origin.X, minY - origin.Y, origin.Z >= -1e-10 ? origin.Z + e : -origin.Z - e};
      const bool raised = item->IsRaised();
      // Without this test, a raised region whose relative height is zero as well would be drawn
      // with the constructor's fallback depth of 10.
      if (raised && std::fabs(height) <= 1e-10) continue;
      CRegionProjection projection(item, raised, c.ByWidth ? width : boxHeight);
      if (!projection.IsBuilt()) continue;
      const double mirror = s == c.MirroredSource ? -1.0 : 1.0;
      CGroup* group = projection.Draw(shown, c.Angle, mirror, target.Y + p[c.U], target.X + p[c.T]);
      if (group == nullptr) continue;
      // The side of the box that the section's extent leaves out, matching the axis picked by V. A
      // region from y = 10 to 30 gets the height 10 + 20 = 30, its far edge; with a target Z of
      // -50 it gets 50 - 10 = 40.
      const double across = c.T == 1 || c.U == 1 ? width : boxHeight;
      group->SetHeight(1, target.Z >= -1e-10 ? p[c.V] + across : -target.Z - p[c.V]);
    }
  }
}
