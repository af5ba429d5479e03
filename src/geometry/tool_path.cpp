#include "geometry/tool_path.h"

#include <algorithm>
#include <cmath>

#include "foundation/angles.h"
#include "foundation/exceptions.h"
#include "geometry/polygon.h"
#include "geometry/polygon_reach.h"

namespace {

// A tool-centre point this much nearer a piece of the contour than the tool's radius shows a
// run gone wrong: far above the walk's own errors and the joints JoinRun closes (kJoinGap).
constexpr double kGougeSlack = 0.025;
// A tool circle that comes this close to a piece touches it.
constexpr double kTouchTolerance = 1e-9;
// The finest step of the walk.
constexpr double kFinestStep = 1e-11;
// Chained pieces farther apart than this do not meet.
constexpr double kChainGap = 0.01;
// Trajectory pieces this short or shorter are dropped.
constexpr double kShortestPiece = 0.01;
// Pieces of a run that follow one another with their ends this far apart at most are joined
// (Walk); farther apart, the run has jumped (a contact moved the walk on).
constexpr double kJoinGap = 2 * kChainGap;
// Ends of a run this close the kernel's clean-up of the run joins, taking shorter lines away: a
// run that comes round this close to its start is left to it.
constexpr double kCleanUpSnap = 0.04;
// Free advances at a refined step after which the walk takes its normal step again: the
// contact that made it refine has gone (a touch that only a coarser position saw).
constexpr int kRefinedFreeAdvances = 40;

struct TMeet {
  double X, Y;
  bool AtEnd;
};

double Angle(double dx, double dy) { return NormalizeAngle(std::atan2(dy, dx)); }

bool Near(double x1, double y1, double x2, double y2, double tolerance) {
  return std::fabs(x1 - x2) <= tolerance && std::fabs(y1 - y2) <= tolerance;
}

double Distance(double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); }

// Distance(...) < limit for finite points, most often told from the squares alone: only a
// square within a hair of the limit's leaves the answer to the distance itself.
bool CloserThan(double x1, double y1, double x2, double y2, double limit) {
  const double dx = x1 - x2, dy = y1 - y2, d2 = dx * dx + dy * dy;
  const double below = limit * (1.0 - 1e-9), above = limit * (1.0 + 1e-9);
  if (d2 < below * below) return true;
  if (d2 > above * above) return false;
  return std::hypot(dx, dy) < limit;
}

// Distance(...) <= limit for finite points, as CloserThan tells its strict sibling.
bool NotFartherThan(double x1, double y1, double x2, double y2, double limit) {
  const double dx = x1 - x2, dy = y1 - y2, d2 = dx * dx + dy * dy;
  const double below = limit * (1.0 - 1e-9), above = limit * (1.0 + 1e-9);
  if (d2 < below * below) return true;
  if (d2 > above * above) return false;
  return std::hypot(dx, dy) <= limit;
}

bool PointsCoincideAt(double x1, double y1, double x2, double y2) { return Near(x1, y1, x2, y2, 0.0001); }

// No more than the distance between the segment from (px, py) along the unit vector (dx, dy) for
// length and the segment from (x0, y0) to (x1, y1), but for rounding: a point's distance from the
// first is the hypot of its offset across the first's line and of how far beyond its ends it lies
// along it, and each of those is no less over the second segment than its least there (both
// change linearly along it, the second is convex). Zero when a number is missing.
double SegmentGapBelow(double px, double py, double dx, double dy, double length, double x0, double y0, double x1,
                       double y1) {
  const double a0 = (y0 - py) * dx - (x0 - px) * dy, a1 = (y1 - py) * dx - (x1 - px) * dy;
  const double across = a0 > 0.0 && a1 > 0.0 ? std::min(a0, a1) : (a0 < 0.0 && a1 < 0.0 ? -std::max(a0, a1) : 0.0);
  const double s0 = (x0 - px) * dx + (y0 - py) * dy, s1 = (x1 - px) * dx + (y1 - py) * dy;
  const double lo = std::min(s0, s1), hi = std::max(s0, s1);
  const double beyond = lo > length ? lo - length : (hi < 0.0 ? -hi : 0.0);
  return std::sqrt(across * across + beyond * beyond);
}

bool AngleOnArc(double angle, double start, double sweep) {
  if (sweep >= kTwoPi - 1e-12) return true;
  const double d = NormalizeAngle(angle - start);
  return d <= sweep + 1e-10 || d >= kTwoPi - 1e-10;
}

using TPieceEnds = CToolPathWalker::TPieceEnds;

// TIndexBox::IsFinite, written out for the loops over every item.
[[gnu::always_inline]] inline bool FiniteBox(const TIndexBox& box) {
  return std::isfinite(box.MinX) && std::isfinite(box.MinY) && std::isfinite(box.MaxX) && std::isfinite(box.MaxY) &&
         box.MinX <= box.MaxX && box.MinY <= box.MaxY;
}

// TIndexBox::Grown, written out.
TIndexBox GrownBy(const TIndexBox& box, double margin) {
  return TIndexBox{box.MinX - margin, box.MinY - margin, box.MaxX + margin, box.MaxY + margin};
}

// The piece's end points as TToolPathPiece::EndPoint gives them, worked out once.
// The angle by which a direction must lie inside or outside an arc's range to be told without
// its angle: far above the errors of either way of asking, and far above AngleOnArc's slack.
constexpr double kClearAngle = 1e-6;

TPieceEnds EndsOf(const TToolPathPiece& piece) {
  TPieceEnds e{};
  piece.EndPoint(0, e.X0, e.Y0);
  piece.EndPoint(1, e.X1, e.Y1);
  e.Fast = piece.IsArc && std::isfinite(piece.Start) && piece.Sweep >= 4.0 * kClearAngle &&
           piece.Sweep <= kTwoPi - 4.0 * kClearAngle;
  if (e.Fast) {
    const double half = piece.Sweep / 2.0, mid = piece.Start + half;
    e.MidX = std::cos(mid);
    e.MidY = std::sin(mid);
    e.CosInside = std::cos(half - kClearAngle);
    e.CosOutside = std::cos(half + kClearAngle);
  }
  return e;
}

// AngleOnArc(Angle(x - Cx, y - Cy), Start, Sweep) for the piece: from the direction's cosine
// with the range's middle where that is clear, else from the angle itself.
bool PointOnArcRange(double x, double y, const TToolPathPiece& piece, const TPieceEnds& ends) {
  const double vx = x - piece.Cx, vy = y - piece.Cy;
  if (ends.Fast) {
    const double length = std::sqrt(vx * vx + vy * vy);
    if (length > 0.0 && std::isfinite(length)) {
      const double c = (vx * ends.MidX + vy * ends.MidY) / length;
      if (c >= ends.CosInside) return true;
      if (c <= ends.CosOutside) return false;
    }
  }
  return AngleOnArc(Angle(vx, vy), piece.Start, piece.Sweep);
}

// Squares of distances compared with this much room either way can only reject what the
// exact test rejects too.
constexpr double kRejectSlack = 1e-9;

// Where the circle (cx, cy, r) meets the piece (whose ends are given): up to two points, a touch
// counted once.
int CircleMeetsPiece(double cx, double cy, double r, const TToolPathPiece& piece, const TPieceEnds& ends,
                     TMeet out[2]) {
  int n = 0;
  if (!piece.IsArc) {
    const double dx = piece.X1 - piece.X0, dy = piece.Y1 - piece.Y0;
    const double len2 = dx * dx + dy * dy;
    if (len2 > 0.0) {
      // Far from the straight's line: no meeting (a quick look before the exact one).
      const double t = ((cx - piece.X0) * dx + (cy - piece.Y0) * dy) / len2;
      const double fx = piece.X0 + t * dx - cx, fy = piece.Y0 + t * dy - cy;
      const double reach = (r + kTouchTolerance) * (1.0 + kRejectSlack);
      if (fx * fx + fy * fy > reach * reach) return 0;
      // Far from the straight itself (a piece in line with the tool's own, say): every meeting
      // the exact look reports lies within the touch tolerance of the circle and within the
      // slack of the straight's ends, so no closer than r plus twice the tolerance; the margin
      // above that is far beyond the rounding of either way of asking.
      const double u = std::clamp(t, 0.0, 1.0);
      const double gx = piece.X0 + u * dx - cx, gy = piece.Y0 + u * dy - cy;
      const double far = r + 1e-7 + 1e-12 * (std::fabs(cx) + std::fabs(cy) + r);
      if (gx * gx + gy * gy > far * far) return 0;
    }
    auto add = [&](double t) {
      const double x = piece.X0 + t * dx, y = piece.Y0 + t * dy;
      out[n++] = {x, y, PointsCoincideAt(x, y, piece.X0, piece.Y0) || PointsCoincideAt(x, y, piece.X1, piece.Y1)};
    };
    if (len2 <= 0.0) {
      if (std::fabs(Distance(cx, cy, piece.X0, piece.Y0) - r) <= kTouchTolerance) add(0.0);
      return n;
    }
    const double len = std::sqrt(len2);
    const double t0 = ((cx - piece.X0) * dx + (cy - piece.Y0) * dy) / len2;
    const double h = Distance(cx, cy, piece.X0 + t0 * dx, piece.Y0 + t0 * dy);
    if (h > r + kTouchTolerance) return 0;
    const double slack = kTouchTolerance / len;
    auto inRange = [&](double t) { return t >= -slack && t <= 1.0 + slack; };
    if (h >= r - kTouchTolerance) {
      if (inRange(t0)) add(t0);
      return n;
    }
    const double s = std::sqrt(r * r - h * h) / len;
    if (inRange(t0 - s)) add(t0 - s);
    if (inRange(t0 + s)) add(t0 + s);
    return n;
  }
  const double dx = piece.Cx - cx, dy = piece.Cy - cy;
  {
    // Circles too far apart, or one well inside the other: no meeting (a quick look first).
    const double d2 = dx * dx + dy * dy;
    const double outer = (r + piece.R + kTouchTolerance) * (1.0 + kRejectSlack);
    const double inner = (std::fabs(r - piece.R) - kTouchTolerance) * (1.0 - kRejectSlack);
    if (d2 > outer * outer || (inner > 0.0 && d2 < inner * inner)) return 0;
  }
  const double d = std::hypot(dx, dy);
  if (d < 1e-12) return 0;  // concentric: no single meeting point
  if (d > r + piece.R + kTouchTolerance || d < std::fabs(r - piece.R) - kTouchTolerance) return 0;
  const double a = (r * r - piece.R * piece.R + d * d) / (2.0 * d);
  const double h2 = r * r - a * a;
  const double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
  const double ux = dx / d, uy = dy / d;
  const double mx = cx + a * ux, my = cy + a * uy;
  const double ex0 = ends.X0, ey0 = ends.Y0, ex1 = ends.X1, ey1 = ends.Y1;
  auto add = [&](double x, double y) {
    const bool atEnd = PointsCoincideAt(x, y, ex0, ey0) || PointsCoincideAt(x, y, ex1, ey1);
    if (atEnd || PointOnArcRange(x, y, piece, ends))
      out[n++] = {x, y, atEnd};
  };
  if (h <= kTouchTolerance) {
    add(mx, my);
  } else {
    add(mx - h * uy, my + h * ux);
    add(mx + h * uy, my - h * ux);
  }
  return n;
}

// The box of every point where a circle can meet the piece (CircleMeetsPiece): the piece's own
// box with the quadrant points of an arc, grown by the tolerances of that test. Tighter than
// the whole circle of an arc, which the plain box test takes.
TIndexBox ReachOf(const TToolPathPiece& piece) {
  double x0, y0, x1, y1;
  piece.EndPoint(0, x0, y0);
  piece.EndPoint(1, x1, y1);
  TIndexBox box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  if (!piece.IsArc) return GrownBy(box, 0.001);
  const double quadrants[4] = {0.0, kPi / 2.0, kPi, 3.0 * kPi / 2.0};
  for (double q : quadrants) {
    const double d = NormalizeAngle(q - piece.Start);
    if (piece.Sweep < kTwoPi - 1e-6 && d > piece.Sweep + 1e-6 && d < kTwoPi - 1e-6) continue;
    const double qx = piece.Cx + piece.R * std::cos(q), qy = piece.Cy + piece.R * std::sin(q);
    box.MinX = std::min(box.MinX, qx);
    box.MinY = std::min(box.MinY, qy);
    box.MaxX = std::max(box.MaxX, qx);
    box.MaxY = std::max(box.MaxY, qy);
  }
  return GrownBy(box, 0.001 + 1e-9 * std::fabs(piece.R));
}

// Unit tangent in the walking direction at the walking start (atStart) or end of a piece whose
// length is given.
void WalkingTangent(const TToolPathPiece& piece, double len, bool reversed, bool atStart, double& tx, double& ty) {
  if (!piece.IsArc) {
    tx = len > 0 ? (piece.X1 - piece.X0) / len : 1.0;
    ty = len > 0 ? (piece.Y1 - piece.Y0) / len : 0.0;
    if (reversed) {
      tx = -tx;
      ty = -ty;
    }
    return;
  }
  const bool atEnd0 = atStart != reversed;
  const double a = atEnd0 ? piece.Start : piece.Start + piece.Sweep;
  tx = -std::sin(a);
  ty = std::cos(a);
  if (reversed) {
    tx = -tx;
    ty = -ty;
  }
}

}  // namespace

TToolPathPiece TToolPathPiece::Straight(double x0, double y0, double x1, double y1) {
  TToolPathPiece p;
  p.X0 = x0;
  p.Y0 = y0;
  p.X1 = x1;
  p.Y1 = y1;
  return p;
}

TToolPathPiece TToolPathPiece::Arc(double cx, double cy, double r, double start, double sweep) {
  TToolPathPiece p;
  p.IsArc = true;
  p.Cx = cx;
  p.Cy = cy;
  p.R = r;
  p.Start = NormalizeAngle(start);
  p.Sweep = sweep;
  p.EndPoint(0, p.X0, p.Y0);
  p.EndPoint(1, p.X1, p.Y1);
  return p;
}

double TToolPathPiece::Length() const {
  return IsArc ? R * Sweep : std::hypot(X1 - X0, Y1 - Y0);
}

void TToolPathPiece::ArcEndPoint(int end, double& x, double& y) const {
  const double a = end == 0 ? Start : Start + Sweep;
  x = Cx + R * std::cos(a);
  y = Cy + R * std::sin(a);
}

