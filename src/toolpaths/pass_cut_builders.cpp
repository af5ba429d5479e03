// The zone cuts of a pass: once the pass has brought the tool to the top of a zone, these turn
// the zone's toolpath lines into segments: one zone on its own (with the drilling and tapping
// cycles of holes), a run of layers of an outer wall cut chain by chain, or a run of layers of
// another feature cut with the first layer's toolpath as template. Every line goes through one
// element step, which lifts and lowers the tool where the toolpath changes between lines in the
// material (the cut colour) and lines above it (the link colour).
#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "millops/mill_operation_params.h"
#include "toolpaths/operation_pass.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/toolpath_moves.h"

namespace {

constexpr double kSamePoint = 0.0001;
constexpr double kDepthTolerance = 1e-9;

bool IsExactly(const CGraphic* line, const std::type_info& type) { return line != nullptr && typeid(*line) == type; }
bool IsArc(const CGraphic* line) { return IsExactly(line, typeid(CArc)); }
bool IsCircle(const CGraphic* line) { return IsExactly(line, typeid(CCircle)); }

T2DPoint ArcPointAt(const CArc& arc, double angle) {
  return {arc.PositionX + arc.Radius * std::cos(angle), arc.PositionY + arc.Radius * std::sin(angle)};
}

// Where the tool leaves or reaches a line as it runs it (its reversed mark honoured).
T2DPoint RunPoint(CGraphic* line, int end) {
  T2DPoint p{0.0, 0.0};
  GetToolpathPoint(line, end, p.x, p.y);
  return p;
}

// A copy of a toolpath line in its view, outside every group.
CGraphic* CopyLine(CGraphic* source) {
  auto* copy = dynamic_cast<CGraphic*>(source->Duplicate());
  if (copy != nullptr) copy->SetLineMachineTool(source->GetLineMachineTool());
  return copy;
}

}  // namespace

double COperationPass::CutZ(const CBaseTreatmentZone* zone) const {
  const double bottom = zone->GetBottomZ();
  const auto* groove = dynamic_cast<const CGrooveZone*>(zone);
  if (groove == nullptr || zone->Tool.ToolType != cttGroovingMill || groove->GrooveWidth <= 0.0) return bottom;
  // A grooving mill's disc is as thick as its cutting length: its tip stays low enough that the
  // disc keeps below the groove's top, and no lower than the groove's bottom. (Layers of 0.9 of
  // the disc would otherwise lift the first disc above the groove into the wall.)
  const double top = groove->GrooveTopZ, low = groove->GrooveTopZ - groove->GrooveWidth;
  return std::max(low, std::min(bottom, top - zone->Tool.Length));
}

const TMillToolSpeedAndFeed& COperationPass::RecordFor(const CBaseTreatmentZone* zone, CGraphic* line,
                                                      bool circles) const {
  const bool curved = IsArc(line) || (circles && IsCircle(line));
  return curved && IsContourLikeKind(zone->GetOperationKind()) ? ArcCutting : Cutting;
}

T2DPoint COperationPass::GetElementStartPoint() {
  CGraphic* line = CurrentPrim;
  if (line == nullptr) return {0.0, 0.0};
  if (IsCircle(line)) return RunPoint(line, 0);
  if (IsArc(line)) {
    const auto& arc = static_cast<const CArc&>(*line);
    const T2DPoint far = ArcPointAt(arc, arc.StartAngle + arc.DeltaAngle);
    const T2DPoint near = ArcPointAt(arc, arc.StartAngle);
    // Where the move before left the tool decides first: two halves of a ring meet at both
    // their ends, and their first meeting may lie where the tool is not.
    if (PreviousPrim != nullptr) {
      const T2DPoint left = RunPoint(PreviousPrim, 1);
      const auto at = [&left](const T2DPoint& p) {
        return std::fabs(left.x - p.x) <= kSamePoint && std::fabs(left.y - p.y) <= kSamePoint;
      };
      if (at(near)) return near;
      if (at(far)) {
        ReversedFlag = true;
        return far;
      }
    }
    double mx = 0.0, my = 0.0;
    // The move before it arrives at the arc's far end: the arc is run backwards.
    if (PreviousPrim != nullptr && FindToolpathMeeting(PreviousPrim, line, mx, my) &&
        std::fabs(mx - far.x) <= kSamePoint && std::fabs(my - far.y) <= kSamePoint)
      ReversedFlag = true;
    return ReversedFlag ? far : near;
  }
  return RunPoint(line, 0);
}

