#include "part3d/bend_line_edges.h"

#include <cmath>
#include <vector>

#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/line_region.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_services.h"
#include "drawing/straight.h"
#include "drawing/view_editor.h"
#include "geometry/polygon.h"

namespace {

// The crossings of the straight as drawn, sorted along it, coincident ones merged.
int PlainCrossings(CStraight* line, CDrawingPrim* region, TIntersectionList& crossings) {
  crossings.clear();
  return IntersectLineWithRegion(line, region, crossings, false, true, false, true, false);
}

// The straight stretched across the region and set to run between the crossings nearest its
// former ends (one undo step of its view); the crossings of the stretched line are returned.
int ExtendedCrossings(CStraight* line, CDrawingPrim* region, TIntersectionList& crossings) {
  crossings.clear();
  return IntersectLineWithRegion(line, region, crossings, true, true, false, true, true);
}

// Boundary points count as inside; a region without one closed outline holds nothing.
bool InsideRegion(CDrawingPrim* region, double x, double y) {
  CPolygon* polygon = region->GetPolygon();
  if (polygon == nullptr || region->FictPolygon) return false;
  bool touch = false;
  return polygon->ContainsPoint(static_cast<float>(x), static_cast<float>(y), touch, true);
}

bool MidpointInside(CDrawingPrim* region, const TIntersectPoint2DStruct& a, const TIntersectPoint2DStruct& b) {
  return InsideRegion(region, (a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0);
}

// The centre of the line's bounding box, in single precision as the outline test takes it.
T2DPoint BoxCentre(CStraight* line) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  line->GetBounds(minX, minY, maxX, maxY);
  const float x = (static_cast<float>(minX) + static_cast<float>(maxX)) / 2.0f;
  const float y = (static_cast<float>(minY) + static_cast<float>(maxY)) / 2.0f;
  return T2DPoint{x, y};
}

T2DPoint PointOf(const TIntersectPoint2DStruct& r) { return T2DPoint{r.X, r.Y}; }

void SetEnds(CStraight* line, const T2DPoint& start, const T2DPoint& end) {
  line->SetKeyPoint(0, 0, start.x, start.y);
  line->SetKeyPoint(2, 0, end.x, end.y);
}

// The edits of one correction: new straights take the corrected line's machine settings, and
// the line goes once its pieces are in place.
class TLineReplacement {
public:
  TLineReplacement(CMachineDrawingContainer& view, CStraight*& line) : FView(view), FLine(line) {
    line->SaveMachineSettings(false, UndefinedHeight);
  }
  void Add(const T2DPoint& a, const T2DPoint& b) {
    CStraight* piece = FView.AddStraightForMachine(mttKeepDefault, true, a.x, a.y, b.x, b.y);
    if (piece == nullptr) return;
    piece->ApplyMachineSettings(&FView, false);
    FView.UndoRecordObjAdded(piece, true);
  }
  void DeleteLine() {
    FView.DeleteItem(FLine);
    FLine = nullptr;
  }

private:
  CMachineDrawingContainer& FView;
  CStraight*& FLine;
};

// The line becomes the stretches between crossings (0, 1), (2, 3), ...: the parts that lie in
// material.
void ReplaceBySpans(CMachineDrawingContainer& view, CStraight*& line, const TIntersectionList& crossings) {
  TLineReplacement replacement(view, line);
  for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
    replacement.Add(PointOf(crossings[i]), PointOf(crossings[i + 1]));
  replacement.DeleteLine();
}

bool Coincide(const T2DPoint& a, const T2DPoint& b) {
  return std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001;
}

bool EvenPairs(int n) { return n >= 4 && n % 2 == 0; }

class TBendLineAdjuster {
public:
  TBendLineAdjuster(CMachineDrawingContainer& view, CStraight* line)
      : FView(view), FLine(line), FStart(line->GetStartPoint()), FEnd(line->GetEndPoint()) {}

