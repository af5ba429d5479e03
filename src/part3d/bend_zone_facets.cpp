/*
 * Breaks one rounded bend into several sharp folds: parallel lines are laid on both sides of the
 * bend line, cut to the outline, and the bend angle is divided among them. Line and outline are
 * first turned until the line is horizontal, so that horizontal probes can find each new line's
 * ends, then everything is turned back about the same point. Unusable lines are dropped before the
 * angle is shared out.
 */
#include "part3d/bend_zone_facets.h"

#include <algorithm>
#include <cmath>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/line_region.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/straight.h"
#include "forming/bender.h"
#include "foundation/angles.h"

namespace {

// Probes run from -5000 to 5000 in the view's own x, not relative to the line, so an outline
// beyond that range is not met.
constexpr double kProbeReach = 5000.0;

double Distance(const TIntersectPoint2DStruct& r, const T2DPoint& p) { return std::hypot(r.X - p.x, r.Y - p.y); }

// The crossing nearest to the point; a later one replaces an earlier only when strictly nearer.
std::size_t Nearest(const TIntersectionList& crossings, const T2DPoint& p) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < crossings.size(); ++i)
    if (Distance(crossings[i], p) < Distance(crossings[best], p)) best = i;
  return best;
}

void Forget(std::vector<CGraphic*>* list, CStraight* line) {
  if (list != nullptr) std::erase(*list, static_cast<CGraphic*>(line));
}

}  // namespace

// Returns an empty list when the line has no drawing container as parent or the outline is null.
// The given line passes through the same deletions as the new ones, so afterwards callers may use
// only lines in the result. The view's temporary selection is left empty.
std::vector<CStraight*> MakeBendZoneFacetLines(CStraight* line, CDrawingPrim* outline, double angle, double radius,
                                               std::vector<CGraphic*>* bendLines) {
  std::vector<CStraight*> result;
  auto* view = line != nullptr ? dynamic_cast<CDrawingContainer*>(line->GetParent()) : nullptr;
  if (view == nullptr || outline == nullptr) return result;
  if (auto* group = dynamic_cast<CGroup*>(outline); group != nullptr && group->GetItemsCount() > 0)
    if (auto* circle = dynamic_cast<CCircle*>(group->GetItem(0))) outline = circle;

  const double half = std::fabs(angle) / 2.0;
  const double halfArc = half * radius;
  int count = static_cast<int>(std::trunc(halfArc / 2.0));
  if (count < 3) count = 3;
  // An odd count puts equally many lines on either side of the bend line. For pi/2 and radius 20,
  // halfArc is 15.7, count 7 and spacing 2.24: three lines a side.
  if (count % 2 == 0) ++count;
  const double spacing = halfArc / count;

  result.push_back(line);
  line->SaveMachineSettings(false, UndefinedHeight);

  // Turned so that the line runs along +x from its start; the probes are then horizontal.
  const T2DPoint origin = line->GetStartPoint();
  const double direction = VectorAngle(line->DeltaX, line->DeltaY);
  CGroup* selection = view->ftmpGroup.get();
  selection->Clear();
  selection->Insert(line);
  selection->Insert(outline);
  selection->Rotate(origin.x, origin.y, -direction);
  const double y0 = line->GetStartPoint().y;

  TIntersectionList crossings;
  for (const int side : {1, -1}) {
    for (int j = 1; j <= (count - 1) / 2; ++j) {
      const double y = y0 + side * j * spacing;
      CStraight* probe = view->AddStraight(true, T2DPoint{-kProbeReach, y}, T2DPoint{kProbeReach, y});
      probe->ApplyMachineSettings(probe->GetMachineView(), false);
      // Each side starts again from the bend line; after that the neighbour just made decides
      // which crossings are taken when the probe meets more than two.
      CStraight* reference = j == 1 ? line : result.back();
      const T2DPoint e0 = reference->GetStartPoint(), e1 = reference->GetEndPoint();
      crossings.clear();
      const int n = IntersectLineWithRegion(probe, outline, crossings, false, true, false, true, false);
      view->DeleteItem(probe);
      // Ends this side only; the other side is still tried.
      if (n < 2) break;
      // Both ends may pick the same crossing; the line then has no length and is removed below.
      const TIntersectPoint2DStruct& a = crossings[Nearest(crossings, e0)];
      const TIntersectPoint2DStruct& b = crossings[Nearest(crossings, e1)];
      CStraight* facet = view->AddStraight(true, T2DPoint{a.X, a.Y}, T2DPoint{b.X, b.Y});
      facet->ApplyMachineSettings(facet->GetMachineView(), false);
      result.push_back(facet);
    }
  }

  selection->Clear();
  selection->Insert(outline);
  for (CStraight* facet : result) selection->Insert(facet);
  selection->Rotate(origin.x, origin.y, direction);
  selection->Clear();

  // Lines of no length carry no fold.
  for (std::size_t i = 0; i < result.size();) {
    CStraight* facet = result[i];
    if (std::fabs(facet->DeltaX) > 1e-10 || std::fabs(facet->DeltaY) > 1e-10) {
      ++i;
      continue;
    }
    // Taken off the caller's list too, or the crossing test below would use a deleted line.
    Forget(bendLines, facet);
    view->DeleteItem(facet);
    result.erase(result.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // A facet line crossing another bend line would fold through it.
  if (bendLines != nullptr) {
    for (std::size_t i = 0; i < result.size();) {
      CStraight* facet = result[i];
      bool crosses = false;
      for (CGraphic* other : *bendLines) {
        if (other == facet) continue;
        TIntersectionList points;
        bool overlap = false;
        if (IntersectPrimitives(other, facet, points, false, overlap, false, false) > 0) {
          crosses = true;
          break;
        }
      }
      if (!crosses) {
        ++i;
        continue;
      }
      Forget(bendLines, facet);
      view->DeleteItem(facet);
      result.erase(result.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  // The lines that remain share the whole angle, also when a side ended early or lines were
  // deleted: the zone must fold as far as the bend.
  for (CStraight* facet : result) {
    CBenderParams* params = BenderParamsOf(facet);
    if (params == nullptr) continue;
    params->InsideRadius = 0.0;
    // Seven lines for pi/2 get pi/14 each; if only five remain, pi/10.
    params->BendAngle = angle / static_cast<double>(result.size());
  }
  return result;
}
