/*
 * Turns the state of the job into text. GetJobOverview prices the job where that is allowed and
 * fills a record; GetSpecificationLines calls it and formats the record into lines, leaving out
 * several fields that are empty. GetMachineSpecificationLines adds the machines' own lines in
 * groups. The helpers before them join names, count comments and views, and split the finishing
 * text again. A program-wide test, installed through the setter, changes the wording of the
 * packing.
 */
#include "jobs/job_texts.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "foundation/app_info.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/comment_machine.h"
#include "machines/machine_specification.h"
#include "machines/tool_machine.h"
#include "pricing/order_cost.h"

namespace {

// Starts empty, which IsParentFabInfoMode reads as not being in that mode.
TFabInfoModeTest& FabInfoModeTest() {
  static TFabInfoModeTest test;
  return test;
}

// Indexed directly by the order type, so the sequence must follow the codes, and
// otCancelInProgress, the upper bound tested in OrderTypeText, must not pass the last entry.
constexpr const char* kOrderTypeNames[] = {"Standard order", "Prototype order", "Consistent order", "Change order",
                                           "Cancel order"};

// The separator is added only once something has been joined, so a leading empty text leaves no
// trace, while one in the middle does: "a", "", "b" with ", " become "a, , b".
AnsiString JoinTexts(const std::vector<AnsiString>& texts, const char* separator) {
  AnsiString joined;
  for (const AnsiString& text : texts) {
    if (!joined.empty()) joined += separator;
    joined += text;
  }
  return joined;
}

// Texts of exactly these classes are the comments the machinist reads.
bool IsCommentText(CDrawingPrim* item) {
  const char* name = item->ClassName();
  return std::strcmp(name, "CAbstractText") == 0 || std::strcmp(name, "COutLineTTFText") == 0 ||
         std::strcmp(name, "CText") == 0;
}

// Both conditions are needed: the object belongs to the comment machine and its parameters carry
// the flag. Objects without parameters do not count.
bool IsCommentToMachinist(CDrawingPrim* item) {
  if (item->GetLineMachineTool() != mtComment) return false;
  CMachineParams* params = item->GetMachineParams();
  return params != nullptr && params->IsFlaggedComment();
}

int CountMachinistCommentTexts(CCollectionDrawingContainer& design) {
  int count = 0;
  for (int v = 0; v < design.GetCount(); ++v) {
    CDrawingContainer* view = design.GetContainer(v);
    if (view == nullptr) continue;
    for (int i = 0; i < view->GetGraphObjCount(); ++i) {
      CDrawingPrim* item = (*view->GraphObjList)[i];
      if (IsCommentText(item) && IsCommentToMachinist(item)) ++count;
    }
  }
  return count;
}

// A mill region whose operations are planned counts even without a visible line.
bool HasMillRegionWithOperations(CMachineDrawingContainer& view) {
  for (int i = 0; i < view.GetRegionCount(mtMill); ++i) {
    CDrawingPrim* region = view.GetRegion(mtMill, i);
    CMachineParams* params = region != nullptr ? region->GetMachineParams() : nullptr;
    CMachineOperationParams* operations = params != nullptr ? params->GetOperationParams() : nullptr;
    if (operations != nullptr && operations->HasOperations()) return true;
  }
  return false;
}

// A view counts once, whether it qualifies by its lines, its mill regions or both. Views of
// another class make the cast null and are left out.
int CountUsedViews(CCollectionDrawingContainer& design) {
  int count = 0;
  for (int v = 0; v < design.GetCount(); ++v) {
    auto* view = dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(v));
    if (view != nullptr && (view->HasVisibleLines() || HasMillRegionWithOperations(*view))) ++count;
  }
  return count;
}

// The methods are joined with "; ", and AddFinishingLines splits on that semicolon, so the two
// must change together. A shop without a finisher selection gives kNoneText; a selection with no
// methods gives an empty text.
AnsiString FinishingText(CJob& job) {
  auto* selection = dynamic_cast<IFinisherSelection*>(job.GetShop().MachineToolByMTT(mtFinisher));
  if (selection == nullptr) return kNoneText;
  std::vector<AnsiString> methods;
  for (int i = 0; i < selection->GetSelectedMethodsCount(); ++i) methods.push_back(selection->GetSelectedMethodText(i));
  return JoinTexts(methods, "; ");
}

