/*
 * Sets up the CNC punch as a kind of sheet machine and ties its parameters, panels, stock rules
 * and specifications together. The constructor stores names, switches and factory functions;
 * AfterConstruction then reads the limits from the constants and the fabricators' properties and
 * opens the tool catalogue, which exists only when a price file is loaded. Stock passes the base
 * class's checks first and then the punch's own, where the press tonnage is weighed against the
 * force the sheet needs. Constants and tool sizes are held in inches and converted to millimetres
 * where they are read. Registration must run before machines or parameters of this kind can be
 * created through the registries.
 */
#include "sheet/cnc_punch.h"

#include <cmath>

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_services.h"
#include "foundation/assertion.h"
#include "foundation/data_table.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/machine_properties.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "sheet/cnc_punch_expert.h"
#include "sheet/cnc_punch_price_calc.h"

namespace {

// The expert switches of a machine (TMachineOptions::Expert).
constexpr std::size_t kNoOuterLineRequired = 0;
constexpr std::size_t kCheckMaterialPerFabricator = 2;
constexpr std::size_t kNarrowPlacesAreErrors = 3;

// The stock kinds a turret takes: plate and sheet.
constexpr std::uint8_t kPlateStock = 1;
constexpr std::uint8_t kSheetStock = 2;

// The force the chooser asks of the press: shear strength x thickness x this factor (pounds).
constexpr double kShearForceFactor = 19.0;

CMachineDrawingContainer* TopViewOfDesign(CCollectionDrawingContainer* design) {
  if (design == nullptr || design->GetCount() == 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0));
}

// The CNC punch of the shop that made the line's parameters, and its panel pages.
ICNCPunchPanels* PanelsOfShopPunch() {
  // The search can end at several points: no shop, no punch in it, or a controls form without
  // these pages. All of them give null, and the properties panels above the line parameters then
  // show nothing.
  CMachineWorks* works = GetMachineWorks();
  auto* punch = works != nullptr ? dynamic_cast<CMachineTool*>(works->MachineToolByMTT(mtCNCPunch)) : nullptr;
  if (punch == nullptr) return nullptr;
  return dynamic_cast<ICNCPunchPanels*>(punch->GetControlsForm());
}

// Shared by the whole program run, so that repeated registration calls do not enter the classes
// twice.
bool ParamsClassesRegistered = false;

}  // namespace

// ---------------------------------------------------------------- line and operation parameters

CMachineOperationParams* CCNCPunchParams::GetOperationParams() {
  // Created on first use, with this object passed as its owner.
  if (OperationParams == nullptr) OperationParams = new CCNCPunchOperationParams(this);
  // Set on every call and not just on creation, so operation parameters that were attached in
  // another way also point back to this line.
  OperationParams->OwnerParams = this;
  return OperationParams;
}

void* CCNCPunchParams::GetPropertiesPanel() {
  ICNCPunchPanels* panels = PanelsOfShopPunch();
  return panels != nullptr ? panels->ShowParams(*this) : nullptr;
}

void* CCNCPunchOperationParams::GetPropertiesPanel() {
  ICNCPunchPanels* panels = PanelsOfShopPunch();
  return panels != nullptr ? panels->ShowRegionOperations(*this) : nullptr;
}

void RegisterCNCPunchParamsClasses() {
  if (ParamsClassesRegistered) return;
  ParamsClassesRegistered = true;
  // The names are the keys for creating these objects by class name and must stay in step with the
  // classes; the second argument names the base class.
  RegisterComponentClass("CCNCPunchParams", "CSheetParams", [](TComponent* owner) { return new CCNCPunchParams(owner); });
  RegisterComponentClass("CCNCPunchOperationParams", "CMachineOperationParams",
                         [](TComponent* owner) { return new CCNCPunchOperationParams(owner); });
}

void RegisterCNCPunchKind() {
  // The parameter classes go in together with the machine kind, so registering the kind is enough;
  // the guard makes a second call harmless.
  RegisterCNCPunchParamsClasses();
  RegisterMachineKind(mtCNCPunch, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CCNCPunch>(owner, mti);
  });
}

