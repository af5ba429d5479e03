#include "drawing/kernel/split_primitives.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/view_callbacks.h"
#include "foundation/angles.h"
#include "foundation/streams.h"
#include "geometry/bezier.h"

namespace {

// Makes the pieces, either through the primitive's view or as free items, and gives each the
// primitive's line settings.
class PieceMaker {
public:
  PieceMaker(CGraphic* prim, bool addToView, bool recordUndo)
      : prim_(prim), view_(addToView ? prim->GetParent() : nullptr),
        recordUndo_(addToView && recordUndo),
        list_(std::make_unique<TListT<CGraphic>>(!addToView, true)) {
    // In a machine view the settings travel through the view's first remembered buffer.
    if (view_ != nullptr) viaBuffer_ = prim_->SaveMachineSettings(false, UndefinedHeight) != nullptr;
  }
  // Pieces made in the primitive's view and appended to the caller's list instead of one of
  // the maker's own.
  PieceMaker(CGraphic* prim, bool recordUndo, std::vector<CGraphic*>& into)
      : prim_(prim), view_(prim->GetParent()), recordUndo_(recordUndo), into_(&into) {
    if (view_ != nullptr) viaBuffer_ = prim_->SaveMachineSettings(false, UndefinedHeight) != nullptr;
  }

  void Straight(double x0, double y0, double x1, double y1) {
    CGraphic* piece;
    if (view_ != nullptr) {
      piece = view_->AddStraight(x0, y0, x1, y1);
    } else {
      auto* s = new CStraight(nullptr, -1);
      s->PositionX = x0;
      s->PositionY = y0;
      s->DeltaX = x1 - x0;
      s->DeltaY = y1 - y0;
      piece = s;
    }
    Finish(piece);
  }

  void Arc(double cx, double cy, double r, double start, double sweep) {
    CGraphic* piece;
    if (view_ != nullptr) {
      piece = view_->AddArc(cx, cy, r, start, sweep);
    } else {
      auto* a = new CArc(nullptr, -1);
      a->PositionX = cx;
      a->PositionY = cy;
      a->Radius = r;
      a->SetStartAngle(start);
      a->SetDeltaAngle(std::min(sweep, kTwoPi));
      piece = a;
    }
    Finish(piece);
  }

  // Control points in absolute coordinates.
  void Spline(const double xs[4], const double ys[4]) {
    CGraphic* piece;
    if (view_ != nullptr) {
      piece = view_->AddSpline(xs, ys);
    } else {
      auto* s = new CSpline(nullptr, -1);
      s->PositionX = xs[0];
      s->PositionY = ys[0];
      for (int i = 0; i < 4; ++i) s->SetControlPoint(i, xs[i] - xs[0], ys[i] - ys[0]);
      piece = s;
    }
    Finish(piece);
  }

  int Count() const { return into_ != nullptr ? made_ : list_->GetCount(); }
  std::unique_ptr<TListT<CGraphic>> Release() { return std::move(list_); }

private:
  void Finish(CGraphic* piece) {
    if (piece == nullptr) return;  // a view that refused to make it
    if (viaBuffer_) piece->RestoreMachineSettings(false);
    else CopyLineSettings(piece);
    if (recordUndo_) view_->UndoRecordObjAdded(piece, false);
    if (into_ != nullptr) {
      into_->push_back(piece);
      ++made_;
    } else {
      list_->Add(piece);
    }
  }

  // Outside a machine view the settings are copied from the primitive directly.
  void CopyLineSettings(CGraphic* piece) {
    piece->SetLineMachineTool(prim_->GetLineMachineTool());
    piece->SetHeight(prim_->HeightMode, prim_->HeightValue);
    if (prim_->MachineParams != nullptr && piece->MachineParams != nullptr &&
        piece->MachineParams != prim_->MachineParams) {
      TMemoryStream params;
      prim_->MachineParams->SaveToStream(&params);
      params.SetPosition(0);
      piece->MachineParams->LoadFromStream(&params);
    }
    piece->DrawAttributes = prim_->DrawAttributes;
  }

