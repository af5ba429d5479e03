// Elliptic arcs and B-splines as cubic Bezier pieces, and the interpolation of fit points.
#include "exchange/dxf_curves.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A point with its weight, the weighted coordinates (x w, y w, w) of a rational curve.
struct THomogeneous {
  double x = 0.0, y = 0.0, w = 1.0;
};

THomogeneous Mix(const THomogeneous& a, const THomogeneous& b, double alpha) {
  // alpha a + (1 - alpha) b
  return THomogeneous{alpha * a.x + (1.0 - alpha) * b.x, alpha * a.y + (1.0 - alpha) * b.y,
                      alpha * a.w + (1.0 - alpha) * b.w};
}

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The largest distance of the unit circle from the cubic that stands for an arc of the sweep
// (its handles 4/3 tan(sweep / 4) long), found by sampling the piece.
double UnitArcPieceError(double sweep) {
  const double k = 4.0 / 3.0 * std::tan(sweep / 4.0);
  const T2DPoint p0{1.0, 0.0}, p1{1.0, k};
  const T2DPoint p3{std::cos(sweep), std::sin(sweep)};
  const T2DPoint p2{p3.x + k * std::sin(sweep), p3.y - k * std::cos(sweep)};
  double worst = 0.0;
  constexpr int kSamples = 64;
  for (int i = 1; i < kSamples; ++i) {
    const double t = static_cast<double>(i) / kSamples, s = 1.0 - t;
    const double x = s * s * s * p0.x + 3 * s * s * t * p1.x + 3 * s * t * t * p2.x + t * t * t * p3.x;
    const double y = s * s * s * p0.y + 3 * s * s * t * p1.y + 3 * s * t * t * p2.y + t * t * t * p3.y;
    worst = std::max(worst, std::fabs(std::hypot(x, y) - 1.0));
  }
  return worst;
}

// The span of the knot: U[span] <= u < U[span + 1] within p .. n (u at the domain's end falls in
// the last span that is not empty).
int FindSpan(const std::vector<double>& U, int n, int p, double u) {
  if (u >= U[static_cast<std::size_t>(n + 1)]) {
    int span = n;
    while (span > p && U[static_cast<std::size_t>(span)] >= U[static_cast<std::size_t>(n + 1)]) --span;
    return span;
  }
  if (u <= U[static_cast<std::size_t>(p)]) {
    int span = p;
    while (span < n && U[static_cast<std::size_t>(span + 1)] <= u) ++span;
    return span;
  }
  const auto first = U.begin() + p, last = U.begin() + n + 1;
  return static_cast<int>(std::upper_bound(first, last, u) - U.begin()) - 1;
}

// The p + 1 basis functions that do not vanish in the span at u.
void BasisFunctions(const std::vector<double>& U, int span, double u, int p, std::vector<double>& N) {
  N.assign(static_cast<std::size_t>(p + 1), 0.0);
  std::vector<double> left(static_cast<std::size_t>(p + 1)), right(static_cast<std::size_t>(p + 1));
  N[0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[static_cast<std::size_t>(j)] = u - U[static_cast<std::size_t>(span + 1 - j)];
    right[static_cast<std::size_t>(j)] = U[static_cast<std::size_t>(span + j)] - u;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double denominator = right[static_cast<std::size_t>(r + 1)] + left[static_cast<std::size_t>(j - r)];
      const double temp = denominator != 0.0 ? N[static_cast<std::size_t>(r)] / denominator : 0.0;
      N[static_cast<std::size_t>(r)] = saved + right[static_cast<std::size_t>(r + 1)] * temp;
      saved = left[static_cast<std::size_t>(j - r)] * temp;
    }
    N[static_cast<std::size_t>(j)] = saved;
  }
}

