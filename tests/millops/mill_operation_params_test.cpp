// The operation sets of mill lines: one zone list per machine entry of the mill, the zone store and
// its principal zone, the zone base (names, properties, layer texts, suggested diameters, lengths
// the planner set), the record against bytes laid out by hand, damaged records, the far-side
// set of a linked copy in the direct stream copy, and both sets in the line's own record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "drawing/component_stream.h"
#include "drawing/machine_params.h"
#include "foundation/exceptions.h"
#include "foundation/price_file_fixture.h"
#include "foundation/streams.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/support/mill_view.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

template <class T>
void Put(Bytes& bytes, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// A streamed component: "TPF0", the class name, no name, no properties, no children, the record.
Bytes Component(const std::string& name, const Bytes& record) {
  // The name length takes one byte, so a name has to stay within 255 characters. For
  // "CMillOperationParams" the byte is 20, and the record starts at offset 4 + 1 + 20 + 3 = 28.
  Bytes bytes{'T', 'P', 'F', '0', static_cast<std::uint8_t>(name.size())};
  for (char letter : name) bytes.push_back(static_cast<std::uint8_t>(letter));
  // The first zero is the length of an empty component name, the second ends the property list and
  // the third ends the list of children.
  bytes.insert(bytes.end(), {0, 0, 0});
  bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

// Operations whose machine entries the test gives.
class EntryOperations : public CMillOperationParams {
public:
  using CMillOperationParams::CMillOperationParams;
  // Reads a plain field, so changing Entries or Current in a test tells the set nothing. The set
  // finds out when it next asks, which is why the tests read the zones after each change.
  int GetMachineEntryCount() override { return Entries; }
  int GetCurrentEntryIndex() override { return Current; }
  int Entries = 0;
  int Current = 0;
};

// Makes a zone of the given kind and appends it, position -1 meaning the end of the current list.
// The kind has to be a known one, since CreateZone answers null for others. The returned pointer
// is for setting fields; the tests leave the zone to the set and do not delete it.
CBaseTreatmentZone* Add(CMillOperationParams& ops, std::uint8_t kind) {
  CBaseTreatmentZone* zone = ops.CreateZone(kind);
  ops.InsertZone(zone, -1);
  return zone;
}

// Walks one set through zero, three and then two machine entries. The zone count speaks for the
// list of the current entry, while the list count speaks for the whole set.
TEST(MillOperationStore, ListsFollowTheMillsMachineEntries) {
  EntryOperations ops;
  // No entries: still one list.
  EXPECT_EQ(ops.GetZoneCount(), 0);
  EXPECT_EQ(ops.GetListCount(), 1);
  Add(ops, mzDrill);
  EXPECT_EQ(ops.GetZoneCount(), 1);

  // Three entries: the next access makes three empty lists.
  ops.Entries = 3;
  // The drill added to the single list is not carried over: Current is still 0, yet the list it
  // selects is empty.
  EXPECT_EQ(ops.GetZoneCount(), 0);
  EXPECT_EQ(ops.GetListCount(), 3);
  ops.Current = 1;
  Add(ops, mzGroove);
  Add(ops, mzThread);
  EXPECT_EQ(ops.GetZoneCount(), 2);
  ops.Current = 2;
  EXPECT_EQ(ops.GetZoneCount(), 0);
  // An entry past the lists reads the first list.
  ops.Current = 7;
  // Lists 0 and 2 are empty and list 1 holds two zones, so a count of 0 shows that entry 7 did not
  // stay on the list used before.
  EXPECT_EQ(ops.GetZoneCount(), 0);
  ops.Current = 1;
  // Takes list 1 as the source for the others. List 0 was empty and now shows the groove and the
  // thread in the same order, each still belonging to this set.
  ops.CopyZonesToAllEntries(1);
  ops.Current = 0;
  ASSERT_EQ(ops.GetZoneCount(), 2);
  EXPECT_EQ(ops.GetZoneAt(1)->GetOperationKind(), mzThread);
  EXPECT_EQ(ops.GetZoneAt(1)->OperationParams, &ops);
  // The lists are numbered 0 to 2, so 3 is the first index with no list to copy from.
  EXPECT_ANY_THROW(ops.CopyZonesToAllEntries(3));

  // Another number of entries empties them all.
  ops.Entries = 2;
  EXPECT_EQ(ops.GetZoneCount(), 0);
  // The second list is checked as well, because it held the groove and the thread just before the
  // number of entries went from three to two.
  ops.Current = 1;
  EXPECT_EQ(ops.GetZoneCount(), 0);
  EXPECT_EQ(ops.GetListCount(), 2);
}

TEST(MillOperationStore, ZonesByIndexKindAndRemoval) {
  EntryOperations ops;
  Add(ops, mzOuterContour);
  CBaseTreatmentZone* drill = Add(ops, mzDrill);
  // With two zones, index 2 is just past the end and gives null, while a negative index throws.
  // GetZone hands its result back by value and has no null to return, so it throws for the same
  // index 2.
  EXPECT_EQ(ops.GetZoneAt(2), nullptr);
  EXPECT_ANY_THROW(ops.GetZoneAt(-1));
  EXPECT_ANY_THROW(ops.GetZone(2));
  EXPECT_EQ(ops.IndexOfZone(drill), 1);
  // Inserting at 0 returns the position taken and moves the others up: the groove is at 0, the
  // outer contour at 1 and the drill at 2, which is the index the next line expects.
  EXPECT_EQ(ops.InsertZone(ops.CreateZone(mzGroove), 0), 0);
  EXPECT_EQ(ops.IndexOfZoneKind(mzDrill), 2);
  EXPECT_EQ(ops.CreateZone(13), nullptr);
  EXPECT_TRUE(ops.RemoveZoneByKind(mzGroove));
  // The only groove went with the call before. A kind that is not there, like position 5 below, is
  // answered with false and not with an exception.
  EXPECT_FALSE(ops.RemoveZoneByKind(mzGroove));
  EXPECT_FALSE(ops.RemoveZoneAt(5));
  EXPECT_TRUE(ops.RemoveZone(drill));
  EXPECT_EQ(ops.GetZoneCount(), 1);
  // The zones as the mill reads them.
  const TMillZone read = ops.GetZone(0);
  EXPECT_EQ(read.Kind, mzOuterContour);
  EXPECT_EQ(read.ToolCode, kNoMillTool);
  EXPECT_EQ(read.ToolStatus, kMillNoToolOfSize);
}

// The choice goes by kind and not by list position. In the second case the inner contour stands
// last of four zones and is still chosen. Grooves, threads, plain surfaces, helper drills and
// centering drills do not count, so a list of just these has no principal zone.
TEST(MillOperationStore, ThePrincipalZoneIsDrillThenInnerOuterVolumeEdge) {
  struct Case {
    std::vector<std::uint8_t> Kinds;
    // An int and not the byte type of the kinds, so that -1 cannot coincide with a real kind.
    int Principal;  // -1: none
  };
  const Case cases[] = {
      {{mzOuterContour, mzDrill}, mzDrill},
      {{mzEdgeEffect, mzVolumeRemoval, mzOuterContour, mzInnerContour}, mzInnerContour},
      {{mzEdgeEffect, mzVolumeRemoval, mzOuterContour}, mzOuterContour},
      {{mzEdgeEffect, mzGroove, mzVolumeRemoval}, mzVolumeRemoval},
      {{mzGroove, mzEdgeEffect}, mzEdgeEffect},
      {{mzGroove, mzThread, mzPlainSurface, mzHelperDrill, mzCenteringDrill}, -1},
      {{}, -1},
  };
  for (const Case& c : cases) {
    EntryOperations ops;
    for (std::uint8_t kind : c.Kinds) Add(ops, kind);
    CBaseTreatmentZone* principal = ops.GetPrincipalZone();
    EXPECT_EQ(principal != nullptr ? principal->GetOperationKind() : -1, c.Principal) << c.Kinds.size();
  }
}

// Copies a set whose zone sits in the last of three lists, so copying the first list alone would
// fail. Both sets report the same entry count and current entry; a differing count would empty the
// lists at the next access.
TEST(MillOperationStore, AssignCopiesEveryListAndNullResets) {
  EntryOperations source;
  source.Entries = 3;
  source.Current = 2;
  CBaseTreatmentZone* drill = Add(source, mzDrill);
  dynamic_cast<CDrillZone*>(drill)->Diameter = 6.5;
  drill->Layer = 2;
  source.FMainKind = mzDrill;
  source.FMachined = true;
  EntryOperations copy;
  copy.Entries = 3;
  copy.Current = 2;
  copy.Assign(&source);
  EXPECT_EQ(copy.GetListCount(), 3);
  ASSERT_EQ(copy.GetZoneCount(), 1);
  EXPECT_EQ(dynamic_cast<CDrillZone*>(copy.GetZoneAt(0))->Diameter, 6.5);
  EXPECT_EQ(copy.GetZoneAt(0)->Layer, 2);
  // A copied zone has to point to the set it now lives in. Left pointing at the source, it would
  // look up its neighbours in the wrong lists.
  EXPECT_EQ(copy.GetZoneAt(0)->OperationParams, &copy);
  EXPECT_EQ(copy.FMainKind, mzDrill);
  EXPECT_TRUE(copy.FMachined);
  // Assigning null is a reset: it takes the zones and also returns the main kind and the machined
  // flag to their starting values.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.GetZoneCount(), 0);
  EXPECT_EQ(copy.FMainKind, kNoZoneKind);
  EXPECT_FALSE(copy.FMachined);
}

// ---------------------------------------------------------------- the zone base

TEST(TreatmentZoneBase, ANewZoneIsNoOperationWithThirteenProperties) {
  EntryOperations ops;
  CBaseTreatmentZone zone(&ops);
  EXPECT_EQ(zone.GetOperationKind(), kNoZoneKind);
  EXPECT_EQ(zone.GetName(), "None");
  EXPECT_EQ(zone.GetDescription(), "None");
  EXPECT_EQ(zone.GetPropertyCount(), 13);
  EXPECT_EQ(zone.GetPropertyName(0), "Volume");
  EXPECT_EQ(zone.GetPropertyName(12), "Radial cutting width");
  EXPECT_EQ(zone.GetPropertyCategory(1), kZoneTimingCategory);
  EXPECT_EQ(zone.GetPropertyCategory(3), kZoneMiscCategory);
  // The properties run from 0 to 12, so 13 is the first index outside. The texts come back empty
  // and the category is the one for none, without an exception.
  EXPECT_EQ(zone.GetPropertyName(13), "");
  EXPECT_EQ(zone.GetPropertyValue(13), "");
  EXPECT_EQ(zone.GetPropertyDescription(13), "");
  EXPECT_EQ(zone.GetPropertyCategory(13), kZoneNoCategory);
  EXPECT_EQ(zone.GetPropertyValue(11), "FALSE");
  EXPECT_EQ(zone.MaxToolDiameter, kNotLimited);
  // The lengths start at a marker value and not at a measured one. The measuring tests further
  // down rely on this: a length set beforehand is kept, and the rest are filled in on first
  // request.
  EXPECT_EQ(zone.ToolpathLength, kLengthNotMeasured);
  EXPECT_EQ(zone.WorkZLength, kLengthNotMeasured);
  EXPECT_EQ(zone.Tool.Code, kNoMillTool);
  EXPECT_EQ(zone.Tool.MountType, 'P');
  EXPECT_EQ(zone.NoCorrection, 1);
  EXPECT_EQ(zone.EnclosingTypes, std::vector<std::uint8_t>{0});
}

// Layer 0 leaves out the layer part, and LayerCount 0 leaves out just the "of" part. A comment
// follows in its own brackets. Each part brings its leading space, so the name is the kind's name
// with the text put straight behind it, as in "Drill (Layer 2 of 3)".
TEST(TreatmentZoneBase, LayerTextsAndKindNames) {
  struct Case {
    int Layer, LayerCount;
    const char* Comment;
    const char* Text;
  };
  const Case cases[] = {
      {0, 0, "", ""},
      {2, 0, "", " (Layer 2)"},
      {2, 3, "", " (Layer 2 of 3)"},
      {0, 0, "Helper drill", " (Helper drill)"},
      {1, 4, "Centering drill", " (Layer 1 of 4) (Centering drill)"},
  };
  EntryOperations ops;
  for (const Case& c : cases) {
    CDrillZone zone(&ops);
    zone.Layer = c.Layer;
    zone.LayerCount = c.LayerCount;
    zone.Comment = c.Comment;
    EXPECT_EQ(zone.GetLayerText(), c.Text);
    EXPECT_EQ(zone.GetName(), AnsiString("Drill") + c.Text);
  }
  CVolumeRemovalZone volume(&ops);
  EXPECT_EQ(volume.GetName(), "Volume roughing");
  // The finishing flag changes the name but not the kind, so code that has to tell roughing from
  // finishing needs the flag as well.
  volume.SetFinishing(true);
  EXPECT_EQ(volume.GetName(), "Horizontal finish");
  // An edge zone without a line has no shape: its edge alone names it.
  CEdgeEffectZone edge(&ops);
  edge.Edge = kBottomEdgeEffect;
  EXPECT_EQ(edge.GetName(), "Bottom ");
  EXPECT_EQ(edge.GetDescription(), "bottom edge");
}

// AddLevel returns whether the diameter was taken. 10.00005 lies 0.00005 from 10.0 and is refused
// as the same size; 10.0002 lies 0.0002 away and is added, which makes two.
TEST(TreatmentZoneBase, SuggestedDiametersAreDistinctWithinATenThousandth) {
  EntryOperations ops;
  CBaseTreatmentZone zone(&ops);
  EXPECT_TRUE(zone.AddLevel(10.0));
  EXPECT_FALSE(zone.AddLevel(10.00005));
  EXPECT_TRUE(zone.AddLevel(10.0002));
  EXPECT_EQ(zone.Levels->GetCount(), 2);
  zone.Reset();
  EXPECT_EQ(zone.Levels->GetCount(), 0);
}

TEST(TreatmentZoneBase, AssigningFromAnotherKindResetsAndFromTheSameKindCopies) {
  EntryOperations ops;
  CGrooveZone groove(&ops);
  groove.ZoneHeight = 4.0;
  groove.Depth = 2.0;
  CDrillZone drill(&ops);
  drill.Diameter = 5.0;
  drill.ZoneHeight = 9.0;
  drill.Assign(&groove);
  // The groove's height of 4.0 is not taken over even though both kinds have that field, and the
  // drill's own 9.0 is cleared too. Handing over a zone of another kind therefore loses the old
  // values.
  EXPECT_EQ(drill.ZoneHeight, 0.0);
  EXPECT_EQ(drill.Diameter, 0.0);
  CDrillZone other(&ops);
  other.Diameter = 7.0;
  other.ZoneHeight = 3.0;
  other.AddLevel(6.0);
  drill.Assign(&other);
  EXPECT_EQ(drill.Diameter, 7.0);
  EXPECT_EQ(drill.ZoneHeight, 3.0);
  EXPECT_EQ(drill.Levels->GetCount(), 1);
}

// The answer depends on the zones before the asked one, nearest first. A sequenced zone ends the
// search, so the unsequenced volume roughing behind a sequenced groove no longer counts. Volume
// roughing holds back a drill, while contour roughing holds back the finish of its own kind but
// not a drill. A helper drill goes ahead of volume roughing, and a centering drill must come
// before its drill.
TEST(TreatmentZoneBase, AZoneIsReadyWhenNoUnsequencedRoughingBeforeItStandsInTheWay) {
  struct Before {
    std::uint8_t Kind;
    bool Finishing;
    bool Sequenced;
  };
  struct Case {
    const char* What;
    std::vector<Before> Zones;  // the zones before the one asked, in list order
    std::uint8_t Kind;
    bool Finishing;
    bool Ready;
  };
  const Case cases[] = {
      {"first of its list", {}, mzDrill, false, true},
      {"drill behind volume roughing", {{mzVolumeRemoval, false, false}}, mzDrill, false, false},
      {"drill behind sequenced volume roughing", {{mzVolumeRemoval, false, true}}, mzDrill, false, true},
      {"outer finish behind outer roughing", {{mzOuterContour, false, false}}, mzOuterContour, true, false},
      {"drill behind outer roughing", {{mzOuterContour, false, false}}, mzDrill, false, true},
      {"inner finish behind inner roughing", {{mzInnerContour, false, false}}, mzInnerContour, true, false},
      {"behind a finishing volume", {{mzVolumeRemoval, true, false}}, mzGroove, false, true},
      {"behind grooves, threads and corners", {{mzGroove, false, false}, {mzThread, false, false}, {mzInnerCorners, false, false}}, mzDrill, false, true},
      {"a sequenced zone nearer than the roughing", {{mzVolumeRemoval, false, false}, {mzGroove, false, true}}, mzDrill, false, true},
      {"helper drill behind roughing", {{mzVolumeRemoval, false, false}}, mzHelperDrill, false, true},
      {"behind a centering drill", {{mzCenteringDrill, false, false}}, mzDrill, false, false},
  };
  // Its value stays 0 throughout, and a zone pointing to it still counts as sequenced. What
  // matters is that a pass is set, not which number it holds.
  int pass = 0;
  for (const Case& c : cases) {
    EntryOperations ops;
    for (const Before& b : c.Zones) {
      CBaseTreatmentZone* zone = Add(ops, b.Kind);
      zone->SetFinishing(b.Finishing);
      if (b.Sequenced) zone->SetPass(&pass);
    }
    // The asked zone has to be added last, because the rows describe what stands before it in the
    // list.
    CBaseTreatmentZone* asked = Add(ops, c.Kind);
    asked->SetFinishing(c.Finishing);
    EXPECT_EQ(asked->IsReadyToMachine(), c.Ready) << c.What;
  }
}

// A zone goes on with the previous tool when both tool codes are equal, or when it is a further
// layer, whatever the codes say. GetPreviousEndPoint answers two things: its result and end
// concern the zone before, and retract concerns the zone after.
TEST(TreatmentZoneBase, TheToolContinuesAcrossLayersAndEqualToolCodes) {
  EntryOperations ops;
  CBaseTreatmentZone* first = Add(ops, mzVolumeRemoval);
  CBaseTreatmentZone* second = Add(ops, mzInnerContour);
  CBaseTreatmentZone* third = Add(ops, mzDrill);
  first->Tool.Code = 3;
  second->Tool.Code = 3;
  third->Tool.Code = 9;
  first->EndPoint[0] = 4.0;
  first->EndPoint[1] = 5.0;
  EXPECT_FALSE(first->UsesPreviousTool());
  EXPECT_TRUE(second->UsesPreviousTool());
  EXPECT_FALSE(third->UsesPreviousTool());
  third->Layer = 2;
  EXPECT_TRUE(third->UsesPreviousTool()) << "every layer runs with one tool";
  // Starts as true so that the false expected after the first call can only have been written by
  // that call.
  bool retract = true;
  T2DPoint end{0, 0};
  EXPECT_FALSE(first->GetPreviousEndPoint(retract, end));
  EXPECT_FALSE(retract) << "the next zone goes on with the same tool";
  // The second zone starts where the first one ended, at (4, 5), because both use tool 3.
  ASSERT_TRUE(second->GetPreviousEndPoint(retract, end));
  EXPECT_EQ(end.x, 4.0);
  EXPECT_EQ(end.y, 5.0);
  // The drill's layer continues the contour's tool, whose end is not known yet.
  EXPECT_FALSE(third->GetPreviousEndPoint(retract, end));
  // No zone follows the drill, so nothing goes on with its tool and it has to retract.
  EXPECT_TRUE(retract);
}

// A volume zone that draws a plain rectangle as its toolpath.
class DrawnZone : public CVolumeRemovalZone {
public:
  explicit DrawnZone(CMillOperationParams* owner) : CVolumeRemovalZone(owner) {}
  // Removes the earlier drawing first, so that repeated builds do not pile up rectangles in the
  // view. It then records the group together with its container, which tells the zone what it drew
  // and where. Builds lets the test count how often measuring asked for a drawing.
  CGroup* BuildToolpath(CMachineDrawingContainer* container) override {
    DeleteToolpath();
    Toolpath = container->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{5, 5});
    ToolpathContainer = container;
    ++Builds;
    return Toolpath;
  }
  int Builds = 0;
};

class ZoneMeasureTest : public MillViewTest {
protected:
  // Swaps the shared measurer for one with fixed answers and keeps the old one, which the
  // destructor puts back for later tests. The four numbers differ, so a length landing in the
  // wrong field shows up: 6 is the XY slew, 7 the Z slew and 8 the Z work length.
  ZoneMeasureTest() {
    previous_ = SetZoneToolpathMeasurer([](CDrawingPrim*, TColorRef, TColorRef, double, double, double) {
      return TZoneToolpathLengths{5.0, 6.0, 7.0, 8.0};
    });
  }
  ~ZoneMeasureTest() override { SetZoneToolpathMeasurer(std::move(previous_)); }
  TZoneToolpathMeasurer previous_;
};

TEST_F(ZoneMeasureTest, LengthsThePlannerSetSurviveMeasuringAndTheBuiltToolpathGoes) {
  CGroup* line = Rect(0, 0, 20, 20, 10.0);
  auto* params = new CMillParams;
  line->ReplaceMachineParams(params, true);
  params->OwnerLine = line;
  auto* ops = new EntryOperations(params);
  params->OperationParams = ops;
  auto* zone = new DrawnZone(ops);
  ops->InsertZone(zone, -1);
  zone->SetToolpathLength(42.0);
  // Counted after the line itself is drawn and before measuring, so an equal count later means the
  // temporary rectangle has gone from the view.
  const int groups = view.GetGroupObjCount();

  // Asking for one length builds the toolpath and fills in the others too. The toolpath length
  // stays at the 42.0 set above and does not take the measurer's 5.0.
  EXPECT_EQ(zone->GetSlewXYLength(), 6.0);
  EXPECT_EQ(zone->Builds, 1);
  EXPECT_EQ(zone->ToolpathLength, 42.0);
  EXPECT_EQ(zone->SlewZLength, 7.0);
  EXPECT_EQ(zone->WorkZLength, 8.0);
  EXPECT_EQ(zone->Toolpath, nullptr);
  EXPECT_EQ(view.GetGroupObjCount(), groups);
  // Measured once: asking again builds nothing.
  EXPECT_EQ(zone->GetWorkZLength(), 8.0);
  EXPECT_EQ(zone->Builds, 1);
}

// The two circles share a centre, so the pocket lies inside the boss. The drill is alone in its
// own list; what holds it back is a zone in the boss's set. The drill's bottom is at 10 - 5 = 5,
// and the roughing starts at 20, above that, so the drill has to wait until the roughing has a
// pass.
TEST_F(ZoneMeasureTest, AZoneInsideABossWaitsForTheBossRoughingAboveItsBottom) {
  RegisterMillParamsClass();
  // Hangs mill parameters on the region and a set with its own entries on the parameters. The
  // links are needed in both directions: the zone reaches its line through the set's owner, and
  // other lines' sets are reached through the region.
  const auto line = [this](CDrawingPrim* region) {
    auto* params = new CMillParams;
    region->ReplaceMachineParams(params, true);
    params->OwnerLine = dynamic_cast<CMachineDrawingPrim*>(region);
    auto* ops = new EntryOperations(params);
    params->OperationParams = ops;
    return ops;
  };
  EntryOperations* boss = line(Circle(50, 50, 40, 20.0));
  EntryOperations* pocket = line(Circle(50, 50, 10, 5.0));
  CBaseTreatmentZone* roughing = Add(*boss, mzVolumeRemoval);
  roughing->TopZ = 20.0;
  roughing->ZoneHeight = 5.0;
  CBaseTreatmentZone* drill = Add(*pocket, mzDrill);
  drill->TopZ = 10.0;
  drill->ZoneHeight = 5.0;
  EXPECT_FALSE(drill->IsReadyToMachine());
  int pass = 0;
  roughing->SetPass(&pass);
  EXPECT_TRUE(drill->IsReadyToMachine());
  // Boss zones that all lie below the drill's bottom do not hold it back.
  roughing->SetPass(nullptr);
  roughing->TopZ = 4.0;
  EXPECT_TRUE(drill->IsReadyToMachine());
}

// ---------------------------------------------------------------- the record

class OperationRecordTest : public MillViewTest {
protected:
  // The classes have to be registered before a component is read, as the stream names them by
  // text. The installed maker is what lets CMillParams produce mill operation sets; the destructor
  // removes it so that it does not reach into other tests.
  OperationRecordTest() {
    RegisterMachineParamClasses();
    RegisterMillParamsClass();
    InstallMillOperationParams();
  }
  ~OperationRecordTest() override { RemoveMillOperationParams(); }
};

TEST_F(OperationRecordTest, ADrillAndAContourWriteTheirKindsAndRecords) {
  EntryOperations ops;
  auto* drill = dynamic_cast<CDrillZone*>(Add(ops, mzDrill));
  drill->Tool.Code = 17;
  drill->Diameter = 6.5;
  auto* contour = dynamic_cast<CInnerContourZone*>(Add(ops, mzInnerContour));
  contour->Tool.Code = 4;
  contour->ZonePerimeter = 80.0;
  contour->ZoneHeight = 12.0;
  contour->RadialWidth = 0.5;
  contour->MaxToolDiameter = 10.0;
  contour->PrevToolDiameter = 8.0;
  contour->FullWidth = 1;
  TMemoryStream out;
  ops.SaveToStream(&out);

  // The layout is the zone count, then for each zone its kind, its tool code and the fields of
  // that kind, with no lengths or separators between. A drill takes 24 bytes and a contour 49, so
  // the record is 4 + 24 + 49 = 77 bytes. The kinds are given as the numbers 5 and 2, so
  // renumbering the constants would fail here.
  Bytes expected;
  Put<std::int32_t>(expected, 2);
  Put<std::int32_t>(expected, 5);
  Put<std::int32_t>(expected, 17);
  Put<double>(expected, 6.5);
  Put<double>(expected, 0.0);
  Put<std::int32_t>(expected, 2);
  Put<std::int32_t>(expected, 4);
  for (double v : {80.0, 12.0, 0.5, 10.0, 8.0}) Put<double>(expected, v);
  Put<std::uint8_t>(expected, 1);
  const Bytes written = out.TakeBytes();
  EXPECT_EQ(written, expected);

  // Read back, the zones are the current list's.
  EntryOperations read;
  // The record does not say which machine entry it came from. Reading with entry 1 of 2 current
  // puts the zones into that list.
  read.Entries = 2;
  read.Current = 1;
  TMemoryStream in(written);
  read.LoadFromStream(&in);
  ASSERT_EQ(read.GetZoneCount(), 2);
  EXPECT_EQ(dynamic_cast<CDrillZone*>(read.GetZoneAt(0))->Diameter, 6.5);
  EXPECT_EQ(read.GetZoneAt(0)->Tool.Code, 17);
  EXPECT_EQ(dynamic_cast<CInnerContourZone*>(read.GetZoneAt(1))->PrevToolDiameter, 8.0);
  EXPECT_EQ(read.GetZoneAt(1)->OperationParams, &read);
}

// Each row spoils the count or the kind in front of a single drill's worth of bytes. A count of
// 1000 with a valid kind asks for far more than is there. The groove added beforehand has to
// remain the only zone, so zones from a half-read record must not reach the list.
TEST_F(OperationRecordTest, ADamagedRecordIsALoadErrorAndLeavesTheZonesAsTheyWere) {
  struct Case {
    const char* What;
    std::int32_t Count;
    std::int32_t Kind;
  };
  const Case cases[] = {
      {"unknown kind", 1, 13},
      {"negative kind", 1, -1},
      {"kind far out", 1, 77},
      {"count past the bytes", 1000, 5},
      {"negative count", -2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EntryOperations ops;
    Add(ops, mzGroove);
    Bytes bytes;
    Put<std::int32_t>(bytes, c.Count);
    Put<std::int32_t>(bytes, c.Kind);
    Put<std::int32_t>(bytes, 3);
    Put<double>(bytes, 1.0);
    Put<double>(bytes, 0.0);
    TMemoryStream in(bytes);
    EXPECT_THROW(ops.LoadFromStream(&in), EReadError);
    ASSERT_EQ(ops.GetZoneCount(), 1);
    EXPECT_EQ(ops.GetZoneAt(0)->GetOperationKind(), mzGroove);
  }
}

TEST_F(OperationRecordTest, ALinkedCopyWithoutItsOwnFarSideWritesAnEmptySet) {
  CGroup* line = Rect(0, 0, 20, 20, 10.0);
  auto* params = new CMillParams;
  line->ReplaceMachineParams(params, true);
  params->OwnerLine = line;
  // A copy of a line of the opposite view that is not there.
  line->CopySourceIdent = 4711;
  // The link names a source that cannot be found, and the answer is null. No new set is made for
  // the copy, since its far side belongs to the source.
  ASSERT_EQ(params->GetFarSideOperationParams(), nullptr);
  auto* own = dynamic_cast<CMillOperationParams*>(params->GetOperationParams());
  ASSERT_NE(own, nullptr);
  Add(*own, mzOuterContour);
  TMemoryStream out;
  params->SaveOperationParams(&out);

  CMillParams read;
  TMemoryStream in(out.TakeBytes());
  read.LoadOperationParams(&in);
  EXPECT_EQ(in.Remaining(), 0);
  auto* readOwn = dynamic_cast<CMillOperationParams*>(read.GetOperationParams());
  // Asks for the set these parameters hold themselves, without following a link to a source line.
  // That makes it possible to tell an empty set that was read from one that was not there.
  auto* readFar = dynamic_cast<CMillOperationParams*>(read.OwnFarSideOperationParams());
  ASSERT_NE(readOwn, nullptr);
  ASSERT_NE(readFar, nullptr);
  EXPECT_EQ(readOwn->GetZoneCount(), 1);
  EXPECT_EQ(readFar->GetZoneCount(), 0);
  EXPECT_EQ(readFar->OwnerParams, &read);
  // Ends the pretended link before the fixture takes the view down.
  line->CopySourceIdent = -1;
}

TEST_F(OperationRecordTest, TheStreamCopyLaidOutByHandReadsBothSetsAndWritesTheSameBytes) {
  // Both sets as components ("TPF0", class name, no name, no properties, no children, the
  // record) with the marker 1001 between them; the fuzzing seed of the same bytes.
  Bytes own;
  Put<std::int32_t>(own, 2);
  Put<std::int32_t>(own, 5);
  Put<std::int32_t>(own, 17);
  Put<double>(own, 6.5);
  Put<double>(own, 0.0);
  Put<std::int32_t>(own, 7);
  Put<std::int32_t>(own, 2);
  for (double v : {40.0, 3.0, 1.5, 4.0}) Put<double>(own, v);
  Bytes empty;
  Put<std::int32_t>(empty, 0);
  Bytes stream = Component("CMillOperationParams", own);
  Put<std::int32_t>(stream, 1001);
  const Bytes far = Component("CMillOperationParams", empty);
  stream.insert(stream.end(), far.begin(), far.end());

  std::string seed = price_test::ReadFile(TESS_SOURCE_DIR "/tests/fuzz/corpus/mill_line/seed-operation-sets");
  // Has to stop the test here, since the next line starts one past the beginning and an empty
  // string has no such position.
  ASSERT_FALSE(seed.empty());
  // The seed file carries one byte ahead of the stream, which is skipped; the rest has to match
  // byte for byte. A change to the record format therefore means renewing the seed as well.
  EXPECT_EQ(Bytes(seed.begin() + 1, seed.end()), stream);

  CMillParams params;
  TMemoryStream in(stream);
  params.LoadOperationParams(&in);
  EXPECT_EQ(in.Remaining(), 0);
  auto* read = dynamic_cast<CMillOperationParams*>(params.GetOperationParams());
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetZoneCount(), 2);
  EXPECT_EQ(dynamic_cast<CGrooveZone*>(read->GetZoneAt(1))->Depth, 1.5);
  EXPECT_EQ(dynamic_cast<CMillOperationParams*>(params.OwnFarSideOperationParams())->GetZoneCount(), 0);
  TMemoryStream out;
  params.SaveOperationParams(&out);
  EXPECT_EQ(out.TakeBytes(), stream);
}

TEST_F(OperationRecordTest, TheLinesOwnRecordCarriesItsZonesBehindTheEdgesAndReadsBackTheSame) {
  // The record a line streams with itself in the design: version 1010, the edges, then the
  // line's set (a drill and an outer contour) and the far-side set (a groove) as components with
  // the marker between them; laid out by hand and read by python3's struct.
  CMillParams params;
  params.FNearSide.NearEdgeShape = kNearEdgeChamfer;
  params.FNearSide.NearEdgeSize = 0.5;
  auto* own = dynamic_cast<CMillOperationParams*>(params.GetOperationParams());
  ASSERT_NE(own, nullptr);
  auto* drill = dynamic_cast<CDrillZone*>(Add(*own, mzDrill));
  drill->Tool.Code = 17;
  drill->Diameter = 6.5;
  auto* contour = dynamic_cast<COuterContourZone*>(Add(*own, mzOuterContour));
  contour->Tool.Code = 4;
  contour->ZonePerimeter = 80.0;
  contour->ZoneHeight = 12.0;
  contour->RadialWidth = 0.5;
  contour->MaxToolDiameter = 10.0;
  contour->PrevToolDiameter = 8.0;
  contour->FullWidth = 1;
  // These parameters are not a linked copy, so asking for the far side makes a set of their own,
  // which is then written behind the marker.
  auto* far = dynamic_cast<CMillOperationParams*>(params.GetFarSideOperationParams());
  ASSERT_NE(far, nullptr);
  auto* groove = dynamic_cast<CGrooveZone*>(Add(*far, mzGroove));
  groove->Tool.Code = 7;
  groove->ZonePerimeter = 40.0;
  groove->ZoneHeight = 3.0;
  groove->Depth = 1.5;
  groove->MaxToolDiameter = 4.0;

  Bytes record;
  Put<std::int32_t>(record, 1010);
  // Both sides have the same layout of 39 bytes. Just the near side's shape and size were set
  // above, so the other values are the defaults a new side writes, the angles being pi/2 and pi/4
  // in radians.
  for (int side = 0; side < 2; ++side) {
    Put<std::uint8_t>(record, side == 0 ? kNearEdgeChamfer : 0);
    Put<double>(record, side == 0 ? 0.5 : 0.0);
    Put<std::uint8_t>(record, 0);
    Put<double>(record, 0.0);
    Put<double>(record, std::numbers::pi / 2);
    Put<std::int32_t>(record, 0);
    Put<std::uint8_t>(record, 1);
    Put<double>(record, std::numbers::pi / 4);
  }
  Put<std::int32_t>(record, 0);
  Put<std::uint8_t>(record, 0);
  Bytes ownSet;
  Put<std::int32_t>(ownSet, 2);
  Put<std::int32_t>(ownSet, mzDrill);
  Put<std::int32_t>(ownSet, 17);
  Put<double>(ownSet, 6.5);
  Put<double>(ownSet, 0.0);
  Put<std::int32_t>(ownSet, mzOuterContour);
  Put<std::int32_t>(ownSet, 4);
  for (double v : {80.0, 12.0, 0.5, 10.0, 8.0}) Put<double>(ownSet, v);
  Put<std::uint8_t>(ownSet, 1);
  Bytes farSet;
  Put<std::int32_t>(farSet, 1);
  Put<std::int32_t>(farSet, mzGroove);
  Put<std::int32_t>(farSet, 7);
  for (double v : {40.0, 3.0, 1.5, 4.0}) Put<double>(farSet, v);
  // The four bytes are 1001 with the lowest byte first: 0xE9 + 3 * 256 = 233 + 768. They are
  // spelled out here so that the marker is checked without Put.
  for (const Bytes& part : {Component("CMillOperationParams", ownSet), Bytes{0xE9, 0x03, 0, 0},
                            Component("CMillOperationParams", farSet)})
    record.insert(record.end(), part.begin(), part.end());

  TMemoryStream out;
  WriteComponent(out, params);
  const Bytes written = out.TakeBytes();
  EXPECT_EQ(written, Component("CMillParams", record));

  price_test::TempFolder dir;
  const std::string file = dir.File("record.bin");
  // The script gets the bare record without the component header, so it starts reading at the
  // version number. It decodes the bytes apart from the C++ code, which catches a mistake shared
  // by the writer and the reader.
  price_test::WriteFile(file, std::string(record.begin(), record.end()));
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/mill/mill_params_check.py", file, answer), 0) << answer;
  EXPECT_NE(answer.find("\"operations\": [\"CMillOperationParams\", [[5, 17, 6.5, 0.0], "
                        "[3, 4, 80.0, 12.0, 0.5, 10.0, 8.0, 1]]]"),
            std::string::npos)
      << answer;
  EXPECT_NE(answer.find("\"far_operations\": [\"CMillOperationParams\", [[7, 7, 40.0, 3.0, 1.5, 4.0]]]"),
            std::string::npos)
      << answer;
  // Nothing left over shows that the script's idea of the layout covers the record to its last
  // byte.
  EXPECT_NE(answer.find("\"left\": 0, \"marker\": 1001"), std::string::npos) << answer;

  TMemoryStream in(written);
  std::unique_ptr<CMillParams> read = ReadComponentAs<CMillParams>(in);
  EXPECT_EQ(in.Remaining(), 0);
  auto* readOwn = dynamic_cast<CMillOperationParams*>(read->GetOperationParams());
  auto* readFar = dynamic_cast<CMillOperationParams*>(read->OwnFarSideOperationParams());
  ASSERT_NE(readOwn, nullptr);
  ASSERT_NE(readFar, nullptr);
  ASSERT_EQ(readOwn->GetZoneCount(), 2);
  EXPECT_EQ(dynamic_cast<CDrillZone*>(readOwn->GetZoneAt(0))->Diameter, 6.5);
  EXPECT_EQ(dynamic_cast<COuterContourZone*>(readOwn->GetZoneAt(1))->PrevToolDiameter, 8.0);
  EXPECT_EQ(readOwn->GetZoneAt(1)->OperationParams, readOwn);
  ASSERT_EQ(readFar->GetZoneCount(), 1);
  EXPECT_EQ(dynamic_cast<CGrooveZone*>(readFar->GetZoneAt(0))->Depth, 1.5);
  EXPECT_EQ(readFar->OwnerParams, read.get());
  // Writing what was read has to give the first bytes again, which also covers fields not compared
  // one by one above.
  TMemoryStream again;
  WriteComponent(again, *read);
  EXPECT_EQ(again.TakeBytes(), written);

  // Handed on through a plain stream (new lines' remembered settings, settings given to other
  // lines), the record is the shape only: the zones stay with the line they were planned for.
  CMillParams other;
  TMemoryStream plain;
  params.SaveToStream(&plain);
  // Writing leaves the position at the end, so the stream has to be rewound before the other
  // parameters can read it.
  plain.SetPosition(0);
  other.LoadFromStream(&plain);
  EXPECT_EQ(plain.Remaining(), 0);
  EXPECT_EQ(other.FNearSide.NearEdgeShape, kNearEdgeChamfer);
  EXPECT_EQ(MillOperationsOf(&other)->GetZoneCount(), 0);
}

TEST_F(OperationRecordTest, AStreamWithoutTheFarSideMarkerKeepsTheFarSideAndStepsBack) {
  CMillParams params;
  Add(*dynamic_cast<CMillOperationParams*>(params.GetFarSideOperationParams()), mzDrill);
  CMillParams writer;
  TMemoryStream out;
  WriteComponent(out, *writer.GetOperationParams());
  Bytes bytes = out.TakeBytes();
  // Stands where the marker 1001 would be. The reader takes the four bytes, sees another number
  // and goes back, so all 4 remain for whoever reads the stream next.
  Put<std::int32_t>(bytes, 77);
  TMemoryStream in(bytes);
  params.LoadOperationParams(&in);
  EXPECT_EQ(in.Remaining(), 4);
  // Without the marker the far side is not touched, so the drill added before loading is still
  // there.
  EXPECT_EQ(dynamic_cast<CMillOperationParams*>(params.GetFarSideOperationParams())->GetZoneCount(), 1);
}

TEST_F(OperationRecordTest, MillLineParametersMakeTheirOperationSetsThroughTheInstalledMaker) {
  CMillParams params;
  EXPECT_NE(dynamic_cast<CMillOperationParams*>(params.GetOperationParams()), nullptr);
  EXPECT_NE(dynamic_cast<CMillOperationParams*>(params.GetFarSideOperationParams()), nullptr);
  EXPECT_NE(MillOperationsOf(&params), nullptr);
  // Parameters created from here on no longer get mill operation sets. The maker is installed
  // again at the end, because the fixture's destructor expects to remove it.
  RemoveMillOperationParams();
  CMillParams plain;
  EXPECT_EQ(dynamic_cast<CMillOperationParams*>(plain.GetOperationParams()), nullptr);
  InstallMillOperationParams();
}

}  // namespace
