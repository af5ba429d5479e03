/*
 * Folds a flat sheet drawing into 3D solids along its bend lines. The constructor keeps the usable
 * bend lines, then each run trims them to the outer outline, orders them outward from the largest
 * piece, and cuts and folds the drawing line by line. Each cut replaces a region by two sides that
 * inherit its placement, and the moving side gets the fold on top. The bend line records pass
 * through three shared lists (BendLines, OrderedBendLines, FoldedBendLines), while RegionPositions
 * ties regions to their placements. At the end every outermost closed region is built as a flat
 * part carrying its placement, and a run that fails leaves the parts flat.
 */
#include "part3d/bent_sheet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <typeinfo>

#include "drawing/collection.h"
#include "drawing/cuts_over_edges.h"
#include "drawing/circular.h"
#include "drawing/graphic.h"
#include "drawing/kernel/split_primitives.h"
#include "drawing/group.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/line_region.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "drawing/straight.h"
#include "forming/bender.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "foundation/exceptions.h"
#include "part3d/machine_primitive.h"
#include "model3d/polygon_mesh.h"
#include "regions/divide_region.h"

namespace {

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The crossings of a straight with a region; one crossing counts as none (the line only touches).
int CrossRegion(CStraight* line, CDrawingPrim* region, TIntersectionList& results, bool tolerant) {
  results.clear();
  ScopedIntersectionFlag flag(TolerantIntersectionFlag, tolerant);
  const int n = IntersectLineWithRegion(line, region, results, false, true, false, false, false);
  // The list keeps a lone crossing although 0 is returned; TrimBendLines relies on this to tell a
  // line that touches the outline from one that misses it entirely.
  return n == 1 ? 0 : n;
}

// The region map of closed outlines over all machines, owned by the caller.
std::unique_ptr<CRegionMapItemList> ClosedRegionMap(CMachineDrawingContainer& view) {
  auto map = std::make_unique<CRegionMapItemList>(true, true);
  view.FillRegionList(false, map.get(), mttAllMachines);
  // Walking backwards keeps the indices of the entries still to be checked valid while slots are
  // removed.
  for (std::int32_t i = map->GetCount() - 1; i >= 0; --i)
    if (!(*map)[i]->Closed) {
      delete (*map)[i];
      map->Delete(i);
    }
  return map;
}

double Distance(const TIntersectPoint2DStruct& a, const TIntersectPoint2DStruct& b) {
  return std::hypot(a.X - b.X, a.Y - b.Y);
}

// Whether the item, or any member of it, carries one of the idents.
bool CarriesIdent(CDrawingPrim* item, const std::vector<std::int32_t>& idents, std::size_t count) {
  // Only the first count idents are searched, so count must not exceed the size of the list. Fold
  // uses this to leave out the idents its newest division has just added.
  auto known = [&](CDrawingPrim* p) {
    return p != nullptr && std::find(idents.begin(), idents.begin() + count, p->GetIdent()) != idents.begin() + count;
  };
  // A group is judged by its direct members alone, not by its own ident.
  if (dynamic_cast<CGroup*>(item) == nullptr) return known(item);
  for (int i = 0; i < item->GetItemsCount(); ++i)
    if (known(item->GetItem(i))) return true;
  return false;
}

// The smallest centre x of the items' boxes; DBL_MAX without items.
double SmallestCentreX(const TListT<CGroup>& items) {
  double best = DBL_MAX;
  for (CGroup* g : items) {
    double x0, y0, x1, y1;
    g->GetBounds(x0, y0, x1, y1);
    best = std::min(best, (x0 + x1) / 2);
  }
  return best;
}

// The rotation by the angle about the line through (sx, sy, z) along (dx, dy, 0).
TTransformMatrix FoldAbout(double sx, double sy, double z, double dx, double dy, double angle) {
  // The last call acts on a point first: the line is moved to the origin, the turn is made there,
  // and the point is moved back.
  TTransformMatrix a;
  TTransformMatrix::Translate(a, sx, sy, z);
  TTransformMatrix::RotateAboutAxis(a, angle, dx, dy, 0.0);
  TTransformMatrix::Translate(a, -sx, -sy, -z);
  return a;
}

}  // namespace

// The bounds are a stored copy, so this has to be called again whenever the line's end points
// change, as TrimBendLines does.
void TBendLineStruct::TakeBounds() {
  if (Line == nullptr) return;
  Line->GetBounds(MinX, MinY, MaxX, MaxY);
}

