// A side outline cuts the flat solid: its edges, swept into the part along the outline's z, probe
// the solid's faces; the points they leave are chained into closed loops (one loop wherever the
// outline's sweep passes through a face); the loops split the faces they lie on, and the strips
// between the loops become the cut's walls. A cut that leaves material behind it also meets the
// faces in the outline's own plane: the outline (or what of it lies in material) becomes its floor.
//
// The solid is changed only when the result closes: the faces taken out are kept until the cut is
// judged, so that a cut whose pieces do not fit together leaves the solid as it was.
#include "part3d/flat_side_cuts.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "geometry/polygon.h"
#include "geometry/solid.h"

namespace {

constexpr double kE = 0.0001;
constexpr double kZeroHeight = 1e-10;
constexpr double kJoint = 0.01;
// How far into the part an edge's probe is drawn: only its direction counts, the probe meets a
// face's plane wherever the lines through its sides do.
constexpr double kProbeLength = 40.0;

using TRecord = TIntersectPoint3D;
using TLoop = TIntersectPoint3DStruct;

bool NearXY(double ax, double ay, double bx, double by) {
  return std::fabs(ax - bx) <= kJoint && std::fabs(ay - by) <= kJoint;
}

// The faces of the solid before the cut, in order, to put back when the cut does not close.
class CFaceTransaction {
public:
  explicit CFaceTransaction(C3DPrimitive& s) : s_(s) {
    for (CPolygon* f : s.Faces) before_.push_back(f);
  }
  ~CFaceTransaction() {
    if (!done_) Revert();
  }

  // Takes a face of the solid out (deleted when the cut is kept).
  void Remove(CPolygon* face) {
    s_.Faces.Remove(face);
    removed_.push_back(face);
  }
  void Add(CPolygon* face) {
    face->RefreshBounds();
    s_.Faces.Add(face);
    added_.push_back(face);
  }
  const std::vector<CPolygon*>& Removed() const { return removed_; }
  const std::vector<CPolygon*>& Added() const { return added_; }

  void Commit() {
    done_ = true;
    for (CPolygon* f : removed_) delete f;
    Settle();
  }
  void Revert() {
    done_ = true;
    const std::unordered_set<CPolygon*> old(before_.begin(), before_.end());
    for (CPolygon* f : s_.Faces)
      if (old.count(f) == 0) delete f;
    s_.Faces.SetCount(0);
    for (CPolygon* f : before_) s_.Faces.Add(f);
    Settle();
  }

private:
  void Settle() {
    s_.BoundsValid = false;
    s_.FaceBoundsRefreshed();
    s_.UpdateBounds();
  }

  C3DPrimitive& s_;
  std::vector<CPolygon*> before_, removed_, added_;
  bool done_ = false;
};

// The sum of the faces' outward area vectors (area times the placed plane's normal, turned for a
// reversed face) and of their areas.
void AddAreaVectors(const std::vector<CPolygon*>& faces, double sign, double sum[3], double& total) {
  for (CPolygon* f : faces) {
    if (f == nullptr || f->PointCount < 3) continue;
    f->UpdateProperties();
    const double* m = f->Placement.M;
    double n[3] = {m[1] * m[6] - m[2] * m[5], m[2] * m[4] - m[0] * m[6], m[0] * m[5] - m[1] * m[4]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length <= 0.0) continue;
    // The placement may scale; the area in space is the plane's area times the normal's length.
    const double area = f->Area * length;
    const double turn = (f->Reversed ? -sign : sign) * f->Area;
    for (int k = 0; k < 3; ++k) sum[k] += turn * n[k];
    total += area;
  }
}

// Whether the faces put in close the hole that the faces taken out leave: a closed surface's
// outward area vectors add up to nothing, so those added must add up to those removed.
bool ChangeCloses(const CFaceTransaction& t) {
  double sum[3] = {0.0, 0.0, 0.0};
  double total = 0.0;
  AddAreaVectors(t.Added(), 1.0, sum, total);
  AddAreaVectors(t.Removed(), -1.0, sum, total);
  const double gap = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  return gap <= 1e-5 * total + 1e-4;
}

// The faces' outlines as oriented edges in space (counter-clockwise about the outward normal),
// gathered by the line they lie on: a closed surface covers each stretch of every line as often
// one way as the other, whatever T-junctions its faces make.
class CEdgeBalance {
public:
  void AddFaces(const std::vector<CPolygon*>& faces, int sign) {
    for (CPolygon* f : faces) {
      if (f == nullptr || f->PointCount < 3) continue;
      f->UpdateProperties();
      const int turn = (f->Clockwise != f->Reversed) ? -sign : sign;
      const std::int32_t n = f->PointCount;
      for (std::int32_t i = 0; i < n; ++i) {
        const T3DCoordDef a = f->GetPoint3D(i), b = f->GetPoint3D((i + 1) % n);
        AddEdge(a, b, turn);
      }
    }
  }

