#include "toolpaths/zone_builders.h"

#include <string>

#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "drawing/straight.h"
#include "millops/exact_lines_key.h"
#include "millops/regions_by_height.h"
#include "toolpaths/corner_toolpath.h"
#include "toolpaths/face_toolpath.h"
#include "toolpaths/toolpath_build_scope.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/volume_toolpath.h"
#include "toolpaths/wall_toolpath.h"
#include "toolpaths/zone_measure.h"

namespace {

// A zone keeps its toolpath as a group: a single move becomes a group of one.
CGroup* AsGroup(CMachineDrawingContainer* view, CDrawingPrim* toolpath) {
  if (toolpath == nullptr) return nullptr;
  if (auto* group = dynamic_cast<CGroup*>(toolpath)) return group;
  return dynamic_cast<CGroup*>(RegroupToolpath(view, toolpath));
}

// The wall toolpath round the box of the part's outline; the box itself is drawn only for the
// build and goes with the build's scratch.
CDrawingPrim* BuildPartBlankToolpath(CMachineDrawingContainer* view, CDrawingPrim* outline, double offset,
                                     double width, TColorRef work, TColorRef slew, bool approach,
                                     const T2DPoint* from, bool retract, double boundingDistance) {
  if (view == nullptr || outline == nullptr) return nullptr;
  CToolpathBuildScope scope(view);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  outline->GetBounds(minX, minY, maxX, maxY);
  const std::uint8_t type = 0;  // the mill's lines
  CGraphic* sides[4] = {view->AddStraightForMachine(type, true, minX, minY, maxX, minY),
                        view->AddStraightForMachine(type, true, maxX, minY, maxX, maxY),
                        view->AddStraightForMachine(type, true, maxX, maxY, minX, maxY),
                        view->AddStraightForMachine(type, true, minX, maxY, minX, minY)};
  CGroup* box = view->NewGroupFromItems(sides, 4);
  if (box == nullptr) return nullptr;
  box->SetLineMachineTool(type);
  return scope.Keep(BuildWallToolpath(view, box, nullptr, false, offset, width, work, slew, approach, false, from,
                                      retract, boundingDistance));
}

// Appends the count of the regions and each one's lines; false when a line cannot be keyed.
bool AppendRegionsLines(std::string& key, const TRegionList& regions) {
  AppendExactValue(key, regions.size());
  for (CDrawingPrim* region : regions)
    if (!AppendExactLines(key, region)) return false;
  return true;
}

// What BuildVolumeToolpath's clearing is made of. Within a run the view's lines stay, and what
// the builder finds in the view (the regions it widens the region by, whether the region lies in
// a pocket, the islands above the bottom, the rest point) follows from them; the lines of what
// it found are keyed all the same, so that two regions alike in everything but their
// surroundings are told apart.
std::string VolumeMovesKey(CMachineDrawingContainer* view, CDrawingPrim* region, CDrawingPrim* enclosing,
                           double allowance, double diameter, double bottomZ, TColorRef work, TColorRef slew) {
  if (view == nullptr || region == nullptr) return {};
  const std::uint8_t regionType = region->GetLineMachineTool();
  TRegionTypes types{mttMill};
  if (regionType != mttMill) types.push_back(regionType);
  std::string key;
  AppendExactValue(key, view->InstanceNumber());
  AppendExactValue(key, regionType);
  AppendExactValue(key, allowance);
  AppendExactValue(key, diameter);
  AppendExactValue(key, work);
  AppendExactValue(key, slew);
  if (!AppendExactLines(key, region)) return {};
  // Through the part the clearing runs the other way round.
  AppendExactValue(key, region->IsCutThrough());
  AppendExactValue(key, enclosing != nullptr);
  if (enclosing != nullptr && !AppendRegionsLines(key, CollectEnclosingRegionsAbove(view, region, false, -1, types)))
    return {};
  AppendExactValue(key, view->FindEnclosingRegionOfMachines(region, types) != nullptr);
  if (!AppendRegionsLines(key, CollectRaisedRegionsInside(view, region, false, bottomZ, types))) return {};
  return key;
}

}  // namespace

TZoneToolpathBuilders ToolpathZoneBuilders() {
  TZoneToolpathBuilders builders;
  builders.Wall = [](CMachineDrawingContainer* view, CDrawingPrim* region, CDrawingPrim* bounding, bool inside,
                     double offset, double width, double, TColorRef work, TColorRef slew, bool approach, bool air,
                     const T2DPoint* from, bool retract, double boundingDistance, const TBlankInView* blank) {
    return AsGroup(view, BuildWallToolpath(view, region, bounding, inside, offset, width, work, slew, approach, air,
                                           from, retract, boundingDistance, blank));
  };
  builders.Corner = [](CMachineDrawingContainer* view, CDrawingPrim* wall, CDrawingPrim* region, CDrawingPrim*,
                       double reference, bool inside, double, double width, double, TColorRef work, TColorRef slew,
                       double) {
    return AsGroup(view, BuildCornerToolpath(view, wall, region, reference, inside, width, work, slew));
  };
  builders.Face = [](CMachineDrawingContainer* view, CDrawingPrim* region, double diameter, double, TColorRef work,
                     TColorRef slew, bool approach, const T2DPoint* from, bool retract, const TBlankInView* blank) {
    return AsGroup(view, BuildFaceToolpath(view, region, diameter, work, slew, approach, from, retract, blank));
  };
  builders.DrillPoint = [](CMachineDrawingContainer* view, CDrawingPrim* region, double diameter, double, double,
                           TColorRef work, TColorRef slew, bool approach, double x, double y, const T2DPoint* from,
                           bool retract) {
    return AsGroup(view, BuildDrillPointToolpath(view, region, diameter, work, slew, approach, x, y, from, retract));
  };
  builders.Volume = [](CMachineDrawingContainer* view, CDrawingPrim* region, CDrawingPrim* enclosing, double allowance,
                       double diameter, double bottomZ, TColorRef work, TColorRef slew, bool approach,
                       const T2DPoint* from, bool retract, double) {
    return AsGroup(view, BuildVolumeToolpath(view, region, enclosing, allowance, diameter, bottomZ, work, slew, approach,
                                             from, retract));
  };
  builders.PartBlank = [](CMachineDrawingContainer* view, CDrawingPrim* outline, double offset, double width, double,
                          TColorRef work, TColorRef slew, bool approach, const T2DPoint* from, bool retract,
                          double boundingDistance) {
    return AsGroup(view, BuildPartBlankToolpath(view, outline, offset, width, work, slew, approach, from, retract,
                                                boundingDistance));
  };
  builders.EndPoints = [](CDrawingPrim* toolpath, T2DPoint& first, T2DPoint& last, TColorRef colour) {
    return GetToolpathEndPoints(toolpath, first, last, colour);
  };
  builders.Pass = [](CMachineDrawingContainer* view) -> std::shared_ptr<void> {
    return std::make_shared<CToolpathBuildPass>(view);
  };
  builders.VolumeMovesKey = VolumeMovesKey;
  builders.LastVolumeWasClearing = LastVolumeToolpathWasClearing;
  builders.VolumeReachesFloor = VolumeToolReachesFloor;
  builders.Moves = ToolpathMoveLengths;
  builders.MeasureMoves = MeasureZoneMoves;
  builders.MovesMeasurer = MeasureZoneToolpath;
  return builders;
}