// Tells whether a bend line borders a region by comparing its ends with the end points of the
// region's members, within 0.01. Both ends must match, or just one if some member end point lies
// on the unbounded line through p0 and p1. The findings add up over the members, so the two ends
// may be matched by different ones.
bool LineAdjacentToRegion(const T2DPoint& p0, const T2DPoint& p1, CDrawingPrim* region) {
  bool touch0 = false, touch1 = false, on = false;
  auto onLine = [&](double x, double y) {
    // The nearly horizontal and nearly vertical cases come first because the general formula
    // divides by both differences.
    if (std::fabs(p0.y - p1.y) <= 0.0001) return std::fabs(y - p0.y) <= 0.0001;
    if (std::fabs(p0.x - p1.x) <= 0.0001) return std::fabs(x - p0.x) <= 0.0001;
    // On the line, the share covered in y equals the share covered in x. For p0 (0, 0) and p1 (10,
    // 20), the point (5, 10) gives 0.5 - 0.5 = 0 and lies on it, while (5, 12) gives 0.6 - 0.5 =
    // 0.1 and does not. The tolerance is therefore relative to the line's extent.
    return std::fabs((y - p0.y) / (p1.y - p0.y) - (x - p0.x) / (p1.x - p0.x)) <= 0.0001;
  };
  for (int i = 0; i < region->GetItemsCount() && !(touch0 && touch1); ++i) {
    auto* member = dynamic_cast<CGraphic*>(region->GetItem(i));
    if (member == nullptr) continue;
    double mx[2], my[2];
    if (!CGraphic::GetEndPointXY(member, 0, mx[0], my[0]) || !CGraphic::GetEndPointXY(member, 1, mx[1], my[1])) continue;
    auto near = [&](const T2DPoint& p) {
      return std::hypot(p.x - mx[0], p.y - my[0]) <= 0.01 || std::hypot(p.x - mx[1], p.y - my[1]) <= 0.01;
    };
    if (!touch0) touch0 = near(p0);
    if (!touch1) touch1 = near(p1);
    if (!on) on = onLine(mx[0], my[0]) || onLine(mx[1], my[1]);
    if (on) {
      if (touch0) touch1 = true;
      else if (touch1) touch0 = true;
    }
  }
  return touch0 && touch1;
}

// Works on container 0 of the design and cuts it up in place, so the caller's drawing is changed.
// Without that container, target and failed stay as they were. The failed flag is written only
// when there are bend lines to fold; otherwise the caller's value stands.
CBuildBend3DPrimitive::CBuildBend3DPrimitive(C3DPrimitiveList& target, const TListT<CDrawingPrim>& bendItems,
                                             CCollectionDrawingContainer* design, bool& failed, double step,
                                             bool buildZones)
    : BuildZones(buildZones), Design(design) {
  auto* view = design != nullptr ? dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0)) : nullptr;
  if (view == nullptr) return;
  CollectBendLines(bendItems);
  if (BendLines.GetCount() > 0) {
    // The greatest defined line height among the single graphics and the groups serves as sheet
    // thickness. The default steps in when no item has a defined height or the result is zero.
    double thickness = UndefinedHeight;
    auto consider = [&](CDrawingPrim* item) {
      const double h = item->GetLineHeight();
      if (std::fabs(h - UndefinedHeight) > 1e-9) thickness = std::max(thickness, h);
    };
    for (int i = 0; i < view->GetGraphObjCount(); ++i) consider(view->GetGraphObj(i));
    for (int i = 0; i < view->GetGroupObjCount(); ++i) consider(view->GetGroupObj(i));
    if (thickness == 0.0 || std::fabs(thickness - UndefinedHeight) <= 1e-9) thickness = kDefaultSheetThickness;
    Thickness = thickness;
    failed = false;
    // A run that joined a hole to the outline changed the outline: run again on it. Each join
    // takes one hole away, so the runs end; the bound only guards against a join that left its
    // hole standing.
    const int holes = view->GetGroupObjCount() + view->GetGraphObjCount();
    for (int run = 0;; ++run) {
      // With two objects in the drawing, runs 0, 1 and 2 may go ahead, and a fourth attempt counts
      // as a failure.
      if (run > holes) {
        failed = true;
        break;
      }
      bool done = false;
      try {
        done = DivideAndFold(*view, thickness);
      } catch (const std::exception&) {
        // A division that failed leaves this part unfolded: its pieces are built flat.
        RetryRequested = false;
      }
      if (done) break;
      // A retry is requested only after TrimBendLines has joined a hole to the outline. Any other
      // unfinished run would meet the same drawing again, so it ends here.
      if (!RetryRequested) {
        failed = true;
        break;
      }
    }
  }
  for (C3DPrimitive* zone : ZoneSolids) target.Add(zone);
  ZoneSolids.SetCount(0);

  // The map is taken afresh because joins and divisions have replaced regions since the earlier
  // ones were made.
  std::unique_ptr<CRegionMapItemList> map = ClosedRegionMap(*view);
  for (CRegionMapItem* entry : *map) {
    if (entry->Outer != nullptr) continue;
    auto solid = std::make_unique<CMachine3DPrimitive>();
    // The first position listing the region gives its placement. After a failure the positions may
    // cover only some of the folds, so none of them is used.
    if (!failed)
      for (TRegionPosClass* position : RegionPositions)
        if (position->Regions->IndexOf(entry->Region) >= 0) {
          solid->PendingTransform = position->Matrix;
          break;
        }
    if (!solid->BuildFlatPartFrom(*design, entry->Region, step)) continue;
    for (CPolygon* face : solid->Faces) {
      // Holes are merged into the face before it is triangulated. A face that cannot be
      // triangulated stays in the solid but is marked invalid.
      face->MergeHoles();
      face->UpdateProperties();
      if (face->Triangulate() != 0) face->Valid = false;
    }
    target.Add(solid.release());
  }
}

