/*
 * Models extrusion as a composite of a run half and a tool half that makes the die. The composite
 * creates both halves and saves two values of the run half in a tagged block behind the data of
 * its base class. The run half adds its constants, then reads the table of area limits, and the
 * material and cross-section checks answer from that list. GetProfileInfo measures the profile in
 * the view, and the tool half reaches it through the composite to size the die. Geometry is in mm
 * while the price file uses inches, so values are converted where they meet.
 */
#include "forming/extrusion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "drawing/collection.h"
#include "drawing/graphic.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/message_dialog.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "forming/extrusion_expert.h"
#include "forming/extrusion_price_calc.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "machines/settings_stream.h"
#include "machines/costing_texts.h"

namespace {

// 25.4 x 25.4: the area limits are stored in square inches, while region areas are in mm².
constexpr double kSqInchToSqMm = 645.16;
// Slack at both ends of the permitted range, so that rounding does not refuse a profile lying
// exactly on a limit.
constexpr double kAreaTolerance = 0.0001;  // mm²

CMachineDrawingContainer* TopOf(CCollectionDrawingContainer* collection) {
  if (collection == nullptr || collection->GetCount() == 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(collection->GetContainer(0));
}

// Union-find over line indices.
int Root(std::vector<int>& parent, int i) {
  while (parent[static_cast<std::size_t>(i)] != i) {
    // Points i at its grandparent, which shortens the path for later lookups. With parents 3 to 2
    // to 1 to 0, a search from 3 links 3 to 1, moves to 1, and ends at 0. The root itself does not
    // change.
    parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
    i = parent[static_cast<std::size_t>(i)];
  }
  return i;
}

}  // namespace

// Counts the groups of lines joined end to end, directly or through other lines. A rectangle of
// four lines and a separate circle give 2: the four share corners, and the circle has no ends to
// join. Each pair of lines is compared, so the work grows with the square of the line count.
std::int32_t CountConnectedChains(CMachineDrawingContainer* view, std::uint8_t machineType) {
  if (view == nullptr) return 0;
  const int count = view->CountLinesOfMachine(machineType, false);
  // Null entries are left out, so the indices used below are positions in this vector and not line
  // numbers of the view.
  std::vector<CGraphic*> lines;
  for (int i = 0; i < count; ++i)
    if (CGraphic* line = view->GetLineOfMachine(machineType, i)) lines.push_back(line);
  std::vector<int> parent(lines.size());
  // Each line starts as its own parent, a chain of one.
  std::iota(parent.begin(), parent.end(), 0);
  // The ends of each line (none for circles and other closed lines).
  std::vector<std::vector<T2DPoint>> ends(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (int end = 0; end < 2; ++end) {
      T2DPoint p;
      if (CGraphic::GetDefinedEndPoint(lines[i], end, p)) ends[i].push_back(p);
    }
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      // Ends meet when x and y each differ by at most 0.0001. One meeting pair is enough,
      // whichever ends they are, so the direction in which a line was drawn does not matter.
      bool joined = false;
      for (const T2DPoint& a : ends[i])
        for (const T2DPoint& b : ends[j])
          if (std::fabs(a.x - b.x) <= 0.0001 && std::fabs(a.y - b.y) <= 0.0001) joined = true;
      // Joins the two chains at their roots, not at the lines themselves, which would cut a line
      // off from its earlier chain. The line that closes a loop finds both roots equal, and the
      // assignment changes nothing.
      if (joined) parent[static_cast<std::size_t>(Root(parent, static_cast<int>(i)))] = Root(parent, static_cast<int>(j));
    }
  std::int32_t chains = 0;
  // A chain has exactly one line that is its own root, so counting roots counts chains.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (Root(parent, static_cast<int>(i)) == static_cast<int>(i)) ++chains;
  return chains;
}

// ---------------------------------------------------------------- CExtrusion

CExtrusion::CExtrusion(IMachineOwner& owner, std::int32_t mti) : CRunAndToolFabricationMachine(owner, mti) {
  FMTT = mtExtrusion;
  // SaveToStream writes this tag in front of the block. When reading, the first 11 bytes identify
  // the block and the next one is the version character that decides its layout.
  std::memcpy(FTag.data(), kExtrusionTag, sizeof(kExtrusionTag));
  RegisterColor(FName);
  FControlsFormClass = ControlsFormClass(kExtrusionControlsFormClass);
  FHasSpecifications = true;
  FSpecsResettable = true;
  FCheckStandardThickness = false;
  FPriceStockSawing = false;
  MachineOptions.Calculator.PriceRejection = false;
  MachineOptions.Calculator.AddFabricatorProfit = false;
  MachineOptions.Calculator.ToolMaterialFlag = false;
}

// SaveToStream and LoadFromStream use the run half without a null test, so the halves must have
// been created before either is called.
void CExtrusion::CreateSubMachines() {
  FRunMachine = NewMachine<CExtrusionRun>(*FOwner, TableRunMTI());
  FToolMachine = NewMachine<CExtrusionTool>(*FOwner, TableToolMTI());
}

CExtrusionRun* CExtrusion::GetRun() const { return dynamic_cast<CExtrusionRun*>(FRunMachine.get()); }
CExtrusionTool* CExtrusion::GetTool() const { return dynamic_cast<CExtrusionTool*>(FToolMachine.get()); }

// The order is fixed by the reader: base data, tag, length, then FReserved2 before FReserved1.
// Swapping the last two would exchange the values on loading without any error.
void CExtrusion::SaveToStream(TStream& stream) {
  CRunAndToolFabricationMachine::SaveToStream(stream);
  stream.Write(FTag.data(), kExtrusionTagBytes);
  stream.WriteValue<std::int32_t>(kExtrusionBlockLength);
  CExtrusionRun* run = GetRun();
  stream.WriteValue<std::int32_t>(run->FReserved2);
  stream.WriteValue<std::int32_t>(run->FReserved1);
}

// Returns true when loading must stop, such as when the base class says so or the stream ends
// inside the block, and false when the caller may go on. A missing block is not a failure: the
// position is put back and the run half keeps its values.
bool CExtrusion::LoadFromStream(TStream& stream) {
  if (CRunAndToolFabricationMachine::LoadFromStream(stream)) return true;
  const std::int64_t start = stream.GetPosition();
  char tag[kExtrusionTagBytes] = {};
  const std::int32_t got = stream.Read(tag, kExtrusionTagBytes);
  // Designs without an extrusion block: the stream stays where the halves' blocks ended.
  if (got != kExtrusionTagBytes || std::memcmp(tag, kExtrusionTag, 11) != 0) {
    stream.SetPosition(start);
    return false;
  }
  const char version = tag[11];
  std::int32_t length = 0;
  // The length follows the tag in all versions but '0' and '1', so for those two nothing is read
  // here.
  if (version != '0' && version != '1' && !TryReadValue(stream, length)) return true;
  CExtrusionRun* run = GetRun();
  if (version == '8' || version == '7') {
    if (version == '7') {
      // Version '7' has eight more bytes between the length and the two values. They must be
      // consumed, or both values would be read from the wrong place.
      std::int64_t skipped = 0;
      if (!TryReadValue(stream, skipped)) return true;
    }
    // Both values go into locals first, so a stream that ends between them leaves the run half
    // unchanged.
    std::int32_t second = 0, first = 0;
    if (!TryReadValue(stream, second) || !TryReadValue(stream, first)) return true;
    run->FReserved2 = second;
    run->FReserved1 = first;
    return false;
  }
  ShowError(kNewerDrawingVersionText);
  return SkipRestOfBlock(stream, length, kExtrusionTagBytes);
}

// ---------------------------------------------------------------- CExtrusionRun

CExtrusionRun::CExtrusionRun(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) {
  FMTT = mtExtrusion;
  FConstantsSection = kExtrusionConstantsSection;
  // Only factories are stored here; no expert or calculator is built in the constructor.
  FExpertClass = [](CMachineTool& machine) { return std::make_unique<CExtrusionExpert>(machine); };
  FPriceCalculatorClass = [](CMachineTool& machine) {
    return std::make_unique<CExtrusionRunPriceCalculator>(machine);
  };
  FHasSpecifications = true;
  FCheckStandardThickness = false;
  FPriceStockSawing = false;
  MachineOptions.Calculator.PriceSetupJob = false;
  MachineOptions.Calculator.ReuseCachedPrice = false;
  MachineOptions.Calculator.ToolMaterialFlag = false;
}

void CExtrusionRun::InitAppropriateColumn() {
  CRunFabricationMachine::InitAppropriateColumn();
  // Set after the base call, so that this column name is the one that stays.
  FAppropriateColumn = "ExtrudeAppropriate";
}

void CExtrusionRun::AddConstants() {
  CRunFabricationMachine::AddConstants();
  AddConstant("ExMachineAccuracy", "Specs", "Length accuracy, +/-", "in", "Length tolerance, +/- from extrusion length",
              0.5);
  AddConstant("ExMachineMatSetupVol", "Specs", "Material setup volume", "in^3",
              "How much material needed to fill the machine during setup", 10);
  AddConstant("ExMachineCostPerCut2", "Price", "Cost per cut area", "$/sq in",
              "Added cutting cost per cross section area of part for alum 6061", 0.02);
  AddConstant("ExMachineRejectionLength", "Price", "Rejection length", "in", "Fixed length wasted during setup", 50);
  // The constants exist now: the tolerance starts from them, and the area table is read once.
  if (FPriceFileLoaded) {
    // The constant is in inches and the tolerance in mm: the default of 0.5 gives 12.7.
    FLengthTolerance = GetRealConstant("ExMachineAccuracy") * 25.4;
    ReadAreaLimits();
  }
}

void CExtrusionRun::ReadAreaLimits() {
  // Cleared before anything can return, so a second read does not double the rows and a price file
  // without the table leaves no old ones behind.
  FAreaLimits.clear();
  TCryptIniFile* store = FOwner->GetPriceStore();
  // A price file without the table lists no material for extrusion.
  if (store == nullptr || store->ReadStr(kExtrusionRawMaterialsTable, "Structure", "").empty()) return;
  TDataTable table(store, kExtrusionRawMaterialsTable);
  table.ReadOnly = true;
  try {
    table.Open();
    table.First();
    for (std::int32_t i = 0; i < table.GetRecordCount(); ++i) {
      // First already stands on record 0, so the cursor moves only from the second pass on.
      // Calling Next at once would skip the first record.
      if (i > 0) table.Next();
      TExtrusionAreaLimits row;
      row.FabID = table.GetIntField("FabID");
      row.RawMatID = table.GetIntField("RawMatID");
      // Kept in square inches as read; CheckCrossSectionArea converts them when it compares.
      row.MinArea = table.GetFloatField("MinCrossSectionalArea");
      row.MaxArea = table.GetFloatField("MaxCrossSectionalArea");
      FAreaLimits.push_back(row);
    }
  } catch (const Exception&) {
    // A damaged table lists no material: the material check refuses extrusion then.
    FAreaLimits.clear();
  }
  // Reached after success and after an exception alike. The test covers a table that failed to
  // open.
  if (table.IsActive()) table.Close();
}

// Asks whether any fabricator extrudes the material, while IsRawMaterialAvailable asks about the
// bound one. A single row with FabID 3 and RawMatID 7 makes material 7 appropriate everywhere, but
// available only when the bound machine's ID is 3.
bool CExtrusionRun::IsRawMaterialAppropriate(TRawMaterial* material) {
  if (material == nullptr) return false;
  return std::any_of(FAreaLimits.begin(), FAreaLimits.end(),
                     [material](const TExtrusionAreaLimits& row) { return row.RawMatID == material->Code; });
}

bool CExtrusionRun::IsRawMaterialAvailable(TRawMaterial* material) {
  ZASSERT_TEXT(FSFR != nullptr, "FSFR != NULL");
  if (material == nullptr) return false;
  const std::int32_t machine = FSFR->GetMachineID();
  return std::any_of(FAreaLimits.begin(), FAreaLimits.end(), [&](const TExtrusionAreaLimits& row) {
    return row.FabID == machine && row.RawMatID == material->Code;
  });
}

// Appends to the list without clearing it, so rows already there stay. The values are handed over
// in mm and become text in display units here.
void CExtrusionRun::GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t) {
  auto add = [&lines](const char* name, double mm) {
    TMachineSpecification line;
    line.Assign(name, FormatLengthInDisplayUnitsDefault(mm), 0, AnsiString());
    line.Flag = 1;
    lines.push_back(line);
  };
  add("Length of part", GetLength());
  add("Length tolerance", FLengthTolerance);
  add("Cross section dimensional tolerance", FAccuracy);
}

