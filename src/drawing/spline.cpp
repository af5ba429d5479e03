/*
 * Evaluates, edits, stores and measures a cubic curve whose control points are kept relative to
 * the item's position, so each result meant for the view has that position added. Extremes come
 * from the zeros of the derivative and give the exact local box. Hit tests and the search for
 * self-crossings work on 60 chords sampled along the curve, and FindSelfIntersectionPoints then
 * refines a chord crossing by cutting out the two stretches and intersecting them as curves. The
 * length is cached behind two flags shared by GetLineLength, IsGeometryChanged, MarkChanged and
 * LoadFromStream.
 */
#include "drawing/spline.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "drawing/drawing_text.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/split_primitives.h"
#include "geometry/intersect.h"
#include "geometry/polygon.h"

namespace {

// Derivative coefficients a t^2 + b t + c of one coordinate.
void DerivativeCoefficients(const double* p, double& a, double& b, double& c) {
  // Evenly spaced coordinates 0, 1, 2, 3 give a = 0, b = 0 and c = 3, so callers must cope with a
  // vanishing quadratic or linear term.
  a = -3.0 * p[0] + 9.0 * p[1] - 9.0 * p[2] + 3.0 * p[3];
  b = 6.0 * p[0] - 12.0 * p[1] + 6.0 * p[2];
  c = -3.0 * p[0] + 3.0 * p[1];
}

double Bezier(const double* p, double t) {
  const double u = 1.0 - t;
  return u * u * u * p[0] + 3.0 * u * u * t * p[1] + 3.0 * u * t * t * p[2] + t * t * t * p[3];
}

// Parameters in [0, 1] where a t^2 + b t + c vanishes, in the order of the roots.
int DerivativeZeros(double a, double b, double c, double* t) {
  // A tiny a falls through to the linear case, which avoids dividing by nearly zero. Coordinates
  // 0, 1, 1, 0 give a = 0, b = -6, c = 3 and the single zero t = 0.5. When b is tiny as well the
  // derivative counts as constant and no zero is reported. A double root is returned twice, so t
  // needs room for two.
  int n = 0;
  if (std::fabs(a) > 1e-10) {
    const double d = b * b - 4.0 * a * c;
    if (d < 0.0) return 0;
    const double r1 = (std::sqrt(d) - b) / (2.0 * a);
    const double r2 = (-b - std::sqrt(d)) / (2.0 * a);
    if (r1 >= 0.0 && r1 <= 1.0) t[n++] = r1;
    if (r2 >= 0.0 && r2 <= 1.0) t[n++] = r2;
  } else if (std::fabs(b) > 1e-10) {
    const double r = -c / b;
    if (r >= 0.0 && r <= 1.0) t[n++] = r;
  }
  return n;
}

// Strict containment of p in the box of a chord widened by 0.0001.
bool InWidenedBox(const T2DPoint& a, const T2DPoint& b, double x, double y) {
  // The widening gives horizontal and vertical chords a box with some thickness; without it the
  // strict comparisons would reject every point on them.
  const double w = 0.0001;
  return std::min(a.x, b.x) - w < x && x < std::max(a.x, b.x) + w && std::min(a.y, b.y) - w < y &&
         y < std::max(a.y, b.y) + w;
}

bool WidenedBoxesOverlap(const T2DPoint& a0, const T2DPoint& a1, const T2DPoint& b0, const T2DPoint& b1) {
  const double w = 0.0001;
  return std::min(a0.x, a1.x) - w < std::max(b0.x, b1.x) + w &&
         std::min(b0.x, b1.x) - w < std::max(a0.x, a1.x) + w &&
         std::min(a0.y, a1.y) - w < std::max(b0.y, b1.y) + w &&
         std::min(b0.y, b1.y) - w < std::max(a0.y, a1.y) + w;
}

bool Near(double a, double b) { return std::fabs(a - b) <= 0.0001; }

}  // namespace

T2DPoint CSpline::GetPoint(double t) const { return T2DPoint{Bezier(PX, t), Bezier(PY, t)}; }
double CSpline::GetX(double t) const { return Bezier(PX, t); }
double CSpline::GetY(double t) const { return Bezier(PY, t); }

double CSpline::GetDX(double t) const {
  double a, b, c;
  DerivativeCoefficients(PX, a, b, c);
  return (a * t + b) * t + c;
}