CBuildBend3DPrimitive::~CBuildBend3DPrimitive() = default;

// Makes a record for each item that is exactly a CStraight, not a derived type, and has a bend
// angle of at least 0.01 radians, about 0.57 degrees. Of overlapping lines the first in the list
// is kept. The record points to the drawing's own line, so later trimming moves that line itself.
void CBuildBend3DPrimitive::CollectBendLines(const TListT<CDrawingPrim>& bendItems) {
  for (CDrawingPrim* item : bendItems) {
    if (item == nullptr || typeid(*item) != typeid(CStraight)) continue;
    CBenderParams* params = BenderParamsOf(item);
    const double angle = params != nullptr ? params->BendAngle : 0.0;
    if (std::fabs(angle) < 0.01) continue;
    bool overlaps = false;
    for (TBendLineStruct* kept : BendLines)
      if (PrimitivesOverlapTest(kept->Line, item)) {
        overlaps = true;
        break;
      }
    if (overlaps) continue;
    auto* record = new TBendLineStruct;
    record->Line = static_cast<CStraight*>(item);
    record->Angle = angle;
    record->TakeBounds();
    BendLines.Add(record);
  }
}

// One complete run. The idents of added segments belong to a single run and are cleared first,
// while BendLines carries over with the trimming and removals already done. A false result means
// either a final failure or, with RetryRequested set, a changed outline that needs another run.
bool CBuildBend3DPrimitive::DivideAndFold(CMachineDrawingContainer& view, double thickness) {
  RetryRequested = false;
  AddedSegmentIdents.clear();
  CountBeforeLastDivision = 0;
  if (!TrimBendLines(view)) return false;
  FindFoldOrder(view);
  return Fold(view, thickness);
}

// Fits each bend line to the single outer outline and drops those that cannot fold it. It returns
// false when there is no outline, when there is more than one, or when a line led to a hole that
// had to be joined first.
bool CBuildBend3DPrimitive::TrimBendLines(CMachineDrawingContainer& view) {
  std::unique_ptr<CRegionMapItemList> map = ClosedRegionMap(view);
  CDrawingPrim* outer = nullptr;
  int outerCount = 0;
  // A hole drawn over the sheet's edge is a notch, not a second outline: each flat piece cuts it.
  std::vector<CDrawingPrim*> unenclosed;
  for (CRegionMapItem* entry : *map)
    if (entry->Outer == nullptr) unenclosed.push_back(entry->Region);
  const std::vector<bool> notches = CutsOverAnEdge(unenclosed);
  for (std::size_t k = 0; k < unenclosed.size(); ++k)
    if (!notches[k]) {
      outer = unenclosed[k];
      if (++outerCount > 1) return false;
    }
  // Without any outline there is nothing to fold (and nothing to trim the lines to).
  if (outer == nullptr) return false;
  TIntersectionList crossings;
  for (std::int32_t i = 0; i < BendLines.GetCount();) {
    TBendLineStruct* record = BendLines[i];
    // The line's ends lie on the outline as drawn: crossings just beyond its ends count.
    const int n = CrossRegion(record->Line, outer, crossings, true);
    if (n >= 2) {
      // The outermost crossings become the line's ends, which relies on the list being ordered
      // along the line. With crossings at 0, 30, 70 and 100 the line runs from 0 to 100, across
      // the gap in the middle.
      const TIntersectPoint2DStruct& a = crossings.front();
      const TIntersectPoint2DStruct& b = crossings[n - 1];
      record->Line->SetStartPoint(a.X, a.Y);
      record->Line->SetEndPoint(b.X, b.Y);
      record->TakeBounds();
      ++i;
      continue;
    }
    if (n == 0 && crossings.empty()) {
      // A line inside the part that crosses only a hole: the hole is joined to the outline, and
      // the next run trims the line to the joined outline.
      for (CRegionMapItem* entry : *map) {
        if (entry->Region == outer) continue;
        if (CrossRegion(record->Line, entry->Region, crossings, false) < 2) continue;
        // The join changes the drawing under the map, so the run stops at once. If the join fails
        // no retry is requested, and the constructor reports the failure.
        RetryRequested = JoinInnerRegionToOuter(entry->Region, outer) != nullptr;
        return false;
      }
    }
    // A line that only touches the outline, or crosses neither it nor a hole, is dropped. The
    // index stays put because the next record moves into the freed slot.
    delete record;
    BendLines.Delete(i);
  }
  map.reset();
  // Of two bend lines that cross, the later one goes.
  for (std::int32_t i = 0; i + 1 < BendLines.GetCount(); ++i)
    for (std::int32_t j = BendLines.GetCount() - 1; j > i; --j) {
      TIntersectionList found;
      bool overlap = false;
      if (IntersectPrimitives(BendLines[i]->Line, BendLines[j]->Line, found, true, overlap, false, false) == 0) continue;
      delete BendLines[j];
      BendLines.Delete(j);
    }
  // The work lists point to the same records as BendLines and are refilled on each run.
  FoldedBendLines.SetCount(0);
  OrderedBendLines.SetCount(0);
  for (TBendLineStruct* record : BendLines) OrderedBendLines.Add(record);
  return true;
}

