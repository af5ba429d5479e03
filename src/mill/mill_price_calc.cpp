/*
 * Prices a part cut on a mill: run time, job preparation, fixtures and face setup, part blanks,
 * tool orders and chip volume. The free functions hold the arithmetic, while the calculator's
 * methods gather inputs from the mill, the drawing views and the machine constants, and pass
 * results on as costs and optional information rows. BeginCalculation times the operation sequence
 * and stores the hours and tool moves that later steps read, so it has to run before them. The
 * tool census is shared between steps and rebuilt when the machine or quantity changes. Times are
 * carried in hours, so constants given in minutes or seconds are divided as they are read.
 */
#include "mill/mill_price_calc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "drawing/circular.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/mill_line_params.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/units.h"
#include "jobs/machine_facts.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "machines/part_facts.h"
#include "mill/cut_tool.h"
#include "mill/cut_tool_library.h"
#include "mill/mill.h"
#include "pricing/cost_components.h"
#include "pricing/info_collection.h"
#include "pricing/price_calc_params.h"

// Text of the EPriceCalculation that Sequence() throws, so it is worded for the person reading the
// failed price.
const char* const kNoMillSequenceText =
    "The mill has no operation sequence for this part: its machining cannot be timed on this machine.";

namespace {

constexpr double kMmPerInch = 25.4;
// Faces are numbered 0 to 5 and the number also serves as the view index. OppositeFace pairs them
// as 0-1, 2-3 and 4-5, and the six-element arrays below are indexed the same way.
constexpr int kFaces = 6;

// Gives null for a null view and for a view of another kind, so callers need a single check before
// they skip it.
CMachineDrawingContainer* AsMachineView(CDrawingContainer* view) {
  return dynamic_cast<CMachineDrawingContainer*>(view);
}

// Whether a view has regions of the type that operation planning gave treatment zones.
bool ViewHasMilledRegions(CMachineDrawingContainer& view, std::uint8_t type) {
  const int count = view.GetRegionCount(type);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = view.GetRegion(type, i);
    IMillRegionOperations* operations = region != nullptr ? MillOperationsOf(region->GetMachineParams()) : nullptr;
    // One region with a planned zone is enough; a type whose regions have no zones is left out of
    // view counts, height counts and drawing time.
    if (operations != nullptr && operations->GetZoneCount() > 0) return true;
  }
  return false;
}

// The circles, arcs and other primitives a region is made of.
TMillRegionDrawing DescribeRegion(CDrawingPrim* region) {
  TMillRegionDrawing drawing;
  const int count = region->GetItemsCount();
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* item = region->GetItem(i);
    // The circle test comes first, so an item that passed both casts would count as a circle. Only
    // the region's direct items are looked at.
    if (dynamic_cast<CCircle*>(item) != nullptr)
      ++drawing.Circles;
    else if (dynamic_cast<CArc*>(item) != nullptr)
      ++drawing.Arcs;
    else
      ++drawing.Others;
  }
  // A region without mill parameters keeps the default flags and groove count, and is then timed
  // by its primitives alone.
  if (IMillLineParams* params = MillParamsOf(region->GetMachineParams())) {
    drawing.ShapedTopEdge = params->GetTopEdgeKind() != kTopEdgeStraight;
    // The wall angle is in radians and pi/2 is an upright wall; the tolerance keeps rounding in
    // the stored angle from counting as a slant.
    drawing.SlantedWall = std::fabs(params->NearEdge().SideWallAngle - std::numbers::pi / 2) > 0.0001;
    drawing.Grooves = static_cast<int>(params->NearEdge().Grooves.size());
  }
  return drawing;
}

}  // namespace

// ---------------------------------------------------------------- planning

double MillSimulationTime(double runTime, double toolChangeTime, double minimum) {
  // A quarter of the run time left after tool changes, but not below the minimum. With 2.0 h of
  // run, 0.4 h of tool changes and a minimum of 0.1 h the result is 0.25 * 1.6 = 0.4 h; a run of
  // 0.3 h with 0.1 h of changes gives 0.05 h and is raised to 0.1 h.
  return std::max(0.25 * (runTime - toolChangeTime), minimum);
}

// Compares every height with those already kept, so the input needs no sorting. Heights within
// 1e-9 of a kept one are the same level: {5, 10, 5} gives 2, and an empty list gives 0.
int CountDistinctHeights(const std::vector<double>& heights) {
  std::vector<double> kept;
  for (double h : heights)
    if (std::none_of(kept.begin(), kept.end(), [h](double k) { return std::fabs(k - h) <= 1e-9; })) kept.push_back(h);
  return static_cast<int>(kept.size());
}

// Counts a tool once however many passes or faces use it, while Passes counts every pass.
// IntoHolder is capped by the holder: 14 different tools and a capacity of 10 give Tools 14 and
// IntoHolder 10. Preparation time is charged on the first number and tool installation on the
// second.
TMillToolCount CountMillTools(IMillOperationSequence& sequence, std::int32_t capacity) {
  TMillToolCount count;
  std::vector<std::int32_t> codes;
  for (std::uint8_t face = 0; face < kFaces; ++face) {
    const int passes = sequence.GetPassCount(face);
    for (int i = 0; i < passes; ++i) {
      const TMillPass pass = sequence.GetPass(face, i);
      ++count.Passes;
      ZASSERT_TEXT(pass.ToolCode >= 0, "Pass->ToolCode >= 0");
      if (std::find(codes.begin(), codes.end(), pass.ToolCode) == codes.end()) codes.push_back(pass.ToolCode);
    }
  }
  count.Tools = static_cast<std::int32_t>(codes.size());
  count.IntoHolder = std::min(count.Tools, capacity);
  return count;
}

// Seconds needed to draw one region. Two arcs and two lines take 5 * 2 + 10 * 2 = 30 s; a slanted
// wall and a shaped top edge add 15 s each, and every groove adds 120 s. A region without
// primitives costs only these additions.
double MillRegionDrawingSeconds(const TMillRegionDrawing& region) {
  const int primitives = region.Circles + region.Arcs + region.Others;
  double seconds = 0.0;
  // One circle, or four circles and nothing else, costs a flat 10 s. Three circles do not match
  // and cost 10 s each, 30 s in all.
  if ((primitives == 1 || primitives == 4) && region.Circles == primitives)
    seconds = 10.0;
  else
    seconds = 5.0 * region.Arcs + 10.0 * (region.Circles + region.Others);
  if (region.SlantedWall) seconds += 15.0;
  if (region.ShapedTopEdge) seconds += 15.0;
  seconds += 120.0 * region.Grooves;
  return seconds;
}

// Extra hours for arcs, from minutes per arc and per adjusted diameter. It applies when p58 is 0,
// or when p58 is 1 and p59 is 0; other combinations add nothing. Six rotary arcs at 5 minutes and
// three diameters at 2 minutes give 0.5 + 0.1 = 0.6 h.
double MillArcsExtraTime(std::int32_t p58, std::int32_t p59, int rotaryArcs, int adjustedDiameters,
                         double rotaryMinutes, double adjustedMinutes) {
  if (p58 != 0 && p58 != 1) return 0.0;
  if (p58 == 1 && p59 != 0) return 0.0;
  return rotaryArcs * rotaryMinutes / 60.0 + adjustedDiameters * adjustedMinutes / 60.0;
}