  // Whether every line is covered as often each way.
  bool Balanced() {
    std::sort(events_.begin(), events_.end(), [](const TEvent& a, const TEvent& b) {
      return a.Line != b.Line ? a.Line < b.Line : a.T < b.T;
    });
    std::size_t i = 0;
    while (i < events_.size()) {
      std::size_t j = i;
      int cover = 0;
      while (j < events_.size() && events_[j].Line == events_[i].Line) {
        const double t = events_[j].T;
        // Events within the tolerance count as one place.
        while (j < events_.size() && events_[j].Line == events_[i].Line && events_[j].T <= t + kSpot) {
          cover += events_[j].Step;
          ++j;
        }
        if (cover != 0 && j < events_.size() && events_[j].Line == events_[i].Line) return false;
      }
      if (cover != 0) return false;
      i = j;
    }
    return true;
  }

private:
  static constexpr double kSpot = 0.001;  // points this near are one
  struct TEvent {
    std::array<std::int64_t, 6> Line;
    double T;
    int Step;
  };

  void AddEdge(const T3DCoordDef& a, const T3DCoordDef& b, int sign) {
    double d[3] = {static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y, static_cast<double>(b.z) - a.z};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length <= kSpot) return;  // a zero-width bridge's end or a repeated point
    for (double& c : d) c /= length;
    // One direction per line: its largest component positive.
    int big = 0;
    for (int k = 1; k < 3; ++k)
      if (std::fabs(d[k]) > std::fabs(d[big]) + 1e-9) big = k;
    const double p[3] = {a.x, a.y, a.z};
    double t0 = p[0] * d[0] + p[1] * d[1] + p[2] * d[2];
    double t1 = t0 + length;
    if (d[big] < 0.0) {
      for (double& c : d) c = -c;
      t0 = -t0, t1 = -t1;
      sign = -sign;
    }
    const double t = p[0] * d[0] + p[1] * d[1] + p[2] * d[2];
    const double foot[3] = {p[0] - t * d[0], p[1] - t * d[1], p[2] - t * d[2]};
    std::array<std::int64_t, 6> line{};
    for (int k = 0; k < 3; ++k) {
      line[k] = std::llround(d[k] * 1e4);
      line[3 + k] = std::llround(foot[k] * 1e3);
    }
    events_.push_back({line, std::min(t0, t1), sign});
    events_.push_back({line, std::max(t0, t1), -sign});
  }

  std::vector<TEvent> events_;
};

// Whether the faces put in close the hole that the faces taken out leave in the closed solid:
// their outlines, taken together, cancel out.
bool EdgesClose(const CFaceTransaction& t) {
  CEdgeBalance balance;
  balance.AddFaces(t.Added(), 1);
  balance.AddFaces(t.Removed(), -1);
  return balance.Balanced();
}

class CSideCut {
public:
  CSideCut(CMachine3DPrimitive& s, CPolygon& o, double height, TSideCutWork& w)
      : s_(s), o_(o), height_(height), w_(w), faces_(s) {
    a_ = o.Placement;
    TTransformMatrix::Invert(a_, inverse_);
    o_.RefreshBounds();
  }