// Cuts a copy of the drawing along all the lines, then walks from the largest outermost piece to
// its neighbours, noting the lines in the order they are reached. Fold depends on this order,
// because a piece must have its placement before the pieces hanging on it are folded. An exception
// from here makes the constructor leave the part flat.
void CBuildBend3DPrimitive::FindFoldOrder(CMachineDrawingContainer& view) {
  std::unique_ptr<CMachineDrawingContainer> clone(dynamic_cast<CMachineDrawingContainer*>(view.CreateCopy()));
  if (clone == nullptr) throw Exception(kFoldOrderErrorText);
  std::vector<CStraight*> lines;
  // The copy's lines are found by ident, so the trial cuts never touch the lines of the real
  // drawing.
  for (TBendLineStruct* record : OrderedBendLines)
    lines.push_back(dynamic_cast<CStraight*>(clone->FindObjByIdent(record->Line->GetIdent())));
  for (CStraight* line : lines) {
    if (line == nullptr) continue;
    try {
      CDivideRegion trial(clone.get(), line, 1.0);
    } catch (const std::exception&) {
      // The trial only orders the bends; a line that cannot divide here is left to the fold.
    }
  }
  std::unique_ptr<CRegionMapItemList> map = ClosedRegionMap(*clone);
  CRegionMapItem* base = nullptr;
  for (CRegionMapItem* entry : *map)
    if (entry->Outer == nullptr && (base == nullptr || entry->Area > base->Area)) base = entry;
  if (base == nullptr) throw Exception(kFoldOrderErrorText);
  std::vector<CDrawingPrim*> remaining;
  for (CRegionMapItem* entry : *map)
    if (entry != base) remaining.push_back(entry->Region);

  std::vector<TBendLineStruct*> unplaced(OrderedBendLines.begin(), OrderedBendLines.end());
  std::vector<TBendLineStruct*> ordered;
  CDrawingPrim* current = base->Region;
  auto adjacent = [](TBendLineStruct* record, CDrawingPrim* region) {
    return LineAdjacentToRegion(record->Line->GetStartPoint(), record->Line->GetEndPoint(), region);
  };
  while (!unplaced.empty()) {
    for (auto it = unplaced.begin(); it != unplaced.end();) {
      if (adjacent(*it, current)) {
        ordered.push_back(*it);
        it = unplaced.erase(it);
      } else {
        ++it;
      }
    }
    bool moved = false;
    for (std::size_t k = 0; k < ordered.size() && !unplaced.empty() && !moved; ++k)
      for (auto it = remaining.begin(); it != remaining.end(); ++it)
        if (adjacent(ordered[k], *it)) {
          current = *it;
          remaining.erase(it);
          moved = true;
          break;
        }
    // No further piece borders a placed line. Lines still unplaced are left out of
    // OrderedBendLines and are not folded.
    if (!moved) break;
  }
  OrderedBendLines.SetCount(0);
  for (TBendLineStruct* record : ordered) OrderedBendLines.Add(record);
}