// Inserts the knot once (the control points keep the curve).
void InsertKnot(std::vector<double>& U, std::vector<THomogeneous>& P, int p, double u) {
  const int n = static_cast<int>(P.size()) - 1;
  // The span that holds u, with u never beyond the last knot of the domain.
  int k = p;
  while (k < n && U[static_cast<std::size_t>(k + 1)] <= u) ++k;
  std::vector<THomogeneous> Q(P.size() + 1);
  for (int i = 0; i <= k - p; ++i) Q[static_cast<std::size_t>(i)] = P[static_cast<std::size_t>(i)];
  for (int i = k - p + 1; i <= k; ++i) {
    const double span = U[static_cast<std::size_t>(i + p)] - U[static_cast<std::size_t>(i)];
    const double alpha = span > 0.0 ? (u - U[static_cast<std::size_t>(i)]) / span : 0.0;
    Q[static_cast<std::size_t>(i)] = Mix(P[static_cast<std::size_t>(i)], P[static_cast<std::size_t>(i - 1)], alpha);
  }
  for (int i = k + 1; i <= n + 1; ++i) Q[static_cast<std::size_t>(i)] = P[static_cast<std::size_t>(i - 1)];
  U.insert(U.begin() + k + 1, u);
  P = std::move(Q);
}

// Makes the knot vector clamped at both ends of the domain without changing the curve on it.
void Clamp(std::vector<double>& U, std::vector<THomogeneous>& P, int p) {
  const double a = U[static_cast<std::size_t>(p)];
  int mult = static_cast<int>(std::count(U.begin(), U.end(), a));
  for (; mult < p; ++mult) InsertKnot(U, P, p, a);
  // The last knot equal to a: the curve starts at the control point p before it.
  const int i1 = static_cast<int>(std::upper_bound(U.begin(), U.end(), a) - U.begin()) - 1;
  if (i1 - p > 0) {
    U.erase(U.begin(), U.begin() + (i1 - p));
    P.erase(P.begin(), P.begin() + (i1 - p));
  }
  for (int i = 0; i < p; ++i) U[static_cast<std::size_t>(i)] = a;

  const double b = U[P.size()];
  mult = static_cast<int>(std::count(U.begin(), U.end(), b));
  for (; mult < p; ++mult) InsertKnot(U, P, p, b);
  // The first knot equal to b: the curve ends at the control point before it.
  const int j0 = static_cast<int>(std::lower_bound(U.begin() + p + 1, U.end(), b) - U.begin());
  P.resize(static_cast<std::size_t>(j0));
  U.resize(static_cast<std::size_t>(j0 + p + 1));
  U[static_cast<std::size_t>(j0 + p)] = b;
}

// The Bezier segments of a clamped spline (The NURBS Book, algorithm A5.6).
std::vector<std::vector<THomogeneous>> Decompose(const std::vector<double>& U, const std::vector<THomogeneous>& Pw, int p) {
  const int n = static_cast<int>(Pw.size()) - 1;
  const int m = n + p + 1;
  const auto at = [](auto& v, int i) -> auto& { return v[static_cast<std::size_t>(i)]; };
  std::vector<std::vector<THomogeneous>> Q(1, std::vector<THomogeneous>(Pw.begin(), Pw.begin() + p + 1));
  std::vector<double> alphas(static_cast<std::size_t>(p + 1));
  int nb = 0, a = p, b = p + 1;
  while (b < m) {
    const int i = b;
    while (b < m && at(U, b + 1) == at(U, b)) ++b;
    const int mult = b - i + 1;
    if (b < m) Q.resize(static_cast<std::size_t>(nb + 2), std::vector<THomogeneous>(static_cast<std::size_t>(p + 1)));
    if (mult < p) {
      const double numer = at(U, b) - at(U, a);
      for (int j = p; j > mult; --j) at(alphas, j - mult - 1) = numer / (at(U, a + j) - at(U, a));
      const int r = p - mult;
      for (int j = 1; j <= r; ++j) {
        const int save = r - j, s = mult + j;
        std::vector<THomogeneous>& cur = at(Q, nb);
        for (int k = p; k >= s; --k) at(cur, k) = Mix(at(cur, k), at(cur, k - 1), at(alphas, k - s));
        if (b < m) at(at(Q, nb + 1), save) = at(cur, p);
      }
    }
    ++nb;
    if (b < m) {
      for (int k = std::max(0, p - mult); k <= p; ++k) at(at(Q, nb), k) = at(Pw, b - p + k);
      a = b;
      ++b;
    }
  }
  Q.resize(static_cast<std::size_t>(nb));
  return Q;
}

