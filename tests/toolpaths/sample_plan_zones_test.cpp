// The zones of the sample milled design's plan, pinned: every zone of every planned line, for the
// 8-tool changer and the manual machine, at 1 and 10 copies of the design's features, dumped
// exactly (support/sample_plan.h) and compared with the digests in
// tests/data/sample_plan_zone_digests.txt, so that work on the planner's speed cannot change a
// single zone unnoticed. A planner change that means to change the plan writes the file again:
// run the test with TESS_WRITE_SAMPLE_PLAN_DIGESTS=1 in its environment and review the diff.
// The plan through the spatial indexes is also compared, line by line, with the plan made by the
// plain scans they replaced, and the plan that draws clearings again for moved copies of a pocket
// with the plan that builds every one of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/opposite_views.h"
#include "geometry/spatial_index.h"
#include "toolpaths/support/sample_plan.h"
#include "toolpaths/volume_toolpath.h"

namespace {

std::string DigestFile() {
  std::string path = TESS_SOURCE_DIR;
  path.append("/tests/data/sample_plan_zone_digests.txt");
  return path;
}

// FNV-1a, 64 bits: the same text gives the same digest on every build.
std::string Digest(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether two numbers of a dump are the same but for the last bits of a coordinate (1e-9) or of a
// length summed from many moves (1e-9 of its size).
bool Near(double a, double b) { return a == b || std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); }

// How two dump lines differ beyond the last bits of their numbers (empty: they do not). Words
// read as hexadecimal floating point are compared as numbers, the rest as text; a record's bytes
// ("B") may differ only inside doubles that are near.
std::string FarApart(const std::string& a, const std::string& b) {
  if (a == b) return {};
  if (a.rfind("B ", 0) == 0 && b.rfind("B ", 0) == 0) {
    if (a.size() != b.size()) return "records of other lengths";
    std::vector<unsigned char> x, y;
    for (std::size_t i = 2; i + 1 < a.size(); i += 2) {
      x.push_back(static_cast<unsigned char>(std::stoi(a.substr(i, 2), nullptr, 16)));
      y.push_back(static_cast<unsigned char>(std::stoi(b.substr(i, 2), nullptr, 16)));
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (x[i] == y[i]) continue;
      // The double the differing byte belongs to: one of the eight that hold it.
      bool near = false;
      for (std::size_t s = i >= 7 ? i - 7 : 0; s <= i && s + 8 <= x.size() && !near; ++s) {
        double u = 0, v = 0;
        std::memcpy(&u, &x[s], 8);
        std::memcpy(&v, &y[s], 8);
        if (std::isfinite(u) && std::isfinite(v) && std::fabs(u) > 1e-6 && Near(u, v)) {
          near = true;
          i = s + 7;
        }
      }
      if (!near) return "record byte " + std::to_string(i);
    }
    return {};
  }
  std::istringstream left(a), right(b);
  std::string u, v;
  while (left >> u) {
    if (!(right >> v)) return "fewer words";
    if (u == v) continue;
    if (u.find("0x") == std::string::npos || v.find("0x") == std::string::npos ||
        !Near(std::strtod(u.c_str(), nullptr), std::strtod(v.c_str(), nullptr)))
      return "'" + u + "' against '" + v + "'";
  }
  return right >> v ? "more words" : "";
}

class SamplePlanZones : public ::testing::Test {
protected:
  SamplePlanZones() { sample_plan::InstallSamplePlanning(); }

private:
  sample_plan::ScopedMillPlanning planning_;
};

TEST_F(SamplePlanZones, ThePlansOfOneAndTenCopiesDumpAsPinned) {
  // "copies machine" -> "zone-lines digest"
  std::map<std::string, std::string> pinned;
  {
    std::ifstream in(DigestFile());
    for (std::string key1, key2, zones, digest; in >> key1 >> key2 >> zones >> digest;)
      pinned[key1 + ' ' + key2] = zones + ' ' + digest;
  }
  std::map<std::string, std::string> made;
  for (const int copies : {1, 10}) {
    sample_plan::TSampleDesign sample(copies);
    for (const bool manual : {false, true}) {
      const std::string key = std::to_string(copies) + (manual ? " manual" : " changer");
      SCOPED_TRACE(key);
      EXPECT_TRUE(sample.Plan(manual)) << "the sample's plan reported an error";
      const std::string dump = sample_plan::DumpZones(sample.Design);
      int zones = 0;
      for (const std::string& line : Lines(dump)) zones += line.rfind("Z ", 0) == 0 ? 1 : 0;
      EXPECT_GT(zones, 100 * copies);
      made[key] = std::to_string(zones) + ' ' + Digest(dump);
      if (std::getenv("TESS_WRITE_SAMPLE_PLAN_DIGESTS") == nullptr) {
        EXPECT_EQ(made[key], pinned[key]) << "the plan's zones changed; the dump's first lines:\n"
                                          << dump.substr(0, 2000);
      }
    }
  }
  if (std::getenv("TESS_WRITE_SAMPLE_PLAN_DIGESTS") != nullptr) {
    std::ofstream out(DigestFile());
    out << "# copies machine zones digest (tests/toolpaths/sample_plan_zones_test.cpp writes it)\n";
    for (const auto& [key, value] : made) out << key << ' ' << value << '\n';
  }
}

// The indexed searches must answer as the plain scans do, here over a whole real plan: any line
// whose zones differ is shown.
TEST_F(SamplePlanZones, TheIndexedPlanIsThePlainScansPlan) {
  for (const bool manual : {false, true}) {
    SCOPED_TRACE(manual ? "manual" : "changer");
    sample_plan::TSampleDesign sample(2);
    EXPECT_TRUE(sample.Plan(manual));
    const std::vector<std::string> indexed = Lines(sample_plan::DumpZones(sample.Design));
    std::vector<std::string> plain;
    {
      CPlainScans scans;
      EXPECT_TRUE(sample.Plan(manual));
      plain = Lines(sample_plan::DumpZones(sample.Design));
    }
    ASSERT_EQ(indexed.size(), plain.size());
    int differing = 0;
    for (std::size_t i = 0; i < indexed.size() && differing < 5; ++i)
      if (indexed[i] != plain[i]) {
        ++differing;
        ADD_FAILURE() << "line " << i << "\nindexed: " << indexed[i] << "\nplain:   " << plain[i];
      }
  }
}

// A clearing drawn again for a moved copy of a pocket is the copy's own build but for the last bits
// of its places: compared move by move with that build at every reuse, and the whole plans, zone
// by zone, with the plans that build every clearing.
TEST_F(SamplePlanZones, ClearingsDrawnAgainForMovedPocketsAreTheirOwnBuilds) {
  for (const int copies : {1, 10}) {
    sample_plan::TSampleDesign sample(copies);
    for (const bool manual : {false, true}) {
      SCOPED_TRACE(std::to_string(copies) + (manual ? " manual" : " changer"));
      {
        CMovedClearingCheck compare(CMovedClearingCheck::kCompare);
        EXPECT_TRUE(sample.Plan(manual));
        EXPECT_GT(compare.Compared, 10 * copies) << "the sample's small pockets are copies of each other";
        for (const std::string& difference : compare.Differences) ADD_FAILURE() << difference;
      }
      std::vector<std::string> built;
      {
        CMovedClearingCheck fresh(CMovedClearingCheck::kFresh);
        EXPECT_TRUE(sample.Plan(manual));
        built = Lines(sample_plan::DumpZones(sample.Design));
      }
      EXPECT_TRUE(sample.Plan(manual));
      const std::vector<std::string> reused = Lines(sample_plan::DumpZones(sample.Design));
      ASSERT_EQ(reused.size(), built.size());
      int differing = 0;
      for (std::size_t i = 0; i < reused.size() && differing < 5; ++i)
        if (const std::string apart = FarApart(reused[i], built[i]); !apart.empty()) {
          ++differing;
          ADD_FAILURE() << "line " << i << ": " << apart << "\nreused: " << reused[i].substr(0, 300)
                        << "\nbuilt:  " << built[i].substr(0, 300);
        }
    }
  }
}

// The through questions copy the regions into the opposite view without their lines' settings;
// over every line of the sample, before its plan and with its zones, at 1 and 10 copies, each
// answer must be the one whole copies give, to the last bit of the height.
TEST_F(SamplePlanZones, ThroughAnswersOfCopiesWithoutSettingsAreThoseOfWholeCopies) {
  for (const int copies : {1, 10}) {
    sample_plan::TSampleDesign sample(copies);
    for (const bool planned : {false, true}) {
      SCOPED_TRACE(std::to_string(copies) + (planned ? " planned" : " unplanned"));
      if (planned) {
        EXPECT_TRUE(sample.Plan(false));
      }
      CMachineDrawingContainer& top = *sample.Top;
      std::vector<CDrawingPrim*> items;
      for (int i = 0, n = top.GetTopLevelItemCount(true); i < n; ++i) items.push_back(top.GetTopLevelItem(i));
      int through = 0, differing = 0;
      for (std::size_t i = 0; i < items.size() && differing < 5; ++i) {
        double light = -1.0, whole = -1.0;
        const bool lightThrough = ComputeThroughHeight(top, items[i], light);
        const bool lightOpposite = ComputeOppositeThrough(top, items[i]);
        bool wholeThrough = false, wholeOpposite = false;
        {
          CWholeQueryCopies reference;
          wholeThrough = ComputeThroughHeight(top, items[i], whole);
          wholeOpposite = ComputeOppositeThrough(top, items[i]);
        }
        through += lightThrough ? 1 : 0;
        if (lightThrough != wholeThrough || lightOpposite != wholeOpposite ||
            std::memcmp(&light, &whole, sizeof light) != 0) {
          ++differing;
          ADD_FAILURE() << "line " << i << ": " << lightThrough << lightOpposite << ' ' << light << " against "
                        << wholeThrough << wholeOpposite << ' ' << whole;
        }
      }
      EXPECT_GT(through, 10 * copies) << "the sample's holes and pockets are asked";
    }
  }
}

}  // namespace