AnsiString PackingText(std::uint8_t packingType) {
  // The parent mode knows two wordings only: every type other than kWrapStacks reads as wrapped
  // individually.
  if (IsParentFabInfoMode()) return packingType == kWrapStacks ? kFabInfoWrapStacksText : kFabInfoWrapIndividuallyText;
  // The bound protects the table; a type beyond it gives an empty text, and the packing line is
  // then dropped.
  return packingType <= kPackInBulk ? AnsiString(kPackingTexts[packingType]) : AnsiString();
}

TMachineSpecification Line(const AnsiString& name, const AnsiString& value, std::int32_t mark,
                           const AnsiString& note = AnsiString()) {
  TMachineSpecification line;
  line.Assign(name, value, 0, note);
  line.Flag = mark;
  return line;
}

// One finishing method "name - value": the name without the blank before the hyphen, the value
// with everything after it. A method without a hyphen is a name alone.
void AddFinishingMethod(std::vector<TMachineSpecification>& lines, const AnsiString& method) {
  // Only the first hyphen splits: "Anodize - clear - matte" gives the name "Anodize" and the value
  // " clear - matte", with its leading blank.
  const std::size_t hyphen = method.find('-');
  if (hyphen == AnsiString::npos) {
    lines.push_back(Line(method, AnsiString(), 0, kFinishingGroup));
    return;
  }
  AnsiString name = method.substr(0, hyphen);
  if (!name.empty()) name.pop_back();
  lines.push_back(Line(name, method.substr(hyphen + 1), 0, kFinishingGroup));
}

void AddFinishingLines(std::vector<TMachineSpecification>& lines, const AnsiString& finishing) {
  // Without a semicolon the text is one method, or the text for none, and stays whole in a single
  // marked line outside the finishing group.
  if (finishing.find(';') == AnsiString::npos) {
    lines.push_back(Line("Finishing", finishing, 1));
    return;
  }
  // The methods are joined by "; ": each piece is split on its own hyphen.
  std::size_t start = 0;
  // For "A - x; B" the first pass cuts "A - x" at position 5 and moves start to 6, then to 7 past
  // the blank; the second finds no semicolon, takes "B" and stops. After a closing semicolon start
  // equals the size, which still gives a valid empty piece that is skipped.
  while (start <= finishing.size()) {
    const std::size_t semicolon = finishing.find(';', start);
    const std::size_t end = semicolon == AnsiString::npos ? finishing.size() : semicolon;
    const AnsiString method = finishing.substr(start, end - start);
    if (!method.empty()) AddFinishingMethod(lines, method);
    if (semicolon == AnsiString::npos) break;
    start = semicolon + 1;
    if (start < finishing.size() && finishing[start] == ' ') ++start;
  }
}

}  // namespace

TFabInfoModeTest SetParentFabInfoModeTest(TFabInfoModeTest test) {
  std::swap(FabInfoModeTest(), test);
  return test;
}

// The first use checks that a test is installed, since calling an empty function would throw; the
// second calls it.
bool IsParentFabInfoMode() { return FabInfoModeTest() && FabInfoModeTest()(); }

// Adds each part only when it is present: type 1 with ID 25 and machines "3, 7" gives "Prototype
// order #25, machines: 3, 7". An ID of 0 means no number, and a type past the table starts with an
// empty name.
AnsiString OrderTypeText(std::uint8_t orderType, std::int32_t orderID, bool recommendedByStaff,
                         const AnsiString& machineIDs) {
  AnsiString text = orderType <= otCancelInProgress ? kOrderTypeNames[orderType] : "";
  if (orderID != 0) text += " #" + std::to_string(orderID);
  if (recommendedByStaff) text += kStaffRecommendationText;
  if (!machineIDs.empty()) text += ", machines: " + machineIDs;
  return text;
}

// ---------------------------------------------------------------- the overview