namespace {

// SignedChainArea over the chain that pieceAt(i) and reversedAt(i) give for i below count.
template <typename PieceAt, typename ReversedAt>
double ChainArea(std::size_t count, PieceAt&& pieceAt, ReversedAt&& reversedAt) {
  double area = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const TToolPathPiece& p = pieceAt(i);
    const bool rev = reversedAt(i);
    double ax, ay, bx, by;
    p.EndPoint(rev ? 1 : 0, ax, ay);
    p.EndPoint(rev ? 0 : 1, bx, by);
    area += (ax * by - bx * ay) / 2.0;
    if (p.IsArc) {
      const double segment = p.R * p.R / 2.0 * (p.Sweep - std::sin(p.Sweep));
      area += rev ? -segment : segment;
    }
  }
  return area;
}

}  // namespace

double SignedChainArea(const std::vector<TToolPathPiece>& pieces, const std::vector<bool>& reversed) {
  return ChainArea(
      pieces.size(), [&](std::size_t i) -> const TToolPathPiece& { return pieces[i]; },
      [&](std::size_t i) { return i < reversed.size() && reversed[i]; });
}

CToolPathWalker::CToolPathWalker(std::vector<TToolPathPiece> pieces, double toolRadius, bool side)
    : pieces_(std::move(pieces)), r_(std::fabs(toolRadius)), side_(side) {}

void CToolPathWalker::BuildSequence() {
  seq_.clear();
  count_ = 0;
  firstOpen_ = 0;
  witness_ = -1;
  startMet_ = false;
  if (pieces_.empty()) return;
  seq_.reserve(pieces_.size());
  seq_.push_back({0, false, false});
  double px, py;
  pieces_[0].EndPoint(1, px, py);
  for (std::size_t i = 1; i < pieces_.size(); ++i) {
    double e0x, e0y, e1x, e1y;
    pieces_[i].EndPoint(0, e0x, e0y);
    pieces_[i].EndPoint(1, e1x, e1y);
    // An end farther than the gap along one axis is farther than the gap: its distance is not
    // needed (only its being beyond the gap is read then). Nor is it where only one end lies
    // that near: only its being within the gap is read then, most often told from the squares.
    auto near = [&](double x, double y) {
      return std::fabs(px - x) <= 2.0 * kChainGap && std::fabs(py - y) <= 2.0 * kChainGap;
    };
    const bool near0 = near(e0x, e0y), near1 = near(e1x, e1y);
    bool within0, within1, atE1;
    if (near0 && near1) {
      const double d0 = Distance(px, py, e0x, e0y), d1 = Distance(px, py, e1x, e1y);
      within0 = d0 <= kChainGap;
      within1 = d1 <= kChainGap;
      atE1 = within1 && (!within0 || d0 >= d1);
    } else {
      within0 = near0 && NotFartherThan(px, py, e0x, e0y, kChainGap);
      within1 = near1 && NotFartherThan(px, py, e1x, e1y, kChainGap);
      atE1 = within1;
    }
    if (within0 || within1) {
      seq_.push_back({static_cast<int>(i), atE1, false});
      px = atE1 ? e0x : e1x;
      py = atE1 ? e0y : e1y;
    } else if (seq_.size() == 1 && !seq_[0].Reversed) {
      seq_[0].Reversed = true;
      pieces_[0].EndPoint(0, px, py);
      --i;
    } else {
      throw Exception("Debug error: Algorithm inaccuracy");
    }
  }
  count_ = static_cast<int>(seq_.size());

  // The tool's side is taken relative to the walking direction; walking counter-clockwise
  // puts the region on the left whatever order the chain came in.
  const double signedArea = ChainArea(
      seq_.size(),
      [&](std::size_t i) -> const TToolPathPiece& { return pieces_[static_cast<std::size_t>(seq_[i].Piece)]; },
      [&](std::size_t i) { return seq_[i].Reversed; });
  area_ = std::fabs(signedArea);
  if (signedArea < 0.0) {
    std::reverse(seq_.begin(), seq_.end());
    for (TSequenceItem& item : seq_) item.Reversed = !item.Reversed;
  }
  // The pieces' lengths, each worked out once.
  lengths_.resize(pieces_.size());
  for (std::size_t k = 0; k < pieces_.size(); ++k) lengths_[k] = pieces_[k].Length();
  // Start at the longest piece (the first of equally long ones).
  int longest = 0;
  for (int i = 1; i < count_; ++i)
    if (lengths_[static_cast<std::size_t>(seq_[static_cast<std::size_t>(i)].Piece)] >
        lengths_[static_cast<std::size_t>(seq_[static_cast<std::size_t>(longest)].Piece)])
      longest = i;
  std::rotate(seq_.begin(), seq_.begin() + longest, seq_.end());

  // Each piece's box and ends in one pass.
  boxes_.resize(pieces_.size());
  ends_.resize(pieces_.size());
  for (std::size_t k = 0; k < pieces_.size(); ++k) {
    const TToolPathPiece& p = pieces_[k];
    if (p.IsArc) {
      boxes_[k] = {p.Cx - p.R, p.Cy - p.R, p.Cx + p.R, p.Cy + p.R};
    } else {
      boxes_[k] = {std::min(p.X0, p.X1), std::min(p.Y0, p.Y1), std::max(p.X0, p.X1), std::max(p.Y0, p.Y1)};
    }
    ends_[k] = EndsOf(p);
  }
  seqOfPiece_.assign(pieces_.size(), -1);
  reach_.resize(seq_.size());
  for (int i = 0; i < count_; ++i) {
    const int piece = seq_[static_cast<std::size_t>(i)].Piece;
    seqOfPiece_[static_cast<std::size_t>(piece)] = i;
    reach_[static_cast<std::size_t>(i)] = ReachOf(pieces_[static_cast<std::size_t>(piece)]);
  }
  // The tool's neighbourhood is asked with a box that reaches the radius and the candidates'
  // slack beyond the tool (CandidatesNearTool: r + 0.002 + max(4 x step, 2 r) from its centre,
  // the step no longer than the radius as a rule), several times as wide as the pieces of a
  // finely drawn contour: cells half as wide as the widest such box keep those queries within
  // 3 x 3 cells of the grid instead of sending each to its index.
  const double widestQuery = 2.0 * (r_ + 0.002 + std::max(std::min(2.0, 4.0 * r_), 2.0 * r_));
  // The grid files short chunks of items that follow one another, not the items themselves: a
  // finely drawn contour has many items to a chunk and a query many to a cell, so filing and
  // asking a chunk serves them all. A chunk ends at kChunkItems items or where its box would
  // grow wider or higher than a quarter of the widest query (coarse pieces are filed nearly
  // one by one).
  index_.reset();
  chunkBegin_.clear();
  chunkReach_.clear();
  chunkUnbounded_.clear();
  const double chunkSide = widestQuery / 4.0;
  for (int i = 0; i < count_;) {
    const int begin = i;
    bool unbounded = false, any = false;
    TIndexBox box{};
    for (; i < count_ && i - begin < kChunkItems; ++i) {
      const TIndexBox& reach = reach_[static_cast<std::size_t>(i)];
      if (!FiniteBox(reach)) {
        unbounded = true;
        continue;
      }
      const TIndexBox grown{std::min(box.MinX, reach.MinX), std::min(box.MinY, reach.MinY),
                            std::max(box.MaxX, reach.MaxX), std::max(box.MaxY, reach.MaxY)};
      if (!any) {
        box = reach;
        any = true;
      } else if (grown.MaxX - grown.MinX <= chunkSide && grown.MaxY - grown.MinY <= chunkSide) {
        box = grown;
      } else {
        break;
      }
    }
    chunkBegin_.push_back(begin);
    // A chunk holding an item whose reach is no finite box answers every query, as such an
    // item does in the grid.
    if (unbounded) box = TIndexBox{NAN, NAN, NAN, NAN};
    chunkReach_.push_back(box);
    chunkUnbounded_.push_back(unbounded ? 1 : 0);
  }
  chunkBegin_.push_back(count_);
  index_ = std::make_unique<CBoxGrid>(chunkReach_, widestQuery / 2.0);
  candidatesValid_ = false;
  nearRunsValid_ = false;
  aheadValid_ = false;
  stretchValid_ = false;
  quick_.assign(pieces_.size(), TQuickLook{});
  for (std::size_t k = 0; k < pieces_.size(); ++k) {
    const TToolPathPiece& p = pieces_[k];
    TQuickLook& look = quick_[k];
    if (p.IsArc) {
      // The very bounds of CircleMeetsPiece's first look.
      const double outer = (r_ + p.R + kTouchTolerance) * (1.0 + kRejectSlack);
      const double inner = (std::fabs(r_ - p.R) - kTouchTolerance) * (1.0 - kRejectSlack);
      look.Arc = std::isfinite(p.Cx) && std::isfinite(p.Cy) && std::isfinite(outer);
      look.A = p.Cx;
      look.B = p.Cy;
      look.C = outer * outer;
      look.D = inner > 0.0 ? inner * inner : -1.0;
    } else {
      // A straight's length is the hypot of these very differences.
      const double dx = p.X1 - p.X0, dy = p.Y1 - p.Y0, len = lengths_[k];
      look.Straight = len > 0.0 && std::isfinite(len) && std::isfinite(p.X0) && std::isfinite(p.Y0);
      if (look.Straight) {
        look.A = -dy / len;
        look.B = dx / len;
        look.C = look.A * p.X0 + look.B * p.Y0;
        look.D = std::fabs(p.X0) + std::fabs(p.Y0) + std::fabs(p.X1) + std::fabs(p.Y1);
        look.E = look.B * p.X0 - look.A * p.Y0;
        look.L = len;
      }
    }
  }
  outerArcs_.clear();
  innerArcs_.clear();
  for (const TSequenceItem& item : seq_) {
    // Walked counter-clockwise on a counter-clockwise contour, an arc bulges outwards.
    if (pieces_[static_cast<std::size_t>(item.Piece)].IsArc) (item.Reversed ? innerArcs_ : outerArcs_).push_back(item.Piece);
  }
  // Where an item's walking end lies near the next item's walking start (it does but where the
  // chain came round), the edges of its outline stay within the chain gap of its reach.
  chainedOn_.assign(seq_.size(), 0);
  for (int i = 0; i < count_; ++i) {
    const TSequenceItem& a = seq_[static_cast<std::size_t>(i)];
    const TSequenceItem& b = seq_[static_cast<std::size_t>(Cyclic(i + 1))];
    const TPieceEnds& ea = ends_[static_cast<std::size_t>(a.Piece)];
    const TPieceEnds& eb = ends_[static_cast<std::size_t>(b.Piece)];
    const double ax = a.Reversed ? ea.X0 : ea.X1, ay = a.Reversed ? ea.Y0 : ea.Y1;
    const double bx = b.Reversed ? eb.X1 : eb.X0, by = b.Reversed ? eb.Y1 : eb.Y0;
    chainedOn_[static_cast<std::size_t>(i)] = Near(ax, ay, bx, by, 2.0 * kChainGap) ? 1 : 0;
  }
}

namespace {

// The outline's points of a sequence item for the inside test: a straight's walking start, an
// arc's points every 2 degrees from its walking start on (its end is the next item's start);
// only the first with onlyFirst.
template <typename Visit>
void OutlinePoints(const TToolPathPiece& p, bool reversed, bool onlyFirst, Visit&& visit) {
  if (!p.IsArc) {
    double x, y;
    p.EndPoint(reversed ? 1 : 0, x, y);
    visit(static_cast<float>(x), static_cast<float>(y));
    return;
  }
  const int n = onlyFirst ? 1 : std::max(2, static_cast<int>(std::ceil(p.Sweep / (kPi / 90.0))));
  const int of = onlyFirst ? 1 : n;
  for (int k = 0; k < n; ++k) {
    const double t = static_cast<double>(k) / of;
    const double a = reversed ? p.Start + p.Sweep * (1.0 - t) : p.Start + p.Sweep * t;
    visit(static_cast<float>(p.Cx + p.R * std::cos(a)), static_cast<float>(p.Cy + p.R * std::sin(a)));
  }
}

}  // namespace

bool CToolPathWalker::IsInside(double x, double y) const {
  // The ray test over the closed outline of the items' points. Its answer does not hang on the
  // order of the edges (on the boundary wins, else the crossings' parity), so the edges of an
  // arc that lie clearly above or below the point (its own and the one on to the next item)
  // are passed over without working out its points: none of them can cross the ray or come
  // near the point. The edge into the arc, from the item before, is taken as ever.
  bool inside = false, onBoundary = false;
  bool havePrevious = false, skipEdge = false;
  float firstX = 0.0f, firstY = 0.0f, lastX = 0.0f, lastY = 0.0f;
  // The edge from (xj, yj) to (xi, yi), as the scan of the whole outline takes it.
  auto edge = [&](double xi, double yi, double xj, double yj) {
    // On the boundary counts as inside. The nearest point of the edge lies within its box (but
    // for rounding, far below the margin): a point farther than 0.0001 from that box along an
    // axis is farther than that from the edge, and its distance is not needed.
    const double dx = xj - xi, dy = yj - yi;
    const double scale = std::fabs(x) + std::fabs(y) + std::fabs(xi) + std::fabs(yi) + std::fabs(xj) + std::fabs(yj);
    const double clear = 0.0001 * (1.0 + 1e-9) + 1e-12 * scale;
    const bool far = std::min(xi, xj) - x > clear || x - std::max(xi, xj) > clear || std::min(yi, yj) - y > clear ||
                     y - std::max(yi, yj) > clear;
    if (!far) {
      const double len2 = dx * dx + dy * dy;
      const double t = len2 > 0 ? std::clamp(((x - xi) * dx + (y - yi) * dy) / len2, 0.0, 1.0) : 0.0;
      if (Distance(x, y, xi + t * dx, yi + t * dy) <= 0.0001) onBoundary = true;
    }
    if ((yi > y) != (yj > y) && x < xi + (y - yi) * dx / dy) inside = !inside;
  };
  auto point = [&](float px, float py) {
    if (!havePrevious) {
      firstX = px;
      firstY = py;
    } else if (!skipEdge) {
      edge(px, py, lastX, lastY);
    }
    havePrevious = true;
    skipEdge = false;
    lastX = px;
    lastY = py;
  };
  for (int i = 0; i < count_ && !onBoundary; ++i) {
    const TSequenceItem& item = seq_[static_cast<std::size_t>(i)];
    const TToolPathPiece& p = pieces_[static_cast<std::size_t>(item.Piece)];
    bool far = false;
    if (p.IsArc && chainedOn_[static_cast<std::size_t>(i)] != 0) {
      // The arc's points lie in its reach (but for rounding to floats), the next item's start
      // within twice the chain gap of its end.
      const TIndexBox& reach = reach_[static_cast<std::size_t>(i)];
      const double pad = 4.0 * kChainGap + 1e-6 * (std::fabs(reach.MinY) + std::fabs(reach.MaxY));
      far = y < reach.MinY - pad || y > reach.MaxY + pad;
    }
    OutlinePoints(p, item.Reversed, far, point);
    if (far) skipEdge = true;
  }
  if (havePrevious && !skipEdge && !onBoundary) edge(firstX, firstY, lastX, lastY);
  return onBoundary || inside;
}

