// The zones of the sample milled design's plan, pinned: every zone of every planned line, for the
// 8-tool changer and the manual machine, at 1 and 10 copies of the design's features, dumped
// exactly (support/sample_plan.h) and compared with the digests in
// tests/data/sample_plan_zone_digests.txt, so that work on the planner's speed cannot change a
// single zone unnoticed. A planner change that means to change the plan writes the file again:
// run the test with TESS_WRITE_SAMPLE_PLAN_DIGESTS=1 in its environment and review the diff.
// The plan through the spatial indexes is also compared, line by line, with the plan made by the
// plain scans they replaced.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/spatial_index.h"
#include "toolpaths/support/sample_plan.h"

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

class SamplePlanZones : public ::testing::Test {
protected:
  SamplePlanZones() {
    previousBuilders_ = SetZoneToolpathBuilders(ToolpathZoneBuilders());
    previousMeasurer_ = SetZoneToolpathMeasurer(MeasureZoneToolpath);
    previousSteps_ = GetMillPlanningSteps();
    sample_plan::InstallSamplePlanning();
  }
  ~SamplePlanZones() override {
    SetMillPlanningSteps(previousSteps_);
    SetZoneToolpathMeasurer(previousMeasurer_);
    SetZoneToolpathBuilders(previousBuilders_);
  }

private:
  TZoneToolpathBuilders previousBuilders_;
  TZoneToolpathMeasurer previousMeasurer_;
  TMillPlanningSteps previousSteps_;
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

}  // namespace
