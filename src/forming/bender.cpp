/*
 * Turns the bend lines of a drawing into work for a bending machine: it stores their angles,
 * counts and classifies the bends, and tests them against the punch and the press. The machine's
 * FBendRadius is the master radius, and ProcessDesignCopy writes it into the lines' parameters
 * before those are relied on. Questions about lines go through GetBendLines, which falls back to
 * the owner's design when no view is given. The stock chooser then combines the die opening, the
 * longest line and the press capacity into one force test.
 */
#include "forming/bender.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <typeinfo>

#include "drawing/collection.h"
#include "drawing/component_stream.h"
#include "drawing/group.h"
#include "drawing/kernel/placement.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_services.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/preferences.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "forming/bend_geometry.h"
#include "forming/bender_expert.h"
#include "forming/bender_price_calc.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_companions.h"
#include "machines/machine_owner.h"
#include "machines/machine_properties.h"
#include "machines/material_records.h"
#include "machines/settings_stream.h"

namespace {

constexpr std::int32_t kBenderParamsVersion = 1001;
// The block grows by one field per tag, so LoadFromStream can tell from the tag alone how much to
// read. A new field needs a higher tag and has to go at the end.
constexpr std::int32_t kBenderBlockFirst = 2001;
constexpr std::int32_t kBenderBlockRadius = 2002;
constexpr std::int32_t kBenderBlockVersion = 2003;
constexpr int kMachineNameCode = 101;
constexpr int kPositionalTolerance = 12;
constexpr int kPressCapacity = 31;
constexpr double kPoundsPerTonne = 2204.6;
constexpr double kMmPerInch = 25.4;

// The members of a line item: a group's, or the line itself.
CDrawingPrim* FirstMember(CDrawingPrim* item) {
  // Null comes back both for a null item and for an empty group, so callers need a single test.
  if (item == nullptr) return nullptr;
  if (auto* group = dynamic_cast<CGroup*>(item)) return group->GetItemsCount() > 0 ? group->GetItem(0) : nullptr;
  return item;
}

CMachineDrawingContainer* TopOf(CCollectionDrawingContainer* collection) {
  if (collection == nullptr) return nullptr;
  // Only the first container counts as the part's drawing; one of another class gives null, which
  // callers treat as having no bend lines.
  return dynamic_cast<CMachineDrawingContainer*>(collection->GetContainer(0));
}

}  // namespace

// ---------------------------------------------------------------- bend-line parameters

CBenderParams::CBenderParams(TComponent* owner) : CMachineParams(owner) {
  // Angles are in radians and a positive one bends up, so without preferences a new line starts as
  // a 90 degree bend upwards.
  BendAngle = GlobalPreferences != nullptr ? GlobalPreferences->FBendAngle : std::numbers::pi / 2;
}

void CBenderParams::Assign(TComponent* source) {
  auto* other = dynamic_cast<CBenderParams*>(source);
  // A source of another class leaves this object as it was, without an error.
  if (other == nullptr || other == this) return;
  BendAngle = other->BendAngle;
  InsideRadius = other->InsideRadius;
}

void CBenderParams::WriteData() {
  // The tag goes first because ReadData recognises the newer layout by it; the order of the fields
  // must match there.
  WriteValue<std::int32_t>(kBenderParamsVersion);
  WriteValue<double>(BendAngle);
  WriteValue<double>(InsideRadius);
}

void CBenderParams::ReadData() {
  // The start is remembered because the first four bytes may turn out to be half of an eight-byte
  // angle, which then has to be read again from its beginning.
  const std::int64_t start = GetPosition();
  try {
    const auto version = ReadValue<std::int32_t>();
    // The older layout holds the angle only: the four bytes are the angle's.
    if (version != kBenderParamsVersion) SetPosition(start);
    BendAngle = ReadValue<double>();
    // The radius is still read, although it is replaced below, so that the stream ends up behind
    // the whole block.
    if (version == kBenderParamsVersion) InsideRadius = ReadValue<double>();
  } catch (const EReadError&) {
    // A block cut short keeps what it did not reach.
  }
  // The radius of a line is always the bender's; it is set when the bender processes its lines.
  InsideRadius = kDefaultBendRadius;
}

