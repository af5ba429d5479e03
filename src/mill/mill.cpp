/*
 * Models milling and turning of one part, from the stored settings and the geometry of the six
 * views to the stock, the fabricator machines and the operation sequence. The turned and milled
 * flags, refreshed from the part's processes, decide which stock is sized, which machines qualify
 * and what the process is called. AssignOperations refills the machine entries before the base
 * class plans, because limits and planned zones are looked up by entry index.
 * BuildOperationSequence then keeps one sequencer tied to one design copy until ForgetDesignCopy
 * drops it. A mold can borrow the mill: SetLentState swaps in its material, process and IDs, and a
 * state saved with GetLentState puts the mill's own back.
 */
#include "mill/mill.h"

#include "mill/mill_shape_chooser.h"
#include "mill/mill_params.h"
#include "mill/mill_price_calc.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_prim.h"
#include "drawing/drawing_states.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/adv_thread.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/lists.h"
#include "foundation/progress.h"
#include "foundation/units.h"
#include "geometry/polygon.h"
#include "jobs/fabricator_properties.h"
#include "jobs/job.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/single_fab_record.h"
#include "jobs/vellworks.h"
#include "machines/finishing_methods.h"
#include "machines/machine_owner.h"
#include "machines/machine_simulator.h"
#include "machines/material_records.h"
#include "machines/settings_stream.h"

namespace {

// Each version of the settings block adds one field at the end: 1001 the pre-cut flag, 1002 the
// turned flag, 1003 the manual machine flag and kMillSettingsVersion the milled flag. A further
// field needs a new number and the last place, or blocks already stored would be read out of step.
constexpr std::int32_t kOldestVersion = 1000;
constexpr std::int32_t kPreCutVersion = 1001;
constexpr std::int32_t kTurnedVersion = 1002;
constexpr std::int32_t kManualVersion = 1003;

constexpr std::uint8_t kRectangleStock = 2;
constexpr std::uint8_t kPlasticsClass = 2;
// From this hardness on, NeedsClampingSurcharge lets a plate be 20 times as long as it is thick
// instead of 8.
constexpr double kHardMaterialBrinell = 120.0;

// The table the milling expert reads which materials a fabricator's mill accepts.
constexpr const char* kCompatibleMaterialsTable = "Mill_CompatibleMaterials";

// Going to microinches and back gives exactly the value SnapRoughnessMicrons has for that grade.
// CalcSpeedFeed recognises a finish only within 0.001 of such a value, so an unsnapped one could
// lose its finishing factor.
double SnapStoredFinish(double microns) { return SnapRoughnessMicrons(SnapRoughnessMicroinches(microns)); }

// The sign of the sweep is dropped, so arcs drawn in either direction count. The tolerance is
// 0.001 radian, about 0.06 degree.
bool IsQuarterArc(CDrawingPrim* member) {
  auto* arc = dynamic_cast<CArc*>(member);
  return arc != nullptr && std::fabs(std::fabs(arc->GetDeltaAngle()) - M_PI / 2.0) < 0.001;
}

}  // namespace

// In inches and in ascending order. GetBarDiameter takes the first entry above its target, so a
// diameter out of order would select a thicker bar than needed.
const std::vector<double>& StandardBarDiameters() {
  static const std::vector<double> diameters = {
      0.0625, 0.125, 0.1875, 0.25,  0.3125, 0.375, 0.4375, 0.5,   0.5625, 0.625, 0.6875, 0.75,  0.8125, 0.875,
      0.9375, 1.0,   1.125,  1.25,  1.375,  1.625, 1.75,   1.875, 2.0,    2.125, 2.25,   2.375, 2.5,    2.625,
      2.75,   3.0,   3.25,   3.5,   4.0,    4.25,  4.5,    4.75,  5.0,    5.25,  5.5,    5.75,  6.0};
  return diameters;
}

// ---------------------------------------------------------------- the settings block

bool ReadMillSettings(TStream& stream, TMillSettings& settings) {
  // The result is true when the stream gives out. Fields read up to then are already in settings,
  // and the others keep what the caller put there.
  std::int32_t version = 0;
  if (!TryReadValue(stream, version)) return true;
  const bool versioned = version >= kOldestVersion && version <= kMillSettingsVersion;
  // The oldest blocks have no version word: the four bytes begin the surface finish.
  if (!versioned) stream.Seek(-4, soFromCurrent);
  double finish = 0.0;
  if (!TryReadValue(stream, finish)) return true;
  settings.SurfaceFinish = SnapStoredFinish(finish);
  // The oldest layout ends with the finish, so the stream now stands just behind the block and the
  // flags keep their former values.
  if (!versioned) return false;
  if (!TryReadValue(stream, settings.MachineAllSurfaces)) return true;
  if (version >= kPreCutVersion && !TryReadValue(stream, settings.MachinePreCutSurfaces)) return true;
  if (version >= kTurnedVersion && !TryReadValue(stream, settings.Turned)) return true;
  if (version >= kManualVersion && !TryReadValue(stream, settings.AllowManualMachine)) return true;
  if (version >= kMillSettingsVersion && !TryReadValue(stream, settings.Milled)) return true;
  return false;
}

// Moves the stream past a stored mill when there is no machine to load it into. It has to follow
// the same layout as LoadFromStream, base block first, or whatever is stored next would be read
// from the wrong place. True means that the stream gave out.
bool SkipMillSettingsBlock(TStream& stream) {
  // The machine base: its version, or the oldest layout's three words.
  std::int32_t version = 0;
  if (!TryReadValue(stream, version)) return true;
  if (version != 1000 && version != 1001) {
    // Any other first word is already data of the oldest layout, so it is given back and read
    // again as the first of the three words. The variable version only takes up the bytes here.
    stream.Seek(-4, soFromCurrent);
    for (int i = 0; i < 3; ++i)
      if (!TryReadValue(stream, version)) return true;
  }
  double tolerance = 0.0;
  for (int i = 0; i < 2; ++i)
    if (!TryReadValue(stream, tolerance)) return true;
  // Reading into a throwaway record leaves the handling of all mill versions in ReadMillSettings
  // alone.
  TMillSettings settings;
  return ReadMillSettings(stream, settings);
}

// ---------------------------------------------------------------- construction

