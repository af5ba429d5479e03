// The plan search against python3's enumeration of every route (plan_search_check.py, which
// reads the sample price file's shipping tables itself) over the small worlds of
// tests/jobs/plan_search/: the two written by hand and a fixed sample of the generated ones
// (tools/plan-search-fixtures). The environment variable TESS_PLAN_SEARCH_FIXTURES names other
// fixtures (comma-separated file names) or "all"; tools/check-plan-search runs them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "jobs/support/search_fixture.h"
#include "jobs/part.h"
#include "machines/fabrication_machine.h"

namespace {

using namespace works_test;

const std::string kFolder = TESS_SOURCE_DIR "/tests/jobs/plan_search/";

// A world as plan_search_check.py describes it.
struct TPlanSearchFixture {
  std::vector<std::int32_t> Machines;  // MTIs
  std::int32_t Finishing = 0;
  std::int32_t Main = 0;
  std::vector<std::int32_t> Methods;
  std::int32_t Plans = 10;
  std::int32_t Required = -1;
  std::map<std::uint8_t, double> Weights;
  std::vector<TSearchFab> Fabs;
  std::vector<TSearchMachine> FabMachines;
  std::vector<std::pair<std::int32_t, std::int32_t>> Offers;
  std::map<AnsiString, TFigures> Figures;
  std::map<std::int32_t, TFigures> Legs;
  double SourceFactor = 0.0, DestinationFactor = 0.0;
  std::vector<std::vector<AnsiString>> Steps;
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ';')) fields.push_back(field);
  return fields;
}

TPlanSearchFixture ReadFixture(const std::string& path) {
  TPlanSearchFixture f;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> v = Fields(line);
    const std::string& key = v[0];
    auto number = [&](std::size_t i) { return std::stoi(v.at(i)); };
    auto real = [&](std::size_t i) { return std::stod(v.at(i)); };
    if (key == "machines") {
      for (std::size_t i = 1; i < v.size(); ++i) f.Machines.push_back(number(i));
    } else if (key == "finishing") {
      f.Finishing = number(1);
    } else if (key == "main") {
      f.Main = number(1);
    } else if (key == "methods") {
      for (std::size_t i = 1; i < v.size(); ++i) f.Methods.push_back(number(i));
    } else if (key == "plans") {
      f.Plans = number(1);
    } else if (key == "required") {
      f.Required = number(1);
    } else if (key == "weight") {
      f.Weights[static_cast<std::uint8_t>(number(1))] = real(2);
    } else if (key == "fab") {
      f.Fabs.push_back({number(1), number(2), v.at(3), v.at(4), number(5)});
    } else if (key == "machine") {
      f.FabMachines.push_back({number(1), number(2), number(3)});
      f.Figures[v.at(1)] = {real(4), number(5)};
    } else if (key == "offer") {
      f.Offers.push_back({number(1), number(2)});
      f.Figures["F" + v.at(1) + "/" + v.at(2)] = {real(3), number(4)};
    } else if (key == "hub") {
      f.Figures["-1"] = {real(1), number(2)};
    } else if (key == "leg") {
      f.Legs[number(1)] = {real(2), number(3)};
    } else if (key == "legfactors") {
      f.SourceFactor = real(1);
      f.DestinationFactor = real(2);
    } else if (key == "step") {
      f.Steps.emplace_back(v.begin() + 1, v.end());
    } else {
      ADD_FAILURE() << path << ": " << line;
    }
  }
  return f;
}

std::uint8_t KindOfMTI(std::int32_t mti) {
  switch (mti) {
    case 8: return mtLaserCutter;
    case 1: return mtMill;
    case 10: return mtBending;
  }
  ADD_FAILURE() << "no machine kind for MTI " << mti;
  return mtLaserCutter;
}

// The fixture's world with the search tests' plain pricing, made outside a test of its own.
class FixtureWorld : public SearchTest {
public:
  explicit FixtureWorld(const TPlanSearchFixture& f) : SearchTest(f.Fabs, f.FabMachines, f.Offers), fixture_(f) {
    RecordFigures = f.Figures;
    LegBase = f.Legs;
    SourceFactor = f.SourceFactor;
    DestinationFactor = f.DestinationFactor;
    Methods = f.Methods;
    for (auto [mti, pounds] : f.Weights) Objects.ByMTI[mti].PartObjects = SearchWeighing(pounds);
  }
  void TestBody() override {}

