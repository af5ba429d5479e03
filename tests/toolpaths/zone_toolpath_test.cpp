// The toolpaths the treatment zones draw with the toolpath geometry's builders, as start-up
// installs them: each kind on a small view with its end points, the lengths a zone measures on
// its own toolpath, no toolpath without a tool or with the planner's error, and the wall zones'
// cutting moves at their offset from the wall, checked by shapely (toolpath_shapely_check.py).
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/machine_params.h"
#include "drawing/region_map_stamp.h"
#include "drawing/spline.h"
#include "experts/expert_error.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/support/mill_view.h"
#include "regions/support/python_checker.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/zone_builders.h"
#include "toolpaths/zone_measure.h"

namespace {

constexpr double kPiValue = std::numbers::pi;

class LineOperations : public CMillOperationParams {
public:
  using CMillOperationParams::CMillOperationParams;
  int GetMachineEntryCount() override { return 1; }
  int GetCurrentEntryIndex() override { return 0; }
};

ctCutToolParams ToolOf(double diameter) {
  ctCutToolParams tool;
  tool.Code = 5;
  tool.Diameter = diameter;
  tool.Angle = 90;
  return tool;
}

class ZoneToolpaths : public MillViewTest {
protected:
  ZoneToolpaths() {
    RegisterMillParamsClass();
    previousBuilders_ = SetZoneToolpathBuilders(ToolpathZoneBuilders());
    previousMeasurer_ = SetZoneToolpathMeasurer(MeasureZoneToolpath);
  }
  ~ZoneToolpaths() override {
    SetZoneToolpathBuilders(std::move(previousBuilders_));
    SetZoneToolpathMeasurer(std::move(previousMeasurer_));
  }

  LineOperations& OnLine(CDrawingPrim* line) {
    auto* params = new CMillParams;
    line->ReplaceMachineParams(params, true);
    params->OwnerLine = dynamic_cast<CMachineDrawingPrim*>(line);
    auto* ops = new LineOperations(params);
    params->OperationParams = ops;
    return *ops;
  }
  template <class Zone>
  Zone& Add(LineOperations& ops, double toolDiameter, double topZ, double height) {
    auto* zone = dynamic_cast<Zone*>(ops.CreateZone(Zone(&ops).GetOperationKind()));
    ops.InsertZone(zone, -1);
    zone->SetTool(ToolOf(toolDiameter));
    zone->TopZ = topZ;
    zone->ZoneHeight = height;
    return *zone;
  }
  static T2DPoint Start(const CBaseTreatmentZone& zone) { return {zone.StartPoint[0], zone.StartPoint[1]}; }
  static T2DPoint End(const CBaseTreatmentZone& zone) { return {zone.EndPoint[0], zone.EndPoint[1]}; }