CMachineDrawingContainer* CExtrusionRun::DesignTop() { return TopOf(FOwner->GetDesign()); }

// Falls back to the design's own view when there is no manufacturing view or it is of another
// type, so the result is null only when the design has no usable view either.
CMachineDrawingContainer* CExtrusionRun::ManufacturingTop() {
  if (auto* top = dynamic_cast<CMachineDrawingContainer*>(FOwner->GetFirstManufacturingView())) return top;
  return DesignTop();
}

double CExtrusionRun::GetPartHeight() {
  CMachineDrawingContainer* top = DesignTop();
  if (top == nullptr) return 0.0;
  const int count = top->GetRegionCount(mtExtrusion);
  if (count == 0) return 0.0;
  // Starting from UndefinedHeight relies on that value lying below every real height. One region
  // with a defined height is then enough to give a length.
  double largest = UndefinedHeight;
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* region = top->GetRegion(mtExtrusion, i)) largest = std::max(largest, region->GetLineHeight());
  // Regions whose height is undefined give no length.
  return largest == UndefinedHeight ? 0.0 : largest;
}

// Gives an empty text for anything that is not a region with items, so "Undefined" is shown only
// for a real region whose height has not been set.
AnsiString CExtrusionRun::GetLineKindText(CMachineDrawingPrim* line) {
  auto* region = dynamic_cast<CDrawingPrim*>(line);
  if (region == nullptr || region->GetItemsCount() == 0) return AnsiString();
  const double height = region->GetLineHeight();
  if (std::fabs(height - UndefinedHeight) <= 1e-9) return "Length: Undefined";
  return "Length: " + FormatLengthDefault(height);
}

