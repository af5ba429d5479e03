// Depth-of-cut layering: after the tools of a fabricator machine entry are chosen, each deep
// roughing, wall, corner, groove and face zone is cut into layers no deeper than its tool may cut
// the raw material, and a volume roughing leaves a thin finishing layer under it.
//
// The depth of cut is the tool's diameter times a ratio that falls with the material's Brinell
// hardness (doubled for soft materials), at least 1.5 mm and at most 0.7 of the cutting length;
// a thin part that the mill clamps with an allowance cuts shallower still.
#include <algorithm>
#include <cmath>

#include "drawing/drawing_prim.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "mill/mill.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/treatment_zone.h"

namespace {

constexpr double kTolerance = 1e-9;
constexpr double kHardMaterial = 120.0;      // Brinell
constexpr double kSmallestDepthOfCut = 1.5;  // mm
constexpr double kDeepestCutOfLength = 0.7;  // of the cutting length
constexpr double kGrooveLayerOfLength = 0.9;
// Pass adjustments of a thin, clamped part: thin part (2) and reduced depth of cut (8).
constexpr std::int32_t kThinPartPassFlags = 2 + 8;

bool IsSoftMaterial(std::int32_t code) { return (code >= 21 && code <= 23) || code == 26; }

// The ratio of the depth of cut to the tool's diameter.
double DepthRatio(double hardness, bool soft) {
  double ratio = (293.6 - 0.8 * hardness) / 268.0;
  if (soft) ratio *= 2;
  return std::clamp(ratio, 0.2, 1.5);
}

// The depth of cut D (scaled by the thin-part factor) kept between 1.5 mm and 0.7 of the
// cutting length.
double LimitDepth(double depth, double factor, const ctCutToolParams& tool) {
  depth *= factor;
  if (depth < kSmallestDepthOfCut) depth = kSmallestDepthOfCut;
  if (depth > kDeepestCutOfLength * tool.Length) depth = kDeepestCutOfLength * tool.Length;
  return depth;
}

// Equal layers no deeper than D: the layer thickness, or 0 when the zone is one layer (or the
// tool gives no depth to cut at all: a catalogue row without a cutting length).
double EqualLayer(double height, double depth) {
  if (depth <= kTolerance || height <= kTolerance) return 0.0;
  // A zone exactly one depth deep stays whole: the quotient's rounding noise makes no layer.
  const double n = std::max(1.0, std::ceil(height / depth - kTolerance));
  const double layer = height / n;
  return height > layer + kTolerance ? layer : 0.0;
}

}  // namespace

bool CMillOperationAssigner::NeedsClampingSurcharge() { return FMill != nullptr && FMill->NeedsClampingSurcharge(); }

