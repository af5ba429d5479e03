/*
 * Finds which stored 3D boxes may meet a given box, through a packed R-tree. The constructor files
 * finite boxes in the tree under their position as id and puts the ids of the rest in a list that
 * each query copies out whole. Stored and asked boxes get the same outward rounding, so a query
 * may report a near miss.
 */
#include "geometry/spatial_index_3d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

// Single precision: faces keep their boxes as floats, and half the memory keeps a large solid's
// tree in the caches. Boxes are rounded outwards, so no box shrinks.
using TPoint = bg::model::point<float, 3, bg::cs::cartesian>;
using TBox = bg::model::box<TPoint>;
using TValue = std::pair<TBox, int>;
using TTreeType = bgi::rtree<TValue, bgi::quadratic<16>>;

// 0.1 becomes the float 0.10000000149, which lies above it, so Down steps to the next float below,
// while Up keeps it.
float Down(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) > v ? std::nextafter(f, -FLT_MAX) : f;
}

float Up(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) < v ? std::nextafter(f, FLT_MAX) : f;
}

TBox ToBox(const TIndexBox3D& b) {
  return TBox(TPoint(Down(b.Min[0]), Down(b.Min[1]), Down(b.Min[2])), TPoint(Up(b.Max[0]), Up(b.Max[1]), Up(b.Max[2])));
}

}  // namespace

struct CSpatialIndex3D::TTree {
  TTreeType Tree;
  std::vector<int> Unbounded;

  TTree() = default;
  explicit TTree(std::vector<TValue>&& values) : Tree(values) {}
};

CSpatialIndex3D::CSpatialIndex3D() : tree_(std::make_unique<TTree>()) {}

CSpatialIndex3D::CSpatialIndex3D(const std::vector<TIndexBox3D>& boxes) {
  std::vector<TValue> values;
  values.reserve(boxes.size());
  std::vector<int> unbounded;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // IsFinite also turns away sides beyond FLT_MAX, so the casts to float in ToBox stay in range
    // here.
    if (boxes[i].IsFinite())
      values.emplace_back(ToBox(boxes[i]), static_cast<int>(i));
    else
      unbounded.push_back(static_cast<int>(i));
  }
  tree_ = std::make_unique<TTree>(std::move(values));
  tree_->Unbounded = std::move(unbounded);
}

CSpatialIndex3D::~CSpatialIndex3D() = default;
// Moving leaves the source with a null tree_: Size and QuerySorted need it assigned again first.
CSpatialIndex3D::CSpatialIndex3D(CSpatialIndex3D&&) noexcept = default;
CSpatialIndex3D& CSpatialIndex3D::operator=(CSpatialIndex3D&&) noexcept = default;

std::size_t CSpatialIndex3D::Size() const { return tree_->Tree.size() + tree_->Unbounded.size(); }

void CSpatialIndex3D::QuerySorted(const TIndexBox3D& box, std::vector<int>& ids) const {
  ids.clear();
  ids.insert(ids.end(), tree_->Unbounded.begin(), tree_->Unbounded.end());
  tree_->Tree.query(bgi::intersects(ToBox(box)),
                    boost::make_function_output_iterator([&](const TValue& v) { ids.push_back(v.second); }));
  // The tree gives its hits in no set order, and the unbounded ids were put in front.
  std::sort(ids.begin(), ids.end());
}