void CExtrusionRun::SetLength(double length) {
  CMachineDrawingContainer* top = DesignTop();
  if (top == nullptr) return;
  const int count = top->GetRegionCount(mtExtrusion);
  if (count == 0) return;
  CDrawingPrim* outermost = top->GetOutermostRegion(mtExtrusion);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = top->GetRegion(mtExtrusion, i);
    // Only the outermost region carries the length and the others get 0. GetPartHeight takes the
    // largest height, so it returns a positive length set here.
    if (region != nullptr) region->SetHeight(1, region == outermost ? length : 0.0);
  }
  // Not reached when there is no view or no region, so a call that changes nothing does not mark
  // the design as modified.
  FOwner->MarkDesignModified();
}

// Measures the outer region, then treats each other region as an opening in it. A 100 x 50 mm
// rectangle with two 10 x 10 mm holes gives an outer area of 5000, an inner sum of 200 and a net
// area of 4800 mm², with perimeters of 300 and 80 mm. A view without extrusion lines returns the
// info as constructed.
TExtrusionProfileInfo CExtrusionRun::GetProfileInfo(CMachineDrawingContainer* view) {
  TExtrusionProfileInfo info;
  // Callers may omit the view, as the tool half does, and then get the manufacturing view.
  if (view == nullptr) view = ManufacturingTop();
  if (view == nullptr || view->CountLinesOfMachine(mtExtrusion, false) == 0) return info;
  CDrawingPrim* outer = view->FindFirstRegion(mtExtrusion);
  // Once the view has extrusion lines it must also have a region; lines that enclose nothing end
  // in this assertion.
  ZASSERT_TEXT(outer != nullptr, "MaxRegion != NULL");
  outer->GetSize(info.Width, info.Height);
  info.OuterPerimeter = outer->GetLength();
  info.OuterArea = outer->GetArea();
  info.NetArea = info.OuterArea;
  const int count = view->GetRegionCount(mtExtrusion);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = view->GetRegion(mtExtrusion, i);
    if (region == nullptr || region == outer) continue;
    double w = 0.0, h = 0.0;
    region->GetSize(w, h);
    const double area = region->GetArea();
    info.InnerPerimeterSum += region->GetLength();
    info.InnerAreaSum += area;
    info.InnerWidthSum += w;
    info.InnerHeightSum += h;
    info.NetArea -= area;
    info.ElementCount += region->GetItemsCount();
  }
  info.InnerRegionCount = count - 1;
  info.ChainCount = CountConnectedChains(view, mtExtrusion);
  info.ElementCount += outer->GetItemsCount();
  return info;
}