  // The plans offered, one line each as the check prints them.
  std::string Search() {
    Chooser();
    std::vector<std::uint8_t> kinds;
    for (std::int32_t mti : fixture_.Machines) kinds.push_back(KindOfMTI(mti));
    UseMachines(kinds);
    if (fixture_.Finishing != 0) Part().GetProcesses().AddFinishingProcess(fixture_.Finishing);
    CFabricationMachine* main = Part().GetMainFabricationMachine();
    EXPECT_TRUE(main != nullptr && main->GetMTI() == fixture_.Main) << "the fixture's main machine";
    Records().BuildSFRRTs();
    AddSteps(fixture_.Steps);
    const auto plans = Chooser().ChooseBestPlans(fixture_.Plans, fixture_.Required != -1 ? &fixture_.Required : nullptr);
    std::string text;
    for (const auto& plan : plans) {
      char figures[64];
      std::snprintf(figures, sizeof figures, "%d %.4f ", plan->OrderCost.DeliveryTime, plan->OrderCost.GrandTotal);
      text += figures;
      for (std::int32_t i = 0; i < plan->GetSFRsCount(); ++i) text += (i ? "," : "") + plan->GetSFR(i)->GetMachineText();
      text += " ";
      bool first = true;
      for (const auto& leg : CarrierLegs(*plan)) {
        text += (first ? "" : ",") + std::to_string(leg[0]) + ">" + std::to_string(leg[1]) + ":" + std::to_string(leg[2]);
        first = false;
      }
      text += "\n";
    }
    return text;
  }

private:
  TPlanSearchFixture fixture_;
};

std::string Searched(const std::string& name) {
  FixtureWorld world(ReadFixture(kFolder + name));
  return world.Search();
}

std::string Enumerated(const std::string& name) {
  const std::string command = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/jobs/plan_search_check.py " + kFolder +
                              name + " " TESS_SOURCE_DIR "/data/price/zov.ini";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return {};
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  EXPECT_EQ(pclose(pipe), 0) << name << ": " << text;
  return text;
}

// The hand-written worlds and every twelfth generated one; or those the environment names.
std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  const char* wanted = std::getenv("TESS_PLAN_SEARCH_FIXTURES");
  if (wanted != nullptr && std::string(wanted) == "all") {
    for (const auto& entry : std::filesystem::directory_iterator(kFolder))
      if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
  } else if (wanted != nullptr && *wanted != '\0') {
    std::istringstream in(wanted);
    for (std::string name; std::getline(in, name, ',');) names.push_back(name);
  } else {
    names = {"hub-first-step.txt", "sample-world.txt"};
    for (int i = 0; i < 240; i += 12) {
      char name[32];
      std::snprintf(name, sizeof name, "gen-%03d.txt", i);
      names.push_back(name);
    }
  }
  return names;
}

TEST(PlanSearchEnumeration, KeptPlansAreExactlyTheUnbeatenRoutes) {
  const std::vector<std::string> names = FixtureNames();
  ASSERT_FALSE(names.empty());
  int withPlans = 0;
  for (const std::string& name : names) {
    const std::string expected = Enumerated(name);
    const std::string found = Searched(name);
    EXPECT_EQ(found, expected) << name;
    withPlans += !expected.empty();
  }
  std::printf("%zu fixtures, %d with plans\n", names.size(), withPlans);
}

// The fault that made the search compare partial plans owing different things: the plans made
// through the cheap first step at Chicago must still pass the hub, so they may not drop the one
// made at Houston alone, whose direct plans beat most plans through the hub.
TEST(PlanSearchEnumeration, DirectPlansSurviveACheaperFirstStepThatMustPassTheHub) {
  EXPECT_EQ(Searched("hub-first-step.txt"),
            "25 120.0000 31,42,-1 3>4:12,4>-1:12,-1>-2:12\n"
            "22 160.0000 31,42,-1 3>4:1,4>-1:12,-1>-2:12\n"
            "14 190.0000 41,42 4>-2:12\n"
            "11 230.0000 41,42 4>-2:1\n"
            "8 270.0000 41,42 4>-2:2\n"
            "7 360.0000 31,42,-1 3>4:2,4>-1:2,-1>-2:2\n");
}

}  // namespace
