/*
 * Computes a wall's cross-section as a list of line segments running from the near face to the far
 * face. The constructor does all the work through Build: a straight side line comes first, grooves
 * are then cut into it, and chamfers trim the ends. WallLine keeps the uncut side line, because
 * grooves are measured against it while FEdge_Vector is being replaced. Callers read the first
 * segment's start and the last segment's end as the wall's two ends.
 */
#include "part3d/wall_edge.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/assertion.h"
#include "geometry/intersect.h"

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

bool Crossing(const TLineSegment& a, const TLineSegment& b, float& x, float& y) {
  const double da[4] = {a.x0, a.y0, a.x1, a.y1};
  const double db[4] = {b.x0, b.y0, b.x1, b.y1};
  double cx = 0.0, cy = 0.0;
  if (!SegmentsIntersection(da, db, cx, cy)) return false;
  x = static_cast<float>(cx);
  y = static_cast<float>(cy);
  return true;
}

bool IsZero(const TLineSegment& s) { return s == TLineSegment{}; }
bool IsZero(const TGrooveEdge& g) { return IsZero(g.Inner) && IsZero(g.Top) && IsZero(g.Bottom); }

// Exact comparison is enough here: where two grooves touch, ResolveGrooves copies the same floor
// point into both, so no rounding separates them.
bool SamePoint(float ax, float ay, float bx, float by) { return ax == bx && ay == by; }

}  // namespace

CWallEdge::CWallEdge(const TMillEdgeParams& own, const TMillEdgeParams& opposite, double depth,
                     std::uint8_t holeBottom)
    : Depth(depth), OwnEdge(own), OppositeEdge(opposite), HoleBottom(holeBottom) {
  // The copies belong to no line.
  OwnEdge.Owner = nullptr;
  OppositeEdge.Owner = nullptr;
  if (std::fabs(Depth) > 1e-10) Build();
}

const TLineSegment& CWallEdge::GetSegment(std::size_t index) const {
  if (index >= FEdge_Vector.size())
    AssertionFailed(FormatAssertionText("Index < FEdge_Vector.size()", __FILE__, __LINE__));
  return FEdge_Vector[index];
}

// The order matters: RebuildFromGrooves clears the segment list, so a chamfer added earlier would
// be lost, and the chamfers trim whichever segments the grooves leave.
void CWallEdge::Build() {
  BuildSideLine();
  ResolveGrooves();
  if (OwnEdge.NearEdgeShape == kNearEdgeChamfer) AddNearChamfer();
  if (OppositeEdge.NearEdgeShape == kNearEdgeChamfer) AddFarChamfer();
}

// Shifts the line so that its smaller x is 0. At depth 10, a 45° wall runs from (0, 0) to (10, 10)
// and a 135° wall from (10, 0) to (0, 10); a right angle skips the tangent and gives a vertical
// line at x = 0.
void CWallEdge::BuildSideLine() {
  double a = 0.0;
  if (std::fabs(OwnEdge.SideWallAngle - kHalfPi) > 1e-9) a = Depth / std::tan(OwnEdge.SideWallAngle);
  const float d = static_cast<float>(Depth);
  if (a > 0) WallLine = {0.0f, 0.0f, static_cast<float>(a), d};
  else WallLine = {static_cast<float>(-a), 0.0f, 0.0f, d};
  FEdge_Vector.assign(1, WallLine);
}

// Cuts off the part of the floor that lies outside the material: the upper part for angles of 90°
// or more, else the lower. With a 45° wall of depth 10 and a floor at x = 5 from y = 2 to 8, the
// crossing (5, 5) becomes the floor's end, and the top line runs from (5, 2) to the wall at (2,
// 2).
bool CWallEdge::MeetWallLine(TGrooveEdge& g) const {
  float x = 0.0f, y = 0.0f;
  if (Crossing(g.Inner, WallLine, x, y)) {
    if (OwnEdge.SideWallAngle >= kHalfPi) {
      g.Inner.x0 = x;
      g.Inner.y0 = y;
    } else {
      g.Inner.x1 = x;
      g.Inner.y1 = y;
    }
  }
  auto horizontal = [&](float sx, float sy) {
    // Reaches to x = 0, the wall line's smallest x. On a vertical wall the two just touch there,
    // so a groove is kept only if touching counts as a crossing.
    TLineSegment line{sx, sy, 0.0f, sy};
    float cx = 0.0f, cy = 0.0f;
    if (Crossing(line, WallLine, cx, cy)) {
      line.x1 = cx;
      line.y1 = cy;
      return std::pair{line, true};
    }
    return std::pair{TLineSegment{sx, sy, sx, sy}, false};
  };
  bool met = false;
  auto [top, topMet] = horizontal(g.Inner.x0, g.Inner.y0);
  auto [bottom, bottomMet] = horizontal(g.Inner.x1, g.Inner.y1);
  g.Top = top;
  g.Bottom = bottom;
  met = topMet || bottomMet;
  return met;
}

