// The tool choice over the sample price file's catalogue against an independent reference: the
// catalogue and a table of requests go out as JSON, tool_choice_check.py filters the tools by the
// choice's rules, and every request must come back with the tool the planner chose (or none).
#include <gtest/gtest.h>

#include <cfloat>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "common/recording_dialogs.h"
#include "foundation/angles.h"
#include "foundation/crypt_ini.h"
#include "foundation/message_dialog.h"
#include "foundation/price_file_fixture.h"
#include "jobs/fabricator_properties.h"
#include "mill/cut_tool_library.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"

using namespace price_test;

namespace {

// One row of the table: the arguments of ChooseTool together with the zone, material and machine
// state it is asked under. The defaults describe a plain request, so a row need only change the
// fields it is about.
struct Request {
  std::uint8_t Kind = mzVolumeRemoval;
  bool FullWidth = false;
  bool Finishing = false;
  std::uint8_t ToolType = 0;
  double MaxUpper = -1;
  double Depth = 10;
  // A null pointer goes out as JSON null, which keeps it distinct from a string of subtypes.
  const char* Subtypes = nullptr;
  // In radians, so the default is an upright wall of 90 degrees.
  double SideAngle = kPi / 2;
  // What this number measures depends on the tool type: the table uses it as a radius for end and
  // rounding mills, a pitch for taps and a depth for grooving mills.
  double Add = 0;
  std::uint8_t Exact = 0, CutsZ = 0, CutsXY = 0;
  double WorkLength = 0;
  // An upper limit as a rule, but the rows with Exact set put the wanted diameter itself here.
  double MaxDiameter = DBL_MAX;
  double ZoneHeight = 5;
  bool Material = true;
  double Hardness = 100;
  bool Machine = false;
  int Flute1 = 0, Flute2 = 0;
  bool Turned = false;
};

// Answers the planner's questions about the part and its stock from plain fields, so each request
// can set them without a real design behind the assigner.
class OracleAssigner : public CMillOperationAssigner {
public:
  using CMillOperationAssigner::CMillOperationAssigner;
  bool IsPartTurned() override { return Turned; }
  bool HasRawMaterial() override { return Material; }
  double RawMaterialHardness() override { return Hardness; }
  bool Turned = false, Material = true;
  double Hardness = 100;
};

// The order of the rows matters: a row's index ties together the planner's choice, the JSON entry
// and the script's answer. The grid fills indexes 0 to 224 as type * 25 + limit * 5 + order, so
// 113 is type 4, limit 6.5, order 3.
std::vector<Request> Requests() {
  std::vector<Request> list;
  // Every tool type at several limits under every flute-material order.
  for (std::uint8_t type = 0; type < 9; ++type)
    for (double limit : {DBL_MAX, 3.0, 6.5, 13.0, 60.0})
      for (int order = 0; order < 5; ++order) {
        Request r;
        r.ToolType = type;
        r.MaxDiameter = limit;
        r.Hardness = order == 1 ? 150 : 100;
        r.Material = order != 2;
        r.Machine = order == 3 || order == 4;
        // Orders 0 to 2 also carry flute codes, but with Machine false no machine is attached;
        // they differ in hardness and material instead.
        r.Flute1 = order == 3 ? 3 : 5;
        r.Flute2 = order == 3 ? 1 : 0;
        r.Finishing = order == 4;
        list.push_back(r);
      }
  // Each change is applied to a fresh Request, so no row inherits anything from the row before it.
  const auto add = [&list](auto change) {
    Request r;
    change(r);
    list.push_back(r);
  };
  // Reach below the chuck, plunging and side cutting, upper diameters, exact diameters.
  for (double depth : {20.0, 40.0, 60.0, 120.0}) add([=](Request& r) { r.Depth = depth; });
  for (double depth : {20.0, 60.0}) add([=](Request& r) { r.Depth = depth, r.ToolType = cttDrill; });
  add([](Request& r) { r.CutsZ = 1, r.CutsXY = 1; });
  add([](Request& r) { r.ToolType = cttDrill, r.CutsXY = 1; });
  add([](Request& r) { r.MaxUpper = 7; });
  add([](Request& r) { r.MaxUpper = 2; });
  // 6.35 and 12.7 are a quarter and a half inch; the others are metric sizes.
  for (double d : {6.35, 12.7, 5.0, 6.8, 7.0}) add([=](Request& r) { r.Exact = 1, r.MaxDiameter = d; });
  for (double d : {5.0, 5.1, 6.8, 12.7}) add([=](Request& r) { r.Exact = 1, r.MaxDiameter = d, r.ToolType = cttDrill; });
  // Corner radii of end mills, rounding radii, tap pitches and groove depths.
  for (double radius : {0.79375, 1.5875, 1.0, 0.7940}) add([=](Request& r) { r.Add = radius; });
  for (double radius : {1.5875, 3.175, 2.0}) add([=](Request& r) { r.ToolType = cttRoundingMill, r.Add = radius; });
  for (double pitch : {1.0, 1.25, 20.0}) add([=](Request& r) { r.ToolType = cttTap, r.Add = pitch; });
  for (const char* sub : {"M", "U", "T"}) add([=](Request& r) { r.ToolType = cttTap, r.Subtypes = sub, r.Add = 1.0; });
  for (double depth : {1.0, 12.0, 20.0}) add([=](Request& r) { r.ToolType = cttGroovingMill, r.Add = depth; });
  // For a grooving mill the groove's width travels in WorkLength, while its depth goes in Add.
  for (double width : {2.0, 3.175, 4.0}) add([=](Request& r) { r.ToolType = cttGroovingMill, r.WorkLength = width; });
  // Side angles: angled walls and chamfers, a wall turned upside down.
  for (double degrees : {60.0, 75.0, 45.0, 30.0, 90.0, -90.0, 270.0})
    add([=](Request& r) { r.SideAngle = degrees * kPi / 180; });
  for (const char* sub : {"C", "G", "T"})
    add([=](Request& r) { r.ToolType = cttAngularMill, r.Subtypes = sub, r.SideAngle = 45 * kPi / 180; });
  add([](Request& r) { r.ToolType = cttAngularMill, r.Kind = mzInnerContour, r.SideAngle = kPi / 3, r.ZoneHeight = 12; });
  // Differs from the row above only in the zone's height, 6 instead of 12, so a different answer
  // can come from nothing else.
  add([](Request& r) { r.ToolType = cttAngularMill, r.Kind = mzInnerContour, r.SideAngle = kPi / 3, r.ZoneHeight = 6; });
  // Walls: roughing with its widening limit, finishing, turned parts, the shank test.
  for (double limit : {DBL_MAX, 30.0, 20.0, 12.0, 8.0})
    for (bool turned : {false, true})
      add([=](Request& r) { r.Kind = mzInnerContour, r.FullWidth = true, r.MaxDiameter = limit, r.Turned = turned; });
  for (double work : {5.0, 30.0, 40.0})
    add([=](Request& r) { r.Kind = mzOuterContour, r.WorkLength = work, r.MaxDiameter = 13; });
  add([](Request& r) { r.Kind = mzOuterContour, r.FullWidth = true, r.SideAngle = kPi / 3; });
  add([](Request& r) { r.Subtypes = "D"; });
  add([](Request& r) { r.Subtypes = "D", r.Add = 1.5875; });
  return list;
}

// One loop both asks the planner and writes the request out, so the two sides see the same values.
// The script then runs once over the whole table, and its answers are compared row by row.
TEST(ToolChoiceOracle, TheSampleCatalogueAgreesWithTheIndependentReference) {
  RecordingDialogs dialogs;
  SetMessageDialogService(&dialogs);
  TCryptIniFile store(SampleFolder() + "/zov.dat", false, SampleKeys());
  store.FReadOnly = true;
  CCutToolLibrary library(store);
  // Inches turned into millimetres: 31.75 and 25.4. The script and every assigner get these same
  // two values.
  const double chuckLength = 1.25 * 25.4, maxChuck = 1.0 * 25.4;
  ASSERT_GT(library.GetToolCount(), 20);

  std::ostringstream json;
  // Whatever the global locale is, numbers need a decimal point and no digit grouping to be valid
  // JSON.
  json.imbue(std::locale::classic());
  // Seventeen significant digits bring a double back exactly, so a diameter lying right on a limit
  // compares the same way in Python.
  json.precision(17);
  json << "{\"chuckLength\": " << chuckLength << ", \"maxChuck\": " << maxChuck << ", \"tools\": [";
  for (int i = 0; i < library.GetToolCount(); ++i) {
    const ctCutToolParams t = library.GetToolParams(library.GetToolCode(i));
    json << (i > 0 ? ", " : "") << "{\"code\": " << t.Code << ", \"type\": " << int(t.ToolType)
         << ", \"diameter\": " << t.Diameter << ", \"length\": " << t.Length << ", \"overall\": " << t.OverallLength
         << ", \"upper\": " << t.UpperToolDiameter << ", \"shank\": " << t.ShankDiameter << ", \"angle\": " << t.Angle
         << ", \"add\": " << t.AddDimension << ", \"cutsZ\": " << (t.CutsZ ? 1 : 0)
         << ", \"cutsXY\": " << (t.CutsXY ? 1 : 0) << ", \"flute\": " << t.FluteMaterialCode << ", \"subtype\": \""
         << t.ToolSubType << "\"}";
  }
  json << "], \"requests\": [";

  const std::vector<Request> requests = Requests();
  std::vector<int> chosen;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const Request& r = requests[i];
    // A new assigner for each request, so no state left by one choice can affect the next.
    OracleAssigner assigner(library, &store, nullptr);
    assigner.FChuckLength = chuckLength;
    assigner.FMaxChuckDiameter = maxChuck;
    assigner.Turned = r.Turned;
    assigner.Material = r.Material;
    assigner.Hardness = r.Hardness;
    TMachineProperties machine(nullptr);
    machine.SetIntProperty(63, r.Flute1);
    machine.SetIntProperty(64, r.Flute2);
    // Without this pointer the flute codes set above stay out of the planner's reach; the JSON's
    // machine flag tells the script which case applies.
    if (r.Machine) assigner.FMachineProperties = &machine;
    CMillOperationParams ops;
    CBaseTreatmentZone* zone = ops.CreateZone(r.Kind);
    ops.InsertZone(zone, -1);
    zone->ZoneHeight = r.ZoneHeight;
    zone->SetFinishing(r.Finishing);
    // Only a CVerticalZone takes the flag; the table sets it for contour kinds only.
    if (auto* wall = dynamic_cast<CVerticalZone*>(zone)) wall->FullWidth = r.FullWidth ? 1 : 0;
    assigner.ChooseTool(zone, r.ToolType, r.MaxUpper, r.Depth, r.Subtypes, r.SideAngle, r.Add, r.Exact, r.CutsZ,
                        r.CutsXY, r.WorkLength, r.MaxDiameter);
    // The choice is read from the zone. A negative code counts as no tool in the comparison below.
    chosen.push_back(zone->Tool.Code);
    // Read back from the zone instead of the request, so the script filters by the state the zone
    // really reports after SetFinishing.
    const bool finishing = zone->IsFinishing();
    // The eight-bit fields are cast to int because a stream would write them as characters.
    json << (i > 0 ? ", " : "") << "{\"kind\": " << int(r.Kind) << ", \"fullWidth\": " << (r.FullWidth ? 1 : 0)
         << ", \"finishing\": " << (finishing ? 1 : 0) << ", \"toolType\": " << int(r.ToolType)
         << ", \"maxUpper\": " << r.MaxUpper << ", \"depth\": " << r.Depth << ", \"subtypes\": "
         << (r.Subtypes != nullptr ? "\"" + std::string(r.Subtypes) + "\"" : std::string("null"))
         << ", \"sideAngle\": " << r.SideAngle << ", \"add\": " << r.Add << ", \"exact\": " << int(r.Exact)
         << ", \"cutsZ\": " << int(r.CutsZ) << ", \"cutsXY\": " << int(r.CutsXY) << ", \"workLength\": "
         << r.WorkLength << ", \"maxDiameter\": " << r.MaxDiameter << ", \"zoneHeight\": " << r.ZoneHeight
         << ", \"material\": " << (r.Material ? "true" : "false") << ", \"hardness\": " << r.Hardness
         << ", \"machine\": " << (r.Machine ? "true" : "false") << ", \"flute1\": " << r.Flute1
         << ", \"flute2\": " << r.Flute2 << ", \"turned\": " << (r.Turned ? "true" : "false") << "}";
  }
  json << "]}\n";
  SetMessageDialogService(nullptr);

  TempFolder folder;
  WriteFile(folder.File("choice.json"), json.str());
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/millops/tool_choice_check.py", folder.File("choice.json"),
                               answer),
            0)
      << answer.substr(0, 2000);
  std::istringstream lines(answer);
  int found = 0, none = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    int expected = 0;
    // Too few answers stop the test here, while a wrong code only marks its row, so one run lists
    // every disagreement.
    ASSERT_TRUE(lines >> expected) << i;
    EXPECT_EQ(chosen[i], expected) << "request " << i;
    (expected >= 0 ? found : none) += 1;
  }
  // The table asks both what the catalogue has and what it lacks.
  EXPECT_GT(found, 60);
  // Both counts guard against hollow agreement, such as two sides that answer none to everything.
  EXPECT_GT(none, 30);
}

}  // namespace