bool CJob::GetJobOverview(TJobOverview& overview, bool forGrid) {
  // Only a price run that returns no cost turns this false. A job that is not priced at all still
  // succeeds, with its price and delivery days left untouched.
  bool result = true;
  const TJobSettingsInfo& settings = FJobSettingsInfo;
  overview.OrderType =
      OrderTypeText(settings.OrderType, settings.OrderID, settings.ChangeRecommendedByStaff, settings.MachineIDs);

  bool priced = true;
  // The grid gets a price run in any case, while other callers get one only with a selected plan
  // whose price is still current.
  if (!forGrid && (GetSelectedMfgPlan() == nullptr || FPart->IsPriceOutdated())) priced = false;
  if (IsPriceCalculationAllowed() && priced) {
    IJobCalculator* calculator = GetCalculator();
    TOrderCost* cost = calculator != nullptr ? calculator->Calculate(true) : nullptr;
    // A failed run does not end the method: the remaining fields are filled all the same, so a
    // caller may show them in spite of the false result.
    result = cost != nullptr;
    if (cost != nullptr) {
      overview.Price = cost->GrandTotal;
      overview.DeliveryDays = cost->DeliveryTime;
    }
  }

  const TShippingAddress address = GetShippingAddress();
  overview.ShipTo = address.Address1 + ", " + address.City + ", " + address.State + ", " + address.Country;
  overview.CustomerEmail = address.Email;
  overview.Customer = address.FirstName + " " + address.LastName;
  if (!address.BusinessName.empty()) overview.Customer += ", " + address.BusinessName;

  // A cancel order skips the whole part description, and those fields keep the values they came
  // with. The source of sale below is set for each order type.
  if (settings.OrderType != otCancelInProgress) {
    overview.Quantity = GetQuantity();
    std::int32_t low = 0, high = 0;
    QuantityRange(overview.Quantity, low, high);
    // The tolerance is the distance to the upper end only: a range of 95 to 105 around 100 gives
    // 5.
    overview.QuantityTolerance = high - overview.Quantity;

    TRawMaterial* raw = FPart->GetRawMaterial();
    const AnsiString material = raw != nullptr ? raw->Name : AnsiString(kUnspecifiedMaterialText);
    overview.Material = settings.UseRequestedMaterial
                            ? "User: " + settings.RequestedMaterialDescription + ", is similar to " + material
                            : material;
    overview.Thickness = FormatLengthInDisplayUnitsDefault(FPart->GetThickness());
    overview.ThicknessTolerance = FormatFixed(FPart->FTolerance, 6) + "%";

    std::vector<AnsiString> names;
    for (int i = 0; i < FPart->GetVisibleMachinesCount(); ++i) {
      CMachineTool* machine = FPart->GetVisibleMachine(i);
      // Finishing has its own field, and the comment machine is added further down, once it is
      // known that there are comments for the machinist.
      if (machine->GetMTT() == mtFinisher || machine->GetMTT() == mtComment) continue;
      names.push_back(machine->GetName());
    }
    overview.UsedMachines = JoinTexts(names, ", ");

    overview.HasComments = false;
    overview.CommentsCount = kNoneText;
    CCollectionDrawingContainer* design = FPart->GetDesign();
    // The order of the tests matters: the machine is dereferenced only after the part is known to
    // use that type, and the design only after its null test.
    if (FPart->UsesMachineType(mtComment) && design != nullptr &&
        CCommentMachine::HasCommentsToMachinist(*FPart->GetMachineOfType(mtComment), design)) {
      if (!overview.UsedMachines.empty()) overview.UsedMachines += ", ";
      overview.UsedMachines += "Comment";
      overview.HasComments = true;
      const int count = CountMachinistCommentTexts(*design);
      // The count covers text objects alone, so HasComments can be true while CommentsCount keeps
      // kNoneText.
      if (count >= 1) overview.CommentsCount = std::to_string(count);
    }

    overview.Finishing = FPart->UsesMachineType(mtFinisher) ? FinishingText(*this) : AnsiString(kNoneText);
    overview.UsedViews = design != nullptr ? CountUsedViews(*design) : 0;
    overview.Packing = PackingText(FPackingType);
    if (IsDecorativeJob()) overview.Option = kDecorativePartText;
    if (IsMachineSubstitutionAllowed()) overview.MachineSubstitution = kSubstitutionAllowedText;
    overview.FunctionOfPart = FFunctionOfPart;
    overview.PartUsedIn = FPartUsedIn;
    overview.OrderRemark = settings.OrderRemark;
  }
  overview.SourceOfSale = settings.GetSourceOfSaleText();
  return result;
}

// ---------------------------------------------------------------- specification lines

