#include "regions/primitive_grid.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

namespace {

constexpr double kMaxCellsPerSide = 1 << 30;
// A table of every cell is kept where it needs no more than this many cells per item, the
// cells grown up to this factor to get there; other areas keep their cells in a hash table.
constexpr double kDenseCellsPerItem = 4.0;
constexpr double kDenseGrowth = 4.0;
constexpr std::size_t kSpareTables = 4;
constexpr std::size_t kSpareBytes = std::size_t{16} << 20;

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
  if (p.GetKind() == 'S') {
    // A straight's bounds without the call through the table: most pieces are straights.
    box = TGridBox{std::min(p.Start.x, p.End.x), std::min(p.Start.y, p.End.y), std::max(p.Start.x, p.End.x),
                   std::max(p.Start.y, p.End.y)};
  } else {
    p.GetBounds(box.MinX, box.MinY, box.MaxX, box.MaxY);
  }
  if (p.GetKind() == 'A') margin += 0.0002 * static_cast<const CECircle&>(p).Radius;
  box.MinX -= margin;
  box.MinY -= margin;
  box.MaxX += margin;
  box.MaxY += margin;
  return box;
}

struct CEPrimitiveGrid::TSpareTables {
  std::vector<TSlot> Slots;
  std::vector<int> DenseHeads;
  std::vector<TNode> Nodes;
  std::vector<TGridBox> Boxes;
  std::vector<char> Alive;
  std::vector<std::uint32_t> Seen;
};

std::vector<CEPrimitiveGrid::TSpareTables>& CEPrimitiveGrid::SpareTables() {
  thread_local std::vector<TSpareTables> spares;
  return spares;
}

CEPrimitiveGrid::~CEPrimitiveGrid() {
  // A few sets of tables are kept, none larger than a few megabytes.
  const std::size_t bytes = Slots.capacity() * sizeof(TSlot) + DenseHeads.capacity() * sizeof(int) +
                            Nodes.capacity() * sizeof(TNode) + Boxes.capacity() * sizeof(TGridBox) +
                            Alive.capacity() + Seen.capacity() * sizeof(std::uint32_t);
  std::vector<TSpareTables>& spares = SpareTables();
  if (spares.size() >= kSpareTables || bytes > kSpareBytes) return;
  spares.push_back(TSpareTables{std::move(Slots), std::move(DenseHeads), std::move(Nodes), std::move(Boxes),
                                std::move(Alive), std::move(Seen)});
}

CEPrimitiveGrid::CEPrimitiveGrid(const TGridBox& area, std::size_t expected, double typicalSize) {
  if (std::vector<TSpareTables>& spares = SpareTables(); !spares.empty()) {
    TSpareTables& t = spares.back();
    Slots = std::move(t.Slots);
    DenseHeads = std::move(t.DenseHeads);
    Nodes = std::move(t.Nodes);
    Boxes = std::move(t.Boxes);
    Alive = std::move(t.Alive);
    Seen = std::move(t.Seen);
    spares.pop_back();
    Slots.clear();
    DenseHeads.clear();
    Nodes.clear();
    Boxes.clear();
    Alive.clear();
    Seen.clear();
  }
  const double width = std::max(area.MaxX - area.MinX, 0.0);
  const double height = std::max(area.MaxY - area.MinY, 0.0);
  const double denseCells = kDenseCellsPerItem * static_cast<double>(std::max<std::size_t>(expected, 256));
  if (std::isfinite(width) && std::isfinite(height)) {
    OriginX = area.MinX;
    OriginY = area.MinY;
    // Cells twice a typical item: most items lie in one to four cells, and a cell holds a few
    // items along an outline. Never more cells to a side than the hash keys hold.
    CellSize = std::max({2 * typicalSize, std::max(width, height) / kMaxCellsPerSide, 1e-6});
    // Somewhat larger cells where that lets a plain table hold them all: a cell is then
    // found by its index, not by a hash probe.
    const double fitting = std::sqrt(width * height / denseCells);
    if (fitting > CellSize && fitting <= kDenseGrowth * CellSize) CellSize = fitting;
    InverseCellSize = 1.0 / CellSize;
    LastColumn = static_cast<std::int64_t>(width / CellSize) + 1;
    LastRow = static_cast<std::int64_t>(height / CellSize) + 1;
  }
  // The cell ranges run to LastColumn and LastRow inclusive.
  const double cells = static_cast<double>(LastColumn + 1) * static_cast<double>(LastRow + 1);
  if (cells <= 2 * denseCells) {
    Columns = LastColumn + 1;
    DenseHeads.assign(static_cast<std::size_t>(cells), -1);
  } else {
    std::size_t capacity = 64;
    while (capacity < 2 * expected) capacity *= 2;
    Slots.assign(capacity, TSlot{0, -1});
    Mask = capacity - 1;
    Shift = 64 - std::countr_zero(capacity);
  }
  Nodes.reserve(expected * 2);
  Boxes.reserve(expected);
  Alive.reserve(expected);
  Seen.reserve(expected);
}