  bool Run() {
    FUndoStart = FView.UndoList->GetCount();
    ShrinkBox();
    FView.FillRegionList(false, &FRegions, mttAllMachines);
    bool result = false;
    // The first pass takes the smallest region around the line; a line it moves into a hole is
    // taken back and the largest region is tried once.
    for (int pass = 0; pass < 2; ++pass) {
      bool again = false;
      result = RunPass(pass == 0, again);
      if (!again) break;
    }
    if (result)
      FView.UndoJoinTransactionsSince(FUndoStart);
    else
      TakeBack();
    RefreshSelection();
    return result;
  }

private:

  // Strictly inside the line's extent, so that a region whose box merely touches the line does
  // not count as holding it.
  void ShrinkBox() {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    FLine->GetBounds(minX, minY, maxX, maxY);
    if (maxX - minX > 0.2) {
      minX += 0.1;
      maxX -= 0.1;
    }
    if (maxY - minY > 0.2) {
      minY += 0.1;
      maxY -= 0.1;
    }
    FBox[0] = minX;
    FBox[1] = minY;
    FBox[2] = maxX;
    FBox[3] = maxY;
  }

  bool Holds(const CRegionMapItem& entry) const {
    return entry.MinX < FBox[0] && entry.MinY < FBox[1] && FBox[2] < entry.MaxX && FBox[3] < entry.MaxY;
  }

  CRegionMapItem* Choose(bool smallest) {
    CRegionMapItem* chosen = nullptr;
    double best = smallest ? 1e15 : -1.0;
    for (int i = 0; i < FRegions.GetCount(); ++i) {
      CRegionMapItem* entry = FRegions[i];
      if (entry == nullptr || entry->Region == nullptr || !Holds(*entry)) continue;
      const double area = entry->Area;
      if (smallest ? area < best : area > best) {
        best = area;
        chosen = entry;
      }
    }
    return chosen;
  }

  bool RunPass(bool smallest, bool& again) {
    CRegionMapItem* entry = Choose(smallest);
    if (entry == nullptr) return RunWithoutHoldingRegion();
    TIntersectionList crossings;
    if (entry->Outer != nullptr) {
      const int n = ExtendedCrossings(FLine, entry->Region, crossings);
      return InnerRegion(entry->Region, crossings, n, again, smallest);
    }
    return OuterRegion(crossings, OuterCrossings(entry->Region, crossings));
  }

