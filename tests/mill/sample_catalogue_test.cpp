// The sample price file's catalogue as the program loads it: every kind of tool, the taps with
// their drills, the panels' lists, and the speeds and feeds of every tool on every material at
// every fabricator's mill, recomputed by the independent reference from the file's plain text.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "common/python_output.h"
#include "common/recording_dialogs.h"
#include "drawing/drawing_prim.h"
#include "foundation/app_info.h"
#include "foundation/message_dialog.h"
#include "foundation/price_file_fixture.h"
#include "foundation/units.h"
#include "jobs/fabricators_manager.h"
#include "mill/cut_tool_library.h"
#include "pricing/named_constants.h"

using namespace price_test;

namespace {

std::string SampleFile(const char* name) {
  std::string path = SampleFolder();
  path += '/';
  path += name;
  return path;
}

// Members are built in declaration order, so the store exists before the constants and the library
// that take a reference to it, and teardown runs in reverse. Moving a member up or down can leave
// one using a store not yet opened or already closed.
class SampleCatalogue : public ::testing::Test {
protected:
  SampleCatalogue() {
    SetMessageDialogService(&dialogs);
    // The lambda reads this fixture's constants, so the source it replaces is kept and put back in
    // the destructor body, which runs while the members still exist.
    previous = SetRealConstantSource([this](const AnsiString& name) { return constants.GetRealConst(name); });
  }
  ~SampleCatalogue() override {
    SetRealConstantSource(previous);
    SetMessageDialogService(nullptr);
  }

  // The store is never written.
  std::unique_ptr<TCryptIniFile> ReadOnlyStore() {
    auto sample = std::make_unique<TCryptIniFile>(SampleFile("zov.dat"), false, SampleKeys());
    sample->FReadOnly = true;
    return sample;
  }

  std::unique_ptr<TCryptIniFile> storePtr = ReadOnlyStore();
  TCryptIniFile& store = *storePtr;
  CGeneralDizuConstantsManager constants{&store, "General"};
  TRealConstantSource previous;
  RecordingDialogs dialogs;
  CCutToolLibrary library{store};
};

// The sample fabricators' mills; the mill's own settings as the mill machine keeps them by
// default (its spindle-speed constant, a finish of 63 microinches).
class SampleMill : public IMillFeedSource {
public:
  // Fills Machines with raw pointers obtained from the manager, so the manager has to be declared
  // before this object and outlive it.
  explicit SampleMill(CFabricatorsManager& fabricators) { fabricators.GetMachinesOfTypeID(1, Machines); }
  void GetMillMachines(std::vector<IMachineProperties*>& machines) override { machines = Machines; }
  double GetMaximalSpindleSpeed() override { return 6114; }
  double GetSurfaceFinish() override { return SnapRoughnessMicrons(63); }
  std::vector<IMachineProperties*> Machines;
};

}  // namespace