CMill::CMill(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) {
  FMTT = mtMill;
  FConstantsSection = "Mill";
  // The mill works on all six faces and the part is shaped in depth.
  FNoFaceChanges = false;
  FAllowedInAllViews = true;
  FFusedChipsNote = true;
  FSpecsResettable = true;
  FMultiViewWork = true;
  FFlatPart = false;
  FHasSpecifications = true;
  FPriceStockSawing = true;
  MachineOptions.Calculator.ReuseCachedPrice = false;
  RegisterColor(FName);

  FControlsFormClass = ControlsFormClass(kMillControlsFormClass);
  // The expert's factory is installed at start-up, maybe after the mill is made.
  FExpertClass = [](CMachineTool& machine) -> std::unique_ptr<IMachineExpert> {
    // The factory is asked for at each creation and not stored, so one installed later is found.
    // Until then the mill simply has no expert.
    const TExpertFactory factory = MillExpertFactory();
    return factory ? factory(machine) : nullptr;
  };
  // The assigner's subsystem may install its factory after the mill is made.
  FOperationAssignerClass = [](CMachineTool& machine) -> std::unique_ptr<IOperationAssigner> {
    const TOperationAssignerFactory factory = MillOperationAssignerFactory();
    return factory ? factory(machine) : nullptr;
  };

  FPriceCalculatorClass = [](CMachineTool& machine) { return std::make_unique<CMillPriceCalculator>(machine); };
  FShapeChooserClass = [](CFabricationMachine& machine) { return std::make_unique<CMillShapeChooser>(machine); };

  // The order matters: GetPartHeight and GetPlanSize stop at the first of these types that the
  // owner uses, so milled lines decide before those of the two mold types.
  FMachineToolTypes = {static_cast<std::uint8_t>(mtMill), static_cast<std::uint8_t>(mtVacMold),
                       static_cast<std::uint8_t>(mtInjectionMolding)};
  // The mill's own ID, kept apart from FMTI, which SetLentState replaces during a loan. Where the
  // two differ, the mill is working for another machine.
  FMachineTypeId = static_cast<std::uint8_t>(mti);
  FSimulator = MakeMillSimulator(*this);

  // With another kind of owner, or without a loaded price file, there is neither a tool library
  // nor a materials table, and both pointers stay null.
  auto* works = dynamic_cast<CVellworks*>(&owner);
  TCryptIniFile* priceFile = works != nullptr && FPriceFileLoaded ? works->GetPriceFile() : nullptr;
  if (priceFile != nullptr) {
    FCutToolLibrary = std::make_unique<CCutToolLibrary>(*priceFile);
    // The library calls back through this pointer for the mill machines, the surface finish and
    // the spindle speed limit. The mill owns the library and so outlives it.
    FCutToolLibrary->SetFeedSource(this);
    // The table is optional: a price file without the section leaves FCompatibleMaterials null.
    if (priceFile->SectionExists(kCompatibleMaterialsTable)) {
      FCompatibleMaterials = std::make_unique<TDataTable>(priceFile, kCompatibleMaterialsTable);
      FCompatibleMaterials->Open();
    }
  }
}

CMill::~CMill() {
  // The library, the simulator and the sequencer were each given this mill, so they are released
  // while its other members still exist.
  FCutToolLibrary.reset();
  FCompatibleMaterials.reset();
  FSimulator.reset();
  FSequencer.reset();
}

// Null when the owner is not a CVellworks or has no job, so callers must test the result.
CPart* CMill::Part() {
  auto* works = dynamic_cast<CVellworks*>(FOwner);
  return works != nullptr && works->GetJob() != nullptr ? works->GetJob()->GetPart() : nullptr;
}

// Null without a design, for a face past the last container and for a container that is not a
// machine drawing. Faces count from zero.
CMachineDrawingContainer* CMill::View(int face) {
  CCollectionDrawingContainer* design = FOwner->GetDesign();
  if (design == nullptr || face >= design->GetCount()) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(face));
}

// ---------------------------------------------------------------- names, constants, defaults

AnsiString CMill::GetProcessName() {
  // "Milling" is also the answer when neither flag is set, for instance before the mill has a
  // part.
  if (IsTurned()) return IsMilled() ? "Lathe + Milling" : "Lathe";
  return "Milling";
}

AnsiString CMill::GetProcessParticiple() {
  if (IsTurned()) return IsMilled() ? "Turned and milled" : "Turned";
  return "Milled";
}

void CMill::InitAppropriateColumn() {
  CRunFabricationMachine::InitAppropriateColumn();
  // Set after the base call, so that no choice made there can replace it.
  FAppropriateColumn = "MachineAppropriate";
}