AnsiString CBenderParams::GetPropertyText(int index) {
  if (index != kMachineNameCode || OwnerLine == nullptr) return AnsiString();
  CMachineWorks* works = GetMachineWorks();
  // The name comes from the machine the line is assigned to, while the angle and radius text comes
  // from the bender, which holds the current radius.
  CLineMachine* machine = works != nullptr ? works->MachineToolByMTT(OwnerLine->GetLineMachineTool()) : nullptr;
  CLineMachine* benderMachine = works != nullptr ? works->MachineToolByMTT(mttBender) : nullptr;
  auto* bender = dynamic_cast<CBender*>(benderMachine);
  ZASSERT_TEXT(bender != nullptr, "Bender != NULL");
  const AnsiString name = machine != nullptr ? machine->GetDisplayName() : AnsiString();
  return name + " " + bender->GetLineKindText(OwnerLine);
}

void RegisterBenderParamsClass() {
  RegisterComponentClass("CBenderParams", "CMachineParams", [](TComponent* owner) { return new CBenderParams(owner); });
}

CBenderParams* BenderParamsOf(CDrawingPrim* item) {
  // A group answers with the parameters of its first member. If that member is missing or is no
  // machine primitive, the item itself is tried before giving up with null.
  auto* line = dynamic_cast<CMachineDrawingPrim*>(FirstMember(item));
  if (line == nullptr) line = dynamic_cast<CMachineDrawingPrim*>(item);
  return line != nullptr ? dynamic_cast<CBenderParams*>(line->GetMachineParams()) : nullptr;
}

CStraight* BendStraightOf(CDrawingPrim* item) {
  if (item == nullptr) return nullptr;
  if (auto* straight = dynamic_cast<CStraight*>(item)) return straight;
  // The search goes one level deep and looks at the first member only; a group nested in a group
  // gives null.
  return item->GetItemsCount() > 0 && dynamic_cast<CGroup*>(item) != nullptr ? dynamic_cast<CStraight*>(item->GetItem(0))
                                                                              : nullptr;
}

AnsiString FormatLengthInMm(double mm) {
  return FormatLengthNeededDecimalsInUnit(mm, 0, true);
}

AnsiString FormatAngleFromDegrees(double degrees) {
  // The formatter takes radians while the machine constants are in degrees: an accuracy of 0.5
  // becomes about 0.0087 here.
  return FormatSignedAngle(degrees * std::numbers::pi / 180.0, CurrentAngleUnit, true);
}

// ---------------------------------------------------------------- the machine

CBender::CBender(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) {
  FMTT = mtBending;
  FConstantsSection = "BendRun";
  FHasSpecifications = true;
  FSpecsResettable = true;
  // GetMaterialThickness skips machines with this flag, so the bender never takes itself for the
  // machine that determines the part's thickness.
  FNotMainMachine = true;
  MachineOptions.Calculator.PriceSetupJob = false;
  MachineOptions.Calculator.ReuseCachedPrice = false;
  RegisterColor(FName);
  FShapeChooserClass = [](CFabricationMachine& machine) { return std::make_unique<CBenderShapeChooser>(machine); };
  FExpertClass = [](CMachineTool& machine) { return std::make_unique<CBenderExpert>(machine); };
  FPriceCalculatorClass = [](CMachineTool& machine) { return std::make_unique<CBenderPriceCalculator>(machine); };
  FControlsFormClass = ControlsFormClass(kBenderControlsFormClass);
  FBendRadius = kDefaultBendRadius;
  FMatingPartsTest = false;
}