double CSpline::GetDY(double t) const {
  double a, b, c;
  DerivativeCoefficients(PY, a, b, c);
  return (a * t + b) * t + c;
}

// Integrates the speed, the root of DX squared plus DY squared. The squared speed is a quartic in
// t, whose coefficients are gathered once so that each sample costs one Horner evaluation.
double CSpline::ComputeLength() const {
  double ax, bx, cx, ay, by, cy;
  DerivativeCoefficients(PX, ax, bx, cx);
  DerivativeCoefficients(PY, ay, by, cy);
  const double aa = ax * ax + ay * ay, ab = ax * bx + ay * by, ac = ax * cx + ay * cy;
  const double bb = bx * bx + by * by, bc = bx * cx + by * cy, cc = cx * cx + cy * cy;
  auto speedSquared = [&](double t) {
    return (((aa * t + 2.0 * ab) * t + (2.0 * ac + bb)) * t + 2.0 * bc) * t + cc;
  };
  const double s0 = speedSquared(0.0), s1 = speedSquared(1.0);
  // Rounding can push a squared speed slightly below zero, and the root of that would be NaN;
  // hence this test and the clamp in the loop.
  double estimate = (s0 < 0.0 || s1 < 0.0) ? 0.0 : (std::sqrt(s0) + std::sqrt(s1)) / 2.0;
  double sum = estimate;
  for (int i = 1; i <= 6; ++i) {
    const int n = 1 << i;
    // The sum already holds the averaged ends and all earlier samples, so only the odd multiples
    // of 1/n are new. With a constant speed of 3 the sum goes from 3 to 6, 6 / 2 is 3 again, and
    // the loop stops after one pass. A curve of zero length never meets the strict test and simply
    // runs all six passes.
    for (int k = 1; k < n; k += 2) sum += std::sqrt(std::max(speedSquared(static_cast<double>(k) / n), 0.0));
    const double next = sum / n;
    const bool settled = std::fabs(next - estimate) < 0.01 * next;
    estimate = next;
    if (settled) break;
  }
  return estimate;
}

// Each axis adds up to two points, so out must hold four when axis is 2.
int CSpline::FindExtremePoints(int axis, T2DPoint* out) const {
  int count = 0;
  double t[2];
  double a, b, c;
  if (axis == 1 || axis == 2) {
    DerivativeCoefficients(PY, a, b, c);
    const int n = DerivativeZeros(a, b, c, t);
    for (int i = 0; i < n; ++i) out[count++] = GetPoint(t[i]);
  }
  if (axis == 0 || axis == 2) {
    DerivativeCoefficients(PX, a, b, c);
    const int n = DerivativeZeros(a, b, c, t);
    for (int i = 0; i < n; ++i) out[count++] = GetPoint(t[i]);
  }
  return count;
}

double CSpline::GetControlCoord(int point, int coord) const {
  if (point < 0 || point >= MAXSPLINEPOINTS || coord < 0 || coord >= 2)
    DRAWING_CHECK_FAILED("!(NPoint<0 || NPoint>=MAXSPLINEPOINTS || Coord < 0 || Coord >=2)");
  return coord == 0 ? PX[point] + PositionX : PY[point] + PositionY;
}

void CSpline::Assign(TComponent* source) {
  CLine::Assign(source);
  auto* spline = dynamic_cast<CSpline*>(source);
  if (spline == nullptr) DRAWING_CHECK_FAILED("CastSpline != NULL");
  std::copy(spline->PX, spline->PX + MAXSPLINEPOINTS, PX);
  std::copy(spline->PY, spline->PY + MAXSPLINEPOINTS, PY);
}

void CSpline::SaveToStream(TStream* stream) {
  CLine::SaveToStream(stream);
  // The points go out as x, y pairs, and LoadFromStream must read them in this same order after
  // the base part.
  for (int i = 0; i < MAXSPLINEPOINTS; ++i) {
    stream->WriteValue<double>(PX[i]);
    stream->WriteValue<double>(PY[i]);
  }
}