  TZoneToolpathBuilders previousBuilders_;
  TZoneToolpathMeasurer previousMeasurer_;
};

TEST_F(ZoneToolpaths, PointOperationsPlungeAtTheHoleOrTheirOwnCentre) {
  CCircle* hole = Circle(30, 40, 4, 0);
  LineOperations& ops = OnLine(hole);
  auto& drill = Add<CDrillZone>(ops, 8, 10, 10);
  CGroup* path = drill.BuildToolpath(&view);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(drill.Toolpath, path);
  EXPECT_EQ(drill.ToolpathContainer, &view);
  EXPECT_POINT_NEAR(Start(drill), (T2DPoint{30, 40}));
  EXPECT_POINT_NEAR(End(drill), (T2DPoint{30, 40}));
  EXPECT_EQ(CountColour(path, kZoneWorkColor), 1) << "one disc";
  drill.DeleteToolpath();

  auto& helper = Add<CHelperDrillZone>(ops, 3, 10, 10);
  helper.CentreX = 28;
  helper.CentreY = 41;
  ASSERT_NE(helper.BuildToolpath(&view), nullptr);
  EXPECT_POINT_NEAR(End(helper), (T2DPoint{28, 41}));
  auto* disc = dynamic_cast<CCircle*>(Moves(helper.Toolpath)[1]);
  ASSERT_NE(disc, nullptr);
  EXPECT_NEAR(disc->PositionX, 28, 1e-9);
  EXPECT_NEAR(disc->Radius, 1.5, 1e-9);
  helper.DeleteToolpath();

  auto& thread = Add<CThreadZone>(ops, 6, 10, 0);
  ASSERT_NE(thread.BuildToolpath(&view), nullptr);
  EXPECT_POINT_NEAR(Start(thread), (T2DPoint{30, 40}));
  thread.DeleteToolpath();

  // A reamer chamfers the hole's top edge in one plunge as wide as the hole and the chamfer.
  auto* params = dynamic_cast<CMillParams*>(ops.OwnerParams);
  ASSERT_NE(params, nullptr);
  params->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  params->FNearSide.NearEdgeSize = 1;
  auto& chamfer = Add<CEdgeEffectZone>(ops, 6, 10, 0);
  chamfer.Edge = kTopEdgeEffect;
  chamfer.Tool.ToolType = CEdgeEffectZone::kReamerToolType;
  ASSERT_TRUE(chamfer.IsPlungeOperation());
  ASSERT_NE(chamfer.BuildToolpath(&view), nullptr);
  EXPECT_POINT_NEAR(End(chamfer), (T2DPoint{30, 40}));
  auto* wide = dynamic_cast<CCircle*>(Moves(chamfer.Toolpath)[1]);
  ASSERT_NE(wide, nullptr);
  EXPECT_NEAR(wide->Radius, (2 * 4 + 1) / 2.0, 1e-9);
  chamfer.DeleteToolpath();
}

TEST_F(ZoneToolpaths, NoToolOrThePlannersErrorDrawsNothing) {
  // The operations carry the experts' error record.
  SetExpertErrorFactory([]() -> std::unique_ptr<TExpertErrorRecord> { return std::make_unique<TExpertError>(); });
  struct TResetFactory {
    ~TResetFactory() { SetExpertErrorFactory(nullptr); }
  } reset;
  CGroup* plate = Rect(0, 0, 40, 30, 10);
  LineOperations& ops = OnLine(plate);
  ops.FToolView = 0;  // cut all round, as a stock beyond the mill's limits is
  auto& wall = Add<COuterContourZone>(ops, 6, 10, 10);
  wall.ClearTool();
  const TViewState before = StateApartFrom(nullptr);
  EXPECT_EQ(wall.BuildToolpath(&view), nullptr);
  wall.SetTool(ToolOf(6));
  auto* error = dynamic_cast<TExpertError*>(ops.ExpertError.get());
  ASSERT_NE(error, nullptr);
  error->Error = true;
  EXPECT_EQ(wall.BuildToolpath(&view), nullptr);
  EXPECT_EQ(StateApartFrom(nullptr), before);
  error->Error = false;
  ASSERT_NE(wall.BuildToolpath(&view), nullptr);
  EXPECT_EQ(StateApartFrom(wall.Toolpath), before) << "the view keeps its lines, undo and selection";
  wall.DeleteToolpath();
  EXPECT_EQ(StateApartFrom(nullptr), before);
}

TEST_F(ZoneToolpaths, ThePartsOwnOutlineRunsInTheAirUnlessTheTopViewsStockIsBeyondTheMillsLimits) {
  CGroup* plate = Rect(0, 0, 40, 30, 10);
  LineOperations& ops = OnLine(plate);
  auto& wall = Add<COuterContourZone>(ops, 6, 10, 10);
  // Round a rectangle standing alone every move lies outside its stock's box: nothing to cut.
  EXPECT_EQ(wall.BuildToolpath(&view), nullptr);
  // In the Top view, a stock the mill cannot clamp within its limits (no mill here) is cut.
  ops.FToolView = 0;
  ASSERT_NE(wall.BuildToolpath(&view), nullptr);
  EXPECT_EQ(CountColour(wall.Toolpath, kZoneWorkColor), 8) << "four sides and four corner turns";
  wall.DeleteToolpath();
}

TEST_F(ZoneToolpaths, AZoneMeasuresItsOwnToolpathOnce) {
  CGroup* plate = Rect(0, 0, 40, 30, 10);
  LineOperations& ops = OnLine(plate);
  ops.FToolView = 0;  // cut all round, as a stock beyond the mill's limits is
  auto& wall = Add<COuterContourZone>(ops, 6, 10, 10);
  wall.FullWidth = 1;
  const int groups = view.GetGroupObjCount();
  // The loop round the plate at 3 mm: its sides and a quarter circle at each corner.
  EXPECT_NEAR(wall.GetToolpathLength(), 2 * (40 + 30) + 2 * kPiValue * 3, 1e-6);
  EXPECT_EQ(wall.Toolpath, nullptr) << "built only to measure";
  EXPECT_EQ(view.GetGroupObjCount(), groups);
}

// The price feeds the tool down as the program does: fast to kRapidClearance above the top of
// the zone's line, where metal may still stand, and fed from there, though the zone itself starts
// lower (a hole's clean-up, a groove); a later layer of a layered cut feeds from the layer above's
// bottom, where the layer before has cut.
TEST_F(ZoneToolpaths, AZoneBelowItsLinesTopIsPricedFedFromThatTop) {
  Rect(0, 0, 60, 60, 10);
  LineOperations& ops = OnLine(Circle(30, 30, 8, 2));
  auto& wall = Add<CInnerContourZone>(ops, 6, 10, 8);
  auto& low = Add<CInnerContourZone>(ops, 6, 7, 5);
  struct TCase {
    const char* Name;
    CBaseTreatmentZone* Zone;
    int Layer;
    double Fed;  // one descent: from the top it starts at, and the clearance above it
  };
  const TCase cases[] = {
      {"the wall from the line's top", &wall, 0, 8 + kRapidClearance},
      {"a zone that starts lower, from the line's top all the same", &low, 0, 8 + kRapidClearance},
      {"a later layer, from the layer above's bottom", &low, 2, 5 + kRapidClearance},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Zone->Layer = c.Layer;
    c.Zone->SetWorkZLength(kLengthNotMeasured);
    c.Zone->ToolpathLength = c.Zone->SlewXYLength = c.Zone->SlewZLength = kLengthNotMeasured;
    // The ring at 3 mm from the wall is one loop: one descent into it.
    EXPECT_NEAR(c.Zone->GetWorkZLength(), c.Fed, 1e-9);
  }
}

TEST_F(ZoneToolpaths, MeasuringAToolpathLeavesTheViewsRegionMapsAsTheyWere) {
  CGroup* plate = Rect(0, 0, 100, 60, 10);
  CGroup* pocket = Rect(20, 10, 80, 50, 4);
  CCircle* island = Circle(50, 30, 5, 8);
  LineOperations& ops = OnLine(pocket);
  auto& volume = Add<CVolumeRemovalZone>(ops, 6, 10, 6);
  ASSERT_EQ(view.GetOuterRegionOf(island), pocket);
  ASSERT_EQ(view.GetOuterRegionOf(pocket), plate);
  // The first build makes the maps it asks of; measuring again makes none anew.
  const double length = volume.GetToolpathLength();
  EXPECT_GT(length, 0.0);
  EXPECT_EQ(volume.Toolpath, nullptr);
  const std::uint64_t stamp = RegionMapsStamp(view);
  volume.SetToolpathLength(kLengthNotMeasured);
  EXPECT_EQ(volume.GetToolpathLength(), length);
  EXPECT_EQ(RegionMapsStamp(view), stamp) << "the toolpath's lines are no regions of the view";
  EXPECT_EQ(view.GetRegionCount(kMill), 3);
}

TEST_F(ZoneToolpaths, ALineWithASplineIsMeasuredOnItsArcs) {
  const T2DPoint bulge[4] = {{40, 30}, {30, 40}, {10, 40}, {0, 30}};
  std::vector<CGraphic*> lines{view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{40, 0}),
                               view.AddStraight(true, T2DPoint{40, 0}, T2DPoint{40, 30}), view.AddSpline(true, bulge),
                               view.AddStraight(true, T2DPoint{0, 30}, T2DPoint{0, 0})};
  CGroup* plate = Region(lines, 10);
  LineOperations& ops = OnLine(plate);
  ops.FToolView = 0;
  auto& wall = Add<COuterContourZone>(ops, 4, 10, 10);
  wall.FullWidth = 1;
  const TViewState before = StateApartFrom(nullptr);
  // Built only to be measured, and then built to stay: the same path.
  const double measured = wall.GetToolpathLength();
  EXPECT_EQ(wall.Toolpath, nullptr);
  EXPECT_FALSE(plate->Hidden);
  EXPECT_EQ(StateApartFrom(nullptr).Lines, before.Lines);
  wall.SetToolpathLength(kLengthNotMeasured);
  ASSERT_NE(wall.BuildToolpath(&view), nullptr);
  EXPECT_NEAR(wall.MeasureToolpathLengths(), measured, 1e-9);
  EXPECT_GT(measured, 2 * (40 + 30));
  wall.DeleteToolpath();
}

