// A perforated plate's face for the triangulation's tests and benchmarks: a rectangle with a
// grid of round holes (each a regular polygon), the holes kept apart or merged into the outline
// through their bridges. Also the same plate as points for other libraries.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/polygon.h"

namespace perforated_plate {

struct TPlate {
  int Columns = 10, Rows = 10;
  int Segments = 16;         // corners of one hole
  double Pitch = 10.0;       // from one hole's centre to the next
  double Radius = 3.0;
  double Margin = 10.0;      // from the outer holes' centres to the plate's edge
  double Width() const { return (Columns - 1) * Pitch + 2 * Margin; }
  double Height() const { return (Rows - 1) * Pitch + 2 * Margin; }
};

// A plate of about n holes, as square as the count allows.
inline TPlate PlateOfHoles(int n) {
  TPlate p;
  p.Columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  p.Rows = (n + p.Columns - 1) / p.Columns;
  return p;
}

// The outline counter-clockwise; each hole's points clockwise, as a list of rings.
inline std::vector<std::vector<T2DCoordDef>> Rings(const TPlate& p) {
  std::vector<std::vector<T2DCoordDef>> rings;
  const auto w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
  rings.push_back({{0, 0}, {w, 0}, {w, h}, {0, h}});
  for (int r = 0; r < p.Rows; ++r)
    for (int c = 0; c < p.Columns; ++c) {
      const double cx = p.Margin + c * p.Pitch, cy = p.Margin + r * p.Pitch;
      std::vector<T2DCoordDef> hole;
      // A small turn per hole keeps the holes' corners off one another's rows.
      const double turn = 0.1 + 0.013 * ((r * p.Columns + c) % 7);
      for (int k = p.Segments - 1; k >= 0; --k) {
        const double a = turn + k * 2 * std::numbers::pi / p.Segments;
        hole.push_back({static_cast<float>(cx + p.Radius * std::cos(a)), static_cast<float>(cy + p.Radius * std::sin(a))});
      }
      rings.push_back(hole);
    }
  return rings;
}

inline void Fill(CPolygon& polygon, const std::vector<T2DCoordDef>& points) {
  polygon.SetPointCount(static_cast<std::int32_t>(points.size()));
  std::copy(points.begin(), points.end(), polygon.Points.begin());
  polygon.UpdateProperties();
}

// The plate's face with its holes merged into the outline, its properties current.
inline CPolygon MergedFace(const TPlate& p) {
  const auto rings = Rings(p);
  CPolygon face;
  Fill(face, rings[0]);
  for (std::size_t i = 1; i < rings.size(); ++i) {
    CPolygon hole;
    Fill(hole, rings[i]);
    face.AddHole(hole);
  }
  face.MergeHoles();
  face.UpdateProperties();
  return face;
}

}  // namespace perforated_plate
