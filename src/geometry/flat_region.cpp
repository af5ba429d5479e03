#include "geometry/flat_region.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "geometry/box_grid.h"
#include "geometry/spatial_index.h"

namespace {

// The outlines meet within the relation test's tolerance: boxes grown by more than that.
constexpr double kBoxRoom = 4 * kRedundantPointTolerance;
// How far an opening that runs along an outline's edge is grown to cross it.
constexpr double kGrowth = 0.002;
// Fewer shapes than this are paired plainly.
constexpr std::size_t kIndexedFrom = 32;

TIndexBox BoxOf(const CPolygon& polygon) {
  T2DCoordDef lo{}, hi{};
  polygon.GetBounds(lo, hi);
  return TIndexBox{lo.x - kBoxRoom, lo.y - kBoxRoom, hi.x + kBoxRoom, hi.y + kBoxRoom};
}

bool BoxHolds(const TIndexBox& outer, const TIndexBox& inner) {
  return outer.MinX <= inner.MinX && outer.MinY <= inner.MinY && inner.MaxX <= outer.MaxX && inner.MaxY <= outer.MaxY;
}

std::unique_ptr<CPolygon> Copy(const CPolygon& polygon) {
  auto copy = std::make_unique<CPolygon>();
  copy->CopyFrom(polygon, false);
  copy->UpdateProperties();
  copy->Concave = true;
  return copy;
}

std::unique_ptr<CPolygon> RingOf(const std::vector<T2DCoordDef>& loop, double nearPoints) {
  auto ring = std::make_unique<CPolygon>();
  ring->SetPointCount(static_cast<std::int32_t>(loop.size()));
  std::copy(loop.begin(), loop.end(), ring->Points.begin());
  ring->RemoveRedundantPoints(nearPoints);
  if (ring->PointCount < 3) return nullptr;
  ring->UpdateProperties();
  ring->Concave = true;
  if (!(ring->Area > kRedundantPointTolerance * kRedundantPointTolerance)) return nullptr;
  return ring;
}

std::vector<std::int32_t> Joined(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  std::vector<std::int32_t> all;
  std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(all));
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

// Calls visit(a, b), a < b, for every pair of the boxes that meet.
template <typename Visit>
void ForMeetingPairs(const std::vector<TIndexBox>& boxes, Visit visit) {
  const std::size_t n = boxes.size();
  if (n < kIndexedFrom || !SpatialIndexingEnabled()) {
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n; ++b)
        if (boxes[a].Meets(boxes[b])) visit(a, b);
    return;
  }
  const CBoxGrid grid(boxes);
  std::vector<int> ids;
  for (std::size_t a = 0; a < n; ++a) {
    grid.QuerySorted(boxes[a], ids);
    for (const int id : ids)
      if (static_cast<std::size_t>(id) > a) visit(a, static_cast<std::size_t>(id));
  }
}

class CUnionFind {
public:
  explicit CUnionFind(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), std::size_t{0}); }
  std::size_t Find(std::size_t k) {
    while (parent_[k] != k) k = parent_[k] = parent_[parent_[k]];
    return k;
  }
  void Join(std::size_t a, std::size_t b) {
    a = Find(a), b = Find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

private:
  std::vector<std::size_t> parent_;
};

// An opening while the cuts are united: a given cut, or a ring made of several.
struct TOpening {
  std::int32_t Given = -1;
  std::unique_ptr<CPolygon> Made;
  std::vector<std::int32_t> From;
  std::vector<std::unique_ptr<CPolygon>> Islands;
  TIndexBox Box{};
  bool Notch = false;
};

class CCutting {
public:
  CCutting(const std::vector<TFlatShape>& shapes, const TFlatCuttingOptions& options)
      : shapes_(shapes), options_(options) {}