// ---------------------------------------------------------------- cursor

void CToolPathWalker::SetCursor(const TToolPathPiece& piece, bool reversed, const double* length) {
  // The stretch made belongs to the cursor's line.
  stretchValid_ = false;
  cursorPiece_ = piece;
  endReached_ = false;
  double sx, sy, tx, ty;
  piece.EndPoint(reversed ? 1 : 0, sx, sy);
  piece.EndPoint(reversed ? 0 : 1, tx, ty);
  lineStartX_ = sx;
  lineStartY_ = sy;
  if (!piece.IsArc) {
    cursorOnArc_ = false;
    // A straight's length is the distance between its ends either way round (hypot heeds no
    // signs).
    const double len = length != nullptr ? *length : Distance(sx, sy, tx, ty);
    lineDirX_ = len > 0 ? (tx - sx) / len : 1.0;
    lineDirY_ = len > 0 ? (ty - sy) / len : 0.0;
    lineParam_ = savedParam_ = 0.0;
    lineEndParam_ = len;
  } else {
    cursorOnArc_ = true;
    const double a0 = NormalizeAngle(piece.Start);
    if (!reversed) {
      arcAngle_ = a0;
      arcEndAngle_ = a0 + piece.Sweep;
      arcIncreasing_ = true;
      offsetRadius_ = side_ ? piece.R - r_ : piece.R + r_;
    } else {
      arcAngle_ = a0 + piece.Sweep;
      arcEndAngle_ = a0;
      arcIncreasing_ = false;
      offsetRadius_ = side_ ? piece.R + r_ : piece.R - r_;
    }
    arcWalkStart_ = arcAngle_;
  }
  AdvanceCursor(false);
}

void CToolPathWalker::SetCursorOnItem(int j) {
  const TSequenceItem& item = seq_[static_cast<std::size_t>(j)];
  SetCursor(pieces_[static_cast<std::size_t>(item.Piece)], item.Reversed, &lengths_[static_cast<std::size_t>(item.Piece)]);
}

inline void CToolPathWalker::AdvanceCursor(bool move, bool place) {
  ++advanceCount_;
  endReached_ = false;
  if (!cursorOnArc_) {
    savedParam_ = lineParam_;
    if (move) lineParam_ += step_;
    if (lineParam_ >= lineEndParam_) {
      if (advanceCount_ > 1 && move) lineParam_ = lineEndParam_;
      endReached_ = true;
    }
    if (place) PlaceOnCursor();
    return;
  }
  savedParam_ = arcAngle_;
  if (std::fabs(offsetRadius_) > 0.0001) {
    if (move) arcAngle_ += (arcIncreasing_ ? step_ : -step_) / offsetRadius_;
  } else {
    endReached_ = true;
  }
  if ((arcIncreasing_ && arcAngle_ >= arcEndAngle_) || (!arcIncreasing_ && arcAngle_ <= arcEndAngle_)) {
    if (advanceCount_ > 1 && move) arcAngle_ = arcEndAngle_;
    endReached_ = true;
  }
  if (place) PlaceOnCursor();
}

inline void CToolPathWalker::PlaceOnCursor() {
  if (!cursorOnArc_) {
    const double side = side_ ? 1.0 : -1.0;
    toolX_ = lineStartX_ + lineParam_ * lineDirX_ - side * r_ * lineDirY_;
    toolY_ = lineStartY_ + lineParam_ * lineDirY_ + side * r_ * lineDirX_;
    return;
  }
  toolX_ = cursorPiece_.Cx + offsetRadius_ * std::cos(arcAngle_);
  toolY_ = cursorPiece_.Cy + offsetRadius_ * std::sin(arcAngle_);
}

void CToolPathWalker::ShiftCursor(double d) {
  if (!cursorOnArc_) {
    lineParam_ += d;
  } else if (std::fabs(offsetRadius_) > 0.0001) {
    arcAngle_ += (arcIncreasing_ ? d : -d) / offsetRadius_;
  }
}

void CToolPathWalker::MoveCursorTo(double x, double y) {
  if (!cursorOnArc_) {
    lineParam_ = (x - lineStartX_) * lineDirX_ + (y - lineStartY_) * lineDirY_;
  } else {
    // The turn of the angle that lies nearest the walked range.
    double phi = Angle(x - cursorPiece_.Cx, y - cursorPiece_.Cy);
    const double lo = std::min(arcWalkStart_, arcEndAngle_), hi = std::max(arcWalkStart_, arcEndAngle_);
    auto gap = [&](double a) { return a < lo ? lo - a : (a > hi ? a - hi : 0.0); };
    double best = phi;
    for (int k = -2; k <= 2; ++k) {
      const double candidate = phi + k * kTwoPi;
      if (gap(candidate) < gap(best)) best = candidate;
    }
    arcAngle_ = best;
  }
  AdvanceCursor(false);
}

void CToolPathWalker::StepBack() {
  lineParam_ = savedParam_;
  arcAngle_ = savedParam_;
  AdvanceCursor(false);
}

double CToolPathWalker::GetStepLength() const {
  const double length = cursorOnArc_ ? std::fabs(offsetRadius_) * cursorPiece_.Sweep
                                     : std::fabs(lineEndParam_);
  const double step = length > 1.5 ? 0.5 : length / 3.0;
  return std::min(step, r_);
}

void CToolPathWalker::PlaceTool(double x, double y) {
  toolX_ = x;
  toolY_ = y;
}

// ---------------------------------------------------------------- contacts

bool CToolPathWalker::TouchesOnlyAtEnd(const TQuickLook& look) const {
  if (!look.Straight) return false;
  // CircleMeetsPiece meets the straight only on its line, within w = sqrt(r^2 - h^2) of the
  // foot of the tool's centre (h its distance from the line), the foot at `along` from the
  // straight's start. With r^2 - across^2 within 1e-10 and both worked out to within `error`, w
  // stays below 1.5e-5; with the foot within 5e-5 of an end, every meeting lies within 6.5e-5
  // of that end along the line, and so within 0.0001 of it on either axis: an end.
  constexpr double kFootNearEnd = 5e-5;
  const double across = look.A * toolX_ + look.B * toolY_ - look.C;
  const double along = look.B * toolX_ - look.A * toolY_ - look.E;
  const double error = 1e-14 * (std::fabs(toolX_) + std::fabs(toolY_) + look.D + r_);
  if (!(error <= 1e-6 && 2.0 * r_ * error <= 1e-10 && r_ * r_ - across * across <= 1e-10)) return false;
  return (along >= -kFootNearEnd && along <= kFootNearEnd) ||
         (along >= look.L - kFootNearEnd && along <= look.L + kFootNearEnd);
}

bool CToolPathWalker::ToolCollides(int j, bool keepEnds, const std::vector<int>* items) {
  contactCount_ = 0;
  const int ownPiece = seq_[static_cast<std::size_t>(j)].Piece;
  const TToolPathPiece& own = pieces_[static_cast<std::size_t>(ownPiece)];
  const TPieceEnds& ownEnds = ends_[static_cast<std::size_t>(ownPiece)];
  TMeet meets[2];
  // Where the tool touches its own piece, looked at only once another piece is met.
  bool ownKnown = false, haveOwn = false;
  double qx = 0.0, qy = 0.0;
  auto touchesOwn = [&]() {
    if (!ownKnown) {
      TMeet ownMeets[2];
      haveOwn = CircleMeetsPiece(toolX_, toolY_, r_, own, ownEnds, ownMeets) > 0;
      if (haveOwn) {
        qx = ownMeets[0].X;
        qy = ownMeets[0].Y;
      }
      ownKnown = true;
    }
    return haveOwn;
  };
  const double e0x = ownEnds.X0, e0y = ownEnds.Y0, e1x = ownEnds.X1, e1y = ownEnds.Y1;
  // Whether the meeting lies within 0.005 of where the tool touches its own piece or of that
  // piece's ends.
  auto nearOwn = [&](const TMeet& m) {
    if (!(std::isfinite(m.X) && std::isfinite(m.Y) && std::isfinite(qx) && std::isfinite(qy) && std::isfinite(e0x) &&
          std::isfinite(e0y) && std::isfinite(e1x) && std::isfinite(e1y)))
      return std::min({Distance(m.X, m.Y, qx, qy), Distance(m.X, m.Y, e0x, e0y), Distance(m.X, m.Y, e1x, e1y)}) < 0.005;
    return CloserThan(m.X, m.Y, qx, qy, 0.005) || CloserThan(m.X, m.Y, e0x, e0y, 0.005) ||
           CloserThan(m.X, m.Y, e1x, e1y, 0.005);
  };
  // Whether the meeting lies clearly farther than 0.005 from the line of the tool's own
  // straight: from every point on it, its touch and its ends as well (nearOwn false).
  const TQuickLook& ownLook = quick_[static_cast<std::size_t>(ownPiece)];
  auto clearOfOwn = [&](const TMeet& m) {
    if (!ownLook.Straight) return false;
    const double across = ownLook.A * m.X + ownLook.B * m.Y - ownLook.C;
    return std::fabs(across) > 0.005 + 1e-7 + 1e-12 * (std::fabs(m.X) + std::fabs(m.Y) + ownLook.D);
  };
  const bool fine = step_ > kFinestStep;
  const double margin = r_ + 0.001;
  const bool indexed = SpatialIndexingEnabled();
  // Tests sequence item i; false once the scan may stop.
  auto test = [&](int i) {
    if (i == j) return true;
    const int pieceIndex = seq_[static_cast<std::size_t>(i)].Piece;
    // The plain scan looks at the box of an arc's whole circle; the index (whose loop below
    // tests it) at the box of the places where the tool can meet the piece, which leaves out
    // only pieces it cannot meet.
    if (!indexed) {
      const TBox& box = boxes_[static_cast<std::size_t>(pieceIndex)];
      if (toolX_ + margin < box.MinX || toolX_ - margin > box.MaxX || toolY_ + margin < box.MinY ||
          toolY_ - margin > box.MaxY)
        return true;
    }
    // A straight whose line the tool touches (or all but touches) beside one of its ends: every
    // meeting lies within the end test's 0.0001 of that end, and ends are passed over.
    if (!keepEnds && TouchesOnlyAtEnd(quick_[static_cast<std::size_t>(pieceIndex)])) return true;
    const int n = CircleMeetsPiece(toolX_, toolY_, r_, pieces_[static_cast<std::size_t>(pieceIndex)],
                                   ends_[static_cast<std::size_t>(pieceIndex)], meets);
    for (int k = 0; k < n; ++k) {
      const TMeet& m = meets[k];
      // A meeting that any of these passes over is no contact; they ask nothing else, so the
      // cheap ones go first (the touch of the tool's own piece is worked out only when needed).
      if (!keepEnds && m.AtEnd) continue;
      if (rolling_ && PointsCoincideAt(m.X, m.Y, rollVertexX_, rollVertexY_)) continue;
      if (std::isfinite(m.X) && std::isfinite(m.Y) && std::isfinite(lineStartX_) && std::isfinite(lineStartY_)
              ? CloserThan(m.X, m.Y, lineStartX_, lineStartY_, 0.01)
              : Distance(m.X, m.Y, lineStartX_, lineStartY_) < 0.01)
        continue;
      if (!clearOfOwn(m) && touchesOwn() && nearOwn(m)) continue;
      // The contact store is fixed; contacts beyond it are not needed to choose the next piece.
      if (contactCount_ < kMaxContacts) contacts_[static_cast<std::size_t>(contactCount_++)] = {m.X, m.Y, pieceIndex};
    }
    return !(fine && contactCount_ > 0);
  };
  // The start search reads only whether the tool meets anything, not where nor what: after a
  // contact the item whose piece it met is asked first, and the items either side of it, as in a
  // gap narrower than the tool the tool most often meets it again or, a step on, its neighbour. A
  // contact with one of them is one the scan below would find too; another contact that the scan
  // would find first tells the same.
  if (searchingStart_ && startMet_ && indexed && witness_ >= 0) {
    for (const int shift : {0, 1, -1}) {
      const int w = Cyclic(witness_ + shift);
      if (w == j) continue;
      const TIndexBox& reach = reach_[static_cast<std::size_t>(w)];
      if (toolX_ + margin < reach.MinX || toolX_ - margin > reach.MaxX || toolY_ + margin < reach.MinY ||
          toolY_ - margin > reach.MaxY)
        continue;
      if (!test(w)) {
        witness_ = w;
        return true;
      }
    }
  }
  if (items != nullptr) {
    // The candidates that pass the looks below are among these, and test as in that loop.
    for (int i : *items)
      if (!test(i)) break;
  } else if (indexed) {
    // The items near the tool in sequence order: the same tests in the same order as the scan
    // below, without the items whose boxes lie too far to pass the box test.
    // The box test is made here as well, before the call: most candidates fail it. So is a
    // look that passes over the pieces the tool cannot meet, which CircleMeetsPiece would
    // pass over too: a straight that lies clearly farther than the tool's radius (the margin
    // far beyond the rounding of either way of asking, which CircleMeetsPiece's own look at the
    // straight takes too), an arc whose circle lies clearly beyond or within the tool's.
    const double loX = toolX_ - margin, hiX = toolX_ + margin, loY = toolY_ - margin, hiY = toolY_ + margin;
    const double place = std::fabs(toolX_) + std::fabs(toolY_);
    const double lineFar = r_ + 2e-7 + 2e-12 * (place + r_);
    // A straight whose ends both lie this far within the tool crosses its circle beyond both,
    // farther than the touch tolerance and the rounding of the meeting's parameters (which grows
    // as the line nears the circle's tangent, where the ends' depth bounds it).
    const double deep = r_ - 1e-6 - 1e-9 * (place + r_);
    const std::vector<TCandidate>& near = CandidatesNearTool();
    // The candidates from..to in order, each with the box test and the quick look; false once
    // the scan may stop.
    auto scan = [&](const TCandidate* from, const TCandidate* to) __attribute__((always_inline)) {
      for (const TCandidate* c = from; c != to; ++c) {
        // The tool's own item is never tested (nor its quick look read).
        if (c->Item == j) continue;
        if (hiX < c->MinX || loX > c->MaxX || hiY < c->MinY || loY > c->MaxY) continue;
        const TQuickLook& look = *c->Look;
        if (look.Straight) {
          const double far = lineFar + 2e-12 * look.D;
          const double across = look.A * toolX_ + look.B * toolY_ - look.C;
          if (std::fabs(across) > far) continue;
          const double along = look.B * toolX_ - look.A * toolY_ - look.E;
          const double beyond = along < 0.0 ? -along : (along > look.L ? along - look.L : 0.0);
          if (beyond > far || across * across + beyond * beyond > far * far) continue;
          const double inside = deep - 1e-9 * look.D, farEnd = along < 0.5 * look.L ? along - look.L : along;
          if (inside > 0.0 && across * across + farEnd * farEnd < inside * inside) continue;
        } else if (look.Arc) {
          const double dx = look.A - toolX_, dy = look.B - toolY_, d2 = dx * dx + dy * dy;
          if (d2 > look.C * (1.0 + 1e-12) || d2 < look.D * (1.0 - 1e-12)) continue;
        }
        if (!test(c->Item)) return false;
      }
      return true;
    };
    const TCandidate* const candidates = near.data();
    // Runs are passed over by their boxes only where the tool stands somewhere (a tool at no
    // place is left to the candidates' own tests), and only among candidates enough to repay
    // looking at the runs first.
    const bool placed = std::isfinite(place);
    // The run's box test, its chord test and its candidates; false once the scan may stop.
    auto visit = [&](TCandidateRun& run) __attribute__((always_inline)) {
      if (hiX < run.MinX || loX > run.MaxX || hiY < run.MinY || loY > run.MaxY) return true;
      if (run.Straights && placed && !run.ChordMade) MakeChord(run);
      if (run.Straights && placed) {
        // Every straight of the run lies no nearer the tool than the chord's distance less
        // Rho; its quick look, whose reach is below `clear` and whose rounding is far below
        // the margin added, passes it over when that lies farther.
        const double wx = toolX_ - run.Ax, wy = toolY_ - run.Ay;
        const double t = std::clamp((wx * run.Dx + wy * run.Dy) * run.InvLength2, 0.0, 1.0);
        const double fx = wx - t * run.Dx, fy = wy - t * run.Dy;
        const double clear = lineFar + 2e-12 * run.Scale + run.Rho + 1e-12 * (place + run.Scale + r_);
        if (fx * fx + fy * fy > clear * clear) return true;
      }
      return scan(candidates + run.Begin, candidates + run.End);
    };
    // Along a straight the tool walks on along one line: the few candidates near its path
    // ahead serve many steps, each looked at only where the tool's place along the path lies
    // within its span. (Not in the start search, which tries a few places along an item and
    // moves on: there the list would be made for little more than one step.)
    double u = 0.0;
    const bool along =
        near.size() >= kRunsFrom && !cursorOnArc_ && placed && !searchingStart_ && CandidatesAlongPath(u);
    if (near.size() < kRunsFrom) {
      scan(candidates, candidates + near.size());
    } else if (along) {
      const TAheadSpan* const spans = aheadSpans_.data();
      for (std::size_t k = 0; k < aheadSpans_.size(); ++k)
        if (u >= spans[k].Lo && u <= spans[k].Hi && !scan(candidates + spans[k].At, candidates + spans[k].At + 1))
          break;
    } else if (candidateRuns_.size() >= kNearRunsFrom && placed) {
      // Among many runs, most lie too far from the tool for either test, and stay so for some
      // steps.
      for (int k : RunsNearTool())
        if (!visit(candidateRuns_[static_cast<std::size_t>(k)])) break;
    } else {
      for (TCandidateRun& run : candidateRuns_)
        if (!visit(run)) break;
    }
  } else {
    for (int i = 0; i < count_; ++i)
      if (!test(i)) break;
  }
  if (contactCount_ > 0) witness_ = seqOfPiece_[static_cast<std::size_t>(contacts_[0].Piece)];
  return contactCount_ > 0;
}