// ---------------------------------------------------------------- assigner and simulator

void CCNCPunchOperationAssigner::AssignOperations(std::int32_t) {
  // Only selects the container to work on; it becomes null when the design is missing or empty.
  FCurrentContainer = TopViewOfDesign(FMachine.GetOwner().GetDesign());
}

TControlRef CCNCPunchSimulator::TakeControlPanel() {
  auto* panels = dynamic_cast<ICNCPunchPanels*>(FMachineTool->GetControlsForm());
  return panels != nullptr ? panels->ShowAllOperations() : nullptr;
}

// Counterpart of TakeControlPanel: hands the panel back to the same form, and does nothing when
// that form has no punch pages.
void CCNCPunchSimulator::ReturnControlPanel() {
  if (auto* panels = dynamic_cast<ICNCPunchPanels*>(FMachineTool->GetControlsForm())) panels->ReturnSimulatorPanel();
}

// ---------------------------------------------------------------- the stock chooser

std::uint8_t CCNCPunchShapeChooser::CheckShapedMaterial(TShapedMaterial& material) {
  // The base class's verdict is returned unchanged when it refuses, so its reason is not replaced
  // by the force test below.
  const std::uint8_t sheet = CSheetShapeChooser::CheckShapedMaterial(material);
  if (sheet != kStockAcceptable) return sheet;
  // The force formula works in pounds and inches, so the thickness is converted from millimetres.
  const double thickness = MmToInch(material.Thickness);
  auto* punch = dynamic_cast<CCNCPunch*>(FFabMachine);
  const double tonnage =
      punch != nullptr ? punch->GetPressTonnage() : FFabMachine->GetPropertiesManager().GetMaxValue(kPressTonnageProperty, false);
  const double force = TonneToLb(tonnage);
  const double strength = material.FRawMaterial != nullptr ? material.FRawMaterial->ShearStrength * 1000.0 : 0.0;
  // A material without a shear strength cannot be judged: it is not punched.
  if (std::fabs(strength) <= 1e-10) return kStockNotAcceptable;
  // Example: a shear strength of 40 becomes 40000, and a sheet 0.125 inch thick needs 40000 x
  // 0.125 x 19 = 95000 pounds. The small allowance keeps a press that exactly meets the need from
  // failing through rounding.
  if (force + 0.0001 < strength * thickness * kShearForceFactor) return kStockNotAcceptable;
  return kStockAcceptable;
}

// ---------------------------------------------------------------- CCNCPunch

CCNCPunch::CCNCPunch(IMachineOwner& owner, std::int32_t mti) : CSheetMachine(owner, mti) {
  FMTT = mtCNCPunch;
  FName = "Punch CNC";
  FConstantsSection = "CNCPunch";
  FHasSpecifications = true;
  FSpecsResettable = true;
  // Uses FName, so the name must be set before this call.
  RegisterColor(FName);
  FAlternativeMachines = "Wire EDM, Water Jet, Punch Fixed, Laser Cut";
  // These are recipes, not objects: a helper is built only when its function is called, with the
  // machine passed in then.
  FExpertClass = [](CMachineTool& machine) { return std::make_unique<CCNCPunchExpert>(machine); };
  FPriceCalculatorClass = [](CMachineTool& machine) { return std::make_unique<CCNCPunchPriceCalculator>(machine); };
  FShapeChooserClass = [](CFabricationMachine& machine) { return std::make_unique<CCNCPunchShapeChooser>(machine); };
  FControlsFormClass = ControlsFormClass("TCNCPunchControlsForm");
  FOperationAssignerClass = [](CMachineTool& machine) { return std::make_unique<CCNCPunchOperationAssigner>(machine); };
  FPriceStockSawing = false;
  // The run time reads the fabricator's hit time and tools: it is never shared between
  // fabricator machines.
  MachineOptions.Calculator.ReuseCachedPrice = false;
  MachineOptions.Expert[kNoOuterLineRequired] = true;
  MachineOptions.Expert[kCheckMaterialPerFabricator] = true;
  MachineOptions.Expert[kNarrowPlacesAreErrors] = true;
}