// Takes the lines in order, cuts the region each one crosses, and gives both halves the placement
// of that region. One half is then folded in addition. After the loop RegionPositions holds the
// final placement of every piece, ready for the constructor.
bool CBuildBend3DPrimitive::Fold(CMachineDrawingContainer& view, double thickness) {
  RegionPositions.FreeAll();
  TIntersectionList crossings;
  while (OrderedBendLines.GetCount() > 0) {
    TBendLineStruct* f = OrderedBendLines[0];
    OrderedBendLines.Delete(0);
    const T2DPoint s = f->Line->GetStartPoint();
    const double dx = f->Line->DeltaX, dy = f->Line->DeltaY;

    TTransformMatrix placement;
    if (FoldedBendLines.GetCount() > 0) {
      for (std::int32_t q = 0; q < RegionPositions.GetCount(); ++q) {
        TRegionPosClass* position = RegionPositions[q];
        bool crossed = false;
        for (std::int32_t r = position->Regions->GetCount() - 1; r >= 0; --r)
          if (CrossRegion(f->Line, (*position->Regions)[r], crossings, false) > 0) {
            // The halves made by the division below take this region's place, so its old entry
            // must go before the cut.
            position->Regions->Delete(r);
            crossed = true;
          }
        if (!crossed) continue;
        // The placement is copied before the position holding it may be deleted. Leaving the loop
        // right after also makes it harmless that the deletion shifts the later indices.
        placement = position->Matrix;
        if (position->Regions->GetCount() == 0) {
          delete position;
          RegionPositions.Delete(q);
        }
        break;
      }
    }

    CDivideRegion division(&view, f->Line, thickness);
    // The count is taken before the new idents are appended. With 4 idents from earlier cuts and 2
    // from this one, the list holds 6 and only the first 4 decide which side is already joined.
    CountBeforeLastDivision = static_cast<std::int32_t>(AddedSegmentIdents.size());
    AddedSegmentIdents.insert(AddedSegmentIdents.end(), division.NewLineIdents.begin(), division.NewLineIdents.end());

    // The frame's x axis is set to point to the right of the line's direction. A line drawn
    // straight up has alpha = pi/2 and needs no turn; one drawn along +x has alpha = 0 and gets a
    // turn of -pi/2, so that x points down, which is its right side.
    const double alpha = VectorAngle(dx, dy);
    double e = std::fmod(std::numbers::pi / 2 - alpha, 2 * std::numbers::pi);
    if (e < 0) e += 2 * std::numbers::pi;
    e = -e;
    TTransformMatrix lineFrame;
    TTransformMatrix::Translate(lineFrame, s.x, s.y, 0.0);
    if (std::fabs(e) > 1e-10) TTransformMatrix::Rotate(lineFrame, e, 0);

    auto* left = new TRegionPosClass;
    auto* right = new TRegionPosClass;
    for (CGroup* g : division.LeftRegions) left->Regions->Add(g);
    for (CGroup* g : division.RightRegions) right->Regions->Add(g);
    left->Matrix = placement;
    right->Matrix = placement;
    RegionPositions.Add(left);
    RegionPositions.Add(right);

    bool rightMoves;
    if (FoldedBendLines.GetCount() > 0) {
      // The side that carries a straight of an earlier division is joined to the pieces
      // already placed: it stays.
      bool leftNew = true;
      for (CGroup* g : division.LeftRegions)
        if (CarriesIdent(g, AddedSegmentIdents, static_cast<std::size_t>(CountBeforeLastDivision))) leftNew = false;
      // If neither side carries an earlier segment, the left one moves.
      rightMoves = !leftNew;
    } else {
      // The side lying further to the left stays flat.
      rightMoves = SmallestCentreX(division.RightRegions) >= SmallestCentreX(division.LeftRegions);
    }

    // Which way the moving side goes: a positive angle lifts it, a negative one lowers it,
    // whichever way the line was drawn; the fold turns about the face inside the bend.
    float ux, uy, uz;
    // A test point 100 units from the line on the moving side is folded to see whether it rises or
    // sinks. Even the smallest accepted angle of 0.01 shifts it by about 1, well clear of the 0.05
    // threshold.
    TransformPoint3D(lineFrame, rightMoves ? 100.0 : -100.0, 0.0, 0.0, ux, uy, uz);
    TTransformMatrix fold = FoldAbout(s.x, s.y, 0.0, dx, dy, f->Angle);
    double px, py, z;
    TTransformMatrix::TransformPoint(fold, ux, uy, 0.0, px, py, z);
    // With an angle of pi/2 and z = -100 both signs are 1, so the angle is reversed and z becomes
    // 100. From here on the angle's sign gives the sense of turning about the line's direction, no
    // longer up or down.
    if (Sign(f->Angle) == Sign(0.05 - z)) {
      f->Angle = -f->Angle;
      fold = FoldAbout(s.x, s.y, 0.0, dx, dy, f->Angle);
      z = -z;
    }
    const bool hingeOnTop = z - 0.05 > 0;
    // The trial turn about z = 0 was enough to find the direction. A lifted side must hinge on the
    // top face, so its fold is built again at z = thickness.
    if (hingeOnTop) fold = FoldAbout(s.x, s.y, thickness, dx, dy, f->Angle);
    TRegionPosClass* moving = rightMoves ? right : left;
    // The fold is expressed in the coordinates of the flat drawing. The moving side needs it
    // together with the inherited placement, while the other side keeps the placement alone.
    TTransformMatrix::PreMultiply(moving->Matrix, fold);

    AddBendZone(division.Crossings, division.CrossingCount, thickness, placement, hingeOnTop, s.x, s.y, alpha,
                f->Angle, f->Line->GetIdent());
    FoldedBendLines.Add(f);
  }
  return true;
}

