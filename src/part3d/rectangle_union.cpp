#include "part3d/rectangle_union.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "geometry/polygon.h"

namespace {

// How far a coordinate near the rectangle must keep from one of its sides unless it lies on it:
// far beyond the general operations' tolerance (0.0001), so that they see exactly what is seen
// here.
constexpr double kClear = 0.005;

// Directions along the axes: 0 +x, 1 +y, 2 -x, 3 -y.
int DirectionOf(const T2DCoordDef& a, const T2DCoordDef& b) {
  if (a.y == b.y) return b.x > a.x ? 0 : 2;
  return b.y > a.y ? 1 : 3;
}

bool EqualOrClear(double a, double b) { return a == b || std::fabs(a - b) > kClear; }

// A point on the rectangle's outline where pieces meet: at S along it (counter-clockwise from
// its lower left corner); In and Out the directions in which the outline (counter-clockwise)
// comes to it and leaves it, the same for a point inside an edge; -1 where the outline does
// not pass.
struct TBoundaryNode {
  double S = 0.0;
  std::int32_t Id = -1;
  int In = -1, Out = -1;
};

// The working arrays, kept by the thread between the many rectangles of one build.
struct TWork {
  std::vector<std::int32_t> Next;  // the kept piece leaving each node: its end, -1 for none
  std::vector<T2DCoordDef> Added;  // the nodes after the outline's points
  std::vector<TBoundaryNode> Boundary;
  std::vector<T2DCoordDef> Loop;
};

// The points of the loop without those on a straight run, as CPolygon::RemoveRedundantPoints
// leaves them, where that is plain: every edge along an axis and longer than its tolerance, none
// turning straight back. Then a point goes where the edges before and after it run along one
// axis, except the first, which it always keeps. False, and nothing put out, otherwise.
bool CornersOnly(const std::vector<T2DCoordDef>& loop, std::vector<T2DCoordDef>& out) {
  constexpr double e = 0.0001;
  const std::size_t n = loop.size();
  if (n < 3) return false;
  // 0: along x, 1: along y, then the sign: 2 for decreasing.
  auto wayOf = [&](std::size_t i) {
    const T2DCoordDef& a = loop[i];
    const T2DCoordDef& b = loop[i + 1 < n ? i + 1 : 0];
    if (a.y == b.y && std::fabs(static_cast<double>(b.x) - a.x) > e) return b.x > a.x ? 0 : 2;
    if (a.x == b.x && std::fabs(static_cast<double>(b.y) - a.y) > e) return b.y > a.y ? 1 : 3;
    return -1;
  };
  const int last = wayOf(n - 1);
  if (last < 0) return false;
  out.clear();
  out.reserve(n);
  int before = last;
  for (std::size_t i = 0; i < n; ++i) {
    const int after = wayOf(i);
    if (after < 0 || (after + 2) % 4 == before) return false;
    if (i == 0 || after != before) out.push_back(loop[i]);
    before = after;
  }
  return true;
}

}  // namespace