// The keys are the names by which GetRealConstant finds the values, so a key and its readers must
// change together. That holds for odd spellings too: AdjustAccuracyValue asks for
// "AccAdjustFoPlastics" letter for letter.
void CMill::AddConstants() {
  struct TConstant {
    const char* Key;
    const char* Group;
    const char* Caption;
    const char* Unit;
    const char* Description;
    double Default;
  };
  // Units differ from row to row and the reader has to convert. PartBlankFinishThickness is in
  // millimetres and ClampingSurcharge in inches, and AdjustStockShape adds the two after
  // converting the first.
  static const TConstant kConstants[] = {
      {"MaxChuckDiameter", "Specs", "Spindle chuck max diameter", "in", "Maximum tool diameter that can be mounted", 1},
      {"ChuckLength", "Specs", "Spindle chuck length", "in", "Length of the portion of a tool held in the chuck", 1},
      {"ClampingSurcharge", "Specs", "Clamping Surcharge", "in",
       "Linear size to be added to part width and length for clamping", 0.5},
      {"TypeOfDriveCode", "Specs", "Type of drive", "Code",
       "Used in machining power calculations. See Params | Feed | Speed corrections | Machining power adjustments | "
       "Drive type factors",
       4},
      {"PartBlankFinishThickness", "Specs", "Part blank vertical walls finish thickness", "mm",
       "How much rough cut edges can exceed designed size. Helps user to decide whether rough cut edges are "
       "sufficient for his needs.",
       2},
      {"ToolHolderCapacity", "Specs", "Machine Tool Holder Capacity", "items",
       "Number of tools to be premounted into the machine tool holder/changer", 16},
      {"MaximalSpindleSpeed", "Specs", "Maximal Spindle Speed", "RPM", "Maximal spindle speed of the milling machine",
       6114},
      {"NumberOfRegrinds", "Specs", "Number of regrinds", "", "The number of times cutting tool can be reground.", 3},
      {"AccAdjustFoPlastics", "Specs", "V1 Accuracy adjustment for plastics", "in",
       "Needed to model best achievable accuracy of plastics comparing to metal", 0.002},
      {"MinContouringDiam", "Specs", "Minimal tool to use for contouring", "mm",
       "Minimal tool diameter to use for contouring operations", 5},
      {"TimeToMachThinkAboutView", "Time", "Machinist time to review each machining view", "Mach-min",
       "Machinist time needed to review each machining view", 10},
      {"TimeToMachThinkAboutZLevel", "Time", "Machinist time to review each Z height level", "Mach-min",
       "Machinist time needed to review each Z height level on each view", 5},
      {"TimeToMachThinkAboutTool", "Time", "Machinist time to review each tool usage", "Mach-min",
       "Machinist time needed to think about usage of each tool", 5},
      {"TimeToMachInstallToolIntoHolder", "Time", "Machinist time to install tool into tool holder", "Mach-min",
       "Machinist time needed to find and install each used tool into tool holder", 3},
      {"TimeToInstallToolIntoHolder", "Time", "Iron time to install tool into tool holder", "Iron-min",
       "Iron time needed to install each used tool into tool holder", 3},
      {"TimeToSetupFixture", "Time", "Time to setup the fixture", "Iron/Mach-min",
       "Time needed to setup workholding fixture onto the machine table", 15},
      {"OperationToolChangeTime", "Time", "Time to change tool automatically", "Iron/Mach-sec",
       "Average idle time the automatic tool changer needs to insert a new tool.", 10},
      {"OperationManualToolChangeTime", "Time", "Time to manually change tool", "Iron/Mach-sec",
       "Average idle time needed to manually insert a new tool.", 120},
      {"V1SlewTimeOptFactor", "Time", "Slew Time Optimization Factor", "",
       "Temporary V1 compensation for not optimizing slew moves and tool changes", 0.6},
      {"CostPerRegrind", "Pricing", "Cost per regrind", "$", "Cost of 1 regrinding operation.", 5},
      {"PartBlankCostRatio", "Pricing", "Part blank machine cost ratio", "", "Part blank/CNC machine hourly cost ratio",
       0.5},
      {"MinTimeToSimualateCutting", "Time", "Min Time to simulate cutting", "Prog/min",
       "Min Time to simulate cutting by programmer", 5},
      {"LatheMachineTimeRatio", "Time", "Lathe machine time reduction coef", "", "Lathe time/Mill time coefficient.",
       0.5},
      {"LatheMachinePartReviewTime", "Time", "Lathe machine time to review the part", "min",
       "Time needed to review and check each part", 0.15},
      {"LatheMachinePartSetupTime", "Time", "Lathe machine time to setup part into jaws", "min",
       "Time needed setup part into jaws", 0.25},
      {"ArcOnRotaryTableTime", "Time", "Additional time needed to make arc on rotary table", "min/in",
       "Additional time needed to make arc on rotary table per 1 of arc length", 0.25},
      {"ArcByAdjustedToolTime", "Time", "Additional time needed to make arc using adjusted tool", "min/in",
       "Additional time needed to make arc by adjusted tool per 1 of arc depth", 0.5},
      {"PrimitiveKeyEntryTime", "Time", "Time needed to program tool move on keypad", "seconds",
       "Time needed to program tool move on machine control keypad", 3},
      {"MaxDesignComplexityForManualMachine", "Specs", "Max complexity for manual mill", "points",
       "Max design complexity for manual mills", 10},
      {"TimeToCreateFixture0", "Time", "Time to create fixture Class 0", "Mach-min",
       "Time to create Class 0 - hold side walls with mill vise fixture", 10},
      {"TimeToCreateFixture1", "Time", "Time to create fixture Class 1", "Mach-min",
       "Time to create Class 1 - hold using through holes fixture", 20},
      {"TimeToCreateFixture2", "Time", "Time to create fixture Class 2", "Mach-min",
       "Time to create Class 2 - hold top surface with downward-force clamps fixture", 30},
      {"TimeToCreateFixture3", "Time", "Time to create fixture Class 3", "Mach-min",
       "Time to create Class 3 - hold using side-wall clamps or jaws fixture", 45},
      {"TimeToCreateFixture4", "Time", "Time to create special fixture Class 4", "Mach-min",
       "Time to create Class 4 - hold using custom made fixture", 480},
      {"TimeToCreateFixture5", "Time", "Time to create special fixture Class 5", "Mach-min",
       "Time to create Class 5 - hold using magnetic table fixture", 0},
      {"TimeToFixInFixture0", "Time", "Time to fix part in fixture Class 0", "Mach-sec",
       "Time to fix part in Class 0 - hold side walls with mill vise fixture", 30},
      {"TimeToFixInFixture1", "Time", "Time to fix part in fixture Class 1", "Mach-sec",
       "Time to fix part in Class 1 - hold using through holes fixture", 90},
      {"TimeToFixInFixture2", "Time", "Time to fix part in fixture Class 2", "Mach-sec",
       "Time to fix part in Class 2 - hold top surface with downward-force clamps fixture", 90},
      {"TimeToFixInFixture3", "Time", "Time to fix part in fixture Class 3", "Mach-sec",
       "Time to fix part in Class 3 - hold using side-wall clamps or jaws fixture", 60},
      {"TimeToFixInFixture4", "Time", "Time to fix part in special fixture Class 4", "Mach-min",
       "Time to fix part in Class 4 - hold using custom made fixture", 240},
      {"TimeToFixInFixture5", "Time", "Time to fix part in special fixture Class 5", "Mach-min",
       "Time to fix part in Class 5 - hold using magnetic table fixture", 15},
  };
  // The mill's own forty-one, without the machine base's registrations.
  for (const TConstant& c : kConstants) AddConstant(c.Key, c.Group, c.Caption, c.Unit, c.Description, c.Default);
}

void CMill::InitState() {
  // A mill with another type ID keeps the finish it has. Turned and Milled are not set here at
  // all, since UpdateTurnedMilledFlags derives them from the part.
  if (FMTI == 1) FSettings.SurfaceFinish = GetDefaultSurfaceFinish();
  FSettings.MachineAllSurfaces = 1;
  FSettings.MachinePreCutSurfaces = IsMaterialPreCut() ? 1 : 0;
  FSettings.AllowManualMachine = 1;
}

// Without a price file the finish is zero.
double CMill::GetDefaultSurfaceFinish() { return FPriceFileLoaded ? kDefaultMillSurfaceFinish : 0.0; }

double CMill::GetPartBlankFinishThickness() { return GetRealConstant("PartBlankFinishThickness"); }

// Without a raw material the answer is no, here and in IsQuenchingNeeded, so callers need no test
// of their own.
bool CMill::IsMaterialPreCut() {
  TRawMaterial* material = GetRawMaterial();
  return material != nullptr && material->PreCutSurfacesMachined != 0;
}

bool CMill::IsQuenchingNeeded() {
  TRawMaterial* material = GetRawMaterial();
  return material != nullptr && material->NeedsQuenching != 0;
}

// The stored setting counts only while the part is milled. A part that is only turned gets false
// here but true from AreAllSurfacesMachined, which is the one that lets AdjustStockShape add its
// margins.
bool CMill::GetMachineAllSurfaces() { return IsMilled() && FSettings.MachineAllSurfaces != 0; }
bool CMill::MachinesAllSurfacesOfView(std::uint8_t) { return GetMachineAllSurfaces(); }
bool CMill::AreAllSurfacesMachined() { return IsTurned() || GetMachineAllSurfaces(); }