int CSpline::LoadFromStream(TStream* stream) {
  const int result = CLine::LoadFromStream(stream);
  std::fill(PX, PX + MAXSPLINEPOINTS, 0.0);
  std::fill(PY, PY + MAXSPLINEPOINTS, 0.0);
  GeometryChangedFlag = true;
  LengthStale = true;
  for (int i = 0; i < MAXSPLINEPOINTS; ++i) {
    PX[i] = ReadDrawingValue(*stream);
    PY[i] = ReadDrawingValue(*stream);
  }
  return result;
}

double CSpline::GetLineLength() {
  // IsGeometryChanged also refreshes GeometryChangedFlag, so it has to run before the flags are
  // tested. Until StoreGeometry takes over edited control points, every call finds them changed,
  // marks the item and computes the length anew.
  if (IsGeometryChanged()) MarkChanged();
  if (GeometryChangedFlag || LengthStale) CachedLength = ComputeLength();
  GeometryChangedFlag = false;
  LengthStale = false;
  return CachedLength;
}

void CSpline::SampleChords(T2DPoint* points) const {
  for (int k = 0; k <= 60; ++k) {
    const T2DPoint p = GetPoint(k / 60.0);
    points[k] = T2DPoint{p.x + PositionX, p.y + PositionY};
  }
}

// Chord k runs from t = (k - 1) / 60 to k / 60, and k and j come back as these chord numbers, with
// k the smaller. They mean nothing when the result is false.
bool CSpline::FindCrossingChords(int& k, int& j, double& x, double& y) const {
  T2DPoint p[61];
  SampleChords(p);
  for (k = 1; k <= 60; ++k) {
    // Chord k + 1 shares a point with chord k and would always meet it there, so the search starts
    // at k + 2.
    for (j = k + 2; j <= 60; ++j) {
      if (!WidenedBoxesOverlap(p[k - 1], p[k], p[j - 1], p[j])) continue;
      const double a[4] = {p[k - 1].x, p[k - 1].y, p[k].x, p[k].y};
      const double b[4] = {p[j - 1].x, p[j - 1].y, p[j].x, p[j].y};
      double ix = 0.0, iy = 0.0;
      if (SegmentsIntersection(a, b, ix, iy)) {
        // The first and last chords of a closed spline meet where it closes: not a crossing.
        if (k == 1 && j == 60 && Near(p[0].x, p[60].x) && Near(p[0].y, p[60].y) && Near(ix, p[0].x) &&
            Near(iy, p[0].y))
          continue;
        x = ix;
        y = iy;
        return true;
      }
    }
  }
  return false;
}

// Works in ix and iy, so x and y stay untouched unless a crossing is reported.
bool CSpline::FindSelfIntersection(double& x, double& y) {
  int k = 0, j = 0;
  double ix = 0.0, iy = 0.0;
  if (!FindCrossingChords(k, j, ix, iy)) return false;
  // A tangent pulled back onto an end makes the curve touch itself there; that is no crossing.
  for (int i : {1, 2}) {
    for (int e : {0, 3}) {
      if (Near(PX[i], PX[e]) && Near(PY[i], PY[e])) return false;
    }
  }
  x = ix;
  y = iy;
  return true;
}

bool CSpline::IsEndOnItself(double& x, double& y) {
  if (!FindSelfIntersection(x, y)) return false;
  // The crossing is in view coordinates and the control points are local, hence the added
  // position. x and y are already set to the crossing even when the answer turns out false.
  auto on = [&](int i) { return Near(x, PX[i] + PositionX) && Near(y, PY[i] + PositionY); };
  return (on(0) || on(3)) && !on(1) && !on(2);
}

bool CSpline::IsClosed(double& x, double& y) {
  // The base is asked first, so x and y keep what it left in them even if the coinciding ends
  // decide the answer. The crossing goes to sx and sy for the same reason.
  const bool base = CLine::IsClosed(x, y);
  double sx = 0.0, sy = 0.0;
  if (Near(PX[0], PX[3]) && Near(PY[0], PY[3]) && !FindSelfIntersection(sx, sy)) return true;
  return base;
}

double CSpline::GetArea() {
  CPolygon* polygon = GetPolygon();
  if (polygon == nullptr || FictPolygon) return 0.0;
  return polygon->Area;
}

// Swapping the control points end for end keeps the curve and turns t into 1 - t: the point at
// 0.25 is then found at 0.75. The position stays, as no control point is tied to it.
void CSpline::Reverse() {
  std::swap(PX[0], PX[3]);
  std::swap(PY[0], PY[3]);
  std::swap(PX[1], PX[2]);
  std::swap(PY[1], PY[2]);
}

