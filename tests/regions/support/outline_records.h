// Outlines as the shapely checkers read them: a closed region as the polygon of its points
// (straights by their ends, arcs and circles by chords of a small sagitta, in travel order), one
// record a line.
#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "regions/ce_region.h"

// Arcs become chords whose sagitta stays below this.
inline constexpr double kRecordSagitta = 1e-4;

inline std::vector<CEPoint> DensifyOutline(const CERegion& region) {
  constexpr double turn = 6.283185307179586;
  std::vector<CEPoint> points;
  for (const CEPrimitive* p = region.First; p; p = p->Next) {
    if (p->GetKind() == 'S') {
      points.push_back(p->GetStartPoint());
      continue;
    }
    const auto* c = static_cast<const CECircle*>(p);
    const double step = 2 * std::acos(1 - kRecordSagitta / std::max(c->Radius, kRecordSagitta));
    if (p->GetKind() == 'C') {
      const int n = std::max(8, static_cast<int>(std::ceil(turn / step)));
      for (int i = 0; i < n; ++i)
        points.push_back({c->Centre.x + c->Radius * std::cos(turn * i / n), c->Centre.y + c->Radius * std::sin(turn * i / n)});
      continue;
    }
    const auto* arc = static_cast<const CEArc*>(p);
    const int n = std::max(1, static_cast<int>(std::ceil(arc->Sweep / step)));
    for (int i = 0; i < n; ++i) points.push_back(arc->PointAtAngleFromStart(arc->Sweep * i / n));
  }
  return points;
}

// "P <name> <n> x0 y0 ...".
inline void WriteOutlineRecord(std::ostream& out, const std::string& name, const std::vector<CEPoint>& points) {
  out << "P " << name << ' ' << points.size();
  for (const CEPoint& p : points) out << ' ' << p.x << ' ' << p.y;
  out << '\n';
}