// Returns true when the net area lies within the limits for this material at the bound fabricator.
// With a minimum of 0.5 sq in, which is 322.58 mm², an area of 300 mm² returns false with tooSmall
// true and limit 322.58. When no row matches, or material is null, it returns false with limit 0
// and leaves tooSmall as the caller set it, so limit must be looked at first.
bool CExtrusionRun::CheckCrossSectionArea(TRawMaterial* material, bool& tooSmall, double& limit,
                                          CMachineDrawingContainer* view) {
  ZASSERT_TEXT(FSFR != nullptr, "FSFR != NULL");
  limit = 0.0;
  if (material == nullptr) return false;
  const double area = GetNetCrossSectionArea(view);
  const std::int32_t machine = FSFR->GetMachineID();
  for (const TExtrusionAreaLimits& row : FAreaLimits) {
    // The first row for this fabricator and material decides; a later one for the same pair is not
    // looked at.
    if (row.FabID != machine || row.RawMatID != material->Code) continue;
    const double least = row.MinArea * kSqInchToSqMm;
    const double most = row.MaxArea * kSqInchToSqMm;
    if (least - kAreaTolerance <= area && area <= most + kAreaTolerance) return true;
    tooSmall = least - kAreaTolerance > area;
    // Reports the limit itself in mm², without the tolerance used in the comparison.
    limit = tooSmall ? least : most;
    return false;
  }
  return false;
}

