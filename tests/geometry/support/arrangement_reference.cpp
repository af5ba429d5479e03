// A copy of the loop arrangement kept for the tests (see the header).
#include "support/arrangement_reference.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <numeric>
#include <unordered_map>

#include "geometry/spatial_index.h"

namespace arrangement_reference {

namespace {

// Puts the smaller node number in the high 32 bits and the larger in the low 32, so a piece has
// one key whichever way it is run: (7, 3) and (3, 7) both give 3 << 32 | 7. The casts to 32-bit
// unsigned come before the widening, so no sign bits spill into the other half.
std::uint64_t EdgeKey(std::int32_t a, std::int32_t b) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(a, b))) << 32 |
         static_cast<std::uint32_t>(std::max(a, b));
}

// Whether the point lies inside the closed loop (crossing count of a ray towards +x).
bool InsideLoop(const std::vector<T2DCoordDef>& loop, double x, double y) {
  bool inside = false;
  const std::size_t n = loop.size();
  // j trails i by one and starts at the last point, which closes the loop. An empty loop never
  // enters the body, so the wrapped n - 1 is not used.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double yi = loop[i].y, yj = loop[j].y;
    // A point exactly at height y counts as not above it, so a ray through a vertex is not counted
    // twice where the boundary passes from one side to the other. Level edges are skipped here
    // too, which keeps the divisor yj - yi from being zero.
    if ((yi > y) == (yj > y)) continue;
    const double xi = loop[i].x, xj = loop[j].x;
    if (x < xi + (y - yi) * (xj - xi) / (yj - yi)) inside = !inside;
  }
  return inside;
}

// The symmetric difference of two ascending lists.
std::vector<std::int32_t> Toggled(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  std::vector<std::int32_t> out;
  // Both inputs must be ascending, and the result is ascending again, so it can be fed into the
  // next call. Stepping from a face held by {1, 3} over a piece with loops {3, 5} leaves loop 3
  // and enters loop 5, giving {1, 5}.
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

}  // namespace

void TraceArrangementCycles(const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<std::pair<std::int32_t, std::int32_t>>& edges,
                            std::vector<TArrangementCycle>& cycles, std::vector<std::int32_t>& cycleOf) {
  cycles.clear();
  const std::size_t m = edges.size() * 2;
  cycleOf.assign(m, -1);
  std::vector<std::int32_t> from(m), to(m);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    // This pairing lets h ^ 1 give the same edge run backwards and h / 2 its edge number; Build
    // relies on both as well.
    from[2 * i] = edges[i].first, to[2 * i] = edges[i].second;
    from[2 * i + 1] = edges[i].second, to[2 * i + 1] = edges[i].first;
  }
  std::vector<std::vector<std::int32_t>> out(x.size());
  std::vector<double> angle(m);
  for (std::size_t h = 0; h < m; ++h) {
    const auto a = static_cast<std::size_t>(from[h]), b = static_cast<std::size_t>(to[h]);
    angle[h] = std::atan2(y[b] - y[a], x[b] - x[a]);
    out[a].push_back(static_cast<std::int32_t>(h));
  }
  std::vector<std::int32_t> position(m);
  for (auto& around : out) {
    // atan2 rises counter-clockwise from -pi to pi. Equal angles fall back to the half-edge
    // number, so the order, and with it the cycles, does not depend on how the sort treats ties.
    std::sort(around.begin(), around.end(), [&](std::int32_t a, std::int32_t b) {
      return angle[static_cast<std::size_t>(a)] != angle[static_cast<std::size_t>(b)]
                 ? angle[static_cast<std::size_t>(a)] < angle[static_cast<std::size_t>(b)]
                 : a < b;
    });
    for (std::size_t i = 0; i < around.size(); ++i) position[static_cast<std::size_t>(around[i])] = static_cast<std::int32_t>(i);
  }
  // The way back leaves the node just reached, so its place in that node's ring is known; the
  // entry before it, cyclically, is the next one clockwise. On a counter-clockwise unit square,
  // arriving at (1, 0) from the origin, the way back has angle pi and the edge upwards pi / 2, so
  // the walk turns left and up. At a dead end the only entry is the way back itself. Adding the
  // size before subtracting 1 avoids unsigned wrap at k = 0.
  auto nextOf = [&](std::int32_t h) {
    const std::int32_t back = h ^ 1;
    const auto& around = out[static_cast<std::size_t>(to[static_cast<std::size_t>(h)])];
    const auto k = static_cast<std::size_t>(position[static_cast<std::size_t>(back)]);
    return around[(k + around.size() - 1) % around.size()];
  };
  for (std::size_t start = 0; start < m; ++start) {
    if (cycleOf[start] >= 0) continue;
    TArrangementCycle cycle;
    const auto id = static_cast<std::int32_t>(cycles.size());
    auto h = static_cast<std::int32_t>(start);
    // No two half-edges share a successor, so the walk can only close at its own start and never
    // runs into a cycle traced earlier.
    while (cycleOf[static_cast<std::size_t>(h)] < 0) {
      cycleOf[static_cast<std::size_t>(h)] = id;
      const auto a = static_cast<std::size_t>(from[static_cast<std::size_t>(h)]);
      const auto b = static_cast<std::size_t>(to[static_cast<std::size_t>(h)]);
      cycle.Nodes.push_back(from[static_cast<std::size_t>(h)]);
      // Each edge adds the signed triangle it forms with the origin: area cross / 2, and moment
      // that area times the triangle's centroid (a + b) / 3, hence the division by 6. A unit
      // square at the origin gives area 1 and moments 0.5. An edge walked out and back cancels
      // itself.
      const double cross = x[a] * y[b] - x[b] * y[a];
      cycle.Area += cross / 2;
      cycle.Mx += (x[a] + x[b]) * cross / 6;
      cycle.My += (y[a] + y[b]) * cross / 6;
      h = nextOf(h);
    }
    cycles.push_back(std::move(cycle));
  }
}