  // The openings of the cuts among the shapes; the cuts within others are idle.
  std::vector<TOpening> Openings(std::vector<std::int32_t>& idle, bool keepIslands) {
    std::vector<std::int32_t> cuts;
    for (std::size_t k = 0; k < shapes_.size(); ++k)
      if (shapes_[k].Cut && Usable(static_cast<std::int32_t>(k))) cuts.push_back(static_cast<std::int32_t>(k));
    std::vector<TIndexBox> boxes;
    boxes.reserve(cuts.size());
    for (const std::int32_t k : cuts) boxes.push_back(BoxOf(Shape(k)));
    // Which cuts cross, which lie within another.
    CUnionFind crossing(cuts.size());
    std::vector<char> within(cuts.size(), 0);
    std::vector<std::vector<std::size_t>> crosses(cuts.size());
    ForMeetingPairs(boxes, [&](std::size_t a, std::size_t b) {
      switch (Shape(cuts[a]).GetRelation(Shape(cuts[b]), nullptr, false, false)) {
        case 0:
          crossing.Join(a, b);
          crosses[a].push_back(b);
          crosses[b].push_back(a);
          break;
        case 2: within[b] = 1; break;
        case 4: within[a] = 1; break;
        default: break;
      }
    });
    std::vector<TOpening> openings;
    std::vector<std::vector<std::size_t>> clusters(cuts.size());
    std::vector<char> queued(cuts.size(), 0);  // the clusters share none
    for (std::size_t a = 0; a < cuts.size(); ++a) {
      if (within[a]) {
        idle.push_back(cuts[a]);
        continue;
      }
      clusters[crossing.Find(a)].push_back(a);
    }
    for (const std::vector<std::size_t>& cluster : clusters) {
      if (cluster.empty()) continue;
      if (cluster.size() == 1) {
        TOpening o;
        o.Given = cuts[cluster.front()];
        o.From = {o.Given};
        o.Box = boxes[cluster.front()];
        openings.push_back(std::move(o));
        continue;
      }
      // Each cut after the first in an order in which it crosses one before it: the opening
      // grows one cut at a time.
      std::vector<std::int32_t> members;
      std::vector<std::size_t> queue{cluster.front()};
      queued[cluster.front()] = 1;
      for (std::size_t q = 0; q < queue.size(); ++q) {
        members.push_back(cuts[queue[q]]);
        std::vector<std::size_t> next;
        for (const std::size_t b : crosses[queue[q]])
          if (!within[b] && !queued[b]) next.push_back(b);
        std::sort(next.begin(), next.end());
        for (const std::size_t b : next) {
          queued[b] = 1;
          queue.push_back(b);
        }
      }
      Unite(members, openings, idle, keepIslands);
    }
    std::sort(idle.begin(), idle.end());
    return openings;
  }

