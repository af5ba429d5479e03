/*
 * Prices wire cutting by trying stack sizes and keeping the cheapest. CalcStackCost prices one
 * size from the machine's cost row, ChooseStack compares the sizes and stores the winner in
 * FOptimalQtyOfPartsInStack, and FindOptimalStack prices the winner again with explanations if
 * there is somewhere to write them. AfterRun files the result as a price component, while
 * CalcPartRunTime describes the rates behind it. That description reads the stored stack size, so
 * a choice must have been made first.
 */
#include "sheet/wire_edm_price_calc.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/number_text.h"
#include "foundation/progress.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/costing_texts.h"
#include "machines/material_records.h"
#include "pricing/info_collection.h"

namespace {

// Money differences below this are no difference: equal totals keep the smaller stack.
constexpr double kSameMoney = 1e-9;

AnsiString Money(double dollars) { return FormatMoney(dollars, 2); }
AnsiString Number(double value) { return FormatNumber(value, 0, -1); }
AnsiString Length(double mm) { return FormatLengthAutoDecimals(mm, 0); }

// The pattern with each "%s" replaced by the next text, in order.
AnsiString FormatMessage(const char* pattern, std::initializer_list<AnsiString> texts) {
  AnsiString result;
  auto next = texts.begin();
  for (const char* p = pattern; *p != '\0'; ++p) {
    // A "%s" beyond the last text is copied as it stands, and texts left over are dropped.
    if (p[0] == '%' && p[1] == 's' && next != texts.end()) {
      result += *next++;
      ++p;
    } else {
      result += *p;
    }
  }
  return result;
}

}  // namespace

CWireEDMPriceCalc::CWireEDMPriceCalc(CMachineTool& machine)
    : CBeamCutterPriceCalc(machine), FWireEDM(dynamic_cast<CWireEDM*>(&machine)) {
  ZASSERT_TEXT(FWireEDM != nullptr, "_cios( CWireEDM, Owner )");
}

TPickupCounts CWireEDMPriceCalc::GetPickups(const TElementaryPart&) { return {}; }
TPickupCounts CWireEDMPriceCalc::GetRunPickups(const TElementaryPart&) { return {}; }

// The thickness is that of the whole stack, not of one part. Single parts are worded as parts: 3
// with 1 per stack reads "3 parts ... thick", 3 with 4 per stack reads "3 stacks ... thick of 4
// parts".
AnsiString CWireEDMPriceCalc::DescribeStack(std::int32_t count, std::int32_t partsPerStack, double thickness) {
  if (partsPerStack == 1)
    return std::to_string(count) + " " + MakePluralNoun(count, "part") + " " + Length(thickness) + " thick";
  return std::to_string(count) + " " + MakePluralNoun(count, "stack") + " " + Length(thickness) + " thick of " +
         std::to_string(partsPerStack) + " " + MakePluralNoun(partsPerStack, "part");
}

// ---------------------------------------------------------------- the cost of a stack size