// Writes the newest layout, whatever version was loaded. The order and widths are the format that
// ReadMillSettings expects: a 4-byte version, an 8-byte finish, a 2-byte word and four single
// bytes, 18 bytes after the base block.
void CMill::SaveToStream(TStream& stream) {
  CRunFabricationMachine::SaveToStream(stream);
  stream.WriteValue<std::int32_t>(kMillSettingsVersion);
  stream.WriteValue<double>(FSettings.SurfaceFinish);
  stream.WriteValue<std::int16_t>(FSettings.MachineAllSurfaces);
  stream.WriteValue<std::uint8_t>(FSettings.MachinePreCutSurfaces);
  stream.WriteValue<std::uint8_t>(FSettings.Turned);
  stream.WriteValue<std::uint8_t>(FSettings.AllowManualMachine);
  stream.WriteValue<std::uint8_t>(FSettings.Milled);
}

// True means failure. When the base block cannot be read, the load stops before the mill's
// settings are touched, because the stream position is then no longer known to be at their start.
bool CMill::LoadFromStream(TStream& stream) {
  if (CRunFabricationMachine::LoadFromStream(stream)) return true;
  return ReadMillSettings(stream, FSettings);
}

// ---------------------------------------------------------------- validation and rejects

void CMill::UpdateDerivedData() {
  // Once the mill has a part, the Turned and Milled values loaded from a stream last only until
  // this point, where the part's processes replace them.
  CRunFabricationMachine::UpdateDerivedData();
  UpdateTurnedMilledFlags();
  UpdateQuenchingFinish();
  // The edge setting follows the material at every validation.
  FSettings.MachinePreCutSurfaces = IsMaterialPreCut() ? 1 : 0;
}

// Keeps the finisher's list in step with the material. Quenching is added when the material needs
// it, and removed when it does not, whoever put it there.
void CMill::UpdateQuenchingFinish() {
  // A shop without a finisher has nobody to quench the part: nothing to add or remove.
  auto* finisher = dynamic_cast<IFinisherMethods*>(FOwner->MachineToolByMTT(mtFinisher));
  if (finisher == nullptr) return;
  // Looking first keeps repeated validations from adding the method again each time.
  bool used = false;
  for (int i = 0; i < finisher->GetUsedMethodsCount(); ++i)
    if (finisher->GetUsedMethod(i).MethodID == kQuenchingMethodID) used = true;
  if (IsQuenchingNeeded()) {
    if (!used) finisher->AddUsedMethod({kQuenchingMethodID, 0}, true);
  } else if (used) {
    finisher->RemoveUsedMethod(kQuenchingMethodID, true);
  }
}

// Rejects grow exponentially with the length of the NC program, held between 1 and 3. Up to about
// 1,114 words the formula stays below 1 and the result is 1. At 5,000 words it gives about 1.69,
// and from about 9,286 words the upper limit holds. Without a sequence the multiplier is 1.
double CMill::GetRejectionMultiplier() {
  if (FSequencer == nullptr) return 1.0;
  const double words = FSequencer->CountNCWords();
  const double factor = std::exp(words * 0.00013445122) * 0.86084584;
  return std::clamp(factor, 1.0, 3.0);
}

// ---------------------------------------------------------------- machine entries

IMachineProperties* CMill::GetMachineEntry(int index) {
  if (index < 0) throw Exception(kListIndexOverflow);
  // Past the end, and so for index 0 of an empty list, the entry comes from AnyMachineProperties.
  // That can be null, which GetMachineIdAt turns into a message for the user.
  if (index >= GetMachineIdCount()) return AnyMachineProperties();
  return FMachineEntries[static_cast<std::size_t>(index)];
}

std::int32_t CMill::GetMachineIdAt(int index) {
  IMachineProperties* properties = GetMachineEntry(index);
  // Without fabricator machines for the mill process and without a bound record there is no
  // machine to take the limits from: the part cannot be priced, which the user is told plainly.
  if (properties == nullptr) throw Exception("No fabricator machine can mill or turn this part.");
  return properties->GetMachID();
}

int CMill::SelectMachineId(std::int32_t machineID) {
  // Makes the machine with this ID current and returns its index. An ID that is not listed selects
  // entry 0. With an empty list GetMachineIdAt supplies the ID of the fallback record, or throws
  // when there is none.
  FMachineIndex = 0;
  while (FMachineIndex < GetMachineIdCount() && GetMachineIdAt(FMachineIndex) != machineID) ++FMachineIndex;
  if (FMachineIndex >= GetMachineIdCount()) FMachineIndex = 0;
  FMachineId = GetMachineIdAt(FMachineIndex);
  return FMachineIndex;
}

// A process that came with a loan goes first, then the part's process found by type ID. An FMTI of
// 0 counts as no ID: on a mill whose own ID is 1, an FMTI of 0 looks up 1, while an FMTI of 5
// looks up 5.
TManufacturingProcess* CMill::EntriesProcess() {
  if (FLentProcess != nullptr) return FLentProcess;
  CPart* part = Part();
  if (part == nullptr) return nullptr;
  // A mold lent with no fabricator bound (a simulation) names only its price-file ID: the part's
  // process of that ID.
  const std::int32_t id = FMTI != 0 && FMTI != FMachineTypeId ? FMTI : FMachineTypeId;
  return part->GetProcesses().FindProcessByMachineType(id);
}

// The entries are plain pointers to records the mill does not own. Without a part, a process or a
// fabs manager the list ends up empty, and FMachineId then keeps its former value while the index
// returns to 0.
void CMill::RebuildMachineEntries() {
  FMachineEntries.clear();
  CPart* part = Part();
  if (part != nullptr) {
    TManufacturingProcess* process = EntriesProcess();
    CMultipleFabsManager* records = part->GetJob().GetMultipleFabsManager();
    if (process != nullptr && records != nullptr) records->GetMachinePropertiesForProcess(process, FMachineEntries);
  }
  if (!FMachineEntries.empty()) FMachineId = FMachineEntries.front()->GetMachID();
  FMachineIndex = 0;
}

bool CMill::UsesPartBlankFinish(int index) {
  // A negative index asks about the current machine. An index past the list gives false, so an
  // empty list needs no test by the caller.
  if (index < 0) index = FMachineIndex;
  if (index < 0 || index >= GetMachineIdCount()) return false;
  TMachineProperties* entry = FMachineEntries[static_cast<std::size_t>(index)];
  return entry->GetIntProperty(kPartBlankFinishProperty, true) != 0 && !IsTurned();
}