  TFlatCutting Cut() {
    TFlatCutting result;
    std::vector<TOpening> openings = Openings(result.Idle, true);
    std::vector<std::int32_t> outlines;
    for (std::size_t k = 0; k < shapes_.size(); ++k)
      if (!shapes_[k].Cut && Usable(static_cast<std::int32_t>(k))) outlines.push_back(static_cast<std::int32_t>(k));
    // The openings each outline's box meets, and those found within it as given.
    std::vector<TIndexBox> openingBoxes;
    for (const TOpening& o : openings) openingBoxes.push_back(o.Box);
    std::unique_ptr<CBoxGrid> grid;
    if (openings.size() >= kIndexedFrom && SpatialIndexingEnabled()) grid = std::make_unique<CBoxGrid>(openingBoxes);
    std::vector<int> near;
    // The pieces of each outline, the notches taken out.
    std::vector<std::vector<TPiece>> pieces(outlines.size());
    std::vector<std::vector<std::size_t>> withinOutline(outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i) {
      const std::int32_t o = outlines[i];
      const TIndexBox box = BoxOf(Shape(o));
      TPiece whole;
      whole.Ring.Given = o;
      whole.Ring.From = {o};
      whole.Box = box;
      pieces[i].push_back(std::move(whole));
      near.clear();
      if (grid != nullptr) {
        grid->QuerySorted(box, near);
      } else {
        for (std::size_t k = 0; k < openings.size(); ++k)
          if (box.Meets(openingBoxes[k])) near.push_back(static_cast<int>(k));
      }
      // The boxes of the notches taken (grown by the growth a difference may take the cut by).
      std::vector<TIndexBox> notches;
      for (const int id : near) {
        TOpening& opening = openings[static_cast<std::size_t>(id)];
        const std::int8_t r = Shape(o).GetRelation(OpeningShape(opening), nullptr, false, false);
        if (r == 2) withinOutline[i].push_back(static_cast<std::size_t>(id));
        if (r != 0) continue;
        Notch(o, opening, pieces[i]);
        if (opening.Notch) notches.push_back(opening.Box.Grown(kGrowth));
      }
      // An opening within the outline as given may cross what a notch left of it: one that meets
      // the notch's cut by a hair the cuts' own test of crossing did not see. It is a notch too,
      // or no piece would hold it and its cut would take out nothing. Only an opening beside a
      // notch can: elsewhere the pieces' edge is the outline's. Each notch taken may reach another.
      for (std::size_t reached = 0; reached < notches.size(); ++reached) {
        for (const std::size_t id : withinOutline[i]) {
          TOpening& opening = openings[id];
          if (opening.Notch || !opening.Box.Meets(notches[reached])) continue;
          const bool crosses = std::any_of(pieces[i].begin(), pieces[i].end(), [&](const TPiece& piece) {
            return piece.Box.Meets(opening.Box) &&
                   PieceShape(piece).GetRelation(OpeningShape(opening), nullptr, false, false) == 0;
          });
          if (!crosses) continue;
          Notch(o, opening, pieces[i]);
          if (opening.Notch) notches.push_back(opening.Box.Grown(kGrowth));
        }
      }
    }
    // Islands: material an opening closes round, a piece of the outline that holds it.
    std::vector<TPiece> islands;
    for (TOpening& opening : openings) {
      for (std::unique_ptr<CPolygon>& island : opening.Islands) {
        const TIndexBox box = BoxOf(*island);
        for (std::size_t i = 0; i < outlines.size() && island != nullptr; ++i) {
          const CPolygon& outline = Shape(outlines[i]);
          if (!BoxHolds(BoxOf(outline), box) || outline.GetRelation(*island, nullptr, false, false) != 2) continue;
          if (island->Area < options_.Speck * outline.Area) {
            ++result.Specks;
          } else {
            TPiece piece;
            piece.Ring.Made = std::move(island);
            piece.Ring.From = opening.From;
            piece.Box = box;
            piece.Of = outlines[i];
            piece.Island = true;
            islands.push_back(std::move(piece));
          }
          island.reset();
        }
      }
      opening.Islands.clear();
    }
    // Slivers a notch cut free.
    for (std::size_t i = 0; i < outlines.size(); ++i) {
      const double whole = Shape(outlines[i]).Area;
      std::vector<TPiece>& list = pieces[i];
      const std::size_t before = list.size();
      std::erase_if(list, [&](const TPiece& p) { return p.Ring.Made != nullptr && p.Ring.Made->Area < options_.Speck * whole; });
      result.Specks += static_cast<std::int32_t>(before - list.size());
      std::stable_sort(list.begin(), list.end(), [&](const TPiece& a, const TPiece& b) { return Area(a) > Area(b); });
    }
    // Holes: every opening that is no notch, in the smallest piece that holds it.
    auto place = [&](TFlatRing ring, const TIndexBox& box, std::size_t knownOutline) {
      TPiece* best = nullptr;
      auto consider = [&](TPiece& piece) {
        if (!BoxHolds(piece.Box, box)) return;
        if (best != nullptr && Area(piece) >= Area(*best)) return;
        if (PieceShape(piece).GetRelation(ring.Polygon(shapes_), nullptr, false, false) == 2) best = &piece;
      };
      for (TPiece& island : islands) consider(island);
      if (best == nullptr && knownOutline < outlines.size() && pieces[knownOutline].size() == 1 &&
          pieces[knownOutline].front().Ring.Given >= 0) {
        best = &pieces[knownOutline].front();  // found within the outline as given
      }
      if (best == nullptr)
        for (std::vector<TPiece>& list : pieces)
          for (TPiece& piece : list) consider(piece);
      if (best == nullptr) {
        result.Idle.insert(result.Idle.end(), ring.From.begin(), ring.From.end());
        return;
      }
      best->Holes.push_back(std::move(ring));
    };
    std::vector<std::size_t> knownOutline(openings.size(), outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i)
      for (const std::size_t k : withinOutline[i]) knownOutline[k] = i;
    for (std::size_t k = 0; k < openings.size(); ++k) {
      TOpening& opening = openings[k];
      if (opening.Notch) continue;
      TFlatRing ring;
      ring.Given = opening.Given;
      ring.Made = std::move(opening.Made);
      ring.From = opening.From;
      place(std::move(ring), opening.Box, knownOutline[k]);
    }
    for (TLeftHole& hole : leftHoles_) {
      const TIndexBox box = BoxOf(*hole.Ring.Made);
      place(std::move(hole.Ring), box, outlines.size());
    }
    for (std::size_t i = 0; i < outlines.size(); ++i)
      for (TPiece& piece : pieces[i]) result.Pieces.push_back(Finish(std::move(piece), outlines[i]));
    for (TPiece& island : islands) result.Pieces.push_back(Finish(std::move(island), island.Of));
    std::sort(result.Idle.begin(), result.Idle.end());
    result.Idle.erase(std::unique(result.Idle.begin(), result.Idle.end()), result.Idle.end());
    return result;
  }

private:
  struct TPiece {
    TFlatRing Ring;
    std::vector<TFlatRing> Holes;
    TIndexBox Box{};
    std::int32_t Of = -1;
    bool Island = false;
  };
  // A hole a difference left in a piece (an opening the finer outlines find inside it after all).
  struct TLeftHole {
    TFlatRing Ring;
  };