TWireEDMStackCost CWireEDMPriceCalc::CalcStackCost(std::int32_t partsPerStack, bool explain) {
  TWireEDMCostsRow row;
  ZASSERT_TEXT(WireEDM().PositionCostsTables(&row), "bPosed");
  WireEDM().CheckCostsUsable();
  // The stack size divides the quantity below, so 0 must not get through.
  ZASSERT_TEXT(partsPerStack >= 1, "PartsInStack >= 1");

  TWireEDMStackCost s;
  s.Quantity = GetQuantity();
  s.PerStack = partsPerStack;
  s.PartThickness = WireEDM().GetPartThickness();
  // The contour length is in millimetres, the table's cutting price per metre.
  s.Metres = GetContourLength() / 1000.0;
  s.InnerRegions = GetInnerRegionsCount();
  s.Cost = TMfgCost(s.Quantity);
  // Nothing is cut for no parts (the template prices no machine for a quantity of 0).
  if (s.Quantity <= 0) return s;

  const std::vector<TBeamCutterFieldPerThicknessDef>& costColumns = WireEDM().GetMaterialCostColumns();
  const std::vector<TBeamCutterFieldPerThicknessDef>& startColumns = WireEDM().GetRegionStartCostColumns();
  const double stackThickness = s.PartThickness * partsPerStack;
  // The table is read at the height of the whole stack, since one pass of the wire cuts all its
  // parts together.
  s.Rate = WireEDM().InterpolateSet(costColumns, row.MaterialCost, stackThickness);
  s.Start = WireEDM().InterpolateSet(startColumns, row.RegionStartCost, stackThickness);
  s.FullStacks = s.Quantity / partsPerStack;
  s.Remainder = s.Quantity % partsPerStack;

  // SetPartCost wants the cost of one part, so each term is spread over the quantity. Example
  // without inner regions: 10 parts, 4 per stack, 3 m of contour, 5 dollars per metre for a full
  // stack and 4 for the rest. Two full stacks give 2 * 3 * 5 / 10 = 3, the remaining stack of 2
  // gives 3 * 4 / 10 = 1.2, together 4.2 per part.
  const double q = s.Quantity;
  double perPart = s.FullStacks * s.Metres * s.Rate / q;
  perPart += s.FullStacks * s.InnerRegions * s.Start / q;
  // The parts left over form one thinner stack, which needs its own rates at its own height.
  if (s.Remainder > 0) {
    const double remainderThickness = s.PartThickness * s.Remainder;
    s.RemainderRate = WireEDM().InterpolateSet(costColumns, row.MaterialCost, remainderThickness);
    s.RemainderStart = WireEDM().InterpolateSet(startColumns, row.RegionStartCost, remainderThickness);
    perPart += s.Metres * s.RemainderRate / q;
    perPart += s.InnerRegions * s.RemainderStart / q;
  }
  s.Cost.SetPartCost(perPart);
  // Must follow SetPartCost, because the explanation reads the total from s.Cost.
  if (explain) ExplainStackCost(s);
  return s;
}

TWireEDMStackCost CWireEDMPriceCalc::FindOptimalStack() {
  TWireEDMStackCost best = ChooseStack();
  // The trials run silently; only the chosen size is priced again with explanations, so rejected
  // sizes leave no rows or lines.
  if (Info() != nullptr || GetFabInfoComposer() != nullptr) best = CalcStackCost(best.PerStack, true);
  return best;
}

TWireEDMStackCost CWireEDMPriceCalc::ChooseStack() {
  TWireEDMStackCost best = CalcStackCost(1, false);
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "RawMaterial != NULL");
  const double limit =
      std::min(WireEDM().GetMaxThickness(material, true), InchToMm(FMachineTool.GetRealConstant("MaxStackHeight")));
  // A part of no thickness is no stack: it is cut alone.
  const double t = best.PartThickness;
  // The small allowance keeps an exact fit from being lost to rounding: a limit of 50.8 mm and
  // parts of 12.7 mm give 4. The cap of 1e6 is applied before the cast, so the result fits the
  // integer. A part thicker than the limit gives 0, the loop is skipped and the size stays 1.
  const std::int32_t most =
      t > 1e-9 ? static_cast<std::int32_t>(std::min(std::floor((limit + 1e-9) / t), 1e6)) : 1;
  // Each size is tried, because the total need not fall steadily: 10 parts take three stacks at 4
  // per stack but two at 5.
  for (std::int32_t n = 2; n <= most && n <= best.Quantity; ++n) {
    TWireEDMStackCost candidate = CalcStackCost(n, false);
    if (best.Cost.GetTotal() > candidate.Cost.GetTotal() + kSameMoney) best = candidate;
  }
  FOptimalQtyOfPartsInStack = best.PerStack;
  return best;
}