  CGraphic* prim_;
  CDrawingViewCallbacks* view_;
  bool recordUndo_;
  std::unique_ptr<TListT<CGraphic>> list_;
  std::vector<CGraphic*>* into_ = nullptr;
  int made_ = 0;
  bool viaBuffer_ = false;
};

bool Coincide(const T2DPoint& a, const T2DPoint& b) { return PointsCoincide(a.x, a.y, b.x, b.y); }

void SortPositions(std::vector<TIntersectPoint2DStruct>& cuts) {
  if (cuts.size() > 1) SortIntersectionsByPosition(cuts.data(), 0, static_cast<int>(cuts.size()) - 1);
}

// Walks the pieces between a straight's start and end cut at points already in order along
// it, handing each one's end points to piece(from, to); returns how many there are. A cut on
// the piece's start, or one on the end before any piece, makes none.
template <typename Point, typename Piece>
int WalkOrderedPieces(const T2DPoint& start, const T2DPoint& end, int count, Point point, Piece piece) {
  int made = 0;
  T2DPoint prev = start;
  for (int i = 0; i < count; ++i) {
    const T2DPoint p = point(i);
    if (Coincide(p, prev)) continue;
    if (made == 0 && Coincide(p, end)) continue;
    piece(prev, p);
    ++made;
    prev = p;
  }
  if (made > 0 && !Coincide(prev, end)) {
    piece(prev, end);
    ++made;
  }
  return made;
}

// Walks the pieces of a straight cut at the given points, in order from its start, handing
// each one's end points to piece(from, to); returns how many there are.
template <typename Piece>
int WalkStraightPieces(CStraight* s, TIntersectPoint2DStruct* cuts, int count, Piece piece) {
  const T2DPoint start = s->GetStartPoint(), end = s->GetEndPoint();
  const double length = std::hypot(s->DeltaX, s->DeltaY);
  for (int i = 0; i < count; ++i) {  // distance from the start along the straight
    TIntersectPoint2DStruct& c = cuts[i];
    c.Position1 = length > 0 ? ((c.X - start.x) * s->DeltaX + (c.Y - start.y) * s->DeltaY) / length : 0;
  }
  // Two cuts (a chamfer's or a fillet's) are put in order as the sort would: swapped only when
  // the second comes strictly first.
  if (count == 2) {
    if (cuts[1].Position1 < cuts[0].Position1) std::swap(cuts[0], cuts[1]);
  } else if (count > 2) {
    SortIntersectionsByPosition(cuts, 0, count - 1);
  }
  return WalkOrderedPieces(start, end, count, [cuts](int i) { return T2DPoint{cuts[i].X, cuts[i].Y}; }, piece);
}

void SplitStraight(CStraight* s, std::vector<TIntersectPoint2DStruct>& cuts, PieceMaker& make) {
  WalkStraightPieces(s, cuts.data(), static_cast<int>(cuts.size()),
                     [&make](const T2DPoint& from, const T2DPoint& to) { make.Straight(from.x, from.y, to.x, to.y); });
}

// Whether the record cuts the primitive (it is its Primitive1 or Primitive2, not at an end),
// and the record with the primitive's own position in Position1.
bool CutsPrimitive(const TIntersectPoint2DStruct& r, const CDrawingPrim* prim, TIntersectPoint2DStruct& cut) {
  if (r.Primitive1 == prim && !r.AtEnd1) {
    cut = r;
    return true;
  }
  if (r.Primitive2 == prim && !r.AtEnd2) {
    cut = r;
    cut.Position1 = r.Position2;
    return true;
  }
  return false;
}

void SplitCircular(CCircular* circular, std::vector<TIntersectPoint2DStruct>& cuts,
                   PieceMaker& make) {
  const double cx = circular->PositionX, cy = circular->PositionY, r = circular->Radius;
  auto* arc = dynamic_cast<CArc*>(circular);
  const bool exactlyArc = arc != nullptr && std::string(arc->ClassName()) == "CArc";
  const double s = arc ? NormalizeAngle(arc->StartAngle) : 0.0;
  const double sweep = arc ? std::min(arc->DeltaAngle.Get(), kTwoPi) : kTwoPi;
  const double eFolded = NormalizeAngle(s + sweep);
  std::vector<TIntersectPoint2DStruct> kept;
  for (auto c : cuts) {
    double theta, length;
    CartesianToPolar(c.X - cx, c.Y - cy, theta, length);
    if (exactlyArc) {
      bool atEnd = false;
      for (double a : {theta, theta + kTwoPi})
        atEnd = atEnd || std::fabs(a - s) <= 0.0001 || std::fabs(a - eFolded) <= 0.0001;
      if (atEnd) continue;  // a point on the arc's end cuts nothing
    }
    c.Position1 = NormalizeAngle(theta);
    kept.push_back(c);
  }
  SortPositions(kept);
  if (kept.empty()) return;

  if (arc == nullptr) {
    const double firstAngle = kept[0].Position1;
    double start = firstAngle;
    for (std::size_t k = 1; k < kept.size(); ++k) {
      const double w = NormalizeAngle(kept[k].Position1 - start);
      if (w > 1e-10) {
        make.Arc(cx, cy, r, start, w);
        start = kept[k].Position1;
      }
    }
    // A circle with a single cut point stays whole.
    if (make.Count() > 0) make.Arc(cx, cy, r, start, NormalizeAngle(firstAngle - start));
    return;
  }

  // Measure every angle from the arc's start, so that an arc passing angle 0 (and one of a full
  // turn, whose end is its start) keeps its cuts in order along it.
  const double e = s + sweep;
  for (auto& c : kept)
    if (c.Position1 < s) c.Position1 += kTwoPi;
  SortPositions(kept);
  double start = s;
  for (const auto& c : kept) {
    const double w = NormalizeAngle(c.Position1 - start);
    if (w > 1e-10) {
      make.Arc(cx, cy, r, NormalizeAngle(start), w);
      start = c.Position1;
    }
  }
  if (make.Count() > 0 && e - start > 1e-10) make.Arc(cx, cy, r, NormalizeAngle(start), e - start);
}

void SplitSpline(CSpline* spline, std::vector<TIntersectPoint2DStruct>& cuts, PieceMaker& make) {
  TBezierCurve working;
  for (int i = 0; i < 4; ++i) working.P[i] = {spline->PX[i], spline->PY[i]};
  const double sx = spline->PositionX, sy = spline->PositionY;
  auto emit = [&](const TBezierCurve& c) {
    double xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
      xs[i] = c.P[i].x + sx;
      ys[i] = c.P[i].y + sy;
    }
    make.Spline(xs, ys);
  };
  SortPositions(cuts);
  double prevT = 0;
  for (const auto& c : cuts) {
    const double t = c.Position1;
    if (std::fabs(t - prevT) <= 1e-10) continue;
    const double u = (t - prevT) / (1 - prevT);
    if (std::fabs(u - 1) <= 1e-10) continue;
    if (make.Count() == 0 && std::fabs(t - 1) < 1e-10) continue;
    if (!(u > 0 && u < 1)) continue;  // outside the rest of the curve
    TBezierCurve left, right;
    SplitBezier(u, working, left, right);
    emit(left);
    working = right;
    prevT = t;
  }
  if (make.Count() > 0) emit(working);
}

}  // namespace