// ---------------------------------------------------------------- CExtrusionTool

CExtrusionTool::CExtrusionTool(IMachineOwner& owner, std::int32_t mti) : CToolFabricationMachine(owner, mti) {
  FMTT = mtExtrusion;
  // The same section name as the run half uses, so the constants of both halves stand under one
  // heading.
  FConstantsSection = kExtrusionConstantsSection;
  FPriceCalculatorClass = [](CMachineTool& machine) {
    return std::make_unique<CExtrusionToolPriceCalculator>(machine);
  };
  FPriceStockSawing = false;
  MachineOptions.Calculator.PriceRejection = false;
  MachineOptions.Calculator.AddFabricatorProfit = false;
  MachineOptions.Calculator.ToolMaterialFlag = false;
}

void CExtrusionTool::InitAppropriateColumn() {
  CToolFabricationMachine::InitAppropriateColumn();
  FAppropriateColumn = "ExtrudeToolAppropriate";
}

// The halves do not know each other directly, so the way leads through the composite. Null when
// this tool belongs to no composite or its run half is of another class, and the callers here
// handle that.
CExtrusionRun* CExtrusionTool::GetRun() const {
  auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(FCompositeMachine);
  return composite != nullptr ? dynamic_cast<CExtrusionRun*>(composite->RunMachine()) : nullptr;
}

// For the tool half the part is the die, so this is the die's thickness and not the extruded
// length. It grows with the larger side of the profile and never falls below kMinDieThickness,
// which is also the answer without a run half.
double CExtrusionTool::GetPartHeight() {
  CExtrusionRun* run = GetRun();
  if (run == nullptr) return kMinDieThickness;
  const TExtrusionProfileInfo profile = run->GetProfileInfo();
  return std::max(std::max(profile.Width, profile.Height) * kDieThicknessPerSize, kMinDieThickness);
}

// Gives the size of the profile, not of the extruded part. The third argument is left untouched,
// so the caller keeps whatever it held.
void CExtrusionTool::GetPartDimensions(double& length, double& width, double&) {
  CExtrusionRun* run = GetRun();
  const TExtrusionProfileInfo profile = run != nullptr ? run->GetProfileInfo() : TExtrusionProfileInfo{};
  length = profile.Width;
  width = profile.Height;
}

// True means that the die's text has been written here. False, for another component or another
// calculator, leaves the output to the caller.
bool CExtrusionTool::WriteFabInfoComponent(std::int32_t componentId) {
  ZASSERT_TEXT(GetFabInfoComposer() != nullptr, "glFABINFOMODE");
  if (componentId != kExtrudeToolComponentId) return false;
  auto* calculator = dynamic_cast<CExtrusionToolPriceCalculator*>(GetPriceCalculator());
  // Without the die's calculator the default amount line stands for the die.
  if (calculator == nullptr) return false;
  calculator->WriteDieToFabInfo();
  return true;
}