// A point of a Bezier segment of any degree in weighted form, by de Casteljau.
THomogeneous EvaluateSegment(const std::vector<THomogeneous>& q, double t) {
  std::vector<THomogeneous> w = q;
  for (std::size_t level = 1; level < w.size(); ++level)
    for (std::size_t i = 0; i + level < w.size(); ++i) w[i] = Mix(w[i + 1], w[i], t);
  return w[0];
}

T2DPoint ToPoint(const THomogeneous& h) { return T2DPoint{h.x / h.w, h.y / h.w}; }

// The curve's point and first derivative at t.
void PointAndDerivative(const std::vector<THomogeneous>& q, const std::vector<THomogeneous>& dq, double t,
                        T2DPoint& point, T2DPoint& derivative) {
  const THomogeneous a = EvaluateSegment(q, t);
  point = ToPoint(a);
  if (dq.empty()) {
    derivative = T2DPoint{0.0, 0.0};
    return;
  }
  const THomogeneous d = EvaluateSegment(dq, t);
  derivative = T2DPoint{(d.x - d.w * point.x) / a.w, (d.y - d.w * point.y) / a.w};
}

bool NoLength(const TBezier& piece) {
  const T2DPoint& a = piece.P[0];
  for (int i = 1; i < 4; ++i)
    if (Distance(a, piece.P[i]) > 1e-9) return false;
  return true;
}

// Cubic pieces within tolerance of a smooth curve on [t0, t1]: a cubic with the curve's end
// points and end derivatives, halved where it strays.
void ApproximateCurve(const std::function<void(double, T2DPoint&, T2DPoint&)>& curve, double t0, double t1,
                      double tolerance, int depth, std::vector<TBezier>& out) {
  T2DPoint a, da, b, db;
  curve(t0, a, da);
  curve(t1, b, db);
  const double h = (t1 - t0) / 3.0;
  const TBezier piece{{a, {a.x + h * da.x, a.y + h * da.y}, {b.x - h * db.x, b.y - h * db.y}, b}};
  bool close = true;
  constexpr int kSamples = 16;
  for (int i = 1; i < kSamples && close; ++i) {
    const double s = static_cast<double>(i) / kSamples, r = 1.0 - s;
    T2DPoint c, dc;
    curve(t0 + s * (t1 - t0), c, dc);
    const double x = r * r * r * piece.P[0].x + 3 * r * r * s * piece.P[1].x + 3 * r * s * s * piece.P[2].x + s * s * s * piece.P[3].x;
    const double y = r * r * r * piece.P[0].y + 3 * r * r * s * piece.P[1].y + 3 * r * s * s * piece.P[2].y + s * s * s * piece.P[3].y;
    close = std::hypot(x - c.x, y - c.y) <= tolerance;
  }
  // The depth only guards against curves that never settle (a cusp of a rational curve).
  if (close || depth >= 24) {
    if (!NoLength(piece)) out.push_back(piece);
    return;
  }
  const double mid = 0.5 * (t0 + t1);
  ApproximateCurve(curve, t0, mid, tolerance, depth + 1, out);
  ApproximateCurve(curve, mid, t1, tolerance, depth + 1, out);
}

// A solver for banded systems (Gaussian elimination with partial pivoting inside the band):
// rows hold the columns i - m1 .. i + m2 of row i.
class TBandSolver {
public:
  TBandSolver(int n, int m1, int m2)
      : n_(n), m1_(m1), m2_(m2), mm_(m1 + m2 + 1), a_(static_cast<std::size_t>(n) * mm_, 0.0),
        al_(static_cast<std::size_t>(n) * std::max(m1, 1), 0.0), index_(static_cast<std::size_t>(n)) {}
  void Set(int row, int column, double value) { At(row, column - row + m1_) = value; }