bool CMill::IsStockWithinLimits(int index) {
  if (index < 0) index = FMachineIndex;
  if (index < 0 || index >= GetMachineIdCount()) return false;
  TMachineProperties* entry = FMachineEntries[static_cast<std::size_t>(index)];
  // False also stands for "does not apply": the size limit matters only for an entry with the part
  // blank finish property and for a part that is not turned.
  if (entry == nullptr || entry->GetIntProperty(kPartBlankFinishProperty, false) == 0 || IsTurned()) return false;
  // The small excess lets a stock of exactly 10 inches pass in spite of rounding.
  constexpr double kStockLimitInches = 10.000000001;
  CMaterialShape stock;
  GetStockShape(stock);
  return stock.GetSize(1) <= kStockLimitInches && stock.GetSize(2) <= kStockLimitInches;
}

// Looks among the process's records for a lathe row with the same machine ID, since a mill-turn
// centre has one row as a mill and another as a lathe. Without a part, a process or a manager the
// answer is no.
bool CMill::IsAlsoLathe(std::int32_t machineID) {
  CPart* part = Part();
  if (part == nullptr) return false;
  TManufacturingProcess* process = EntriesProcess();
  CMultipleFabsManager* manager = part->GetJob().GetMultipleFabsManager();
  if (process == nullptr || manager == nullptr) return false;
  std::vector<CSingleFabRecord*> records;
  // Without the further test of this machine: it is that test that asks here.
  manager->GetSFRsForProcess(process, true, records, false);
  for (CSingleFabRecord* record : records)
    if (record->MachineProperties != nullptr && record->MachineProperties->IsLathe() &&
        record->MachineProperties->GetMachID() == machineID)
      return true;
  return false;
}

bool CMill::IsMachineOfSFR(ISingleFabRecord* record, TManufacturingProcess* process, bool check) {
  IMachineProperties* properties = record != nullptr ? record->GetMachineProperties() : nullptr;
  ZASSERT_TEXT(properties != nullptr, "_SFR->MachineProperties != NULL");
  const bool base = CRunFabricationMachine::IsMachineOfSFR(record, process, check);
  // Without check the base answer stands alone, and the turned and milled flags play no part.
  if (!base || !check) return base;
  const bool lathe = properties->IsLathe();
  const bool turned = IsTurned();
  const bool milled = IsMilled();
  // Turned and milled: a mill that the fabricator also lists as a lathe (a mill-turn centre).
  if (turned && milled) return !lathe && IsAlsoLathe(properties->GetMachID());
  // At most one flag is set here. A turned part accepts lathe rows only, a milled part accepts
  // mill rows only, and with neither flag set both kinds pass.
  return (!turned || lathe) && (!milled || !lathe);
}

// ---------------------------------------------------------------- turning and milling

bool CMill::IsTurned() {
  // The flags are worked out again only when the drawing states report a change in this slot. The
  // slot is cleared after the update, so further questions get the stored value until the next
  // change.
  if (CPart* part = Part(); part != nullptr && part->GetDrawingStates() != nullptr &&
                            part->GetDrawingStates()->IsChanged(kTurnedStateSlot)) {
    UpdateTurnedMilledFlags();
    part->GetDrawingStates()->SetChanged(kTurnedStateSlot, false);
  }
  return FSettings.Turned != 0;
}

bool CMill::IsMilled() {
  // Called only for its refresh. One slot serves both flags, and without this call Milled could be
  // read while still out of date.
  IsTurned();
  return FSettings.Milled != 0;
}

void CMill::UpdateTurnedMilledFlags() {
  CPart* part = Part();
  // Without a part the flags stay as they were loaded or last worked out.
  if (part == nullptr) return;
  bool milled = false, turned = false;
  part->GetProcesses().AnalyzeTurnedAndMilled(milled, turned);
  FSettings.Milled = milled ? 1 : 0;
  FSettings.Turned = turned ? 1 : 0;
  // A turned part's material is priced as a round blank.
  MachineOptions.Calculator.UsedMaterialCalculationType = turned ? 2 : 0;
}

// ---------------------------------------------------------------- geometry

double CMill::GetTypeThickness(std::uint8_t code) {
  // The thickness is the highest line of the top view plus whatever the bottom view adds beyond
  // the outline. With a highest line of 1.0, an outline of 0.75 and a bottom line of 1.0, the
  // bottom adds 0.25 and the result is 1.25.
  CMachineDrawingContainer* top = View(vTop);
  if (top == nullptr) return 0.0;
  const double highest = top->GetMaxLineHeight(code, true);
  CDrawingPrim* outer = top->GetOutermostRegion(code);
  // Lines that form no outermost region still need a reference height, so the first region of the
  // type serves instead. With no region at all the height is 0.
  if (outer == nullptr) outer = top->FindFirstRegion(code);
  const double outerHeight = outer != nullptr ? outer->GetLineHeight() : 0.0;
  double below = 0.0;
  CMachineDrawingContainer* bottom = View(vBottom);
  if (bottom != nullptr && bottom->HasVisibleLines()) {
    below = bottom->GetMaxLineHeight(code, false);
    // A zero means that the bottom view has no height for this type, so there is nothing to
    // subtract from.
    if (std::fabs(below) > 1e-10) below -= outerHeight;
    // Bottom lines lower than the outline lie within the thickness already counted: 0.5 against an
    // outline of 0.75 gives -0.25, which becomes 0.
    if (below < -1e-10) below = 0.0;
  }
  return highest + below;
}

double CMill::GetPartHeight() {
  for (std::uint8_t code : FMachineToolTypes)
    if (FOwner->UsesMachineType(code)) return GetTypeThickness(code);
  return 0.0;
}

void CMill::GetPlanSize(double& width, double& length) {
  // Both sizes stay zero without a top view or when the owner uses none of the mill's types.
  width = length = 0.0;
  CMachineDrawingContainer* top = View(vTop);
  if (top == nullptr) return;
  for (std::uint8_t code : FMachineToolTypes)
    if (FOwner->UsesMachineType(code)) {
      top->GetMachineSize(code, width, length);
      return;
    }
}

// The result is 0 for four straight lines, 1 for straight lines joined by quarter arcs, 2 for a
// single circle and 3 for anything else, a missing or empty outline included. Only the members are
// counted; their angles and lengths are not looked at. AdjustStockShape relies on 0 and 1 being
// the shapes with straight sides.
std::uint8_t CMill::GetOuterContourShape() {
  CMachineDrawingContainer* top = View(vTop);
  CDrawingPrim* outer = top != nullptr ? FindPartOuterRegion(*top, FMachineToolTypes) : nullptr;
  if (outer == nullptr || outer->GetItemsCount() == 0) return 3;
  const int count = outer->GetItemsCount();
  if (count == 1 && dynamic_cast<CCircle*>(outer->GetItem(0)) != nullptr) return 2;
  int straights = 0, quarters = 0;
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* member = outer->GetItem(i);
    if (dynamic_cast<CStraight*>(member) != nullptr)
      ++straights;
    else if (IsQuarterArc(member))
      ++quarters;
    else
      return 3;
  }
  if (straights == 4 && quarters == 0) return 0;
  // Four lines with four quarter arcs give 1. A rectangle with one rounded corner has four lines
  // and one arc, so the counts differ and it falls through to 3.
  if (quarters > 0 && straights == quarters && straights % 2 == 0) return 1;
  return 3;
}