void CBender::InitAppropriateColumn() {
  CRunFabricationMachine::InitAppropriateColumn();
  // Set after the base call so that this column stands whatever the base has chosen.
  FAppropriateColumn = "ColdFormAppropriate";
}

void CBender::AddConstants() {
  CRunFabricationMachine::AddConstants();
  AddConstant("MinBendAngle", "Specs", "Minimal bend angle", "deg", "Minimal allowed bend angle", 10);
  AddConstant("MaxBendAngle", "Specs", "Maximal bend angle", "deg", "Maximally allowed bend angle", 180);
  AddConstant("BendAngleAccuracy", "Specs", "Bend angle accuracy", "deg", "Max accuracy of bending", 0.5);
  AddConstant("BendRadiusTolerance", "Specs", "Bend radius tolerance", "%", "Max accuracy of bending radius", 25);
  AddConstant("MinDistanceToEdgeCoef", "Specs", "Minimal distance to edge from bend line vs part thickness", "coef",
              "Coef which defines how close to the part edge machine can bend", 3);
  AddConstant("MinDistanceBtwLinesCoef", "Specs", "Minimal distance between bend lines vs part thickness", "coef",
              "Coef which defines how close bend lines can be located to each other", 5);
  AddConstant("MinDistanceBetweenPerpendicularBendLinesPerThickness", "Specs",
              "Minimal distance between perpendicular bend lines vs part thickness", "coef",
              "Coef which defines how close perpendicular bend lines can be located to each other", 2);
  // Given in inches; CheckToolCollision converts it, so the default reaches the geometry as 0.75 *
  // 25.4 = 19.05 mm.
  AddConstant("ToolWidth", "Specs", "Bending punch width", "in", "Width of the bending punch tool", 0.75);
  AddConstant("JobSetupTimePerBend", "Time", "Marginal job setup time per bend", "Iron/Mach-min",
              "Extra setup job time for each additional bend", 5);
  AddConstant("JobSetupTimePerInternalBend", "Time", "Marginal job setup time per internal/semi-internal bend",
              "Iron/Mach-min", "Extra setup job time for each internal/semi-internal bend", 10);
  AddConstant("BEND_ForceToTimeFactor", "Pricing", "Bending force to bending time convertion factor", "coef",
              "Bending time = 3 + tonnage * const.", 0.1);
  AddConstant("MatchBoxBendAdjustment", "Pricing", "Matchbox bend adjustment", "%",
              "% to incresae setuyp and run time to perform bending like matchbox", 30);
  // The angle limits are read once, from a loaded price file only.
  if (FPriceFileLoaded) {
    // Both limits stay in degrees, unlike a line's BendAngle, so comparing the two needs a
    // conversion.
    FMaxBendAngle = GetRealConstant("MaxBendAngle");
    FMinBendAngle = GetRealConstant("MinBendAngle");
  }
}

void CBender::WriteFabInstructions(CInfoRE& richText) {
  CRunFabricationMachine::WriteFabInstructions(richText);
  // The note needs bends on at least two separate outer regions as well as the option itself.
  if (HasSeveralBentParts() && FMatingPartsTest) AddFabInfoLine(kMatingPartsInstruction);
}

void CBender::Prepare() {
  CRunFabricationMachine::Prepare();
  FReserved = 0;
  // Back to the default radius; the lines' parameters keep their old value until ProcessDesignCopy
  // runs again.
  FBendRadius = kDefaultBendRadius;
}

void CBender::SaveToStream(TStream& stream) {
  CRunFabricationMachine::SaveToStream(stream);
  // The bender's block follows the base data: the tag, one byte, the radius and one more byte.
  // LoadFromStream reads in exactly this order.
  stream.WriteValue<std::int32_t>(kBenderBlockVersion);
  stream.WriteValue<std::uint8_t>(FReserved);
  stream.WriteValue<double>(FBendRadius);
  stream.WriteValue<std::uint8_t>(FMatingPartsTest ? 1 : 0);
}