// Fills the wedge that opens along a bend with a solid, if zones are wanted, and in any case
// records the bend's position, length and angle. Both use the placement from before this fold, so
// they follow the side that stays. Without crossings neither is made.
void CBuildBend3DPrimitive::AddBendZone(const TIntersectionList& crossings, std::int32_t count, double thickness,
                                        const TTransformMatrix& placement, bool hingeOnTop, double startX,
                                        double startY, double direction, double angle, std::int32_t ident) {
  count = std::min<std::int32_t>(count, static_cast<std::int32_t>(crossings.size()));
  if (count <= 0) return;
  TTransformMatrix frame = placement;
  TTransformMatrix::Translate(frame, startX, startY, 0.0);
  TTransformMatrix::Rotate(frame, direction, 0);

  if (BuildZones) {
    TTransformMatrix zone = frame;
    // In this frame local x points up through the sheet and local -z runs along the line, which is
    // why distances along the line are negated below.
    TTransformMatrix::Rotate(zone, -std::numbers::pi / 2, 1);
    // The arc gets k inner points, at least three. An angle of 1.5 gives 17.19 - 2, cut to 15, and
    // thus 16 steps of 0.094 radians; an angle of 0.5 gives 3 points and steps of 0.125.
    int k = static_cast<int>(std::trunc(std::fabs(angle) * 36.0 / std::numbers::pi - 2));
    if (k < 3) k = 3;
    const double stepAngle = angle / (k + 1);
    CPolygon sector;
    sector.SetPointCount(k + 3);
    auto turned = [&](double phi) {
      return T2DCoordDef{static_cast<float>(thickness * std::cos(phi)), static_cast<float>(thickness * std::sin(phi))};
    };
    // Point 0 is the hinge, point 1 the start of the arc, points 2 to k + 1 lie between, and point
    // k + 2 is its end. That makes 18 points for k = 15.
    sector.Points[0] = T2DCoordDef{0.0f, 0.0f};
    sector.Points[1] = turned(0.0);
    for (int i = 1; i <= k; ++i) sector.Points[1 + i] = turned(-i * stepAngle);
    sector.Points[k + 2] = turned(-angle);
    sector.UpdateProperties();
    // For a hinge on the top face the sector's centre moves up by the thickness, and mirroring
    // both axes makes it open downwards.
    if (hingeOnTop) {
      TTransformMatrix::Translate(zone, thickness, 0.0, 0.0);
      TTransformMatrix::Scale(zone, -1.0, -1.0, 1.0);
    }
    auto solid = std::make_unique<C3DPrimitive>();
    solid->PendingTransform = zone;
    // Crossings are taken in pairs, entering and leaving the material. For 0, 30, 70 and 100 this
    // fills 0 to 30 and 70 to 100 and leaves the gap open. An unpaired last crossing and stretches
    // under 0.1 are skipped.
    for (std::int32_t i = 0; i < count; i += 2) {
      if (i + 1 >= count) break;
      const double d0 = Distance(crossings[0], crossings[i]);
      const double d1 = Distance(crossings[0], crossings[i + 1]);
      if (std::fabs(d1 - d0) < 0.1) continue;
      auto near = std::make_unique<CPolygon>(sector);
      near->Reversed = false;
      TTransformMatrix::Translate(near->Placement, 0.0, 0.0, -d0);
      auto far = std::make_unique<CPolygon>(sector);
      far->Reversed = true;
      TTransformMatrix::Translate(far->Placement, 0.0, 0.0, -d1);
      near->UpdateProperties();
      far->UpdateProperties();
      solid->Faces.Add(near.release());
      solid->Faces.Add(far.release());
      CPolygonMesh3D mesh;
      mesh.ExtrudeWalls(sector, static_cast<float>(-(d1 - d0)), true);
      // The walls are extruded from zero, so later stretches have to be moved to their start. The
      // first stretch has d0 = 0 and needs no shift.
      if (i > 0) {
        TTransformMatrix shift;
        TTransformMatrix::Translate(shift, 0.0, 0.0, -d0);
        for (CPolygon* wall : mesh.Faces) TTransformMatrix::Multiply(wall->Placement, shift, wall->Placement);
      }
      MovePolygonsToPrimitive(mesh, *solid);
    }
    for (CPolygon* face : solid->Faces) {
      face->UpdateProperties();
      if (face->Triangulate() != 0) face->Valid = false;
    }
    ZoneSolids.Add(solid.release());
  }

  auto* bend = new TNormBendStruct;
  // The length runs from the first to the last crossing, gaps included, and the frame is placed at
  // its middle.
  const double half = Distance(crossings[0], crossings[count - 1]) / 2;
  bend->Frame = frame;
  TTransformMatrix::Translate(bend->Frame, half, 0.0, 0.0);
  bend->HalfLength = half;
  bend->BendAngle = std::fabs(angle);
  if (hingeOnTop) TTransformMatrix::Translate(bend->Frame, 0.0, 0.0, thickness);
  // The frame is turned by half the bend angle about the hinge edge, so the move to the top face
  // has to come before it. The extra half turn for a bottom hinge keeps the two cases distinct,
  // since BendAngle is stored without a sign.
  TTransformMatrix::RotateAboutAxis(bend->Frame, hingeOnTop ? angle / 2 : angle / 2 + std::numbers::pi, 1.0, 0.0, 0.0);
  bend->LineIdent = ident;
  NormBends.Add(bend);
}