void COperationPass::BuildElement(CBaseTreatmentZone* zone, const TMillToolSpeedAndFeed& record) {
  CGraphic* line = CurrentPrim;
  const T2DPoint s = GetElementStartPoint();
  const TColorRef work = zone->GetWorkColor();
  const TColorRef link = zone->GetSlewColor();
  const TColorRef c = ColourOf(line);
  const TColorRef p = PreviousPrim != nullptr ? ColourOf(PreviousPrim) : work;
  const double top = LineTop(zone), bottom = CutZ(zone);
  if (p != c) {
    if (p == work && c == link) {
      AddZMove(zone, false, bottom, top, s.x, s.y, IdleZ);
      AddZMove(zone, true, top, ClearanceZ, s.x, s.y, IdleZ);
    } else {
      // Fast only down to where the metal is known to be gone at that place; the rest at the
      // plunge feed.
      const double fast = std::max(bottom, DescentLevel(zone));
      AddZMove(zone, true, ClearanceZ, fast, s.x, s.y, IdleZ);
      if (fast > bottom + kSamePoint) AddZMove(zone, false, fast, bottom, s.x, s.y, Plunge);
    }
  }
  if (c == link) AddSegment(line, zone, kSegmentXY, true, ClearanceZ, ClearanceZ, s.x, s.y, IdleXY);
  else AddSegment(line, zone, kSegmentXY, false, bottom, bottom, s.x, s.y, record);
}

void COperationPass::BuildZoneToolpath(CBaseTreatmentZone* zone, CGroup* toolpath) {
  PreviousPrim = nullptr;
  std::vector<CGraphic*> lines = TakeMoves(Container, toolpath);
  CurrentPrim = lines.empty() ? nullptr : lines.front();
  if (IsHoleOperation(zone)) {
    const double top = zone->TopZ, bottom = zone->GetBottomZ();
    const double x = zone->StartPoint[0], y = zone->StartPoint[1];
    const double d = zone->Tool.Diameter;
    const bool drill = zone->Tool.ToolType == cttDrill, tap = zone->Tool.ToolType == cttTap;
    const double step = drill ? 2.5 * d : tap ? d : 0.0;
    if (step > 0.0) {
      // Pecking: the drill clears its chips above the hole between steps and comes back fast only
      // to kPlungeClearance above the depth it drilled (chips fallen back may lie there), feeding
      // the rest; the tap turns back out to where the step began.
      double z = top, feedFrom = top;
      while (true) {
        const double from = z;
        z -= step;
        if (z <= bottom + kDepthTolerance) z = bottom;
        AddSegment(CurrentPrim, zone, kSegmentZ, false, feedFrom, z, x, y, Cutting);
        feedFrom = z;
        if (!(z > bottom + kDepthTolerance)) break;
        if (drill) {
          const double clear = top + 2.0 * d, near = std::min(clear, z + kPlungeClearance);
          AddSegment(CurrentPrim, zone, kSegmentZ, true, z, clear, x, y, IdleZ);
          AddSegment(CurrentPrim, zone, kSegmentZ, true, clear, near, x, y, IdleZ);
          feedFrom = near;
        } else {
          AddSegment(CurrentPrim, zone, kSegmentZ, false, z, from, x, y, Cutting);
          AddSegment(CurrentPrim, zone, kSegmentZ, false, from, z, x, y, Cutting);
        }
      }
    } else {
      AddSegment(CurrentPrim, zone, kSegmentZ, false, top, bottom, x, y, Cutting);
    }
    if (tap) {
      // A tap leaves its thread turning back at its own feed, one pitch a turn: any faster and
      // it strips the thread it has just cut.
      AddSegment(CurrentPrim, zone, kSegmentZ, false, bottom, top, x, y, Cutting);
      SetCurrent(x, y, top);
    }
    Collected.insert(Collected.end(), lines.begin(), lines.end());
    return;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    CGraphic* line = lines[i];
    // The pass has brought the tool down where the zone's first cut begins (its start point): a
    // link leading there (an approach from the rest point) is drawn, not run; run, it would lift
    // the tool from the bottom at the far end of that link.
    if (i == 0 && lines.size() > 1 && ColourOf(line) != zone->GetWorkColor()) {
      Collected.push_back(line);
      continue;
    }
    CurrentPrim = line;
    // An arc the builder marked as run backwards is run so where the move before does not tell
    // (the loops of an offset leave gaps of a few ten-thousandths between their moves).
    ReversedFlag = line->Reversed;
    BuildElement(zone, RecordFor(zone, line, true));
    if (IsArc(line) && ReversedFlag) line->Reversed = true;
    Collected.push_back(line);
    PreviousPrim = line;
    StandAfter(zone, line);
  }
}