// ---------------------------------------------------------------- fixtures and part faces

TMillFaceLines ClassifyMillFaceLines(CMachineDrawingContainer& view, const std::vector<std::uint8_t>& types,
                                     CDrawingPrim* outer, const TMillRegionFilter& counted) {
  // The flags gather over all the given types, so one milled and one turned region on a face set
  // both. Flagged stays false when no counted region carries turned-line parameters, which tells
  // CalcFaceSetupTime that the lines cannot decide.
  TMillFaceLines lines;
  for (std::uint8_t type : types) {
    if (!ViewHasMilledRegions(view, type)) continue;
    const int count = view.GetRegionCount(type);
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* region = view.GetRegion(type, i);
      // Members of a group in a special state are priced with their group.
      if (region == nullptr || !counted(region) || region->GetGroupKind() != 0) continue;
      if (region == outer)
        if (IMillRegionOperations* operations = MillOperationsOf(region->GetMachineParams()))
          for (int z = 0; z < operations->GetZoneCount(); ++z) {
            const TMillZone zone = operations->GetZone(z);
            // Only the outer region is searched, and its first outer-contour zone decides; later
            // zones of that kind are not read.
            if (zone.Kind != mzOuterContour) continue;
            lines.OuterFromLayer = zone.HeightFromLayer;
            break;
          }
      if (auto* flag = dynamic_cast<ITurnedLineParams*>(region->GetMachineParams())) {
        lines.Flagged = true;
        (flag->IsTurned() ? lines.Turned : lines.Milled) = true;
      }
      if (lines.Milled && lines.Turned) return lines;
    }
  }
  return lines;
}

// With regionsOnly each region counts as one, otherwise it counts as the number of its items.
// Unlike ClassifyMillFaceLines, this takes in grouped regions and types that have no planned
// zones.
std::int32_t CountMillRegions(CMachineDrawingContainer& view, const std::vector<std::uint8_t>& types,
                              bool regionsOnly, const TMillRegionFilter& counted) {
  std::int32_t count = 0;
  for (std::uint8_t type : types) {
    const int regions = view.GetRegionCount(type);
    for (int k = 0; k < regions; ++k) {
      CDrawingPrim* region = view.GetRegion(type, k);
      if (region == nullptr || !counted(region)) continue;
      count += regionsOnly ? 1 : region->GetItemsCount();
    }
  }
  return count;
}

// Flipping the lowest bit swaps the faces of a pair: 0 and 1, 2 and 3, 4 and 5.
std::uint8_t OppositeFace(std::uint8_t face) { return static_cast<std::uint8_t>(face ^ 1u); }

// Each fixture is one setup unless it is carried over from the opposite face. Three fixtures with
// one reused from the opposite face give 2; a fixture reused from any other face still counts as a
// setup.
std::int32_t FaceFixtureSetups(std::uint8_t face, const std::vector<TFixtureType>& fixtures) {
  std::int32_t count = static_cast<std::int32_t>(fixtures.size());
  for (const TFixtureType& fixture : fixtures)
    if (fixture.Reused && fixture.ReusedFace == OppositeFace(face)) count = std::max(0, count - 1);
  return count;
}

// Sums fixtures by class over all six faces. A reused fixture is not created again, yet it still
// adds to Dual when it is dual-station.
TMillFixtureClassCounts CountFixtureClasses(IMillOperationSequence& sequence) {
  TMillFixtureClassCounts counts;
  std::vector<TFixtureType> fixtures;
  for (std::uint8_t face = 0; face < kFaces; ++face) {
    // The same vector serves all faces, so the totals rely on GetFixtures replacing its contents;
    // appended entries would be counted again on each later face.
    sequence.GetFixtures(face, fixtures);
    for (const TFixtureType& fixture : fixtures) {
      // The class is used as an array index below, so a value outside the known classes has to be
      // dropped first.
      if (fixture.Class >= kFixtureClassCount) continue;
      if (!fixture.Reused) ++counts.Created[fixture.Class];
      if (fixture.DualStation) ++counts.Dual[fixture.Class];
    }
  }
  return counts;
}

// Adds up the setup hours of the six faces into separate mill and lathe sums, then derives the
// first and the subsequent part from them. fix holds the hours per fixture class, lathe the hours
// per turned face, and review the hours added to each piece of a turned part. A face that is both
// milled and turned adds to both sums.
TMillFaceSetup CalcMillFaceSetup(const std::array<TMillFaceSetupInput, 6>& faces, const std::array<double, 6>& fix,
                                 double lathe, bool turnedPart, double review) {
  TMillFaceSetup setup;
  for (std::uint8_t f = 0; f < kFaces; ++f) {
    const TMillFaceSetupInput& face = faces[f];
    // The first fixture alone decides whether the face is treated as dual-station.
    const bool dual = !face.Fixtures.empty() && face.Fixtures.front().DualStation;
    std::int32_t fixtures = static_cast<std::int32_t>(face.Fixtures.size());
    double fixing = 0.0;
    bool holes = false;
    for (const TFixtureType& fixture : face.Fixtures) {
      // The time covers every fixture of a known class, reused ones included; only the count in
      // fixtures drops for those taken over from the opposite face.
      if (fixture.Class < kFixtureClassCount) fixing += fix[fixture.Class];
      if (fixture.Reused && fixture.ReusedFace == OppositeFace(f)) fixtures = std::max(0, fixtures - 1);
      if (fixture.Class == 1) holes = true;
    }
    // An outer contour whose height starts from a layer calls for one more setup, unless a class 1
    // fixture is already on the face.
    const bool extra = face.OuterFromLayer && !holes;
    // fixtures starts at the list size and only goes down, so a value above zero proves the list
    // is not empty and front() is valid. The extra setup is charged at the rate of that first
    // fixture.
    const double extraFix = extra && fixtures > 0 && face.Fixtures.front().Class < kFixtureClassCount
                                ? fix[face.Fixtures.front().Class]
                                : 0.0;
    if (face.Milled) {
      setup.MillSetups += fixtures + (extra ? 1 : 0);
      if (face.Turned) {
        ++setup.LatheFaces;
        setup.Lathe += lathe;
      }
      if (dual) {
        setup.DualUsed = true;
        if (face.MachiningTime + 1e-9 >= fixing) {
          setup.Mill += fixing + extraFix;
        } else {
          // One part is set up while the other is machined: only what the machining does not
          // cover is waited for.
          setup.Mill += fixing - face.MachiningTime;
          // The amount now depends on the machining time of the face, so the information row shows
          // "Variable" in place of one duration.
          setup.Fixed = false;
        }
      } else {
        setup.Mill += fixing + extraFix;
      }
    } else if (face.Turned) {
      ++setup.LatheFaces;
      setup.Lathe += lathe;
    }
  }
  // The first part carries one more class 0 fixing, but only if there is mill setup at all. With
  // fix[0] of 0.05 h and 0.15 h on the faces, the first part takes 0.20 h and each next one 0.15
  // h. This line assigns FirstPart, so the lathe and review additions have to follow it.
  setup.FirstPart = (std::fabs(setup.Mill) > 1e-9 ? fix[0] : 0.0) + setup.Mill;
  setup.SubsequentPart = setup.Mill;
  // The same rule for the lathe: one extra setup on the first part, and nothing when no face is
  // turned.
  setup.FirstPart += (std::fabs(setup.Lathe) > 1e-9 ? lathe : 0.0) + setup.Lathe;
  setup.SubsequentPart += setup.Lathe;
  // The review time goes to every piece of a turned part, whether or not a face was counted as a
  // lathe face.
  if (turnedPart) {
    setup.FirstPart += review;
    setup.SubsequentPart += review;
  }
  return setup;
}