void CSpline::GetBounds(double& minX, double& minY, double& maxX, double& maxY) {
  // The key holds every input of the box by value, so an edit of the points by any path misses the
  // cache without a flag having to be set.
  double key[2 + 2 * MAXSPLINEPOINTS] = {PositionX, PositionY};
  for (int i = 0; i < MAXSPLINEPOINTS; ++i) {
    key[2 + 2 * i] = PX[i];
    key[3 + 2 * i] = PY[i];
  }
  double box[4];
  if (!BoundsCache.Find(key, box)) {
    CLine::GetBounds(box[0], box[1], box[2], box[3]);
    BoundsCache.Store(key, box);
  }
  minX = box[0];
  minY = box[1];
  maxX = box[2];
  maxY = box[3];
}

void CSpline::GetLocalBounds(double& minX, double& minY, double& maxX, double& maxY) {
  // Only the ends and the extremes count, because the inner control points may lie off the curve.
  // With y values 0, 1, 1, 0 the curve peaks at t = 0.5 with y = 0.75, not 1.
  minX = std::min(PX[0], PX[3]);
  maxX = std::max(PX[0], PX[3]);
  minY = std::min(PY[0], PY[3]);
  maxY = std::max(PY[0], PY[3]);
  T2DPoint extremes[4];
  const int n = FindExtremePoints(2, extremes);
  for (int i = 0; i < n; ++i) {
    minX = std::min(minX, extremes[i].x);
    maxX = std::max(maxX, extremes[i].x);
    minY = std::min(minY, extremes[i].y);
    maxY = std::max(maxY, extremes[i].y);
  }
}

bool CSpline::IsPointOn(double x, double y) {
  T2DPoint coarse[61];
  SampleChords(coarse);
  for (int k = 1; k <= 60; ++k) {
    if (!InWidenedBox(coarse[k - 1], coarse[k], x, y)) continue;
    T2DPoint previous = coarse[k - 1];
    for (int m = 1; m <= 60; ++m) {
      // A coarse chord whose box holds the point is walked again in 60 finer steps. Chord 31 at m
      // = 30 gives t = 30/60 + 30/3600, about 0.5083.
      const T2DPoint local = GetPoint((k - 1) / 60.0 + m / 3600.0);
      const T2DPoint next{local.x + PositionX, local.y + PositionY};
      if (InWidenedBox(previous, next, x, y)) return true;
      previous = next;
    }
  }
  return false;
}

void CSpline::StoreGeometry() {
  CLine::StoreGeometry();
  std::copy(PX, PX + MAXSPLINEPOINTS, StoredPX);
  std::copy(PY, PY + MAXSPLINEPOINTS, StoredPY);
}

bool CSpline::IsGeometryChanged() {
  bool differs = false;
  for (int i = 0; i < MAXSPLINEPOINTS && !differs; ++i)
    differs = PX[i] != StoredPX[i] || PY[i] != StoredPY[i];
  // The flag also stays up while the length is stale, but the returned answer covers only the
  // geometry itself.
  GeometryChangedFlag = differs || LengthStale;
  return differs || CLine::IsGeometryChanged();
}

// GetLineLength calls this for changed geometry, so merely asking for the length can mark the
// group's polygon stale.
void CSpline::MarkChanged() {
  CLine::MarkChanged();
  LengthStale = true;
  if (InGroup && Group != nullptr) Group->PolygonStale = true;
}

CDrawingPrim* CSpline::Duplicate() {
  ZASSERT(fParent != NULL);
  double xs[4], ys[4];
  for (int i = 0; i < 4; ++i) {
    // AddSpline is given view coordinates, not the local ones held here.
    xs[i] = PX[i] + PositionX;
    ys[i] = PY[i] + PositionY;
  }
  return fParent->AddSpline(xs, ys);
}

void CSpline::ApplyTransform() {
  for (int i = 0; i < MAXSPLINEPOINTS; ++i) {
    double x = 0.0, y = 0.0;
    TransformPoint(x, y, PX[i], PY[i]);
    PX[i] = x - PositionX;
    PY[i] = y - PositionY;
  }
  CLine::ApplyTransform();
}