void SortIntersectionsByPosition(TIntersectPoint2DStruct* records, int first, int last) {
  if (first >= last) return;
  std::sort(records + first, records + last + 1,
            [](const TIntersectPoint2DStruct& a, const TIntersectPoint2DStruct& b) {
              return a.Position1 < b.Position1;
            });
}

int SplitPrimitiveAtPoints(CDrawingPrim* prim, int count, const TIntersectPoint2DStruct* records,
                           bool recordUndo, std::unique_ptr<TListT<CGraphic>>& pieces,
                           bool addToView) {
  pieces.reset();
  auto* graphic = dynamic_cast<CGraphic*>(prim);
  if (graphic == nullptr) return 0;
  if (addToView && graphic->GetParent() == nullptr) return 0;

  // The records that concern this primitive, each with its own position in Position1.
  std::vector<TIntersectPoint2DStruct> cuts;
  for (int i = 0; i < count; ++i) {
    TIntersectPoint2DStruct cut;
    if (CutsPrimitive(records[i], prim, cut)) cuts.push_back(cut);
  }

  PieceMaker make(graphic, addToView, recordUndo);
  if (auto* straight = dynamic_cast<CStraight*>(prim)) {
    SplitStraight(straight, cuts, make);
  } else if (auto* circular = dynamic_cast<CCircular*>(prim)) {
    SplitCircular(circular, cuts, make);
  } else if (auto* spline = dynamic_cast<CSpline*>(prim)) {
    SplitSpline(spline, cuts, make);
  }
  const int n = make.Count();
  if (n > 0) pieces = make.Release();
  return n;
}