// The number returned is the index into loops_, and it is the number that faces and Around use
// later. Adding a loop leaves earlier results untouched; they change at the next Build.
std::int32_t CLoopArrangement::AddLoop(const std::vector<T2DCoordDef>& points) {
  if (points.size() < 3) return -1;
  loops_.push_back(points);
  return static_cast<std::int32_t>(loops_.size() - 1);
}

// Works in stages that depend on each other: cut the edges where they meet, join the cut points
// into nodes and unique pieces, trace the cycles, then find the loops holding each cycle by
// starting outside every connected part and stepping across pieces. Results of an earlier call are
// dropped first, while the loops are kept, so it can be called again after more loops are added.
void CLoopArrangement::Build(double tolerance) {
  faces_.clear();
  edges_.clear();
  // Sized before the early return below, so every loop has a list, if an empty one, even when no
  // edge is long enough to use.
  around_.assign(loops_.size(), {});
  // The loops' edges.
  struct TSegment {
    double Ax, Ay, Bx, By;
    std::int32_t Loop;
  };
  std::vector<TSegment> segments;
  for (std::size_t l = 0; l < loops_.size(); ++l) {
    const auto& loop = loops_[l];
    for (std::size_t k = 0; k < loop.size(); ++k) {
      const T2DCoordDef& p = loop[k];
      const T2DCoordDef& q = loop[(k + 1) % loop.size()];
      // Dropping edges no longer than the tolerance also keeps zero lengths out of the divisions
      // in endOn and side.
      if (std::hypot(static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y) <= tolerance) continue;
      segments.push_back({p.x, p.y, q.x, q.y, static_cast<std::int32_t>(l)});
    }
  }
  if (segments.empty()) return;
  // Where each edge is cut: its parameter and the point.
  struct TCut {
    double T, X, Y;
  };
  std::vector<std::vector<TCut>> cuts(segments.size());
  std::vector<TIndexBox> boxes(segments.size());
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const TSegment& g = segments[s];
    // Grown so that edges which only come within the tolerance of each other still meet in the
    // query.
    boxes[s] = TIndexBox{std::min(g.Ax, g.Bx), std::min(g.Ay, g.By), std::max(g.Ax, g.Bx), std::max(g.Ay, g.By)}.Grown(tolerance);
  }
  const CSpatialIndex index(boxes);
  // An end lying on another edge (within the tolerance, strictly between its ends) cuts it there.
  auto endOn = [&](std::size_t s, double px, double py) {
    const TSegment& g = segments[s];
    const double dx = g.Bx - g.Ax, dy = g.By - g.Ay, length2 = dx * dx + dy * dy;
    const double t = ((px - g.Ax) * dx + (py - g.Ay) * dy) / length2;
    const double l = std::sqrt(length2);
    // t * l and (1 - t) * l are the distances along the edge from its two ends. A foot this close
    // to an end, or beyond it, makes no cut.
    if (t * l <= tolerance || (1 - t) * l <= tolerance) return;
    // The cut takes the other edge's end itself, not its foot on this edge, so both edges lead to
    // the same node.
    if (std::hypot(g.Ax + t * dx - px, g.Ay + t * dy - py) <= tolerance) cuts[s].push_back({t, px, py});
  };
  // Signed distance of a point from an edge's line.
  auto side = [&](const TSegment& g, double px, double py) {
    const double dx = g.Bx - g.Ax, dy = g.By - g.Ay;
    return (dx * (py - g.Ay) - dy * (px - g.Ax)) / std::hypot(dx, dy);
  };
  std::vector<int> near;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    // The body below treats a pair from both sides, adding cuts to either edge, so it needs to see
    // each pair only once.
    index.QueryAfter(static_cast<int>(s), boxes[s], near);
    const TSegment& g = segments[s];
    for (int k : near) {
      const auto t = static_cast<std::size_t>(k);
      const TSegment& h = segments[t];
      endOn(s, h.Ax, h.Ay);
      endOn(s, h.Bx, h.By);
      endOn(t, g.Ax, g.Ay);
      endOn(t, g.Bx, g.By);
      // A crossing through both edges' insides.
      const double d1 = side(g, h.Ax, h.Ay), d2 = side(g, h.Bx, h.By);
      const double d3 = side(h, g.Ax, g.Ay), d4 = side(h, g.Bx, g.By);
      // An end this near the other edge's line is left to endOn; otherwise one meeting could be
      // cut twice at slightly different points. Collinear edges stop here as well.
      if (std::fabs(d1) <= tolerance || std::fabs(d2) <= tolerance || std::fabs(d3) <= tolerance ||
          std::fabs(d4) <= tolerance)
        continue;
      if ((d1 > 0) == (d2 > 0) || (d3 > 0) == (d4 > 0)) continue;
      // The distances of an edge's ends from the other line give the parameter by proportion: d3 =
      // 2 and d4 = -6 give u = 2 / 8 = 0.25. The signs differ by now, so neither divisor can be
      // zero. The point is computed once and stored for both edges, so they share its node.
      const double u = d3 / (d3 - d4), v = d1 / (d1 - d2);
      const double px = g.Ax + u * (g.Bx - g.Ax), py = g.Ay + u * (g.By - g.Ay);
      cuts[s].push_back({u, px, py});
      cuts[t].push_back({v, px, py});
    }
  }
  // The pieces of the edges between their cuts, each piece once with the loops along it.
  CArrangementNodes nodes(tolerance);
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;
  // Runs parallel to edges: entry e lists the loops along piece e.
  std::vector<std::vector<std::int32_t>> loopsOf;
  std::unordered_map<std::uint64_t, std::int32_t> edgeAt;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const TSegment& g = segments[s];
    auto& list = cuts[s];
    // Cuts were found in the order of the pairs; they must follow the edge before pieces can be
    // laid from one to the next.
    std::sort(list.begin(), list.end(), [](const TCut& a, const TCut& b) { return a.T < b.T; });
    std::int32_t previous = nodes.Find(g.Ax, g.Ay);
    auto piece = [&](std::int32_t node) {
      // Cuts that merged into one node leave no piece between them. This also keeps the ends of
      // every edge distinct, as the tracing requires.
      if (node == previous) return;
      const auto [at, added] = edgeAt.emplace(EdgeKey(previous, node), static_cast<std::int32_t>(edges.size()));
      if (added) {
        edges.emplace_back(previous, node);
        loopsOf.emplace_back();
      }
      // Recorded even when the piece already exists, once for each pass, because the parity count
      // below needs the repeats.
      loopsOf[static_cast<std::size_t>(at->second)].push_back(g.Loop);
      previous = node;
    };
    for (const TCut& c : list) piece(nodes.Find(c.X, c.Y));
    piece(nodes.Find(g.Bx, g.By));
  }
  // A loop along a piece twice (out and back) does not part its sides.
  for (auto& loops : loopsOf) {
    std::sort(loops.begin(), loops.end());
    std::vector<std::int32_t> odd;
    for (std::size_t i = 0; i < loops.size();) {
      std::size_t j = i;
      while (j < loops.size() && loops[j] == loops[i]) ++j;
      // Crossing a loop's boundary an even number of times changes nothing, so {2, 2, 5} becomes
      // {5}. The piece itself stays in the graph even if its list ends up empty.
      if ((j - i) % 2 == 1) odd.push_back(loops[i]);
      i = j;
    }
    loops = std::move(odd);
  }
  std::vector<TArrangementCycle> cycles;
  std::vector<std::int32_t> cycleOf;
  TraceArrangementCycles(nodes.X, nodes.Y, edges, cycles, cycleOf);

  // The connected parts of the graph, each with the cycle round its outside.
  std::vector<std::int32_t> root(nodes.X.size());
  std::iota(root.begin(), root.end(), 0);
  // Follows the links to the part's representative and shortens the path on the way, so later
  // lookups are quick.
  auto find = [&](std::int32_t i) {
    while (root[static_cast<std::size_t>(i)] != i)
      i = root[static_cast<std::size_t>(i)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(i)])];
    return i;
  };
  for (const auto& [a, b] : edges) root[static_cast<std::size_t>(find(a))] = find(b);
  std::unordered_map<std::int32_t, std::int32_t> outside;  // part's root -> its outer cycle
  for (std::size_t c = 0; c < cycles.size(); ++c) {
    if (cycles[c].Nodes.empty() || cycles[c].Area >= 0.0) continue;
    const std::int32_t part = find(cycles[c].Nodes.front());
    const auto [at, added] = outside.emplace(part, static_cast<std::int32_t>(c));
    // If a part has several negative cycles, the one with the largest extent is taken as its
    // outside.
    if (!added && cycles[c].Area < cycles[static_cast<std::size_t>(at->second)].Area) at->second = static_cast<std::int32_t>(c);
  }
  // The loops of each part; a loop's edges all lie in one part.
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> loopsOfPart;
  for (std::size_t e = 0; e < edges.size(); ++e)
    for (std::int32_t l : loopsOf[e]) loopsOfPart[find(edges[e].first)].push_back(l);
  for (auto& [part, loops] : loopsOfPart) {
    std::sort(loops.begin(), loops.end());
    loops.erase(std::unique(loops.begin(), loops.end()), loops.end());
  }
  std::vector<TIndexBox> loopBoxes(loops_.size());
  for (std::size_t l = 0; l < loops_.size(); ++l) {
    // Starts inverted, so the first point sets all four sides.
    TIndexBox b{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (const T2DCoordDef& p : loops_[l]) {
      b.MinX = std::min(b.MinX, static_cast<double>(p.x)), b.MinY = std::min(b.MinY, static_cast<double>(p.y));
      b.MaxX = std::max(b.MaxX, static_cast<double>(p.x)), b.MaxY = std::max(b.MaxY, static_cast<double>(p.y));
    }
    loopBoxes[l] = b;
  }
  const CSpatialIndex loopIndex(loopBoxes);
  // The half-edges of each cycle, to walk from a face to its neighbours.
  std::vector<std::vector<std::int32_t>> halfEdgesOf(cycles.size());
  for (std::size_t h = 0; h < cycleOf.size(); ++h) halfEdgesOf[static_cast<std::size_t>(cycleOf[h])].push_back(static_cast<std::int32_t>(h));
  // Faces and cycles share one numbering, which is why cycleOf can serve directly as an edge's
  // Left and Right below.
  faces_.resize(cycles.size());
  std::vector<bool> known(cycles.size(), false);
  for (const auto& [part, start] : outside) {
    // Round a part's outside: the loops of other parts that hold it (told by one of its nodes).
    const auto& own = loopsOfPart[part];
    const std::int32_t node = cycles[static_cast<std::size_t>(start)].Nodes.front();
    const double px = nodes.X[static_cast<std::size_t>(node)], py = nodes.Y[static_cast<std::size_t>(node)];
    std::vector<std::int32_t> holding;
    near.clear();
    loopIndex.Query(TIndexBox::Around(px, py, 0.0), near);
    for (int l : near)
      if (!std::binary_search(own.begin(), own.end(), l) && InsideLoop(loops_[static_cast<std::size_t>(l)], px, py))
        holding.push_back(l);
    // Toggled needs ascending lists, and this one seeds all the others of the part.
    std::sort(holding.begin(), holding.end());
    // Across each piece of edge the loops along it change sides.
    std::deque<std::int32_t> queue{start};
    faces_[static_cast<std::size_t>(start)].Loops = std::move(holding);
    known[static_cast<std::size_t>(start)] = true;
    while (!queue.empty()) {
      const std::int32_t c = queue.front();
      queue.pop_front();
      for (std::int32_t h : halfEdgesOf[static_cast<std::size_t>(c)]) {
        // The reversed half-edge belongs to the cycle on the other side of the same piece. It may
        // be c itself, which the known check then skips.
        const std::int32_t d = cycleOf[static_cast<std::size_t>(h ^ 1)];
        if (known[static_cast<std::size_t>(d)]) continue;
        known[static_cast<std::size_t>(d)] = true;
        // From an outside held by nothing, a piece of loop 0 leads to {0}; from there a piece of
        // loop 1 leads to {0, 1}, while a piece shared by both leads to {1}.
        faces_[static_cast<std::size_t>(d)].Loops =
            Toggled(faces_[static_cast<std::size_t>(c)].Loops, loopsOf[static_cast<std::size_t>(h / 2)]);
        queue.push_back(d);
      }
    }
  }
  for (std::size_t c = 0; c < cycles.size(); ++c) {
    faces_[c].Area = cycles[c].Area;
    faces_[c].Mx = cycles[c].Mx;
    faces_[c].My = cycles[c].My;
  }
  edges_.resize(edges.size());
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const auto a = static_cast<std::size_t>(edges[e].first), b = static_cast<std::size_t>(edges[e].second);
    edges_[e].Length = std::hypot(nodes.X[b] - nodes.X[a], nodes.Y[b] - nodes.Y[a]);
    edges_[e].Left = cycleOf[2 * e];
    edges_[e].Right = cycleOf[2 * e + 1];
  }
  // A loop is held by the loops that hold every bounded face inside it.
  std::vector<bool> seen(loops_.size(), false);
  for (const TFace& f : faces_) {
    // Only bounded faces count; the cycles round the outside of parts have negative area and would
    // repeat the loops of the surrounding face.
    if (f.Area <= 0.0) continue;
    for (std::int32_t l : f.Loops) {
      auto& around = around_[static_cast<std::size_t>(l)];
      std::vector<std::int32_t> others;
      for (std::int32_t k : f.Loops)
        if (k != l) others.push_back(k);
      // The first face sets the list and later ones can only narrow it. Without the flag,
      // intersecting with the initial empty list would always give nothing. For loop 1 with faces
      // {0, 1} and {0, 1, 2}, the list starts as {0} and stays {0} after meeting {0, 2}.
      if (!seen[static_cast<std::size_t>(l)]) {
        around = std::move(others);
        seen[static_cast<std::size_t>(l)] = true;
      } else {
        std::vector<std::int32_t> common;
        std::set_intersection(around.begin(), around.end(), others.begin(), others.end(), std::back_inserter(common));
        around = std::move(common);
      }
    }
  }
}

}  // namespace arrangement_reference