  // False when the matrix is singular.
  bool Decompose() {
    int l = m1_;
    for (int i = 0; i < m1_; ++i) {
      for (int j = m1_ - i; j < mm_; ++j) At(i, j - l) = At(i, j);
      --l;
      for (int j = mm_ - l - 1; j < mm_; ++j) At(i, j) = 0.0;
    }
    l = m1_;
    for (int k = 0; k < n_; ++k) {
      double pivot = At(k, 0);
      int row = k;
      if (l < n_) ++l;
      for (int j = k + 1; j < l; ++j)
        if (std::fabs(At(j, 0)) > std::fabs(pivot)) {
          pivot = At(j, 0);
          row = j;
        }
      index_[static_cast<std::size_t>(k)] = row;
      if (std::fabs(pivot) < 1e-300) return false;
      if (row != k)
        for (int j = 0; j < mm_; ++j) std::swap(At(k, j), At(row, j));
      for (int i = k + 1; i < l; ++i) {
        const double factor = At(i, 0) / At(k, 0);
        al_[static_cast<std::size_t>(k) * std::max(m1_, 1) + static_cast<std::size_t>(i - k - 1)] = factor;
        for (int j = 1; j < mm_; ++j) At(i, j - 1) = At(i, j) - factor * At(k, j);
        At(i, mm_ - 1) = 0.0;
      }
    }
    return true;
  }
  void Solve(std::vector<double>& b) const {
    int l = m1_;
    for (int k = 0; k < n_; ++k) {
      const int j = index_[static_cast<std::size_t>(k)];
      if (j != k) std::swap(b[static_cast<std::size_t>(k)], b[static_cast<std::size_t>(j)]);
      if (l < n_) ++l;
      for (int i = k + 1; i < l; ++i)
        b[static_cast<std::size_t>(i)] -=
            al_[static_cast<std::size_t>(k) * std::max(m1_, 1) + static_cast<std::size_t>(i - k - 1)] * b[static_cast<std::size_t>(k)];
    }
    l = 1;
    for (int i = n_ - 1; i >= 0; --i) {
      double sum = b[static_cast<std::size_t>(i)];
      for (int k = 1; k < l; ++k) sum -= At(i, k) * b[static_cast<std::size_t>(k + i)];
      b[static_cast<std::size_t>(i)] = sum / At(i, 0);
      if (l < mm_) ++l;
    }
  }

private:
  double& At(int row, int column) { return a_[static_cast<std::size_t>(row) * mm_ + static_cast<std::size_t>(column)]; }
  double At(int row, int column) const { return a_[static_cast<std::size_t>(row) * mm_ + static_cast<std::size_t>(column)]; }

  int n_, m1_, m2_, mm_;
  std::vector<double> a_, al_;
  std::vector<int> index_;
};

T2DPoint Scaled(const T2DPoint& v, double length) {
  const double l = std::hypot(v.x, v.y);
  return l > 0.0 ? T2DPoint{v.x * length / l, v.y * length / l} : T2DPoint{0.0, 0.0};
}

// The tangents at both ends estimated from five points (the fit points extended by two on
// each side), as the drawing programs do.
void EstimateEndTangents(const std::vector<T2DPoint>& p, T2DPoint& start, T2DPoint& end) {
  const int n = static_cast<int>(p.size());
  // q[k] for k = -1 .. n + 1, kept at k + 1.
  std::vector<T2DPoint> q(static_cast<std::size_t>(n + 3));
  auto Q = [&](int k) -> T2DPoint& { return q[static_cast<std::size_t>(k + 1)]; };
  for (int k = 1; k < n; ++k) Q(k) = T2DPoint{p[static_cast<std::size_t>(k)].x - p[static_cast<std::size_t>(k - 1)].x,
                                              p[static_cast<std::size_t>(k)].y - p[static_cast<std::size_t>(k - 1)].y};
  auto extend = [](const T2DPoint& a, const T2DPoint& b) { return T2DPoint{2.0 * a.x - b.x, 2.0 * a.y - b.y}; };
  Q(0) = extend(Q(1), Q(2));
  Q(n) = extend(Q(n - 1), Q(n - 2));
  Q(n + 1) = extend(Q(n), Q(n - 1));
  Q(-1) = extend(Q(0), Q(1));
  auto cross = [](const T2DPoint& a, const T2DPoint& b) { return std::fabs(a.x * b.y - a.y * b.x); };
  auto tangent = [&](int k) {
    const double v1 = cross(Q(k - 1), Q(k)), v2 = cross(Q(k + 1), Q(k + 2));
    const double alpha = v1 + v2 > 0.0 ? v1 / (v1 + v2) : 0.5;
    return T2DPoint{(1.0 - alpha) * Q(k).x + alpha * Q(k + 1).x, (1.0 - alpha) * Q(k).y + alpha * Q(k + 1).y};
  };
  start = tangent(0);
  end = tangent(n - 1);
}

}  // namespace

