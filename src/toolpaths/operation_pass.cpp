#include "toolpaths/operation_pass.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "machines/fabricator_records.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "pricing/fabrication_price_calculator.h"
#include "toolpaths/toolpath_build_scope.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/toolpath_moves.h"

namespace {

constexpr double kSamePoint = 0.0001;

// The operations of a region's mill parameters; null when a step is missing.
CMillOperationParams* OperationsOf(CDrawingPrim* region) {
  if (region == nullptr) return nullptr;
  auto* params = dynamic_cast<CMillParams*>(region->GetMachineParams());
  return params != nullptr ? dynamic_cast<CMillOperationParams*>(params->GetOperationParams()) : nullptr;
}

}  // namespace

IMachineProperties* FindPassFabricatorMachine(CMill& mill) {
  const int count = mill.GetMachineIdCount();
  for (int i = 0; i < count; ++i) {
    IMachineProperties* entry = mill.GetMachineEntry(i);
    if (entry != nullptr && entry->GetMachID() == mill.GetMachineId()) return entry;
  }
  return count > 0 ? mill.GetMachineEntry(0) : nullptr;
}

// ---------------------------------------------------------------- the pass

COperationPass::COperationPass(std::int32_t toolCode)
    : Refs(std::make_unique<TOperationRefList>()), ToolCode(toolCode) {
  Tool.Code = kNoMillTool;
}

COperationPass::COperationPass(const COperationPass& other)
    : Refs(std::make_unique<TOperationRefList>()), ToolCode(other.ToolCode) {
  Tool.Code = kNoMillTool;
  for (COperationRef* ref : *other.Refs) AddOperationRef(*ref);
}

COperationPass::~COperationPass() {
  try {
    ClearToolpath();
  } catch (...) {
    // Going away; a toolpath group that could not be deleted stays hidden in its view.
  }
}

void COperationPass::Clear() {
  ClearToolpath();
  ToolCode = kNoMillTool;
  Refs->Clear();
  NCLines.clear();
  CuttingBlocks = 0;
  WorkLength = IdleLength = -1.0;
  ToolpathLineCount = 0;
  Timing = TTimingInfo{};
}

void COperationPass::Assign(const COperationPass& other) {
  if (&other == this) return;
  Clear();
  ToolCode = other.ToolCode;
  for (COperationRef* ref : *other.Refs) AddOperationRef(*ref);
}

int COperationPass::AddOperation(CDrawingPrim* region, std::int32_t zoneIndex) {
  ZASSERT_TEXT(region != nullptr, "_Region != NULL");
  ZASSERT_TEXT(region->GetMachineParams() != nullptr, "_Region->MachineParams != NULL");
  CMillOperationParams* operations = OperationsOf(region);
  ZASSERT_TEXT(operations != nullptr, "_Region->MachineParams->Operations != NULL");
  ZASSERT_TEXT(zoneIndex >= 0 && zoneIndex < operations->GetZoneCount(),
               "_ZoneIndex >= 0 && _ZoneIndex < Op->ZoneCount");
  return AddOperationRef(COperationRef(region, zoneIndex));
}

int COperationPass::AddOperationRef(const COperationRef& ref) {
  ZASSERT_TEXT(ref.Region != nullptr, "theRef->Region != NULL");
  ZASSERT_TEXT(ref.Region->GetMachineParams() != nullptr, "theRef->Region->MachineParams != NULL");
  CMillOperationParams* operations = OperationsOf(ref.Region);
  ZASSERT_TEXT(operations != nullptr, "theRef->Region->MachineParams->Operations != NULL");
  ZASSERT_TEXT(ref.ZoneIndex >= 0 && ref.ZoneIndex < operations->GetZoneCount(),
               "theRef->ZoneIndex >= 0 && theRef->ZoneIndex < Op->ZoneCount");
  if (CBaseTreatmentZone* zone = operations->GetZoneAt(ref.ZoneIndex)) zone->SetPass(this);
  Refs->Add(new COperationRef(ref));
  return Refs->GetCount() - 1;
}