namespace {

struct TMemberEnds {
  double X[2] = {0, 0}, Y[2] = {0, 0};
};

bool EndsOf(CGraphic* g, TMemberEnds& e) {
  return CGraphic::GetEndPointXY(g, 0, e.X[0], e.Y[0]) && CGraphic::GetEndPointXY(g, 1, e.X[1], e.Y[1]);
}

std::vector<CGraphic*> MembersOf(CDrawingPrim* region) {
  std::vector<CGraphic*> members;
  for (int i = 0; i < region->GetItemsCount(); ++i)
    if (auto* g = dynamic_cast<CGraphic*>(region->GetItem(i))) members.push_back(g);
  return members;
}

// Where a horizontal line at y meets the items, with the member met.
std::vector<TIntersectPoint2DStruct> HorizontalCrossings(CMachineDrawingContainer& view, double y,
                                                         const std::vector<CGraphic*>& items) {
  std::vector<TIntersectPoint2DStruct> found;
  // The probe is a temporary line in the drawing itself, so crossings are found only for x from
  // -5000 to 5000. It is removed again before any region map can pick it up.
  CStraight* probe = view.AddStraightForMachine(253, true, -5000.0, y, 5000.0, y);
  if (probe == nullptr) return found;
  for (CGraphic* item : items) {
    TIntersectionList results;
    bool overlap = false;
    IntersectPrimitives(probe, item, results, true, overlap, false, false);
    for (TIntersectPoint2DStruct& r : results) {
      // CutAtSlit uses this pointer to find the member a point belongs to.
      r.Primitive2 = item;
      found.push_back(r);
    }
  }
  view.DeleteItem(probe);
  return found;
}

// Cuts the members at the points and drops the piece lying in the slit (both ends on the slit's
// two heights); the members' list is updated. False when a point met no member.
bool CutAtSlit(CMachineDrawingContainer& view, std::vector<CGraphic*>& members,
               const std::vector<TIntersectPoint2DStruct>& points, double y1, double y2) {
  // The loop runs over a copy because the real list loses the cut member and gains its pieces.
  for (CGraphic* member : std::vector<CGraphic*>(members)) {
    std::vector<TIntersectPoint2DStruct> cuts;
    for (const TIntersectPoint2DStruct& p : points)
      if (p.Primitive2 == member) {
        TIntersectPoint2DStruct c = p;
        c.Primitive1 = member;
        c.AtEnd1 = false;
        cuts.push_back(c);
      }
    if (cuts.empty()) continue;
    std::unique_ptr<TListT<CGraphic>> pieces;
    if (SplitPrimitiveAtPoints(member, static_cast<int>(cuts.size()), cuts.data(), false, pieces, true) == 0 ||
        pieces == nullptr)
      continue;
    members.erase(std::find(members.begin(), members.end(), member));
    std::vector<CGraphic*> kept;
    for (CGraphic* piece : *pieces) {
      TMemberEnds e;
      // With the slit at 40 and 39.99, an edge running from y = 0 to 100 is cut into three pieces.
      // Only the one from 39.99 to 40 has both ends on the slit and is deleted.
      auto onSlit = [&](double y) { return std::fabs(y - y1) <= 1e-9 || std::fabs(y - y2) <= 1e-9; };
      if (EndsOf(piece, e) && onSlit(e.Y[0]) && onSlit(e.Y[1]))
        view.DeleteItem(piece);
      else
        kept.push_back(piece);
    }
    // A full circle cut in two keeps the longer piece, the other one lies in the slit.
    if (dynamic_cast<CCircle*>(member) != nullptr && kept.size() > 1) {
      auto longest = std::max_element(kept.begin(), kept.end(), [](CGraphic* a, CGraphic* b) {
        return a->GetLength() < b->GetLength();
      });
      for (CGraphic* piece : kept)
        if (piece != *longest) view.DeleteItem(piece);
      kept = {*longest};
    }
    // The member leaves its group before it is deleted, so the group keeps no pointer to it.
    if (auto* group = dynamic_cast<CGroup*>(member->GetGroup())) group->RemoveObj(member, false);
    view.DeleteItem(member);
    members.insert(members.end(), kept.begin(), kept.end());
  }
  for (const TIntersectPoint2DStruct& p : points)
    if (p.Primitive2 == nullptr) return false;
  return true;
}

}  // namespace