TEST_F(ZoneToolpaths, FacesAndPocketsAreClearedWithinTheirLines) {
  CGroup* plate = Rect(0, 0, 100, 60, 10);
  LineOperations& plateOps = OnLine(plate);
  auto& face = Add<CPlainSurfaceZone>(plateOps, 10, 12, 2);
  ASSERT_NE(face.BuildToolpath(&view), nullptr);
  // The first pass lies half the tool above the face's bottom edge.
  EXPECT_NEAR(face.StartPoint[1], 5, 1e-9);
  face.DeleteToolpath();

  CGroup* pocket = Rect(20, 20, 60, 40, 4);
  LineOperations& pocketOps = OnLine(pocket);
  auto& volume = Add<CVolumeRemovalZone>(pocketOps, 6, 10, 6);
  CGroup* path = volume.BuildToolpath(&view);
  ASSERT_NE(path, nullptr);
  for (CGraphic* move : Moves(path)) {
    if (move->DrawAttributes.Colour != kZoneWorkColor) continue;
    double minX, minY, maxX, maxY;
    move->GetBounds(minX, minY, maxX, maxY);
    EXPECT_GE(minX, 23 - 1e-6);
    EXPECT_LE(maxX, 57 + 1e-6);
    EXPECT_GE(minY, 23 - 1e-6);
    EXPECT_LE(maxY, 37 + 1e-6);
  }
  EXPECT_NE(volume.StartPoint[0], kNotLimited);
  EXPECT_NE(volume.EndPoint[0], kNotLimited);
  volume.DeleteToolpath();
}