CCNCPunch::~CCNCPunch() = default;

void CCNCPunch::AfterConstruction() {
  CSheetMachine::AfterConstruction();
  // The constant is in inches while the field is in millimetres; the default of 0.005 becomes
  // 0.127.
  FToleranceOfSinglePunch = InchToMm(GetRealConstant("ToleranceOfSinglePunch"));
  TCryptIniFile* store = FOwner->GetPriceStore();
  // Without a price file the catalogue stays null, and the smallest radius and placement tolerance
  // are not set below.
  if (!FPriceFileLoaded || store == nullptr) return;
  FToolsLibrary = std::make_unique<CCNCPunchToolsLibrary>(*store);
  // Halved because the constant is a diameter and the limit set below is a radius.
  const double hole = InchToMm(GetRealConstant("MinPunchableHoleDiam")) * 0.5;
  // A catalogue without round tools is told when a hole is punched; the hole limit stands.
  double radius = hole;
  if (TCNCPunchTool* smallest = FToolsLibrary->GetSmallestRoundTool()) {
    // The smaller of the two radii wins. With the default hole of 0.062 inch the limit is 0.787
    // mm; a 0.05 inch tool lowers it to 0.635 mm, while a 0.125 inch tool, radius 1.5875 mm,
    // leaves it unchanged.
    const double tool = RoundTo(InchToMm(smallest->X), 4) * 0.5;
    if (!(hole < tool)) radius = tool;
  }
  SetMinRadius(radius);
  FToleranceOfPunchPlacement = GetPropertiesManager().GetMaxValue(kPunchPlacementToleranceProperty, false);
}

CCNCPunchToolsLibrary& CCNCPunch::RequireToolsLibrary() {
  // The dereference below relies on this call not returning. Code that needs the tools should come
  // through here, since FToolsLibrary can be null.
  if (FToolsLibrary == nullptr)
    RaiseDataInvalid("The CNC punch has no tools: the price file is missing. Please choose Order | Update Price File.");
  return *FToolsLibrary;
}

double CCNCPunch::GetRoundShapesAccuracy() {
  const double accuracy = InchToMm(GetRealConstant("RoundShapesAccuracy"));
  // Nibbling to no accuracy at all would take endless hits.
  if (!(accuracy > 0.0))
    RaiseDataInvalid("The price file's constant \"RoundShapesAccuracy\" of the CNC punch must be above 0. Please "
                     "choose Order | Update Price File.");
  // In millimetres; the negated test above also stops a value that is not a number.
  return accuracy;
}

double CCNCPunch::GetPressTonnage() {
  // The press of the fabricator machine being priced or checked limits its own punching.
  if (IMachineProperties* bound = AnyMachineProperties()) return bound->GetFloatProperty(kPressTonnageProperty, true);
  // With no fabricator bound, the largest tonnage on record decides, so stock is not refused
  // because of a weaker press.
  return GetPropertiesManager().GetMaxValue(kPressTonnageProperty, false);
}

bool CCNCPunch::HasSeveralPieces() {
  CMachineDrawingContainer* top = TopViewOfDesign(FOwner->GetDesign());
  if (top == nullptr) return false;
  TListT<CDrawingPrim> pieces(false, true);
  // Only the count of outer regions matters; the list is just the argument the call needs. A
  // missing drawing counts as one piece.
  return top->GetOuterRegions(&pieces, false) > 1;
}

void CCNCPunch::InitAppropriateColumn() {
  CSheetMachine::InitAppropriateColumn();
  // Assigned after the base call so that the punch's own column is the one that remains.
  FAppropriateColumn = "PunchAppropriate";
}