bool CBender::LoadFromStream(TStream& stream) {
  // True means failure throughout this method: a failed base load is passed on, and a bender block
  // that ends too early gives the same answer.
  if (CRunFabricationMachine::LoadFromStream(stream)) return true;
  std::int32_t tag = -1;
  // A failed read of the tag leaves it invalid and is not reported.
  const bool read = TryReadValue(stream, tag);
  if (!read) {
    tag = -1;
  } else if (tag < kBenderBlockFirst || tag > kBenderBlockVersion) {
    // No bender block: the four bytes belong to what follows.
    stream.Seek(-4, soFromCurrent);
    tag = -1;
  }
  // By now the tag is either -1 or one of the three known ones. With 2001 just this byte is read
  // and the radius becomes the default; 2002 adds the radius; 2003 adds the mating flag as well.
  // With -1 nothing more is read.
  if (tag > 2000 && !TryReadValue(stream, FReserved)) return true;
  if (tag < kBenderBlockRadius) {
    FBendRadius = kDefaultBendRadius;
  } else if (!TryReadValue(stream, FBendRadius)) {
    return true;
  }
  // Older blocks carry no flag, so FMatingPartsTest keeps the value it had before loading.
  if (tag > kBenderBlockRadius) {
    std::uint8_t mating = 0;
    if (!TryReadValue(stream, mating)) return true;
    FMatingPartsTest = mating != 0;
  }
  return false;
}

void CBender::GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) {
  auto add = [&lines](const AnsiString& name, const AnsiString& value, std::int32_t flag) {
    TMachineSpecification line;
    line.Assign(name, value, 0, AnsiString());
    line.Flag = flag;
    lines.push_back(line);
  };
  // The bend count is worked out for the fabricator's sheet alone, since it has to classify every
  // bend line against the outer regions.
  if (purpose == spFabricatorInfo) {
    int internalCount = 0, externalCount = 0;
    CountBends(internalCount, externalCount);
    add("Quantity", std::to_string(externalCount) + " external, " + std::to_string(internalCount) + " internal", 0);
  }
  add("Bend inside radius", FormatLengthInMm(FBendRadius), 1);
  // A plan export ends with the radius; the tolerances are left to the other purposes.
  if (purpose == spPlanExport) return;
  add("Bend radius tolerance", FormatPercent(GetRealConstant("BendRadiusTolerance")), 0);
  add("Positional tolerance", FormatLengthSignificant(GetLargestFabricatorProperty(kPositionalTolerance), 0), 0);
  add("Bend angle tolerance", FormatAngleFromDegrees(GetRealConstant("BendAngleAccuracy")), 0);
}

void CBender::GetTechFields(std::vector<TTechFieldDef>& fields) {
  CRunFabricationMachine::GetTechFields(fields);
  fields.push_back({"Min radius", "Minimal Inner radius of bend (in)"});
  fields.push_back({"Matchbox", "Indicate that machine can do bends like the matchbox"});
  fields.push_back({"Dist across die gap", "Distance across die gap (width at the top face of the die)"});
}

std::unique_ptr<CMachineParams> CBender::CreateLineParams() { return std::make_unique<CBenderParams>(); }

void CBender::ProcessDesignCopy(CCollectionDrawingContainer* collection) {
  CMachineDrawingContainer* top = TopOf(collection);
  if (top == nullptr) return;
  for (CGraphic* item : *top->GraphObjList) {
    if (item->GetLineMachineTool() != mttBender) continue;
    // The static cast relies on the bender's items in this list being drawing primitives; the
    // dynamic cast after it then checks for a machine primitive.
    auto* line = dynamic_cast<CMachineDrawingPrim*>(static_cast<CDrawingPrim*>(item));
    ZASSERT_TEXT(line != nullptr && line->GetLineMachineTool() == mtBending,
                 "CurRegion->LineMachineTool == mtBending");
    for (int i = 0; i < item->GetItemsCount(); ++i)
      if (CBenderParams* params = BenderParamsOf(item->GetItem(i))) params->InsideRadius = FBendRadius;
    // For a group this reaches the first member a second time, which is harmless because the same
    // radius is written; for a single line it is the step that sets it.
    if (CBenderParams* params = BenderParamsOf(item)) params->InsideRadius = FBendRadius;
  }
}