// Within a planning run the first clearing drawn for the same moves is kept: the layers of a
// pocket that clear it alike are measured from it, to the last bit of what their own toolpaths
// measure, and a zone whose tool or region differs is drawn and measured afresh.
TEST_F(ZoneToolpaths, ARunMeasuresAPocketsLayersFromTheClearingItKept) {
  int volumeBuilds = 0;
  TZoneToolpathBuilders counting = ToolpathZoneBuilders();
  counting.Volume = [&volumeBuilds, volume = counting.Volume](auto... args) {
    ++volumeBuilds;
    return volume(args...);
  };
  SetZoneToolpathBuilders(counting);
  Rect(0, 0, 200, 60, 10);
  CGroup* pocket = Rect(20, 10, 80, 50, 4);
  Circle(50, 30, 5, 8);
  CGroup* moved = Rect(120, 10, 180, 50, 4);
  Circle(150, 30, 5, 8);
  LineOperations& ops = OnLine(pocket);
  LineOperations& movedOps = OnLine(moved);
  struct TCase {
    const char* Name;
    LineOperations* Ops;
    double Tool, Top, Height;
  };
  const TCase cases[] = {
      {"the whole pocket", &ops, 6, 10, 6},
      {"its lower layer", &ops, 6, 7, 3},
      {"its upper layer, the island still above its bottom", &ops, 6, 10, 2.5},
      {"a layer with another tool", &ops, 4, 7, 3},
      {"a layer of a moved copy of the pocket", &movedOps, 6, 7, 3},
      {"a layer above the island's top", &ops, 6, 10, 1},
  };
  // What each zone measures on its own toolpath, outside any run.
  std::vector<std::vector<double>> own;
  for (const TCase& c : cases) {
    auto& zone = Add<CVolumeRemovalZone>(*c.Ops, c.Tool, c.Top, c.Height);
    zone.MeasureToolpathLengths();
    own.push_back({zone.ToolpathLength, zone.SlewXYLength, zone.SlewZLength, zone.WorkZLength, zone.StartPoint[0],
                   zone.StartPoint[1], zone.EndPoint[0], zone.EndPoint[1]});
    c.Ops->RemoveZone(&zone);
  }
  ASSERT_EQ(volumeBuilds, static_cast<int>(std::size(cases)));

  const std::shared_ptr<void> run = KeepZoneMovesForRun();
  // The whole pocket is drawn for its first point, and that drawing is kept: neither its own
  // measure nor any later zone of the same moves draws anything.
  const int drawn[] = {1, 0, 0, 1, 1, 1};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Name);
    auto& zone = Add<CVolumeRemovalZone>(*c.Ops, c.Tool, c.Top, c.Height);
    volumeBuilds = 0;
    if (i == 0) {
      ASSERT_NE(zone.BuildToolpath(&view), nullptr);
      zone.DeleteToolpath();
    }
    zone.MeasureToolpathLengths();
    EXPECT_EQ(volumeBuilds, drawn[i]);
    EXPECT_EQ(zone.Toolpath, nullptr);
    const std::vector<double> measured{zone.ToolpathLength, zone.SlewXYLength, zone.SlewZLength, zone.WorkZLength,
                                       zone.StartPoint[0],   zone.StartPoint[1],  zone.EndPoint[0],  zone.EndPoint[1]};
    EXPECT_EQ(measured, own[i]);
    c.Ops->RemoveZone(&zone);
  }
}

