// The Voronoi diagram and the thickness of toothed outlines of 1,000 and 10,000 points (200 and
// 2,000 straights of five segments each, every second corner concave), beside Boost.Polygon's
// segment Voronoi diagram of the same outline (its points scaled to whole micrometres). The
// goal: the thickness, diagram included, within twice Boost's time.
#include <benchmark/benchmark.h>

#include <boost/polygon/point_data.hpp>
#include <boost/polygon/segment_data.hpp>
#include <boost/polygon/voronoi.hpp>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/group.h"
#include "drawing/straight.h"
#include "geometry/polygon.h"
#include "regions/region_thickness.h"
#include "regions/voronoi.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A star of `corners` straights about the origin: outer corners on radius 100, inner ones on
// radius 92, so the teeth are some 8 deep and the inner corners concave.
class ToothedOutline {
public:
  explicit ToothedOutline(int corners) {
    auto at = [&](int i) {
      const double r = i % 2 ? 92.0 : 100.0, a = 2 * kPi * i / corners;
      return T2DPoint{r * std::cos(a), r * std::sin(a)};
    };
    group_ = std::make_unique<CGroup>(2000000, false, nullptr);
    for (int i = 0; i < corners; ++i) {
      const T2DPoint a = at(i), b = at(i + 1);
      auto line = std::make_unique<CStraight>(nullptr, -1);
      line->PositionX = a.x;
      line->PositionY = a.y;
      line->SetEndPoint(b.x, b.y);
      group_->InsertObj(line.get());
      lines_.push_back(std::move(line));
    }
    ConvertRegionToPolygon(group_.get(), points_, nullptr, polygon_);
  }
  ~ToothedOutline() { group_.reset(); }  // the group lets go of its lines before they go

  CGroup* Group() const { return group_.get(); }
  const CPolygon& Polygon() const { return polygon_; }
  const std::vector<const T2DCoordDef*>& Points() const { return points_; }

private:
  std::vector<std::unique_ptr<CStraight>> lines_;
  std::unique_ptr<CGroup> group_;
  CPolygon polygon_;
  std::vector<const T2DCoordDef*> points_;
};

// 1,000 or 10,000 outline points.
int CornersFor(int points) { return points / 5; }

void BM_VoronoiDiagram(benchmark::State& state) {
  const ToothedOutline outline(CornersFor(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    CVoronoiDiagram diagram;
    CVoronoiDiagramCreator creator;
    creator.Build(outline.Points(), &diagram, -100, -100, 100, 100);
    benchmark::DoNotOptimize(diagram.Vertices.size());
  }
  state.counters["points"] = static_cast<double>(outline.Points().size());
}
BENCHMARK(BM_VoronoiDiagram)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RegionThickness(benchmark::State& state) {
  const ToothedOutline outline(CornersFor(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(CalcRegionThickness(outline.Group()));
}
BENCHMARK(BM_RegionThickness)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BoostSegmentVoronoi(benchmark::State& state) {
  using Point = boost::polygon::point_data<int>;
  using Segment = boost::polygon::segment_data<int>;
  const ToothedOutline outline(CornersFor(static_cast<int>(state.range(0))));
  const CPolygon& polygon = outline.Polygon();
  std::vector<Point> scaled;
  for (std::int32_t i = 0; i < polygon.PointCount; ++i)
    scaled.emplace_back(static_cast<int>(std::lround(polygon.Points[i].x * 1000.0)),
                        static_cast<int>(std::lround(polygon.Points[i].y * 1000.0)));
  std::vector<Segment> segments;
  for (std::size_t i = 0; i < scaled.size(); ++i) segments.emplace_back(scaled[i], scaled[(i + 1) % scaled.size()]);
  for (auto _ : state) {
    boost::polygon::voronoi_diagram<double> diagram;
    boost::polygon::construct_voronoi(segments.begin(), segments.end(), &diagram);
    benchmark::DoNotOptimize(diagram.num_vertices());
  }
  state.counters["points"] = static_cast<double>(scaled.size());
}
BENCHMARK(BM_BoostSegmentVoronoi)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