// ---------------------------------------------------------------- part blanks

double MillFacingTime(double a, double b, double diameter, double feed) {
  // Passes run along the longer side, and their number is the shorter side over the cutter
  // diameter, rounded up. A 100 x 250 mm face with a 40 mm cutter needs 3 passes: 3 * 250 mm plus
  // 2 steps of 40 mm is 830 mm, or about 32.7 inches. At a feed of 10 inches a minute that is
  // about 3.27 minutes, returned as 0.054 h. Diameter and feed are divisors and must be above
  // zero.
  const double shortSide = std::min(a, b);
  const double longSide = std::max(a, b);
  int passes = static_cast<int>(std::ceil(shortSide / diameter));
  // A side of zero length would give no passes and a negative step-over path; one pass is the
  // least that is charged.
  if (passes <= 0) passes = 1;
  const double path = passes * longSide + diameter * (passes - 1);
  return path / kMmPerInch / feed / 60.0;
}

TMillBlankTime MillBlankTime(double l1, double l2, double l3, double diameter, double feed, double fix,
                             bool allSurfaces) {
  // Each facing time covers one side, so the total doubles it for the opposite side. The caller
  // passes the lengths largest first, which makes l1 by l2 the largest pair of faces, faced only
  // with allSurfaces. With 0.10, 0.05 and 0.03 h per side and 6 fixings of 0.02 h, the total is 2
  // * 0.18 + 0.12 = 0.48 h.
  TMillBlankTime time;
  time.FrontBack = MillFacingTime(l1, l3, diameter, feed);
  time.LeftRight = MillFacingTime(l2, l3, diameter, feed);
  if (allSurfaces) {
    time.TopBottom = MillFacingTime(l2, l1, diameter, feed);
    time.Fixings = 6;
  }
  time.Total = 2.0 * (time.TopBottom + time.FrontBack + time.LeftRight) + time.Fixings * fix;
  return time;
}

// Takes the first suitable tool in catalogue order, not the largest or the cheapest, so reordering
// the catalogue can change blank prices. The answer is a tool code, not an index, and -1 means
// that no tool fits.
std::int32_t FindFacingTool(const CCutToolLibrary& library) {
  const std::int32_t count = library.GetToolCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t code = library.GetToolCode(i);
    const ctCutToolParams tool = library.GetToolParams(code);
    // Only milling tools face a blank: never a drill, a centre drill or a tap.
    const auto type = static_cast<std::int8_t>(tool.ToolType);
    // The type was narrowed to a signed byte, so zero and values from 128 up, which turn negative,
    // are rejected by the first test.
    if (type < 1 || tool.ToolType == cttDrill || tool.ToolType == cttCenteringDrill || tool.ToolType == cttTap) continue;
    // Diameters in the tool records are in millimetres, so this asks for a cutter of at least 40
    // mm.
    if (tool.Diameter >= 40.0) return code;
  }
  return -1;
}

TMillFacing FindMillFacing(const CCutToolLibrary* library, std::int32_t machineID, std::int32_t materialCode,
                           double finish) {
  TMillFacing facing;
  // Without a library the result keeps its defaults. When no tool fits, only Tool is changed, to
  // -1, and the diameter and feed stay at their defaults.
  if (library == nullptr) return facing;
  facing.Tool = FindFacingTool(*library);
  if (facing.Tool < 0) return facing;
  facing.Diameter = library->GetToolParams(facing.Tool).Diameter;
  // The catalogue works in inches; only the feed is used.
  double speed = 1000.0;
  library->CalcSpeedFeedForFabricator(machineID, facing.Tool, materialCode, finish / kMmPerInch,
                                      facing.Diameter / kMmPerInch, true, facing.Feed, speed);
  return facing;
}

// ---------------------------------------------------------------- cutting tools

double MillToolWear(std::int32_t pieces, double cutSeconds, std::int32_t regrinds, double lifeSeconds) {
  // Share of tools used up by the whole quantity, where a tool reground n times has n + 1 lives.
  // 100 pieces at 36 s with 2 regrinds and a life of 1200 s give 3600 / 3600 = 1 tool. A tool
  // without a known life shows no wear, which also avoids dividing by zero.
  if (lifeSeconds <= 0.0) return 0.0;
  return pieces * cutSeconds / ((regrinds + 1) * lifeSeconds);
}

namespace {

bool IsPremounted(const TMillZone& zone, const CCutToolLibrary* library) {
  // The code is checked first because a zone may have no tool assigned; such a zone counts as not
  // premounted.
  if (library == nullptr || zone.ToolCode < 0) return false;
  return library->GetToolParams(zone.ToolCode).MountType == 'P';
}

// A code the catalogue does not know answers an empty record: no life, no surcharge.
bool KnownTool(const CCutToolLibrary* library, std::int32_t code) {
  if (library == nullptr) return false;
  for (std::int32_t i = 0; i < library->GetToolCount(); ++i)
    if (library->GetToolCode(i) == code) return true;
  return false;
}

}  // namespace

