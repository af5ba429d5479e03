/*
 * Holds the ordered machining passes of one face of a part, picks the fixtures that hold the part
 * for them, and writes the passes out as a numbered NC program. Machine constants, tools and part
 * data come through the IFaceSequenceMachine interface, which a mill adapter or a caller's own
 * object implements, while regions and outlines come from the drawing container. The sequence
 * matters: ChooseFixtures fills the fixture list, DecideStation then clears the reuse marks and
 * sets the station flag, and MarkReusedFixtures compares the faces after that, before new fixtures
 * and setup times are counted. The tool list built from the drawing gives each tool its number by
 * position, and WriteNCProgram relies on that same position for the tool table and the length
 * offsets.
 */
#include "toolpaths/operation_sequence.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <string>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/graphic.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/dates.h"
#include "foundation/units.h"
#include "geometry/polygon.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/part_blank.h"
#include "millops/part_outline.h"
#include "millops/regions_by_height.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The format must hold exactly one int conversion, and a result longer than 63 characters is cut
// off by the buffer.
AnsiString Numbered(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

double Constant(IFaceSequenceMachine& machine, const char* format, int index) {
  return machine.GetRealConstant(Numbered(format, index).c_str());
}

// ---------------------------------------------------------------- the NC program's sources

std::mutex& SourcesLock() {
  // A function-local static is built on first use, so the lock is ready even when another file's
  // static initialiser installs sources.
  static std::mutex lock;
  return lock;
}
// Hands out an unguarded reference, so a caller must already hold SourcesLock and keep it while
// reading or moving the value.
TNCProgramSources& Sources() {
  static TNCProgramSources sources;
  return sources;
}

// The file's own name: what follows the last folder separator or drive colon.
AnsiString FileNameOfPath(const AnsiString& path) {
  // The drive colon counts as a cut too: "C:plate.dwg" is cut at index 1 and gives "plate.dwg". A
  // path that ends in a separator gives an empty name.
  const std::size_t cut = path.find_last_of("/\\:");
  return cut == AnsiString::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Swaps the whole set under one lock and returns the old one, so a caller can install its own
// sources for a while and put the previous ones back.
TNCProgramSources SetNCProgramSources(TNCProgramSources sources) {
  const std::lock_guard<std::mutex> hold(SourcesLock());
  TNCProgramSources previous = std::move(Sources());
  Sources() = std::move(sources);
  return previous;
}

// Returns a copy, so the caller can invoke the callbacks after the lock is released; a callback
// that itself set the sources would otherwise deadlock on this non-recursive mutex.
TNCProgramSources GetNCProgramSources() {
  const std::lock_guard<std::mutex> hold(SourcesLock());
  return Sources();
}

// Replaces characters one for one, so the length stays the same: "Plate (2)" becomes "Plate [2]".
// Brackets and line ends would otherwise close or split the comment that the text is placed in.
AnsiString NCCommentText(const AnsiString& text) {
  AnsiString safe = text;
  for (char& c : safe) {
    if (c == '(') c = '[';
    else if (c == ')') c = ']';
    else if (c == '\n' || c == '\r' || c == '\0') c = ' ';
  }
  return safe;
}

// The tool type is the index into the table, so the order of the words is part of the contract: 0
// gives ENDMILL, 8 gives CENTER DRILL, and 9 or above gives an empty word.
AnsiString NCToolKindWord(std::uint8_t toolType) {
  static const char* const kWords[] = {"ENDMILL", "FACE MILL", "GROOVING MILL", "ROUNDING MILL", "ANGULAR MILL",
                                       "DRILL",   "REAMER",    "TAP",           "CENTER DRILL"};
  return toolType < std::size(kWords) ? AnsiString(kWords[toolType]) : AnsiString();
}

// ---------------------------------------------------------------- the mill's answers

std::vector<std::uint8_t> CMillFaceMachine::GetLineTypes() { return FMill.GetMachineToolTypes(); }
bool CMillFaceMachine::UsesLineType(std::uint8_t type) { return FMill.GetOwner().UsesMachineType(type); }
double CMillFaceMachine::GetRealConstant(const char* key) { return FMill.GetRealConstant(key); }
bool CMillFaceMachine::NeedsClampingSurcharge() { return FMill.NeedsClampingSurcharge(); }

// Returns false both when the mill has no library and when the library answers with kNoMillTool.
// In the second case the tool argument has already been overwritten, so use it only after a true
// result.
bool CMillFaceMachine::GetToolParams(std::int32_t code, ctCutToolParams& tool) {
  CCutToolLibrary* library = FMill.GetCutToolLibrary();
  if (library == nullptr) return false;
  tool = library->GetToolParams(code);
  return tool.Code != kNoMillTool;
}

std::int32_t CMillFaceMachine::GetFabricatorMachineID() { return FMill.GetMachineId(); }
IMachineProperties* CMillFaceMachine::GetFabricatorMachine() { return FindPassFabricatorMachine(FMill); }
IMachineProperties* CMillFaceMachine::GetBoundMachineProperties() { return FMill.AnyMachineProperties(); }
void CMillFaceMachine::GetPartSize(double& x, double& y, double& z) { FMill.GetExtents(x, y, z); }
TMillBlank CMillFaceMachine::GetPartBlank() { return FMill.GetPartBlank(); }
std::int32_t CMillFaceMachine::GetQuantityWithRejects() { return FMill.GetTotalQuantity(); }

// ---------------------------------------------------------------- outline helpers

double AngleSpread(const std::vector<T2DPoint>& points, const T2DPoint& centre) {
  double spread = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double ux = points[i - 1].x - centre.x, uy = points[i - 1].y - centre.y;
    const double vx = points[i].x - centre.x, vy = points[i].y - centre.y;
    const double dot = ux * vx + uy * vy;
    const double cross = ux * vy - uy * vx;
    // A dot product near zero means a right angle, where the quotient would divide by zero, so pi
    // / 2 is used directly.
    spread += std::fabs(std::fabs(dot) > 1e-9 ? std::atan(cross / dot) : kPi / 2);
  }
  return spread;
}

// Collects the outline's straight items that lie along a side of its bounding box. The pointers
// still belong to the outline, and a null outline gives an empty list.
std::vector<CStraight*> GetOutlineBoxEdges(CDrawingPrim* outline) {
  std::vector<CStraight*> edges;
  if (outline == nullptr) return edges;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  outline->GetBounds(minX, minY, maxX, maxY);
  const T2DPoint corners[4] = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
  for (int i = 0; i < outline->GetItemsCount(); ++i) {
    auto* edge = dynamic_cast<CStraight*>(outline->GetItem(i));
    // Items that are not straights are passed over, and so is a straight already collected,
    // because ChooseFixtures compares the number of edges with the number of items.
    if (edge == nullptr || std::find(edges.begin(), edges.end(), edge) != edges.end()) continue;
    for (int side = 0; side < 4; ++side)
      if (StraightsOverlap(edge->GetStartPoint(), edge->GetEndPoint(), corners[side], corners[(side + 1) % 4])) {
        edges.push_back(edge);
        break;
      }
  }
  return edges;
}

// ---------------------------------------------------------------- the sequence

COperationSequence::COperationSequence(CMill& mill, CMachineDrawingContainer* container)
    : Passes(std::make_unique<TDGListT<COperationPass>>()), Machine(nullptr), Container(container),
      OwnMachine(std::make_unique<CMillFaceMachine>(mill)) {
  // Machine must point at the owned adapter before the next two calls, which both read through it.
  Machine = OwnMachine.get();
  LatheMachineTimeRatio = Machine->GetRealConstant("LatheMachineTimeRatio");
  BuildToolList();
}

// Here the machine is borrowed, not owned: it must outlive the sequence, which keeps a plain
// pointer to it.
COperationSequence::COperationSequence(IFaceSequenceMachine& machine, CMachineDrawingContainer* container)
    : Passes(std::make_unique<TDGListT<COperationPass>>()), Machine(&machine), Container(container) {
  LatheMachineTimeRatio = Machine->GetRealConstant("LatheMachineTimeRatio");
  BuildToolList();
}

COperationSequence::~COperationSequence() = default;

// Without a container the list is empty. A tool's number is its place in this list plus one, so a
// rebuild after the drawing changed can renumber the tools.
void COperationSequence::BuildToolList() {
  Tools = Container != nullptr ? BuildRecentToolsList(Container, Machine->GetLineTypes()) : TRecentToolsList{};
}

// Resets passes, origin, fixtures and tools; Blank, PartSize and Face are left as they were.
void COperationSequence::Clear() {
  ClearToolpaths();
  Passes->Clear();
  Origin = TFacePoint{};
  Fixtures.clear();
  BuildToolList();
}

// The source must be another object, since Clear empties this sequence before anything is copied.
// Tools are rebuilt from this sequence's own container rather than taken from the other one, and
// PartSize and Face are not carried over.
void COperationSequence::Assign(const COperationSequence& other) {
  Clear();
  // Each pass is duplicated and goes through AddPass, so that the copy's Owner points here and not
  // at the source sequence.
  for (COperationPass* pass : *other.Passes) AddPass(new COperationPass(*pass));
  Origin = other.Origin;
  Blank = other.Blank;
  for (const TFixtureType& fixture : other.Fixtures) Fixtures.push_back(fixture);
}

std::int32_t COperationSequence::AddPass(COperationPass* pass) {
  pass->Owner = this;
  Passes->Add(pass);
  return Passes->GetCount() - 1;
}

std::int32_t COperationSequence::GetPassCount() const { return Passes != nullptr ? Passes->GetCount() : 0; }

// An index outside 0 to count - 1 gives null, so callers can probe without checking the count
// first.
COperationPass* COperationSequence::GetPass(std::int32_t index) const {
  return index >= 0 && index < GetPassCount() ? Passes->GetItem(index) : nullptr;
}

std::int32_t COperationSequence::ClearToolpaths() {
  for (COperationPass* pass : *Passes) pass->ClearToolpath();
  return GetPassCount();
}

std::int32_t COperationSequence::GetNCWordCount() const {
  std::int32_t words = 0;
  for (COperationPass* pass : *Passes) words += pass->CountNCWords();
  return words;
}

// Gives the zero-based place of the first entry with this code, or -1 if the tool is not listed.
// WriteNCProgram adds one, so the first tool becomes number 1.
std::int32_t COperationSequence::IndexOfTool(std::int32_t toolCode) {
  for (std::size_t i = 0; i < Tools.size(); ++i)
    if (Tools[i].ToolCode == toolCode) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t COperationSequence::GetFabricatorMachineID() { return Machine->GetFabricatorMachineID(); }
IMachineProperties* COperationSequence::GetFabricatorMachine() { return Machine->GetFabricatorMachine(); }

// Gives the height of the raw stock a pass meets, or -DBL_MAX when no stock stands above the face,
// which lets a caller take the maximum with other heights. The facing flag is tested before a
// pass's own zones are scanned, so the facing pass still meets the stock. With passes A, B, C
// where B faces the blank, A and B get Blank.Top and C gets -DBL_MAX.
double COperationSequence::GetStockTop(const COperationPass& pass) {
  if (!Blank.Known || Blank.Top <= Origin.Z + 1e-9) return -DBL_MAX;
  // Past the pass that faces the blank only the part's own metal stands.
  bool facing = false;
  for (COperationPass* each : *Passes) {
    if (facing) return -DBL_MAX;
    for (int i = 0; i < each->GetOperationCount() && !facing; ++i)
      if (CBaseTreatmentZone* zone = each->GetZone(i); zone != nullptr && zone->GetOperationKind() == mzPlainSurface)
        facing = true;
    if (each == &pass) return Blank.Top;
  }
  return Blank.Top;
}

// Gives the highest island standing above the zone's top line inside its region, or -DBL_MAX if
// there is none. With a top of 5 and islands at 3, 5 and 8 the result is 8.
double COperationSequence::GetRaisedTopIn(const CBaseTreatmentZone* zone) {
  if (zone == nullptr || Container == nullptr) return -DBL_MAX;
  CDrawingPrim* region = zone->GetGroup();
  if (region == nullptr) return -DBL_MAX;
  Container->GetOutermostSelectable(region);
  const double top = zone->GetLineTopZ();
  double raised = -DBL_MAX;
  // The search may fall back to regions nested deeper, each at its own height: only those above
  // the line's top count.
  for (CDrawingPrim* island : CollectRaisedRegionsInside(Container, region, false, top, Machine->GetLineTypes()))
    if (island->GetLineHeight() > top + 1e-9) raised = std::max(raised, island->GetLineHeight());
  return raised;
}

// Tells whether a pass before this one has already cleared the point down to z. The walk stops at
// the given pass, so its own zones and later ones do not count. A zone qualifies only if it has a
// tool and its bottom reaches z or lower, after which a drilled hole is judged by centre and size
// and a roughed volume by its outline.
bool COperationSequence::IsMetalGoneAt(const COperationPass& pass, double x, double y, double z, double radius) {
  constexpr double kSamePlace = 0.01;
  for (COperationPass* earlier : *Passes) {
    if (earlier == &pass) break;
    for (int i = 0; i < earlier->GetOperationCount(); ++i) {
      CBaseTreatmentZone* zone = earlier->GetZone(i);
      if (zone == nullptr || !zone->HasTool() || zone->GetBottomZ() > z + 1e-9) continue;
      if (auto* drill = dynamic_cast<CDrillZone*>(zone); drill != nullptr && COperationPass::IsDrillingOperation(zone)) {
        double cx = 0.0, cy = 0.0;
        // The hole must share the centre within 0.01 and be at least as wide as asked: for a
        // radius of 4 a drill of 8 passes, while one of 7.9 leaves a ring of metal.
        if (drill->GetHoleCentre(cx, cy) && std::hypot(cx - x, cy - y) <= kSamePlace &&
            zone->Tool.Diameter / 2 >= radius - 1e-9)
          return true;
      } else if (zone->GetOperationKind() == mzVolumeRemoval && Container != nullptr) {
        // Roughed inside the pocket's wall, away from its islands.
        CDrawingPrim* region = zone->GetGroup();
        if (region != nullptr) Container->GetOutermostSelectable(region);
        CPolygon* wall = region != nullptr ? region->GetPolygon() : nullptr;
        bool touch = false;
        if (wall == nullptr || !wall->ContainsPoint(static_cast<float>(x), static_cast<float>(y), touch, false))
          continue;
        // An island keeps its metal although it lies inside the wall, so a point within one is not
        // cleared by this zone; the search then goes on to the next zone.
        bool island = false;
        for (CDrawingPrim* raised :
             CollectRaisedRegionsInside(Container, region, false, zone->GetBottomZ(), Machine->GetLineTypes()))
          if (CPolygon* outline = raised->GetPolygon();
              outline != nullptr && outline->ContainsPoint(static_cast<float>(x), static_cast<float>(y), touch, true))
            island = true;
        if (!island) return true;
      }
    }
  }
  return false;
}

// ---------------------------------------------------------------- the fixture choice

void COperationSequence::ChooseFixtures(CFixtureTypeList* opposite) {
  double create[4];
  // The machine gives these times in minutes and the fixtures keep hours, the unit DecideStation
  // adds them up in: 90 becomes 1.5.
  for (int c = 0; c < 4; ++c) create[c] = Constant(*Machine, "TimeToCreateFixture%d", c) / 60.0;
  const double setup = Machine->GetRealConstant("TimeToSetupFixture") / 60.0;

  // The opposite face's choice may have put a fixture here already.
  if (!Fixtures.empty()) return;
  if (opposite != nullptr) {
    const auto has = [opposite](std::uint8_t c) {
      return std::any_of(opposite->begin(), opposite->end(), [c](const TFixtureType& f) { return f.Class == c; });
    };
    // When the opposite face already has both class 0 and class 1, this face gets no fixture of
    // its own.
    if (has(0) && has(1)) return;
  }
  const bool clamp = Machine->NeedsClampingSurcharge();
  if (GetPassCount() == 0) return;

  // The kinds of the face's regions.
  const std::vector<std::uint8_t> types = Machine->GetLineTypes();
  bool milled = false, turned = false, turnedThrough = false;
  for (std::size_t t = 0; t < types.size() && !(milled && turned); ++t) {
    const int count = Container != nullptr ? Container->GetRegionCount(types[t]) : 0;
    for (int r = 0; r < count && !(milled && turned); ++r) {
      CDrawingPrim* region = Container->GetRegion(types[t], r);
      // A toolpath drawn in the view is a hidden region of mill lines, no part of the face.
      if (region == nullptr || region->Hidden) continue;
      auto* params = dynamic_cast<CMillParams*>(region->GetMachineParams());
      if (params == nullptr) continue;
      if (!params->FTurned) {
        milled = true;
      } else {
        turned = true;
        if (region->IsCutThrough()) turnedThrough = true;
      }
    }
  }

  // The part's extent on the face and the outline's centre.
  CDrawingPrim* outline = Container != nullptr ? FindPartOuterRegion(Container, types) : nullptr;
  double sizeZ = 0.0;
  // Only the first line type in use supplies the height. The assertion below expects it to be
  // non-zero for a face that has passes.
  for (std::uint8_t type : types)
    if (Machine->UsesLineType(type)) {
      sizeZ = Container != nullptr ? Container->GetMaxLineHeight(type, true) : 0.0;
      break;
    }
  ZASSERT_TEXT(sizeZ != 0, "SizeZ != 0");
  double sizeX = 0.0, sizeY = 0.0;
  T2DPoint centre{0.0, 0.0};
  if (outline != nullptr) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    outline->GetBounds(minX, minY, maxX, maxY);
    sizeX = std::fabs(maxX - minX);
    sizeY = std::fabs(maxY - minY);
    CPolygon* polygon = outline->GetPolygon();
    const T2DCoordDef c = polygon != nullptr ? polygon->GetCentroid() : T2DCoordDef{FLT_MAX, FLT_MAX};
    // Either maximum value marks a centroid that could not be had, and the middle of the bounding
    // box then stands in for it. Without an outline the centre stays at the origin and the sizes
    // at 0.
    const auto unknown = [](double v) { return v == static_cast<double>(FLT_MAX) || v == DBL_MAX; };
    if (unknown(c.x) || unknown(c.y))
      centre = {(minX + maxX) / 2.0, (minY + maxY) / 2.0};
    else
      centre = {c.x, c.y};
  }
  const auto add = [&](CFixtureTypeList& list, std::uint8_t c, bool paired) {
    // The create array has four entries, so a class of 4 or more must not index it and costs no
    // creation time.
    list.emplace_back(c, c < 4 ? create[c] : 0.0, setup, sizeX, sizeY, sizeZ, paired);
  };

  if (milled && turned) {
    add(Fixtures, turnedThrough ? 1 : 0, false);
    return;
  }
  // A face with no milled region gets no fixture here. Past this line the container is known to be
  // non-null, because a milled region was found in it, and the loops below rely on that.
  if (!milled || turned) return;

  // Drilled through holes that can bolt the part down.
  std::vector<T2DPoint> drilled, helped;
  for (std::uint8_t type : types) {
    const int count = Container->GetRegionCount(type);
    for (int r = 0; r < count; ++r) {
      CDrawingPrim* region = Container->GetRegion(type, r);
      // Only visible regions cut right through the part can take a bolt.
      if (region == nullptr || region->Hidden || !region->IsCutThrough()) continue;
      CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(region);
      if (ops == nullptr) continue;
      auto* first = dynamic_cast<CGraphic*>(region->GetItem(0));
      // The first item's position stands for the whole hole when the angles around the centre are
      // measured.
      const T2DPoint point = first != nullptr ? T2DPoint{first->PositionX, first->PositionY} : T2DPoint{0.0, 0.0};
      CBaseTreatmentZone* drill = ops->FindZoneByKind(mzDrill);
      if (drill != nullptr && drill->HasTool()) {
        // A drill too small voids the region, whatever helps it.
        if (drill->Tool.Diameter < kSmallestFixingHole - 1e-9) continue;
        // A hole with a large enough drill enters both lists, while a helper drill enters only the
        // second, so the helped list always contains the drilled one.
        drilled.push_back(point);
        helped.push_back(point);
      } else if (CBaseTreatmentZone* helper = ops->FindZoneByKind(mzHelperDrill);
                 helper != nullptr && helper->HasTool() && helper->Tool.Diameter >= kSmallestFixingHole - 1e-9) {
        helped.push_back(point);
      }
    }
  }
  // Bolts must be spread around the centre to hold the part. Two drilled holes at (10,0) and
  // (0,10) about the origin give exactly a quarter turn and pass; with helper holes counted, three
  // at 0, 60 and 120 degrees add up to the 120 degrees needed.
  const bool boltedByDrilled = drilled.size() >= 2 && AngleSpread(drilled, centre) >= kPi / 2 - 1e-9;
  const bool boltedByHelped = helped.size() >= 3 && AngleSpread(helped, centre) >= 2 * kPi / 3 - 1e-9;
  // Tested before the helped case, because holes the part already has need no paired fixture on
  // the opposite face.
  if (boltedByDrilled) {
    add(Fixtures, clamp ? 2 : 0, false);
    add(Fixtures, 1, false);
    return;
  }
  if (boltedByHelped) {
    add(Fixtures, clamp ? 2 : 0, false);
    add(Fixtures, 1, true);
    if (opposite != nullptr) add(*opposite, 1, true);
    return;
  }
  // The rest of the method dereferences the outline, so its absence has to be settled here.
  if (outline == nullptr) {
    add(Fixtures, 3, false);
    return;
  }

  // The outline: regions lower than it, its straight edges along its box.
  bool lowered = false;
  const double height = outline->GetLineHeight();
  for (CDrawingPrim* region : ListNestedRegions(Container, outline, types))
    if (region->GetLineHeight() < height - 1e-9) lowered = true;
  const std::vector<CStraight*> edges = GetOutlineBoxEdges(outline);
  // Equal counts mean that no item was passed over. Four sides joined by one rounded corner give
  // five items but four edges, so that outline is not a rectangle.
  const bool rectangle = outline->GetItemsCount() == static_cast<int>(edges.size());
  std::vector<T2DPoint> quarterInch, halfInch;
  for (CStraight* edge : edges) {
    const T2DPoint a = edge->GetStartPoint(), b = edge->GetEndPoint();
    // The edge's true length (whole squares would let a 6.36 mm edge measure 6.32).
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const T2DPoint middle{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
    // The limits are a quarter and a half inch in millimetres. An edge that meets the second also
    // meets the first; one of 10 mm enters only the first list.
    if (length >= 6.35 - 1e-9) quarterInch.push_back(middle);
    if (length >= 12.7 - 1e-9) halfInch.push_back(middle);
  }
  const auto holds = [&centre](const std::vector<T2DPoint>& middles) {
    const std::size_t count = middles.size();
    if (count < 2) return false;
    const double spread = AngleSpread(middles, centre);
    if (count == 2) return spread >= 0.7 * kPi - 1e-9 && spread <= 1.7 * kPi + 1e-9;
    return spread >= 2 * kPi / 3 - 1e-9;
  };
  const bool e1 = holds(quarterInch), e2 = holds(halfInch);

  if (clamp) {
    // Class 0 is reached only on faces other than 0 and 1, and only for a rectangle or for
    // well-spread quarter-inch edges with nothing lowered. Every other clamped case takes class 2.
    if (rectangle || (e1 && !lowered))
      add(Fixtures, Face == 0 || Face == 1 ? 2 : 0, false);
    else
      add(Fixtures, 2, false);
  } else if (lowered) {
    // With a lowered region the quarter-inch edges are not consulted. Half-inch edges decide only
    // whether the opposite face needs a class 3 fixture as well.
    if (rectangle) {
      add(Fixtures, 0, false);
    } else if (e2) {
      add(Fixtures, 3, false);
    } else {
      add(Fixtures, 3, false);
      if (opposite != nullptr) add(*opposite, 3, false);
    }
  } else if (rectangle) {
    add(Fixtures, 0, false);
  } else if (e1) {
    add(Fixtures, 2, false);
  } else if (e2) {
    add(Fixtures, 3, false);
  } else {
    add(Fixtures, 3, true);
    if (opposite != nullptr) add(*opposite, 3, true);
  }
}

// Clears what DecideStation and MarkReusedFixtures set, but keeps the class, times, sizes and
// pairing. The 6 lies just past the face numbers 0 to 5 and so names no face.
void COperationSequence::ResetFixtures() {
  for (TFixtureType& fixture : Fixtures) {
    fixture.DualStation = false;
    fixture.Reused = false;
    fixture.ReusedFace = 6;
  }
}

// Decides whether two parts are fixed side by side, so that one is loaded while the other is cut,
// and gives every fixture of the face the same answer. It resets the reuse marks first, so calling
// it after MarkReusedFixtures loses them.
bool COperationSequence::DecideStation(double machiningSeconds) {
  ResetFixtures();
  double create = 0.0, setup = 0.0, fixing = 0.0;
  for (const TFixtureType& fixture : Fixtures) {
    create += fixture.CreateTime;
    setup += fixture.SetupTime;
    // This constant is in seconds, unlike the creation and setup times in minutes, hence the 3600
    // to reach hours.
    if (fixture.Class < kFixtureClassCount) fixing += Constant(*Machine, "TimeToFixInFixture%d", fixture.Class) / 3600.0;
  }
  bool dual = false;
  if (machiningSeconds > 1e-9) {
    double x = 0.0, y = 0.0, z = 0.0;
    Machine->GetPartSize(x, y, z);
    // Picks the two extents that span the face: x and y for faces 0 and 1, y and z for 2 and 3, x
    // and z for 4 and 5.
    double a = x, b = y;
    if (Face == 2 || Face == 3) {
      a = y;
      b = z;
    } else if (Face == 4 || Face == 5) {
      b = z;
    }
    double lo = std::min(a, b), hi = std::max(a, b);
    // The working area (the price file gives it in inches; the part is measured in mm): a
    // missing size is the demanded property's error.
    IMachineProperties* record = Machine->GetBoundMachineProperties();
    if (record == nullptr) record = Machine->GetFabricatorMachine();
    if (record != nullptr) {
      const double p8 = InchToMm(record->GetFloatProperty(kWorkingAreaProperty1, true));
      const double p9 = InchToMm(record->GetFloatProperty(kWorkingAreaProperty2, true));
      const double maxP = std::max(p8, p9), minP = std::min(p8, p9);
      // If the part's long side does not fit across the short side of the working area, it has to
      // lie along the long one, and two parts need that extent below a third of it. On an area of
      // 1000 by 500 a part of 400 by 200 is tested with 200 and passes, while one of 600 by 200 is
      // tested with 600 and fails.
      if (hi > minP + 1e-9) std::swap(lo, hi);
      if (lo + 1e-9 < maxP / 3.0) {
        const std::int32_t n = Machine->GetQuantityWithRejects();
        const double hours = machiningSeconds / 3600.0;
        const double single = n * (hours + fixing) + (create + setup);
        // With two stations, loading overlaps cutting, so each part costs the longer of the two,
        // against doubled creation and setup. For 200 parts, 0.1 h cutting, 0.05 h fixing, 2 h
        // creation and 0.5 h setup, one station takes 32.5 h and two take 25 h, so two win. At 100
        // parts or fewer the answer stays one station, whatever the saving.
        const double twoAtATime = n * std::max(hours, fixing) + 2.0 * create + 2.0 * setup;
        if (twoAtATime + 1e-9 < single) dual = n > 100;
      }
    }
  }
  for (TFixtureType& fixture : Fixtures) fixture.DualStation = dual;
  return dual;
}

// ---------------------------------------------------------------- over the faces

void MarkReusedFixtures(const std::vector<COperationSequence*>& faces) {
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (faces[i] == nullptr) continue;
    for (TFixtureType& served : faces[i]->Fixtures) {
      // A fixture that is itself reused cannot serve others, so all matches point to the first
      // face holding it: with the same fixture on 0, 2 and 4, both 2 and 4 record face 0. Paired
      // fixtures stay out on both sides.
      if (served.Reused || served.Paired) continue;
      for (std::size_t k = 0; k < faces.size(); ++k) {
        if (k == i || faces[k] == nullptr) continue;
        for (TFixtureType& other : faces[k]->Fixtures) {
          if (other.Paired || !SameFixture(served, other)) continue;
          other.Reused = true;
          // One physical fixture cannot be single on one face and dual on another, so the serving
          // face's decision replaces the other's.
          other.DualStation = served.DualStation;
          other.ReusedFace = static_cast<std::uint8_t>(i);
        }
      }
    }
  }
}

// Counts the fixtures that have to be made, so MarkReusedFixtures must have run first; without its
// marks every face's copy is counted.
std::int32_t CountNewFixtures(const std::vector<COperationSequence*>& faces, std::uint8_t fixtureClass) {
  std::int32_t count = 0;
  for (COperationSequence* face : faces)
    if (face != nullptr)
      for (const TFixtureType& fixture : face->Fixtures) count += fixture.Class == fixtureClass && !fixture.Reused;
  return count;
}

double GetFixtureCreateTime(IFaceSequenceMachine& machine, std::uint8_t fixtureClass) {
  return fixtureClass <= 4 ? Constant(machine, "TimeToCreateFixture%d", fixtureClass) / 60.0 : 0.0;
}

// Charges one setup, plus one more for each dual-station fixture of the class. At 30 minutes with
// two such fixtures this is 0.5 * 3 = 1.5 hours. The single setup is charged even if no face uses
// the class.
double GetFixtureSetupTime(IFaceSequenceMachine& machine, const std::vector<COperationSequence*>& faces,
                           std::uint8_t fixtureClass) {
  std::int32_t dual = 0;
  for (COperationSequence* face : faces)
    if (face != nullptr)
      for (const TFixtureType& fixture : face->Fixtures) dual += fixture.Class == fixtureClass && fixture.DualStation;
  return machine.GetRealConstant("TimeToSetupFixture") / 60.0 * (1 + dual);
}

// ---------------------------------------------------------------- the NC program

std::vector<AnsiString> COperationSequence::WriteNCProgram() {
  const TNCProgramSources sources = GetNCProgramSources();
  // The clock is read once, so the date and the time in the header belong to the same instant even
  // around midnight.
  const TDateTime now = sources.Clock ? sources.Clock() : Now();
  const AnsiString design = sources.DesignFileName ? FileNameOfPath(sources.DesignFileName()) : AnsiString();
  const auto mm = [](double value) { return FormatNCNumber(value, 2); };

  std::vector<AnsiString> program;
  program.push_back("(Date:" + NCCommentText(FormatShortDate(now)) + " Time:" + NCCommentText(FormatLongTime(now)) +
                    ")");
  program.push_back("(Fabricator ID = " + std::to_string(Machine->GetFabricatorMachineID()) + ")");
  // Every comment closes on its own line and holds no other: a controller refuses an open or a
  // nested one.
  program.push_back("(Design file:" + NCCommentText(design) + " Machined view:" + ViewName(Face) + ")");
  // The stock the program starts from: the blank, and where its corner stands from the zero.
  TFacePoint size = PartSize, corner{-25.4, -25.4, 25.4};
  if (Blank.Known) {
    // A blank flush with the part's box stands at 0, not at a rounding's -0.00.
    const auto from = [](double at, double zero) { return std::fabs(at - zero) < 1e-6 ? 0.0 : at - zero; };
    size = {Blank.MaxX - Blank.MinX, Blank.MaxY - Blank.MinY, Blank.Top - Blank.Bottom};
    // The corner is measured from the program's zero: a blank starting at -5 with the origin at 10
    // gives -15. When the blank is unknown, the part's size and a one-inch offset are written
    // instead.
    corner = {from(Blank.MinX, Origin.X), from(Blank.MinY, Origin.Y), from(Blank.Top, Origin.Z)};
  }
  program.push_back("(SetPartSize " + mm(size.X) + ", " + mm(size.Y) + ", " + mm(size.Z) + ", 1)");
  program.push_back("(Made by Tessaline)");
  program.push_back(";STOCK/BLOCK," + mm(size.X) + "," + mm(size.Y) + "," + mm(size.Z) + "," + mm(corner.X) + "," +
                    mm(corner.Y) + "," + mm(corner.Z));
  // The id printed here is the list position plus one, the same number the G43 line uses below, so
  // both must keep counting from the same list. Stopping early shortens only this table; the
  // passes are still written.
  for (std::size_t i = 0; i < Tools.size(); ++i) {
    ctCutToolParams tool;
    // The library has told the user that the price file is out of date: the table ends here.
    if (!Machine->GetToolParams(Tools[i].ToolCode, tool)) break;
    program.push_back(Numbered("(id:%02d ", static_cast<int>(i + 1)) + NCToolKindWord(tool.ToolType) +
                      " dia:" + mm(tool.Diameter) + " len:" + mm(tool.Length) + " name:" + NCCommentText(tool.Name) +
                      ")");
  }
  program.push_back(Numbered("O%d00", Face));
  program.push_back("N0005 G21");
  program.push_back("N0010 G91G28X0Y0Z0");
  program.push_back("N0015 G54");
  // The fixed header blocks above use 5, 10 and 15, so the passes start at 20 and count on by 2
  // across all passes. Numbers beyond 9999 simply take a fifth digit.
  int n = 20;
  for (COperationPass* pass : *Passes) {
    // A pass whose zones gave no cut would load its tool only to put it away again.
    if (pass->CuttingBlocks == 0) continue;
    const int tool = IndexOfTool(pass->ToolCode) + 1;
    for (std::size_t k = 0; k < pass->NCLines.size(); ++k) {
      AnsiString line = pass->NCLines[k];
      // The pass cancels the length offset for the tool change: its first move, down from the
      // reference point, applies the new tool's (H the same number as its T).
      if (k == kPassHeaderLines) line = Numbered("G43H%02d", tool) + line;
      // A segment's line may hold several blocks (an arc in pieces): each is numbered.
      for (std::size_t from = 0; from <= line.size();) {
        // Turning a missing line end into the line's length ends the loop after the last piece:
        // "a\nb" gives blocks from 0 and 2, then stops at 4. An empty line still gives one
        // numbered block.
        const std::size_t end = std::min(line.find('\n', from), line.size());
        program.push_back(Numbered("N%04d ", n) + line.substr(from, end - from));
        n += 2;
        from = end + 1;
      }
    }
  }
  // The closing blocks continue from the running number: after a last block N0040 they are N0042
  // and N0047.
  program.push_back(Numbered("N%04d M00", n));
  program.push_back(Numbered("N%04d M02", n + 5));
  return program;
}