  ESideCut Run() {
    w_.Candidates.clear();
    w_.Pool.clear();
    w_.OutlineRecords.clear();
    w_.FaceRecords.clear();
    w_.SegmentCounter = 0;
    w_.PassCounter = 0;
    loops_ = std::make_unique<TListT<TLoop>>(true, true);

    CollectCandidates();
    deep_ = std::fabs(height_) > kE;
    ProbeEdges();
    if (deep_) MeetOutlinePlane();
    ChainLoops();
    RebuildLoops();
    if (deep_ && matched_ == 0) return ESideCut::NotApplied;  // the destructor puts removed faces back
    if (!Apply()) return ESideCut::Failed;
    if (faces_.Removed().empty() && faces_.Added().empty()) {
      faces_.Commit();
      return ESideCut::NotApplied;
    }
    if (!ChangeCloses(faces_) || !EdgesClose(faces_)) return ESideCut::Failed;
    faces_.Commit();
    return ESideCut::Applied;
  }

private:
  // The faces the outline may touch; those lying wholly inside a cut through are taken out.
  void CollectCandidates() {
    T2DCoordDef lo{}, hi{};
    o_.GetBounds(lo, hi);
    std::vector<CPolygon*> faces;
    for (CPolygon* f : s_.Faces) faces.push_back(f);
    for (CPolygon* f : faces) {
      if (f == nullptr || f->PointCount < 3) continue;
      T3DCoordDef fl{}, fh{};
      f->Get3DBounds(fl, fh);
      // The face's box seen in the outline's frame (every corner: the frame may turn it).
      double bl[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, bh[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
      for (int c = 0; c < 8; ++c) {
        float x, y, z;
        TransformPoint3D(inverse_, (c & 1) ? fh.x : fl.x, (c & 2) ? fh.y : fl.y, (c & 4) ? fh.z : fl.z, x, y, z);
        const double p[3] = {x, y, z};
        for (int k = 0; k < 3; ++k) bl[k] = std::min(bl[k], p[k]), bh[k] = std::max(bh[k], p[k]);
      }
      if (!(bl[0] < hi.x + kE && bh[0] > lo.x - kE && bl[1] < hi.y + kE && bh[1] > lo.y - kE)) continue;
      if (std::fabs(height_) > kZeroHeight && bl[2] <= 0.0) {
        w_.Candidates.push_back(f);
        continue;
      }
      // The face seen along the outline's z.
      CPolygon seen;
      TTransformMatrix toPlane;
      TTransformMatrix::Multiply(f->Placement, inverse_, toPlane);
      seen.SetPointCount(f->PointCount);
      for (std::int32_t i = 0; i < f->PointCount; ++i) {
        float x, y, z;
        TransformPoint3D(toPlane, f->Points[i].x, f->Points[i].y, 0.0, x, y, z);
        seen.Points[i] = T2DCoordDef{x, y};
      }
      seen.UpdateProperties();
      const std::int8_t r = o_.GetRelation(seen, nullptr, false, true);
      bool touch = false;
      if (r == 1 && !seen.ContainsPoint(o_.Points[0].x, o_.Points[0].y, touch, false)) continue;
      if (r == 2) {
        faces_.Remove(f);  // wholly within the cut
        continue;
      }
      w_.Candidates.push_back(f);
    }
  }

  // Each edge's probe: the strip swept from the edge into the part, met with the candidates.
  void ProbeEdges() {
    const std::int32_t n = o_.PointCount;
    for (std::int32_t i = 0; i < n; ++i) {
      ++w_.PassCounter;
      const T2DCoordDef& p0 = o_.Points[i];
      const T2DCoordDef& p1 = o_.Points[(i + 1) % n];
      T3DCoordDef q[4];
      q[0] = o_.PlacePoint(p0.x, p0.y, 0.0);
      q[1] = o_.PlacePoint(p1.x, p1.y, 0.0);
      q[2] = o_.PlacePoint(p0.x, p0.y, kProbeLength);
      q[3] = o_.PlacePoint(p1.x, p1.y, kProbeLength);
      for (CPolygon* f : w_.Candidates) {
        if (!o_.EdgeOverlapsBounds3D(*f, i, inverse_)) continue;
        f->IntersectWithQuad(q, w_.Scratch, w_.SegmentCounter, w_.PassCounter);
        w_.Pool.insert(w_.Pool.end(), w_.Scratch.begin(), w_.Scratch.end());
      }
    }
  }

  // A cut with material behind it: where the outline's own plane meets the faces.
  void MeetOutlinePlane() {
    ++w_.PassCounter;
    std::vector<CPolygon*> faces;
    for (CPolygon* f : s_.Faces) faces.push_back(f);
    for (CPolygon* f : faces) {
      if (!o_.Bounds3DOverlap(*f)) continue;
      const std::int32_t before = w_.SegmentCounter;
      std::int32_t counter = w_.SegmentCounter;
      bool coplanar = false, oneSided = false;
      o_.Intersect3D(*f, w_.Scratch, w_.ScratchB, inverse_, w_.PassCounter, counter, before, coplanar, oneSided, true);
      w_.OutlineRecords.insert(w_.OutlineRecords.end(), w_.Scratch.begin(), w_.Scratch.end());
      w_.FaceRecords.insert(w_.FaceRecords.end(), w_.ScratchB.begin(), w_.ScratchB.end());
      w_.SegmentCounter = std::max(before, counter);
    }
  }

  // The pooled points chained into closed loops, the highest (farthest into the cut) first.
  void ChainLoops() {
    std::vector<TRecord>& pool = w_.Pool;
    while (!pool.empty()) {
      std::size_t best = 0;
      float bestZ = -FLT_MAX;
      for (std::size_t k = 0; k < pool.size(); ++k) {
        const float z = MapIntersectPoint(inverse_, pool[k]).z;
        if (z > bestZ) best = k, bestZ = z;
      }
      if (deep_ && matched_ > 0 && bestZ < 0.0f) break;
      // Back to the first record of the candidate's run of one segment.
      const std::size_t n = pool.size();
      std::size_t start = best;
      for (std::size_t steps = 0; steps + 1 < n; ++steps) {
        const std::size_t previous = (start + n - 1) % n;
        if (pool[previous].SegmentId != pool[start].SegmentId) break;
        start = previous;
      }
      std::vector<TRecord> loop{pool[start]};
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(start));
      bool closed = false;
      for (;;) {
        const TRecord last = loop.back();
        auto partner = std::find_if(pool.begin(), pool.end(), [&](const TRecord& r) { return r.SegmentId == last.SegmentId; });
        if (partner == pool.end()) break;
        loop.push_back(*partner);
        pool.erase(partner);
        const TRecord end = loop.back();
        auto joint = std::find_if(pool.begin(), pool.end(), [&](const TRecord& r) {
          return (r.Polygon == end.Polygon || (r.Edge >= 0 && end.Edge >= 0)) && IntersectPointsMeet(r, end, kJoint);
        });
        if (joint != pool.end()) {
          loop.push_back(*joint);
          pool.erase(joint);
          continue;
        }
        closed = loop.size() >= 3 && IntersectPointsMeet(loop.front(), loop.back(), kJoint);
        break;
      }
      if (!closed) {
        ++openLoops_;
        continue;
      }
      auto chain = std::make_unique<TLoop>();
      chain->Count = static_cast<std::int32_t>(loop.size());
      chain->Points = new TRecord[loop.size()];
      std::copy(loop.begin(), loop.end(), chain->Points);
      if (Reproduces(*chain)) ++matched_;
      loops_->Add(chain.release());
    }
  }

  // Whether every point of the outline has its own point of the loop.
  bool Reproduces(const TLoop& loop) const {
    std::vector<char> used(static_cast<std::size_t>(loop.Count), 0);
    std::vector<TMappedPoint3D> plane(static_cast<std::size_t>(loop.Count));
    for (std::int32_t k = 0; k < loop.Count; ++k) plane[k] = MapIntersectPoint(inverse_, loop.Points[k]);
    for (std::int32_t i = 0; i < o_.PointCount; ++i) {
      bool found = false;
      for (std::int32_t k = 0; k < loop.Count && !found; ++k) {
        if (used[k] || !NearXY(plane[k].x, plane[k].y, o_.Points[i].x, o_.Points[i].y)) continue;
        used[k] = 1;
        found = true;
      }
      if (!found) return false;
    }
    return true;
  }

  // Where a loop passes behind the outline's plane (into the material the cut leaves), it is
  // taken back to the plane: from the point where the face it runs on meets the outline, along
  // the outline's corners, to where it comes out of the plane again. Each such run along the
  // plane is one chain of segments: it starts with a new id, every corner passed closes a segment
  // and opens the next, and the run ends on the id it has reached.
  void RebuildLoops() {
    if (w_.OutlineRecords.empty() || loops_->GetCount() < 2) return;
    for (TLoop* loop : *loops_) {
      const std::int32_t n = loop->Count;
      // Begun where the loop is in front of the plane, so that no run along it wraps round.
      std::int32_t first = 0;
      while (first < n && MapIntersectPoint(inverse_, loop->Points[first]).z <= -kE) ++first;
      if (first == n) first = 0;
      std::vector<TRecord> in(loop->Points + first, loop->Points + n);
      in.insert(in.end(), loop->Points, loop->Points + first);
      std::int32_t run = ++w_.SegmentCounter;
      std::vector<TRecord> out;
      for (std::int32_t k = 0; k < n; ++k) {
        const TRecord& r = in[k];
        if (MapIntersectPoint(inverse_, r).z > -kE) {
          out.push_back(r);
          continue;
        }
        const TRecord& before = in[(k + n - 1) % n];
        const TRecord& after = in[(k + 1) % n];
        bool handled = false;
        for (const TRecord& f : w_.FaceRecords) {
          if (f.Polygon != r.Polygon) continue;
          const bool kFollows = before.Polygon != f.Polygon;
          const TRecord& nb = kFollows ? after : before;
          const double du = static_cast<double>(nb.u) - r.u, dv = static_cast<double>(nb.v) - r.v;
          const bool sameV = std::fabs(static_cast<double>(r.v) - nb.v) <= kE && std::fabs(static_cast<double>(f.v) - r.v) <= kE;
          const bool sameU = std::fabs(static_cast<double>(r.u) - nb.u) <= kE && std::fabs(static_cast<double>(f.u) - r.u) <= kE;
          const bool onLine = std::fabs(du) > kE && std::fabs(dv) > kE &&
                              std::fabs((f.v - r.v) / dv - (f.u - r.u) / du) <= kE;
          if (!sameV && !sameU && !onLine) continue;
          TRecord a = f, b = f;
          if (kFollows) {
            // The run along the plane ends here and the loop goes on along the face.
            a.SegmentId = run, a.Polygon = nullptr, a.Edge = -1, a.SourceId = before.SourceId;
            b.SegmentId = nb.SegmentId, b.SourceId = r.SourceId;
          } else {
            // The loop leaves the face into the plane: a run begins.
            run = ++w_.SegmentCounter;
            a.SegmentId = nb.SegmentId, a.SourceId = r.SourceId;
            b.SegmentId = run, b.Polygon = nullptr, b.Edge = -1, b.SourceId = after.SourceId;
            ++k;  // the record after r is skipped
          }
          out.push_back(a);
          out.push_back(b);
          handled = true;
          break;
        }
        if (handled) continue;
        const TMappedPoint3D p = MapIntersectPoint(inverse_, r);
        for (std::int32_t i = 0; i < o_.PointCount; ++i) {
          if (!NearXY(p.x, p.y, o_.Points[i].x, o_.Points[i].y)) continue;
          // A corner of the outline passed on the plane.
          const T3DCoordDef w = o_.GetPoint3D(i);
          TRecord c;
          c.x = w.x, c.y = w.y, c.z = w.z;
          c.Polygon = nullptr;
          c.Edge = -1;
          TRecord a = c, b = c;
          a.SourceId = r.SourceId, a.SegmentId = run;
          run = ++w_.SegmentCounter;
          b.SourceId = after.SourceId, b.SegmentId = run;
          out.push_back(a);
          out.push_back(b);
          ++k;
          break;
        }
      }
      delete[] loop->Points;
      loop->Count = static_cast<std::int32_t>(out.size());
      loop->Points = new TRecord[out.size()];
      std::copy(out.begin(), out.end(), loop->Points);
    }
  }

  bool Apply() {
    if (openLoops_ > 0) return false;  // a wall that does not close would leave the solid open
    if (deep_) {
      if (!w_.OutlineRecords.empty() && loops_->GetCount() != 1) {
        // The floor where the outline's plane crosses faces of the solid: what of the outline lies
        // in the material stays (a piece in a pocket's void would float in it).
        o_.DrawReversed = false;
        const TTransformMatrix identity = TTransformMatrix::Identity();
        std::int32_t dropped = 0;
        std::vector<TRecord> records = w_.OutlineRecords;
        std::unique_ptr<TListT<CPolygon>> pieces =
            o_.SplitByIntersection(nullptr, &s_, false, identity, records, false, &dropped);
        if (dropped > 0) return false;
        if (pieces != nullptr) {
          for (CPolygon* piece : *pieces) AddFace(piece, false);
          pieces->SetCount(0);
        }
      } else if (matched_ % 2 == 1) {
        auto floor = std::make_unique<CPolygon>();
        floor->CopyFrom(o_, false);
        floor->UpdateProperties();
        AddFace(floor.release(), false);
      } else {
        deep_ = false;
      }
    }

    // Every face the loops or the outline's plane cross, cut along them; what lies inside the
    // outline goes.
    std::vector<TRecord>& all = w_.Gathered;
    all.clear();
    for (TLoop* loop : *loops_) all.insert(all.end(), loop->Points, loop->Points + loop->Count);
    all.insert(all.end(), w_.FaceRecords.begin(), w_.FaceRecords.end());
    all.erase(std::remove_if(all.begin(), all.end(), [](const TRecord& r) { return r.Polygon == nullptr; }), all.end());
    std::vector<TRecord> own;
    while (!all.empty()) {
      CPolygon* f = all.front().Polygon;
      own.clear();
      std::size_t keep = 0;
      for (std::size_t k = 0; k < all.size(); ++k) {
        if (all[k].Polygon == f)
          own.push_back(all[k]);
        else
          all[keep++] = all[k];
      }
      all.resize(keep);
      std::int32_t dropped = 0;
      std::unique_ptr<TListT<CPolygon>> pieces = f->SplitByIntersection(&o_, nullptr, false, inverse_, own, true, &dropped);
      if (dropped > 0) return false;
      if (pieces == nullptr || pieces->GetCount() == 0) continue;
      if (s_.Faces.IndexOf(f) < 0) return false;  // a face the outline's floor split already
      faces_.Remove(f);
      for (CPolygon* piece : *pieces) AddFace(piece, piece->Reversed);
      pieces->SetCount(0);
    }

    if (loops_->GetCount() > 0) {
      std::unique_ptr<TListT<CPolygon>> walls = o_.BuildSideWalls(inverse_, *loops_, deep_);
      for (CPolygon* wall : *walls) AddFace(wall, wall->Reversed);
      walls->SetCount(0);
    }
    return true;
  }

  void AddFace(CPolygon* face, bool reversed) {
    face->Reversed = reversed;
    face->DrawReversed = reversed;
    face->Valid = true;
    faces_.Add(face);
  }

  CMachine3DPrimitive& s_;
  CPolygon& o_;
  double height_;
  TSideCutWork& w_;
  CFaceTransaction faces_;
  TTransformMatrix a_, inverse_;
  std::unique_ptr<TListT<TLoop>> loops_;
  bool deep_ = false;
  std::int32_t matched_ = 0;
  std::int32_t openLoops_ = 0;
};

}  // namespace

ESideCut CutWithSideOutline(CMachine3DPrimitive& s, CPolygon& outline, double height, TSideCutWork& work) {
  CSideCut cut(s, outline, height, work);
  return cut.Run();
}