// Within a planning run a wall's layers after the first, entered from where the layer before
// ended, are drawn alike: each is measured from the moves kept of the first of them, to the last
// bit of what its own toolpath measures. A layer whose moves differ in anything (another offset,
// the retract after the last layer, another line) and a wall of one pass are drawn afresh.
TEST_F(ZoneToolpaths, ARunMeasuresAWallsLaterLayersFromTheMovesItKept) {
  int wallBuilds = 0;
  TZoneToolpathBuilders counting = ToolpathZoneBuilders();
  counting.Wall = [&wallBuilds, wall = counting.Wall](auto... args) {
    ++wallBuilds;
    return wall(args...);
  };
  SetZoneToolpathBuilders(counting);
  Rect(0, 0, 200, 60, 10);
  LineOperations& ops = OnLine(Rect(20, 10, 80, 50, 4));
  LineOperations& movedOps = OnLine(Rect(120, 10, 180, 50, 4));
  struct TCase {
    const char* Name;
    LineOperations* Ops;
    int Layer;
    double FinishPassWidth;
    int Drawn;  // toolpaths drawn for its measure within the run
  };
  const TCase cases[] = {
      {"the first layer, entered from the rest point", &ops, 1, 0, 1},
      {"the second, entered where the first ended", &ops, 2, 0, 1},
      {"the third, entered at the same point", &ops, 3, 0, 0},
      {"the fourth", &ops, 4, 0, 0},
      {"a layer that leaves a finishing allowance", &ops, 5, 0.5, 1},
      {"the last layer, which retracts", &ops, 6, 0, 1},
      {"a wall of one pass", &ops, 0, 0, 1},
      {"the first layer of a moved copy", &movedOps, 1, 0, 1},
      {"its second", &movedOps, 2, 0, 1},
      {"its third", &movedOps, 3, 0, 0},
      {"its last", &movedOps, 4, 0, 1},
  };
  std::vector<CInnerContourZone*> zones;
  for (const TCase& c : cases) {
    auto& zone = Add<CInnerContourZone>(*c.Ops, 6, 10 - c.Layer, 1);
    zone.Layer = c.Layer;
    zone.LayerCount = c.Layer > 0 ? 6 : 0;
    zone.FinishPassWidth = c.FinishPassWidth;
    zones.push_back(&zone);
  }
  const auto measures = [](CBaseTreatmentZone& zone) {
    return std::vector<double>{zone.ToolpathLength, zone.SlewXYLength, zone.SlewZLength, zone.WorkZLength,
                               zone.StartPoint[0],  zone.StartPoint[1],  zone.EndPoint[0],  zone.EndPoint[1]};
  };
  // What each layer measures on its own toolpath, outside any run, in the order of the run.
  std::vector<std::vector<double>> own;
  for (CInnerContourZone* zone : zones) {
    zone->MeasureToolpathLengths();
    own.push_back(measures(*zone));
  }
  ASSERT_EQ(wallBuilds, static_cast<int>(std::size(cases)));
  for (CInnerContourZone* zone : zones) {
    zone->ToolpathLength = zone->SlewXYLength = zone->SlewZLength = zone->WorkZLength = kLengthNotMeasured;
    zone->StartPoint[0] = zone->StartPoint[1] = zone->EndPoint[0] = zone->EndPoint[1] = kNotLimited;
  }

  const std::shared_ptr<void> run = KeepZoneMovesForRun();
  const std::shared_ptr<void> pass = counting.Pass(&view);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    wallBuilds = 0;
    zones[i]->MeasureToolpathLengths();
    EXPECT_EQ(wallBuilds, cases[i].Drawn);
    EXPECT_EQ(zones[i]->Toolpath, nullptr);
    EXPECT_EQ(measures(*zones[i]), own[i]);
  }
}