AnsiString CBender::GetLineKindText(CMachineDrawingPrim* line) {
  auto* item = dynamic_cast<CDrawingPrim*>(line);
  CDrawingPrim* first = FirstMember(item);
  if (first == nullptr) return AnsiString();
  CBenderParams* params = BenderParamsOf(first);
  // When the first member has no bender parameters, those attached to the line or group itself are
  // used.
  if (params == nullptr && line != nullptr) params = dynamic_cast<CBenderParams*>(line->GetMachineParams());
  if (params == nullptr) return AnsiString();
  const double angle = params->BendAngle;
  // The radius shown is the machine's, not the copy in the parameters, so a change of FBendRadius
  // shows at once. An angle of exactly zero reads as down.
  return "Angle: " + FormatSignedAngle(angle, CurrentAngleUnit, true) + (angle > 0 ? " (up)" : " (down)") +
         "; Inside radius: " + FormatLengthDefault(FBendRadius);
}

bool CBender::AcceptsLine(CMachineDrawingPrim* line) {
  auto* item = dynamic_cast<CDrawingPrim*>(line);
  if (item == nullptr) return false;
  if (dynamic_cast<CGroup*>(item) != nullptr) {
    // A group passes only as a wrapper around one line; with two members it would be unclear which
    // one is the bend.
    if (item->GetItemsCount() != 1) return false;
    item = item->GetItem(0);
  }
  // The exact type is compared, so classes derived from CStraight are refused, and so is a group
  // inside the group.
  return item != nullptr && typeid(*item) == typeid(CStraight);
}

// ---------------------------------------------------------------- bend lines

int CBender::GetBendLines(std::vector<CDrawingPrim*>& lines, CMachineDrawingContainer* view) {
  // This overload replaces the contents of the list, whereas the one below appends to it.
  lines.clear();
  if (view == nullptr) view = TopOf(FOwner->GetDesign());
  if (view == nullptr) return 0;
  // The bender's regions: its top-level items, a group counting once with its members.
  const CMachineDrawingContainer::TQueryBatch batch(*view);
  const int count = view->GetRegionCount(mtBending);
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* region = view->GetRegion(mtBending, i)) lines.push_back(region);
  return static_cast<int>(lines.size());
}

void CBender::GetBendLines(std::vector<CDrawingPrim*>& lines, CDrawingContainer* view) {
  // A separate list is needed because the other overload clears its output, which would lose what
  // the caller had collected. A view that is no machine container is cast to null and so means the
  // owner's design.
  std::vector<CDrawingPrim*> found;
  GetBendLines(found, dynamic_cast<CMachineDrawingContainer*>(view));
  lines.insert(lines.end(), found.begin(), found.end());
}

bool CBender::IsInternalBend(CDrawingPrim* line, CMachineDrawingContainer* view) {
  auto* straight = dynamic_cast<CStraight*>(FirstMember(line));
  if (view == nullptr) view = TopOf(FOwner->GetDesign());
  // A bend that cannot be examined counts as internal, which is also how CountBends books it.
  if (straight == nullptr || view == nullptr) return true;
  T2DPoint a = straight->GetStartPoint(), b = straight->GetEndPoint();
  if (straight->Reversed) std::swap(a, b);
  TListT<CDrawingPrim> outer(false, true);
  view->GetOuterRegions(&outer, false);
  for (int r = 0; r < outer.GetCount(); ++r) {
    CDrawingPrim* region = outer[r];
    // A region that does not hold both ends of the line has no say in the result.
    if (!region->IsPointOn(a.x, a.y) || !region->IsPointOn(b.x, b.y)) continue;
    int before = 0, after = 0;
    // One region is enough to make the bend external: counts of 0 before and 2 after return false
    // here, while 1 and 1 let the search go on. A failed count is treated as external too.
    if (!CountOuterCrossings(straight, region, before, after) || before < 1 || after < 1) return false;
  }
  return true;
}