  // The line stretched across an outer region, with its crossings of that outline and of the
  // holes and cut-outs directly inside it: the stretches between them alternate between
  // material and holes. (The outline's own members never cross a straight more than twice on a
  // convex plate, so a line across a cut-out would otherwise stay across the cut-out.)
  int OuterCrossings(CDrawingPrim* region, TIntersectionList& crossings) {
    const int n = ExtendedCrossings(FLine, region, crossings);
    if (n < 2) return n;
    TIntersectionList inner;
    for (int i = 0; i < FRegions.GetCount(); ++i) {
      CRegionMapItem* entry = FRegions[i];
      if (entry == nullptr || entry->Region == nullptr || entry->Outer != region) continue;
      PlainCrossings(FLine, entry->Region, inner);
      crossings.insert(crossings.end(), inner.begin(), inner.end());
    }
    if (crossings.size() == static_cast<std::size_t>(n)) return n;
    SortIntersectionsAlongExtent(crossings.data(), static_cast<int>(crossings.size()));
    for (std::size_t i = 0; i + 1 < crossings.size();) {
      if (Coincide(PointOf(crossings[i]), PointOf(crossings[i + 1])))
        crossings.erase(crossings.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      else
        ++i;
    }
    return static_cast<int>(crossings.size());
  }

  // A hole or cut-out holds the line: it must now end on the hole's edges, or span it through
  // material.
  bool InnerRegion(CDrawingPrim* region, const TIntersectionList& crossings, int n, bool& again, bool firstPass) {
    if (n == 0) return false;
    if (n == 2) {
      const T2DPoint centre = BoxCentre(FLine);
      if (!InsideRegion(region, centre.x, centre.y)) return true;
      // Stretched across the hole itself: taken back, and the largest region tried.
      TakeBack();
      again = firstPass;
      return false;
    }
    if (EvenPairs(n)) {
      FView.UndoBeginModify(nullptr, FLine);
      SetEnds(FLine, PointOf(crossings[1]), PointOf(crossings[static_cast<std::size_t>(n) - 2]));
      FView.UndoEndModify(false, true);
      return true;
    }
    TakeBack();
    return false;
  }

  bool OuterRegion(const TIntersectionList& crossings, int n) {
    if (n == 0) return false;
    if (EvenPairs(n)) {
      ReplaceBySpans(FView, FLine, crossings);
      return true;
    }
    // With a single crossing there is no second one to end on: the line stays as the stretch
    // left it.
    if (n < 2) return true;
    const T2DPoint start = FLine->GetStartPoint(), end = FLine->GetEndPoint();
    const T2DPoint c0 = PointOf(crossings[0]), c1 = PointOf(crossings[1]);
    if (Coincide(c0, start) || Coincide(c0, end) || Coincide(c1, start) || Coincide(c1, end)) return true;
    TLineReplacement replacement(FView, FLine);
    const double d0 = std::hypot(c0.x - start.x, c0.y - start.y);
    const double d1 = std::hypot(c1.x - end.x, c1.y - end.y);
    if (d1 - 1e-9 > d0) {
      replacement.Add(c0, start);
      replacement.Add(c1, end);
    } else {
      replacement.Add(c1, start);
      replacement.Add(c0, end);
    }
    replacement.DeleteLine();
    return true;
  }

  // No region's box holds the line: the first outer region it crosses is used.
  bool RunWithoutHoldingRegion() {
    TIntersectionList crossings;
    for (int i = 0; i < FRegions.GetCount(); ++i) {
      CRegionMapItem* entry = FRegions[i];
      if (entry == nullptr || entry->Region == nullptr || entry->Outer != nullptr) continue;
      if (PlainCrossings(FLine, entry->Region, crossings) == 0) continue;
      const int n = OuterCrossings(entry->Region, crossings);
      if (EvenPairs(n)) ReplaceBySpans(FView, FLine, crossings);
      return true;
    }
    return false;
  }

  // Only a moved line is ever taken back (pieces replace it on success alone); a view that
  // records no undo gets the line's ends back directly.
  void TakeBack() {
    if (FView.UndoList->GetCount() > FUndoStart)
      FView.RollBackUndoTo(FUndoStart);
    else if (FLine != nullptr)
      SetEnds(FLine, FStart, FEnd);
  }

  void RefreshSelection() {
    CGroup* selection = FView.ftmpGroup.get();
    if (selection == nullptr) return;
    if (FLine != nullptr && !CGroup::IsInGroup(selection, FLine, true)) return;
    selection->UpdateBounds(false);
    selection->UpdateCentre();
    if (FView.Editor != nullptr) FView.Editor->Invalidate();
  }

  CMachineDrawingContainer& FView;
  CStraight* FLine;
  const T2DPoint FStart, FEnd;
  int FUndoStart = 0;
  double FBox[4] = {0, 0, 0, 0};
  CRegionMapItemList FRegions{true, true};
};

}  // namespace

bool LineCrossesRegionEdgeToEdge(CDrawingPrim* line, CDrawingPrim* region) {
  auto* straight = dynamic_cast<CStraight*>(line);
  if (straight == nullptr || region == nullptr) return false;
  TIntersectionList crossings;
  const int n = PlainCrossings(straight, region, crossings);
  if (n == 0 || n % 2 != 0) return false;
  if (n == 2) {
    const T2DPoint centre = BoxCentre(straight);
    return !InsideRegion(region, centre.x, centre.y);
  }
  for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
    if (MidpointInside(region, crossings[i], crossings[i + 1])) return false;
  return true;
}

bool AdjustBendLineToRegionEdges(CStraight* line) {
  auto* view = line != nullptr ? dynamic_cast<CMachineDrawingContainer*>(line->GetParent()) : nullptr;
  if (view == nullptr) return false;
  return TBendLineAdjuster(*view, line).Run();
}
