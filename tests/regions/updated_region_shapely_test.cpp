// Updated outlines of pockets that share sides with the outline around them, checked against
// shapely: the pocket with those sides moved out by 1.3 d, then buffer(-d) and buffer(d) with
// round joins, in area and Hausdorff distance.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "regions/updated_region.h"
#include "support/python_checker.h"

namespace {

struct TPocketCase {
  const char* Name;
  std::vector<T2DPoint> Wall;    // the outline around the pocket
  std::vector<T2DPoint> Pocket;
  // The pocket as the checker sees it, counter-clockwise (empty: the pocket itself), and which
  // of its edges (from vertex i to vertex i + 1) lie along the wall.
  std::vector<T2DPoint> Model;
  std::vector<int> Shared;
  std::vector<double> Distances;
};

const std::vector<T2DPoint> kBox{{0, 0}, {100, 0}, {100, 50}, {0, 50}};
const std::vector<T2DPoint> kWideBox{{-50, 0}, {50, 0}, {50, 50}, {-50, 50}};

CGroup* Polygon(CMachineDrawingContainer& view, const std::vector<T2DPoint>& p) {
  std::vector<CGraphic*> lines;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const T2DPoint& a = p[i];
    const T2DPoint& b = p[(i + 1) % p.size()];
    lines.push_back(view.AddStraightForMachine(1, true, a.x, a.y, b.x, b.y));
  }
  return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
}

// A line as points: arcs in chords of sagitta 1e-5.
std::vector<T2DPoint> Points(CGraphic* line) {
  if (auto* arc = dynamic_cast<CArc*>(line)) {
    const double r = arc->Radius, sweep = arc->GetDeltaAngle();
    const double step = 2 * std::acos(1 - 1e-5 / r);
    const int n = std::max(1, static_cast<int>(std::ceil(sweep / step)));
    std::vector<T2DPoint> points;
    for (int k = 0; k <= n; ++k) {
      const double a = arc->GetStartAngle() + sweep * k / n;
      points.push_back({arc->PositionX + r * std::cos(a), arc->PositionY + r * std::sin(a)});
    }
    return points;
  }
  return {CGraphic::GetEndPoint(line, 0), CGraphic::GetEndPoint(line, 1)};
}


TEST(UpdatedRegionAgainstShapely, PocketsWithWallSidesMatchMovedSidesOpenedByTheTool) {
  RegisterDrawingClasses();
  SetUpdatedRegionBuilder(BuildUpdatedRegionOutline);
  const std::vector<TPocketCase> cases = {
      {"side", kBox, {{0, 10}, {30, 10}, {30, 30}, {0, 30}}, {}, {3}, {0.5, 2}},
      {"corner", kBox, {{0, 0}, {30, 0}, {30, 20}, {0, 20}}, {}, {0, 3}, {1.5}},
      {"ell", kBox, {{0, 10}, {30, 10}, {30, 20}, {12, 20}, {12, 40}, {0, 40}}, {}, {5}, {1, 2.5}},
      {"widening", kWideBox, {{-10, 0}, {10, 0}, {14, 8}, {-14, 8}}, {}, {0}, {1, 2}},
      // The same lines drawn the other way round: the outline's walk starts on the wall side,
      // whose trajectory piece is cut back at both ends.
      {"widening_reversed",
       kWideBox,
       {{10, 0}, {-10, 0}, {-14, 8}, {14, 8}},
       {{-10, 0}, {10, 0}, {14, 8}, {-14, 8}},
       {0},
       {1}},
      {"narrowing", kWideBox, {{-10, 0}, {10, 0}, {6, 8}, {-6, 8}}, {}, {0}, {1.5}},
      // The wall steps away halfway along the pocket's side: only its lower half moves out.
      {"step",
       {{0, 0}, {100, 0}, {100, 50}, {-5, 50}, {-5, 20}, {0, 20}},
       {{0, 10}, {30, 10}, {30, 30}, {0, 30}},
       {{0, 10}, {30, 10}, {30, 30}, {0, 30}, {0, 20}},
       {4},
       {1.2}},
  };
  std::ostringstream input;
  input.precision(17);
  int records = 0;
  for (const TPocketCase& c : cases) {
    for (const double d : c.Distances) {
      CMachineDrawingContainer view(nullptr);
      CGroup* wall = Polygon(view, c.Wall);
      CGroup* pocket = Polygon(view, c.Pocket);
      TListT<CDrawingPrim> bounding(false, true);
      bounding.Add(wall);
      CGroup* result = view.BuildUpdatedRegion(pocket, &bounding, d);
      const std::string id = std::string(c.Name) + "_" + std::to_string(d);
      ASSERT_NE(result, nullptr) << id;
      const std::vector<T2DPoint>& model = c.Model.empty() ? c.Pocket : c.Model;
      input << "P " << id << ' ' << d << ' ' << model.size();
      for (std::size_t i = 0; i < model.size(); ++i) {
        const bool shared = std::find(c.Shared.begin(), c.Shared.end(), static_cast<int>(i)) != c.Shared.end();
        input << ' ' << model[i].x << ' ' << model[i].y << ' ' << (shared ? 1 : 0);
      }
      input << '\n';
      for (int i = 0; i < result->GetItemsCount(); ++i) {
        const std::vector<T2DPoint> points = Points(static_cast<CGraphic*>(result->GetItem(i)));
        input << "L " << id << ' ' << points.size();
        for (const T2DPoint& p : points) input << ' ' << p.x << ' ' << p.y;
        input << '\n';
      }
      input << "E " << id << '\n';
      ++records;
    }
  }
  SetUpdatedRegionBuilder(nullptr);
  const std::vector<std::string> verdicts = RunPythonChecker("updated_region_shapely_check.py", input.str());
  ASSERT_EQ(static_cast<int>(verdicts.size()), records) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

}  // namespace