void CWallEdge::ResolveGrooves() {
  Grooves.clear();
  for (const TGrooveParameters& p : OwnEdge.Grooves) {
    const float t = static_cast<float>(p.Values[0]), w = static_cast<float>(p.Values[1]);
    const float h = static_cast<float>(p.Values[2]);
    TGrooveEdge g;
    g.Inner = {h, t, h, t + w};
    Grooves.push_back(g);
  }
  if (Grooves.empty()) return;

  // Where grooves overlap in height the deeper one wins: the shallower is cut back, split or
  // dropped.
  std::vector<TGrooveEdge> sorted = Grooves;
  // Shallowest first, so each groove added later is at least as deep as those present and may cut
  // them.
  std::sort(sorted.begin(), sorted.end(),
            [](const TGrooveEdge& a, const TGrooveEdge& b) { return a.Inner.x0 < b.Inner.x0; });
  Grooves.assign(1, sorted.front());
  for (std::size_t k = 1; k < sorted.size(); ++k) {
    const TGrooveEdge& g = sorted[k];
    std::vector<std::size_t> removed;
    // Fixed before the loop, because pieces split off below are appended; they start where g ends
    // and need no check against it.
    const std::size_t present = Grooves.size();
    for (std::size_t i = 0; i < present; ++i) {
      TGrooveEdge& e = Grooves[i];
      if (IsZero(e)) continue;
      TLineSegment& ei = e.Inner;
      const TLineSegment& gi = g.Inner;
      if (ei.y0 >= gi.y1 || ei.y1 <= gi.y0) continue;
      // Against a deeper groove from 5 to 10, a shallower one from 2 to 8 keeps 2 to 5, one from 7
      // to 12 keeps 10 to 12, one from 2 to 12 is split into 2 to 5 and 10 to 12, and one from 6
      // to 7 is dropped.
      if (ei.y1 <= gi.y1 && ei.y0 <= gi.y0) {
        ei.y1 = gi.y0;
      } else if (ei.y1 >= gi.y1 && ei.y0 >= gi.y0) {
        ei.y0 = gi.y1;
      } else if (ei.y1 > gi.y1 && ei.y0 < gi.y0) {
        TGrooveEdge lower;
        lower.Inner = {ei.x0, gi.y1, ei.x0, ei.y1};
        ei.y1 = gi.y0;
        Grooves.push_back(lower);  // may move e: nothing of it is used afterwards
      } else {
        removed.push_back(i);
      }
    }
    Grooves.push_back(g);
    // Erasing from the highest index down keeps the remaining indices valid.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
      Grooves.erase(Grooves.begin() + static_cast<std::ptrdiff_t>(*it));
  }

  for (std::size_t i = Grooves.size(); i-- > 0;)
    if (!MeetWallLine(Grooves[i])) Grooves.erase(Grooves.begin() + static_cast<std::ptrdiff_t>(i));

  std::sort(Grooves.begin(), Grooves.end(),
            [](const TGrooveEdge& a, const TGrooveEdge& b) { return a.Inner.y0 < b.Inner.y0; });
  // Grooves that touch exactly are one step in the wall, without a line between them.
  for (std::size_t k = 1; k < Grooves.size(); ++k) {
    TGrooveEdge& prev = Grooves[k - 1];
    TGrooveEdge& cur = Grooves[k];
    if (prev.Inner.y1 != cur.Inner.y0) continue;
    // The upper groove's bottom line shrinks to a point and the lower one's top line ends on the
    // upper floor. Floors at x = 3 and x = 6 meeting at y = 5 leave one step from (6, 5) to (3,
    // 5).
    prev.Bottom.x1 = prev.Bottom.x0;
    prev.Bottom.y1 = prev.Bottom.y0;
    cur.Top.x1 = prev.Inner.x1;
    cur.Top.y1 = prev.Inner.y1;
  }
  if (!Grooves.empty()) RebuildFromGrooves();
}