// Builds two views of the same passes: Tools has one entry per tool for the whole part, and Recent
// has one entry per tool on each face. A tool with two passes on face 0 and one on face 2 has a
// single Tools entry with uses of 2 and 1, and one Recent entry on each of those faces.
TMillToolCensus CollectMillTools(IMillOperationSequence& sequence, const CCutToolLibrary* library,
                                 std::int32_t pieces, std::int32_t regrinds) {
  TMillToolCensus census;
  for (std::uint8_t face = 0; face < kFaces; ++face) {
    const int passes = sequence.GetPassCount(face);
    if (passes <= 0) continue;
    // Faces without passes were skipped above, so this list holds the machined faces in rising
    // order, and its size is the machined face count.
    census.MachinedFaces.push_back(face);
    for (int i = 0; i < passes; ++i) {
      const TMillPass pass = sequence.GetPass(face, i);
      ZASSERT_TEXT(pass.ToolCode >= 0, "Pass->ToolCode >= 0");
      auto tool = std::find_if(census.Tools.begin(), census.Tools.end(),
                               [&](const TCuttingToolParams& t) { return t.Code == pass.ToolCode; });
      if (tool == census.Tools.end()) {
        TCuttingToolParams added;
        added.Code = pass.ToolCode;
        if (KnownTool(library, pass.ToolCode)) added.ToolType = library->GetToolType(pass.ToolCode);
        census.Tools.push_back(added);
        // push_back may move the vector's storage and invalidate old iterators, so the iterator is
        // taken again before the sums below use it.
        tool = census.Tools.end() - 1;
      }
      tool->CutLength += pass.CutLength;
      tool->CutTime += pass.Timing.Cutting;
      tool->RapidTime += pass.Timing.Rapid;
      tool->FaceToolChangeTimes[face] += pass.Timing.ToolChange;
      tool->FaceUses[face] += 1;

      std::vector<TRecentTool>& recent = census.Recent[face];
      auto used = std::find_if(recent.begin(), recent.end(), [&](const TRecentTool& t) { return t.ToolCode == pass.ToolCode; });
      // The premounted flag comes from the tool's first pass on this face; later passes only
      // lengthen the path.
      if (used == recent.end())
        recent.push_back({pass.ToolCode, IsPremounted(pass.Zone, library), pass.CutLength});
      else
        used->PathLength += pass.CutLength;
    }
  }
  for (TCuttingToolParams& tool : census.Tools) {
    // Wear needs the full cutting time of a tool, so it is worked out only after all faces have
    // been added up.
    const double life = KnownTool(library, tool.Code) ? library->GetToolParams(tool.Code).LifeDuration : 0.0;
    tool.Wear = MillToolWear(pieces, tool.CutTime, regrinds, life);
  }
  for (std::vector<TRecentTool>& recent : census.Recent)
    if (recent.size() > 1) SortRecentTools(recent);
  return census;
}

// Only catalogue tools with mount type 'S' have to be ordered. Their surcharges add up, but the
// wait is the lead time once, as the tools are awaited together: three tools at 20 each with a
// lead of 5 give a surcharge of 60 and a wait of 5.
TMillToolOrder MillToolOrder(const TMillToolCensus& census, const CCutToolLibrary* library, double lead) {
  TMillToolOrder order;
  for (const TCuttingToolParams& tool : census.Tools) {
    if (!KnownTool(library, tool.Code)) continue;
    const ctCutToolParams params = library->GetToolParams(tool.Code);
    if (params.MountType != 'S') continue;
    order.Surcharge += params.OrderSurcharge;
    if (order.Wait < lead) order.Wait = lead;
  }
  return order;
}

// ---------------------------------------------------------------- scrap

double MillRecycleVolume(const std::array<double, 3>& stockInches, double partVolume, double zoneVolumes) {
  // The stock arrives in inches and becomes cubic millimetres, so both volumes must be in cubic
  // millimetres too. A 2 x 2 x 1 inch blank is about 65548; less a part of 40000 it leaves about
  // 25548.
  const double stock = stockInches[0] * kMmPerInch * stockInches[1] * kMmPerInch * stockInches[2] * kMmPerInch;
  const double volume = stock - partVolume;
  // A stock that is empty or no larger than the part gives no usable difference, and the summed
  // zone volumes are returned instead.
  return volume > 0.0 ? volume : zoneVolumes;
}

// ---------------------------------------------------------------- the calculator

CMillPriceCalculator::CMillPriceCalculator(CMachineTool& machine)
    : CFabricationPriceCalculator(machine), FMill(dynamic_cast<CMill&>(machine)) {
  // The reference cast above throws std::bad_cast for a machine that is not a mill, so FMill is
  // bound from here on. The constant is in seconds and the mill is given hours.
  FMill.SetHandlingTime(FMachineTool.GetRealConstant("TimeToFixInFixture0") / 3600.0);
}

CMillPriceCalculator::~CMillPriceCalculator() = default;

IMillOperationSequence& CMillPriceCalculator::Sequence() {
  IMillOperationSequence* sequence = FMill.GetSequence();
  // A part the sequencer could not order (or a shop without a sequencer) is not an internal
  // error: the record's price fails and says why.
  if (sequence == nullptr) throw EPriceCalculation(kNoMillSequenceText);
  return *sequence;
}

// Prefers the library of the owner's mill of type 0 and falls back to this mill's own. The result
// can still be null, so users of it have to check, as KnownTool and FindMillFacing do.
CCutToolLibrary* CMillPriceCalculator::ShopToolLibrary() {
  if (auto* shopMill = dynamic_cast<CMill*>(FMachineTool.GetOwner().MachineToolByMTT(0)))
    if (shopMill->GetCutToolLibrary() != nullptr) return shopMill->GetCutToolLibrary();
  return FMill.GetCutToolLibrary();
}

// Lets a mill without a constant of its own borrow the shop mill's value, as for
// "ToolHolderCapacity" and "NumberOfRegrinds".
std::int32_t CMillPriceCalculator::IntConstantOrShop(const AnsiString& name) {
  try {
    return FMachineTool.GetIntConstant(name);
  } catch (const Exception&) {
    CMachineTool* shopMill = FMachineTool.GetOwner().MachineToolByMTT(0);
    // With no shop mill, or when this machine is the shop mill, asking again could not help, so
    // the first exception goes on to the caller.
    if (shopMill == nullptr || shopMill == &FMachineTool) throw;
    return shopMill->GetIntConstant(name);
  }
}

// Without a fabrication record or machine properties the mill keeps its present selection.
void CMillPriceCalculator::SelectBoundMachine() {
  if (ISingleFabRecord* record = GetSFR())
    if (IMachineProperties* properties = record->GetMachineProperties()) FMill.SelectMachineId(properties->GetMachID());
}

void CMillPriceCalculator::BeginCalculation() {
  CFabricationPriceCalculator::BeginCalculation();
  TMillSequenceTiming timing;
  try {
    IMillOperationSequence& sequence = Sequence();
    // The machine is selected before the timing so that the sequence is timed with the record's
    // machine in place.
    SelectBoundMachine();
    timing = sequence.CalculateTiming();
  } catch (...) {
    // The base class has already begun its calculation, so it is closed here before the error goes
    // on; otherwise a missing sequence would leave it open.
    EndCalculation();
    throw;
  }
  FWorkTime = timing.Work / 3600.0;
  FRapidTime = timing.Idle / 3600.0;
  FToolChangeTime = timing.ToolChange / 3600.0;
  FRunTime = timing.Total / 3600.0;
  FToolMoves = timing.Moves;
  // Arc time is added to both work and run time so that the total still contains all the work.
  // Rapid and tool-change times stay as the sequence gave them.
  const double arcs = CalcArcsExtraTime();
  FWorkTime += arcs;
  FRunTime += arcs;
}

// Repeats the tests of MillArcsExtraTime so that the arcs are counted and the two constants are
// read only when the result can be other than zero. Property 59 is read only when property 58 is
// 1.
double CMillPriceCalculator::CalcArcsExtraTime() {
  IMachineProperties& properties = BoundProperties();
  const std::int32_t p58 = properties.GetIntProperty(58, true);
  if (p58 != 0 && p58 != 1) return 0.0;
  const std::int32_t p59 = p58 == 1 ? properties.GetIntProperty(59, true) : 0;
  if (p58 == 1 && p59 != 0) return 0.0;
  const CMill::TArcCensus arcs = FMill.CountArcs();
  return MillArcsExtraTime(p58, p59, arcs.Rotary, arcs.AdjustedDiameters,
                           FMachineTool.GetRealConstant("ArcOnRotaryTableTime"),
                           FMachineTool.GetRealConstant("ArcByAdjustedToolTime"));
}