TEST_F(ZoneToolpaths, ACornerZoneKeepsOnlyTheTurnsThePreviousToolCouldNotMake) {
  CGroup* plate = Rect(0, 0, 50, 30, 10);
  LineOperations& ops = OnLine(plate);
  auto& corners = Add<COuterCornersZone>(ops, 2, 10, 10);
  corners.PrevToolDiameter = 20;
  ASSERT_NE(corners.BuildToolpath(&view), nullptr);
  int arcs = 0;
  for (CGraphic* m : Moves(corners.Toolpath))
    if (dynamic_cast<CArc*>(m) != nullptr && m->DrawAttributes.Colour == kZoneWorkColor) ++arcs;
  EXPECT_EQ(arcs, 4);
  EXPECT_EQ(corners.BuildingCorners, 0);
  corners.DeleteToolpath();
  // A previous tool no larger than this one's turns leaves nothing to do.
  corners.PrevToolDiameter = 1;
  EXPECT_EQ(corners.BuildToolpath(&view), nullptr);
}

TEST_F(ZoneToolpaths, ALineWithASplineIsCutOnItsArcsAndComesBackAsItWas) {
  // A plate whose top side bulges as a spline.
  const T2DPoint bulge[4] = {{40, 30}, {30, 40}, {10, 40}, {0, 30}};
  std::vector<CGraphic*> lines{view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{40, 0}),
                               view.AddStraight(true, T2DPoint{40, 0}, T2DPoint{40, 30}), view.AddSpline(true, bulge),
                               view.AddStraight(true, T2DPoint{0, 30}, T2DPoint{0, 0})};
  CGroup* plate = Region(lines, 10);
  LineOperations& ops = OnLine(plate);
  ops.FToolView = 0;
  auto& wall = Add<COuterContourZone>(ops, 4, 10, 10);
  wall.FullWidth = 1;
  const TViewState before = StateApartFrom(nullptr);
  CGroup* path = wall.BuildToolpath(&view);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(wall.ApproximatedGroup, nullptr);
  EXPECT_FALSE(plate->Hidden);
  EXPECT_FALSE(plate->NotSelectable);
  EXPECT_EQ(wall.GetGroup(), plate);
  // The loop passes over the bulge, 2 mm above its top at x = 20.
  double top = -1e9;
  for (CGraphic* move : Moves(path)) {
    if (move->DrawAttributes.Colour != kZoneWorkColor) continue;
    double minX, minY, maxX, maxY;
    move->GetBounds(minX, minY, maxX, maxY);
    top = std::max(top, maxY);
  }
  EXPECT_GT(top, 38.5);
  EXPECT_LT(top, 40.5);
  EXPECT_EQ(StateApartFrom(path).Lines, before.Lines);
  EXPECT_EQ(StateApartFrom(path).UndoEntries, before.UndoEntries);
  wall.DeleteToolpath();
}