void CWireEDMPriceCalc::ExplainStackCost(const TWireEDMStackCost& s) {
  const double stackThickness = s.PartThickness * s.PerStack;
  const AnsiString full = DescribeStack(s.FullStacks, s.PerStack, stackThickness);
  // Without a remainder this describes a stack of 0 parts, but it is used only where Remainder is
  // above 0.
  const AnsiString rest = DescribeStack(1, s.Remainder, s.PartThickness * s.Remainder);
  // A stack is started once per inner region, whatever its number of parts: 3 regions in 2 full
  // stacks make 6 starts.
  const double fullStarts = static_cast<double>(s.InnerRegions) * s.FullStacks;
  const double fullStartCost = fullStarts * s.Start;
  const double fullMetres = s.FullStacks * s.Metres;
  const double fullCutCost = fullMetres * s.Rate;
  const double restStartCost = s.InnerRegions * s.RemainderStart;
  const double restCutCost = s.Metres * s.RemainderRate;
  const double total = s.Cost.GetTotal();

  if (CInfoCollection* info = Info()) {
    info->ReserveGridElem(kWireEDMCuttingComponentCaption, "");
    info->AddNode(kWireEDMCuttingComponentCaption, true, -1);
    // Qty, Parameter, Unit, Value and Amount.
    info->BeginGrid(4, false, true);
    auto row = [info](const AnsiString& quantity, const char* parameter, const char* unit, const AnsiString& value,
                      double amount, const AnsiString& hint) {
      info->AddRow(quantity, parameter, value, Money(amount), unit);
      info->SetRowHint(hint);
    };
    row(Number(fullStarts), "Start inner region", "", Money(s.Start), fullStartCost, full);
    row(Number(fullMetres), "Cutting", "m", Money(s.Rate) + "/m", fullCutCost, full);
    if (s.Remainder > 0) {
      row(Number(s.InnerRegions), "Start inner region", "", Money(s.RemainderStart), restStartCost, rest);
      row(Number(s.Metres), "Cutting", "m", Money(s.RemainderRate) + "/m", restCutCost, rest);
    }
    info->AddTotalRow("Cutting cost total", Money(total));
    info->CloseNode();
    // Completes the element reserved before the node was opened; the two calls belong together.
    info->FillReservedElem(Number(s.Quantity), Money(s.Cost.GetPartCost()), Money(total));
  }

  IFabInfoComposer* composer = GetFabInfoComposer();
  // A composer alone is not enough: CWireEDM::WriteFabInfoComponent switches the details mode on
  // around its call, so an ordinary pricing run writes no lines here.
  if (composer == nullptr || !composer->IsMachineDetailsMode()) return;
  auto line = [composer](const AnsiString& text, double amount) {
    composer->AddLine(text, kFabInfoAmountFormat, -1, amount);
  };
  // The grid above keeps a start row with zero amounts, but this list leaves starts out for a part
  // without inner regions.
  if (s.InnerRegions > 0)
    line(FormatMessage("Start %s inner region(s) x %s each (%s)", {Number(fullStarts), Money(s.Start), full}),
         fullStartCost);
  line(FormatMessage("Cutting %s m @ %s/m (%s)", {Number(fullMetres), Money(s.Rate), full}), fullCutCost);
  if (s.Remainder > 0 && s.InnerRegions > 0)
    line(FormatMessage("Start %s inner region(s) x %s each (%s)", {Number(s.InnerRegions), Money(s.RemainderStart), rest}),
         restStartCost);
  if (s.Remainder > 0)
    line(FormatMessage("Cutting %s m @ %s/m (%s)", {Number(s.Metres), Money(s.RemainderRate), rest}), restCutCost);
}

// ---------------------------------------------------------------- the template's steps