TRectangleUnion UniteAlongAxes(CPolygon& outline, bool pointsDistinct, const CPolygon& rectangle,
                               std::unique_ptr<CPolygon>& united) {
  constexpr TRectangleUnion kNotHandled = TRectangleUnion::NotHandled;
  const std::int32_t m = outline.PointCount;
  if (!pointsDistinct || m < 4 || outline.Points.size() != static_cast<std::size_t>(m) || outline.Holes.GetCount() > 0 ||
      rectangle.PointCount != 4 || rectangle.Points.size() != 4)
    return kNotHandled;
  double x1 = rectangle.Points[0].x, x2 = x1, y1 = rectangle.Points[0].y, y2 = y1;
  for (const T2DCoordDef& p : rectangle.Points) {
    x1 = std::min<double>(x1, p.x), x2 = std::max<double>(x2, p.x);
    y1 = std::min<double>(y1, p.y), y2 = std::max<double>(y2, p.y);
  }
  // Four corners of the box, each edge along an axis.
  for (std::size_t i = 0; i < 4; ++i) {
    const T2DCoordDef& a = rectangle.Points[i];
    const T2DCoordDef& b = rectangle.Points[(i + 1) % 4];
    if ((a.x != x1 && a.x != x2) || (a.y != y1 && a.y != y2) || ((a.x == b.x) == (a.y == b.y))) return kNotHandled;
  }
  const double w = x2 - x1, h = y2 - y1;
  if (!(w > 2 * kClear && h > 2 * kClear && w * h > 0.001)) return kNotHandled;
  if (outline.Area < 0.0) outline.UpdateProperties();
  if (outline.Area < 0.0001) return kNotHandled;
  // Worked counter-clockwise, as the overlay works: point k of the ring. The winding the
  // properties keep is the overlay's, unless the area is so small that rounding may turn it.
  bool reversed = outline.Clockwise;
  if (outline.Area < 1.0) {
    const double signedArea = SignedLoopArea(outline.Points);
    if (!(signedArea != 0.0)) return kNotHandled;
    reversed = signedArea < 0.0;
  }
  const T2DCoordDef* points = outline.Points.data();
  auto at = [&](std::int32_t k) -> const T2DCoordDef& { return points[reversed ? m - 1 - k : k]; };

  static thread_local TWork work;
  std::vector<std::int32_t>& next = work.Next;
  std::vector<T2DCoordDef>& added = work.Added;
  std::vector<TBoundaryNode>& boundary = work.Boundary;
  // The outline's edges are kept whole (to the next point) unless found near the rectangle.
  constexpr std::int32_t kWhole = -1, kNone = -2;
  next.assign(static_cast<std::size_t>(m), kWhole);
  added.clear();
  boundary.clear();
  std::int32_t kept = m;
  auto keep = [&](std::int32_t from, std::int32_t to) {
    std::int32_t& slot = next[static_cast<std::size_t>(from)];
    if (slot != kNone) return false;  // two ways on: areas meeting in a point
    slot = to;
    ++kept;
    return true;
  };
  auto addNode = [&](double x, double y) {
    added.push_back({static_cast<float>(x), static_cast<float>(y)});
    next.push_back(kNone);
    return m + static_cast<std::int32_t>(added.size()) - 1;
  };
  // Along the rectangle's outline, counter-clockwise from (x1, y1).
  auto along = [&](double x, double y) {
    if (y == y1 && x < x2) return x - x1;
    if (x == x2 && y < y2) return w + (y - y1);
    if (y == y2 && x > x1) return w + h + (x2 - x);
    return 2 * w + h + (y2 - y);
  };
  // The node at each corner (lower left, lower right, upper right, upper left), once known.
  std::int32_t cornerNode[4] = {-1, -1, -1, -1};
  auto cornerIndex = [&](double x, double y) {
    if (y == y1) return x == x1 ? 0 : x == x2 ? 1 : -1;
    if (y == y2) return x == x2 ? 2 : x == x1 ? 3 : -1;
    return -1;
  };
  const double gx1 = x1 - kClear, gx2 = x2 + kClear, gy1 = y1 - kClear, gy2 = y2 + kClear;
  const double largest = std::max({std::fabs(x1), std::fabs(x2), std::fabs(y1), std::fabs(y2)});
  // Which sides of the rectangle grown by kClear a point lies beyond: an edge with both ends
  // beyond one side is far from it.
  auto beyond = [&](const T2DCoordDef& p) {
    const double x = p.x, y = p.y;
    return static_cast<int>(x < gx1) | static_cast<int>(x > gx2) << 1 | static_cast<int>(y < gy1) << 2 |
           static_cast<int>(y > gy2) << 3;
  };

  int beyondB = beyond(at(0));
  for (std::int32_t k = 0; k < m; ++k) {
    const std::int32_t k1 = k + 1 < m ? k + 1 : 0;
    const T2DCoordDef& a = at(k);
    const T2DCoordDef& b = at(k1);
    const int beyondA = beyondB;
    beyondB = beyond(b);
    const bool vertical = a.x == b.x;
    if (vertical == (a.y == b.y)) return kNotHandled;  // slanted, or no length (or not a number)
    if ((beyondA & beyondB) != 0) continue;  // far from the rectangle: outside it, kept whole
    next[static_cast<std::size_t>(k)] = kNone;
    --kept;
    // Near the rectangle: every coordinate on a side's line or well clear of it, the edge not
    // too short to tell.
    if (!EqualOrClear(a.x, x1) || !EqualOrClear(a.x, x2) || !EqualOrClear(a.y, y1) || !EqualOrClear(a.y, y2) ||
        !EqualOrClear(b.x, x1) || !EqualOrClear(b.x, x2) || !EqualOrClear(b.y, y1) || !EqualOrClear(b.y, y2) ||
        std::fabs(static_cast<double>(b.x) - a.x) + std::fabs(static_cast<double>(b.y) - a.y) <= kClear)
      return kNotHandled;
    const int direction = DirectionOf(a, b);
    // The edge's start on the rectangle's outline.
    if (((a.y == y1 || a.y == y2) && a.x >= x1 && a.x <= x2) || ((a.x == x1 || a.x == x2) && a.y >= y1 && a.y <= y2)) {
      const std::int32_t before = k > 0 ? k - 1 : m - 1;
      boundary.push_back({along(a.x, a.y), k, DirectionOf(at(before), a), direction});
      const int corner = cornerIndex(a.x, a.y);
      if (corner >= 0) {
        if (cornerNode[corner] >= 0) return kNotHandled;
        cornerNode[corner] = k;
      }
    }
    // Where the rectangle's outline cuts the edge, in the edge's order.
    const double c = vertical ? a.x : a.y;                     // the edge's line
    const double from = vertical ? a.y : a.x, to = vertical ? b.y : b.x;
    const double low = std::min(from, to), high = std::max(from, to);
    const double across1 = vertical ? x1 : y1, across2 = vertical ? x2 : y2;  // the sides across the edge
    const double cut[2] = {vertical ? y1 : x1, vertical ? y2 : x2};            // the sides along which it is cut
    struct TCut {
      double T;
      std::int32_t Id;
    } cuts[2];
    int cutCount = 0;
    for (double t : cut) {
      if (!(low < t && t < high)) continue;
      const double x = vertical ? c : t, y = vertical ? t : c;
      std::int32_t id = -1;
      if (across1 < c && c < across2) {
        // A crossing: the general overlay works its place out along the edge, which comes to
        // the side's coordinate only where rounding is lost in single precision.
        if (!(std::fabs(t) > 1e-5 * std::max({largest, std::fabs(from), std::fabs(to), std::fabs(c)}))) return kNotHandled;
        id = addNode(x, y);
      } else if (c == across1 || c == across2) {
        // The edge passes through a corner.
        const int corner = cornerIndex(x, y);
        if (corner < 0 || cornerNode[corner] >= 0) return kNotHandled;
        id = cornerNode[corner] = addNode(x, y);
      } else {
        continue;
      }
      boundary.push_back({along(x, y), id, direction, direction});
      cuts[cutCount++] = {t, id};
    }
    if (cutCount == 2 && (cuts[0].T < cuts[1].T) != (from < to)) std::swap(cuts[0], cuts[1]);
    // The pieces: inside the rectangle dropped, along its outline kept where both run the same
    // way (the rectangle's piece is dropped then), outside kept.
    std::int32_t pieceFrom = k;
    double tFrom = from;
    for (int i = 0; i <= cutCount; ++i) {
      const std::int32_t pieceTo = i < cutCount ? cuts[i].Id : k1;
      const double tTo = i < cutCount ? cuts[i].T : to;
      const double mid = (tFrom + tTo) / 2;
      const double lo = vertical ? y1 : x1, hi = vertical ? y2 : x2;
      bool keepIt = true;
      if (lo < mid && mid < hi) {
        if (across1 < c && c < across2) keepIt = false;
        // Along the rectangle's outline: it runs +x along the bottom, +y up the right side, -x
        // along the top, -y down the left side.
        else if (c == across1) keepIt = direction == (vertical ? 3 : 0);
        else if (c == across2) keepIt = direction == (vertical ? 1 : 2);
      }
      if (keepIt && !keep(pieceFrom, pieceTo)) return kNotHandled;
      pieceFrom = pieceTo;
      tFrom = tTo;
    }
  }
  // The outline does not meet the rectangle's outline: apart, or one inside the other.
  if (boundary.empty()) return TRectangleUnion::Unchanged;
  const double cornerAt[4] = {0.0, w, w + h, 2 * w + h};
  for (int k = 0; k < 4; ++k)
    if (cornerNode[k] < 0) {
      const double x = k == 0 || k == 3 ? x1 : x2, y = k < 2 ? y1 : y2;
      cornerNode[k] = addNode(x, y);
      boundary.push_back({cornerAt[k], cornerNode[k], -1, -1});
    }
  std::sort(boundary.begin(), boundary.end(), [](const TBoundaryNode& a, const TBoundaryNode& b) { return a.S < b.S; });
  const double perimeter = 2 * (w + h);
  const std::size_t count = boundary.size();
  for (std::size_t i = 0; i < count; ++i) {
    const double gap = i + 1 < count ? boundary[i + 1].S - boundary[i].S : boundary[0].S + perimeter - boundary[i].S;
    if (!(gap > kClear)) return kNotHandled;
  }
  // The rectangle's pieces, from a point the outline passes: outside the outline kept. Which
  // side of the outline a piece leaves to is told by the outline's two directions there (its
  // inside lies counter-clockwise from the way out to the way back in); a piece leaving from a
  // bare corner lies where the piece before it lies.
  std::size_t first = 0;
  while (first < count && boundary[first].In < 0) ++first;
  enum class TPlace { Inside, Outside, Along } place = TPlace::Outside;
  for (std::size_t step = 0; step < count; ++step) {
    const TBoundaryNode& node = boundary[(first + step) % count];
    const TBoundaryNode& end = boundary[(first + step + 1) % count];
    if (node.In >= 0) {
      const int way = node.S < w ? 0 : node.S < w + h ? 1 : node.S < 2 * w + h ? 2 : 3;
      const int out = node.Out, back = (node.In + 2) % 4;
      const int turn = (way - out + 4) % 4, span = (back - out + 4) % 4;
      if (span == 0) return kNotHandled;  // the outline turns back on itself
      place = way == out || way == back ? TPlace::Along : turn < span ? TPlace::Inside : TPlace::Outside;
    } else if (place == TPlace::Along) {
      return kNotHandled;
    }
    if (place == TPlace::Outside && !keep(node.Id, end.Id)) return kNotHandled;
  }
  // One loop through every kept piece, or the general operations sort it out (holes, areas apart).
  // Walked from a node with a piece of its own, so that runs of whole edges are taken at once.
  std::int32_t start = 0;
  while (start < static_cast<std::int32_t>(next.size()) && next[static_cast<std::size_t>(start)] < 0) ++start;
  if (start == static_cast<std::int32_t>(next.size())) return kNotHandled;
  std::vector<T2DCoordDef>& loop = work.Loop;
  loop.clear();
  loop.reserve(static_cast<std::size_t>(kept));
  std::int32_t node = start;
  do {
    const std::int32_t to = next[static_cast<std::size_t>(node)];
    if (to == kWhole) {
      // Points node .. last of the ring, each kept up to the next.
      std::int32_t last = node;
      while (last + 1 < m && next[static_cast<std::size_t>(last + 1)] == kWhole) ++last;
      if (reversed)
        loop.insert(loop.end(), std::make_reverse_iterator(points + (m - node)), std::make_reverse_iterator(points + (m - 1 - last)));
      else
        loop.insert(loop.end(), points + node, points + last + 1);
      node = last + 1 < m ? last + 1 : 0;
    } else {
      if (to < 0) return kNotHandled;  // a dead end
      loop.push_back(node < m ? at(node) : added[static_cast<std::size_t>(node - m)]);
      node = to;
    }
    if (static_cast<std::int32_t>(loop.size()) > kept) return kNotHandled;
  } while (node != start);
  if (static_cast<std::int32_t>(loop.size()) != kept) return kNotHandled;

  // Put out as the union puts out its loop: from the leftmost (then lowest) point, in the
  // outline's winding, with its facing, points on a line taken out.
  const auto leftmost = std::min_element(loop.begin(), loop.end(), [](const T2DCoordDef& a, const T2DCoordDef& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  });
  std::rotate(loop.begin(), leftmost, loop.end());
  if (outline.Clockwise) std::reverse(loop.begin(), loop.end());
  auto result = std::make_unique<CPolygon>();
  result->Reversed = outline.Reversed;
  if (!CornersOnly(loop, result->Points)) {
    result->SetPointCount(static_cast<std::int32_t>(loop.size()));
    std::copy(loop.begin(), loop.end(), result->Points.begin());
    result->RemoveRedundantPoints();
  }
  result->SetPointCount(static_cast<std::int32_t>(result->Points.size()));
  result->UpdateProperties();
  result->Concave = true;
  // A loop round a gap is no union.
  if (result->Clockwise != outline.Clockwise) return kNotHandled;
  united = std::move(result);
  return TRectangleUnion::United;
}

bool OutlinePointsDistinct(const CPolygon& p) {
  const int m = p.PointCount;
  if (m < 3 || static_cast<int>(p.Points.size()) < m) return false;
  std::size_t slots = 16;
  while (slots < 2 * static_cast<std::size_t>(m)) slots *= 2;
  // An open table of the points' bit patterns; 0 marks a free slot (the point (0, 0) goes in as
  // a pattern of its own).
  static thread_local std::vector<std::uint64_t> table;
  table.assign(slots, 0);
  for (int i = 0; i < m; ++i) {
    const T2DCoordDef& q = p.Points[static_cast<std::size_t>(i)];
    std::uint32_t bx = 0, by = 0;
    std::memcpy(&bx, &q.x, sizeof bx);
    std::memcpy(&by, &q.y, sizeof by);
    std::uint64_t key = static_cast<std::uint64_t>(bx) << 32 | by;
    if (key == 0) key = ~std::uint64_t{0};
    std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    std::size_t slot = static_cast<std::size_t>(h) & (slots - 1);
    while (table[slot] != 0) {
      if (table[slot] == key) return false;
      slot = (slot + 1) & (slots - 1);
    }
    table[slot] = key;
  }
  return true;
}
