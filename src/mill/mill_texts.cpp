// What the mill says in words: its specification lines for the cost breakdown, the fabricator
// information, the job's specification summary and the manufacturing-plan text; the capability
// fields of a fabricator's mill; the fabricator instructions with the tool counts and the
// recommended fixtures, and the quality notes; the test pieces and the note on the machining
// cost; and whether a fabricator's mill is run by hand or by CNC.
#include <string>
#include <vector>

#include "app/info_rich_text.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/system_helpers.h"
#include "foundation/unit_text.h"
#include "machines/costing_texts.h"
#include "machines/fabricator_records.h"
#include "mill/mill.h"
#include "mill/mill_price_calc.h"

namespace {

// The fabricator machine property that tells how the machine is controlled: 0 manual, 1 manual
// with a CNC keypad, 2 and above full CNC.
constexpr int kControlTypeProperty = 58;

// The indents (points) of the recommended fixtures' numbered paragraphs.
constexpr std::int32_t kFixturesFirstIndent = 60;
constexpr std::int32_t kFixturesLeftIndent = 20;

bool IsManualMachine(IMachineProperties& properties) {
  const std::int32_t control = properties.GetIntProperty(kControlTypeProperty, true);
  return control == 0 || control == 1;
}

void AddLine(std::vector<TMachineSpecification>& lines, const AnsiString& name, const AnsiString& value) {
  TMachineSpecification line;
  line.Assign(name, value, 0, AnsiString());
  lines.push_back(line);
}

// A line of the job's specification summary that is its name alone.
void AddNameLine(std::vector<TMachineSpecification>& lines, const AnsiString& name) {
  TMachineSpecification line;
  line.Assign(name, AnsiString(), 1, AnsiString());
  lines.push_back(line);
}

}  // namespace

void CMill::GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) {
  CRunFabricationMachine::GetSpecifications(lines, purpose);
  const bool summary = purpose == spSpecsPanel;
  if (purpose != spPlanExport && !AreAllSurfacesMachined() && FSettings.Turned == 0) {
    TMachineSpecification curvature;
    AddSheetCurvatureSpec(purpose, curvature);
    lines.push_back(curvature);
  }

  auto* calculator = dynamic_cast<CMillPriceCalculator*>(GetPriceCalculator());
  if (purpose == spFabricatorInfo)
    AddLine(lines, "Views used",
            ViewNamesList(calculator != nullptr ? calculator->GetMachinedFaces() : std::vector<std::uint8_t>{}));
  AddLine(lines, "Tolerance within one face", FormatLengthSignificant(FAccuracy, 0));
  // The fabricator is told of a second face only when the part is set up on more than one.
  const bool oneSetup =
      purpose == spFabricatorInfo && (calculator == nullptr || calculator->GetViewsWithLinesCount() <= 1);
  if (!oneSetup) AddLine(lines, "Tolerance of repositioning to a new face", FormatLengthSignificant(FFaceChangeAccuracy, 0));
  AddLine(lines, "Surface finish", FormatRoughness(FSettings.SurfaceFinish, true));

  const bool turned = IsTurned();
  const bool milled = IsMilled();
  if (milled) {
    if (summary) {
      if (AreAllSurfacesMachined()) AddNameLine(lines, "Raw sheet surfaces are to be milled");
      if (GetMachinePreCutSurfaces()) AddNameLine(lines, "All sawed and sheared edges are to be milled");
    } else {
      AddLine(lines, "Mill raw sheet surfaces", BoolToYesNo(AreAllSurfacesMachined()));
      AddLine(lines, "Machine sawed and sheared edges", BoolToYesNo(GetMachinePreCutSurfaces()));
    }
  }
  if (summary) {
    if (FSettings.AllowManualMachine != 0) AddNameLine(lines, "Allow machining using manual (non-CNC) machine");
  } else if (IMachineProperties* properties = AnyMachineProperties()) {
    // Without a bound fabricator machine (the specifications page, a plan not priced yet) there
    // is no machine to tell of: the row is left out.
    const char* name = turned ? (milled ? "Lathe and Mill with ATC" : "Lathe with ATC") : "Mill with ATC";
    AddLine(lines, name, BoolToYesNo(!IsManualMachine(*properties)));
  }
  if (IsQuenchingNeeded()) {
    if (summary)
      AddNameLine(lines, "Quenching-Immerse in kerosene needed");
    else
      AddLine(lines, "Quenching-Immerse", "Yes");
  }
}

