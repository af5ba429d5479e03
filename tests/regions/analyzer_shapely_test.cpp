// The analyzer on a table of plates with holes, slots and arcs, checked by shapely: distances
// between holes against shapely's distance, "no circle of D fits" against the material eroded by
// D/2 being empty (with the place found clear of every wall), and the areas of outlines
// converted into chords against the drawn ones within the chords' error.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "regions/region_analyzer.h"
#include "support/machine_view.h"
#include "support/python_checker.h"

namespace {

constexpr double kPi = 3.141592653589793;

// One outline of a plate: the region item drawn in the view, the same outline sampled every
// quarter degree of its arcs for shapely, and its arcs' radii and sweeps.
struct Ring {
  CDrawingPrim* Item = nullptr;
  std::vector<T2DPoint> Dense;
  std::vector<std::pair<double, double>> Arcs;
};

class RingBuilder {
public:
  RingBuilder(MachineView& m, double x, double y) : outline_(m.Draw(x, y)), at_{x, y} { ring_.Dense.push_back(at_); }
  RingBuilder& Line(double x, double y) {
    outline_.Line(x, y);
    at_ = {x, y};
    ring_.Dense.push_back(at_);
    return *this;
  }
  RingBuilder& Arc(double cx, double cy, double sweep) {
    outline_.Arc(cx, cy, sweep);
    const double r = std::hypot(at_.x - cx, at_.y - cy), a0 = std::atan2(at_.y - cy, at_.x - cx);
    const int n = static_cast<int>(std::ceil(std::fabs(sweep) * 180 / kPi * 4));
    for (int i = 1; i <= n; ++i)
      ring_.Dense.push_back({cx + r * std::cos(a0 + sweep * i / n), cy + r * std::sin(a0 + sweep * i / n)});
    at_ = ring_.Dense.back();
    ring_.Arcs.push_back({r, std::fabs(sweep)});
    return *this;
  }
  Ring Done() {
    ring_.Item = outline_.Group();
    ring_.Dense.pop_back();  // the closing point
    return ring_;
  }

private:
  MachineView::Outline outline_;
  T2DPoint at_;
  Ring ring_;
};

Ring Circle(MachineView& m, double cx, double cy, double r) {
  Ring ring;
  ring.Item = m.Circle(cx, cy, r);
  for (int i = 0; i < 1440; ++i) ring.Dense.push_back({cx + r * std::cos(i * kPi / 720), cy + r * std::sin(i * kPi / 720)});
  ring.Arcs.push_back({r, 2 * kPi});
  return ring;
}

Ring Rectangle(MachineView& m, double x0, double y0, double x1, double y1) {
  return RingBuilder(m, x0, y0).Line(x1, y0).Line(x1, y1).Line(x0, y1).Line(x0, y0).Done();
}

// A slot of the width between two centres, drawn counter-clockwise.
Ring Slot(MachineView& m, double x0, double y0, double x1, double y1, double width) {
  const double a = std::atan2(y1 - y0, x1 - x0), h = width / 2;
  const double nx = std::sin(a) * h, ny = -std::cos(a) * h;  // right of the axis
  return RingBuilder(m, x0 + nx, y0 + ny)
      .Line(x1 + nx, y1 + ny)
      .Arc(x1, y1, kPi)
      .Line(x0 - nx, y0 - ny)
      .Arc(x0, y0, kPi)
      .Done();
}

// The area of a converted region: its chords' polygon, or its circle.
double ConvertedArea(const CERegion& region) {
  if (region.First && region.First->GetKind() == 'C') {
    const double r = static_cast<const CECircle*>(region.First)->Radius;
    return kPi * r * r;
  }
  double twice = 0;
  for (const CEPrimitive* p = region.First; p; p = p->Next) {
    const CEPoint a = p->GetStartPoint(), b = p->GetEndPoint();
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2;
}

struct Plate {
  explicit Plate(std::string name) : Name(std::move(name)) {}
  std::string Name;
  std::unique_ptr<MachineView> View = std::make_unique<MachineView>();
  std::vector<Ring> Rings;  // the outer outline first
  std::vector<double> Diameters;
};

std::vector<Plate> Plates() {
  std::vector<Plate> plates;
  {
    Plate p{"holes"};
    MachineView& m = *p.View;
    p.Rings = {Rectangle(m, 0, 0, 100, 60), Circle(m, 20, 20, 5), Circle(m, 45, 20, 5), Circle(m, 70, 40, 5),
               Slot(m, 20, 45, 40, 45, 8), Rectangle(m, 75, 5, 90, 15)};
    p.Diameters = {5, 22, 34, 40};
    plates.push_back(std::move(p));
  }
  {
    // Rounded corners, two holes 4 apart and a slanted slot.
    Plate p{"rounded"};
    MachineView& m = *p.View;
    p.Rings = {RingBuilder(m, 8, 0)
                   .Line(72, 0).Arc(72, 8, kPi / 2).Line(80, 42).Arc(72, 42, kPi / 2)
                   .Line(8, 50).Arc(8, 42, kPi / 2).Line(0, 8).Arc(8, 8, kPi / 2)
                   .Done(),
               Circle(m, 25, 25, 6), Circle(m, 41, 25, 6), Slot(m, 55, 10, 65, 38, 6)};
    p.Diameters = {3, 8, 18, 30};
    plates.push_back(std::move(p));
  }
  {
    // The top edge bitten by an arc, a hole under the bite.
    Plate p{"bitten"};
    MachineView& m = *p.View;
    p.Rings = {RingBuilder(m, 0, 0).Line(60, 0).Line(60, 30).Line(40, 30).Arc(30, 38, -2 * std::atan2(10.0, 8.0))
                   .Line(0, 30).Line(0, 0).Done(),
               Circle(m, 30, 15, 4), Rectangle(m, 5, 5, 15, 12)};
    p.Diameters = {4, 9, 20, 32};
    plates.push_back(std::move(p));
  }
  {
    // A disc with a ring of holes and a slot.
    Plate p{"disc"};
    MachineView& m = *p.View;
    p.Rings = {Circle(m, 0, 0, 40)};
    for (int i = 0; i < 6; ++i) p.Rings.push_back(Circle(m, 25 * std::cos(i * kPi / 3), 25 * std::sin(i * kPi / 3), 5));
    p.Rings.push_back(Slot(m, -8, 0, 8, 0, 6));
    p.Diameters = {6, 16, 25};
    plates.push_back(std::move(p));
  }
  {
    // A row of holes with webs of 2 and edges of 4.
    Plate p{"web"};
    MachineView& m = *p.View;
    p.Rings = {Rectangle(m, 0, 0, 74, 20)};
    for (int i = 0; i < 5; ++i) p.Rings.push_back(Circle(m, 9 + i * 14, 10, 6));
    p.Diameters = {3, 6, 8.5, 12};
    plates.push_back(std::move(p));
  }
  {
    // A single L: shrunk by the larger radius it is no region, and its width and area decide.
    Plate p{"L"};
    MachineView& m = *p.View;
    p.Rings = {RingBuilder(m, 0, 0).Line(40, 0).Line(40, 10).Line(10, 10).Line(10, 40).Line(0, 40).Line(0, 0).Done()};
    p.Diameters = {6, 30};
    plates.push_back(std::move(p));
  }
  return plates;
}

}  // namespace

TEST(AnalyzerAgainstShapely, PlatesWithHolesSlotsAndArcs) {
  std::vector<Plate> plates = Plates();
  std::ostringstream input;
  input.precision(12);
  std::size_t records = 0;
  for (Plate& plate : plates) {
    CMachineDrawingContainer& view = plate.View->view;
    ASSERT_EQ(view.FindFirstRegion(kLaser), plate.Rings[0].Item) << plate.Name;
    input << "P " << plate.Name << ' ' << plate.Rings.size();
    for (const Ring& ring : plate.Rings) {
      input << ' ' << ring.Dense.size();
      for (const T2DPoint& q : ring.Dense) input << ' ' << q.x << ' ' << q.y;
    }
    input << '\n';

    C2DAnalyzer analyzer;
    for (std::size_t i = 0; i < plate.Rings.size(); ++i) {
      for (std::size_t j = i + 1; j < plate.Rings.size(); ++j) {
        TPointPair pair;
        const float d = analyzer.GetMinDistanceBetweenRegions(plate.Rings[i].Item, plate.Rings[j].Item, &pair);
        input << "D " << plate.Name << ' ' << i << ' ' << j << ' ' << d << ' ' << pair.First.x << ' ' << pair.First.y
              << ' ' << pair.Second.x << ' ' << pair.Second.y << '\n';
        ++records;
      }
    }
    for (double diameter : plate.Diameters) {
      C2DAnalyzer fit;
      const bool none = fit.NoCircleFitsInRegion(diameter, &view, kLaser);
      input << "F " << plate.Name << ' ' << diameter << ' ' << none << ' ' << fit.LocationFound << ' ' << fit.Location.x
            << ' ' << fit.Location.y << '\n';
      ++records;
    }
    for (std::size_t i = 0; i < plate.Rings.size(); ++i) {
      const Ring& ring = plate.Rings[i];
      CERegion region;
      C2DAnalyzer::ConvertRegion(ring.Item, &region, &view, kLaser, C2DAnalyzer::kPolygonMode, false);
      input << "A " << plate.Name << ' ' << i << ' ' << ConvertedArea(region) << ' '
            << C2DAnalyzer::ConversionTolerance(ring.Item) << ' ' << ring.Arcs.size();
      for (const auto& [r, sweep] : ring.Arcs) input << ' ' << r << ' ' << sweep;
      input << '\n';
      ++records;
    }
  }
  const std::vector<std::string> verdicts = RunPythonChecker("analyzer_shapely_check.py", input.str());
  ASSERT_EQ(verdicts.size(), records) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}