void CWireEDMPriceCalc::AfterRun() {
  CBeamCutterPriceCalc::AfterRun();
  if (Mode == cmNoMachineSteps) return;
  if (Mode == cmPreliminary) {
    // A preliminary run files no cutting cost, so one left from an earlier calculation is removed.
    PriceComponents().DeleteComponent(kWireEDMCuttingComponentId);
    return;
  }
  const TDateTime start = ProgressNow();
  const TWireEDMStackCost best = FindOptimalStack();
  TPriceComponent* component = PriceComponents().SetComponent(kWireEDMCuttingComponentId, best.Cost);
  component->Caption = kWireEDMCuttingComponentCaption;
  component->CalcTime = ProgressNow() - start;
}

// Returns 0 on each path, as the wire is priced by metres and starts, not by time; the work here
// is writing the memos.
double CWireEDMPriceCalc::CalcPartRunTime(TRunTimeExtra&) {
  if (!RunTimeInfoOn || RunTimeInfo == nullptr) return 0.0;
  // The machining step explains the run time before the cutting cost is filed: within a
  // calculation the stack is chosen for this record first, so that the memos describe its stack
  // and not the one of the fabricator machine priced before.
  if (FPriceComponentsManager != nullptr) ChooseStack();
  // Outside a calculation the size comes from an earlier ChooseStack; 0 means none has been
  // stored.
  ZASSERT_TEXT(FOptimalQtyOfPartsInStack != 0, "FOptimalQtyOfPartsInStack != 0");
  TWireEDMCostsRow row;
  ZASSERT_TEXT(WireEDM().PositionCostsTables(&row), "bPosed");
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  const AnsiString materialName = material != nullptr ? material->Name : AnsiString();
  const double stackThickness = WireEDM().GetPartThickness() * FOptimalQtyOfPartsInStack;
  const AnsiString stack = DescribeStack(1, FOptimalQtyOfPartsInStack, stackThickness);

  TThicknessNodes nodes;
  // The nodes come back from the same lookup as the rate, so the memo lists the very points used.
  // Nodes of 4 dollars at 10 mm and 6 at 20 mm give 5 at 15 mm; beyond the end nodes the nearest
  // value holds.
  const double rate = WireEDM().InterpolateSet(WireEDM().GetMaterialCostColumns(), row.MaterialCost, stackThickness, &nodes);
  AnsiString text = "Interpolation nodes from table:\r\n";
  for (const auto& [thickness, value] : nodes) text += Length(thickness) + " thickness = " + Money(value) + "/m\r\n";
  text += "\r\nInterpolated cutting rate for cutting " + stack + " = " + Money(rate) + "/m\r\n";
  RunTimeInfo->AddStaticText("Cutting rate calculation for " + materialName + ":", "", false);
  RunTimeInfo->AddMemo(text, false);

  // The lookup replaces the contents of nodes, so no cutting rates remain in the second memo.
  const double start =
      WireEDM().InterpolateSet(WireEDM().GetRegionStartCostColumns(), row.RegionStartCost, stackThickness, &nodes);
  text = "Interpolation nodes from table:\r\n";
  for (const auto& [thickness, value] : nodes) text += Length(thickness) + " thickness = " + Money(value) + "\r\n";
  text += "\r\nInterpolated cost of start inner region in " + stack + " = " + Money(start) + "\r\n";
  RunTimeInfo->AddStaticText("Cost to start inner region calculation for " + materialName + ":", "", false);
  RunTimeInfo->AddMemo(text, false);
  return 0.0;
}

void CWireEDMPriceCalc::WriteCuttingToFabInfo() {
  // Asked while the machine's record is priced the components are bound; asked on its own the
  // calculation binds them for this run.
  if (FPriceComponentsManager != nullptr) {
    // The returned cost is not needed: the lines are written by the explaining pass inside the
    // call.
    FindOptimalStack();
    return;
  }
  BeginCalculation();
  try {
    FindOptimalStack();
  } catch (...) {
    // The components must be released on failure too, or they would stay bound after the exception
    // leaves.
    EndCalculation();
    throw;
  }
  EndCalculation();
}
