#include "regions/primitive_grid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A grid of at most this many cells per expected item: fewer empty cells to walk than items.
constexpr double kCellsPerItem = 2.0;
constexpr int kMaxCellsPerSide = 1 << 14;

}  // namespace

void TGridBox::Add(const TGridBox& o) {
  MinX = std::min(MinX, o.MinX);
  MinY = std::min(MinY, o.MinY);
  MaxX = std::max(MaxX, o.MaxX);
  MaxY = std::max(MaxY, o.MaxY);
}

TGridBox TGridBox::Empty() { return TGridBox{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX}; }

TGridBox PrimitiveBox(const CEPrimitive& p, double margin) {
  TGridBox box;
  p.GetBounds(box.MinX, box.MinY, box.MaxX, box.MaxY);
  if (p.GetKind() == 'A') margin += 0.0002 * static_cast<const CECircle&>(p).Radius;
  box.MinX -= margin;
  box.MinY -= margin;
  box.MaxX += margin;
  box.MaxY += margin;
  return box;
}

CEPrimitiveGrid::CEPrimitiveGrid(const TGridBox& area, std::size_t expected, double typicalSize) {
  const double width = std::max(area.MaxX - area.MinX, 0.0);
  const double height = std::max(area.MaxY - area.MinY, 0.0);
  const bool usable = std::isfinite(width) && std::isfinite(height) && width + height > 0;
  if (usable) {
    OriginX = area.MinX;
    OriginY = area.MinY;
    // Cells about as large as a typical item, but not so many that most stay empty.
    const double cells = std::max(1.0, kCellsPerItem * static_cast<double>(std::max<std::size_t>(expected, 1)));
    const double byCount = std::sqrt(std::max(width * height, 1e-12) / cells);
    CellSize = std::max({typicalSize, byCount, std::max(width, height) / kMaxCellsPerSide, 1e-6});
    Columns = std::clamp(static_cast<int>(width / CellSize) + 1, 1, kMaxCellsPerSide);
    Rows = std::clamp(static_cast<int>(height / CellSize) + 1, 1, kMaxCellsPerSide);
  }
  Heads.assign(static_cast<std::size_t>(Columns) * Rows, -1);
  Nodes.reserve(expected * 2);
}

int CEPrimitiveGrid::CellX(double x) const {
  const double c = std::floor((x - OriginX) / CellSize);
  // Boxes beyond the area fall into the border cells: clamping keeps overlapping boxes in
  // overlapping cell ranges.
  if (!(c > 0)) return 0;
  return c >= Columns - 1 ? Columns - 1 : static_cast<int>(c);
}

int CEPrimitiveGrid::CellY(double y) const {
  const double c = std::floor((y - OriginY) / CellSize);
  if (!(c > 0)) return 0;
  return c >= Rows - 1 ? Rows - 1 : static_cast<int>(c);
}

void CEPrimitiveGrid::CellRange(const TGridBox& box, int& x0, int& y0, int& x1, int& y1) const {
  x0 = CellX(box.MinX);
  x1 = CellX(box.MaxX);
  y0 = CellY(box.MinY);
  y1 = CellY(box.MaxY);
}

void CEPrimitiveGrid::Insert(int item, const TGridBox& box) {
  if (item < 0) return;
  const std::size_t slot = static_cast<std::size_t>(item);
  if (slot >= Alive.size()) {
    const std::size_t size = std::max(slot + 1, Alive.size() * 2);
    Alive.resize(size, 0);
    Boxes.resize(size);
    Seen.resize(size, 0u);
  }
  if (Alive[slot]) return;
  Alive[slot] = 1;
  Boxes[slot] = box;
  int x0, y0, x1, y1;
  CellRange(box, x0, y0, x1, y1);
  for (int cy = y0; cy <= y1; ++cy) {
    for (int cx = x0; cx <= x1; ++cx) {
      int& head = Heads[static_cast<std::size_t>(cy) * Columns + cx];
      Nodes.push_back(TNode{item, head});
      head = static_cast<int>(Nodes.size()) - 1;
    }
  }
}

void CEPrimitiveGrid::Remove(int item) {
  // The cells keep their nodes; queries pass over items that are no longer alive.
  if (Contains(item)) Alive[item] = 0;
}
