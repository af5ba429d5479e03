#include "sheet/sheet_machine.h"

#include <cmath>
#include <vector>

#include "drawing/collection.h"
#include "drawing/cuts_over_edges.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "geometry/interpolation.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "machines/settings_stream.h"
#include "sheet/sheet_params.h"
#include "sheet/sheet_shape_chooser.h"

namespace {

// The sheet versions a settings block may carry; anything else is the oldest layout.
constexpr std::int32_t kCutWidthInInchesVersion = 1001;
constexpr std::int32_t kNoEdgeFinishVersion = 1002;

constexpr double kDefaultThinFactorRatio = 1.5;

CMachineDrawingContainer* TopViewOf(CCollectionDrawingContainer* collection) {
  if (collection == nullptr || collection->GetCount() == 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(collection->GetContainer(0));
}

// A region's role goes to its members too, as its height does.
void SetRegionRole(CDrawingPrim* region, std::uint8_t role) {
  region->SetRegionRole(role);
  if (dynamic_cast<CGroup*>(region) == nullptr) return;
  for (int i = 0; i < region->GetItemsCount(); ++i) region->GetItem(i)->SetRegionRole(role);
}

// The ratio of a material's hardness (Brinell): 1.2 up to 60, 1.5 at 140, 2.0 from 170.
double RatioOfHardness(double hardness) {
  CQuadraticInterpolator curve;
  curve.AddNode(60.0, 1.2);
  curve.AddNode(140.0, 1.5);
  curve.AddNode(170.0, 2.0);
  return curve.Interpolate(ioNoExtrapolation, hardness);
}

}  // namespace

// ---------------------------------------------------------------- texts of a line's cut

CSheetParams* SheetParamsOfItem(CMachineDrawingPrim* item) {
  if (item == nullptr) return nullptr;
  return dynamic_cast<CSheetParams*>(item->GetMachineParams());
}

AnsiString GetSheetCutKindText(CMachineDrawingPrim* item, double partialCutDepthMm) {
  auto* drawn = dynamic_cast<CDrawingPrim*>(item);
  if (drawn == nullptr || drawn->GetItemsCount() == 0) return AnsiString();
  CSheetParams* params = SheetParamsOfItem(drawn->GetItem(0));
  if (params == nullptr) return AnsiString();
  switch (params->GetCutKind()) {
    case kThroughCut:
      return "Thru cut";
    case kPartialDepthCut:
      // The depth is nominal: no more decimals than its value needs ("0.5 mm").
      return "Partial cut (~" + FormatLengthNeededDecimals(partialCutDepthMm, true) + " depth)";
    default:
      return AnsiString();
  }
}

double PartialCutDepthShown(IMachineOwner& shop) {
  if (auto* laser = dynamic_cast<CSheetMachine*>(shop.MachineToolByMTT(mtLaserCutter)))
    return laser->GetPartialCutDepth();
  return kNominalPartialCutDepthMm;
}

double PartialCutDepthShown(CMachineWorks* works) {
  CLineMachine* laser = works != nullptr ? works->MachineToolByMTT(mtLaserCutter) : nullptr;
  if (auto* sheet = dynamic_cast<CSheetMachine*>(laser)) return sheet->GetPartialCutDepth();
  return kNominalPartialCutDepthMm;
}

// ---------------------------------------------------------------- CSheetMachine

CSheetMachine::CSheetMachine(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) {
  // Sheet machines work on the Top view only: no second tolerance for a face change.
  FNoFaceChanges = true;
  FShapeChooserClass = [](CFabricationMachine& machine) { return std::make_unique<CSheetShapeChooser>(machine); };
}

double CSheetMachine::GetPartThickness() { return FOwner->GetPartThickness(); }

double CSheetMachine::GetTotalCutLength() {
  CCollectionDrawingContainer* design = FOwner->GetDesign();
  CMachineDrawingContainer* top = TopViewOf(design);
  if (top == nullptr) return 0.0;
  const CMachineDrawingContainer::TQueryBatch batch(*top);
  const std::uint8_t code = GetMTT();
  double length = 0.0;
  const int count = top->GetRegionCount(code);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = top->GetRegion(code, i);
    if (region == nullptr) continue;
    for (int m = 0; m < region->GetItemsCount(); ++m) {
      CDrawingPrim* member = region->GetItem(m);
      if (member->GetLineMachineTool() == code) length += member->GetLength();
    }
  }
  return length;
}

double CSheetMachine::GetBoundingRegionThinLimit() { return GetPartThickness() * GetThinFactorRatio(); }
double CSheetMachine::GetInnerRegionThinLimit() { return GetPartThickness() * GetThinFactorRatio(); }

double CSheetMachine::GetThinFactorRatio() {
  TRawMaterial* material = GetRawMaterial();
  if (material == nullptr) return kDefaultThinFactorRatio;
  if (std::fabs(material->ThinFactorRatio) > 1e-10) return material->ThinFactorRatio;
  if (!(std::fabs(material->Hardness) > 1e-10)) return kDefaultThinFactorRatio;
  const double ratio = RatioOfHardness(material->Hardness);
  return std::fabs(ratio) <= 1e-10 ? kDefaultThinFactorRatio : ratio;
}

// ---------------------------------------------------------------- the settings block