// ---------------------------------------------------------------- shapely

class ZoneToolpathShapely : public ZoneToolpaths {
protected:
  void WriteOutline(const std::string& id, CDrawingPrim* region) {
    for (int i = 0; i < region->GetItemsCount(); ++i) {
      CDrawingPrim* member = region->GetItem(i);
      if (auto* circle = dynamic_cast<CCircle*>(member)) {
        input << "A " << id << ' ' << circle->PositionX << ' ' << circle->PositionY << ' ' << circle->Radius << " 0 "
              << 2 * kPiValue << '\n';
      } else if (auto* arc = dynamic_cast<CArc*>(member)) {
        input << "A " << id << ' ' << arc->PositionX << ' ' << arc->PositionY << ' ' << arc->Radius << ' '
              << arc->GetStartAngle() << ' ' << arc->GetDeltaAngle() << '\n';
      } else {
        auto* line = static_cast<CGraphic*>(member);
        const T2DPoint a = CGraphic::GetEndPoint(line, 0), b = CGraphic::GetEndPoint(line, 1);
        input << "G " << id << ' ' << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y << '\n';
      }
    }
  }
  // The zone's cutting moves (and its end points) against the wall at the offset.
  void Check(const std::string& id, CBaseTreatmentZone& zone, CDrawingPrim* wall, double offset, bool inside) {
    CGroup* path = zone.BuildToolpath(&view);
    ASSERT_NE(path, nullptr) << id;
    input << "S " << id << ' ' << offset << ' ' << (inside ? 1 : 0) << '\n';
    if (wall != nullptr) {
      WriteOutline(id, wall);
    } else {
      // The part's box: the plate's.
      const double box[4][4] = {{0, 0, 120, 0}, {120, 0, 120, 70}, {120, 70, 0, 70}, {0, 70, 0, 0}};
      for (const auto& side : box)
        input << "G " << id << ' ' << side[0] << ' ' << side[1] << ' ' << side[2] << ' ' << side[3] << '\n';
    }
    int work = 0;
    for (CGraphic* move : Moves(path)) {
      if (move->DrawAttributes.Colour != kZoneWorkColor) continue;
      std::vector<T2DPoint> points;
      if (auto* arc = dynamic_cast<CArc*>(move)) {
        for (int k = 0; k <= 16; ++k) {
          const double a = arc->GetStartAngle() + arc->GetDeltaAngle() * k / 16;
          points.push_back({arc->PositionX + arc->Radius * std::cos(a), arc->PositionY + arc->Radius * std::sin(a)});
        }
      } else {
        const T2DPoint a = CGraphic::GetEndPoint(move, 0), b = CGraphic::GetEndPoint(move, 1);
        for (int k = 0; k <= 16; ++k) points.push_back({a.x + (b.x - a.x) * k / 16, a.y + (b.y - a.y) * k / 16});
      }
      input << "W " << id << ' ' << points.size();
      for (const T2DPoint& p : points) input << ' ' << p.x << ' ' << p.y;
      input << '\n';
      ++work;
    }
    EXPECT_GT(work, 0) << id;
    input << "W " << id << " 2 " << zone.StartPoint[0] << ' ' << zone.StartPoint[1] << ' ' << zone.EndPoint[0] << ' '
          << zone.EndPoint[1] << '\n';
    input << "E " << id << '\n';
    ++cases;
    zone.DeleteToolpath();
  }
  std::ostringstream input;
  int cases = 0;
};