  static TFlatPiece Finish(TPiece piece, std::int32_t of) {
    TFlatPiece out;
    out.Outline = std::move(piece.Ring);
    out.Holes = std::move(piece.Holes);
    out.Of = of;
    out.Island = piece.Island;
    return out;
  }

  bool Usable(std::int32_t k) const {
    const CPolygon* p = shapes_[static_cast<std::size_t>(k)].Polygon;
    return p != nullptr && p->PointCount >= 3;
  }
  const CPolygon& Shape(std::int32_t k) const { return *shapes_[static_cast<std::size_t>(k)].Polygon; }
  // The polygon a shape is worked on.
  const CPolygon& Worked(std::int32_t k) const {
    if (options_.Finer) {
      if (const CPolygon* finer = options_.Finer(k)) return *finer;
    }
    return Shape(k);
  }
  const CPolygon& OpeningShape(const TOpening& o) const { return o.Made != nullptr ? *o.Made : Shape(o.Given); }
  const CPolygon& PieceShape(const TPiece& p) const { return p.Ring.Polygon(shapes_); }
  double Area(const TPiece& p) const { return PieceShape(p).Area; }

  // An opening while its cuts are united: its outline (counter-clockwise) and the islands of
  // material it closes round (counter-clockwise too), no bridges.
  struct TWork {
    std::unique_ptr<CPolygon> Outer;
    std::vector<std::unique_ptr<CPolygon>> Islands;
    std::vector<std::int32_t> From;
  };