COperationRef* COperationPass::GetOperationRef(int index) const {
  return index >= 0 && index < Refs->GetCount() ? Refs->GetItem(index) : nullptr;
}

CBaseTreatmentZone* COperationPass::GetZone(int index) const {
  const COperationRef* ref = GetOperationRef(index);
  CMillOperationParams* operations = ref != nullptr ? OperationsOf(ref->Region) : nullptr;
  if (operations == nullptr || ref->ZoneIndex < 0 || ref->ZoneIndex >= operations->GetZoneCount()) return nullptr;
  return operations->GetZoneAt(ref->ZoneIndex);
}

void COperationPass::ClearToolpath() {
  Segments.reset();
  CurrentPrim = PreviousPrim = nullptr;
  ReversedFlag = false;
  Collected.clear();
  if (ToolpathGroup != nullptr && Container != nullptr) {
    // The toolpath is generated geometry: taking it away is no edit of the design.
    CToolpathBuildScope scope(Container);
    Container->DeleteRegionGroup(ToolpathGroup);
  }
  ToolpathGroup = nullptr;
  Container = nullptr;
}

bool COperationPass::AddTime(int kind, double seconds) {
  switch (kind) {
    case kPassWorkTime: Timing.Work += seconds; return true;
    case kPassIdleTime: Timing.Idle += seconds; return true;
    case kPassToolChangeTime: Timing.ToolChange += seconds; return true;
    case kPassTotalTime: Timing.Total += seconds; return true;
    default: return false;
  }
}

double COperationPass::GetTime(int kind) const {
  switch (kind) {
    case kPassWorkTime: return Timing.Work;
    case kPassIdleTime: return Timing.Idle;
    case kPassToolChangeTime: return Timing.ToolChange;
    case kPassTotalTime: return Timing.Total;
    default: return 0.0;
  }
}

int COperationPass::CountNCWords() const {
  int count = 0;
  for (const AnsiString& line : NCLines)
    for (char c : line) count += c == 'G' || c == 'T' || c == 'M' ? 1 : 0;
  return count;
}

CToolpathSegment* COperationPass::GetSegment(int index) const {
  return Segments != nullptr && index >= 0 && index < Segments->GetCount() ? Segments->GetItem(index) : nullptr;
}

CToolpathSegment* COperationPass::GetPreviousSegment(const CToolpathSegment* segment) const {
  if (segment == nullptr || GetSegment(segment->Index) != segment) return nullptr;
  return GetSegment(segment->Index - 1);
}

bool COperationPass::IsHoleOperation(const CBaseTreatmentZone* zone) {
  if (zone == nullptr) return false;
  switch (zone->GetOperationKind()) {
    case mzDrill:
    case mzHelperDrill:
    case mzThread:
    case mzCenteringDrill: return true;
    case mzEdgeEffect: return zone->Tool.ToolType == cttReamer;
    default: return false;
  }
}

bool COperationPass::IsDrillingOperation(const CBaseTreatmentZone* zone) {
  return zone != nullptr && zone->GetOperationKind() != mzThread && IsHoleOperation(zone);
}

