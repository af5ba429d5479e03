// Offsets of generated outlines in bulk, against shapely's round buffer: stars, combs, slots and
// U shapes, and random polygons with arcs (support/generated_outlines.h), each at ten
// distances. Every offset must end and resolve, and its loops must be shapely's parts: as many,
// simple, counter-clockwise, at the distance from the source, of the same area
// (offset_outlines_check.py).
//
// The set holds 1,000 outlines; this test takes every tenth of them (and the ones that once
// failed), so that it stays quick.
// TESS_OFFSET_OUTLINE_STEP=1 in the environment takes them all (tools/check-offset-outlines);
// TESS_OFFSET_OUTLINE_ONLY="655 787" takes only those.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/generated_outlines.h"
#include "support/outline_records.h"
#include "support/python_checker.h"

namespace {

constexpr int kOutlines = 1000;

int Step() {
  const char* step = std::getenv("TESS_OFFSET_OUTLINE_STEP");
  const int n = step != nullptr ? std::atoi(step) : 0;
  return n > 0 ? n : 10;
}

TEST(OffsetOutlines, GeneratorIsSeeded) {
  // The same number, the same outline.
  for (const int index : {0, 1, 2, 3, 6, 999}) {
    const TGeneratedOutline a = GenerateOutline(index), b = GenerateOutline(index);
    ASSERT_TRUE(a.Region) << index;
    ASSERT_EQ(a.Name, b.Name);
    const std::vector<CEPoint> pa = DensifyOutline(*a.Region), pb = DensifyOutline(*b.Region);
    ASSERT_EQ(pa.size(), pb.size()) << a.Name;
    for (std::size_t i = 0; i < pa.size(); ++i) {
      EXPECT_EQ(pa[i].x, pb[i].x) << a.Name;
      EXPECT_EQ(pa[i].y, pb[i].y) << a.Name;
    }
    EXPECT_EQ(a.Distances, b.Distances);
  }
}

TEST(OffsetOutlines, LoopsMatchShapelysRoundBuffers) {
  std::ostringstream input;
  input.precision(17);
  int records = 0;
  // Beside the sample, outlines that once went wrong: comb 489 at 2.5 times its narrowest gap
  // (a straight 0.007 long took a point beside it for one on it, and its cutting never ended);
  // polygons 655 and 787, whose copies of an arc and a straight part at their corner and cross
  // again farther on (trimmed at that crossing, the joint about the corner was lost); polygon
  // 823, where GEOS's buffer leaves out a stretch that lies 12.9 inside the outline; polygons
  // 591 and 891, whose nearly tangent corners cross right at the corner (a slightly wrong turn
  // would part them by a loop round the corner).
  std::vector<int> indices;
  if (const char* only = std::getenv("TESS_OFFSET_OUTLINE_ONLY")) {
    std::istringstream list(only);
    for (int index; list >> index;) indices.push_back(index);
  } else {
    for (int index = 0; index < kOutlines; index += Step()) indices.push_back(index);
  }
  if (!std::getenv("TESS_OFFSET_OUTLINE_ONLY"))
    for (const int index : {489, 591, 655, 787, 823, 891})
      if (index % Step() != 0) indices.push_back(index);
  for (const int index : indices) {
    const TGeneratedOutline outline = GenerateOutline(index);
    ASSERT_TRUE(outline.Region) << "no valid outline drawn for " << outline.Name;
    ASSERT_EQ(outline.Distances.size(), 10u);
    WriteOutlineRecord(input, outline.Name, DensifyOutline(*outline.Region));
    for (const double d : outline.Distances) {
      std::ostringstream id;
      id << outline.Name << '_' << d;
      std::unique_ptr<CERegion> result;
      try {
        result = outline.Region->Offset(d);
      } catch (const ERegionOffsetError&) {
        ADD_FAILURE() << id.str() << ": the crossings were not resolved";
        continue;
      }
      std::vector<std::string> names;
      for (CERegion* loop = result.get(); loop; loop = loop->Next.get()) {
        // An outline that vanished may leave its raw chain, which is never a valid region; the
        // callers keep only valid ones.
        if (!loop->IsNotEmpty() || !loop->IsValid()) continue;
        names.push_back(id.str() + "_" + std::to_string(names.size()));
        WriteOutlineRecord(input, names.back(), DensifyOutline(*loop));
      }
      input << "B " << id.str() << ' ' << outline.Name << ' ' << d << ' ' << names.size();
      for (const std::string& n : names) input << ' ' << n;
      input << '\n';
      ++records;
    }
  }
  const std::vector<std::string> verdicts = RunPythonChecker("offset_outlines_check.py", input.str());
  ASSERT_EQ(static_cast<int>(verdicts.size()), records) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

}  // namespace