  static std::unique_ptr<CPolygon> CounterClockwise(std::vector<T2DCoordDef> loop) {
    if (SignedLoopArea(loop) < 0.0) std::reverse(loop.begin(), loop.end());
    auto p = std::make_unique<CPolygon>();
    p->SetPointCount(static_cast<std::int32_t>(loop.size()));
    std::copy(loop.begin(), loop.end(), p->Points.begin());
    p->UpdateProperties();
    p->Concave = true;
    return p;
  }

  static std::unique_ptr<CPolygon> Grown(const CPolygon& p) {
    std::unique_ptr<CPolygon> grown = Copy(p);
    grown->OffsetVertices(-static_cast<float>(kGrowth));
    grown->UpdateProperties();
    return grown;
  }

  // What the cut leaves of an island: the island as it was, its pieces, or nothing.
  static void CutIsland(std::unique_ptr<CPolygon> island, CPolygon& cut, std::vector<std::unique_ptr<CPolygon>>& out) {
    switch (island->GetRelation(cut, nullptr, false, false)) {
      case 4: return;  // covered
      case 0: break;
      default: out.push_back(std::move(island)); return;
    }
    std::unique_ptr<TListT<CPolygon>> left = island->Subtract(cut, 0);
    if (left == nullptr) left = island->Subtract(*Grown(cut), 0);
    if (left == nullptr) {
      out.push_back(std::move(island));
      return;
    }
    for (CPolygon* piece : *left) {
      if (piece != nullptr && piece->PointCount >= 3)
        for (std::vector<T2DCoordDef>& loop : LoopsAtBridges(piece->Points))
          if (loop.size() >= 3 && std::fabs(SignedLoopArea(loop)) > 1e-9) out.push_back(CounterClockwise(std::move(loop)));
      delete piece;
    }
    left->SetCount(0);
  }

  enum class TJoin { Apart, Joined, Within, InAnIsland };

  // The cut k joined to the opening: united with its outline where they cross (the loops the
  // union traces: the outline and islands; the islands it had less the cut), taking in what it
  // covers, cutting into its islands from within; a cut within the opening and no island is
  // within, one within an island is no part of it.
  TJoin Join(TWork& w, CPolygon& cut, std::int32_t k, std::vector<TWork>& extra) {
    const std::int8_t r = w.Outer->GetRelation(cut, nullptr, false, false);
    if (r == 1 || r == 3) return TJoin::Apart;
    std::vector<std::unique_ptr<CPolygon>> gaps;
    if (r == 4) {
      // The cut covers the opening, islands and all.
      w.Outer = Copy(cut);
      w.Islands.clear();
      w.From.push_back(k);
      std::sort(w.From.begin(), w.From.end());
      return TJoin::Joined;
    }
    if (r == 2) {
      bool touched = false;
      for (const std::unique_ptr<CPolygon>& island : w.Islands) {
        const std::int8_t ri = island->GetRelation(cut, nullptr, false, false);
        if (ri == 2) return TJoin::InAnIsland;
        touched = touched || ri == 0 || ri == 4;
      }
      if (!touched) return TJoin::Within;
    } else {
      // Crossing: the union's loops, tried again with the cut grown where the union is not
      // sound (edges of the two along one line taken for each other).
      std::vector<std::vector<T2DCoordDef>> loops;
      std::unique_ptr<CPolygon> outer;
      const double least = std::max(w.Outer->Area, cut.Area);
      const double most = w.Outer->Area + cut.Area;
      for (int attempt = 0; attempt < 2 && outer == nullptr; ++attempt) {
        std::unique_ptr<CPolygon> grown = attempt > 0 ? Grown(cut) : nullptr;
        loops = w.Outer->UnionLoops(grown != nullptr ? *grown : cut);
        std::vector<std::unique_ptr<CPolygon>> areas;
        gaps.clear();
        for (std::vector<T2DCoordDef>& loop : loops)
          (SignedLoopArea(loop) > 0.0 ? areas : gaps).push_back(CounterClockwise(std::move(loop)));
        if (areas.empty()) continue;
        std::stable_sort(areas.begin(), areas.end(),
                         [](const std::unique_ptr<CPolygon>& a, const std::unique_ptr<CPolygon>& b) { return a->Area > b->Area; });
        double total = 0.0;
        for (const auto& a : areas) total += a->Area;
        for (const auto& g : gaps) total -= g->Area;
        const double room = 1e-6 * most + 1e-9;
        if (total < least - room || total > most + room || areas.front()->IsSelfIntersecting()) continue;
        outer = std::move(areas.front());
        // Parts meeting the outline in a point only: openings of their own.
        for (std::size_t i = 1; i < areas.size(); ++i) extra.push_back({std::move(areas[i]), {}, {}});
      }
      if (outer == nullptr) return TJoin::Apart;
      w.Outer = std::move(outer);
    }
    std::vector<std::unique_ptr<CPolygon>> islands;
    for (std::unique_ptr<CPolygon>& island : w.Islands) CutIsland(std::move(island), cut, islands);
    for (std::unique_ptr<CPolygon>& gap : gaps) islands.push_back(std::move(gap));
    w.Islands = std::move(islands);
    w.From.push_back(k);
    std::sort(w.From.begin(), w.From.end());
    for (TWork& e : extra)
      if (e.From.empty()) e.From = w.From;
    return TJoin::Joined;
  }