void COperationPass::StandAfter(CBaseTreatmentZone* zone, CGraphic* line) {
  const T2DPoint end = RunPoint(line, 1);
  SetCurrent(end.x, end.y, ColourOf(line) == zone->GetSlewColor() ? ClearanceZ : CutZ(zone));
}

bool COperationPass::FindOuterWallRun(int j, CGroup* toolpath, int& e) const {
  e = j + 1;
  CBaseTreatmentZone* zone = GetZone(j);
  if (zone == nullptr || toolpath == nullptr || toolpath->GetItemsCount() < 2 || j >= GetOperationCount() - 1)
    return false;
  const std::uint8_t kind = zone->GetOperationKind();
  if ((kind != mzOuterContour && kind != mzOuterCorners) || zone->LayerCount < 1) return false;
  const std::vector<CGraphic*> lines = MovesOf(toolpath);
  if (std::none_of(lines.begin(), lines.end(), [&](CGraphic* l) { return ColourOf(l) == zone->GetSlewColor(); }))
    return false;
  for (CBaseTreatmentZone* next = GetZone(e); next != nullptr; next = GetZone(++e))
    if (next->GetOperationKind() != kind || next->LayerCount != zone->LayerCount || next->Tool.Code != zone->Tool.Code)
      break;
  return e - j > 1;
}

bool COperationPass::FindLayerRun(int j, int& e) const {
  e = j + 1;
  CBaseTreatmentZone* zone = GetZone(j);
  if (zone == nullptr || zone->LayerCount < 1) return false;
  const std::uint8_t kind = zone->GetOperationKind();
  for (CBaseTreatmentZone* next = GetZone(e); next != nullptr; next = GetZone(++e))
    if (next->GetOperationKind() != kind || next->LayerCount != zone->LayerCount || next->Layer == 1 ||
        next->Tool.Code != zone->Tool.Code)
      break;
  return e - j > 1;
}