TEST_F(SampleCatalogue, EveryKindOfToolAndTheTapsWithTheirDrills) {
  std::set<int> kinds;
  for (std::int32_t i = 0; i < library.GetToolCount(); ++i) {
    const ctCutToolParams tool = library.GetToolParams(library.GetToolCode(i));
    // Tools are reached by index, then code, then parameters; this catches a lookup that answers
    // with a different tool than the one asked for.
    EXPECT_EQ(tool.Code, library.GetToolCode(i));
    EXPECT_GT(tool.Diameter, 0.5) << tool.Name;
    EXPECT_GT(tool.QuantityOfEdges, 0) << tool.Name;
    EXPECT_GT(tool.LifeDuration, 0) << tool.Name;
    kinds.insert(tool.ToolType);
  }
  // Comparing whole sets fails both when a kind from 0 to 8 has no tool and when a tool has a kind
  // outside that range.
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(dialogs.Messages.empty());

  // Diameters and drills are in millimetres, but the pitch follows the thread type: millimetres
  // for metric, threads per inch for unified. So 1/4-20 is written as 6.35 and 20.
  struct Tap {
    TThreadSpec thread;
    const char* name;
    double drill;
  } taps[] = {{{kThreadMetric, 6, 1, 1}, "M6x1", 5.0},
              {{kThreadMetric, 8, 1.25, 1}, "M8x1.25", 6.8},
              {{kThreadUnified, 6.35, 20, 1}, "1/4-20 UNC", 5.105},
              {{kThreadMetric, 10, 1.25, 1}, "M10x1.25", 8.8}};
  for (const Tap& t : taps) {
    CTapInfo tap;
    tap.Thread = t.thread;
    // Only the thread is filled in beforehand; the search matches on diameter, thread type and
    // pitch, and the drill diameter checked below comes from the tap it finds.
    ASSERT_TRUE(library.FindTapInfo(tap, kTapFieldDiameter | kTapFieldThreadType | kTapFieldPitch, 0, kTapAllFields))
        << t.name;
    EXPECT_EQ(tap.GetDesignation(), t.name);
    EXPECT_DOUBLE_EQ(tap.DrillDiameter, t.drill) << t.name;
    // The catalogue has a drill for each tap but the special-order one.
    if (!tap.SpecialOrder) {
      bool drill = false;
      for (std::int32_t i = 0; i < library.GetToolCount(); ++i) {
        const ctCutToolParams tool = library.GetToolParams(library.GetToolCode(i));
        // The 0.01 mm tolerance lets a rounded drill size count: for the 5.105 drill a 5.1 tool is
        // 0.005 off and matches, while a 5.0 tool does not.
        drill = drill || (tool.ToolType == cttDrill && std::fabs(tool.Diameter - t.drill) < 0.01);
      }
      EXPECT_TRUE(drill) << t.name;
    }
  }

  std::vector<AnsiString> sides, chamfers, top, bottom;
  library.FillSideAngleList(sides);
  library.FillChamferAngleList(chamfers);
  // Straight walls, the angular mills' 60 and 75 degrees and the drafts of mold walls (80, 85).
  EXPECT_EQ(sides.size(), 5u) << ::testing::PrintToString(sides);
  EXPECT_EQ(chamfers.size(), 3u);
  EXPECT_EQ(library.FillTopEdgeRadiusList(top).size(), 2u);
  EXPECT_EQ(library.FillBottomEdgeRadiusList(bottom).size(), 2u);
  EXPECT_NEAR(library.GetMaxDrillDiameter(), 13.5, 1e-4);

  // A drill for the tap drill and the clearance hole of each coarse metric screw M3 to M12.
  const double shopSizes[] = {2.5, 3.4, 3.3, 4.5, 4.2, 5.5, 5.0, 6.6, 6.8, 9.0, 8.5, 11.0, 10.2, 13.5};
  // Sizes come in pairs, tap drill then clearance hole: 2.5 and 3.4 for M3, up to 10.2 and 13.5
  // for M12. That last one is also the largest drill expected above.
  for (double size : shopSizes) {
    bool drill = false;
    for (std::int32_t i = 0; i < library.GetToolCount(); ++i) {
      const ctCutToolParams tool = library.GetToolParams(library.GetToolCode(i));
      drill = drill || (tool.ToolType == cttDrill && std::fabs(tool.Diameter - size) < 1e-4);
    }
    EXPECT_TRUE(drill) << size << " mm";
  }
}