std::unique_ptr<CEPrimitiveGrid> CEPrimitiveGrid::Of(const std::vector<const CEPrimitive*>& primitives, double margin,
                                                     std::size_t more, double minSize) {
  // Each box is found once: the margin is taken off again for the sizes.
  TGridBox area = TGridBox::Empty();
  std::vector<TGridBox> boxes;
  std::vector<double> sizes;
  boxes.reserve(primitives.size());
  sizes.reserve(primitives.size());
  double largest = 0.0;
  for (const CEPrimitive* p : primitives) {
    const TGridBox& box = boxes.emplace_back(PrimitiveBox(*p, margin));
    area.Add(box);
    largest = std::max(largest, sizes.emplace_back(std::max(box.MaxX - box.MinX, box.MaxY - box.MinY) - 2 * margin));
  }
  if (primitives.empty()) area = TGridBox{0, 0, 1, 1};
  // The median: a few long straights or wide arcs must not make the cells coarse for the many
  // short pieces. (Where no item is larger than the least size, that size holds.)
  double typical = sizes.empty() ? 1.0 : minSize;
  if (!sizes.empty() && largest > minSize) {
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    typical = sizes[sizes.size() / 2];
  }
  auto grid = std::make_unique<CEPrimitiveGrid>(area, primitives.size() + more, std::max(typical, minSize));
  // The item tables at their full size at once, not grown item by item.
  grid->Alive.resize(primitives.size(), 0);
  grid->Boxes.resize(primitives.size());
  grid->Seen.resize(primitives.size(), 0u);
  for (std::size_t i = 0; i < primitives.size(); ++i) grid->Insert(static_cast<int>(i), boxes[i]);
  return grid;
}

int& CEPrimitiveGrid::HeadForInsert(std::int64_t cx, std::int64_t cy) {
  if (!DenseHeads.empty()) return DenseHeads[static_cast<std::size_t>(cy * Columns + cx)];
  if (2 * (Used + 1) > Slots.size()) Grow();
  const std::uint64_t key = Key(cx, cy);
  for (std::size_t i = Hash(key) & Mask;; i = (i + 1) & Mask) {
    TSlot& slot = Slots[i];
    if (slot.First < 0) {
      slot.Key = key;
      ++Used;
      return slot.First;
    }
    if (slot.Key == key) return slot.First;
  }
}

void CEPrimitiveGrid::Grow() {
  std::vector<TSlot> old;
  old.swap(Slots);
  Slots.assign(old.size() * 2, TSlot{0, -1});
  Mask = Slots.size() - 1;
  Shift = 64 - std::countr_zero(Slots.size());
  for (const TSlot& slot : old) {
    if (slot.First < 0) continue;
    std::size_t i = Hash(slot.Key) & Mask;
    while (Slots[i].First >= 0) i = (i + 1) & Mask;
    Slots[i] = slot;
  }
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
  std::int64_t x0, y0, x1, y1;
  CellRange(box, x0, y0, x1, y1);
  for (std::int64_t cy = y0; cy <= y1; ++cy) {
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
      // The node goes in before the head is looked up: a grown table moves the heads.
      Nodes.push_back(TNode{box, item, -1});
      int& head = HeadForInsert(cx, cy);
      Nodes.back().Next = head;
      head = static_cast<int>(Nodes.size()) - 1;
    }
  }
}

void CEPrimitiveGrid::Remove(int item) {
  // The cells keep their nodes; queries pass over items that are no longer alive.
  if (Contains(item)) Alive[item] = 0;
}