  // The cuts of one cluster united, each crossing one before it: each joins the opening it
  // meets; one within an opening is idle; one the outlines worked on find apart after all (or
  // within an island) stays an opening of its own.
  void Unite(const std::vector<std::int32_t>& members, std::vector<TOpening>& openings, std::vector<std::int32_t>& idle,
             bool keepIslands) {
    std::vector<TWork> done;
    for (const std::int32_t k : members) {
      std::unique_ptr<CPolygon> cut = Copy(Worked(k));
      if (SignedLoopArea(cut->Points) < 0.0) cut = CounterClockwise(cut->Points);
      bool placed = false;
      for (std::size_t j = 0; j < done.size() && !placed; ++j) {
        std::vector<TWork> extra;
        switch (Join(done[j], *cut, k, extra)) {
          case TJoin::Joined: placed = true; break;
          case TJoin::Within:
            idle.push_back(k);
            placed = true;
            break;
          default: break;
        }
        for (TWork& e : extra) done.push_back(std::move(e));
      }
      if (!placed) done.push_back({std::move(cut), {}, {k}});
    }
    // An island is material no cut covers: a loop the union traced along edges of two cuts that
    // run along each other can close round a piece of one of them.
    for (TWork& work : done)
      std::erase_if(work.Islands, [&](const std::unique_ptr<CPolygon>& island) {
        T2DCoordDef inner{};
        if (!PointWellInside(*island, inner)) return true;
        for (const std::int32_t k : work.From) {
          bool touch = false;
          if (Worked(k).ContainsPoint(inner.x, inner.y, touch, true)) return true;
        }
        return false;
      });
    for (TWork& work : done) {
      if (work.From.size() == 1 && work.Islands.empty() && work.Outer->PointCount == Worked(work.From.front()).PointCount) {
        TOpening o;
        o.Given = work.From.front();
        o.From = work.From;
        o.Box = BoxOf(Shape(o.Given));
        openings.push_back(std::move(o));
        continue;
      }
      std::unique_ptr<CPolygon> ring = RingOf(work.Outer->Points, options_.NearPoints);
      if (ring == nullptr) {
        idle.insert(idle.end(), work.From.begin(), work.From.end());
        continue;
      }
      TOpening o;
      o.Made = std::move(ring);
      o.From = work.From;
      o.Box = BoxOf(*o.Made);
      if (keepIslands)
        for (std::unique_ptr<CPolygon>& island : work.Islands)
          if (std::unique_ptr<CPolygon> r = RingOf(island->Points, options_.NearPoints)) o.Islands.push_back(std::move(r));
      openings.push_back(std::move(o));
    }
  }