void AppendMillCapabilityFields(std::vector<TTechFieldDef>& fields) {
  const TTechFieldDef own[] = {
      {"Max.rot.speed (RPM)", "Spindle maximal rotation speed (RPM)"},
      {"", ""},
      {"", ""},
      {"", ""},
      {"Machine type",
       "Machine type. 0 - 2.5D milling machine; 1 - Horizontal (back-forth) milling machine (not supported yet); 2 - "
       "3D milling machine (not supported yet)"},
      {"Machine control type",
       "Machine control type. 0 - Manual milling machine; 1 - Manual CNC milling machine; 2 - Full CNC milling "
       "machine"},
      {"CNC acrs interpolation feature available", "CNC acrs interpolation feature available"},
      {"Preciese rotary table available", "Preciese rotary table available"},
      {"ATC available", "Automatic tool changer (ATC) available"},
      {"ATC capacity", "Number of tools available for automatic tool changer"},
      {"First preffered tool flutes material",
       "In first order choose tools flutes materials. 1 - HSS; 2 - Ceramics; 3 - Cemented Carbide"},
      {"Second preffered tool flutes material",
       "In second order choose tools flutes materials. 1 - HSS; 2 - Ceramics; 3 - Cemented Carbide"},
      {"Use part blank finish operation", "Part blank finish operation: 0 - not use; 1 - use"},
  };
  fields.insert(fields.end(), std::begin(own), std::end(own));
}

void CMill::GetTechFields(std::vector<TTechFieldDef>& fields) {
  CRunFabricationMachine::GetTechFields(fields);
  AppendMillCapabilityFields(fields);
}

void CMill::WriteFabInstructions(CInfoRE& richText) {
  CRunFabricationMachine::WriteFabInstructions(richText);
  auto* calculator = dynamic_cast<CMillPriceCalculator*>(GetPriceCalculator());
  ZASSERT_TEXT(calculator != nullptr, "PriceCalculator != NULL");
  if (IsMilled()) {
    const TMillToolCount tools = calculator->CountTools();
    richText.AddLine("Cutting tools used: " + std::to_string(tools.Tools) +
                     ", Tool changes per workpiece: " + std::to_string(tools.Passes) +
                     ", Reinstallations of Tools into the tool holder: " + std::to_string(tools.IntoHolder));
  }
  const std::int32_t firstIndent = richText.GetFirstIndent();
  const std::int32_t leftIndent = richText.GetLeftIndent();
  richText.SetNumbering(false);
  const std::vector<AnsiString> fixtures = calculator->GetRecommendedFixtures();
  if (!fixtures.empty()) {
    richText.SetFirstIndent(kFixturesFirstIndent);
    richText.SetLeftIndent(kFixturesLeftIndent);
    richText.SetNumbering(true);
    for (const AnsiString& fixture : fixtures) AddFabInfoLine(fixture);
    richText.SetNumbering(false);
  }
  richText.SetFirstIndent(firstIndent);
  richText.SetLeftIndent(leftIndent);
}

void CMill::WriteFabNotes(IFabInfoComposer& composer) {
  CRunFabricationMachine::WriteFabNotes(composer);
  CInfoRE& text = composer.GetInfoRE();
  if (AreAllSurfacesMachined()) text.AddLine("Dents from clamping or otherwise are not acceptable.");
  text.AddLine("Do not use: hand tools for chamfers, grinding/sanding for rounding edges or corners, etc.");
}

std::int32_t CMill::GetRejectsCount(std::int32_t quantity) {
  if (quantity <= 0) return 0;
  return quantity <= 3 ? 1 : 2;
}

AnsiString CMill::GetMachiningNote() {
  const std::int32_t pieces = GetRejectsCount(GetQuantity());
  AnsiString note;
  if (pieces > 0) note = std::to_string(pieces) + " pieces will be additionally machined for testing purposes. ";
  return note + "Machining hourly cost includes tools wearing cost.";
}

AnsiString CMill::GetFabMachineName(ISingleFabRecord* record) {
  IMachineProperties* properties = record != nullptr ? record->GetMachineProperties() : nullptr;
  ZASSERT_TEXT(properties != nullptr, "_SFR->MachineProperties != NULL");
  return IsManualMachine(*properties) ? "Manual" : "CNC";
}