void CBender::CountBends(int& internalCount, int& externalCount) {
  internalCount = externalCount = 0;
  std::vector<CDrawingPrim*> lines;
  // The cast picks the overload; a bare nullptr would fit both and not compile.
  GetBendLines(lines, static_cast<CMachineDrawingContainer*>(nullptr));
  for (CDrawingPrim* line : lines) (IsInternalBend(line) ? internalCount : externalCount)++;
}

bool CBender::HasSeveralBentParts() {
  CMachineDrawingContainer* top = TopOf(FOwner->GetDesign());
  if (top == nullptr) return false;
  std::vector<CDrawingPrim*> lines;
  GetBendLines(lines, top);
  TListT<CDrawingPrim> outer(false, true);
  top->GetOuterRegions(&outer, false);
  // Two bent parts need at least two outer regions and two lines, so anything less is settled
  // without the nested search.
  if (outer.GetCount() <= 1 || lines.size() <= 1) return false;
  int bentRegions = 0;
  for (int r = 0; r < outer.GetCount(); ++r) {
    for (CDrawingPrim* line : lines) {
      if (top->GetOuterRegionOfAny(line) != outer[r]) continue;
      if (++bentRegions > 1) return true;
      // A region counts once however many lines it has: three bends on one part give 1, and one
      // bend on each of two parts gives 2 and returns true.
      break;
    }
  }
  return false;
}

bool CBender::CheckToolCollision(CCollectionDrawingContainer* collection) {
  if (collection == nullptr) collection = FOwner->GetDesign();
  const double width = GetRealConstant("ToolWidth") * kMmPerInch;
  IBendGeometry* geometry = GetBendGeometry();
  // The folding test is the most expensive step of a validation and of a price: its answer is
  // kept for the design state it was found for (the drawing, the user's design, the radius, the
  // thickness and the tool).
  TCollisionKey key;
  key.Collection = collection;
  // The geometry belongs to the key so that installing another one makes the stored answer stale.
  key.Geometry = geometry;
  key.ToolWidth = width;
  key.Radius = FBendRadius;
  key.Thickness = GetMaterialThickness();
  auto states = [](CCollectionDrawingContainer* design, std::vector<std::uint64_t>& ids) {
    if (design == nullptr) return;
    for (int i = 0; i < design->GetCount(); ++i)
      if (CDrawingContainer* view = design->GetContainer(i)) ids.push_back(view->GetUndoStateId());
  };
  states(collection, key.States);
  // When a copy is checked, the state of the owner's own design is added, so an edit there also
  // forces a new test.
  if (FOwner->GetDesign() != collection) states(FOwner->GetDesign(), key.States);
  {
    // The lock covers the lookup and later the storing, but not the folding test between them. Two
    // threads may therefore both run the test, and the later one's answer stays.
    std::lock_guard<std::mutex> lock(FCollisionLock);
    if (FCollisionKnown && FCollisionKey == key) {
      // FToolBlocked is refreshed on a hit as well, because the previous call may have been for a
      // different key.
      FToolBlocked = FCollisionBlocked;
      return FToolBlocked;
    }
  }
  // Without an installed geometry the result is false, which then means untested; a caller that
  // must tell the difference has to ask GetBendGeometry.
  const bool blocked = geometry != nullptr && geometry->CheckBendToolCollision(collection, GetMachineWorks(), width);
  std::lock_guard<std::mutex> lock(FCollisionLock);
  FCollisionKey = key;
  FCollisionBlocked = blocked;
  // An answer given without a geometry is not kept as known, so it can never be served from the
  // cache.
  FCollisionKnown = geometry != nullptr;
  FToolBlocked = blocked;
  return FToolBlocked;
}