  // The opening over the edge of outline o: taken out of every piece of it that it crosses.
  void Notch(std::int32_t o, TOpening& opening, std::vector<TPiece>& pieces) {
    std::unique_ptr<CPolygon> cut = Copy(opening.Made != nullptr ? *opening.Made : Worked(opening.Given));
    std::unique_ptr<CPolygon> grown;
    std::vector<TPiece> next;
    for (TPiece& piece : pieces) {
      if (!piece.Box.Meets(opening.Box) ||
          PieceShape(piece).GetRelation(OpeningShape(opening), nullptr, false, false) != 0) {
        next.push_back(std::move(piece));
        continue;
      }
      std::unique_ptr<CPolygon> from = Copy(piece.Ring.Made != nullptr ? *piece.Ring.Made : Worked(o));
      std::unique_ptr<TListT<CPolygon>> left = from->Subtract(*cut, 0);
      if (left == nullptr) {
        // The difference turns down outlines that run along each other where they touch (a
        // shoulder drawn into a corner shares two of its edges): the opening grown by a few
        // thousandths crosses the outline cleanly.
        if (grown == nullptr) {
          grown = Copy(*cut);
          grown->OffsetVertices(-static_cast<float>(kGrowth));
          grown->UpdateProperties();
        }
        left = from->Subtract(*grown, 0);
      }
      if (left == nullptr) {
        // Crossing outlines always leave something: the operation failed, and the opening is
        // taken out whole, as a hole.
        next.push_back(std::move(piece));
        continue;
      }
      opening.Notch = true;
      std::vector<TPiece> outlines;
      bool leftInside = false;
      for (CPolygon* p : *left) {
        if (p == nullptr || p->PointCount < 3) continue;
        const bool clockwise = SignedLoopArea(p->Points) < 0.0;
        for (const std::vector<T2DCoordDef>& loop : LoopsAtBridges(p->Points)) {
          std::unique_ptr<CPolygon> ring = RingOf(loop, options_.NearPoints);
          if (ring == nullptr) continue;
          TFlatRing made;
          made.Made = std::move(ring);
          if ((SignedLoopArea(loop) < 0.0) != clockwise) {
            // The opening left inside after all (the worked outlines do not cross, or it touches
            // the edge at a point only): a hole.
            made.From = opening.From;
            leftHoles_.push_back({std::move(made)});
            leftInside = true;
            continue;
          }
          TPiece out;
          out.Box = BoxOf(*made.Made);
          out.Ring = std::move(made);
          out.Of = o;
          outlines.push_back(std::move(out));
        }
      }
      // A piece's outline names the cuts it took in as notches; one left inside is the hole's
      // alone, or whoever takes the outline's cuts away would take the hole with them.
      const std::vector<std::int32_t> from2 = leftInside ? piece.Ring.From : Joined(piece.Ring.From, opening.From);
      for (TPiece& out : outlines) {
        out.Ring.From = from2;
        next.push_back(std::move(out));
      }
      for (CPolygon* p : *left) delete p;
      left->SetCount(0);
    }
    pieces = std::move(next);
  }

  const std::vector<TFlatShape>& shapes_;
  const TFlatCuttingOptions& options_;
  std::vector<TLeftHole> leftHoles_;
};

}  // namespace

TFlatCutting CutFlatOutlines(const std::vector<TFlatShape>& shapes, const TFlatCuttingOptions& options) {
  return CCutting(shapes, options).Cut();
}

TFlatOpenings UniteCrossingCuts(const std::vector<TFlatShape>& cuts, const TFlatCuttingOptions& options) {
  TFlatOpenings result;
  std::vector<TOpening> openings = CCutting(cuts, options).Openings(result.Idle, false);
  for (TOpening& o : openings) {
    TFlatRing ring;
    ring.Given = o.Given;
    ring.Made = std::move(o.Made);
    ring.From = std::move(o.From);
    result.Rings.push_back(std::move(ring));
  }
  return result;
}
