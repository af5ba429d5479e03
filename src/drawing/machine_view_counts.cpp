// Measures of a machine's drawing that pricing asks of a view: unique line and region counts
// and the size of the inner regions turned as the outline lies.
#include <cmath>
#include <memory>

#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/streams.h"
#include "geometry/hull.h"
#include "geometry/polygon.h"

namespace {

int CountClassesOfMachine(TShapeClasses* classes, std::uint8_t mtt) {
  std::unique_ptr<TShapeClasses> owned(classes);
  if (!owned) return 0;
  int count = 0;
  for (TListT<CDrawingPrim>* members : *owned) {
    if (members == nullptr) continue;
    for (CDrawingPrim* item : *members) {
      if (item->GetLineMachineTool() == mtt) {
        ++count;
        break;
      }
    }
  }
  return count;
}

// The turn that lays the region's smallest enclosing rectangle along the axes: minus the
// direction of the rectangle's first side.
double SmallestBoxRotation(CDrawingPrim* region) {
  CPolygon* polygon = region->GetPolygon();
  if (polygon == nullptr || region->FictPolygon) return 0.0;
  CConvexHull hull(*polygon);
  const TMinimalRectangle box = hull.GetMinimalRectangle();
  const double dx = static_cast<double>(box.Corners[1].x) - box.Corners[0].x;
  const double dy = static_cast<double>(box.Corners[1].y) - box.Corners[0].y;
  if (dx == 0.0 && dy == 0.0) return 0.0;
  return -std::atan2(dy, dx);
}

// Puts the view's selection back however the caller leaves.
class SelectionRestore {
public:
  explicit SelectionRestore(CDrawingContainer& view) : view_(view), saved_(view.SaveSelectObjects()) {}
  ~SelectionRestore() { view_.RestoreSelectObjects(saved_.get()); }
  SelectionRestore(const SelectionRestore&) = delete;
  SelectionRestore& operator=(const SelectionRestore&) = delete;

private:
  CDrawingContainer& view_;
  std::unique_ptr<TSaveSelectObjects> saved_;
};

}  // namespace

int CMachineDrawingContainer::CountUniqueLinesOfMachine(std::uint8_t mtt, bool includeAux) {
  TQueryScope scope(*this);
  return CountClassesOfMachine(GetSameShapeClasses(includeAux), mtt);
}

int CMachineDrawingContainer::CountUniqueRegionsOfMachine(std::uint8_t mtt, bool includeAux) {
  TQueryScope scope(*this);
  return CountClassesOfMachine(GetDistinctItemClasses(includeAux), mtt);
}

void CMachineDrawingContainer::GetInnerRegionsSize(std::uint8_t mtt, double& width, double& height, double angle) {
  TQueryScope scope(*this);
  CDrawingPrim* outline = GetOutermostRegion(mtt);
  if (outline == nullptr) {
    double minX, maxY, maxX, minY;
    GetMachineExtent(mtt, minX, maxY, maxX, minY);
    width = maxX - minX;
    height = maxY - minY;
    return;
  }
  if (angle == DBL_MAX) angle = SmallestBoxRotation(outline);
  width = height = 0.0;
  double ox0, oy0, ox1, oy1;
  outline->GetBounds(ox0, oy0, ox1, oy1);
  const double cx = (ox0 + ox1) / 2, cy = (oy0 + oy1) / 2;

  SelectionRestore restore(*this);
  CRegionMapItemList map(true, true);
  FillRegionList(false, &map, mtt);
  ClearSelection();
  for (int i = map.GetCount() - 1; i >= 0; --i) {
    CDrawingPrim* region = map[i]->Region;
    if (region != nullptr && region != outline) SelectItem(region);
  }
  if (map.GetCount() == 0 || ftmpGroup->GetItemsCount() == 0) return;

  // Turned in a scratch view so that the design itself never moves.
  TMemoryStream stream;
  ftmpGroup->WriteItems(&stream, false);
  stream.SetPosition(0);
  CDrawingContainer scratch(nullptr);
  scratch.InsertObjectsFromStream(&stream);
  scratch.SelectAllObjects();
  CGroup* selection = scratch.ftmpGroup.get();
  selection->Rotate(cx, cy, angle);
  double x0, y0, x1, y1;
  selection->GetBounds(x0, y0, x1, y1);
  width = x1 - x0;
  height = y1 - y0;
}