bool CToolPathWalker::ItemsMeeting(const TIndexBox& box, std::vector<int>& ids) {
  ids.clear();
  if (!box.IsFinite()) {
    // No place: every item may be meant.
    for (int i = 0; i < count_; ++i) ids.push_back(i);
    return true;
  }
  index_->QuerySorted(box, chunkIds_);
  bool unbounded = false;
  for (const int c : chunkIds_) {
    const int end = chunkBegin_[static_cast<std::size_t>(c) + 1];
    if (chunkUnbounded_[static_cast<std::size_t>(c)] != 0) {
      unbounded = true;
      for (int i = chunkBegin_[static_cast<std::size_t>(c)]; i < end; ++i) {
        const TIndexBox& reach = reach_[static_cast<std::size_t>(i)];
        if (!FiniteBox(reach) || box.Meets(reach)) ids.push_back(i);
      }
      continue;
    }
    for (int i = chunkBegin_[static_cast<std::size_t>(c)]; i < end; ++i)
      if (box.Meets(reach_[static_cast<std::size_t>(i)])) ids.push_back(i);
  }
  return unbounded;
}

void CToolPathWalker::AheadOfTool(double slack, double& x, double& y) const {
  if (cursorOnArc_) return;
  const double aheadX = x + 0.75 * slack * lineDirX_, aheadY = y + 0.75 * slack * lineDirY_;
  if (std::isfinite(aheadX) && std::isfinite(aheadY) && std::fabs(aheadX - x) <= slack &&
      std::fabs(aheadY - y) <= slack) {
    x = aheadX;
    y = aheadY;
  }
}

const std::vector<CToolPathWalker::TCandidate>& CToolPathWalker::CandidatesNearTool() {
  // One query serves every test while the tool stays within the slack of where it was made:
  // a few steps ahead, or twice the tool's size (fewer queries for a few more candidates).
  if (!candidatesValid_ || std::fabs(toolX_ - cacheX_) > cacheSlack_ || std::fabs(toolY_ - cacheY_) > cacheSlack_ ||
      !std::isfinite(toolX_) || !std::isfinite(toolY_)) {
    const double slack = std::max(4.0 * step_, 2.0 * r_);
    // Along a straight the box is made ahead of the tool, by most of the slack: the tool walks
    // through nearly the whole box before the next query instead of through half of it. Any
    // centre within the slack of the tool serves the test alike.
    double x = toolX_, y = toolY_;
    AheadOfTool(slack, x, y);
    FillCandidates(x, y, slack);
  }
  return candidates_;
}

void CToolPathWalker::FillCandidates(double x, double y, double slack) {
  cacheX_ = x;
  cacheY_ = y;
  cacheSlack_ = slack;
  // The box test widens the tool by its radius and 0.001; the query reaches further, so that
  // no box that could pass the test is left out while the cache holds.
  // Only the items whose reach is no finite box may have no number in it.
  const bool unbounded = ItemsMeeting(TIndexBox::Around(cacheX_, cacheY_, r_ + 0.002 + cacheSlack_), candidateIds_);
  candidates_.clear();
  candidateRuns_.clear();
  nearRunsValid_ = false;
  aheadValid_ = false;
  const std::size_t count = candidateIds_.size();
  candidates_.reserve(count);
  for (const int i : candidateIds_) {
    const TIndexBox& reach = reach_[static_cast<std::size_t>(i)];
    const int piece = seq_[static_cast<std::size_t>(i)].Piece;
    const TQuickLook* look = &quick_[static_cast<std::size_t>(piece)];
    candidates_.push_back({reach.MinX, reach.MinY, reach.MaxX, reach.MaxY, i, piece, look});
  }
  // Few candidates are scanned one by one: they need no runs.
  if (count < kRunsFrom) {
    candidatesValid_ = true;
    return;
  }
  // At most one run per candidate: the run at hand stays where it is while the next are added.
  candidateRuns_.reserve(count);
  TCandidateRun* run = nullptr;
  for (std::size_t k = 0; k < count; ++k) {
    const TCandidate& c = candidates_[k];
    const int at = static_cast<int>(k);
    // A run goes on with the next item of the sequence, up to its length.
    if (run == nullptr || run->End - run->Begin >= kRunLength || candidates_[k - 1].Item + 1 != c.Item) {
      TCandidateRun fresh{};
      fresh.MinX = c.MinX;
      fresh.MinY = c.MinY;
      fresh.MaxX = c.MaxX;
      fresh.MaxY = c.MaxY;
      fresh.Begin = fresh.End = at;
      fresh.Straights = true;
      candidateRuns_.push_back(fresh);
      run = &candidateRuns_.back();
    }
    if (unbounded && (std::isnan(c.MinX) || std::isnan(c.MinY) || std::isnan(c.MaxX) || std::isnan(c.MaxY))) {
      // A box with no number in it fails no box test: neither does its run's.
      run->MinX = run->MinY = -HUGE_VAL;
      run->MaxX = run->MaxY = HUGE_VAL;
    }
    run->MinX = std::min(run->MinX, c.MinX);
    run->MinY = std::min(run->MinY, c.MinY);
    run->MaxX = std::max(run->MaxX, c.MaxX);
    run->MaxY = std::max(run->MaxY, c.MaxY);
    const TQuickLook& look = *c.Look;
    run->Straights = run->Straights && look.Straight;
    if (look.Straight) run->Scale = std::max(run->Scale, look.D);
    run->End = at + 1;
  }
  candidatesValid_ = true;
}

void CToolPathWalker::MakeChord(TCandidateRun& run) const {
  // The chord from the walking start of the run's first straight to the walking end of its
  // last, and how far its straights' ends lie from it (the farthest point of a straight from a
  // chord is one of its ends).
  run.ChordMade = true;
  const TSequenceItem& first = seq_[static_cast<std::size_t>(candidates_[static_cast<std::size_t>(run.Begin)].Item)];
  const TSequenceItem& last = seq_[static_cast<std::size_t>(candidates_[static_cast<std::size_t>(run.End - 1)].Item)];
  const TToolPathPiece& a = pieces_[static_cast<std::size_t>(first.Piece)];
  const TToolPathPiece& b = pieces_[static_cast<std::size_t>(last.Piece)];
  run.Ax = first.Reversed ? a.X1 : a.X0;
  run.Ay = first.Reversed ? a.Y1 : a.Y0;
  run.Dx = (last.Reversed ? b.X0 : b.X1) - run.Ax;
  run.Dy = (last.Reversed ? b.Y0 : b.Y1) - run.Ay;
  const double length2 = run.Dx * run.Dx + run.Dy * run.Dy;
  run.InvLength2 = length2 > 0.0 && std::isfinite(1.0 / length2) ? 1.0 / length2 : 0.0;
  auto away = [&](double x, double y) {
    const double wx = x - run.Ax, wy = y - run.Ay;
    const double t = std::clamp((wx * run.Dx + wy * run.Dy) * run.InvLength2, 0.0, 1.0);
    const double fx = wx - t * run.Dx, fy = wy - t * run.Dy;
    return std::sqrt(fx * fx + fy * fy);
  };
  double rho = 0.0;
  for (int k = run.Begin; k < run.End; ++k) {
    const TToolPathPiece& p = pieces_[static_cast<std::size_t>(candidates_[static_cast<std::size_t>(k)].Piece)];
    rho = std::max({rho, away(p.X0, p.Y0), away(p.X1, p.Y1)});
  }
  run.Rho = rho;
  // A chord out of all measure (no number in it) passes every run.
  if (!std::isfinite(rho) || !std::isfinite(length2)) run.Straights = false;
}

const std::vector<int>& CToolPathWalker::RunsNearTool() {
  if (nearRunsValid_ && std::fabs(toolX_ - nearX_) <= nearSlack_ && std::fabs(toolY_ - nearY_) <= nearSlack_)
    return nearRuns_;
  // A step's worth or a little more: the runs kept grow fast with it (a wall beside the tool
  // runs tangent to it), the lists made shrink slowly.
  const double slack = std::max(step_, 0.03 * r_);
  // Along a straight, ahead of the tool (as the candidates' box).
  double x = toolX_, y = toolY_;
  AheadOfTool(slack, x, y);
  nearX_ = x;
  nearY_ = y;
  nearSlack_ = slack;
  nearRunsValid_ = true;
  nearRuns_.clear();
  // The tool's tests with their reach widened by the slack (its distance from the centre is at
  // most sqrt(2) times that) and its place by twice the slack, and a margin far above the
  // rounding of either way of asking: a run that fails them here fails them for every tool
  // within the slack.
  const double place = std::fabs(x) + std::fabs(y) + 2.0 * slack;
  const double margin = r_ + 0.001 + slack + 1e-9 * (1.0 + place + r_);
  const double loX = x - margin, hiX = x + margin, loY = y - margin, hiY = y + margin;
  const double lineFar = r_ + 2e-7 + 2e-12 * (place + r_);
  for (std::size_t k = 0; k < candidateRuns_.size(); ++k) {
    TCandidateRun& run = candidateRuns_[k];
    if (hiX < run.MinX || loX > run.MaxX || hiY < run.MinY || loY > run.MaxY) continue;
    if (run.Straights && !run.ChordMade) MakeChord(run);
    if (run.Straights) {
      const double wx = x - run.Ax, wy = y - run.Ay;
      const double t = std::clamp((wx * run.Dx + wy * run.Dy) * run.InvLength2, 0.0, 1.0);
      const double fx = wx - t * run.Dx, fy = wy - t * run.Dy;
      const double clear = lineFar + 2e-12 * run.Scale + run.Rho + 1e-12 * (place + run.Scale + r_) + 1.5 * slack +
                           1e-9 * (1.0 + place + run.Scale + std::fabs(run.Ax) + std::fabs(run.Ay) +
                                   std::fabs(run.Dx) + std::fabs(run.Dy));
      if (fx * fx + fy * fy > clear * clear) continue;
    }
    nearRuns_.push_back(static_cast<int>(k));
  }
  return nearRuns_;
}

