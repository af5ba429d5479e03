/*
 * Splits the machine's regions in view 0 into separate pieces and cut-outs, and works out the
 * size, volume and weight of the pieces and the scrap volume of both. FOuterRegionsList makes the
 * split: a region in it is a piece, any other region of the machine is a cut-out. Nothing here
 * fills that list, so it has to be current before piece records, scrap volume or the inner count
 * are asked for.
 */
#include "sheet/sheet_price_calc.h"

#include <cmath>

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "foundation/units.h"
#include "machines/fabrication_machine.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "sheet/sheet_machine.h"
#include "sheet/sheet_params.h"

namespace {

// A blank that holds less than this beyond its outline leaves no scrap (square mm).
constexpr double kNoScrapArea = 2.0;

bool Contains(TListT<CDrawingPrim>& list, CDrawingPrim* item) { return list.IndexOf(item) != -1; }

}  // namespace

CSheetPriceCalc::CSheetPriceCalc(CMachineTool& machine) : CFabricationPriceCalculator(machine) {}

std::int32_t CSheetPriceCalc::GetRunPrecisePickups() { return GetPrecisePickups(); }

CMachineDrawingContainer* CSheetPriceCalc::TopView() {
  if (GetViewsCount() <= 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(GetView(0));
}

// The template's rule comes first and the sheet parameters can only narrow it. A region without
// sheet parameters is not counted, nor is a full-depth cut whose second fraction is 0.5.
bool CSheetPriceCalc::IsRegionCounted(CDrawingPrim* region) {
  if (!CFabricationPriceCalculator::IsRegionCounted(region)) return false;
  CSheetParams* params = SheetParamsOfItem(region);
  return params != nullptr && params->GetDepthFraction() >= 1.0 && params->GetSecondFraction() >= 1.0;
}

// Clears and refills one member container on each call, so a reference kept from an earlier call
// shows the new records. Without a job there are no piece records, and volume and weight are not
// set here.
TElementaryPartsContainer& CSheetPriceCalc::GetElementaryParts() {
  const std::vector<const TPartProperties*> pieces =
      FJob != nullptr ? FJob->GetPieceRecords() : std::vector<const TPartProperties*>{};
  FElementaryParts.Clear();
  CDrawingContainer* container = GetViewsCount() > 0 ? GetView(0) : nullptr;
  for (std::int32_t i = 0; i < FOuterRegionsList.GetCount(); ++i) {
    TRawMaterial* material = FMachineTool.GetRawMaterial();
    ZASSERT_TEXT(material != nullptr, "RawMaterial != NULL");
    TShapedMaterial* shaped = FMachineTool.ShapedMaterial();
    ZASSERT_TEXT(shaped != nullptr, "ShapedMaterial != NULL");
    CDrawingPrim* region = FOuterRegionsList.GetItem(i);
    ZASSERT_TEXT(region != nullptr, "OuterRegion != NULL");
    ZASSERT_TEXT(region->GetParent() == container, "OuterRegion->Parent == FContainer");
    double width = 0.0, height = 0.0;
    region->GetSize(width, height);
    TElementaryPart part;
    part.Container = &FElementaryParts;
    part.OuterRegion = region;
    part.SizeX = width;
    part.SizeY = height;
    part.SizeZ = shaped->Thickness;
    part.RawMaterialCode = material->Code;
    for (const TPartProperties* piece : pieces) {
      // A single record is the whole part; several are matched by the outline's ident. A later
      // match wins.
      if (pieces.size() != 1) {
        ZASSERT_TEXT(piece->PiecePrimitive != nullptr, "TargetOuterRegion != NULL");
        if (piece->PiecePrimitive->GetIdent() != region->GetIdent()) continue;
      }
      part.Volume = piece->Volume;
      // The density is per cubic inch, hence the conversion; the stored volume stays in cubic
      // millimetres.
      part.Weight = CubicMmToCubicInch(piece->Volume) * material->Density;
    }
    FElementaryParts.Add(part);
  }
  return FElementaryParts;
}

// For example, an outline of 5000 square mm on a blank of 6600 leaves 1600; with a through cut-out
// of 300 and a thickness of 2 mm the result is 1900 * 2 = 3800 cubic mm.
double CSheetPriceCalc::GetRecycleVolume() {
  if (FMachineTool.MachineOptions.Calculator.UsedMaterialCalculationType != umctPerUncutBlanks) return 0.0;
  CMachineDrawingContainer* top = TopView();
  if (top == nullptr) return 0.0;
  TShapedMaterial* shaped = FMachineTool.ShapedMaterial();
  ZASSERT_TEXT(shaped != nullptr, "ShapedMaterial != NULL");
  const double thickness = shaped->Thickness;
  const std::uint8_t code = GetMachineType();
  double area = 0.0;
  const int count = top->GetRegionCount(code);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = top->GetRegion(code, i);
    if (region == nullptr) continue;
    // The sign is dropped so that a negative area cannot turn a cut-out into a deduction.
    const double regionArea = std::fabs(region->GetArea());
    if (!Contains(FOuterRegionsList, region)) {
      // Only a region cut through falls out of the sheet; a partial cut leaves its material.
      if (IsRegionCounted(region)) area += regionArea;
      continue;
    }
    double width = 0.0, height = 0.0;
    region->GetSize(width, height);
    const CMaterialShape piece(0, width, height, thickness, 1);
    CMaterialShape blank;
    FFabricationMachine.AdjustStockShape(blank, piece);
    const double excess = SqInchToSqMm(blank.X * blank.Y) - regionArea;
    if (std::fabs(excess) >= kNoScrapArea) area += excess;
  }
  return thickness * area;
}

// Partial cuts count here too, unlike in the scrap sum. The difference holds only while every
// outer region belongs to this machine type in view 0.
std::int32_t CSheetPriceCalc::GetInnerRegionsCount() {
  CMachineDrawingContainer* top = TopView();
  if (top == nullptr) return 0;
  return top->GetRegionCount(GetMachineType()) - FOuterRegionsList.GetCount();
}