// ---------------------------------------------------------------- affine maps

TAffine2D TAffine2D::After(const TAffine2D& in) const {
  TAffine2D r;
  r.A = A * in.A + B * in.C;
  r.B = A * in.B + B * in.D;
  r.C = C * in.A + D * in.C;
  r.D = C * in.B + D * in.D;
  r.E = A * in.E + B * in.F + E;
  r.F = C * in.E + D * in.F + F;
  return r;
}

double TAffine2D::MaxStretch() const {
  // The square root of the larger eigenvalue of M^T M.
  const double p = A * A + C * C, q = A * B + C * D, r = B * B + D * D;
  const double mean = 0.5 * (p + r), spread = std::sqrt(0.25 * (p - r) * (p - r) + q * q);
  return std::sqrt(mean + spread);
}

bool TAffine2D::IsSimilarity(double& scale) const {
  const double p = A * A + C * C, q = A * B + C * D, r = B * B + D * D;
  scale = std::sqrt(0.5 * (p + r));
  if (scale == 0.0) return false;
  const double s2 = scale * scale;
  return std::fabs(p - r) <= 1e-9 * s2 && std::fabs(q) <= 1e-9 * s2;
}

TAffine2D TAffine2D::Translation(double dx, double dy) { return TAffine2D{1.0, 0.0, 0.0, 1.0, dx, dy}; }

TAffine2D TAffine2D::Rotation(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return TAffine2D{c, -s, s, c, 0.0, 0.0};
}

TAffine2D TAffine2D::Scaling(double sx, double sy) { return TAffine2D{sx, 0.0, 0.0, sy, 0.0, 0.0}; }

// ---------------------------------------------------------------- elliptic arcs

void EllipticArcToBeziers(const T2DPoint& centre, const T2DPoint& u, const T2DPoint& v, double t0, double t1,
                          double tolerance, std::vector<TBezier>& out) {
  const double sweep = t1 - t0;
  if (!(sweep > 0.0)) return;
  // The arc is the affine image of a unit circle's arc: its error is at most the circle's
  // times the map's largest stretch.
  const TAffine2D map{u.x, v.x, u.y, v.y, centre.x, centre.y};
  const double stretch = map.MaxStretch();
  int pieces = std::max(1, static_cast<int>(std::ceil(sweep / (M_PI / 2.0) - 1e-9)));
  while (pieces < 4096 && stretch * UnitArcPieceError(sweep / pieces) > 0.9 * tolerance) pieces *= 2;
  const double step = sweep / pieces;
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  for (int i = 0; i < pieces; ++i) {
    const double a = t0 + step * i, b = i + 1 == pieces ? t1 : a + step;
    const T2DPoint p0{std::cos(a), std::sin(a)}, p3{std::cos(b), std::sin(b)};
    const T2DPoint p1{p0.x - k * std::sin(a), p0.y + k * std::cos(a)};
    const T2DPoint p2{p3.x + k * std::sin(b), p3.y - k * std::cos(b)};
    out.push_back(TBezier{{map.Apply(p0), map.Apply(p1), map.Apply(p2), map.Apply(p3)}});
  }
}

// ---------------------------------------------------------------- B-splines