void CCNCPunch::AddConstants() {
  CSheetMachine::AddConstants();
  // The name is the key GetRealConstant looks up elsewhere in this class, so both spellings must
  // match. The last argument is the default in the stated unit, and readers convert from it:
  // changing the unit means changing them too.
  AddConstant("ToleranceOfSinglePunch", "Specs", "Accuracy within a single punch", "inch", "Accuracy of punch shape",
              0.005);
  AddConstant("RoundShapesAccuracy", "Specs", "Accuracy of approximating a curve with successive punches", "inch",
              "Difference between ID and OD of a nibbled circle (or curve).", 0.002);
  AddConstant("ExtraTimePerDifTools", "Time", "Tool mounting time", "Mach/Iron-sec", "Extra time per each used tool",
              10);
  AddConstant("MaxHeightToAdviseMillingInstead", "Specs", "Max recommended height", "in",
              "Maximal recommended punch height. Better to use milling for thicknesses above.", 0.157);
  AddConstant("MinPunchableHoleDiam", "Specs", "Min hole diamter", "in", "Minimal hole diameter that can be punched.",
              0.062);
}

std::unique_ptr<CMachineParams> CCNCPunch::CreateLineParams() { return std::make_unique<CCNCPunchParams>(); }

CMachineSimulator* CCNCPunch::CreateSimulator() {
  // Built once and kept by the machine; callers receive a plain pointer that they must not delete.
  if (FSimulator == nullptr) FSimulator = std::make_unique<CCNCPunchSimulator>(*this);
  return FSimulator.get();
}

bool CCNCPunch::IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) {
  ZASSERT_TEXT(material != nullptr, "_ShapedMaterial != NULL");
  if (!CSheetMachine::IsShapedMaterialAcceptable(material, useBoundFabricator)) return false;
  // Narrows what the base class accepts: stock of another kind is refused even if it passed there.
  return material->ShapeKind == kPlateStock || material->ShapeKind == kSheetStock;
}

void CCNCPunch::AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) {
  result = shape;
  // The margin is added once to the whole length and width, not per side; the thickness stays as
  // it is.
  result.X += kCNCPunchStockMarginInch;
  result.Y += kCNCPunchStockMarginInch;
}

void CCNCPunch::GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) {
  CSheetMachine::GetSpecifications(lines, purpose);
  // A plan export gets only the base class's lines, without punch tolerances or hits.
  if (purpose == spPlanExport) return;
  TMachineSpecification single;
  single.Assign("Tolerance of punch shape", FormatLengthSignificant(FToleranceOfSinglePunch, 0), 0, AnsiString());
  lines.push_back(single);
  TMachineSpecification placement;
  placement.Assign("Tolerance of punch placement", FormatLengthSignificant(FToleranceOfPunchPlacement, 0), 0,
                   AnsiString());
  lines.push_back(placement);
  // The hit count depends on pricing, so it is shown only in the pricing and fabricator texts; it
  // stays 0 if the calculator is not the punch's own.
  if (purpose != spPricingInfo && purpose != spFabricatorInfo) return;
  double hits = 0.0;
  if (auto* calculator = dynamic_cast<CCNCPunchPriceCalculator*>(GetPriceCalculator()))
    hits = calculator->GetToolsUsingInfo().Hits;
  TMachineSpecification line;
  // The label follows the number of outer regions. A fractional count is cut, not rounded: 37.8 is
  // shown as 37.
  line.Assign(AnsiString("# hits ") + (HasSeveralPieces() ? "per set" : "per piece"),
              FormatNumber(std::trunc(hits), 0, -1), 0, AnsiString());
  lines.push_back(line);
}

void CCNCPunch::GetTechFields(std::vector<TTechFieldDef>& fields) {
  // The base class's fields come first and the punch's are appended after them.
  CSheetMachine::GetTechFields(fields);
  fields.push_back({"Cuts Plastics and other non-metals", "Machine can work with materials other than metals"});
  fields.push_back({"Smallest round tool radius, mm", "Radius of the smallest round tool available at fab"});
  fields.push_back({"Smallest rectangle tool size, mm",
                    "Value of the smaller edge of the smallest rectangular tool available at fab"});
}