bool CToolPathWalker::CandidatesAlongPath(double& along) {
  if (aheadValid_) {
    const double wx = toolX_ - aheadX_, wy = toolY_ - aheadY_;
    along = wx * aheadDx_ + wy * aheadDy_;
    const double across = wy * aheadDx_ - wx * aheadDy_;
    if (along >= -aheadReach_ && along <= aheadLength_ + aheadReach_ && std::fabs(across) <= aheadReach_)
      return true;
  }
  // From a step behind the tool (where a step back after a contact puts it) to some steps
  // ahead, no wider across than the rounding of the next straights in line needs.
  constexpr double kStepsAhead = 24.0;
  aheadDx_ = lineDirX_;
  aheadDy_ = lineDirY_;
  aheadX_ = toolX_ - step_ * aheadDx_;
  aheadY_ = toolY_ - step_ * aheadDy_;
  aheadLength_ = (1.0 + kStepsAhead) * step_;
  aheadReach_ = 1e-8 * (1.0 + r_);
  aheadSpans_.clear();
  const double endX = aheadX_ + aheadLength_ * aheadDx_, endY = aheadY_ + aheadLength_ * aheadDy_;
  // A segment out of all measure (a step or a direction with no number in it) serves no place.
  aheadValid_ = std::isfinite(aheadX_) && std::isfinite(aheadY_) && std::isfinite(endX) && std::isfinite(endY) &&
                std::isfinite(aheadLength_) && std::isfinite(r_);
  if (!aheadValid_) return false;
  // The tool's tests for any place within the reach of the segment: its box widened by the
  // reach, a piece passed over where it lies farther from the segment than the quick look's
  // bound (taken at the farthest such place) and the reach, with a margin far above the rounding
  // of either way of asking.
  const double place = std::max(std::fabs(aheadX_) + std::fabs(aheadY_), std::fabs(endX) + std::fabs(endY)) +
                       2.0 * aheadReach_;
  const double slack = aheadReach_ + 1e-9 * (1.0 + place + aheadLength_ + r_);
  const double margin = r_ + 0.001 + slack;
  const double loX = std::min(aheadX_, endX) - margin, hiX = std::max(aheadX_, endX) + margin;
  const double loY = std::min(aheadY_, endY) - margin, hiY = std::max(aheadY_, endY) + margin;
  const double lineFar = r_ + 2e-7 + 2e-12 * (place + r_);
  auto gap = [&](double x0, double y0, double x1, double y1) {
    return SegmentGapBelow(aheadX_, aheadY_, aheadDx_, aheadDy_, aheadLength_, x0, y0, x1, y1);
  };
  // In the segment's frame (along it from its start, and across it) a tool within the reach
  // lies at (u, e) with |e| no more than the reach, a point of a straight at (s, a) with s and a
  // between those of its ends: their distance is no less than the hypot of how far u lies
  // beyond the straight's range of s and of how far the range of a lies beyond the reach. The
  // quick look passes the straight only where that is below its bound: u within a span about
  // the range of s (an arc's centre alike, with the bound of the circles' meeting).
  auto keep = [&](int at) {
    const TCandidate& c = candidates_[static_cast<std::size_t>(at)];
    if (hiX < c.MinX || loX > c.MaxX || hiY < c.MinY || loY > c.MaxY) return;
    const TQuickLook& look = *c.Look;
    double lo = -HUGE_VAL, hi = HUGE_VAL;
    if (look.Straight) {
      const TToolPathPiece& p = pieces_[static_cast<std::size_t>(c.Piece)];
      const double a0 = (p.Y0 - aheadY_) * aheadDx_ - (p.X0 - aheadX_) * aheadDy_;
      const double a1 = (p.Y1 - aheadY_) * aheadDx_ - (p.X1 - aheadX_) * aheadDy_;
      const double s0 = (p.X0 - aheadX_) * aheadDx_ + (p.Y0 - aheadY_) * aheadDy_;
      const double s1 = (p.X1 - aheadX_) * aheadDx_ + (p.Y1 - aheadY_) * aheadDy_;
      const double across = a0 > 0.0 && a1 > 0.0 ? std::min(a0, a1) : (a0 < 0.0 && a1 < 0.0 ? -std::max(a0, a1) : 0.0);
      const double off = std::max(0.0, across - aheadReach_);
      const double bound = lineFar + 2e-12 * look.D + 1e-9 * (1.0 + place + look.D);
      const double room = bound * bound - off * off;
      if (!(room >= 0.0)) return;
      const double w = std::sqrt(room) + 1e-9 * (1.0 + place + look.D);
      lo = std::min(s0, s1) - w;
      hi = std::max(s0, s1) + w;
      if (!(lo <= aheadLength_ + aheadReach_ && hi >= -aheadReach_)) return;
    } else if (look.Arc) {
      // The tool's centre distance from the arc's centre is no more than the farthest of the
      // segment's ends and the reach.
      const double wx = look.A - aheadX_, wy = look.B - aheadY_;
      const double farthest = std::max(std::sqrt(wx * wx + wy * wy), std::sqrt((look.A - endX) * (look.A - endX) +
                                                                                (look.B - endY) * (look.B - endY)));
      const double arcSlack = slack + 1e-9 * (std::fabs(look.A) + std::fabs(look.B));
      if (look.D > 0.0 && farthest + arcSlack < std::sqrt(look.D) * (1.0 - 1e-9)) return;
      const double sc = wx * aheadDx_ + wy * aheadDy_, ac = wy * aheadDx_ - wx * aheadDy_;
      const double off = std::max(0.0, std::fabs(ac) - aheadReach_);
      const double bound = std::sqrt(look.C) * (1.0 + 1e-9) + arcSlack;
      const double room = bound * bound - off * off;
      if (!(room >= 0.0)) return;
      const double w = std::sqrt(room) + arcSlack;
      lo = sc - w;
      hi = sc + w;
      if (!(lo <= aheadLength_ + aheadReach_ && hi >= -aheadReach_)) return;
    }
    aheadSpans_.push_back({lo, hi, c.Item, at});
  };
  for (TCandidateRun& run : candidateRuns_) {
    if (hiX < run.MinX || loX > run.MaxX || hiY < run.MinY || loY > run.MaxY) continue;
    if (run.Straights && !run.ChordMade) MakeChord(run);
    if (run.Straights) {
      // Every straight of the run lies within Rho of its chord.
      const double scale = run.Scale + std::fabs(run.Ax) + std::fabs(run.Ay) + std::fabs(run.Dx) + std::fabs(run.Dy);
      if (gap(run.Ax, run.Ay, run.Ax + run.Dx, run.Ay + run.Dy) - run.Rho >
          lineFar + 2e-12 * run.Scale + slack + 1e-9 * scale)
        continue;
    }
    for (int k = run.Begin; k < run.End; ++k) keep(k);
  }
  along = (toolX_ - aheadX_) * aheadDx_ + (toolY_ - aheadY_) * aheadDy_;
  return true;
}

int CToolPathWalker::CountContactsAt(double x, double y, int j, bool keepEnds) {
  if (count_ == 0 || j < 0 || j >= count_) return 0;
  PlaceTool(x, y);
  const double savedStep = step_;
  step_ = kFinestStep / 10.0;
  ToolCollides(j, keepEnds);
  step_ = savedStep;
  return contactCount_;
}

namespace {

// Rounding of double arithmetic, with room: the bounds below are widened by multiples of it.
constexpr double kEps = 2.220446049250313e-16;

// An interval of the cursor line's parameter; empty when Lo > Hi.
struct TSpan {
  double Lo, Hi;
  bool Empty() const { return !(Lo <= Hi); }
};

constexpr TSpan kNoSpan{1.0, -1.0};

// The parameters p with lo <= c0 + c1 p <= hi, a little more.
TSpan LinearSpan(double c0, double c1, double lo, double hi) {
  if (c1 == 0.0) return c0 >= lo && c0 <= hi ? TSpan{-HUGE_VAL, HUGE_VAL} : kNoSpan;
  double p1 = (lo - c0) / c1, p2 = (hi - c0) / c1;
  if (p1 > p2) std::swap(p1, p2);
  const double widen = 8.0 * kEps * ((std::fabs(lo) + std::fabs(hi) + std::fabs(c0)) / std::fabs(c1) + std::fabs(p1) +
                                     std::fabs(p2));
  return {p1 - widen, p2 + widen};
}

// The parameters p with |w + p d| <= radius, a little more (inner false) or a little less
// (inner true: positions surely inside).
TSpan DiscSpan(double wx, double wy, double dx, double dy, double radius, bool inner) {
  if (!(radius > 0.0)) return kNoSpan;
  const double a = dx * dx + dy * dy, b = wx * dx + wy * dy, ww = wx * wx + wy * wy;
  const double c = ww - radius * radius;
  const double error = 16.0 * kEps * (b * b + a * ww + a * radius * radius);
  const double disc = b * b - a * c + (inner ? -error : error);
  if (!(disc >= 0.0) || !(a > 0.0)) return kNoSpan;
  const double root = std::sqrt(disc);
  const double p1 = (-b - root) / a, p2 = (-b + root) / a;
  const double widen = 8.0 * kEps * (std::fabs(p1) + std::fabs(p2) + (std::fabs(b) + root) / a);
  return inner ? TSpan{p1 + widen, p2 - widen} : TSpan{p1 - widen, p2 + widen};
}

TSpan Hull(TSpan a, TSpan b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.Lo, b.Lo), std::max(a.Hi, b.Hi)};
}

TSpan Meet(TSpan a, TSpan b) { return {std::max(a.Lo, b.Lo), std::min(a.Hi, b.Hi)}; }

}  // namespace

void CToolPathWalker::PrepareFreeStretch(int j) {
  if (!SpatialIndexingEnabled()) {
    stretchValid_ = false;
    return;
  }
  // Twelve refined steps ahead: the step before ended at a contact about ten of them ahead.
  const double from = cursorOnArc_ ? arcAngle_ : lineParam_;
  const double to = cursorOnArc_ ? from + 12.0 * (arcIncreasing_ ? step_ : -step_) / offsetRadius_ : from + 12.0 * step_;
  const double lo = std::min(from, to), hi = std::max(from, to);
  // Within the stretch already made: it serves. (On an arc a shorter stretch bends less: it is
  // made again while the bend of the one made counts beside the step.)
  if (stretchValid_ && stretchItem_ == j && lo >= stretchLo_ && hi <= stretchHi_ &&
      (!cursorOnArc_ || stretchBend_ <= 0.01 * step_))
    return;
  PrepareStretch(j, from, to);
}