TSplineFault CheckPlaneSpline(const TPlaneSpline& s) {
  const int p = s.Degree;
  if (p < 1 || p > 25) return TSplineFault::Degree;
  const std::size_t count = s.Points.size();
  if (count < static_cast<std::size_t>(p + 1)) return TSplineFault::TooFewPoints;
  if (s.Knots.size() != count + static_cast<std::size_t>(p) + 1) return TSplineFault::KnotCount;
  for (std::size_t i = 1; i < s.Knots.size(); ++i)
    if (s.Knots[i] < s.Knots[i - 1]) return TSplineFault::FallingKnots;
  // No knot may repeat more often than the order.
  for (std::size_t i = 0, run = 1; i + 1 < s.Knots.size(); ++i) {
    run = s.Knots[i + 1] == s.Knots[i] ? run + 1 : 1;
    if (run > static_cast<std::size_t>(p + 1)) return TSplineFault::KnotCount;
  }
  if (!(s.Knots[static_cast<std::size_t>(p)] < s.Knots[count])) return TSplineFault::EmptyDomain;
  if (!s.Weights.empty()) {
    if (s.Weights.size() != count) return TSplineFault::Weights;
    for (double w : s.Weights)
      if (!(w > 0.0)) return TSplineFault::Weights;
  }
  return TSplineFault::None;
}

std::vector<double> UniformKnots(int controlPoints, int degree) {
  std::vector<double> knots;
  const int inner = controlPoints - degree - 1;
  knots.assign(static_cast<std::size_t>(degree + 1), 0.0);
  for (int i = 1; i <= inner; ++i) knots.push_back(static_cast<double>(i) / (inner + 1));
  knots.insert(knots.end(), static_cast<std::size_t>(degree + 1), 1.0);
  return knots;
}

bool IsStraightPiece(const TBezier& piece) {
  const T2DPoint& a = piece.P[0];
  const T2DPoint& b = piece.P[3];
  const double length = Distance(a, b);
  if (length == 0.0) return false;
  for (int i = 1; i < 3; ++i) {
    const T2DPoint expected{a.x + (b.x - a.x) * i / 3.0, a.y + (b.y - a.y) * i / 3.0};
    if (Distance(expected, piece.P[i]) > 1e-9 * std::max(1.0, length)) return false;
  }
  return true;
}

void SplineToBeziers(const TPlaneSpline& s, double tolerance, std::vector<TBezier>& out) {
  const int p = s.Degree;
  std::vector<double> U = s.Knots;
  std::vector<THomogeneous> P(s.Points.size());
  const bool rational = !s.Weights.empty() &&
                        std::any_of(s.Weights.begin(), s.Weights.end(), [&](double w) { return w != s.Weights[0]; });
  for (std::size_t i = 0; i < P.size(); ++i) {
    const double w = rational ? s.Weights[i] : 1.0;
    P[i] = THomogeneous{s.Points[i].x * w, s.Points[i].y * w, w};
  }
  Clamp(U, P, p);
  for (const std::vector<THomogeneous>& q : Decompose(U, P, p)) {
    TBezier piece;
    if (!rational && p == 1) {
      const T2DPoint a = ToPoint(q[0]), b = ToPoint(q[1]);
      piece = TBezier{{a, {a.x + (b.x - a.x) / 3.0, a.y + (b.y - a.y) / 3.0},
                       {a.x + 2.0 * (b.x - a.x) / 3.0, a.y + 2.0 * (b.y - a.y) / 3.0}, b}};
    } else if (!rational && p == 2) {
      // Raised to degree 3 exactly.
      const T2DPoint a = ToPoint(q[0]), c = ToPoint(q[1]), b = ToPoint(q[2]);
      piece = TBezier{{a, {a.x + 2.0 * (c.x - a.x) / 3.0, a.y + 2.0 * (c.y - a.y) / 3.0},
                       {b.x + 2.0 * (c.x - b.x) / 3.0, b.y + 2.0 * (c.y - b.y) / 3.0}, b}};
    } else if (!rational && p == 3) {
      piece = TBezier{{ToPoint(q[0]), ToPoint(q[1]), ToPoint(q[2]), ToPoint(q[3])}};
    } else {
      // The hodograph of the weighted segment gives the derivative.
      std::vector<THomogeneous> dq;
      for (std::size_t i = 0; i + 1 < q.size(); ++i)
        dq.push_back(THomogeneous{p * (q[i + 1].x - q[i].x), p * (q[i + 1].y - q[i].y), p * (q[i + 1].w - q[i].w)});
      ApproximateCurve([&](double t, T2DPoint& c, T2DPoint& d) { PointAndDerivative(q, dq, t, c, d); }, 0.0, 1.0,
                       tolerance, 0, out);
      continue;
    }
    if (!NoLength(piece)) out.push_back(piece);
  }
}