void COperationPass::BuildOuterWallRun(int a, int b, CGroup* toolpath) {
  CBaseTreatmentZone* first = GetZone(a);
  const TColorRef work = first->GetWorkColor(), link = first->GetSlewColor();
  const std::vector<CGraphic*> lines = MovesOf(toolpath);
  const auto n = lines.size();
  // The chains of cut lines between the links, once round from the first cut line.
  std::vector<std::vector<CGraphic*>> chains;
  const auto firstCut = std::find_if(lines.begin(), lines.end(), [&](CGraphic* l) { return ColourOf(l) == work; });
  if (firstCut != lines.end()) {
    const auto f = static_cast<std::size_t>(firstCut - lines.begin());
    std::vector<CGraphic*> chain;
    PreviousPrim = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
      CGraphic* line = lines[(f + i) % n];
      CurrentPrim = line;
      ReversedFlag = line->Reversed;
      GetElementStartPoint();
      if (IsArc(line) && ReversedFlag) line->Reversed = true;
      PreviousPrim = line;
      const TColorRef colour = ColourOf(line);
      if (colour == work) {
        chain.push_back(line);
      } else if (colour == link && !chain.empty()) {
        chains.push_back(std::move(chain));
        chain.clear();
      }
    }
    if (!chain.empty()) chains.push_back(std::move(chain));
  }

  for (std::size_t ci = 0; ci < chains.size(); ++ci) {
    const std::vector<CGraphic*>& chain = chains[ci];
    const T2DPoint start = RunPoint(chain.front(), 0);
    if (ci > 0) {
      CGraphic* linkLine = AddLinkLine(first, first->Tool.Diameter, CurX, CurY, start.x, start.y);
      AddZMove(first, false, CurZ, LineTop(first), CurX, CurY, IdleZ);
      AddZMove(first, true, LineTop(first), ClearanceZ, CurX, CurY, IdleZ);
      AddSegment(linkLine, first, kSegmentXY, true, ClearanceZ, ClearanceZ, CurX, CurY, IdleXY);
      AddZMove(first, true, ClearanceZ, EntryLevel(first), start.x, start.y, IdleZ);
      SetCurrent(start.x, start.y, EntryLevel(first));
    }
    // The tool stands at the wall's top: it goes down to the first layer before cutting.
    if (CurZ > CutZ(first) + kSamePoint)
      AddZMove(first, false, CurZ, CutZ(first), CurX, CurY, Plunge);
    for (int l = a; l < b; ++l) {
      CBaseTreatmentZone* layer = GetZone(l);
      const bool forward = (l - a) % 2 == 0;
      PreviousPrim = nullptr;
      for (std::size_t k = 0; k < chain.size(); ++k) {
        CGraphic* source = forward ? chain[k] : chain[chain.size() - 1 - k];
        CGraphic* copy = CopyLine(source);
        if (copy == nullptr) continue;
        copy->Reversed = forward ? source->Reversed : !source->Reversed;
        ReversedFlag = copy->Reversed;
        SetToolpathLineStyle(copy, layer->Tool.Diameter, ColourOf(source));
        Collected.push_back(copy);
        const T2DPoint end = RunPoint(copy, 1);
        SetCurrent(end.x, end.y, CutZ(layer));
        CurrentPrim = copy;
        BuildElement(layer, RecordFor(layer, copy, forward));
        if (forward && IsArc(copy) && ReversedFlag) copy->Reversed = true;
        PreviousPrim = copy;
      }
      // The chain ends where the layer cut last: below it the next layer's metal still stands.
      if (l + 1 < b) StepDown(GetZone(l + 1), CutZ(layer), CutZ(GetZone(l + 1)));
    }
  }
  PreviousPrim = CurrentPrim = nullptr;
  Container->DeleteRegionGroup(toolpath);
}

void COperationPass::StepDown(CBaseTreatmentZone* zone, double cutLevel, double bottom) {
  const double fastTo = std::min(CurZ, cutLevel + kPlungeClearance);
  if (CurZ > fastTo + kSamePoint) {
    AddZMove(zone, true, CurZ, fastTo, CurX, CurY, IdleZ);
    CurZ = fastTo;
  }
  if (CurZ > bottom + kSamePoint) AddZMove(zone, false, CurZ, bottom, CurX, CurY, Plunge);
  CurZ = bottom;
}