void CJob::GetSpecificationLines(std::vector<TMachineSpecification>& lines, std::uint8_t) {
  TJobOverview overview;
  // A failed price run adds no lines at all, not even the customer's. Lines are appended, so
  // whatever the caller already has in the vector stays.
  if (!GetJobOverview(overview, false)) return;
  lines.push_back(Line("Customer", overview.Customer, 1));
  lines.push_back(Line("Customer email", overview.CustomerEmail, 1));
  lines.push_back(Line("Order type", overview.OrderType, 1));
  if (FJobSettingsInfo.OrderType == otCancelInProgress) return;

  lines.push_back(Line("Shipping to", overview.ShipTo, 1));
  lines.push_back(Line("Quantity",
                       overview.Quantity < 10 ? std::to_string(overview.Quantity)
                                              : std::to_string(overview.Quantity) + " +/- " +
                                                    std::to_string(overview.QuantityTolerance),
                       1));
  lines.push_back(Line("Material", overview.Material, 1));
  AnsiString thickness = overview.Thickness;
  if (IsThicknessToleranceApplicable()) thickness += ", tolerance: " + overview.ThicknessTolerance;
  lines.push_back(Line("Thickness", thickness, 0));
  CFabricationMachine* main = FPart->GetMainFabricationMachine();
  // The views are listed only when there is a main machine and its FNoFaceChanges is not set.
  if (main != nullptr && !main->FNoFaceChanges)
    lines.push_back(Line("Used views", std::to_string(overview.UsedViews), 0));
  lines.push_back(Line("Used machines", overview.UsedMachines, 1));
  AddFinishingLines(lines, overview.Finishing);
  if (!overview.Packing.empty()) lines.push_back(Line("Packing", overview.Packing, 1));
  if (!overview.Option.empty()) lines.push_back(Line("Option", overview.Option, 1));
  if (!overview.FunctionOfPart.empty()) {
    AnsiString function = overview.FunctionOfPart;
    if (!overview.PartUsedIn.empty()) function += " for " + overview.PartUsedIn;
    lines.push_back(Line("Function of part", function, 1));
  }
  if (!overview.MachineSubstitution.empty())
    lines.push_back(Line("Machine substitution", overview.MachineSubstitution, 1));
  // A price of zero stands for not priced, and the delivery time is dropped with it because both
  // come from the same run.
  if (std::fabs(overview.Price) > 1e-10) {
    lines.push_back(Line("Price", FormatMoney(overview.Price, 2), 0));
    lines.push_back(Line("Delivery time", FormatDays(overview.DeliveryDays, true), 0));
  }
}

// Collects the lines in two passes, so all tooling machines come after the others whatever their
// place in the priced list. Lines are appended to what the vector already holds.
void CJob::GetMachineSpecificationLines(std::vector<TMachineSpecification>& lines, std::uint8_t kind) {
  // Appends a heading and the machine's own lines, all in the group.
  auto addMachine = [&lines, kind](CMachineTool& machine, const char* group) {
    lines.push_back(Line(machine.GetName(), AnsiString(), 1, group));
    std::vector<TMachineSpecification> own;
    machine.GetSpecifications(own, kind);
    for (TMachineSpecification& line : own) {
      // The group replaces the note the machine gave its line, which keeps the line under the
      // heading added above.
      line.Note = group;
      lines.push_back(line);
    }
  };
  for (int i = 0; i < FPart->GetPricedMachinesCount(); ++i) {
    CMachineTool* machine = FPart->GetPricedMachine(i);
    if (dynamic_cast<CToolFabricationMachine*>(machine) != nullptr) continue;
    // The specifications panel leaves out the finisher, whose methods GetSpecificationLines
    // already lists.
    if (kind == spSpecsPanel && machine->GetMTT() == mtFinisher) continue;
    addMachine(*machine, kSpecificationsGroup);
  }
  for (int i = 0; i < FPart->GetRunAndToolMachinesCount(); ++i) {
    // The priced list tells whether the entry is tooling and the run-and-tool list supplies the
    // machine, both at index i, so the two lists must keep the same order over this range.
    if (dynamic_cast<CToolFabricationMachine*>(FPart->GetPricedMachine(i)) == nullptr) continue;
    if (CFabricationMachine* tool = FPart->GetRunAndToolMachine(i)) addMachine(*tool, kToolingGroup);
  }
}