TEST_F(ZoneToolpathShapely, WallZonesCutAtTheirOffsetFromTheWall) {
  input.precision(17);
  CGroup* plate = Polygon({{0, 0}, {120, 0}, {120, 70}, {60, 70}, {60, 50}, {0, 50}}, 10);
  LineOperations& plateOps = OnLine(plate);
  // In the Top view a stock beyond the mill's limits is cut all round, in no air.
  plateOps.FToolView = 0;
  // Sequenced zones leave approach and retract to the sequence: only the loops are drawn.
  int pass = 0;
  auto& outer = Add<COuterContourZone>(plateOps, 6, 10, 10);
  outer.FullWidth = 1;
  outer.SetPass(&pass);
  Check("outer_contour", outer, plate, 3, false);
  auto& finish = Add<COuterContourZone>(plateOps, 6, 10, 10);
  finish.FinishPassWidth = 0.4;
  finish.SetPass(&pass);
  Check("outer_finish_allowance", finish, plate, 3.4, false);
  // A tool wider than the topology's limit still keeps its radius off the wall it finishes.
  auto& limited = Add<COuterContourZone>(plateOps, 10, 10, 10);
  limited.MaxToolDiameter = 8;
  limited.SetPass(&pass);
  Check("outer_limited_tool", limited, plate, 5, false);

  CGroup* pocket = Polygon({{20, 10}, {50, 10}, {50, 20}, {35, 20}, {35, 40}, {20, 40}}, 4);
  LineOperations& pocketOps = OnLine(pocket);
  auto& inner = Add<CInnerContourZone>(pocketOps, 4, 10, 6);
  inner.FinishPassWidth = 0.5;
  inner.SetPass(&pass);
  Check("inner_contour", inner, pocket, 2.5, true);
  auto& groove = Add<CGrooveZone>(pocketOps, 6, 8, 2);
  groove.Depth = 1.5;
  groove.SetPass(&pass);
  Check("groove", groove, pocket, 1.5, true);

  CCircle* bore = Circle(90, 30, 12, 2);
  LineOperations& boreOps = OnLine(bore);
  auto& chamfer = Add<CEdgeEffectZone>(boreOps, 4, 10, 0);
  chamfer.Edge = kTopEdgeEffect;
  chamfer.SetPass(&pass);
  Check("edge_chamfer_in_bore", chamfer, bore, 2, true);

  // The part blank: round the box of the part's outline (drawn only for its build).
  auto& blank = Add<CPartBlankFinishZone>(plateOps, 8, 10, 10);
  blank.SetPass(&pass);
  const int groups = view.GetGroupObjCount();
  Check("part_blank", blank, nullptr, 4, false);
  EXPECT_EQ(view.GetGroupObjCount(), groups);

  const std::vector<std::string> verdicts = RunPythonChecker("toolpath_shapely_check.py", input.str(), "toolpaths");
  ASSERT_EQ(static_cast<int>(verdicts.size()), cases) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

}  // namespace