void CSheetMachine::SaveToStream(TStream& stream) {
  CRunFabricationMachine::SaveToStream(stream);
  stream.WriteValue<std::int32_t>(kSheetSettingsVersion);
  stream.WriteValue<double>(FAccuracy);
  stream.WriteValue<double>(FCutWidth);
  stream.WriteValue<double>(FEdgeFinish);
}

bool CSheetMachine::LoadFromStream(TStream& stream) {
  if (CRunFabricationMachine::LoadFromStream(stream)) return true;
  std::int32_t version = 0;
  if (!TryReadValue(stream, version)) return true;
  const bool versioned =
      version == kCutWidthInInchesVersion || version == kNoEdgeFinishVersion || version == kSheetSettingsVersion;
  // The oldest blocks have no version word: the four bytes are the tolerance's.
  if (!versioned) stream.Seek(-4, soFromCurrent);
  // A block cut short ends the part's list of machines; what was read stays.
  if (!TryReadValue(stream, FAccuracy)) return true;
  if (!TryReadValue(stream, FCutWidth)) return true;
  if (!versioned || version < kNoEdgeFinishVersion) FCutWidth = InchToMm(FCutWidth);
  if (!versioned) {
    double unused = 0.0;
    for (int i = 0; i < 2; ++i)
      if (!TryReadValue(stream, unused)) return true;
  }
  if (version == kSheetSettingsVersion && !TryReadValue(stream, FEdgeFinish)) return true;
  return false;
}

void CSheetMachine::GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) {
  CRunFabricationMachine::GetSpecifications(lines, purpose);
  TMachineSpecification curvature;
  AddSheetCurvatureSpec(purpose, curvature);
  lines.push_back(curvature);
}

// ---------------------------------------------------------------- lines and regions

std::unique_ptr<CMachineParams> CSheetMachine::CreateLineParams() { return std::make_unique<CSheetParams>(); }

namespace {

struct TRegion {
  CDrawingPrim* Region;
  bool Enclosed;
};

}  // namespace

void CSheetMachine::ProcessDesignCopy(CCollectionDrawingContainer* collection) {
  CMachineDrawingContainer* top = TopViewOf(collection);
  if (top == nullptr) return;
  double thickness = GetPartThickness();
  if (!(std::fabs(thickness) > 1e-10)) thickness = kUnknownSheetThicknessMm;
  const std::uint8_t code = GetMTT();

  // Where each region lies is asked before any height or role changes, so that the view's
  // region maps are built once for all the questions.
  std::vector<TRegion> regions;
  {
    const CMachineDrawingContainer::TQueryBatch batch(*top);
    const int count = top->GetRegionCount(code);
    regions.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* region = top->GetRegion(code, i);
      // Any closed region around it, of whatever machine, makes it an inner region; searching
      // outward among the machines this one follows finds nothing beyond that.
      if (region != nullptr) regions.push_back({region, top->GetOuterRegionOfAny(region) != nullptr});
    }
  }
  // A region over the edge of a larger one that nothing encloses is a cut of it (a notch), not
  // an outline of the part: as an outline it would add the material it takes away.
  std::vector<bool> notches(regions.size(), false);
  {
    std::vector<CDrawingPrim*> unenclosed;
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < regions.size(); ++k)
      if (!regions[k].Enclosed) unenclosed.push_back(regions[k].Region), at.push_back(k);
    const std::vector<bool> cuts = CutsOverAnEdge(unenclosed);
    for (std::size_t k = 0; k < at.size(); ++k) notches[at[k]] = cuts[k];
  }
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const TRegion& r = regions[k];
    if (!r.Enclosed && !notches[k]) {
      r.Region->SetHeight(1, thickness);
      SetRegionRole(r.Region, 1);
      continue;
    }
    CSheetParams* params = SheetParamsOfItem(r.Region);
    // A line with parameters of another kind says nothing about its depth: it keeps its height
    // and role, and the regions after it are processed as ever.
    if (params == nullptr) continue;
    switch (params->GetCutKind()) {
      case kThroughCut:
        r.Region->SetHeight(1, -1.0);
        SetRegionRole(r.Region, 2);
        break;
      case kZeroDepthCut:
        r.Region->SetHeight(1, thickness);
        break;
      default:
        break;  // partial cuts and cuts with a second fraction keep theirs
    }
  }
}

void CSheetMachine::GetPartBlockShape(CMaterialShape& shape) {
  double width = 0.0, length = 0.0, height = 0.0;
  GetExtents(width, length, height);
  shape = CMaterialShape(0, width, length, height, 1).GetSorted();
}

void CSheetMachine::CalcStockShape(CMaterialShape& shape) {
  CMaterialShape part;
  GetPartBlockShape(part);
  CMaterialShape withMargins;
  AdjustStockShape(withMargins, part);
  shape = withMargins.GetSorted();
  const double kerf = MmToInch(GetCutWidth());
  shape.X += 2.0 * kerf;
  shape.Y += 2.0 * kerf;
}

AnsiString CSheetMachine::GetLineKindText(CMachineDrawingPrim* line) {
  return GetSheetCutKindText(line, PartialCutDepthShown(*FOwner));
}

TDrawAttributes CSheetMachine::GetLineStyle(CMachineDrawingPrim* line) {
  TDrawAttributes style = CRunFabricationMachine::GetLineStyle(line);
  if (CSheetParams* params = SheetParamsOfItem(line)) style.Colour = params->AdjustLineColor(style.Colour);
  return style;
}