void COperationPass::BuildLayerRun(int a, int b, CGroup* toolpath) {
  CBaseTreatmentZone* first = GetZone(a);
  std::vector<CGraphic*> pattern = MovesOf(toolpath);
  // The tool comes down where the first cut begins: a link leading there is not run (see
  // BuildZoneToolpath); it goes with the template.
  if (pattern.size() > 1 && ColourOf(pattern.front()) != first->GetWorkColor()) pattern.erase(pattern.begin());
  // The tool stands at the feature's top: it goes down to the first layer before cutting.
  if (!pattern.empty() && CurZ > CutZ(first) + kSamePoint)
    AddZMove(first, false, CurZ, CutZ(first), CurX, CurY, Plunge);
  for (int l = a; l < b; ++l) {
    CBaseTreatmentZone* layer = GetZone(l);
    PreviousPrim = nullptr;
    T2DPoint layerStart{CurX, CurY};
    // Every layer runs the same lines: where a line begins, the layer before has cut already.
    RunCutLevel = l > a ? std::min(EntryLevel(first), CutZ(GetZone(l - 1)) + kPlungeClearance) : kNoRunCutLevel;
    // How deep the tool has cut where it stands when the layer ends: down to the layer's bottom
    // where its last line cut, or where its first line cut after going back there; only the
    // feature's top where the layer began or ended above the metal.
    double cutLevel = CutZ(layer);
    for (std::size_t k = 0; k < pattern.size(); ++k) {
      CGraphic* source = pattern[k];
      CGraphic* copy = CopyLine(source);
      if (copy == nullptr) continue;
      copy->Reversed = source->Reversed;
      if (k == 0) layerStart = RunPoint(copy, 0);
      SetToolpathLineStyle(copy, layer->Tool.Diameter, ColourOf(source));
      Collected.push_back(copy);
      const T2DPoint end = RunPoint(copy, 1);
      SetCurrent(end.x, end.y, CutZ(layer));
      CurrentPrim = copy;
      ReversedFlag = copy->Reversed;
      BuildElement(layer, RecordFor(layer, copy, true));
      if (IsArc(copy) && ReversedFlag) copy->Reversed = true;
      PreviousPrim = copy;
      StandAfter(layer, copy);
      const bool lastOfLayer = k + 1 == pattern.size();
      // The layer ended above the metal.
      if (lastOfLayer && CurZ >= ClearanceZ) cutLevel = LineTop(first);
      // An open contour goes back to its start above the material before the next layer.
      if (lastOfLayer && l + 1 < b &&
          (std::fabs(CurX - layerStart.x) > kSamePoint || std::fabs(CurY - layerStart.y) > kSamePoint)) {
        CGraphic* back = AddLinkLine(layer, layer->Tool.Diameter, CurX, CurY, layerStart.x, layerStart.y);
        if (CurZ < ClearanceZ) AddZMove(layer, true, CurZ, ClearanceZ, CurX, CurY, IdleZ);
        AddSegment(back, layer, kSegmentXY, true, ClearanceZ, ClearanceZ, CurX, CurY, IdleXY);
        SetCurrent(layerStart.x, layerStart.y, ClearanceZ);
        cutLevel = ColourOf(pattern.front()) == layer->GetWorkColor() ? CutZ(layer) : LineTop(first);
        // Fast down to the entry level at least, as onto any zone.
        if (cutLevel + kPlungeClearance > EntryLevel(first)) {
          AddZMove(layer, true, ClearanceZ, EntryLevel(first), CurX, CurY, IdleZ);
          CurZ = EntryLevel(first);
        }
      }
    }
    // Below the deepest level cut where the tool stands, the next layer's metal still stands.
    if (l + 1 < b) StepDown(GetZone(l + 1), cutLevel, CutZ(GetZone(l + 1)));
  }
  RunCutLevel = kNoRunCutLevel;
  PreviousPrim = CurrentPrim = nullptr;
  Container->DeleteRegionGroup(toolpath);
}

double COperationPass::DescentLevel(const CBaseTreatmentZone* zone) const {
  return RunCutLevel != kNoRunCutLevel ? RunCutLevel : EntryLevel(zone);
}