std::uint8_t CMill::GetLastFace() {
  CPart* part = Part();
  return part != nullptr && part->HasMachineWithFlagCleared() ? vBack : vTop;
}

bool CMill::NeedsClampingSurcharge() {
  double sizes[3] = {0.0, 0.0, 0.0};
  GetExtents(sizes[0], sizes[1], sizes[2]);
  // Taken before the sort, which puts the largest size first and so loses track of which one was
  // the thickness.
  const double thickness = sizes[2];
  std::sort(sizes, sizes + 3, [](double a, double b) { return a > b; });
  double height = thickness;

  CMachineDrawingContainer* top = View(vTop);
  if (top != nullptr) {
    const CMachineDrawingContainer::TQueryBatch batch(*top);
    CDrawingPrim* highest = nullptr;
    for (std::uint8_t code : FMachineToolTypes)
      for (int i = 0; i < top->GetRegionCount(code); ++i) {
        CDrawingPrim* region = top->GetRegion(code, i);
        if (region == nullptr) continue;
        if (highest == nullptr || region->GetLineHeight() > highest->GetLineHeight() + 1e-9) highest = region;
      }
    // Picks the height at which the part can be held. For a part 1.0 thick with an outline 0.6
    // high and 9 square inches in area, a boss of 2 square inches is under a third, so the height
    // becomes 0.6 and the surcharge follows. With a boss of 4 square inches the height stays 1.0
    // and the proportions decide.
    CDrawingPrim* outer = FindPartOuterRegion(*top, FMachineToolTypes);
    if (outer != nullptr) {
      // A boss too small to clamp on: the part is held by its outline.
      if (highest == outer || (highest != nullptr && highest->GetArea() < outer->GetArea() / 3.0 - 1e-9))
        height = outer->GetLineHeight();
    }
  }
  TRawMaterial* material = GetRawMaterial();
  // When the thickness or the material is unknown the surcharge is added, so the stock is too
  // large sooner than too small. The negated comparison also catches a thickness that is not a
  // number.
  if (!(thickness > 0.0) || material == nullptr) return true;
  // The outline is lower than the part: no flat plate to hold by its faces.
  if (std::fabs(thickness - height) > 1e-9) return true;
  const double smallest = sizes[2];
  // The largest size over the smallest. A plate of 10 by 4 by 1 gives 10, which calls for the
  // surcharge in a soft material but not in one of 120 Brinell or more.
  const double ratio = sizes[0] / smallest;
  return material->Hardness >= kHardMaterialBrinell ? ratio > 20.0 : ratio > 8.0;
}

double CMill::GetBarDiameter(double sizeInches) {
  // Adds 2.5 mm, about 0.098 inch, to be turned off. A part of 1.0 inch needs 1.098 and gets the
  // 1.125 bar. Above the largest standard bar the target itself is returned, so 5.95 gives about
  // 6.048.
  const double target = sizeInches + 2.5 * 0.03937007874;
  for (double diameter : StandardBarDiameters())
    if (diameter > target) return diameter;
  return target;
}

void CMill::AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) {
  result = shape;
  // In this branch Y is the blank's diameter and Z its length. It returns early because the
  // clamping and flatness margins below are meant for plates.
  if (IsTurned()) {
    // A round bar of the next standard diameter, one part length plus one saw cut long.
    const double diameter = GetBarDiameter(shape.Y);
    result.X = result.Y = diameter;
    result.Z += MmToInch(RealConstant("MaterialCutOffBladeWidth"));
    return;
  }
  // Where surfaces are left as bought, the stock keeps the size it was given, with no margin in
  // any direction.
  if (!AreAllSurfacesMachined()) return;
  double x = MmToInch(GetPartBlankFinishThickness());
  double y = x;
  const double clamping = GetRealConstant("ClampingSurcharge");
  // With the default constants the finish margin is 2 mm, about 0.079 inch, and the clamping 0.5
  // inch. A part that needs the surcharge grows by 0.579 in X and Y. Otherwise an outline with
  // straight sides grows by 0.579 in X and 0.079 in Y, and a circle or free shape by 0.079 in
  // both.
  if (NeedsClampingSurcharge()) {
    x += clamping;
    y += clamping;
  } else if (GetOuterContourShape() <= 1) {
    x += clamping;
  }
  result.X += x;
  result.Y += y;

  // The flatness allowance: the raw sheet is bent along the part's largest size.
  double a = 0.0, b = 0.0, t = 0.0;
  GetExtents(a, b, t);
  const double big = std::max({a, b, t});
  const double c = RealConstant("CurvatureCoef") * t;
  double u = 0.0, v = 0.0;
  // Without a thickness c would be zero and the divisions below impossible. Both terms then stay
  // zero and only the fixed 2 mm is added.
  if (std::fabs(t) > 1e-10) {
    // The rise of an arc of length big and radius c, whose half angle is big / (2c). With t at 0.5
    // and a CurvatureCoef of, say, 500, c is 250, and a big of 20 gives 0.04 radian and a u of
    // about 0.2.
    u = (1.0 - std::cos(big / (2.0 * c))) * c;
    // A bending radius as large as the part divides by zero: the far side adds nothing then.
    if (std::fabs(c - big) > 1e-9) v = (1.0 - std::cos(big / (2.0 * (c - big)))) * (c - t);
  }
  // At least 2 mm is added before the two arc terms, and the sum is capped at 4 mm. In the example
  // above v is about 0.236, so the margin is about 2.44 mm and Z grows by about 0.096 inch.
  const double margin = std::min(2.0 + u + v, 4.0);
  result.Z += MmToInch(margin);
}

namespace {

// The stock chosen for the part's material (inches) serves a blank that needs the thickness when
// the mill's stock chooser takes it for it (mill_shape_chooser.cpp: 0.001 in added, 0.0001 in
// tolerance).
bool ChosenStockServes(double chosen, double needed) { return chosen > 0.0 && chosen + 0.001 >= needed - 0.0001; }

}  // namespace

CMaterialShape CMill::AdjustBlank(const CMaterialShape& blank) {
  CMaterialShape adjusted;
  AdjustStockShape(adjusted, blank);
  // The blank is cut from the stock bought: as thick as it, not as thick as the margins alone,
  // nor thicker than it where the chooser took a stock a hair thinner than the margins ask.
  if (!IsTurned() && FMTI == FMachineTypeId) {
    const double chosen = MmToInch(FOwner->GetPartThickness());
    // For a needed thickness of 0.55, a chosen stock of 0.625 is taken and so is one of 0.5495,
    // which is within the chooser's allowance. One of 0.5 is not, and the computed thickness
    // stays.
    if (ChosenStockServes(chosen, adjusted.Z)) adjusted.Z = chosen;
  }
  return adjusted;
}

