// The kinds of treatment zone on a mill line: drill and thread figures and properties, the slope
// of a wall and its removed layer, the wall toolpath's offset, the part blank's finishing cut by
// the material's hardness, face, volume, groove and edge-effect volumes and the angled tool's
// offset, copies across kinds, and the store's zone records against bytes laid out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "foundation/display_settings_guard.h"
#include "foundation/streams.h"
#include "machines/material_records.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/support/mill_view.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double kPiValue = std::numbers::pi;
// Factor from degrees to radians: 60 * kDegree is about 1.0472.
constexpr double kDegree = kPiValue / 180.0;

// Appends the value's bytes in the machine's own order, with no padding between values. Callers
// spell out the type because it sets the width: Put<double>(expected, 40) adds eight bytes, where
// a deduced int would usually add four.
template <class T>
void Put(Bytes& bytes, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// Operations whose mill facts the test gives: one machine entry, the job material, the mill's
// constants.
class GivenOperations : public CMillOperationParams {
public:
  using CMillOperationParams::CMillOperationParams;
  int GetMachineEntryCount() override { return 1; }
  int GetCurrentEntryIndex() override { return 0; }
  TRawMaterial* GetJobMaterial() override { return Material; }
  // Wrapping the name in AnsiString compares text instead of pointers. The 2.0 is the layer the
  // part blank test expects once finishing is off; any other name gives 0.
  double GetMillConstant(const char* name) override { return AnsiString(name) == "PartBlankFinishThickness" ? 2.0 : 0.0; }
  // Not owned: a test points it at a local material, and may put it back to null to stand for a
  // job without one.
  TRawMaterial* Material = nullptr;
};

// Fields without a parameter keep the record's defaults. A test that needs an angle, a length or a
// tool type sets it on the result before handing the tool to SetTool.
ctCutToolParams ToolOf(double diameter, double addDimension = 0.0) {
  ctCutToolParams tool;
  tool.Code = 7;
  tool.Diameter = diameter;
  tool.AddDimension = addDimension;
  return tool;
}

// A mill line of the view with its own parameters and operations.
class ZoneKinds : public MillViewTest {
protected:
  // The length unit is a global that the property texts depend on. The member display_ is built
  // before this body runs, so the guard already exists when the unit changes.
  ZoneKinds() {
    RegisterMillParamsClass();
    CurrentLengthUnit = 0;  // millimetres, as the texts below are
  }

  // Gives the line new mill parameters, ties them back to it through OwnerLine and hangs the
  // test's operations on them. Call it before Near(), which dereferences params_ and so needs it
  // set; a second call would turn Near() to the later line.
  GivenOperations& OnLine(CDrawingPrim* line) {
    auto* params = new CMillParams;
    line->ReplaceMachineParams(params, true);
    params->OwnerLine = dynamic_cast<CMachineDrawingPrim*>(line);
    auto* ops = new GivenOperations(params);
    params->OperationParams = ops;
    params_ = params;
    return *ops;
  }
  // A temporary zone is built only to ask for its kind number, and the operations then create the
  // real one from that number. If the kind led to another class, the cast would give null and the
  // next lines would fail. Index -1 appends.
  template <class Zone>
  Zone& Add(GivenOperations& ops) {
    auto* zone = dynamic_cast<Zone*>(ops.CreateZone(Zone(&ops).GetOperationKind()));
    ops.InsertZone(zone, -1);
    return *zone;
  }
  // The edge parameters that thread, wall and edge-effect zones read, so writing here changes what
  // an existing zone reports.
  TMillEdgeParams& Near() { return params_->FNearSide; }

  CMillParams* params_ = nullptr;
  DisplaySettingsGuard display_;
};

TEST_F(ZoneKinds, DrillsKeepTheirOwnBottomAndMeasureByTheStoredLength) {
  GivenOperations& ops = OnLine(Circle(20, 20, 5, 0));
  auto& drill = Add<CDrillZone>(ops);
  drill.Diameter = 10;
  drill.SetToolpathLength(20);
  // The drilled cylinder: pi * 5 * 5 * 20 = 1570.796. The 20 is the stored toolpath length;
  // ZoneHeight is not set until below.
  EXPECT_NEAR(drill.GetVolume(), 1570.796, 1e-3);
  drill.TopZ = 20;
  drill.ZoneHeight = 10;
  // With no bottom of its own the drill derives it: top 20 less height 10. After SetBottomZ the
  // stored value wins.
  EXPECT_DOUBLE_EQ(drill.GetBottomZ(), 10);
  drill.SetBottomZ(5);
  EXPECT_DOUBLE_EQ(drill.GetBottomZ(), 5);
  // This row keeps showing 10 mm although GetBottomZ now gives 5, so the property does not follow
  // SetBottomZ.
  EXPECT_EQ(drill.GetPropertyValue(5), "10 mm") << "\"Bottom Z\" shows the zone's own height";
  EXPECT_EQ(drill.GetPropertyName(13), "Diameter");
  EXPECT_EQ(drill.GetPropertyValue(13), "10 mm");
  EXPECT_EQ(drill.GetPropertyCount(), 14);
  EXPECT_TRUE(drill.IsPlungeOperation());
  // A drill not measured yet has removed nothing.
  drill.SetToolpathLength(kLengthNotMeasured);
  // The marker is not a distance and must not be multiplied by the drill's cross-section.
  EXPECT_EQ(drill.GetVolume(), 0.0);

  // The bottom is the drill's own, not copied; a reset drill is plain again.
  auto& other = Add<CDrillZone>(ops);
  other.Assign(&drill);
  EXPECT_DOUBLE_EQ(other.Diameter, 10);
  // The copy takes top 20 and height 10 and derives 10 from them; had the own bottom come along,
  // this would be 5.
  EXPECT_DOUBLE_EQ(other.GetBottomZ(), 10);
  drill.Reset();
  EXPECT_EQ(drill.Diameter, 0.0);
  EXPECT_DOUBLE_EQ(drill.GetBottomZ(), drill.TopZ - drill.GetHeight());

  // Helper and centering drills stand at a point of their own; across kinds a copy resets.
  auto& helper = Add<CHelperDrillZone>(ops);
  auto& centering = Add<CCenteringDrillZone>(ops);
  centering.CentreX = 3;
  centering.CentreY = 4;
  centering.Diameter = 2;
  // A value other than zero beforehand shows that Assign clears the target, and does not merely
  // leave it as it was.
  helper.CentreX = 9;
  helper.Assign(&centering);
  EXPECT_EQ(helper.CentreX, 0.0);
  // Both kinds derive from CDrillZone and have a diameter, yet the 2 is not carried over: the
  // kinds themselves must match.
  EXPECT_EQ(helper.Diameter, 0.0);
  // The drill's 14 rows plus X and Y, which take rows 14 and 15.
  EXPECT_EQ(helper.GetPropertyCount(), 16);
  EXPECT_EQ(centering.GetPropertyName(14), "X");
  EXPECT_EQ(centering.GetPropertyValue(15), "4 mm");
  EXPECT_EQ(centering.GetPropertyCategory(15), kZoneMiscCategory);
  auto& copy = Add<CCenteringDrillZone>(ops);
  copy.Assign(&centering);
  EXPECT_EQ(copy.CentreX, 3.0);
  EXPECT_EQ(copy.CentreY, 4.0);
}

// The line's edge parameters are the source here and the zone's own height only a cache, so most
// steps change Near() and then ask the same zone again.
TEST_F(ZoneKinds, AThreadFollowsTheLinesThreadAndItsType) {
  GivenOperations& ops = OnLine(Circle(20, 20, 3, 0));
  auto& thread = Add<CThreadZone>(ops);
  Near().Thread.NominalDiameter = 6;
  Near().Thread.Pitch = 1;
  Near().Height = 12;
  thread.ZoneHeight = 99;
  EXPECT_DOUBLE_EQ(thread.GetHeight(), 12);
  EXPECT_DOUBLE_EQ(thread.ZoneHeight, 12) << "reading the height refreshes it";
  // A height set on the zone does not last: the next GetHeight takes 12 from the line again.
  thread.SetHeight(50);
  EXPECT_DOUBLE_EQ(thread.GetHeight(), 12);
  // The area is the side of a cylinder, pi * 6 * 12 = 226.19. The volume below is 0.6 of that at a
  // pitch of 1.
  EXPECT_NEAR(thread.GetThreadArea(), 226.19, 0.005);
  EXPECT_NEAR(thread.GetVolume(), 135.72, 0.005);
  EXPECT_EQ(thread.GetRadialCuttingWidth(), 0.0);
  thread.SetTool(ToolOf(5));
  // Without a tool the width was 0; now it equals half the difference between the nominal 6 and
  // the tool's 5.
  EXPECT_DOUBLE_EQ(thread.GetRadialCuttingWidth(), 0.5);
  // The measured length is the thread's height alone, with nothing booked as XY slewing or Z work.
  EXPECT_EQ(thread.MeasureToolpathLengths(), 12.0);
  EXPECT_EQ(thread.SlewXYLength, 0.0);
  EXPECT_EQ(thread.WorkZLength, 0.0);

  struct Case {
    std::uint8_t Type;
    double Pitch;
    const char* TypeText;
    const char* Row16;
    const char* Value16;
  };
  const Case cases[] = {
      {1, 1.0, "ISO Metric", "Thread pitch", "1 mm"},
      {0, 20.0, "Unified National", "Threads per inch", "20.00"},
      {2, 20.0, "", "", ""},
  };
  // Type 1 shows the pitch as a length with its unit, type 0 a bare number with two decimals. Type
  // 2 stands for an unknown type: its rows come back empty and without a category, so a caller may
  // still ask for row 16.
  for (const Case& c : cases) {
    Near().Thread.ThreadType = c.Type;
    Near().Thread.Pitch = c.Pitch;
    EXPECT_EQ(thread.GetPropertyValue(15), c.TypeText) << int(c.Type);
    EXPECT_EQ(thread.GetPropertyName(16), c.Row16) << int(c.Type);
    EXPECT_EQ(thread.GetPropertyValue(16), c.Value16) << int(c.Type);
    EXPECT_EQ(thread.GetPropertyCategory(16), c.Row16[0] != 0 ? kZoneToolingCategory : kZoneNoCategory);
  }
  EXPECT_EQ(thread.GetPropertyName(14), "Area");

  // Without a thread length the hole's drill gives the height.
  Near().Height = 0;
  // The drill joins the operations after the thread, so the thread looks for it when the height is
  // read, not when it is created.
  auto& drill = Add<CDrillZone>(ops);
  drill.ZoneHeight = 8;
  EXPECT_DOUBLE_EQ(thread.GetHeight(), 8);
}

// Expected figures follow from the height 10: the sloped height is 10 / sin(100°) = 10.154 and the
// lean is -10 / tan(100°) = 1.763. The sign tells the direction, so 80 degrees gives the same
// height and a negative thickness.
TEST_F(ZoneKinds, TheSlopeOfAWallGivesItsAngularHeightAndThickness) {
  struct Case {
    double Degrees;
    double Height, Thickness;
    const char* Angle;
  };
  const Case cases[] = {
      {90, 10, 0, "90.00 deg."},
      {100, 10.154, 1.763, "100.00 deg."},
      {80, 10.154, -1.763, "80.00 deg."},
  };
  GivenOperations& ops = OnLine(Rect(0, 0, 40, 30, 10));
  auto& wall = Add<COuterContourZone>(ops);
  wall.ZoneHeight = 10;
  for (const Case& c : cases) {
    // The right angle is passed as kPiValue / 2 itself, since the product with kDegree may be
    // rounded differently in its last bit.
    Near().SideWallAngle = c.Degrees == 90 ? kPiValue / 2 : c.Degrees * kDegree;
    EXPECT_NEAR(wall.GetAngularHeight(), c.Height, 5e-4) << c.Degrees;
    EXPECT_NEAR(wall.GetAngularThickness(), c.Thickness, 5e-4) << c.Degrees;
    EXPECT_EQ(wall.GetPropertyValue(14), c.Angle);
    // Neither full width nor a radial width: the wall's lean is the layer.
    EXPECT_NEAR(wall.GetRemovedLayerThickness(), c.Thickness, 5e-4) << c.Degrees;
  }
  EXPECT_EQ(wall.GetPropertyCount(), 22);
  EXPECT_EQ(wall.GetPropertyValue(19), "0 mm");
  EXPECT_EQ(wall.GetPropertyCategory(21), kZoneMiscCategory);
  EXPECT_EQ(wall.GetPropertyName(21), "Distance from base line");
  EXPECT_EQ(wall.GetPropertyValue(15), "NOT LIMITED");
}

TEST_F(ZoneKinds, ARoughingWallCutsWithTheWholeToolAndTheRadialWidthKeepsToTheTool) {
  GivenOperations& ops = OnLine(Rect(0, 0, 40, 30, 10));
  auto& wall = Add<COuterContourZone>(ops);
  wall.ZoneHeight = 10;
  wall.SetTool(ToolOf(6, 0.5));
  wall.FullWidth = 1;
  wall.RadialWidth = 0.3;
  // With FullWidth set, the tool's diameter is the layer and the RadialWidth of 0.3 is left out of
  // account.
  EXPECT_DOUBLE_EQ(wall.GetRemovedLayerThickness(), 6);
  EXPECT_DOUBLE_EQ(wall.GetRadialCuttingWidth(), 6);
  EXPECT_EQ(wall.GetName(), "Outer contour");
  EXPECT_EQ(wall.GetPropertyValue(11), "FALSE");
  wall.FullWidth = 0;
  EXPECT_EQ(wall.GetName(), "Outer wall finish");
  // The 0.3 was written straight to the field and so stays below the tool's AddDimension of 0.5.
  // Only SetRadialWidth applies that lower limit.
  EXPECT_DOUBLE_EQ(wall.GetRemovedLayerThickness(), 0.3);
  wall.SetRadialWidth(0.1);
  EXPECT_DOUBLE_EQ(wall.RadialWidth, 0.5) << "not below the tool's AddDimension";
  wall.ClearTool();
  wall.SetRadialWidth(0.1);
  // The limit comes from the tool, so once the tool is cleared the same 0.1 is accepted.
  EXPECT_DOUBLE_EQ(wall.RadialWidth, 0.1);
  // Volume: the layer over the stored length and the height.
  wall.SetToolpathLength(100);
  EXPECT_NEAR(wall.GetVolume(), 0.1 * 100 * 10, 1e-9);

  // The toolpath stands off the wall by half the tool and the finishing allowance, within the
  // reach of the largest tool the topology allows, but never nearer the wall than the tool's
  // radius: a tool as wide as the limit, or wider, would cut into the wall it finishes.
  wall.SetTool(ToolOf(10));
  wall.FinishPassWidth = 0.3;
  // Radius 5 plus allowance 0.3, with no limit on the tool yet. The cases below cap this sum at
  // 0.99 of half the limit, then raise it to the radius if needed: limit 10.5 gives 5.1975, while
  // 10.05 gives 4.975 and so ends at 5.
  EXPECT_DOUBLE_EQ(wall.GetWallToolpathOffset(), 5.3);
  EXPECT_DOUBLE_EQ(wall.GetWallToolpathWidth(), 10);
  wall.MaxToolDiameter = 10.5;
  EXPECT_DOUBLE_EQ(wall.GetWallToolpathOffset(), 10.5 * 0.99 * 0.5) << "the allowance shrinks";
  wall.MaxToolDiameter = 10.05;
  EXPECT_DOUBLE_EQ(wall.GetWallToolpathOffset(), 5) << "not 4.975: 0.025 into the wall";
  wall.MaxToolDiameter = 8;
  EXPECT_DOUBLE_EQ(wall.GetWallToolpathOffset(), 5) << "not 3.96: 1.04 into the wall";
  // Width and offset part here: the width is cut to the limit of 8, while the offset keeps the
  // real tool's radius of 5.
  EXPECT_DOUBLE_EQ(wall.GetWallToolpathWidth(), 8);

  // Copies keep the wall's figures within the kind; across kinds they reset.
  wall.PrevToolDiameter = 12;
  wall.BuildingCorners = 1;
  auto& copy = Add<COuterContourZone>(ops);
  copy.Assign(&wall);
  EXPECT_EQ(copy.FinishPassWidth, 0.3);
  EXPECT_EQ(copy.PrevToolDiameter, 12.0);
  // BuildingCorners is left out of the copy even between two zones of the same kind.
  EXPECT_EQ(copy.BuildingCorners, 0);
  auto& inner = Add<CInnerContourZone>(ops);
  inner.FinishPassWidth = 1;
  inner.Assign(&wall);
  EXPECT_EQ(inner.FinishPassWidth, 0.0);
  // Reset means the default of no limit, not zero and not the source's 8.
  EXPECT_EQ(inner.MaxToolDiameter, kNotLimited);
}

// The finishing layer has one step, at hardness 100: 100 itself already takes the thicker 0.3048,
// and 99.9 still takes 0.0508.
TEST_F(ZoneKinds, APartBlankIsFinishedByTheMaterialsHardnessAndRoughedByTheMillsConstant) {
  GivenOperations& ops = OnLine(Rect(0, 0, 40, 30, 10));
  auto& blank = Add<CPartBlankFinishZone>(ops);
  TRawMaterial material;
  ops.Material = &material;
  struct Case {
    double Hardness;
    double Layer;
  };
  for (const Case& c : {Case{100, 0.3048}, Case{99.9, 0.0508}, Case{250, 0.3048}}) {
    // The same material object is changed between calls, so this also shows that the layer is
    // worked out on each call and not remembered.
    material.Hardness = c.Hardness;
    EXPECT_NEAR(blank.GetRemovedLayerThickness(), c.Layer, 1e-12) << c.Hardness;
  }
  ops.Material = nullptr;
  EXPECT_NEAR(blank.GetRemovedLayerThickness(), 0.0508, 1e-12) << "no material counts as soft";
  blank.SetFinishing(false);
  EXPECT_EQ(blank.GetName(), "Part Blank roughing");
  // Roughing no longer looks at the material, which is null here, but takes the 2.0 from
  // GetMillConstant.
  EXPECT_DOUBLE_EQ(blank.GetRemovedLayerThickness(), 2.0);
}

TEST_F(ZoneKinds, FacesVolumesAndGroovesRemoveTheirFigures) {
  GivenOperations& ops = OnLine(Rect(0, 0, 40, 30, 10));
  auto& face = Add<CPlainSurfaceZone>(ops);
  face.Area = 1000;
  face.ZoneHeight = 2;
  EXPECT_DOUBLE_EQ(face.GetVolume(), 2000);
  EXPECT_EQ(face.GetPropertyValue(11), "TRUE");
  // A plain surface has no roughing state: the call is accepted and changes nothing.
  face.SetFinishing(false);
  EXPECT_TRUE(face.IsFinishing());
  EXPECT_EQ(face.GetPropertyName(13), "Area");
  face.Area = 250;
  EXPECT_EQ(face.GetPropertyValue(13), "250 sq mm");

  auto& volume = Add<CVolumeRemovalZone>(ops);
  volume.Area = 50;
  volume.ZoneHeight = 3;
  EXPECT_DOUBLE_EQ(volume.GetVolume(), 150);
  // Unlike the plain surface, this kind takes the finishing flag, and its name changes with it.
  volume.SetFinishing(true);
  EXPECT_EQ(volume.GetName(), "Horizontal finish");
  EXPECT_EQ(volume.GetPropertyName(14), "Max possible tool diameter");
  EXPECT_EQ(volume.GetPropertyValue(14), "NOT LIMITED");
  volume.SetMaxToolDiameter(6);
  EXPECT_EQ(volume.GetPropertyValue(14), "6 mm");

  auto& groove = Add<CGrooveZone>(ops);
  groove.Depth = 1.5;
  groove.ZoneHeight = 2;
  groove.ZonePerimeter = 100;
  groove.SetTool(ToolOf(6));
  // The groove's depth sets the width of cut, not the tool's diameter of 6. The volume is then 100
  // * 2 * 1.5 = 300.
  EXPECT_DOUBLE_EQ(groove.GetRadialCuttingWidth(), 1.5);
  EXPECT_DOUBLE_EQ(groove.GetVolume(), 300);
  groove.GrooveTopZ = 4;
  groove.GrooveWidth = 2;
  auto& copy = Add<CGrooveZone>(ops);
  copy.Assign(&groove);
  EXPECT_EQ(copy.Depth, 1.5);
  EXPECT_EQ(copy.GrooveTopZ, 4.0);
  EXPECT_EQ(copy.GrooveWidth, 2.0);
}

// The zone stores only which edge it works; shape, size and angle are read from the line each
// time. With an undefined edge, height and volume are zero whatever the perimeter.
TEST_F(ZoneKinds, EdgeEffectsTakeTheirShapeFromTheLine) {
  GivenOperations& ops = OnLine(Rect(0, 0, 40, 10, 10));
  auto& edge = Add<CEdgeEffectZone>(ops);
  edge.ZonePerimeter = 100;
  EXPECT_EQ(edge.Edge, kUndefinedEdgeEffect);
  EXPECT_EQ(edge.GetHeight(), 0.0);
  EXPECT_EQ(edge.GetVolume(), 0.0);
  EXPECT_EQ(edge.GetName(), "Bottom ");
  EXPECT_EQ(edge.GetPropertyValue(13), "Undefined");

  struct Case {
    const char* What;
    std::uint8_t Edge, NearShape, FarShape;
    double Size, Angle;
    const char* Name;
    const char* Description;
    double Height, Volume, Width;
  };
  // The top rounding removes the corner square less a quarter circle: (4 - pi) * 100 = 85.84. The
  // bottom one counts the quarter circle itself, whose area is exactly pi for this radius, so its
  // row must be rewritten if r changes. A chamfer is a triangle of width 1 and height tan(angle):
  // at 60 degrees 0.5 * 1.732 * 100 = 86.6.
  const double r = 2;
  const Case cases[] = {
      {"top rounding", kTopEdgeEffect, kNearEdgeRound, 0, r, kPiValue / 4, "Top Rounding", "Rounding of top edge", r,
       (r * r - kPiValue * r * r / 4) * 100, r},
      {"bottom rounding", kBottomEdgeEffect, 0, kFarEdgeRound, r, kPiValue / 4, "Bottom Rounding",
       "Rounding of bottom edge", r, kPiValue * 100, r},
      {"top chamfer at 45", kTopEdgeEffect, kNearEdgeChamfer, 0, 1, kPiValue / 4, "Top Chamfer", "Chamfering of top edge",
       1, 0.5 * 100, 1},
      {"top chamfer at 60", kTopEdgeEffect, kNearEdgeChamfer, 0, 1, kPiValue / 3, "Top Chamfer", "Chamfering of top edge",
       std::sqrt(3.0), 0.5 * std::sqrt(3.0) * 100, 1},
      {"straight top", kTopEdgeEffect, 0, 0, 1, kPiValue / 4, "Top ", "top edge", 0, 0, 0},
  };
  // One zone and one line serve all the rows, so every field is written each time; a shape left
  // from the row before would change the result. The size goes to both edges, and Edge decides
  // which one counts.
  for (const Case& c : cases) {
    edge.Edge = c.Edge;
    Near().NearEdgeShape = c.NearShape;
    Near().NearEdgeSize = c.Size;
    Near().FarEdgeShape = c.FarShape;
    Near().FarEdgeRadius = c.Size;
    Near().ChamferAngle = c.Angle;
    EXPECT_EQ(edge.GetName(), c.Name) << c.What;
    EXPECT_EQ(edge.GetDescription(), c.Description) << c.What;
    EXPECT_NEAR(edge.GetHeight(), c.Height, 1e-9) << c.What;
    EXPECT_NEAR(edge.GetVolume(), c.Volume, 1e-9) << c.What;
    EXPECT_NEAR(edge.GetRadialCuttingWidth(), c.Width, 1e-9) << c.What;
  }
  // The examples in numbers: a top rounding of 2 on 100 mm, the bottom one of the same radius.
  edge.Edge = kTopEdgeEffect;
  Near().NearEdgeShape = kNearEdgeRound;
  Near().NearEdgeSize = 2;
  EXPECT_NEAR(edge.GetVolume(), 85.84, 0.005);
  edge.Edge = kBottomEdgeEffect;
  Near().FarEdgeShape = kFarEdgeRound;
  Near().FarEdgeRadius = 2;
  EXPECT_NEAR(edge.GetVolume(), 314.16, 0.005);
}

// The offset is the extra depth below the edge divided by the tangent of the tool's angle: 0.5 at
// 45 degrees, about 0.289 at 60. Past the cutting length the cone gets no wider, so a depth of 6
// with a length of 5 gives (10 - 6) / 2 = 2.
TEST_F(ZoneKinds, AnAngledToolStandsOffAnEdgeWhoseBottomLiesLower) {
  GivenOperations& ops = OnLine(Rect(0, 0, 40, 10, 10));
  auto& edge = Add<CEdgeEffectZone>(ops);
  edge.Edge = kTopEdgeEffect;
  Near().NearEdgeShape = kNearEdgeChamfer;
  Near().NearEdgeSize = 1;
  Near().ChamferAngle = kPiValue / 4;
  edge.TopZ = 10;
  struct Case {
    double Angle, Below, Length, Upper;
    double Offset;
  };
  const Case cases[] = {
      {90, 0.5, 5, 10, 0},      // a straight tool reaches down without standing off
      {45, 0.5, 5, 10, 0.5},    // the cone is as wide as it is deep
      {45, 0, 5, 10, 0},        // no lower bottom
      {60, 0.5, 5, 10, 0.5 / std::tan(60 * kDegree)},
      {45, 6, 5, 10, 2},        // deeper than the cutting length: half the diameters' difference
  };
  for (const Case& c : cases) {
    ctCutToolParams tool = ToolOf(6);
    tool.Angle = c.Angle;
    tool.Length = c.Length;
    tool.UpperToolDiameter = c.Upper;
    edge.SetTool(tool);
    // Drops the bottom set by the previous row. The row with Below at 0 sets none and would
    // otherwise inherit one.
    edge.OwnBottomZ = kNotLimited;
    // The chamfer is 1 high under a top of 10, so its natural bottom is 9; a Below of 0.5 puts the
    // own bottom at 8.5.
    if (c.Below > 0) edge.SetBottomZ(edge.TopZ - edge.GetHeight() - c.Below);
    EXPECT_NEAR(edge.GetToolOffset(), c.Offset, 1e-9) << c.Angle << " " << c.Below;
  }
  edge.ClearTool();
  EXPECT_EQ(edge.GetToolOffset(), 0.0);
  // A reamer-type tool plunges.
  ctCutToolParams reamer = ToolOf(8);
  reamer.ToolType = CEdgeEffectZone::kReamerToolType;
  edge.SetTool(reamer);
  EXPECT_TRUE(edge.IsPlungeOperation());
}

// ---------------------------------------------------------------- the store's factory

class ZoneRecords : public ZoneKinds {
protected:
  // Runs after the base constructor has registered the mill parameters. What is installed here is
  // shared beyond this object, so the destructor takes it out again.
  ZoneRecords() {
    RegisterMachineParamClasses();
    InstallMillOperationParams();
  }
  ~ZoneRecords() override { RemoveMillOperationParams(); }
};

// A new zone kind needs a case in the switch, which writes the expected bytes, and a new count in
// the three places that say 13. The bytes are built beside the zones, so the order of Put calls is
// the order of fields in the record.
TEST_F(ZoneRecords, EveryKindWritesItsRecordAndReadsBackItsOwnKind) {
  GivenOperations ops;
  // Laid out by hand from the record definitions: count, then per zone kind and record.
  Bytes expected;
  Put<std::int32_t>(expected, 13);
  for (std::uint8_t kind = 0; kind < kNoZoneKind; ++kind) {
    CBaseTreatmentZone* zone = ops.CreateZone(kind);
    ASSERT_NE(zone, nullptr);
    ASSERT_EQ(zone->GetOperationKind(), kind);
    ops.InsertZone(zone, -1);
    // A different code for each kind makes swapped records show up in the comparison.
    zone->Tool.Code = 100 + kind;
    // These figures are set on every zone, but a record holds only those its kind stores. The
    // plain surface, for one, writes neither perimeter nor largest tool.
    zone->ZoneHeight = 2.5;
    zone->ZonePerimeter = 60;
    zone->MaxToolDiameter = 9;
    // Kind and tool code head each record as four bytes each, although the kind is a single byte
    // in memory.
    Put<std::int32_t>(expected, kind);
    Put<std::int32_t>(expected, 100 + kind);
    switch (kind) {
      case mzPlainSurface:
        dynamic_cast<CPlainSurfaceZone*>(zone)->Area = 40;
        Put<double>(expected, 40);
        Put<double>(expected, 2.5);
        break;
      case mzVolumeRemoval:
        dynamic_cast<CVolumeRemovalZone*>(zone)->Area = 30;
        for (double v : {30.0, 2.5, 9.0}) Put<double>(expected, v);
        break;
      case mzInnerContour:
      case mzOuterContour:
      case mzPartBlankFinish:
      case mzOuterCorners:
      case mzInnerCorners: {
        // All five kinds above derive from CVerticalZone and share one layout: perimeter, height,
        // radial width, largest tool, previous tool, then one byte for full width.
        auto* wall = dynamic_cast<CVerticalZone*>(zone);
        wall->RadialWidth = 0.25;
        wall->PrevToolDiameter = 12;
        wall->FullWidth = 1;
        for (double v : {60.0, 2.5, 0.25, 9.0, 12.0}) Put<double>(expected, v);
        Put<std::uint8_t>(expected, 1);
        break;
      }
      case mzDrill:
      case mzHelperDrill:
      case mzCenteringDrill:
        dynamic_cast<CDrillZone*>(zone)->Diameter = 4.2;
        Put<double>(expected, 4.2);
        // The second figure is not the zone's height, which was set to 2.5 above.
        Put<double>(expected, 0.0);
        break;
      case mzGroove:
        dynamic_cast<CGrooveZone*>(zone)->Depth = 1.5;
        for (double v : {60.0, 2.5, 1.5, 9.0}) Put<double>(expected, v);
        break;
      case mzThread:
        // Both figures stay zero although ZoneHeight was set: the thread's height is not part of
        // its record.
        Put<double>(expected, 0.0);
        Put<double>(expected, 0.0);
        break;
      case mzEdgeEffect:
        dynamic_cast<CEdgeEffectZone*>(zone)->Edge = kBottomEdgeEffect;
        Put<double>(expected, 60.0);
        // A single byte between two doubles: the record is packed, so the next field follows at
        // once.
        Put<std::uint8_t>(expected, kBottomEdgeEffect);
        Put<double>(expected, 9.0);
        break;
    }
  }
  TMemoryStream out;
  ops.SaveToStream(&out);
  const Bytes written = out.TakeBytes();
  EXPECT_EQ(written, expected);

  GivenOperations read;
  TMemoryStream in(written);
  read.LoadFromStream(&in);
  ASSERT_EQ(read.GetZoneCount(), 13);
  // Kinds were added in rising order, so position equals kind. The lines below rely on that when
  // they use a kind as the index.
  for (int i = 0; i < 13; ++i) EXPECT_EQ(read.GetZoneAt(i)->GetOperationKind(), i);
  EXPECT_EQ(dynamic_cast<CGrooveZone*>(read.GetZoneAt(mzGroove))->Depth, 1.5);
  EXPECT_EQ(dynamic_cast<CEdgeEffectZone*>(read.GetZoneAt(mzEdgeEffect))->Edge, kBottomEdgeEffect);
  EXPECT_EQ(dynamic_cast<CVerticalZone*>(read.GetZoneAt(mzOuterCorners))->PrevToolDiameter, 12.0);
  TMemoryStream again;
  read.SaveToStream(&again);
  // Saving what was read and comparing all bytes catches any stored field lost on loading that the
  // checks above do not name.
  EXPECT_EQ(again.TakeBytes(), written);
}

// Readiness depends on the other zones in the same operations, so the roughing is inserted too.
// The drill is held back until that roughing has a pass; the helper drill is ready from the start.
TEST_F(ZoneRecords, ADrillBehindUnsequencedRoughingWaitsAndAHelperDrillNever) {
  GivenOperations ops;
  CBaseTreatmentZone* roughing = ops.CreateZone(mzVolumeRemoval);
  ops.InsertZone(roughing, -1);
  CBaseTreatmentZone* drill = ops.CreateZone(mzDrill);
  ops.InsertZone(drill, -1);
  CBaseTreatmentZone* helper = ops.CreateZone(mzHelperDrill);
  ops.InsertZone(helper, -1);
  EXPECT_FALSE(drill->IsReadyToMachine());
  EXPECT_TRUE(helper->IsReadyToMachine());
  int pass = 0;
  roughing->SetPass(&pass);
  // Pass 0 already counts as sequenced, so zero must not be read as "no pass yet".
  EXPECT_TRUE(drill->IsReadyToMachine());
  // A wall's finishing state follows its full-width pass.
  CBaseTreatmentZone* wall = ops.CreateZone(mzOuterContour);
  EXPECT_TRUE(wall->IsFinishing());
  wall->SetFinishing(false);
  // The finishing state and FullWidth are one fact seen from two sides: turning finishing off sets
  // FullWidth to 1.
  EXPECT_EQ(dynamic_cast<CVerticalZone*>(wall)->FullWidth, 1);
  // This wall was never inserted into the operations, so the test has to delete it itself.
  delete wall;
}

}  // namespace