double CMillPriceCalculator::CalcPartRunTime(TRunTimeExtra& extra) {
  // Works on a copy, so whatever a handler does to the time leaves FRunTime unchanged. The caller
  // gets the run time in extra[0] and the tool-change time in extra[1], which the simulation
  // estimate subtracts.
  double time = FRunTime;
  if (OnRunTime) OnRunTime(time);
  extra[0] = time;
  extra[1] = FToolChangeTime;
  if (RunTimeInfoOn && RunTimeInfo != nullptr) RunTimeInfo->AddStaticText("Use Coor | Parameters for simulation", "", false);
  return time;
}

// Counts pairs of view and line type, so a view with planned regions of two types adds 2. Heights
// are compared only within such a pair: heights {5, 5, 10} on one view and {5} on another give 2
// views and 3 levels.
void CMillPriceCalculator::CountViewsAndZLevels(std::int32_t& views, std::int32_t& levels) {
  views = 0;
  levels = 0;
  for (std::int32_t v = 0; v < std::min<std::int32_t>(GetViewsCount(), kFaces); ++v) {
    CMachineDrawingContainer* view = AsMachineView(GetView(v));
    if (view == nullptr) continue;
    for (std::uint8_t type : FMill.GetMachineToolTypes()) {
      if (!ViewHasMilledRegions(*view, type)) continue;
      ++views;
      const int count = view->GetRegionCount(type);
      std::vector<double> heights;
      for (int i = 0; i < count; ++i) {
        CDrawingPrim* region = view->GetRegion(type, i);
        // Regions that are not counted add no height, although their view has already been counted
        // above.
        if (region == nullptr || !IsRegionCounted(region)) continue;
        heights.push_back(region->GetLineHeight());
      }
      levels += CountDistinctHeights(heights);
    }
  }
}

TMillToolCount CMillPriceCalculator::CountTools() {
  return CountMillTools(Sequence(), IntConstantOrShop("ToolHolderCapacity"));
}

// Adds the drawing seconds of every region in the planned line types. There is no IsRegionCounted
// test as in the level count, so regions left out there still cost drawing time here.
double CMillPriceCalculator::CalcDrawingPreparationTime() {
  double seconds = 0.0;
  for (std::int32_t v = 0; v < std::min<std::int32_t>(GetViewsCount(), kFaces); ++v) {
    CMachineDrawingContainer* view = AsMachineView(GetView(v));
    if (view == nullptr) continue;
    for (std::uint8_t type : FMill.GetMachineToolTypes()) {
      if (!ViewHasMilledRegions(*view, type)) continue;
      const int count = view->GetRegionCount(type);
      for (int i = 0; i < count; ++i) {
        CDrawingPrim* region = view->GetRegion(type, i);
        if (region == nullptr) continue;
        seconds += MillRegionDrawingSeconds(DescribeRegion(region));
      }
    }
  }
  return seconds / 3600.0;
}

// Adds the planning work to the job time, once per job and not per piece. With 2 views at 5
// minutes, 3 levels at 2 and 4 tools at 1 it is 20 minutes, plus the simulation and drawing times.
void CMillPriceCalculator::AfterPreparation(TMfgCost& cost) {
  std::int32_t views = 0, levels = 0;
  CountViewsAndZLevels(views, levels);
  const double perView = FMachineTool.GetRealConstant("TimeToMachThinkAboutView") / 60.0;
  const double perLevel = FMachineTool.GetRealConstant("TimeToMachThinkAboutZLevel") / 60.0;
  const double perTool = FMachineTool.GetRealConstant("TimeToMachThinkAboutTool") / 60.0;
  TRunTimeExtra extra{};
  const double run = CalcPartRunTime(extra);
  const double simulation =
      MillSimulationTime(run, extra[1], FMachineTool.GetRealConstant("MinTimeToSimualateCutting") / 60.0);
  const TMillToolCount tools = CountTools();
  const double drawing = CalcDrawingPreparationTime();
  cost.SetJobTime(cost.GetJobTime() + views * perView + levels * perLevel + simulation + tools.Tools * perTool +
                  drawing);
  // The rows only explain a time that is already in the cost, so the price is the same with or
  // without an information collection.
  if (CInfoCollection* info = Info()) {
    if (views > 0)
      info->AddRow(FormatNumber(views, 0, -1), "Consider view treatment", "(const) " + FormatDuration(perView),
                   FormatDuration(views * perView), "");
    if (levels > 0)
      info->AddRow(FormatNumber(levels, 0, -1), "Consider height treatment", "(const) " + FormatDuration(perLevel),
                   FormatDuration(levels * perLevel), "");
    if (tools.Tools > 0)
      info->AddRow(FormatNumber(tools.Tools, 0, -1), "Consider tool usage", "(const) " + FormatDuration(perTool),
                   FormatDuration(tools.Tools * perTool), "");
    info->AddParameterRow("Prepare part drawing", FormatDuration(drawing), "");
    info->AddParameterRow("Simulate cutting on computer", FormatDuration(simulation), "");
  }
}

void CMillPriceCalculator::CalcJobSetup(TMfgCost& cost) {
  CFabricationPriceCalculator::CalcJobSetup(cost);
  const double install = FMachineTool.GetRealConstant("TimeToInstallToolIntoHolder") / 60.0;
  const TMillToolCount tools = CountTools();
  // Only tools that fit the holder are installed ahead of the run, hence IntoHolder and not the
  // full tool count.
  cost.SetJobTime(cost.GetJobTime() + tools.IntoHolder * install);
  const TMillFixtureClassCounts counts = CountFixtureClasses(Sequence());
  const double setupEach = FMachineTool.GetRealConstant("TimeToSetupFixture") / 60.0;
  char key[32];
  std::int32_t setups = 0;
  double setupTime = 0.0;
  CInfoCollection* info = Info();
  for (int c = 0; c < kFixtureClassCount; ++c) {
    double create = 0.0;
    // The last fixture class has no creation constant, so the key is not built for it; its
    // creation time stays zero while its setup is still charged.
    if (c < kFixtureClassCount - 1) {
      std::snprintf(key, sizeof key, "TimeToCreateFixture%d", c);
      create = FMachineTool.GetRealConstant(key) / 60.0;
    }
    const double classSetup = setupEach + counts.Dual[c] * setupEach;
    cost.SetJobTime(cost.GetJobTime() + counts.Created[c] * create + counts.Created[c] * classSetup);
    if (counts.Created[c] != 0) {
      setups += counts.Created[c];
      setupTime += classSetup;
      if (info != nullptr) {
        info->AddRow(FormatNumber(counts.Created[c], 0, -1),
                     "SETUP: Create fixture: " + FixtureClassDescription(static_cast<std::uint8_t>(c)),
                     FormatDuration(create), FormatDuration(counts.Created[c] * create), "");
        AnsiString hint = "The production time also includes design and drawing of the fixtures. ";
        if (FMill.NeedsClampingSurcharge())
          hint += "This is a thin-sheet part, so special fixture design rules are used. ";
        info->SetRowHint(hint);
      }
    }
  }
  if (info != nullptr) {
    if (tools.IntoHolder > 0)
      info->AddRow(FormatNumber(tools.IntoHolder, 0, -1), "SETUP: Install tools into tool holder",
                   "(const) " + FormatDuration(install), FormatDuration(tools.IntoHolder * install), "");
    if (setups > 0)
      info->AddRow(FormatNumber(setups, 0, -1), "SETUP: Workholding fixture setup", FormatDuration(setupTime / setups),
                   FormatDuration(setupTime), "");
  }
}