// Follows the same thickness rule as AdjustBlank, so the two should change together. The stock
// shape is in inches, while the blank handed out is in millimetres.
TMillBlank CMill::GetPartBlank() {
  CMaterialShape stock;
  GetStockShape(stock);
  double thickness = stock.Z;
  // A mold lent to the mill is cut from a block the part's stock does not tell.
  if (!IsTurned() && FMTI == FMachineTypeId) {
    const double chosen = MmToInch(FOwner->GetPartThickness());
    if (ChosenStockServes(chosen, thickness)) thickness = chosen;
  }
  TMillBlank blank;
  blank.X = InchToMm(stock.X);
  blank.Y = InchToMm(stock.Y);
  blank.Z = InchToMm(thickness);
  return blank;
}

bool CMill::IsCircleCentredAt(CDrawingPrim* region, const T2DPoint& point) {
  // The leading colons reach the free function. Without them the method would call itself without
  // end.
  return ::IsCircleCentredAt(region, point);
}

// Sorts the circles and arcs of the planned regions by how they can be cut. Rotary ones are round
// on the outside. The others are counted in CirclesAndArcs, and also in ToolMade when a tool of
// the region has the same diameter, or else their diameter joins the adjusted ones. lastRotary is
// optional and is left untouched when nothing is rotary.
CMill::TArcCensus CMill::CountArcs(CDrawingPrim** lastRotary) {
  TArcCensus census;
  CCollectionDrawingContainer* design = FOwner->GetDesign();
  if (design == nullptr) return census;
  for (int face = 0; face < 6 && face < design->GetCount(); ++face) {
    auto* view = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(face));
    if (view == nullptr) continue;
    // Kept per view, so a diameter found on two faces counts twice in AdjustedDiameters but only
    // once within a face.
    std::vector<double> adjusted;
    for (std::uint8_t code : FMachineToolTypes) {
      const int count = view->GetRegionCount(code);
      // A line type none of whose regions in this view has a zone is not planned yet, and is left
      // out entirely.
      bool planned = false;
      for (int i = 0; i < count && !planned; ++i) {
        CDrawingPrim* region = view->GetRegion(code, i);
        IMillRegionOperations* operations = region != nullptr ? MillOperationsOf(region->GetMachineParams()) : nullptr;
        planned = operations != nullptr && operations->GetZoneCount() > 0;
      }
      if (!planned) continue;
      for (int i = 0; i < count; ++i) {
        CDrawingPrim* region = view->GetRegion(code, i);
        if (region == nullptr || region->GetMachineParams() == nullptr) continue;
        IMillRegionOperations* operations = MillOperationsOf(region->GetMachineParams());
        if (operations == nullptr) continue;
        // Zero means that the region has no tool of that sort, and no real diameter matches it.
        // Where several zones share a kind, the last one with a tool sets the diameter.
        double volumeTool = 0.0, contourTool = 0.0, drill = 0.0, cornerTool = 0.0;
        for (int z = 0; z < operations->GetZoneCount(); ++z) {
          const TMillZone zone = operations->GetZone(z);
          if (zone.ToolCode <= 0) continue;
          switch (zone.Kind) {
            case mzVolumeRemoval: volumeTool = zone.ToolDiameter; break;
            case mzInnerContour:
            case mzOuterContour:
            case mzGroove: contourTool = zone.ToolDiameter; break;
            case mzDrill: drill = zone.ToolDiameter; break;
            case mzOuterCorners:
            case mzInnerCorners: cornerTool = zone.ToolDiameter; break;
            default: break;
          }
        }
        const bool inside = operations->IsMachinedInside();
        // Adds a diameter only if it is not in the list yet, to within 1e-9.
        auto addAdjusted = [&adjusted](double diameter) {
          for (double known : adjusted)
            if (std::fabs(known - diameter) <= 1e-9) return;
          adjusted.push_back(diameter);
        };
        auto rotary = [&] {
          ++census.Rotary;
          if (lastRotary != nullptr) *lastRotary = region;
        };
        double radius = 0.0;
        T2DPoint centre{};
        if (region->GetItemsCount() == 1 && dynamic_cast<CCircle*>(region->GetItem(0)) != nullptr &&
            region->GetItem(0)->GetCircle(radius, centre)) {
          const double diameter = 2.0 * radius;
          // A circle machined on its outside is a round boss, which no tool diameter can match.
          if (!inside) {
            rotary();
            continue;
          }
          ++census.CirclesAndArcs;
          // A 10 mm hole with a 10 mm drill is made by the tool. A 12 mm hole with the same drill,
          // or with none, adds 12 to the adjusted diameters.
          if (std::fabs(diameter - drill) > 1e-9)
            addAdjusted(diameter);
          else
            ++census.ToolMade;
          continue;
        }
        // The outline may be rebuilt by another thread's question at the same time.
        std::lock_guard hold(ItemOutlineLock());
        CPolygon* outline = region->GetPolygon();
        for (int m = 0; m < region->GetItemsCount(); ++m) {
          auto* arc = dynamic_cast<CArc*>(region->GetItem(m));
          if (arc == nullptr) continue;
          const double diameter = 2.0 * arc->Radius;
          bool touch = false;
          const bool centred = outline != nullptr && outline->ContainsPoint(static_cast<float>(arc->PositionX),
                                                                            static_cast<float>(arc->PositionY),
                                                                            touch, false);
          // Compares the machined side with the side of the arc's centre. A rounded pocket corner
          // has its centre inside the outline and is cut from inside, so a tool can form it. A
          // rounded outer corner also has its centre inside but is cut from outside, which makes
          // it rotary.
          if (inside != centred) {
            rotary();
            continue;
          }
          ++census.CirclesAndArcs;
          if (std::fabs(diameter - volumeTool) <= 1e-9 || std::fabs(diameter - contourTool) <= 1e-9)
            ++census.ToolMade;
          else if (std::fabs(diameter - cornerTool) > 1e-9)
            addAdjusted(diameter);
          else
            ++census.ToolMade;
        }
      }
    }
    census.AdjustedDiameters += static_cast<int>(adjusted.size());
  }
  return census;
}

// ---------------------------------------------------------------- operations