void CToolPathWalker::PrepareStretch(int j, double from, double to) {
  const double lo = std::min(from, to), hi = std::max(from, to);
  stretchValid_ = false;
  // The tool's centre lies within `bend` of q + u d for u from uLo to uHi. On a straight u is the
  // parameter itself and bend 0 (AdvanceCursor's sums, but for their rounding); on an arc of
  // radius rho about c, q + u d is its chord's line at the middle angle m of the stretch,
  // u = rho sin(angle - m), and bend the arc's greatest distance from it.
  double qx, qy, dx, dy, uLo = lo, uHi = hi, bend = 0.0, middle = 0.0, rho = 0.0;
  if (!cursorOnArc_) {
    const double side = side_ ? 1.0 : -1.0;
    qx = lineStartX_ - side * r_ * lineDirY_;
    qy = lineStartY_ + side * r_ * lineDirX_;
    dx = lineDirX_;
    dy = lineDirY_;
  } else {
    rho = offsetRadius_;
    const double half = (hi - lo) / 2.0;
    if (!(std::fabs(rho) > 0.0001) || !(half <= 0.5)) return;
    middle = lo + half;
    const double ux = std::cos(middle), uy = std::sin(middle), along = rho * std::cos(half);
    qx = cursorPiece_.Cx + along * ux;
    qy = cursorPiece_.Cy + along * uy;
    dx = -uy;
    dy = ux;
    const double reachAlong = std::fabs(rho) * std::sin(half);
    uLo = -reachAlong;
    uHi = reachAlong;
    bend = std::fabs(rho) * (1.0 - std::cos(half)) * (1.0 + 1e-12) +
           1e-14 * (std::fabs(cursorPiece_.Cx) + std::fabs(cursorPiece_.Cy) + std::fabs(rho) + std::fabs(middle));
  }
  if (!(std::isfinite(qx) && std::isfinite(qy) && std::isfinite(dx) && std::isfinite(dy) && std::isfinite(uLo) &&
        std::isfinite(uHi) && std::isfinite(bend)))
    return;
  const double ax = qx + uLo * dx, ay = qy + uLo * dy, bx = qx + uHi * dx, by = qy + uHi * dy;
  // Every item the collision test looks at from a position in the stretch: its reach lies
  // within r + 0.001 of the tool.
  const double sweptSlack = bend + 1e-9 * (std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by));
  const TIndexBox swept =
      TIndexBox{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)}.Grown(sweptSlack);
  // The candidates kept for the tool serve while the whole stretch lies within their slack;
  // else the index is asked. Items whose reach lies too far from the stretch for the box test
  // are passed over.
  stretchIds_.clear();
  const double margin = r_ + 0.001 + 1e-9;
  auto nearStretch = [&](const TIndexBox& reach) {
    return !(swept.MaxX + margin < reach.MinX || swept.MinX - margin > reach.MaxX || swept.MaxY + margin < reach.MinY ||
             swept.MinY - margin > reach.MaxY);
  };
  auto withinCache = [&]() {
    return candidatesValid_ && swept.MinX >= cacheX_ - cacheSlack_ && swept.MaxX <= cacheX_ + cacheSlack_ &&
           swept.MinY >= cacheY_ - cacheSlack_ && swept.MaxY <= cacheY_ + cacheSlack_;
  };
  // Along a straight whose places all lie within the reach of the list along the path: only the
  // items of that list whose spans meet the places' span along it may meet the tool (the others
  // fail the collision test's box test or quick look at every place, and so never meet it), with
  // room for the rounding of the places, far below the reach.
  bool fromAlong = false;
  if (!cursorOnArc_ && aheadValid_ && candidates_.size() >= kRunsFrom && withinCache()) {
    const double room = 1e-12 * (1.0 + std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by) +
                                 std::fabs(aheadX_) + std::fabs(aheadY_) + aheadLength_);
    auto frame = [&](double x, double y, double& u) {
      const double wx = x - aheadX_, wy = y - aheadY_;
      u = wx * aheadDx_ + wy * aheadDy_;
      const double across = wy * aheadDx_ - wx * aheadDy_;
      return u >= -aheadReach_ + room && u <= aheadLength_ + aheadReach_ - room &&
             std::fabs(across) <= aheadReach_ - room;
    };
    double ua = 0.0, ub = 0.0;
    if (frame(ax, ay, ua) && frame(bx, by, ub)) {
      fromAlong = true;
      const double uMin = std::min(ua, ub) - room, uMax = std::max(ua, ub) + room;
      for (const TAheadSpan& span : aheadSpans_) {
        if (span.Hi < uMin || span.Lo > uMax) continue;
        if (nearStretch(reach_[static_cast<std::size_t>(span.Item)])) stretchIds_.push_back(span.Item);
      }
    }
  }
  if (fromAlong) {
    // Taken above.
  } else if (withinCache()) {
    auto scan = [&](std::size_t from, std::size_t to) {
      for (std::size_t k = from; k < to; ++k) {
        const TCandidate& c = candidates_[k];
        if (nearStretch({c.MinX, c.MinY, c.MaxX, c.MaxY})) stretchIds_.push_back(c.Item);
      }
    };
    if (candidateRuns_.empty()) scan(0, candidates_.size());
    // A run whose box is too far holds no candidate near enough.
    for (const TCandidateRun& run : candidateRuns_)
      if (nearStretch({run.MinX, run.MinY, run.MaxX, run.MaxY}))
        scan(static_cast<std::size_t>(run.Begin), static_cast<std::size_t>(run.End));
  } else {
    ItemsMeeting(swept.Grown(r_ + 0.002), candidateScratch_);
    for (int i : candidateScratch_)
      if (nearStretch(reach_[static_cast<std::size_t>(i)])) stretchIds_.push_back(i);
  }
  reachable_.clear();
  const TSpan stretch{uLo, uHi};
  const double base = std::fabs(qx) + std::fabs(qy) + std::fabs(uLo) + std::fabs(uHi) + r_ + bend;
  // A span of u as a span of the cursor's parameter, for the item at hand.
  int item = -1;
  auto keep = [&](TSpan span) {
    span = Meet(span, stretch);
    if (span.Empty()) return;
    if (!cursorOnArc_) {
      reachable_.push_back({span.Lo, span.Hi, item});
      return;
    }
    double a1 = middle + std::asin(std::clamp(span.Lo / rho, -1.0, 1.0));
    double a2 = middle + std::asin(std::clamp(span.Hi / rho, -1.0, 1.0));
    if (a1 > a2) std::swap(a1, a2);
    const double widen = 16.0 * kEps * (std::fabs(middle) + 1.0);
    reachable_.push_back({a1 - widen, a2 + widen, item});
  };
  // The quick looks below pass over items that lie clearly beyond the reach of every position
  // of the stretch (by far more than the rounding of either way of asking): they have no span.
  const double clear = r_ + bend + 1e-6 + 1e-12 * base;
  const double sx = bx - ax, sy = by - ay, ss = sx * sx + sy * sy;
  for (int i : stretchIds_) {
    if (i == j) continue;
    item = i;
    const int pieceIndex = seq_[static_cast<std::size_t>(i)].Piece;
    const TToolPathPiece& p = pieces_[static_cast<std::size_t>(pieceIndex)];
    const TQuickLook& look = quick_[static_cast<std::size_t>(pieceIndex)];
    if (look.Straight) {
      // Across the straight's line and along it, the stretch's ends on one side beyond reach.
      const double far = clear + 1e-12 * (look.D + std::fabs(look.C) + std::fabs(look.E) + look.L);
      const double acrossA = look.A * ax + look.B * ay - look.C, acrossB = look.A * bx + look.B * by - look.C;
      if ((acrossA > far && acrossB > far) || (acrossA < -far && acrossB < -far)) continue;
      const double alongA = look.B * ax - look.A * ay - look.E, alongB = look.B * bx - look.A * by - look.E;
      if ((alongA < -far && alongB < -far) || (alongA > look.L + far && alongB > look.L + far)) continue;
      // In the frame of the stretch's line (along it from q, and across it): a place on the line
      // at u lies no nearer the straight than the hypot of how far u lies beyond the straight's
      // range along the line and of how far its range across lies from the line. A straight
      // beside the line, in line with the stretch (a tool walking along a wall cut into many
      // straights), is passed over unless its range along comes near the stretch's.
      const double s0 = (p.X0 - qx) * dx + (p.Y0 - qy) * dy, s1 = (p.X1 - qx) * dx + (p.Y1 - qy) * dy;
      const double c0 = (p.Y0 - qy) * dx - (p.X0 - qx) * dy, c1 = (p.Y1 - qy) * dx - (p.X1 - qx) * dy;
      const double off = c0 > 0.0 && c1 > 0.0 ? std::min(c0, c1) : (c0 < 0.0 && c1 < 0.0 ? -std::max(c0, c1) : 0.0);
      const double room = far * far - off * off;
      if (room < 0.0) continue;
      const double w = std::sqrt(room);
      if (std::min(s0, s1) - w > uHi || std::max(s0, s1) + w < uLo) continue;
    } else if (look.Arc) {
      // The circles cannot meet: the arc's centre farther from the stretch than r + R.
      const double wx = ax - p.Cx, wy = ay - p.Cy;
      const double t = ss > 0.0 ? std::clamp(-(wx * sx + wy * sy) / ss, 0.0, 1.0) : 0.0;
      const double fx = wx + t * sx, fy = wy + t * sy;
      const double far = clear + p.R + 1e-12 * (std::fabs(p.Cx) + std::fabs(p.Cy) + p.R);
      if (fx * fx + fy * fy > far * far) continue;
    }
    if (!p.IsArc) {
      // CircleMeetsPiece meets a straight only where the tool's centre lies within
      // r + kTouchTolerance of the straight lengthened by its slack of kTouchTolerance at
      // either end (the computed distance to its line within the tolerance, the meeting within
      // the slack), but for rounding: within r + kTouchTolerance across, over the straight's
      // own length, and within r + 2 kTouchTolerance of either end (which holds the slack's
      // stretch beyond it), widened by far more than the rounding. The band across is the
      // tighter: a tool that comes up to a straight from the side is tested only once within
      // the tolerance of touching it.
      // The straight's length as worked out once (the hypot of these very differences).
      const double ex = p.X1 - p.X0, ey = p.Y1 - p.Y0, length = lengths_[static_cast<std::size_t>(pieceIndex)];
      const double scale = base + std::fabs(p.X0) + std::fabs(p.Y0) + std::fabs(p.X1) + std::fabs(p.Y1) + length;
      const double reach = r_ + bend + 2.0 * kTouchTolerance + 1e-14 * scale;
      const double band = r_ + bend + kTouchTolerance + 1e-14 * scale;
      if (!std::isfinite(scale)) {
        keep(stretch);
        continue;
      }
      const double wx = qx - p.X0, wy = qy - p.Y0;
      TSpan span = Hull(DiscSpan(wx, wy, dx, dy, reach, false), DiscSpan(qx - p.X1, qy - p.Y1, dx, dy, reach, false));
      if (length > 0.0) {
        const double tx = ex / length, ty = ey / length;
        const double slack = 1e-14 * scale;
        const TSpan across = LinearSpan(-ty * wx + tx * wy, -ty * dx + tx * dy, -band, band);
        const TSpan along = LinearSpan(tx * wx + ty * wy, tx * dx + ty * dy, -slack, length + slack);
        span = Hull(span, Meet(across, along));
      }
      keep(span);
    } else {
      // An arc only where the circles meet: the centres no farther apart than r + R and no
      // closer than |r - R|, each with the touch tolerance and far more than the rounding.
      const double scale = base + std::fabs(p.Cx) + std::fabs(p.Cy) + p.R;
      if (!std::isfinite(scale) || !(p.R >= 0.0)) {
        keep(stretch);
        continue;
      }
      const double slack = kTouchTolerance + bend + 1e-14 * scale;
      const double wx = qx - p.Cx, wy = qy - p.Cy;
      const TSpan outer = DiscSpan(wx, wy, dx, dy, r_ + p.R + slack, false);
      const TSpan inner = DiscSpan(wx, wy, dx, dy, std::fabs(r_ - p.R) - slack, true);
      if (inner.Empty() || outer.Empty()) {
        keep(outer);
      } else {
        keep({outer.Lo, std::min(outer.Hi, inner.Lo)});
        keep({std::max(outer.Lo, inner.Hi), outer.Hi});
      }
    }
  }
  stretchLo_ = lo;
  stretchHi_ = hi;
  stretchBend_ = bend;
  stretchItem_ = j;
  stretchValid_ = true;
}

bool CToolPathWalker::CollidesOnCursor(int j, bool keepEnds, bool place) {
  const double param = cursorOnArc_ ? arcAngle_ : lineParam_;
  // Only the stretch made for this item, and only within it, tells positions in advance.
  if (stretchValid_ && stretchItem_ == j && param >= stretchLo_ && param <= stretchHi_) {
    // Most positions lie in no item's span: they are told by a look that writes nothing.
    const TStretch* s = reachable_.data();
    const TStretch* const end = s + reachable_.size();
    while (s != end && !(param >= s->Lo && param <= s->Hi)) ++s;
    if (s == end) {
      // No piece can meet the tool here: the test would find nothing.
      contactCount_ = 0;
      if (place) PlaceOnCursor();
      return false;
    }
    // Within the stretch only the items that may reach the tool there are looked at, ascending
    // (the spans come item by item in ascending order, an arc's two one after the other).
    inReach_.clear();
    for (; s != end; ++s)
      if (param >= s->Lo && param <= s->Hi && (inReach_.empty() || inReach_.back() != s->Item))
        inReach_.push_back(s->Item);
    PlaceOnCursor();
    return ToolCollides(j, keepEnds, &inReach_);
  }
  PlaceOnCursor();
  return ToolCollides(j, keepEnds);
}

void CToolPathWalker::TakeFreeStep(double next, bool refined, int& freeAdvances) {
  ++advanceCount_;
  endReached_ = false;
  savedParam_ = lineParam_;
  lineParam_ = next;
  contactCount_ = 0;
  if (refined) ++freeAdvances;
}

void CToolPathWalker::SkipFreeSteps(double normalStep, int& freeAdvances) {
  const TStretch* const spans = reachable_.data();
  const TStretch* const spansEnd = spans + reachable_.size();
  while (true) {
    // The next position as AdvanceCursor makes it; short of the end, within the stretch, in no
    // item's span, and no reset of the refined step due there.
    const double next = lineParam_ + step_;
    if (!(next < lineEndParam_) || !(next >= stretchLo_ && next <= stretchHi_)) return;
    for (const TStretch* s = spans; s != spansEnd; ++s)
      if (next >= s->Lo && next <= s->Hi) return;
    const bool refined = step_ < normalStep;
    if (refined && freeAdvances >= kRefinedFreeAdvances) return;
    TakeFreeStep(next, refined, freeAdvances);
  }
}

void CToolPathWalker::SkipStepsClearAlongPath(int j, double normalStep, int& freeAdvances) {
  if (!aheadValid_ || !candidatesValid_ || cursorOnArc_ || candidates_.size() < kRunsFrom || !SpatialIndexingEnabled())
    return;
  const double side = side_ ? 1.0 : -1.0;
  const TAheadSpan* const spans = aheadSpans_.data();
  const std::size_t count = aheadSpans_.size();
  // The tool's places along the segment from `from` up to (not at) `until` lie in no span but the
  // own item's: the list's spans that end at or after `from` all begin at or after `until`.
  double from = HUGE_VAL, until = -HUGE_VAL;
  while (true) {
    // The next position as AdvanceCursor makes it, short of the end; the tool there as
    // PlaceOnCursor puts it.
    const double next = lineParam_ + step_;
    if (!(next < lineEndParam_)) return;
    const bool refined = step_ < normalStep;
    if (refined && freeAdvances >= kRefinedFreeAdvances) return;
    const double x = lineStartX_ + next * lineDirX_ - side * r_ * lineDirY_;
    const double y = lineStartY_ + next * lineDirY_ + side * r_ * lineDirX_;
    // The collision test there would keep its candidates and the list along the path (the tool
    // within their slack and reach), and find no candidate in the list but its own item's that
    // the tool's place lets pass: the answer free, with nothing else changed.
    if (!std::isfinite(std::fabs(x) + std::fabs(y))) return;
    if (std::fabs(x - cacheX_) > cacheSlack_ || std::fabs(y - cacheY_) > cacheSlack_) return;
    const double wx = x - aheadX_, wy = y - aheadY_;
    const double u = wx * aheadDx_ + wy * aheadDy_;
    const double across = wy * aheadDx_ - wx * aheadDy_;
    if (!(u >= -aheadReach_ && u <= aheadLength_ + aheadReach_ && std::fabs(across) <= aheadReach_)) return;
    if (!(u >= from && u < until)) {
      from = u;
      until = HUGE_VAL;
      for (std::size_t k = 0; k < count; ++k) {
        if (spans[k].Item == j || spans[k].Hi < u) continue;
        if (spans[k].Lo <= u) return;
        until = std::min(until, spans[k].Lo);
      }
    }
    TakeFreeStep(next, refined, freeAdvances);
  }
}

void CToolPathWalker::WalkToContactOrEnd(int j, bool keepEnds) {
  int freeAdvances = 0;
  const double normalStep = step_;
  stretchValid_ = false;
  while (true) {
    if (stretchValid_ && !cursorOnArc_ && stretchItem_ == j) SkipFreeSteps(normalStep, freeAdvances);
    if (!stretchValid_ && aheadValid_) SkipStepsClearAlongPath(j, normalStep, freeAdvances);
    // The tool is placed only where it is tested (or where the walk ends).
    AdvanceCursor(true, !stretchValid_);
    const bool collides = stretchValid_ ? CollidesOnCursor(j, keepEnds, endReached_) : ToolCollides(j, keepEnds);
    if (collides) {
      freeAdvances = 0;
      if (step_ > kFinestStep) {
        step_ *= 0.1;
        StepBack();
        PrepareFreeStretch(j);
      } else {
        return;
      }
    } else {
      if (endReached_) return;
      if (step_ < normalStep && ++freeAdvances > kRefinedFreeAdvances) {
        step_ = normalStep;
        freeAdvances = 0;
      }
    }
  }
}

// ---------------------------------------------------------------- sequence helpers

void CToolPathWalker::WalkingStart(int j, double& x, double& y) const {
  const TSequenceItem& item = seq_[static_cast<std::size_t>(j)];
  pieces_[static_cast<std::size_t>(item.Piece)].EndPoint(item.Reversed ? 1 : 0, x, y);
}

