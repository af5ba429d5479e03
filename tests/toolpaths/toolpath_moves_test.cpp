// Nearer, the builders' test of which of two points lies nearer a third: it must give the answer
// the comparison of the two hypots gives, to the last bit, wherever the squares leave it close.
#include "toolpaths/toolpath_moves.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

bool ByHypot(const T2DPoint& a, const T2DPoint& b, const T2DPoint& from) {
  return std::hypot(a.x - from.x, a.y - from.y) < std::hypot(b.x - from.x, b.y - from.y);
}

TEST(Nearer, AnswersAsTheHypotsDoAtZeroTiesAndTheEdgesOfTheDoubles) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct TCase {
    const char* Name;
    T2DPoint A, B, From;
  };
  const TCase cases[] = {
      {"a on the point", {1, 2}, {4, 6}, {1, 2}},
      {"b on the point", {4, 6}, {1, 2}, {1, 2}},
      {"both on the point", {1, 2}, {1, 2}, {1, 2}},
      {"negative zero offsets", {-0.0, 0.0}, {0.0, -0.0}, {0, 0}},
      {"equal distances", {3, 4}, {-4, 3}, {0, 0}},
      {"one ulp nearer", {std::nextafter(5.0, 0.0), 0}, {5, 0}, {0, 0}},
      {"one ulp farther", {std::nextafter(5.0, 10.0), 0}, {5, 0}, {0, 0}},
      {"a below the squares' underflow", {1e-200, 0}, {2e-200, 0}, {0, 0}},
      {"b the least double off", {0, 0}, {tiny, 0}, {0, 0}},
      {"a the least double off", {tiny, 0}, {0, 0}, {0, 0}},
      {"beyond the squares' overflow", {1e200, 1e200}, {2e200, 0}, {0, 0}},
      {"a infinite", {inf, 0}, {1, 0}, {0, 0}},
      {"b infinite", {1, 0}, {0, inf}, {0, 0}},
      {"a on the point, b infinite", {0, 0}, {inf, 0}, {0, 0}},
      {"a not a number", {nan, 0}, {1, 0}, {0, 0}},
      {"a on the point, b not a number", {0, 0}, {nan, 1}, {0, 0}},
      {"a on the point, b infinite and not a number", {0, 0}, {inf, nan}, {0, 0}},
      {"far from the origin", {1e6 + 0.5, 1e6}, {1e6, 1e6 + 0.5000001}, {1e6, 1e6}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Nearer(c.A, c.B, c.From), ByHypot(c.A, c.B, c.From)) << c.Name;
}

TEST(Nearer, AnswersAsTheHypotsDoForPointsAFewUlpsApartInDistance) {
  // Points about one place at distances that differ by a few units in the last place, and by
  // many: every such pair either way round.
  std::mt19937_64 random(20261216);
  std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
  std::uniform_real_distribution<double> scale(-12.0, 6.0);
  std::uniform_int_distribution<int> ulps(-4, 4);
  int disagreements = 0;
  for (int i = 0; i < 200000; ++i) {
    const T2DPoint from{std::ldexp(angle(random), 3), -std::ldexp(angle(random), 2)};
    const double r = std::pow(10.0, scale(random));
    double s = r;
    for (int k = ulps(random); k != 0; k += k > 0 ? -1 : 1) s = std::nextafter(s, k > 0 ? DBL_MAX : 0.0);
    if (i % 4 == 0) s = r * (1 + 1e-9 * ulps(random));
    const double ta = angle(random), tb = angle(random);
    const T2DPoint a{from.x + r * std::cos(ta), from.y + r * std::sin(ta)};
    const T2DPoint b{from.x + s * std::cos(tb), from.y + s * std::sin(tb)};
    if (Nearer(a, b, from) != ByHypot(a, b, from)) ++disagreements;
    if (Nearer(b, a, from) != ByHypot(b, a, from)) ++disagreements;
  }
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