bool CMill::AssignOperations(std::int32_t machineType) {
  CPart* part = Part();
  if (part != nullptr) {
    // The manufacturing drawing is prepared before the base class plans on it, so that the
    // planning meets arcs where there were splines, and opposite views whose outlines agree.
    if (CCollectionDrawingContainer* copy = part->GetManufacturingDrawing()) {
      copy->LinkOppositeViews();
      copy->ConvertSplinesToArcs();
      copy->SyncOutlinesOfOppositeViews();
    }
  }
  // This must come before the planning, because planned lines keep one zone list per machine entry
  // and a different number of entries later would empty them.
  RebuildMachineEntries();
  FAssignMachineType = static_cast<std::uint8_t>(machineType);
  // Sets the type back to 0 on every way out, an exception from the planning included.
  struct TRestore {
    std::uint8_t& Type;
    ~TRestore() { Type = 0; }
  } restore{FAssignMachineType};
  return CRunFabricationMachine::AssignOperations(machineType);
}

IMillOperationSequence* CMill::BuildOperationSequence(CCollectionDrawingContainer& design) {
  CProgressManager* progress = FOwner->GetPartProgress();
  // Remembered so that a progress window opened during the work is hidden again at the end, while
  // one already visible is left to whoever opened it.
  const bool visible = progress != nullptr && progress->IsVisible();
  if (visible) progress->Show("Optimizing operations...");
  // The old sequence and its design pointer go first. If no new sequencer is made, nothing is left
  // that refers to the former design.
  FSequencer.reset();
  FSequenceDesign = nullptr;
  FSequencer = MakeMillSequence(design, *this);
  if (FSequencer != nullptr) FSequenceDesign = &design;
  // Until the sequencer's subsystem installs its factory there is no sequence to build.
  if (FSequencer != nullptr) {
    FSequencer->Build();
    if (visible) progress->Show("Calculating operations timing...");
    // Timing needs the finished sequence, so it follows Build.
    FSequencer->CalculateTiming();
  }
  if (!visible && progress != nullptr && progress->IsVisible()) progress->Hide();
  // The mill keeps ownership. The pointer holds until the next build, or until ForgetDesignCopy
  // drops the sequence.
  return FSequencer.get();
}

// To be called before a design copy goes away. The copy is only compared by address, and a
// sequence or simulation of another design is left alone.
void CMill::ForgetDesignCopy(const CCollectionDrawingContainer& copy) {
  if (FSequencer != nullptr && FSequenceDesign == &copy) {
    FSequencer.reset();
    FSequenceDesign = nullptr;
  }
  if (FSimulator != nullptr && FSimulator->GetCollection() == &copy) {
    CMachineSimulator* simulator = FSimulator.get();
    // Stopping is handed to the main thread, as the caller may be on another one. The simulator
    // object itself stays with the mill.
    RunOnMainThread([simulator] { simulator->Stop(); });
  }
}

// ---------------------------------------------------------------- stock and accuracy

// New mill lines carry the mill's own parameters: edges, grooves, operations and the turned flag.
std::unique_ptr<CMachineParams> CMill::CreateLineParams() { return std::make_unique<CMillParams>(); }

bool CMill::IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) {
  ZASSERT_TEXT(material != nullptr, "_ShapedMaterial != NULL");
  if (!CRunFabricationMachine::IsShapedMaterialAcceptable(material, useBoundFabricator)) return false;
  // Only rectangular stock can be clamped: rolls, powder and pellets are refused.
  return material->ShapeKind == kRectangleStock;
}

void CMill::AdjustAccuracyValue(double& value) {
  TRawMaterial* material = GetRawMaterial();
  // The value is in millimetres and the constant in inches, so the default of 0.002 adds 0.0508 mm
  // for plastics. Without a material nothing is added.
  if (material != nullptr && material->Class == kPlasticsClass) value += InchToMm(GetRealConstant("AccAdjustFoPlastics"));
}

// ---------------------------------------------------------------- feeds on a fabricator's mill

void CMill::GetMillMachines(std::vector<IMachineProperties*>& machines) {
  machines.clear();
  CPart* part = Part();
  CMultipleFabsManager* manager = part != nullptr ? part->GetJob().GetMultipleFabsManager() : nullptr;
  if (manager == nullptr) return;
  std::vector<CSingleFabRecord*> records;
  // Asks by the mill's own ID and not by FMTI, so feeds are worked out on mill machines during a
  // loan as well. If the list stays empty, CalcSpeedFeedForFabricator throws.
  manager->GetSFRsOfMachineTypeID(FMachineTypeId, records);
  for (CSingleFabRecord* record : records)
    if (record->MachineProperties != nullptr) machines.push_back(record->MachineProperties);
}

double CMill::GetMaximalSpindleSpeed() { return GetRealConstant("MaximalSpindleSpeed"); }

// A snapshot to hand back to SetLentState when the loan ends. The machine index is not in it,
// because it depends on the entries and is found again from the machine ID.
CMill::TLentState CMill::GetLentState() {
  TLentState state;
  state.MaterialCode = GetMaterialCode();
  state.Process = FMfgProcess;
  state.SFR = FSFR;
  state.MTI = FMTI;
  state.MachineId = FMachineId;
  return state;
}

void CMill::SetLentState(const TLentState& state) {
  if (GetMaterialCode() != state.MaterialCode) SetMaterialCode(state.MaterialCode);
  FMfgProcess = state.Process;
  FSFR = state.SFR;
  // Compared before FMTI is overwritten in the next step, since afterwards the change could no
  // longer be seen.
  const bool otherID = state.MTI != FMTI;
  FMTI = state.MTI;
  // A mold lent to the mill brings its price-file ID and, when bound, its process: the machine
  // entries are that process's fabricator machines (else those of the part's process of the ID)
  // while it is lent. A process of another machine left with the mill is not a loan.
  TManufacturingProcess* lent = state.MTI != FMachineTypeId && state.Process != nullptr &&
                                        state.Process->MT != nullptr && state.Process->MT->GetMTI() == state.MTI
                                    ? state.Process
                                    : nullptr;
  if (state.MTI == FMachineTypeId) {
    // Handed back, the mill plans with its own machines again from its next assignment on. The
    // entries stay those the mold was planned with until then: the planned lines keep one zone
    // list per entry, and a different number of entries would empty them at their next reading,
    // so the mold's expert and its price would find the mold unplanned.
    FLentProcess = nullptr;
  } else if (lent != FLentProcess || otherID) {
    // Both FLentProcess and FMTI must be set before the rebuild, because EntriesProcess reads
    // them. When the same loan is set again, neither differs and the entries and current index are
    // kept.
    FLentProcess = lent;
    RebuildMachineEntries();
    // The lent machine's entry is the current one.
    for (std::size_t i = 0; i < FMachineEntries.size(); ++i)
      if (FMachineEntries[i] != nullptr && FMachineEntries[i]->GetMachID() == state.MachineId) {
        // If no entry has the lent machine's ID, the index stays at 0, where the rebuild put it.
        FMachineIndex = static_cast<int>(i);
        break;
      }
  }
  // Set last, because RebuildMachineEntries puts the first entry's ID into FMachineId.
  FMachineId = state.MachineId;
}