namespace {

// The records that cut the straight, as the walk along it reads them: up to kFew in room of
// their own, more in a list.
template <int kFew>
class TStraightCuts {
public:
  TStraightCuts(CStraight* straight, int count, const TIntersectPoint2DStruct* records) {
    if (count > kFew) {
      many_.resize(static_cast<std::size_t>(count));
      cuts_ = many_.data();
    }
    for (int i = 0; i < count; ++i)
      if (CutsPrimitive(records[i], straight, cuts_[count_])) ++count_;
  }
  TStraightCuts(const TStraightCuts&) = delete;
  TStraightCuts& operator=(const TStraightCuts&) = delete;

  TIntersectPoint2DStruct* Data() { return cuts_; }
  int Count() const { return count_; }

private:
  TIntersectPoint2DStruct few_[kFew];
  std::vector<TIntersectPoint2DStruct> many_;
  TIntersectPoint2DStruct* cuts_ = few_;
  int count_ = 0;
};

}  // namespace

int SplitStraightKeeping(CDrawingContainer& view, CStraight* straight, int count, const TIntersectPoint2DStruct* records,
                         bool recordUndo, const std::function<bool(const T2DPoint&, const T2DPoint&)>& keep,
                         std::vector<CGraphic*>& kept) {
  if (straight->GetParent() != static_cast<CDrawingViewCallbacks*>(&view)) return -1;
  // A few cuts, as a chamfer or a fillet makes, need no list of their own.
  TStraightCuts<8> cuts(straight, count, records);

  PieceMaker make(straight, recordUndo, kept);
  const std::int32_t firstIdent = view.NextObjIdent, firstSerial = view.NextSerial;
  int index = 0;
  const int pieces = WalkStraightPieces(straight, cuts.Data(), cuts.Count(), [&](const T2DPoint& from, const T2DPoint& to) {
    // The end points as the made piece reads them: its start, and its start plus its delta.
    const T2DPoint start{from.x + 0.0, from.y + 0.0}, end{from.x + (to.x - from.x), from.y + (to.y - from.y)};
    if (keep(start, end)) {
      view.NextObjIdent = firstIdent + index;
      view.NextSerial = firstSerial + index;
      make.Straight(from.x, from.y, to.x, to.y);
    }
    ++index;
  });
  view.NextObjIdent = firstIdent + pieces;
  view.NextSerial = firstSerial + pieces;
  return pieces;
}

int StraightPieceEnds(const CStraight* straight, int count, const TIntersectPoint2DStruct* records, T2DPoint (*ends)[3][2]) {
  T2DPoint cuts[2];
  int cutCount = 0;
  for (int k = 0; k < count && cutCount < 2; ++k) {
    const TIntersectPoint2DStruct& r = records[k];
    if ((r.Primitive1 == straight && !r.AtEnd1) || (r.Primitive2 == straight && !r.AtEnd2)) cuts[cutCount++] = {r.X, r.Y};
  }
  const T2DPoint start = straight->GetStartPoint(), end = straight->GetEndPoint();
  // Two cuts go in order of their distances along the line as a split has them, each a sum
  // divided by the line's length: dividing two numbers by the same positive length keeps their
  // order or makes them equal, so the length is only worked out for a pair in the other order.
  if (cutCount == 2) {
    const double dx = straight->DeltaX, dy = straight->DeltaY;
    const double along0 = (cuts[0].x - start.x) * dx + (cuts[0].y - start.y) * dy;
    const double along1 = (cuts[1].x - start.x) * dx + (cuts[1].y - start.y) * dy;
    if (along1 < along0) {
      const double length = std::hypot(dx, dy);
      if (length > 0 && along1 / length < along0 / length) std::swap(cuts[0], cuts[1]);
    }
  }
  return WalkOrderedPieces(start, end, cutCount, [&cuts](int i) { return cuts[i]; },
                           [ends, made = 0](const T2DPoint& from, const T2DPoint& to) mutable {
                             (*ends)[made][0] = from;
                             (*ends)[made][1] = to;
                             ++made;
                           });
}