void CSpline::UpdateCentre() {
  // This is the mean of the control points, not the middle of the box: y values 0, 1, 1, 0 give
  // 0.5, while the box is centred at 0.375.
  CentreOffsetX = (PX[0] + PX[1] + PX[2] + PX[3]) / 4.0;
  CentreOffsetY = (PY[0] + PY[1] + PY[2] + PY[3]) / 4.0;
  CLine::UpdateCentre();
}

bool CSpline::GetKeyPoint(int index, double& x, double& y) {
  if (index < 0 || index >= MAXSPLINEPOINTS) return false;
  LocalToWorld(x, y, PX[index], PY[index]);
  return true;
}

void CSpline::SetKeyPoint(int index, int, double x, double y) {
  if (Linked || index < 0 || index >= MAXSPLINEPOINTS) return;
  const double lx = x - PositionX, ly = y - PositionY;
  if (index == 0 || index == 3) {
    // The tangent at a moved end keeps its vector.
    const int inner = index == 0 ? 1 : 2;
    // This must come before the end is overwritten, since the shift is taken from its old place.
    // Moving end 0 from (0, 0) to (2, 0) takes a tangent point at (1, 1) to (3, 1).
    PX[inner] += lx - PX[index];
    PY[inner] += ly - PY[index];
  }
  PX[index] = lx;
  PY[index] = ly;
}

int CSpline::FindSelfIntersectionPoints(TIntersectionList& results) {
  int k = 0, j = 0;
  double x = 0.0, y = 0.0;
  if (!FindCrossingChords(k, j, x, y)) return 0;
  // Cut out the two crossing chords' stretches of the curve. A cut at the very start or end
  // would make no piece, so a crossing on the first or last chord is cut on one side only.
  TIntersectPoint2DStruct cuts[4];
  int cutCount = 0;
  // As j is at least k + 2, the four parameters are strictly ascending. For k = 10 and j = 40 they
  // are 9/60, 10/60, 39/60 and 40/60.
  for (double t : {(k - 1) / 60.0, k / 60.0, (j - 1) / 60.0, j / 60.0}) {
    if (t <= 0.0 || t >= 1.0) continue;
    cuts[cutCount].Primitive1 = this;
    cuts[cutCount].Position1 = t;
    const T2DPoint p = GetPoint(t);
    cuts[cutCount].X = p.x + PositionX;
    cuts[cutCount].Y = p.y + PositionY;
    ++cutCount;
  }
  std::unique_ptr<TListT<CGraphic>> pieces;
  const int count = SplitPrimitiveAtPoints(this, cutCount, cuts, false, pieces, false);
  if (count != cutCount + 1 || !pieces) return 0;
  // With k above 1 a leading piece precedes chord k's stretch; with k = 1 that stretch is piece 0.
  // The part between the two chords always lies between their pieces, hence first + 2 for the
  // other.
  const int first = k > 1 ? 1 : 0;
  auto* pieceK = dynamic_cast<CSpline*>(pieces->GetItem(first));
  auto* pieceJ = dynamic_cast<CSpline*>(pieces->GetItem(first + 2));
  if (pieceK == nullptr || pieceJ == nullptr) return 0;
  TIntersectionList found;
  IntersectSplineWithSpline(pieceK, pieceJ, found);
  // Chords may cross where the curve pieces do not, or meet more than once; without one definite
  // point nothing is reported.
  if (found.size() != 1) return 0;
  // The intersection names the larger piece first; each piece spans 1/60 of the parameter.
  const bool kFirst = found[0].Primitive1 == pieceK;
  const double onK = kFirst ? found[0].Position1 : found[0].Position2;
  const double onJ = kFirst ? found[0].Position2 : found[0].Position1;
  TIntersectPoint2DStruct r;
  r.X = found[0].X;
  r.Y = found[0].Y;
  r.Primitive1 = this;
  // Maps the piece's own parameter back to the whole curve: 0.5 on the piece of k = 10 becomes
  // 0.5/60 + 9/60, about 0.1583.
  r.Position1 = onK / 60.0 + (k - 1) / 60.0;
  results.push_back(r);
  r.Position1 = onJ / 60.0 + (j - 1) / 60.0;
  results.push_back(r);
  return 2;
}