// Turns two nested outlines, given in either order, into one closed outline by cutting a
// horizontal slit 0.01 high from the inner one to the outer one on its right. The old groups are
// dissolved and the new group is returned, or null if the two cannot be joined.
CGroup* JoinInnerRegionToOuter(CDrawingPrim* a, CDrawingPrim* b) {
  std::vector<CGraphic*> aMembers = MembersOf(a);
  if (aMembers.empty() || MembersOf(b).empty()) return nullptr;
  auto* view = dynamic_cast<CMachineDrawingContainer*>(aMembers.front()->GetParent());
  if (view == nullptr) return nullptr;
  CPolygon* pa = a->GetPolygon();
  CPolygon* pb = b->GetPolygon();
  if (pa == nullptr || pb == nullptr || a->FictPolygon || b->FictPolygon) return nullptr;
  CDrawingPrim* outer = nullptr;
  CDrawingPrim* inner = nullptr;
  switch (pa->GetRelation(*pb, nullptr, false, false)) {
    case 2: outer = a, inner = b; break;
    case 4: outer = b, inner = a; break;
    default: return nullptr;
  }
  // The slit has to start at an end point of a member, so a lone circle is first divided into
  // three arcs and grouped.
  if (dynamic_cast<CGroup*>(inner) == nullptr) {
    auto* circle = dynamic_cast<CCircle*>(inner);
    if (circle == nullptr) return nullptr;
    std::unique_ptr<TListT<CGraphic>> arcs = view->DivideIntoEqualParts(circle, 3, false, false, true);
    if (arcs == nullptr) return nullptr;
    inner = view->NewGroupFromItems(arcs->begin(), arcs->GetCount());
  }

  // The slit starts at the inner outline's rightmost end point.
  std::vector<CGraphic*> innerMembers = MembersOf(inner);
  CGraphic* m = nullptr;
  double px = 0, py = 0, mHeight = 0, otherY = 0;
  for (CGraphic* member : innerMembers) {
    TMemberEnds e;
    if (!EndsOf(member, e)) continue;
    const int right = e.X[1] > e.X[0] ? 1 : 0;
    double x0, y0, x1, y1;
    member->GetBounds(x0, y0, x1, y1);
    // Among members reaching equally far right, the one with the taller box wins, because the
    // slit's second side must meet it 0.01 above or below the point. At the corner of a
    // rectangular hole this picks the vertical edge over the horizontal one.
    if (m == nullptr || (e.X[right] >= px - 0.0001 && (e.X[right] > px + 0.0001 || y1 - y0 > mHeight))) {
      m = member;
      px = e.X[right], py = e.Y[right], otherY = e.Y[1 - right], mHeight = y1 - y0;
    }
  }
  if (m == nullptr) return nullptr;
  bool down = otherY < py;
  // The far end of an arc does not show which way the arc leaves the point, so both heights are
  // probed and the nearer crossing decides.
  if (dynamic_cast<CArc*>(m) != nullptr) {
    auto nearest = [&](const std::vector<TIntersectPoint2DStruct>& at) {
      double best = DBL_MAX;
      for (const auto& p : at) best = std::min(best, std::hypot(p.X - px, p.Y - py));
      return best;
    };
    const auto upper = HorizontalCrossings(*view, py + 0.01, {m});
    const auto lower = HorizontalCrossings(*view, py - 0.01, {m});
    down = upper.empty() || (!lower.empty() && nearest(upper) > nearest(lower));
  }
  const double y2 = down ? py - 0.01 : py + 0.01;

  // Regions between the hole and the outline join the outline first, nearest first.
  for (;;) {
    // The map is rebuilt on each pass because the recursive join below replaces both the outline
    // and the region joined to it.
    std::unique_ptr<CRegionMapItemList> map = ClosedRegionMap(*view);
    CDrawingPrim* inTheWay = nullptr;
    double best = 1e14;
    for (CRegionMapItem* entry : *map) {
      // Regions wholly to the left of the slit's start cannot be in its way, and those starting no
      // further left than the best so far are not nearer.
      if (entry->Region == outer || entry->Region == inner || entry->MaxX <= px || entry->MinX >= best) continue;
      const std::vector<CGraphic*> members = MembersOf(entry->Region);
      bool crossed = false;
      for (double y : {py, y2})
        for (const auto& p : HorizontalCrossings(*view, y, members))
          if (p.X > px) crossed = true;
      if (!crossed) continue;
      inTheWay = entry->Region;
      best = entry->MinX;
    }
    if (inTheWay == nullptr) break;
    outer = JoinInnerRegionToOuter(inTheWay, outer);
    if (outer == nullptr) return nullptr;
  }

  // The slit's two sides: from the hole's point to the outline on the right.
  std::vector<CGraphic*> outerMembers = MembersOf(outer);
  auto firstRight = [&](const std::vector<TIntersectPoint2DStruct>& at, double from, TIntersectPoint2DStruct& out) {
    bool found = false;
    for (const auto& p : at)
      if (p.X > from + 0.0001 && (!found || p.X < out.X)) out = p, found = true;
    return found;
  };
  TIntersectPoint2DStruct q1, q2, onM;
  bool onMFound = false;
  // An arc can meet the second height twice; the crossing nearest the starting point is the one
  // beside the slit.
  for (const auto& p : HorizontalCrossings(*view, y2, {m}))
    if (!onMFound || std::hypot(p.X - px, p.Y - py) < std::hypot(onM.X - px, onM.Y - py)) onM = p, onMFound = true;
  if (!onMFound || !firstRight(HorizontalCrossings(*view, py, outerMembers), px, q1) ||
      !firstRight(HorizontalCrossings(*view, y2, outerMembers), onM.X, q2))
    return nullptr;

  // Settings and height are read from the outline before it is cut, since the cut may delete this
  // very member.
  outerMembers.front()->SaveMachineSettings(false, UndefinedHeight);
  std::uint8_t heightMode = 1;
  double height = 0.0;
  outerMembers.front()->GetHeight(heightMode, height);
  CStraight* side1 = view->AddStraightForMachine(253, true, px, py, q1.X, py);
  CStraight* side2 = view->AddStraightForMachine(253, true, onM.X, y2, q2.X, y2);
  for (CStraight* side : {side1, side2}) {
    side->ApplyMachineSettings(view, false);
    side->SetHeight(heightMode, height);
  }
  // The stretch of the hole between the two sides, and of the outline, lies in the slit.
  if (!CutAtSlit(*view, innerMembers, {onM}, py, y2) || !CutAtSlit(*view, outerMembers, {q1, q2}, py, y2)) return nullptr;

  std::vector<CGraphic*> all = outerMembers;
  all.insert(all.end(), innerMembers.begin(), innerMembers.end());
  all.push_back(side1);
  all.push_back(side2);
  // The groups are dissolved before they are deleted, so the members gathered above survive and
  // can enter the new group.
  for (CDrawingPrim* old : {outer, inner})
    if (auto* group = dynamic_cast<CGroup*>(old)) {
      group->UngroupAll();
      view->DeleteItem(group);
    }
  CGroup* joined = view->NewGroupFromItems(all.data(), static_cast<int>(all.size()));
  joined->ApplyMachineSettings(view, false);
  return joined;
}
