// Damaged polygon records: a valid record with a hole-free outline is cut short, overwritten
// byte by byte and given absurd counts. Each variant is read or refused with EReadError, a
// refused one leaves the polygon as it was, and a read one stands the usual questions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/streams.h"
#include "geometry/polygon.h"

namespace {

std::vector<std::uint8_t> StarRecord() {
  std::vector<std::uint8_t> out;
  const std::int32_t n = 40;
  const auto put = [&](const void* p, std::size_t k) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + k);
  };
  put(&n, 4);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n, r = (i % 2) != 0 ? 5.0 : 12.0;
    const float x = static_cast<float>(r * std::cos(a)), y = static_cast<float>(r * std::sin(a));
    put(&x, 4);
    put(&y, 4);
  }
  out.push_back(1);
  const double placement[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, -3, 2, 1};
  put(placement, sizeof placement);
  return out;
}

}  // namespace

TEST(CorruptPolygonRecord, EveryVariantLoadsOrIsRefused) {
  const std::vector<std::uint8_t> good = StarRecord();
  std::vector<std::vector<std::uint8_t>> variants;
  for (std::size_t n = 0; n < good.size(); ++n) variants.emplace_back(good.begin(), good.begin() + n);
  std::mt19937 rng(31337u);
  for (int i = 0; i < 600; ++i) {
    auto b = good;
    for (int k = 0; k < 1 + static_cast<int>(rng() % 3); ++k) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    variants.push_back(std::move(b));
  }
  const std::int32_t huge[] = {INT32_MAX, INT32_MIN, -1, 0x10000000, 268435440, 41, 39, 0};
  for (std::int32_t v : huge) {
    auto b = good;
    std::memcpy(b.data(), &v, 4);
    variants.push_back(std::move(b));
  }
  int loaded = 0;
  for (const auto& bytes : variants) {
    CPolygon polygon;
    polygon.InsertPoint(0, 0, 0);
    polygon.InsertPoint(1, 0, 1);
    polygon.InsertPoint(0, 1, 2);
    TMemoryStream in(bytes);
    try {
      polygon.LoadFromStream(in);
      ++loaded;
      polygon.UpdateProperties();
      polygon.RefreshBounds();
      T2DCoordDef lo{}, hi{};
      polygon.GetBounds(lo, hi);
      bool touch = false;
      polygon.ContainsPoint(0.5f, 0.5f, touch, true);
      polygon.IsSelfIntersecting();
      CPolygon copy(polygon);
      EXPECT_EQ(copy.PointCount, polygon.PointCount);
    } catch (const EReadError&) {
      ASSERT_EQ(polygon.PointCount, 3);
      EXPECT_EQ(polygon.Points[2].y, 1.0f);
    }
  }
  EXPECT_GT(loaded, 100);
}