bool CMillOperationAssigner::LayerZones() {
  if (FContainer == nullptr) return true;
  const double hardness = RawMaterialHardness();
  const bool hard = hardness >= kHardMaterial;
  double factor = 1.0;
  std::int32_t flags = 0;
  if (FPartOuterRegion != nullptr && NeedsClampingSurcharge()) {
    const double limit = hard ? 9.999999999 : 14.999999999;
    const double height = FPartOuterRegion->GetLineHeight();
    if (height < limit) {
      factor = height * (hard ? 0.1 : 1.0 / 15.0);
      flags = kThinPartPassFlags;
    }
  }
  const double ratio = DepthRatio(hardness, IsSoftMaterial(RawMaterialCode()));
  const double allowance = (hard ? 0.012 : 0.005) * 25.4;
  const bool finishLayers = IsRegularMaterial();

  for (CDrawingPrim* region : PlannedRegions(true)) {
    CMillOperationParams* ops = OperationsOf(region);
    for (int r = 0; r < ops->GetZoneCount(); ++r) {
      CBaseTreatmentZone* zone = ops->GetZoneAt(r);
      if (!zone->HasTool() || zone->Tool.ToolType == cttReamer) continue;
      const std::uint8_t kind = zone->GetOperationKind();
      const ctCutToolParams& tool = zone->Tool;
      if (kind == mzVolumeRemoval && zone->IsFinishing()) {
        // A floor's finishing pass is already the thin last cut: it is neither split nor given
        // a finishing layer of its own.
        continue;
      } else if (kind == mzVolumeRemoval) {
        zone->PassFlags = flags;
        const double depth = LimitDepth(tool.Diameter * ratio, factor, tool);
        // The finishing layer takes the allowance off the roughing's bottom; a roughing no
        // deeper than the allowance is itself the thin cut and keeps its whole height (it would
        // otherwise be left with none).
        bool finished = false;
        if (finishLayers && zone->ZoneHeight > allowance + kTolerance) {
          CBaseTreatmentZone* finish = ops->CreateZone(mzVolumeRemoval);
          finish->Assign(zone);
          finish->ZoneHeight = allowance;
          finish->TopZ = zone->TopZ - zone->ZoneHeight + allowance;
          finish->SetFinishing(true);
          finish->Layer = 0;
          finish->LayerCount = 0;
          finish->ClearTool();
          const TZoneErrorMark mark = MarkZoneError(ops);
          if (!ChooseTool(finish, cttEndMill, -1.0, -1.0, "F", kPi / 2, 0.0, 0, 1, 1, allowance,
                          finish->MaxToolDiameter)) {
            // No finishing end mill: the roughing tool finishes too, and that is no error.
            ClearZoneError(ops, mark);
            finish->SetTool(zone->Tool);
          }
          ops->InsertZone(finish, r + 1);
          zone->ZoneHeight -= allowance;
          finished = true;
        }
        const double layer = EqualLayer(zone->ZoneHeight, depth);
        if (layer > 0.0) r = SplitZoneIntoLayers(ops, r, layer, zone);
        if (finished) ++r;
      } else if (kind == mzInnerContour || kind == mzOuterContour || kind == mzPartBlankFinish ||
                 kind == mzOuterCorners || kind == mzInnerCorners) {
        auto* wall = dynamic_cast<CVerticalZone*>(zone);
        const bool fullWidth = wall != nullptr && wall->FullWidth != 0;
        zone->PassFlags = flags;
        const double depth =
            LimitDepth(fullWidth ? tool.Diameter * ratio : kDeepestCutOfLength * tool.Length, factor, tool);
        const double layer = EqualLayer(zone->ZoneHeight, depth);
        if (layer > 0.0) r = SplitZoneIntoLayers(ops, r, layer, zone);
      } else if (kind == mzPlainSurface) {
        // A face mill takes the blank's excess off no deeper at a time than its inserts cut.
        const double layer = EqualLayer(zone->ZoneHeight, kDeepestCutOfLength * tool.Length);
        if (layer > 0.0) r = SplitZoneIntoLayers(ops, r, layer, zone);
      } else if (kind == mzGroove) {
        // Grooves are cut in layers of the tool's reach from the top; the last takes the rest.
        const double layer = kGrooveLayerOfLength * tool.Length;
        if (layer > kTolerance && zone->ZoneHeight > layer) r = SplitZoneIntoLayers(ops, r, layer, zone);
      }
    }
  }
  return true;
}

int CMillOperationAssigner::SplitZoneIntoLayers(CMillOperationParams* params, int index, double thickness,
                                                CBaseTreatmentZone* zone) {
  ZASSERT_TEXT(thickness > 0.0, "Thickness > 0.0");
  double rest = zone->ZoneHeight - thickness;
  zone->ZoneHeight = thickness;
  double nextTop = zone->TopZ - zone->ZoneHeight;
  zone->Layer = 1;
  std::vector<CBaseTreatmentZone*> group{zone};
  int k = 1;
  while (rest > kTolerance) {
    CBaseTreatmentZone* layer = params->CreateZone(zone->GetOperationKind());
    layer->Assign(zone);
    layer->ZoneHeight = std::min(thickness, rest);
    ZASSERT_TEXT(layer->ZoneHeight > 0.0, "NewZone->Height > 0.0");
    layer->TopZ = nextTop;
    layer->Layer = ++k;
    params->InsertZone(layer, ++index);
    group.push_back(layer);
    rest -= thickness;
    nextTop = layer->TopZ - layer->ZoneHeight;
  }
  for (CBaseTreatmentZone* member : group) member->LayerCount = k;
  return index;
}