bool COperationPass::IsContourLikeKind(std::uint8_t kind) {
  switch (kind) {
    case mzInnerContour:
    case mzOuterContour:
    case mzPartBlankFinish:
    case mzGroove:
    case mzEdgeEffect:
    case mzOuterCorners:
    case mzInnerCorners: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- building

CToolpathSegment* COperationPass::AddSegment(CGraphic* primitive, CBaseTreatmentZone* zone, std::uint8_t kind,
                                             bool rapid, double zFrom, double zTo, double x, double y,
                                             const TMillToolSpeedAndFeed& record, bool hasTime) {
  auto* segment = new CToolpathSegment(this, primitive, zone, kind, rapid, zFrom, zTo, x, y, &record, hasTime);
  segment->Index = Segments->GetCount();
  Segments->Add(segment);
  if (!rapid && kind != kSegmentToolChange && record.Speed > 0.0) SpindleSpeed = record.Speed;
  return segment;
}

void COperationPass::AddZMove(CBaseTreatmentZone* zone, bool rapid, double zFrom, double zTo, double x, double y,
                              const TMillToolSpeedAndFeed& record) {
  if (rapid || record.Speed > 0.0) {
    AddSegment(nullptr, zone, kSegmentZ, rapid, zFrom, zTo, x, y, record);
    return;
  }
  // A slow move at the idle feed leaves the cut, or nears it: the spindle keeps turning at the
  // speed it cut at, so that the tool is not dragged out of a hole or along a wall standing still,
  // or turns at the speed it is about to cut at.
  TMillToolSpeedAndFeed turning = record;
  turning.Speed = zTo > zFrom && SpindleSpeed > 0.0 ? SpindleSpeed : Cutting.Speed;
  AddSegment(nullptr, zone, kSegmentZ, false, zFrom, zTo, x, y, turning);
}

CGraphic* COperationPass::AddLinkLine(CBaseTreatmentZone* zone, double width, double x0, double y0, double x1,
                                      double y1) {
  CStraight* line = Container->AddStraightForMachine(mttKeepDefault, true, x0, y0, x1, y1);
  SetToolpathLineStyle(line, width, zone != nullptr ? zone->GetSlewColor() : kToolpathSlewColor);
  Collected.push_back(line);
  return line;
}

bool COperationPass::GrooveLeadPoint(CBaseTreatmentZone* zone, const T2DPoint& at, T2DPoint& away) const {
  away = at;
  const auto* groove = dynamic_cast<const CGrooveZone*>(zone);
  if (groove == nullptr || zone->Tool.ToolType != cttGroovingMill || groove->Depth <= 0.0) return false;
  CDrawingPrim* line = zone->GetGroup();
  if (line == nullptr) return false;
  // The nearest point of the wall (its own lines, not their outline, which differs from copy to
  // copy): the disc's centre lies on the open side of it, the way out runs from there through
  // the centre.
  T2DPoint nearest{0.0, 0.0};
  double best = DBL_MAX;
  const auto consider = [&](const T2DPoint& q) {
    const double d = std::hypot(at.x - q.x, at.y - q.y);
    if (d < best) {
      best = d;
      nearest = q;
    }
  };
  const int members = line->GetItemsCount();
  for (int i = 0; i < std::max(members, 1); ++i) {
    CDrawingPrim* member = members > 0 ? line->GetItem(i) : line;
    if (auto* circular = dynamic_cast<CCircular*>(member)) {
      const T2DPoint c{circular->PositionX, circular->PositionY};
      const double r = std::fabs(circular->Radius), d = std::hypot(at.x - c.x, at.y - c.y);
      const double angle = std::atan2(at.y - c.y, at.x - c.x);
      const T2DPoint radial = d > 0.0 ? T2DPoint{c.x + (at.x - c.x) / d * r, c.y + (at.y - c.y) / d * r}
                                      : T2DPoint{c.x + r, c.y};
      auto* arc = dynamic_cast<CArc*>(member);
      if (arc == nullptr) {
        consider(radial);
        continue;
      }
      // Within the arc's sweep the radial point, else the nearer end.
      const double sweep = arc->DeltaAngle;
      if (WithinSweep(arc, angle)) consider(radial);
      consider({c.x + r * std::cos(arc->StartAngle), c.y + r * std::sin(arc->StartAngle)});
      consider({c.x + r * std::cos(arc->StartAngle + sweep), c.y + r * std::sin(arc->StartAngle + sweep)});
    } else if (auto* straight = dynamic_cast<CGraphic*>(member)) {
      const T2DPoint a = CGraphic::GetEndPoint(straight, 0), b = CGraphic::GetEndPoint(straight, 1);
      const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      const double t = len2 > 0.0 ? std::clamp(((at.x - a.x) * dx + (at.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
      consider({a.x + t * dx, a.y + t * dy});
    }
  }
  if (best == DBL_MAX || best <= kSamePoint) return false;
  const double out = groove->Depth + kGrooveLeadClearance;
  away = {at.x + (at.x - nearest.x) / best * out, at.y + (at.y - nearest.y) / best * out};
  return true;
}

double COperationPass::RaisedTopIn(const CBaseTreatmentZone* zone) const {
  const auto known = RaisedTops.find(zone);
  if (known != RaisedTops.end()) return known->second;
  const double top = Owner != nullptr ? Owner->GetRaisedTopIn(zone) : -DBL_MAX;
  RaisedTops.emplace(zone, top);
  return top;
}

void COperationPass::RiseFrom(CBaseTreatmentZone* zone, bool home) {
  // A toolpath that ends with a move above the metal has left the tool at the clearance plane.
  if (CurZ >= ClearanceZ - kSamePoint) return;
  if (IsDrillingOperation(zone)) {
    AddZMove(zone, home, CurZ, ClearanceZ, CurX, CurY, IdleZ);
  } else {
    // Slowly out of the line: metal up to its top may stand round the tool (the wall of a
    // drilled hole round a clean-up off its axis, a pocket's core beside a groove).
    const double top = LineTop(zone);
    if (CurZ < top) AddZMove(zone, false, CurZ, top, CurX, CurY, IdleZ);
    AddZMove(zone, true, std::max(CurZ, top), ClearanceZ, CurX, CurY, IdleZ);
  }
  CurZ = ClearanceZ;
}

void COperationPass::AddLeadLine(CBaseTreatmentZone* zone, const T2DPoint& to) {
  CStraight* line = Container->AddStraightForMachine(mttKeepDefault, true, CurX, CurY, to.x, to.y);
  SetToolpathLineStyle(line, zone->Tool.Diameter, zone->GetWorkColor());
  Collected.push_back(line);
  AddSegment(line, zone, kSegmentXY, false, CurZ, CurZ, CurX, CurY, Cutting);
  SetCurrent(to.x, to.y, CurZ);
}

CGroup* COperationPass::BuildToolpath(CMachineDrawingContainer* container) {
  // The zones ask the view where their lines lie: in a view that does not hold the pass's regions
  // (another copy of the design, such as the editor's design beside the part's manufacturing
  // copy the mill sequenced) they have no place, and the build would go wrong deep inside a zone.
  for (int i = 0; container != nullptr && i < GetOperationCount(); ++i)
    ZASSERT_TEXT(GetOperationRef(i)->Region->GetParent() == container, "theRef->Region->Parent == Container");
  ClearToolpath();
  Segments = std::make_unique<CToolpathSegmentList>();
  NCLines.clear();
  CuttingBlocks = 0;
  NCLines.emplace_back(kPassReferenceReturn);
  NCLines.emplace_back(kPassToolChangeModes);
  const std::int32_t toolNumber = Owner != nullptr ? Owner->IndexOfTool(ToolCode) + 1 : 0;
  char toolLine[64];
  std::snprintf(toolLine, sizeof toolLine, "M06T%02d (dia ", static_cast<int>(toolNumber));
  NCLines.push_back(AnsiString(toolLine) + FormatNCNumber(Tool.Diameter, 2) + "mm)");
  WorkLength = IdleLength = 0.0;
  ToolpathLineCount = 0;
  Timing = TTimingInfo{};
  if (container == nullptr || Owner == nullptr) return nullptr;

  IMachineProperties* machine = Owner->GetFabricatorMachine();
  // Without a fabricator machine the machining cannot be timed: the mill's records cannot be
  // priced, which the price run reports for them.
  if (machine == nullptr)
    throw EPriceCalculation("No fabricator machine can run the Mill process: the milling time cannot be priced.");
  const std::int32_t machineID = Owner->GetFabricatorMachineID();
  IdleXY = TMillToolSpeedAndFeed{machine->GetFloatProperty(kToolIdleFeedProperty, true), 0.0, 0.0};
  const double zFeed = machine->GetFloatProperty(kToolZIdleFeedProperty, true);
  IdleZ = TMillToolSpeedAndFeed{zFeed > 0.0 ? zFeed : IdleXY.Feed, 0.0, 0.0};
  const double change = machine->GetFloatProperty(kToolChangeTimeProperty, true);
  ToolChangeRecord = TMillToolSpeedAndFeed{change > 0.0 ? change : kDefaultToolChangeSeconds, 0.0, 0.0};

  Container = container;
  SpindleSpeed = 0.0;
  Home = Owner->GetHomePoint();
  StockTop = Owner->GetStockTop(*this);
  RaisedTops.clear();
  ClearanceZ = std::max(Home.Z + kClearanceAboveHome, StockTop + kRapidClearance);
  SetCurrent(Home.X, Home.Y, Home.Z);
  Collected.clear();

  // The toolpaths are no regions of the part: made as scratch, they leave the view's lists and
  // maps standing from zone to zone, which every zone's line otherwise found afresh (as when the
  // planning measures a zone). The pass's toolpath, which stays, joins the view when it ends.
  const CMachineDrawingContainer::TScratchLines scratch(*container);
  // Nothing of the build is recorded for undo, and the view counts as modified only when it did.
  CToolpathBuildScope scope(container);
  try {
    CBaseTreatmentZone* lastBuilt = nullptr;  // the zone that began the last step that cut
    CBaseTreatmentZone* lastCut = nullptr;    // the last zone that step cut
    const int count = GetOperationCount();
    int j = 0;
    while (j < count) {
      CBaseTreatmentZone* zone = GetZone(j);
      if (zone == nullptr) {
        ++j;
        continue;
      }
      Cutting = zone->GetSpeedAndFeedRecord(machineID);
      ArcCutting = Cutting;
      ArcCutting.Feed *= 0.6;
      Plunge = Cutting;
      Plunge.Feed *= 0.5;
      CGroup* toolpath = zone->BuildToolpath(container);
      // The pass takes the toolpath over: the zone forgets it.
      zone->Toolpath = nullptr;
      zone->ToolpathContainer = nullptr;
      // A spot where an earlier pass took the metal away already centres nothing.
      if (toolpath != nullptr && IsSpotCleared(zone)) {
        container->DeleteRegionGroup(toolpath);
        toolpath = nullptr;
      }
      // A toolpath without a cutting move has no place to begin: it cuts nothing.
      if (toolpath != nullptr && (zone->StartPoint[0] == kNotLimited || zone->EndPoint[0] == kNotLimited)) {
        container->DeleteRegionGroup(toolpath);
        toolpath = nullptr;
      }
      if (toolpath == nullptr) {
        ++j;
        continue;
      }
      const double startX = zone->StartPoint[0], startY = zone->StartPoint[1];
      const double width = zone->Tool.Diameter;
      // A grooving mill's disc starts in the wall: it comes down beside it and feeds in.
      T2DPoint entry{startX, startY};
      const bool leadIn = GrooveLeadPoint(zone, {startX, startY}, entry);
      CGraphic* approach = nullptr;
      if (std::fabs(CurX - entry.x) > kSamePoint || std::fabs(CurY - entry.y) > kSamePoint)
        approach = AddLinkLine(zone, width, CurX, CurY, entry.x, entry.y);
      // The tool is changed before the first zone that cuts, whichever operation that is.
      if (lastBuilt == nullptr) {
        AddSegment(nullptr, zone, kSegmentToolChange, true, Home.Z, Home.Z, Home.X, Home.Y, ToolChangeRecord, true);
      } else {
        // The tool leaves the zone it cut last: the lift is that zone's move.
        RiseFrom(lastCut, false);
      }
      AddSegment(approach, zone, kSegmentXY, true, ClearanceZ, ClearanceZ, CurX, CurY, IdleXY);
      // Fast down only to the entry level above the line's top: a zone below its line's first
      // zone may lie where metal still stands (a wider tool's leavings, a drilled hole's wall, a
      // core cut free), and the blank need not be faced exactly to size.
      AddZMove(zone, true, ClearanceZ, EntryLevel(zone), entry.x, entry.y, IdleZ);
      SetCurrent(entry.x, entry.y, EntryLevel(zone));
      if (leadIn) {
        AddZMove(zone, false, CurZ, CutZ(zone), entry.x, entry.y, Plunge);
        SetCurrent(entry.x, entry.y, CutZ(zone));
        AddLeadLine(zone, {startX, startY});
      }

      int e = j + 1;
      if (FindOuterWallRun(j, toolpath, e)) {
        BuildOuterWallRun(j, e, toolpath);
      } else if (FindLayerRun(j, e)) {
        BuildLayerRun(j, e, toolpath);
      } else {
        e = j + 1;
        if (IsHoleOperation(zone)) {
          // A hole's cycle starts at the zone's top: fed down to it, as a cut.
          if (CurZ > zone->TopZ + kSamePoint) AddZMove(zone, false, CurZ, zone->TopZ, startX, startY, Cutting);
        } else if (CurZ > CutZ(zone) + kSamePoint) {
          AddZMove(zone, false, CurZ, CutZ(zone), startX, startY, Plunge);
        }
        SetCurrent(zone->EndPoint[0], zone->EndPoint[1], CutZ(zone));
        BuildZoneToolpath(zone, toolpath);
      }
      lastBuilt = zone;
      lastCut = GetZone(e - 1) != nullptr ? GetZone(e - 1) : zone;
      // And out of the groove before it rises.
      if (T2DPoint exit; leadIn && GrooveLeadPoint(lastCut, {CurX, CurY}, exit)) AddLeadLine(lastCut, exit);
      j = e;
    }

    // The way home follows the last zone that cut, whichever operation that is.
    if (lastBuilt != nullptr) {
      CGraphic* home = nullptr;
      if (std::fabs(CurX - Home.X) > kSamePoint || std::fabs(CurY - Home.Y) > kSamePoint)
        home = AddLinkLine(lastBuilt, lastBuilt->Tool.Diameter, CurX, CurY, Home.X, Home.Y);
      if (std::fabs(lastBuilt->GetBottomZ() - Home.Z) > kSamePoint) RiseFrom(lastBuilt, true);
      AddSegment(home, lastBuilt, kSegmentXY, true, ClearanceZ, ClearanceZ, CurX, CurY, IdleXY);
      SetCurrent(Home.X, Home.Y, ClearanceZ);
    }

    ToolpathGroup = GroupMoves(container, Collected);
    Collected.clear();
    scope.Keep(ToolpathGroup);
  } catch (...) {
    // The scope sweeps the lines the build made; the segments must not outlive them.
    Segments = std::make_unique<CToolpathSegmentList>();
    Collected.clear();
    ToolpathGroup = nullptr;
    throw;
  }
  CurrentPrim = PreviousPrim = nullptr;
  FinishTiming();
  ToolpathLineCount = ToolpathGroup != nullptr ? ToolpathGroup->GetItemsCount() : 0;
  return ToolpathGroup;
}

bool COperationPass::IsSpotCleared(const CBaseTreatmentZone* zone) const {
  const auto* spot = dynamic_cast<const CCenteringDrillZone*>(zone);
  if (spot == nullptr || zone->GetOperationKind() != mzCenteringDrill || Owner == nullptr) return false;
  return Owner->IsMetalGoneAt(*this, spot->CentreX, spot->CentreY, zone->GetBottomZ() + kSpotLeastCut,
                              zone->Tool.Diameter / 2);
}

void COperationPass::FinishTiming() {
  WorkLength = IdleLength = 0.0;
  CuttingBlocks = 0;
  Timing = TTimingInfo{};
  for (CToolpathSegment* segment : *Segments) {
    const double seconds = segment->GetDurationMs() / 1000.0;
    if (segment->Kind == kSegmentToolChange) {
      AddTime(kPassToolChangeTime, seconds);
    } else {
      if (segment->Rapid) {
        AddTime(kPassIdleTime, seconds);
        IdleLength += segment->GetLength();
      } else {
        AddTime(kPassWorkTime, seconds);
        WorkLength += segment->GetLength();
      }
      AnsiString block = segment->GetNCLine();
      if (!block.empty()) {
        if (!segment->Rapid) ++CuttingBlocks;
        NCLines.push_back(std::move(block));
      }
    }
    AddTime(kPassTotalTime, seconds);
  }
}