double CBender::GetMaterialThickness() {
  // The thickness the main machine makes the part: a sheet machine's is the sheet's, the mill's
  // the height of the plate it mills, whatever the stock it mills it from.
  for (int i = 0; i < FOwner->GetPartMachinesCount(); ++i) {
    auto* main = dynamic_cast<CFabricationMachine*>(FOwner->GetPartMachine(i));
    if (main == nullptr || main->FNotMainMachine) continue;
    const double height = main->GetPartHeight();
    if (height > 1e-10) return height;
    // The first main machine decides: if it reports no usable height, later ones are not asked and
    // the owner's thickness is used.
    break;
  }
  return FOwner->GetPartThickness();
}

double CBender::GetDieOpening() {
  const double t = GetMaterialThickness();
  // The negated test also catches NaN. The fixed value keeps the opening away from zero, since the
  // stock chooser divides by it.
  if (!(std::fabs(t) > 1e-10)) return 1.3;
  // The opening is a multiple of the thickness that rises in bands: 2 mm gives 12, 6 mm gives 48,
  // 10 mm gives 100 and 16 mm gives 192. The extra 0.0001 keeps a nominal 3, 8 or 12 mm in its
  // lower band despite rounding.
  if (t <= 3.0001) return t * 6;
  if (t <= 8.0001) return t * 8;
  if (t <= 12.0001) return t * 10;
  return t * 12;
}

double CBender::GetLongestBendLineLength() {
  std::vector<CDrawingPrim*> lines;
  GetBendLines(lines, static_cast<CMachineDrawingContainer*>(nullptr));
  // Without any matching line the length stays 0, which makes the force in the stock chooser 0 as
  // well.
  double longest = 0.0;
  for (CDrawingPrim* line : lines)
    if (typeid(*line) == typeid(CStraight)) longest = std::max(longest, line->GetLength());
  return longest;
}

// In millimetres like FBendRadius, in ascending order.
void CBender::GetStandardBendRadii(std::vector<double>& radii) { radii = {0.5, 1, 1.5, 2, 3, 5, 7, 10}; }

double CBender::GetLargestFabricatorProperty(int index) { return GetPropertiesManager().GetMaxValue(index, false); }

// ---------------------------------------------------------------- the stock chooser

std::uint8_t CBenderShapeChooser::CheckShapedMaterial(TShapedMaterial& material) {
  // Zero means that the bender has no objection to the stock; press force is the one thing tested.
  return IsShapeUnsuitable(material) ? 1 : 0;
}

bool CBenderShapeChooser::IsShapeUnsuitable(TShapedMaterial& material) {
  auto* bender = dynamic_cast<CBender*>(GetFabMachine());
  if (bender == nullptr) return false;
  const double t = material.GetThicknessInch();
  // The opening follows from the part's thickness while t is that of the stock under test. Both
  // are brought to inches so that the force comes out in pounds.
  const double v = bender->GetDieOpening() / kMmPerInch;
  const double l = bender->GetLongestBendLineLength() / kMmPerInch;
  TRawMaterial* raw = material.FRawMaterial;
  // Stock without a raw material record counts as having no strength, so it needs no force and is
  // not turned down for it.
  const double s = (raw != nullptr ? raw->TensileStrength : 0.0) * 1000.0;
  const double c = bender->GetLargestFabricatorProperty(kPressCapacity) * kPoundsPerTonne;
  // The force is strength times thickness squared times length, divided by the opening. With s =
  // 60000, 3 mm stock, an 18 mm opening and a 1000 mm line it is about 46500 pounds: a 20 tonne
  // press (44092) is too weak, a 25 tonne one (55115) is enough. The small addend keeps rounding
  // from rejecting an exact match.
  return c + 0.0001 < s * t * t * l / v;
}