void CToolPathWalker::WalkingEnd(int j, double& x, double& y) const {
  const TSequenceItem& item = seq_[static_cast<std::size_t>(j)];
  pieces_[static_cast<std::size_t>(item.Piece)].EndPoint(item.Reversed ? 0 : 1, x, y);
}

bool CToolPathWalker::IsSmoothJoint(int j) const {
  const TSequenceItem& a = seq_[static_cast<std::size_t>(j)];
  const TSequenceItem& b = seq_[static_cast<std::size_t>(Cyclic(j + 1))];
  // A straight's tangent is its quick look's direction (B, -A): the very quotients WalkingTangent
  // works out.
  auto tangent = [&](const TSequenceItem& item, bool atStart, double& tx, double& ty) {
    const TQuickLook& look = quick_[static_cast<std::size_t>(item.Piece)];
    if (!look.Straight) {
      WalkingTangent(pieces_[static_cast<std::size_t>(item.Piece)], lengths_[static_cast<std::size_t>(item.Piece)],
                     item.Reversed, atStart, tx, ty);
      return;
    }
    tx = item.Reversed ? -look.B : look.B;
    ty = item.Reversed ? look.A : -look.A;
  };
  double ax, ay, bx, by;
  tangent(a, false, ax, ay);
  tangent(b, true, bx, by);
  const double cross = ax * by - ay * bx, dot = ax * bx + ay * by;
  // Most joints turn clearly less or clearly more than 0.02 rad (the tangent of the turn within
  // 0.5% of 0.02, far beyond the rounding of the arc tangent): told without it.
  if (dot > 0.0 && std::fabs(cross) <= 0.0199 * dot) return true;
  if (std::fabs(cross) >= 0.0201 * std::fabs(dot) && cross != 0.0) return false;
  const double turn = std::atan2(cross, dot);
  return std::fabs(turn) < 0.02;
}

void CToolPathWalker::MakeCurrent(int j) {
  current_ = j;
  seq_[static_cast<std::size_t>(j)].Visited = true;
}

void CToolPathWalker::ChooseContactPiece(int& j, int startItem, double& pointX, double& pointY) {
  const int startPiece = startItem >= 0 ? seq_[static_cast<std::size_t>(startItem)].Piece : -1;
  int best = -1, lastPiece = -1;
  for (int c = 0; c < contactCount_; ++c) {
    const TContact& contact = contacts_[static_cast<std::size_t>(c)];
    if (startItem >= 0 && contact.Piece == startPiece) {
      j = startItem;
      MakeCurrent(j);
      pointX = contact.X;
      pointY = contact.Y;
      return;
    }
    if (contact.Piece == lastPiece) continue;
    // The first n after j (within one turn) whose item holds the touched piece.
    const int at = seqOfPiece_[static_cast<std::size_t>(contact.Piece)];
    if (at < 0 || at == Cyclic(j)) continue;
    const int n = j + Cyclic(at - j);
    if (n > best) {
      best = n;
      j = Cyclic(n);
      MakeCurrent(j);
      lastPiece = contact.Piece;
      pointX = contact.X;
      pointY = contact.Y;
    }
  }
}

void CToolPathWalker::ResumeOnPreviousItem(int& j) {
  j = Cyclic(j - 1);
  MakeCurrent(j);
  SetCursorOnItem(j);
  step_ = GetStepLength();
  MoveCursorTo(lastX_, lastY_);
  PlaceTool(lastX_, lastY_);
}

int CToolPathWalker::NextStartIndex() {
  while (firstOpen_ < count_ && seq_[static_cast<std::size_t>(firstOpen_)].Visited) ++firstOpen_;
  for (int i = firstOpen_; i < count_; ++i) {
    TSequenceItem& item = seq_[static_cast<std::size_t>(i)];
    if (item.Visited) continue;
    const TToolPathPiece& p = pieces_[static_cast<std::size_t>(item.Piece)];
    if (seq_[static_cast<std::size_t>(Cyclic(i - 1))].Visited &&
        seq_[static_cast<std::size_t>(Cyclic(i + 1))].Visited && lengths_[static_cast<std::size_t>(item.Piece)] <= r_ / 4.0) {
      item.Visited = true;
      continue;
    }
    if (!p.IsArc) return i;
    // Side 1 cannot follow a convex arc tighter than the tool, side 0 a concave one.
    const bool outer = !item.Reversed;
    if (outer == side_ && static_cast<float>(p.R - 0.0001) <= r_) {
      item.Visited = true;
      continue;
    }
    return i;
  }
  return -1;
}

// ---------------------------------------------------------------- output

void CToolPathWalker::Emit(const TToolPathPiece& piece, int source, bool backward) {
  // A straight clearly longer than the shortest piece along either axis is longer than it (the
  // hypot is never below either difference, but for rounding): its length is not needed.
  const double clear = kShortestPiece * (1.0 + 1e-9);
  const bool clearlyLong =
      !piece.IsArc && (std::fabs(piece.X1 - piece.X0) > clear || std::fabs(piece.Y1 - piece.Y0) > clear);
  if (!clearlyLong && piece.Length() <= kShortestPiece) return;
  run_->push_back({piece, source, piece.IsArc && backward});
}

void CToolPathWalker::AddCornerArc(double fromX, double fromY, double toX, double toY, double vx,
                                   double vy) {
  const double aFrom = Angle(fromX - vx, fromY - vy), aTo = Angle(toX - vx, toY - vy);
  const double start = side_ ? aTo : aFrom;
  const double sweep = NormalizeAngle(side_ ? aFrom - aTo : aTo - aFrom);
  if (sweep <= 0.0001 || sweep >= 6.273085307182113) return;
  Emit(TToolPathPiece::Arc(vx, vy, r_, start, sweep), -1, side_);
}

void CToolPathWalker::JoinRun() {
  TToolPathRun& run = *run_;
  const std::size_t n = run.size();
  if (n < 2) return;
  const auto end = [](const TToolPathSegment& s, bool last, double& x, double& y) {
    s.Piece.EndPoint(s.Backward == last ? 0 : 1, x, y);
  };
  TToolPathRun joined;
  joined.reserve(n + 4);
  joined.push_back(run.front());
  // Each piece after the first, then the first again as the last one's next.
  for (std::size_t k = 1; k <= n; ++k) {
    TToolPathSegment& before = joined.back();
    TToolPathSegment next = k < n ? run[k] : joined.front();
    double ex, ey, sx, sy;
    end(before, true, ex, ey);
    end(next, false, sx, sy);
    // Ends within a ten-thousandth along both axes meet as they are (the toolpath's moves are
    // told to follow one another so).
    if (!Near(ex, ey, sx, sy, 1e-4) && Distance(ex, ey, sx, sy) <= kJoinGap) {
      if (!next.Piece.IsArc) {
        next.Piece.X0 = ex;
        next.Piece.Y0 = ey;
      } else if (!before.Piece.IsArc) {
        before.Piece.X1 = sx;
        before.Piece.Y1 = sy;
      } else {
        joined.push_back({TToolPathPiece::Straight(ex, ey, sx, sy), -1, false});
      }
    }
    if (k < n) {
      joined.push_back(next);
    } else if (!next.Piece.IsArc) {
      // The first straight's start moved onto the last piece's end.
      joined.front() = next;
    }
  }
  run = std::move(joined);
}

// ---------------------------------------------------------------- the walk

void CToolPathWalker::Walk() {
  runs_.clear();
  if (count_ == 0) return;
  int guard = 0;
  while (guard++ <= count_) {
    int k = NextStartIndex();
    int j = k;
    if (k == -1) break;

    // Start: the first free position, on the tool's side, walking from a piece's start.
    bool accepted = false;
    while (!accepted && j >= 0 && j < count_) {
      if (seq_[static_cast<std::size_t>(j)].Visited) {
        j = NextStartIndex();
        if (j == -1) j = count_;
        continue;
      }
      MakeCurrent(j);
      SetCursorOnItem(j);
      step_ = GetStepLength();
      const double normalStep = step_;
      ShiftCursor(-step_);
      advanceCount_ = 0;
      int freeAdvances = 0;
      // The tool touched the contour since the search began or last walked on: a free position
      // then ends the touch, and the search closes in on where.
      bool touched = false;
      while (true) {
        AdvanceCursor(true);
        searchingStart_ = true;
        const bool collides = ToolCollides(j, false);
        searchingStart_ = false;
        startMet_ = collides;
        if (collides) {
          freeAdvances = 0;
          touched = true;
          if (endReached_) break;
          continue;
        }
        if (advanceCount_ == 1 || endReached_) {
          if (IsInside(toolX_, toolY_) == side_) {
            accepted = true;
            break;
          }
          if (endReached_) break;
          continue;
        }
        // Free after free: no touch ends here, the tool walks on. (Closing in on nothing went
        // back and forth for ever.)
        if (!touched) continue;
        if (step_ > kFinestStep) {
          step_ *= 0.1;
          StepBack();
        } else if (IsInside(toolX_, toolY_) == side_) {
          accepted = true;
          break;
        } else {
          // A free position on the wrong side is no start; walk on.
          step_ = normalStep;
          touched = false;
        }
        if (step_ < normalStep && ++freeAdvances > kRefinedFreeAdvances) step_ = normalStep;
      }
      if (!accepted) k = j = NextStartIndex();
    }
    if (!accepted) continue;

    runs_.emplace_back();
    run_ = &runs_.back();
    step_ = GetStepLength();
    lastX_ = trajectoryStartX_ = toolX_;
    lastY_ = trajectoryStartY_ = toolY_;
    WalkingStart(current_, startVertexX_, startVertexY_);
    jumpPending_ = false;
    int passes = 0;
    do {
      advanceCount_ = 0;
      contactCount_ = 0;
      if (!jumpPending_) WalkToContactOrEnd(j, false);
      if (endReached_ && !jumpPending_ && IsSmoothJoint(j)) {
        double x, y;
        WalkingStart(Cyclic(j + 1), x, y);
        contacts_[0] = {x, y, seq_[static_cast<std::size_t>(Cyclic(j + 1))].Piece};
        contactCount_ = 1;
        endReached_ = false;
      }
      const bool atEnd = endReached_ || jumpPending_;
      double toolPointX = toolX_, toolPointY = toolY_;

      if (!jumpPending_) {
        const int source = seq_[static_cast<std::size_t>(current_)].Piece;
        if (cursorOnArc_) {
          const double aLast = Angle(lastX_ - cursorPiece_.Cx, lastY_ - cursorPiece_.Cy);
          const double aTool = Angle(toolPointX - cursorPiece_.Cx, toolPointY - cursorPiece_.Cy);
          const double sweep = NormalizeAngle(arcIncreasing_ ? aTool - aLast : aLast - aTool);
          if (sweep > 0.0001 && std::fabs(sweep - kTwoPi) > 0.0001)
            Emit(TToolPathPiece::Arc(cursorPiece_.Cx, cursorPiece_.Cy, std::fabs(offsetRadius_),
                                     arcIncreasing_ ? aLast : aTool, sweep),
                 source, !arcIncreasing_);
        } else {
          // The run closes exactly where it began.
          if (!atEnd && j == count_ - 1) {
            toolPointX = trajectoryStartX_;
            toolPointY = trajectoryStartY_;
          }
          Emit(TToolPathPiece::Straight(lastX_, lastY_, toolPointX, toolPointY), source);
        }
      }

      double contactX = 0.0, contactY = 0.0;
      if (contactCount_ > 0 && !endReached_) ChooseContactPiece(j, -1, contactX, contactY);
      jumpPending_ = false;

      if (atEnd) {
        if (Cyclic(j + 1) == k) {
          j = k;
          AddCornerArc(toolPointX, toolPointY, trajectoryStartX_, trajectoryStartY_, startVertexX_, startVertexY_);
        } else {
          // Roll about the vertex at the far end of the piece onto the next one.
          double vx, vy;
          WalkingEnd(j, vx, vy);
          const int j0 = j;
          current_ = Cyclic(j0 + 1);
          SetCursorOnItem(current_);
          step_ = 0.5;
          lastX_ = toolX_;
          lastY_ = toolY_;
          const double aTool = Angle(toolPointX - vx, toolPointY - vy);
          const double aLast = Angle(lastX_ - vx, lastY_ - vy);
          const double start = side_ ? aLast : aTool;
          const double sweep = NormalizeAngle(side_ ? aTool - aLast : aLast - aTool);
          if (sweep > 0.0001 && std::fabs(sweep - kTwoPi) > 0.0001) {
            SetCursor(TToolPathPiece::Arc(vx, vy, 0.0, start, sweep), side_);
            advanceCount_ = 0;
            rolling_ = true;
            rollVertexX_ = vx;
            rollVertexY_ = vy;
            WalkToContactOrEnd(j0, true);
            rolling_ = false;
            if (contactCount_ == 0) {
              j = Cyclic(j0 + 1);
              MakeCurrent(j);
              SetCursorOnItem(j);
              step_ = GetStepLength();
              AddCornerArc(toolPointX, toolPointY, lastX_, lastY_, vx, vy);
            } else {
              j = j0;
              lastX_ = toolX_;
              lastY_ = toolY_;
              AddCornerArc(toolPointX, toolPointY, lastX_, lastY_, vx, vy);
              double cornerX = vx, cornerY = vy;
              ChooseContactPiece(j, k, cornerX, cornerY);
              double e0x, e0y, e1x, e1y;
              WalkingStart(current_, e0x, e0y);
              WalkingEnd(current_, e1x, e1y);
              const bool onEnd = Near(cornerX, cornerY, e0x, e0y, 0.01) || Near(cornerX, cornerY, e1x, e1y, 0.01);
              const bool atFar = Near(cornerX, cornerY, e1x, e1y, 0.01);
              if (atFar) {
                j = Cyclic(j + 1);
                MakeCurrent(j);
                WalkingStart(j, cornerX, cornerY);
              }
              if (onEnd) {
                jumpPending_ = true;
                PlaceTool(lastX_, lastY_);
                ResumeOnPreviousItem(j);
              } else {
                SetCursorOnItem(current_);
                step_ = GetStepLength();
                MoveCursorTo(lastX_, lastY_);
              }
            }
          } else {
            // The next piece goes on in the same direction: no corner to roll round.
            j = Cyclic(j0 + 1);
            const TSequenceItem& next = seq_[static_cast<std::size_t>(j)];
            const TToolPathPiece& np = pieces_[static_cast<std::size_t>(next.Piece)];
            if (np.IsArc && std::fabs(np.R - r_) <= 0.0001 && Near(np.Cx, np.Cy, lastX_, lastY_, 0.0001)) {
              seq_[static_cast<std::size_t>(j)].Visited = true;
              j = Cyclic(j + 1);
            }
            lastX_ = toolPointX;
            lastY_ = toolPointY;
            MakeCurrent(j);
            SetCursorOnItem(j);
            step_ = GetStepLength();
          }
        }
      } else {
        lastX_ = toolPointX;
        lastY_ = toolPointY;
        SetCursorOnItem(current_);
        step_ = GetStepLength();
        MoveCursorTo(lastX_, lastY_);
        if (!Near(toolX_, toolY_, lastX_, lastY_, 0.01)) {
          jumpPending_ = true;
          PlaceTool(lastX_, lastY_);
          double sx, sy;
          WalkingStart(current_, sx, sy);
          if (Near(sx, sy, contactX, contactY, 0.01)) {
            ResumeOnPreviousItem(j);
          }
        } else if (j == k && !CloserThan(lastX_, lastY_, trajectoryStartX_, trajectoryStartY_, kCleanUpSnap)) {
          // Come round onto the first item short of where the run began: the start was taken
          // where a step reached the item's end, past the point where the tool came free, and
          // the stretch of the item up to the start is still to go. Left out, the run ended off
          // its start, and the clean-up could join its first line to the last line's start.
          // The stretch goes first, so that the run begins where the tool came free: a clean-up
          // of the run (for gaps elsewhere) then joins the stretch's ends before those of any
          // other line near a narrow tip, some of which lie nearer its start than its own end.
          TToolPathPiece stretch;
          bool along = false;
          if (!cursorOnArc_) {
            // The start lies at the item's end, within the rounding of its projection.
            const double at =
                (trajectoryStartX_ - lineStartX_) * lineDirX_ + (trajectoryStartY_ - lineStartY_) * lineDirY_;
            along = at > lineParam_ && at <= lineEndParam_ + kChainGap;
            stretch = TToolPathPiece::Straight(lastX_, lastY_, trajectoryStartX_, trajectoryStartY_);
          } else {
            const double aLast = Angle(lastX_ - cursorPiece_.Cx, lastY_ - cursorPiece_.Cy);
            const double aStart = Angle(trajectoryStartX_ - cursorPiece_.Cx, trajectoryStartY_ - cursorPiece_.Cy);
            const double sweep = NormalizeAngle(arcIncreasing_ ? aStart - aLast : aLast - aStart);
            const double radius = std::fabs(offsetRadius_);
            along = sweep * radius <= std::fabs(arcEndAngle_ - arcWalkStart_) * radius + kChainGap;
            stretch =
                TToolPathPiece::Arc(cursorPiece_.Cx, cursorPiece_.Cy, radius, arcIncreasing_ ? aLast : aStart, sweep);
          }
          if (along)
            run_->insert(run_->begin(), TToolPathSegment{stretch, seq_[static_cast<std::size_t>(k)].Piece,
                                                         cursorOnArc_ && !arcIncreasing_});
        }
      }
      ++passes;
    } while (passes <= count_ + 2 && j != k);
    JoinRun();
    if (run_->empty()) runs_.pop_back();
    run_ = nullptr;
  }
}