TEST_F(SampleCatalogue, EveryToolOnEveryMaterialAtEveryMillAgreesWithTheReference) {
  CFabricatorsManager fabricators(nullptr, &store);
  SampleMill mill(fabricators);
  ASSERT_GE(mill.Machines.size(), 4u);
  library.SetFeedSource(&mill);
  const std::int32_t materials[] = {1, 2, 3, 5, 7, 91, 999};
  struct Case {
    IMachineProperties* machine;
    std::int32_t tool, material;
    double depth, width;
    bool finishing;
    double feed, speed, power;
  };
  std::vector<Case> cases;
  // A machine listed as a mill and as a lathe under one ID mills at its mill row's limits.
  auto millRowOf = [&](IMachineProperties* machine) {
    for (IMachineProperties* other : mill.Machines)
      if (other != machine && other->GetMachID() == machine->GetMachID() && !other->IsLathe()) return other;
    return machine;
  };
  // The calculation is asked by machine ID, so a lathe row sharing its ID with a mill row would
  // only repeat the same call, and its own limits would be the wrong ones to give the reference. A
  // lathe row without such a twin stays in.
  std::vector<IMachineProperties*> machines;
  for (IMachineProperties* machine : mill.Machines)
    if (millRowOf(machine) == machine) machines.push_back(machine);
  for (IMachineProperties* machine : machines)
    for (std::int32_t i = 0; i < library.GetToolCount(); ++i)
      for (std::int32_t material : materials)
        for (bool finishing : {false, true}) {
          const std::int32_t code = library.GetToolCode(i);
          const double diameter = MmToInch(library.GetToolParams(code).Diameter);
          // The cut scales with the tool, in inches: a 10 mm tool has a diameter of 0.3937, giving
          // a depth of 0.1575 and a width of the full diameter. The three zeros are filled in by
          // the call below.
          Case c{machine, code, material, 0.4 * diameter, diameter, finishing, 0, 0, 0};
          ASSERT_TRUE(library.CalcSpeedFeedForFabricator(machine->GetMachID(), c.tool, c.material, c.depth, c.width,
                                                         c.finishing, c.feed, c.speed, &c.power));
          EXPECT_TRUE(c.feed >= 0.5 && std::isfinite(c.feed)) << c.tool << " " << c.feed;
          EXPECT_TRUE(c.speed >= 4 && c.speed <= 12000) << c.tool << " " << c.speed;
          cases.push_back(c);
        }
  EXPECT_TRUE(dialogs.Messages.empty());

  std::ostringstream text;
  // The classic locale keeps a point as the decimal sign and adds no digit grouping, whatever the
  // global locale is.
  text.imbue(std::locale::classic());
  // Seventeen significant digits carry a double through text unchanged, so rounding of the inputs
  // cannot use up the tight tolerances below.
  text.precision(17);
  // The leading newline puts the section header on its own line even if the price file does not
  // end with one.
  text << ReadFile(SampleFile("zov.ini")) << "\n[CASES]\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    double speedLimit = c.machine->GetIntProperty(48, true);
    // A limit of 100 or less counts as not given: 100 becomes 6114, while 101 is kept.
    if (speedLimit <= 100) speedLimit = mill.GetMaximalSpindleSpeed();
    // Keys count from 1, and the order of the fields is a contract with the script, which has to
    // read them in the same sequence.
    text << i + 1 << "=" << c.machine->GetFloatProperty(31, true) << ";" << speedLimit << ";"
         << c.machine->GetFloatProperty(38, true) << ";" << mill.GetSurfaceFinish() << ";" << c.tool << ";"
         << c.material << ";" << c.depth << ";" << c.width << ";" << (c.finishing ? 1 : 0) << "\n";
  }
  TempFolder folder;
  WriteFile(folder.File("sample.ini"), text.str());
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/mill/feeds_check.py", folder.File("sample.ini"), answer), 0)
      << answer.substr(0, 2000);
  std::istringstream lines(answer);
  lines.imbue(std::locale::classic());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    double feed = 0, speed = 0, power = 0;
    // Answers are matched to cases purely by position, three numbers each, so the script must keep
    // the order of the section. Output that is too short or not numeric stops the test at the
    // index of that case.
    ASSERT_TRUE(lines >> feed >> speed >> power) << i;
    const Case& c = cases[i];
    // The tolerance is relative above 1 and absolute below it: a feed of 200 may differ by 2e-7, a
    // feed of 0.5 by 1e-9.
    EXPECT_NEAR(c.feed, feed, 1e-9 * std::max(1.0, feed)) << "tool " << c.tool << " material " << c.material;
    EXPECT_NEAR(c.speed, speed, 1e-9 * std::max(1.0, speed)) << "tool " << c.tool << " material " << c.material;
    EXPECT_NEAR(c.power, power, 1e-9 * std::max(1.0, power)) << "tool " << c.tool << " material " << c.material;
  }
}
