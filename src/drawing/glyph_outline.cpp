#include "drawing/glyph_outline.h"

#include <cstdint>

bool TGlyphOutline::IsConsistent() const {
  if (Flags.size() != Points.size()) return false;
  int previous = -1;
  for (std::int16_t end : ContourEnds) {
    if (end <= previous) return false;
    if (end < 0 || static_cast<std::size_t>(end) >= Points.size()) return false;
    previous = end;
  }
  return true;
}

double TGlyphOutline::ContourArea(int contour) const {
  const int first = contour == 0 ? 0 : ContourEnds[contour - 1] + 1;
  const int last = ContourEnds[contour];
  std::int64_t sum = 0;
  for (int k = first; k <= last; ++k) {
    const Point& a = Points[k];
    const Point& b = Points[k == last ? first : k + 1];
    sum += static_cast<std::int64_t>(a.x) * b.y - static_cast<std::int64_t>(b.x) * a.y;
  }
  return 0.5 * static_cast<double>(sum);
}

namespace {

struct Tracer {
  double Scale;
  double Dx;
  std::vector<TOutlineSegment>& Out;

  T2DPoint Map(const T2DPoint& p) const { return T2DPoint{p.x * Scale + Dx, p.y * Scale}; }

  void Straight(const T2DPoint& a, const T2DPoint& b) {
    if (a.x == b.x && a.y == b.y) return;
    TOutlineSegment s;
    s.P[0] = Map(a);
    s.P[1] = Map(b);
    Out.push_back(s);
  }
  void Cubic(const T2DPoint& a, const T2DPoint& c1, const T2DPoint& c2, const T2DPoint& b) {
    TOutlineSegment s;
    s.Spline = true;
    s.P[0] = Map(a);
    s.P[1] = Map(c1);
    s.P[2] = Map(c2);
    s.P[3] = Map(b);
    Out.push_back(s);
  }
  // A quadratic arc from q0 with control q1 to q2 is the cubic with the inner points two
  // thirds of the way towards the control.
  void Quadratic(const T2DPoint& q0, const T2DPoint& q1, const T2DPoint& q2) {
    Cubic(q0, T2DPoint{q0.x + 2.0 / 3.0 * (q1.x - q0.x), q0.y + 2.0 / 3.0 * (q1.y - q0.y)},
          T2DPoint{q2.x + 2.0 / 3.0 * (q1.x - q2.x), q2.y + 2.0 / 3.0 * (q1.y - q2.y)}, q2);
  }
};

T2DPoint Mid(const T2DPoint& a, const T2DPoint& b) { return T2DPoint{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }

}  // namespace

void TraceGlyphContour(const TGlyphOutline& outline, int contour, double scale, double dx,
                       std::vector<TOutlineSegment>& out) {
  if (contour < 0 || contour >= outline.ContourCount()) return;
  const int first = contour == 0 ? 0 : outline.ContourEnds[contour - 1] + 1;
  const int last = outline.ContourEnds[contour];
  if (last - first < 1) return;  // a lone point draws nothing
  auto point = [&](int k) {
    return T2DPoint{static_cast<double>(outline.Points[k].x), static_cast<double>(outline.Points[k].y)};
  };
  auto flags = [&](int k) { return outline.Flags[k]; };

  // Start on the curve: at the first point when it is on it, else at the last point, else
  // midway between them (two control points in a row imply the point between them).
  T2DPoint start;
  int from = first, to = last;
  if (flags(first) & kOutlineOnCurve) {
    start = point(first);
    from = first + 1;
  } else if (flags(last) & kOutlineOnCurve) {
    start = point(last);
    to = last - 1;
  } else {
    start = Mid(point(first), point(last));
  }

  Tracer tracer{scale, dx, out};
  T2DPoint current = start;
  T2DPoint controls[2];
  int pending = 0;
  bool cubicRun = false;
  for (int k = from; k <= to + 1; ++k) {
    const bool closing = k == to + 1;
    const T2DPoint p = closing ? start : point(k);
    const std::uint8_t f = closing ? kOutlineOnCurve : flags(k);
    if (f & kOutlineOnCurve) {
      if (pending == 0) tracer.Straight(current, p);
      else if (!cubicRun) tracer.Quadratic(current, controls[0], p);
      else if (pending == 2) tracer.Cubic(current, controls[0], controls[1], p);
      else tracer.Quadratic(current, controls[0], p);  // a lone cubic control: read it as quadratic
      current = p;
      pending = 0;
    } else if (f & kOutlineCubic) {
      if (pending > 0 && !cubicRun) {
        // A quadratic control followed by a cubic one: end the quadratic arc midway.
        const T2DPoint m = Mid(controls[0], p);
        tracer.Quadratic(current, controls[0], m);
        current = m;
        pending = 0;
      }
      if (pending == 2) {
        // A third cubic control in a row: the arc ends midway after the second.
        const T2DPoint m = Mid(controls[1], p);
        tracer.Cubic(current, controls[0], controls[1], m);
        current = m;
        pending = 0;
      }
      cubicRun = true;
      controls[pending++] = p;
    } else {
      if (pending > 0) {
        // Two quadratic controls in a row imply the on-curve point midway.
        const T2DPoint m = Mid(controls[pending - 1], p);
        if (cubicRun && pending == 2) tracer.Cubic(current, controls[0], controls[1], m);
        else tracer.Quadratic(current, controls[0], m);
        current = m;
        pending = 0;
      }
      cubicRun = false;
      controls[pending++] = p;
    }
  }
}