// ---------------------------------------------------------------- fit points

bool InterpolateFitPoints(const std::vector<T2DPoint>& fitPoints, const T2DPoint* startTangent,
                          const T2DPoint* endTangent, TPlaneSpline& result) {
  // Points repeated one after the other add nothing and would make the system singular.
  std::vector<T2DPoint> points;
  for (const T2DPoint& q : fitPoints)
    if (points.empty() || Distance(points.back(), q) > 1e-12) points.push_back(q);
  const bool tangents = startTangent != nullptr && endTangent != nullptr;
  if (points.size() < 2 || (!tangents && points.size() < 3)) return false;
  const int n = static_cast<int>(points.size()) - 1;
  constexpr int p = 3;

  std::vector<double> t(points.size(), 0.0);
  double total = 0.0;
  for (int k = 1; k <= n; ++k) {
    total += Distance(points[static_cast<std::size_t>(k)], points[static_cast<std::size_t>(k - 1)]);
    t[static_cast<std::size_t>(k)] = total;
  }
  for (double& v : t) v /= total;
  t.back() = 1.0;

  T2DPoint d0, d1;
  if (tangents) {
    d0 = *startTangent;
    d1 = *endTangent;
  } else {
    EstimateEndTangents(points, d0, d1);
  }
  d0 = Scaled(d0, total);
  d1 = Scaled(d1, total);

  // The knots: four zeros, the interior parameters, four ones; n + 3 control points.
  std::vector<double> U(4, 0.0);
  for (int k = 1; k < n; ++k) U.push_back(t[static_cast<std::size_t>(k)]);
  U.insert(U.end(), 4, 1.0);
  const int count = n + 3;

  // Row 0 and row n + 2 pin the ends, rows 1 and n + 1 the derivatives, the rest the points.
  TBandSolver solver(count, 3, 3);
  std::vector<double> bx(static_cast<std::size_t>(count)), by(static_cast<std::size_t>(count));
  std::vector<double> N;
  auto pointRow = [&](int row, int k) {
    const double u = t[static_cast<std::size_t>(k)];
    const int span = FindSpan(U, count - 1, p, u);
    BasisFunctions(U, span, u, p, N);
    for (int j = 0; j <= p; ++j) {
      const int column = span - p + j;
      if (std::abs(column - row) > 3) {
        if (N[static_cast<std::size_t>(j)] != 0.0) return false;
        continue;
      }
      solver.Set(row, column, N[static_cast<std::size_t>(j)]);
    }
    bx[static_cast<std::size_t>(row)] = points[static_cast<std::size_t>(k)].x;
    by[static_cast<std::size_t>(row)] = points[static_cast<std::size_t>(k)].y;
    return true;
  };
  if (!pointRow(0, 0)) return false;
  solver.Set(1, 0, -1.0);
  solver.Set(1, 1, 1.0);
  const double f0 = U[static_cast<std::size_t>(p + 1)] / p;
  bx[1] = d0.x * f0;
  by[1] = d0.y * f0;
  for (int k = 1; k < n; ++k)
    if (!pointRow(k + 1, k)) return false;
  // The end's derivative ties the last two control points.
  solver.Set(count - 2, count - 2, -1.0);
  solver.Set(count - 2, count - 1, 1.0);
  const double f1 = (1.0 - U[U.size() - static_cast<std::size_t>(p + 2)]) / p;
  bx[static_cast<std::size_t>(count - 2)] = d1.x * f1;
  by[static_cast<std::size_t>(count - 2)] = d1.y * f1;
  if (!pointRow(count - 1, n)) return false;
  if (!solver.Decompose()) return false;
  solver.Solve(bx);
  solver.Solve(by);

  result = TPlaneSpline();
  result.Degree = p;
  result.Knots = std::move(U);
  for (int i = 0; i < count; ++i) {
    const T2DPoint c{bx[static_cast<std::size_t>(i)], by[static_cast<std::size_t>(i)]};
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
    result.Points.push_back(c);
  }
  return true;
}