// Saves the wall's outer ends before clearing the list, then strings wall pieces, groove lines and
// floors together by depth. It needs Grooves non-empty and sorted by y. A groove that starts at
// the near face has no wall piece above it, and one that reaches the full depth has none below.
void CWallEdge::RebuildFromGrooves() {
  const float fx = FEdge_Vector.empty() ? 0.0f : FEdge_Vector.front().x0;
  const float fy = FEdge_Vector.empty() ? 0.0f : FEdge_Vector.front().y0;
  const float lx = FEdge_Vector.empty() ? 0.0f : FEdge_Vector.back().x1;
  const float ly = FEdge_Vector.empty() ? 0.0f : FEdge_Vector.back().y1;
  FEdge_Vector.clear();
  auto addBottom = [this](const TGrooveEdge& g) {
    if (g.Bottom.x0 != g.Bottom.x1) FEdge_Vector.push_back(g.Bottom);
  };
  const TGrooveEdge& first = Grooves.front();
  if (first.Inner.y0 > 0) {
    FEdge_Vector.push_back({fx, fy, first.Top.x1, first.Top.y1});
    FEdge_Vector.push_back(first.Top);
  }
  FEdge_Vector.push_back(first.Inner);
  addBottom(first);
  for (std::size_t k = 1; k < Grooves.size(); ++k) {
    const TGrooveEdge& prev = Grooves[k - 1];
    const TGrooveEdge& g = Grooves[k];
    if (!SamePoint(prev.Bottom.x1, prev.Bottom.y1, g.Top.x1, g.Top.y1))
      FEdge_Vector.push_back({prev.Bottom.x1, prev.Bottom.y1, g.Top.x1, g.Top.y1});
    FEdge_Vector.push_back(g.Top);
    FEdge_Vector.push_back(g.Inner);
    addBottom(g);
  }
  const TGrooveEdge& last = Grooves.back();
  if (last.Bottom.y1 < Depth) FEdge_Vector.push_back({last.Bottom.x1, last.Bottom.y1, lx, ly});
}

void CWallEdge::AddNearChamfer() {
  const double side = OwnEdge.SideWallAngle;
  // A wall leaning back no more steeply than the chamfer would not meet it: at 135° and a chamfer
  // of 45° the two are parallel.
  if (side > kHalfPi && !(std::numbers::pi - side > OwnEdge.ChamferAngle)) return;
  const float px = FEdge_Vector.empty() ? 0.0f : FEdge_Vector.front().x0;
  const float py = FEdge_Vector.empty() ? 0.0f : FEdge_Vector.front().y0;
  const double x = px + OwnEdge.NearEdgeSize;
  // On a vertical wall, size 2 at 45° gives a line from (2, 0) to (0, 2), and the wall then starts
  // at (0, 2). Inserting it at the front makes (2, 0) the section's top end.
  TLineSegment chamfer{static_cast<float>(x), py, 0.0f, static_cast<float>(std::tan(OwnEdge.ChamferAngle) * x)};
  for (TLineSegment& s : FEdge_Vector) {
    float cx = 0.0f, cy = 0.0f;
    if (!Crossing(chamfer, s, cx, cy)) continue;
    chamfer.x1 = cx;
    chamfer.y1 = cy;
    s.x0 = cx;
    s.y0 = cy;
    break;
  }
  FEdge_Vector.insert(FEdge_Vector.begin(), chamfer);
}

void CWallEdge::AddFarChamfer() {
  const float px = FEdge_Vector.empty() ? 0.0f : FEdge_Vector.back().x1;
  const float py = FEdge_Vector.empty() ? 0.0f : FEdge_Vector.back().y1;
  const double x = px + OppositeEdge.NearEdgeSize;
  // The near chamfer's counterpart: at depth 10 on a vertical wall, size 2 at 45° runs from (0, 8)
  // to (2, 10). The wall is cut back to (0, 8), and the appended chamfer becomes the section's
  // last segment.
  TLineSegment chamfer{0.0f, static_cast<float>(py - std::tan(OppositeEdge.ChamferAngle) * x), static_cast<float>(x), py};
  for (TLineSegment& s : FEdge_Vector) {
    float cx = 0.0f, cy = 0.0f;
    if (!Crossing(chamfer, s, cx, cy)) continue;
    chamfer.x0 = cx;
    chamfer.y0 = cy;
    s.x1 = cx;
    s.y1 = cy;
    break;
  }
  FEdge_Vector.push_back(chamfer);
}