// ---------------------------------------------------------------- the walk checked

void CToolPathWalker::WalkKeepingClear() {
  Walk();
  // The walk follows the contour piece by piece; where a piece is a corner arc tighter than the
  // tool, in a pocket or a slot hardly wider than the tool, it has been seen to follow the arc
  // anyway or to roll about a joint that is no corner: a path that takes the tool through the
  // walls. The inside is then had from polygons, which know nothing of the walk.
  if (side_ && !runs_.empty() && !RunsKeepClear()) RunsFromPolygons();
}

namespace {

// The checks below need no more than a plain square root's accuracy.
double Span(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  return std::sqrt(dx * dx + dy * dy);
}

// How far (x, y) lies from the straight from (x0, y0) to (x1, y1).
double DistanceToStraight(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
  const double t = length2 > 0.0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0.0;
  return Span(x, y, x0 + t * dx, y0 + t * dy);
}

// How far (x, y) lies from the piece.
double DistanceToPiece(double x, double y, const TToolPathPiece& piece, const TPieceEnds& ends) {
  if (!piece.IsArc) return DistanceToStraight(x, y, piece.X0, piece.Y0, piece.X1, piece.Y1);
  if (PointOnArcRange(x, y, piece, ends)) return std::fabs(Span(x, y, piece.Cx, piece.Cy) - piece.R);
  return std::min(Span(x, y, ends.X0, ends.Y0), Span(x, y, ends.X1, ends.Y1));
}

// Which side of the line from a to b the point p lies on: 1 left, -1 right, 0 on it.
int SideOf(double ax, double ay, double bx, double by, double px, double py) {
  const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  return cross > 0.0 ? 1 : cross < 0.0 ? -1 : 0;
}

// The least distance between two pieces, 0 where they meet: the least of each one's ends from
// the other and of the pairs of inner points where the distance can be least, which lie on a
// straight's foot from an arc's centre, or on the line through two arcs' centres.
double PiecesDistance(const TToolPathPiece& a, const TPieceEnds& ea, const TToolPathPiece& b, const TPieceEnds& eb) {
  if (!a.IsArc && !b.IsArc) {
    // Straights that cross meet; else one comes nearest the other at an end.
    const int a0 = SideOf(b.X0, b.Y0, b.X1, b.Y1, a.X0, a.Y0), a1 = SideOf(b.X0, b.Y0, b.X1, b.Y1, a.X1, a.Y1);
    const int b0 = SideOf(a.X0, a.Y0, a.X1, a.Y1, b.X0, b.Y0), b1 = SideOf(a.X0, a.Y0, a.X1, a.Y1, b.X1, b.Y1);
    if (a0 * a1 < 0 && b0 * b1 < 0) return 0.0;
    return std::min({DistanceToStraight(a.X0, a.Y0, b.X0, b.Y0, b.X1, b.Y1), DistanceToStraight(a.X1, a.Y1, b.X0, b.Y0, b.X1, b.Y1),
                     DistanceToStraight(b.X0, b.Y0, a.X0, a.Y0, a.X1, a.Y1), DistanceToStraight(b.X1, b.Y1, a.X0, a.Y0, a.X1, a.Y1)});
  }
  double least = std::min({DistanceToPiece(ea.X0, ea.Y0, b, eb), DistanceToPiece(ea.X1, ea.Y1, b, eb),
                           DistanceToPiece(eb.X0, eb.Y0, a, ea), DistanceToPiece(eb.X1, eb.Y1, a, ea)});
  if (a.IsArc != b.IsArc) {
    const TToolPathPiece& line = a.IsArc ? b : a;
    const TToolPathPiece& arc = a.IsArc ? a : b;
    const TPieceEnds& arcEnds = a.IsArc ? ea : eb;
    const double length = Span(line.X0, line.Y0, line.X1, line.Y1);
    if (!(length > 0.0)) return least;
    const double dx = (line.X1 - line.X0) / length, dy = (line.Y1 - line.Y0) / length;
    const double t = (arc.Cx - line.X0) * dx + (arc.Cy - line.Y0) * dy;
    const double fx = line.X0 + t * dx, fy = line.Y0 + t * dy;
    const double h = Span(fx, fy, arc.Cx, arc.Cy);
    // The arc's point nearest the straight's line, across from the centre's foot.
    if (t >= 0.0 && t <= length && h > 0.0) {
      const double qx = arc.Cx + (fx - arc.Cx) / h * arc.R, qy = arc.Cy + (fy - arc.Cy) / h * arc.R;
      if (PointOnArcRange(qx, qy, arc, arcEnds)) least = std::min(least, std::fabs(h - arc.R));
    }
    // Where the straight crosses the arc.
    if (h < arc.R) {
      const double s = std::sqrt(arc.R * arc.R - h * h);
      for (const double along : {t - s, t + s})
        if (along >= 0.0 && along <= length && PointOnArcRange(line.X0 + along * dx, line.Y0 + along * dy, arc, arcEnds))
          return 0.0;
    }
    return least;
  }
  const double d = Span(a.Cx, a.Cy, b.Cx, b.Cy);
  // Concentric arcs come nearest at an end of one within the other's range, where they come near.
  if (!(d > 0.0)) return least;
  const double ux = (b.Cx - a.Cx) / d, uy = (b.Cy - a.Cy) / d;
  for (const double sa : {-1.0, 1.0})
    for (const double sb : {-1.0, 1.0}) {
      const double px = a.Cx + sa * a.R * ux, py = a.Cy + sa * a.R * uy;
      const double qx = b.Cx + sb * b.R * ux, qy = b.Cy + sb * b.R * uy;
      if (PointOnArcRange(px, py, a, ea) && PointOnArcRange(qx, qy, b, eb)) least = std::min(least, Span(px, py, qx, qy));
    }
  // Where the arcs cross.
  if (d <= a.R + b.R && d >= std::fabs(a.R - b.R)) {
    const double along = (d * d + a.R * a.R - b.R * b.R) / (2.0 * d);
    const double across = std::sqrt(std::max(0.0, a.R * a.R - along * along));
    const double mx = a.Cx + along * ux, my = a.Cy + along * uy;
    for (const double side : {-1.0, 1.0}) {
      const double x = mx - side * across * uy, y = my + side * across * ux;
      if (PointOnArcRange(x, y, a, ea) && PointOnArcRange(x, y, b, eb)) return 0.0;
    }
  }
  return least;
}

}  // namespace

bool CToolPathWalker::RunsKeepClear() {
  std::vector<int> near;
  for (const TToolPathRun& run : runs_) {
    if (run.empty()) continue;
    double x = 0.0, y = 0.0;
    run.front().Piece.EndPoint(0, x, y);
    if (IsInside(x, y) != side_) return false;
    // A run that jumps within itself has lost its way (two corner arcs that all but touch, a
    // hair of the drawing welded between them, have been seen to give one): what lies between
    // is nobody's, and the kernel's clean-up may leave the loop open, which then encloses
    // nothing for the passes that stay within it.
    for (std::size_t k = 1; k < run.size(); ++k) {
      double ex = 0.0, ey = 0.0, sx = 0.0, sy = 0.0;
      run[k - 1].Piece.EndPoint(run[k - 1].Backward ? 0 : 1, ex, ey);
      run[k].Piece.EndPoint(run[k].Backward ? 1 : 0, sx, sy);
      if (Span(ex, ey, sx, sy) > kJoinGap) return false;
    }
    for (const TToolPathSegment& segment : run) {
      const TPieceEnds ends = EndsOf(segment.Piece);
      ItemsMeeting(ReachOf(segment.Piece).Grown(r_), near);
      for (const int item : near) {
        const auto piece = static_cast<std::size_t>(seq_[static_cast<std::size_t>(item)].Piece);
        if (PiecesDistance(segment.Piece, ends, pieces_[piece], ends_[piece]) < r_ - kGougeSlack) return false;
      }
    }
  }
  return true;
}

void CToolPathWalker::RunsFromPolygons() {
  // The points of each piece in walking order, arcs in chords.
  const auto chords = [&](int j) {
    const TSequenceItem& item = seq_[static_cast<std::size_t>(j)];
    const TToolPathPiece& p = pieces_[static_cast<std::size_t>(item.Piece)];
    std::vector<T2DPoint> points;
    if (p.IsArc) {
      points = ArcChordPoints(p.Cx, p.Cy, p.R, p.Start, p.Sweep);
    } else {
      points = {{p.X0, p.Y0}, {p.X1, p.Y1}};
    }
    if (item.Reversed) std::reverse(points.begin(), points.end());
    return points;
  };
  std::vector<T2DPoint> outline;
  for (int j = 0; j < count_; ++j) {
    const std::vector<T2DPoint> points = chords(j);
    outline.insert(outline.end(), points.begin(), points.end() - 1);
  }
  runs_.clear();
  if (outline.size() < 3) return;
  auto region = std::make_unique<CPolygon>();
  region->AllocatePoints(static_cast<std::int32_t>(outline.size()));
  for (std::size_t i = 0; i < outline.size(); ++i)
    region->Points[i] = {static_cast<float>(outline[i].x), static_cast<float>(outline[i].y)};
  region->UpdateProperties();
  std::vector<std::unique_ptr<CPolygon>> left;
  left.push_back(std::move(region));
  // The reach's round ends are chords inside its circles: drawn finely on a circle that far out,
  // they hold every point within the radius and a thousandth of the chords, and the chords lie
  // within a thousandth of their arcs.
  constexpr int kEndChords = 128;
  const double reach = (r_ + 0.001) / std::cos(kPi / (2 * kEndChords));
  for (int j = 0; j < count_ && !left.empty(); ++j) {
    const std::vector<T2DPoint> points = chords(j);
    for (std::size_t k = 1; k < points.size() && !left.empty(); ++k) {
      CPolygon along = StraightReach(points[k - 1], points[k], reach, kEndChords);
      SubtractReach(left, along);
    }
  }
  for (const std::unique_ptr<CPolygon>& piece : left) {
    piece->UpdateProperties();
    if (piece->PointCount < 3) continue;
    std::vector<T2DPoint> corners;
    for (std::int32_t i = 0; i < piece->PointCount; ++i)
      corners.push_back({piece->Points[static_cast<std::size_t>(i)].x, piece->Points[static_cast<std::size_t>(i)].y});
    if (piece->Clockwise) std::reverse(corners.begin(), corners.end());
    // Corners nearer the last one kept than the shortest piece are passed over.
    std::vector<T2DPoint> kept{corners.front()};
    for (std::size_t i = 1; i < corners.size(); ++i)
      if (Distance(corners[i].x, corners[i].y, kept.back().x, kept.back().y) > kShortestPiece) kept.push_back(corners[i]);
    while (kept.size() > 1 && Distance(kept.back().x, kept.back().y, kept.front().x, kept.front().y) <= kShortestPiece)
      kept.pop_back();
    if (kept.size() < 3) continue;
    TToolPathRun run;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const T2DPoint& a = kept[i];
      const T2DPoint& b = kept[(i + 1) % kept.size()];
      run.push_back({TToolPathPiece::Straight(a.x, a.y, b.x, b.y), -1, false});
    }
    runs_.push_back(std::move(run));
  }
}