void CMillPriceCalculator::CalcPartTime(TMfgCost& cost) {
  // Part fixing is charged face by face in CalcFaceSetupTime, so the mill's handling time is held
  // at zero while the base class works; otherwise it could be charged twice. The saved value goes
  // back on both the normal and the failing path, because the mill object outlives this call.
  const double handling = FMill.GetHandlingTime();
  FMill.SetHandlingTime(0.0);
  try {
    CFabricationPriceCalculator::CalcPartTime(cost);
  } catch (...) {
    FMill.SetHandlingTime(handling);
    throw;
  }
  FMill.SetHandlingTime(handling);
  CalcFaceSetupTime(cost);
  CalcKeypadEntryTime(cost);
}

// Applies only when property 58 is 1. The moves come from BeginCalculation and are keyed in for
// every piece, first and subsequent alike: 120 moves at 3 s are 360 s, or 0.1 h a piece.
void CMillPriceCalculator::CalcKeypadEntryTime(TMfgCost& cost) {
  if (BoundProperties().GetIntProperty(58, true) != 1) return;
  const double keypad = FToolMoves * FMachineTool.GetRealConstant("PrimitiveKeyEntryTime") / 3600.0;
  cost.SetFirstPartTime(cost.GetFirstPartTime() + keypad);
  cost.SetSubsequentPartTime(cost.GetSubsequentPartTime() + keypad);
  if (CInfoCollection* info = Info(); info != nullptr && keypad > 1e-9)
    info->AddRow(FormatNumber(GetQuantity(), 0, -1), "Enter tool moves on keypad",
                 "(const) " + FormatDuration(keypad), "", "");
}

// A face without a machine view gives an empty result, so CalcFaceSetupTime can ask for all six
// faces whatever the drawing holds.
TMillFaceLines CMillPriceCalculator::ClassifyFaceLines(std::uint8_t face) {
  if (face >= GetViewsCount()) return {};
  CMachineDrawingContainer* view = AsMachineView(GetView(face));
  if (view == nullptr) return {};
  const std::vector<std::uint8_t>& types = FMill.GetMachineToolTypes();
  return ClassifyMillFaceLines(*view, types, FindPartOuterRegion(*view, types),
                               [this](CDrawingPrim* region) { return IsRegionCounted(region); });
}

std::int32_t CMillPriceCalculator::GetPrimitivesCount(bool regionsOnly) {
  // Over every line type the mill machines, not only its own.
  std::int32_t count = 0;
  // Goes over all the views, without the limit of six that the time calculations use.
  for (std::int32_t v = 0; v < GetViewsCount(); ++v)
    if (CMachineDrawingContainer* view = AsMachineView(GetView(v)))
      count += CountMillRegions(*view, FMill.GetMachineToolTypes(), regionsOnly,
                                [this](CDrawingPrim* region) { return IsRegionCounted(region); });
  return count;
}

// Returns the hours of one face. toolChange may be null; otherwise the tool-change hours are added
// to what it already holds, so the caller must set it to a start value.
double CMillPriceCalculator::GetFaceMachiningTime(std::uint8_t face, double* toolChange) {
  IMillOperationSequence& sequence = Sequence();
  double time = 0.0;
  const int passes = sequence.GetPassCount(face);
  for (int i = 0; i < passes; ++i) {
    const TMillPass pass = sequence.GetPass(face, i);
    time += pass.Timing.Total / 3600.0;
    if (toolChange != nullptr) *toolChange += pass.Timing.ToolChange / 3600.0;
  }
  return time;
}

// Collects the lines, fixtures and machining time of each face, lets CalcMillFaceSetup do the
// sums, and adds the result to the first and subsequent part times. Fixing constants are in
// seconds, the two lathe constants in minutes.
void CMillPriceCalculator::CalcFaceSetupTime(TMfgCost& cost) {
  IMillOperationSequence& sequence = Sequence();
  std::array<double, 6> fix{};
  char key[32];
  for (int c = 0; c < kFixtureClassCount; ++c) {
    std::snprintf(key, sizeof key, "TimeToFixInFixture%d", c);
    fix[c] = FMachineTool.GetRealConstant(key) / 3600.0;
  }
  const double lathe = FMachineTool.GetRealConstant("LatheMachinePartSetupTime") / 60.0;
  const double review = FMachineTool.GetRealConstant("LatheMachinePartReviewTime") / 60.0;
  const bool turned = FMill.IsTurned();
  const bool milled = FMill.IsMilled();
  std::array<TMillFaceLines, 6> lines;
  bool byLines = false;
  for (std::uint8_t f = 0; f < kFaces; ++f) {
    lines[f] = ClassifyFaceLines(f);
    // One flagged region on any face makes the lines decide for all faces. That is known only
    // after every face has been looked at, so the inputs are filled in a second loop.
    byLines = byLines || lines[f].Flagged;
  }
  std::array<TMillFaceSetupInput, 6> faces;
  for (std::uint8_t f = 0; f < kFaces; ++f) {
    TMillFaceSetupInput& face = faces[f];
    sequence.GetFixtures(f, face.Fixtures);
    if (byLines) {
      face.Milled = lines[f].Milled;
      face.Turned = lines[f].Turned;
    } else {
      // Lines that carry no turned flag: the sequence orders the milled work of a face, and a
      // turned part is held in the lathe jaws by the face it is turned from.
      face.Milled = milled && sequence.GetPassCount(f) > 0;
      face.Turned = turned && f == 0;
    }
    face.OuterFromLayer = lines[f].OuterFromLayer;
    // Machining time is used only for milled faces, where CalcMillFaceSetup weighs it against
    // dual-station fixing.
    if (face.Milled) face.MachiningTime = GetFaceMachiningTime(f);
  }
  const TMillFaceSetup setup = CalcMillFaceSetup(faces, fix, lathe, turned, review);
  cost.SetFirstPartTime(cost.GetFirstPartTime() + setup.FirstPart);
  cost.SetSubsequentPartTime(cost.GetSubsequentPartTime() + setup.SubsequentPart);
  // Every piece made is fixed face by face, the test pieces too.
  const std::int32_t q = GetQuantity();
  if (CInfoCollection* info = Info()) {
    if (setup.FirstPart > 1e-9 && milled) {
      // The added 1 is the extra class 0 fixing of the first part, matched by fix[0] in the
      // amount. Three setups and 10 pieces read 31 (3 x 10) + 1.
      const AnsiString quantity = FormatNumber(setup.MillSetups * q + 1, 0, -1) + " (" +
                                  std::to_string(setup.MillSetups) + " x " + FormatNumber(q, 0, -1) + ") + 1";
      const AnsiString amount = FormatDuration(q * setup.Mill + fix[0]);
      if (setup.Fixed) {
        info->AddRow(quantity, "Part faces setup/remove time on mill", "total " + FormatDuration(setup.Mill), amount,
                     "");
      } else {
        info->AddRow(quantity,
                     AnsiString("Part faces setup/remove time on mill") +
                         (setup.DualUsed ? " (Dual-station fixture used)." : ""),
                     "Variable", amount, "");
        if (setup.DualUsed)
          info->SetRowHint("Dual station fixture allows to setup/remove one part while another part being machined.");
      }
    }
    if (turned) {
      // The lathe row follows the same pattern: the added 1 stands for the extra first setup,
      // matched by the single lathe time in the amount.
      const AnsiString quantity = FormatNumber(setup.LatheFaces * q + 1, 0, -1) + " (" +
                                  std::to_string(setup.LatheFaces) + " x " + FormatNumber(q, 0, -1) + ") + 1";
      info->AddRow(quantity, "Part faces setup/remove time on lathe", "(const) " + FormatDuration(lathe),
                   FormatDuration(q * setup.Lathe + lathe), "");
      info->AddRow("", "Check dimensions during machining on lathe", "(const) " + FormatDuration(review), "", "");
    }
  }
  ISingleFabRecord* record = GetSFR();
  ZASSERT_TEXT(record != nullptr, "FSFR != NULL");
}

// Returns the number of setups and puts the number of fixtures to make into toCreate. For a milled
// part, a fixture reused from the opposite face is in neither number, while one reused from
// another face counts only as a setup.
std::int32_t CMillPriceCalculator::GetFixtureSetupsCount(std::int32_t& toCreate) {
  toCreate = 0;
  if (!FMill.IsMilled()) {
    // A part that is not milled needs one setup, and a second if view 1 has planned regions of the
    // first line type. front() requires the mill to have at least one type. No fixtures are made,
    // so toCreate stays zero.
    std::int32_t result = 1;
    if (GetViewsCount() > 1)
      if (CMachineDrawingContainer* bottom = AsMachineView(GetView(1)))
        if (ViewHasMilledRegions(*bottom, FMill.GetMachineToolTypes().front())) ++result;
    return result;
  }
  IMillOperationSequence& sequence = Sequence();
  std::int32_t result = 0;
  std::vector<TFixtureType> fixtures;
  for (std::uint8_t f = 0; f < kFaces; ++f) {
    sequence.GetFixtures(f, fixtures);
    result += FaceFixtureSetups(f, fixtures);
  }
  const TMillFixtureClassCounts counts = CountFixtureClasses(sequence);
  for (std::int32_t created : counts.Created) toCreate += created;
  return result;
}

std::vector<AnsiString> CMillPriceCalculator::GetRecommendedFixtures() { return Sequence().GetRecommendedFixtures(); }

void CMillPriceCalculator::GetInspectedObjects(std::vector<TInspectedObject>& objects) {
  CFabricationPriceCalculator::GetInspectedObjects(objects);
  const std::int32_t regions = GetPrimitivesCount(true);
  // Each counted region is one dimension to inspect, at property 24 seconds each. Without regions
  // no entry is added, so the list shows no empty line.
  if (regions > 0) {
    TInspectedObject dimensions;
    dimensions.Caption = "dimensions";
    dimensions.Count = regions;
    dimensions.HoursEach = Property(24) / 3600.0;
    objects.push_back(dimensions);
  }
}

// Prices squaring up the blank: finds a facing cutter and its feed, times the sides, and
// multiplies by the hourly rates and the quantity.
TMfgCost CMillPriceCalculator::CalcPartBlanksCost() {
  // A blank for every piece made, test pieces included, as every other component of the record.
  const std::int32_t q = GetQuantity();
  TMfgCost cost(q);
  const CCutToolLibrary* library = ShopToolLibrary();
  const double fix = FMachineTool.GetRealConstant("TimeToFixInFixture0") / 3600.0;
  const double ratio = FMachineTool.GetRealConstant("PartBlankCostRatio");
  const TRawMaterial* material = FMachineTool.GetRawMaterial();
  const TMillFacing facing =
      FindMillFacing(library, BoundProperties().GetMachID(), material != nullptr ? material->Code : -1,
                     FMachineTool.GetRealConstant("PartBlankFinishThickness"));
  const double diameter = facing.Diameter;
  const double feed = facing.Feed;
  double width = 0.0, length = 0.0;
  FMill.GetPlanSize(width, length);
  std::array<double, 3> sizes{length, width, FMill.GetPartHeight()};
  // MillBlankTime expects the sizes largest first; in another order the pairs of sides would be
  // mixed up and the wrong pair left out when not all surfaces are machined.
  std::sort(sizes.begin(), sizes.end(), std::greater<double>());
  const bool all = FMill.MachinesAllSurfacesOfView(0);
  const TMillBlankTime time = MillBlankTime(sizes[0], sizes[1], sizes[2], diameter, feed, fix, all);
  const double rate = Property(19) * ratio;
  // Property 16 is an optional extra hourly rate, and a missing value counts as zero.
  const double extra = BoundProperties().IsPropertyMissing(16) ? 0.0 : Property(16, false);
  // Both hourly rates apply to the same time: 0.5 h at 40 plus 10 an hour is 25 a piece. For 20
  // pieces the cost is 500, stored as a job cost although it grows with the quantity.
  const double perPiece = time.Total * rate + time.Total * extra;
  cost.SetJobCost(q * perPiece);
  if (CInfoCollection* info = Info()) {
    info->AddReservedNode("Part blanks preparation");
    info->BeginGrid(4, true, false);
    if (all)
      info->AddRow("2", "Top/bottom view time", FormatDuration(time.TopBottom), FormatDuration(2 * time.TopBottom), "");
    info->AddRow("2", "Front/back view time", FormatDuration(time.FrontBack), FormatDuration(2 * time.FrontBack), "");
    info->AddRow("2", "Left/right view time", FormatDuration(time.LeftRight), FormatDuration(2 * time.LeftRight), "");
    info->AddRow(FormatNumber(time.Fixings, 0, -1), "Fix part in fixture", "(const) " + FormatDuration(fix),
                 FormatDuration(time.Fixings * fix), "");
    info->AddColumnsRow(FormatNumber(q, 0, -1), "Total", FormatMoney(cost.GetJobCost(), 2), FormatDuration(time.Total),
                        FormatMoney(rate + extra, 2) + "/hr");
    info->FillReservedAmount(FormatMoney(cost.GetJobCost(), 2));
    info->AppendToNodeCaption(FormatMoney(cost.GetJobCost(), 2));
    info->CloseNode();
  }
  return cost;
}

void CMillPriceCalculator::PreparePart() {
  // The machine is selected before the tests and the pricing, since both ask the mill and the
  // facing feed is looked up by machine.
  SelectBoundMachine();
  if (!FMill.IsMilled() || !FMill.UsesPartBlankFinish(-1) || Mode == cmNoMachineSteps) return;
  if (Mode == cmPreliminary) {
    // A preliminary price has no blank component, so one left from an earlier full calculation is
    // removed.
    PriceComponents().DeleteComponent(kPartBlanksComponentId);
    return;
  }
  const TMfgCost cost = CalcPartBlanksCost();
  if (ParamsCacheOn) GetParams().Cost.SetJobCost(GetParams().Cost.GetJobCost() + cost.GetJobCost());
  TPriceComponent* component = PriceComponents().SetComponent(kPartBlanksComponentId, cost);
  component->Caption = "Part blanks preparation";
}

void CMillPriceCalculator::CollectUsedTools() {
  std::int32_t regrinds = 0;
  regrinds = IntConstantOrShop("NumberOfRegrinds");
  FCensus = std::make_unique<TMillToolCensus>(
      CollectMillTools(Sequence(), ShopToolLibrary(), GetQuantity(), regrinds));
  FMachinedFacesCount = static_cast<std::int32_t>(FCensus->MachinedFaces.size());
  // The machine and quantity are stored with the census as its key; CurrentCensus compares them to
  // tell whether it still holds.
  FCensusMachineId = FMill.GetMachineId();
  FCensusQuantity = GetQuantity();
}

const TMillToolCensus& CMillPriceCalculator::CurrentCensus() {
  // Wear grows with the quantity, so a new quantity makes the census stale just as a new machine
  // does. The returned reference lasts only until the census is collected again or dropped by
  // BeginParamsCache.
  if (FCensus == nullptr || FCensusMachineId != FMill.GetMachineId() || FCensusQuantity != GetQuantity())
    CollectUsedTools();
  return *FCensus;
}

std::int32_t CMillPriceCalculator::GetViewsWithLinesCount() {
  // Asked outside a price (the fabricator's information) before the mill has a sequence: the
  // last census answers.
  if (FMill.GetSequence() == nullptr) return FMachinedFacesCount;
  return static_cast<std::int32_t>(CurrentCensus().MachinedFaces.size());
}

// Prices the tools that must be ordered and files the wait for them. The job cost is the order
// surcharge alone; the wear figures in the census do not enter it.
TMfgCost CMillPriceCalculator::CalcCuttingToolsCost() {
  const TMillToolCensus& census = CurrentCensus();
  double lead = 0.0;
  // The lead time comes from the shop mill's record when it has machine properties, and from this
  // machine's own property 37 otherwise.
  CMachineTool* shopMill = FMachineTool.GetOwner().MachineToolByMTT(0);
  ISingleFabRecord* shopRecord = shopMill != nullptr ? shopMill->GetSFR() : nullptr;
  if (shopRecord != nullptr && shopRecord->GetMachineProperties() != nullptr)
    lead = shopRecord->GetMachineProperties()->GetFloatProperty(37, true);
  else
    lead = Property(37);
  const TMillToolOrder order = MillToolOrder(census, ShopToolLibrary(), lead);
  // The cached parameters keep the lead-time component as filed (an empty record without one).
  GetParams().TimeComponent = TTimeComponent();
  if (order.Wait > 0.0) {
    AddTimeComponent(kGetCuttingToolsTimeId, "Get cutting tools", order.Wait, "", "A");
    // Copies the last component in the list, which relies on AddTimeComponent putting the new one
    // at the end.
    GetParams().TimeComponent = *FTimeComponentsManager->GetComponentByIndex(FTimeComponentsManager->GetCount() - 1);
  }
  if (CInfoCollection* info = Info(); info != nullptr && order.Surcharge > 0.0)
    info->AddParameterRow("Cutting tools order surcharge", FormatMoney(order.Surcharge, 2), "");
  TMfgCost cost(GetQuantity());
  cost.SetJobCost(order.Surcharge);
  return cost;
}

void CMillPriceCalculator::AfterRun() {
  CFabricationPriceCalculator::AfterRun();
  if (Mode == cmNoMachineSteps) return;
  // A preliminary price drops the tool component, so no amount from an earlier full calculation
  // stays in the total.
  if (Mode == cmPreliminary) {
    PriceComponents().DeleteComponent(kCuttingToolsComponentId);
    return;
  }
  const TMfgCost cost = CalcCuttingToolsCost();
  // The cost is cached before the component is set, and CostValid marks the cached value as
  // filled.
  if (ParamsCacheOn) {
    GetParams().Cost = cost;
    GetParams().CostValid = true;
  }
  TPriceComponent* component = PriceComponents().SetComponent(kCuttingToolsComponentId, cost);
  component->Caption = "Cutting tools wear";
}

void CMillPriceCalculator::BeginParamsCache() {
  CFabricationPriceCalculator::BeginParamsCache();
  // A negative volume marks it as not yet worked out, so GetRecycleVolume computes it again, and
  // the dropped census is collected afresh on its next use.
  FRecycleVolume = -1.0;
  FCensus.reset();
}

double CMillPriceCalculator::GetRecycleVolume() {
  // Only a positive volume is reused; a result of zero is worked out again on each call.
  if (FRecycleVolume > 0.0) return FRecycleVolume;
  std::array<double, 3> stock{};
  double partVolume = 0.0;
  try {
    // The chips are the blank the material line charges for, less the part.
    const TMillBlank blank = FMill.GetPartBlank();
    // MillRecycleVolume takes the stock in inches, so the blank is converted here and back to
    // millimetres there.
    stock = {MmToInch(blank.X), MmToInch(blank.Y), MmToInch(blank.Z)};
    // Without a job the part volume stays zero, and the whole blank counts as chips.
    if (FJob != nullptr)
      for (const TPartProperties* piece : FJob->GetPieceRecords()) partVolume += piece->Volume;
  } catch (const Exception&) {
    // Our own failures only: the zone volumes stand in for the stock.
    stock = {};
  }
  // The zones are summed every time, as only MillRecycleVolume decides whether they are needed.
  // After a failure above the stock is zero, so the difference cannot be positive and the zones
  // are used, even if some piece volumes were already added.
  double zones = 0.0;
  for (std::int32_t v = 0; v < std::min<std::int32_t>(GetViewsCount(), kFaces); ++v) {
    CMachineDrawingContainer* view = AsMachineView(GetView(v));
    if (view == nullptr) continue;
    for (std::uint8_t type : FMill.GetMachineToolTypes())
      for (int i = 0; i < view->GetRegionCount(type); ++i) {
        CDrawingPrim* region = view->GetRegion(type, i);
        IMillRegionOperations* operations = region != nullptr ? MillOperationsOf(region->GetMachineParams()) : nullptr;
        if (operations == nullptr) continue;
        for (int z = 0; z < operations->GetZoneCount(); ++z) zones += operations->GetZone(z).Volume;
      }
  }
  FRecycleVolume = MillRecycleVolume(stock, partVolume, zones);
  return FRecycleVolume;
}
