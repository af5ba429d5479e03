#include "regions/updated_region.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_set>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/kernel/split_primitives.h"
#include "drawing/kernel/tool_trajectory.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/angles.h"

namespace {

constexpr double kProbeRadius = 0.5;
constexpr double kFirstTrajectoryFactor = 1.3;
constexpr double kRetryFactor = 0.8;
constexpr double kArcRayLength = 100.0;
constexpr double kParallelWindow = 0.2;
constexpr double kSmallGap = 0.0001;
constexpr double kNoFreePiece = 1e15;
constexpr double kSmallestFreePiece = 0.001;
constexpr double kFallbackDistance = 1.25;

CDrawingContainer* ViewOf(CDrawingPrim* item) {
  if (auto* group = dynamic_cast<CGroup*>(item)) return group->GetView();
  return dynamic_cast<CDrawingContainer*>(item->GetParent());
}

T2DPoint EndOf(CGraphic* line, int end) { return CGraphic::GetEndPoint(line, end); }

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool Coincide(const T2DPoint& a, const T2DPoint& b) { return Distance(a, b) <= kSmallGap; }

bool IsExactly(CDrawingPrim* item, const std::type_info& type) { return item != nullptr && typeid(*item) == type; }

std::vector<CGraphic*> MembersOf(CDrawingPrim* item) {
  std::vector<CGraphic*> members;
  for (int i = 0; i < item->GetItemsCount(); ++i)
    if (auto* line = dynamic_cast<CGraphic*>(item->GetItem(i))) members.push_back(line);
  return members;
}

T2DPoint MidPoint(CGraphic* line) {
  if (auto* arc = dynamic_cast<CArc*>(line)) {
    const double a = arc->GetStartAngle() + arc->GetDeltaAngle() / 2;
    return {arc->PositionX + arc->Radius * std::cos(a), arc->PositionY + arc->Radius * std::sin(a)};
  }
  const T2DPoint a = EndOf(line, 0), b = EndOf(line, 1);
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// What a free stretch offers the tool: an arc its radius, a straight its length.
double SizeOf(CGraphic* line) {
  if (auto* arc = dynamic_cast<CArc*>(line)) return std::fabs(arc->Radius);
  if (auto* straight = dynamic_cast<CLine*>(line)) return straight->GetLineLength();
  return 0.0;
}

// Everything the build does to the view is put back when it ends, however it ends, but for the
// lines and group of the result: the scratch items are deleted, the undo history, selection,
// highlights and remembered line settings are as they were, and the ident counters go back as
// far as the result allows.
class ViewRestorer {
public:
  explicit ViewRestorer(CDrawingContainer* view)
      : view_(view), machine_(dynamic_cast<CMachineDrawingContainer*>(view)), lock_(LockOf(machine_)), idents_(view),
        undoSuspended_(view->UndoSuspended) {
    if (CMachineDrawingContainer* machine = machine_) {
      settings_[0] = machine->MachineSettings[0];
      settings_[1] = machine->MachineSettings[1];
    }
    view_->UndoSuspended = true;
    for (CGraphic* p : *view_->GraphObjList) known_.insert(p);
    for (CGroup* g : *view_->GroupObjList) known_.insert(g);
    selectedLines_.assign(view_->ftmpGroup->GroupObj.begin(), view_->ftmpGroup->GroupObj.end());
    selectedGroups_.assign(view_->ftmpGroup->GroupGr.begin(), view_->ftmpGroup->GroupGr.end());
    highlights_.assign(view_->HighlightList.begin(), view_->HighlightList.end());
  }

  ~ViewRestorer() {
    std::unordered_set<CDrawingPrim*> keep;
    if (Result != nullptr) {
      keep.insert(Result);
      for (CDrawingPrim* line : MembersOf(Result)) keep.insert(line);
    }
    const std::vector<CGroup*> groups(view_->GroupObjList->begin(), view_->GroupObjList->end());
    for (CGroup* g : groups)
      if (known_.count(g) == 0 && keep.count(g) == 0) view_->DeleteItem(g);
    const std::vector<CGraphic*> lines(view_->GraphObjList->begin(), view_->GraphObjList->end());
    for (CGraphic* p : lines)
      if (known_.count(p) == 0 && keep.count(p) == 0) view_->DeleteItem(p);
    view_->ftmpGroup->Clear();
    for (CGraphic* p : selectedLines_)
      if (view_->GraphObjList->IndexOf(p) >= 0 && p->GetGroup() == nullptr) view_->ftmpGroup->InsertObj(p, -1);
    for (CGroup* g : selectedGroups_)
      if (view_->GroupObjList->IndexOf(g) >= 0 && g->GetParentGroup() == nullptr) view_->ftmpGroup->InsertGroup(g, -1);
    view_->HighlightList.SetCount(0);
    for (CGraphic* p : highlights_)
      if (view_->GraphObjList->IndexOf(p) >= 0) view_->HighlightList.Add(p);
    if (machine_ != nullptr) {
      machine_->MachineSettings[0] = settings_[0];
      machine_->MachineSettings[1] = settings_[1];
    }
    view_->UndoSuspended = undoSuspended_;
  }

  ViewRestorer(const ViewRestorer&) = delete;
  ViewRestorer& operator=(const ViewRestorer&) = delete;

  // The group that stays, with its lines.
  CGroup* Result = nullptr;

private:
  static std::unique_lock<std::recursive_mutex> LockOf(CMachineDrawingContainer* machine) {
    if (machine == nullptr) return {};
    return std::unique_lock<std::recursive_mutex>(machine->GetMapLock());
  }

  CDrawingContainer* view_;
  CMachineDrawingContainer* machine_;
  // Held until everything else is put back (members go in reverse order).
  std::unique_lock<std::recursive_mutex> lock_;
  CKeepIdentCounters idents_;
  TMachineSettingsRecord settings_[2];
  bool undoSuspended_;
  std::unordered_set<CDrawingPrim*> known_;
  std::vector<CGraphic*> selectedLines_;
  std::vector<CGroup*> selectedGroups_;
  std::vector<CGraphic*> highlights_;
};

// A group of the view that never joins its group list: it only holds lines for the build.
std::unique_ptr<CGroup> ScratchGroup(CDrawingContainer* view) { return std::unique_ptr<CGroup>(view->NewGroup(false)); }

// The crossings of a line with every line of the bounding regions.
TIntersectionList CrossingsWith(CGraphic* line, const std::vector<CGraphic*>& boundingLines, bool keepEnds,
                                bool tangents) {
  TIntersectionList found;
  bool overlap = false;
  for (CGraphic* other : boundingLines) IntersectPrimitives(line, other, found, keepEnds, overlap, tangents, false);
  return found;
}

// Cuts a line at one crossing record; the two parts, or none when the record lies at its end.
std::vector<CGraphic*> CutAt(CGraphic* line, const TIntersectPoint2DStruct& record) {
  std::unique_ptr<TListT<CGraphic>> parts;
  SplitPrimitiveAtPoints(line, 1, &record, false, parts, true);
  if (parts == nullptr) return {};
  return std::vector<CGraphic*>(parts->begin(), parts->end());
}

// Of two parts, the one without an end at p (the other is deleted); the first without either.
CGraphic* PartAwayFrom(CDrawingContainer* view, const std::vector<CGraphic*>& parts, const T2DPoint& p) {
  const auto nearness = [&p](CGraphic* part) { return std::min(Distance(EndOf(part, 0), p), Distance(EndOf(part, 1), p)); };
  CGraphic* away = nearness(parts[0]) >= nearness(parts[1]) ? parts[0] : parts[1];
  for (CGraphic* part : parts)
    if (part != away) view->DeleteItem(part);
  return away;
}

// Of two parts, the one with an end at p (the other is deleted).
CGraphic* PartAt(CDrawingContainer* view, const std::vector<CGraphic*>& parts, const T2DPoint& p) {
  const auto nearness = [&p](CGraphic* part) { return std::min(Distance(EndOf(part, 0), p), Distance(EndOf(part, 1), p)); };
  CGraphic* at = nearness(parts[0]) <= nearness(parts[1]) ? parts[0] : parts[1];
  for (CGraphic* part : parts)
    if (part != at) view->DeleteItem(part);
  return at;
}

// Two pieces that share a stretch become one line between the two of their ends that meet the
// rest of the outline: a piece cut back at both ends leaves two overlapping parts, and an
// extension that runs back along its piece overlaps it. Without two such ends, the first
// piece's first end to the second piece's second end. Null when the line would have no length.
CGraphic* MergeOverlapping(CDrawingContainer* view, CGraphic* p, CGraphic* q, const std::vector<CGraphic*>& others,
                           const T2DPoint& common) {
  std::vector<T2DPoint> outer;
  for (CGraphic* piece : {p, q})
    for (int end = 0; end < 2; ++end) {
      const T2DPoint e = EndOf(piece, end);
      const bool meets = std::any_of(others.begin(), others.end(), [&](CGraphic* other) {
        return other != p && other != q && (Coincide(EndOf(other, 0), e) || Coincide(EndOf(other, 1), e));
      });
      if (meets) outer.push_back(e);
    }
  if (outer.size() != 2) outer = {EndOf(p, 0), EndOf(q, 1)};
  if (Coincide(outer[0], outer[1])) return nullptr;
  auto* arc = dynamic_cast<CArc*>(p);
  if (arc != nullptr && dynamic_cast<CArc*>(q) != nullptr) {
    // The arc between the two ends that runs through the common stretch.
    const double cx = arc->PositionX, cy = arc->PositionY;
    const double a0 = NormalizeAngle(VectorAngle(outer[0].x - cx, outer[0].y - cy));
    const double a1 = NormalizeAngle(VectorAngle(outer[1].x - cx, outer[1].y - cy));
    const double am = NormalizeAngle(VectorAngle(common.x - cx, common.y - cy));
    const double sweep = NormalizeAngle(a1 - a0);
    if (NormalizeAngle(am - a0) <= sweep) return view->AddArc(cx, cy, std::fabs(arc->Radius), a0, sweep);
    return view->AddArc(cx, cy, std::fabs(arc->Radius), a1, kTwoPi - sweep);
  }
  return view->AddStraight(outer[0].x, outer[0].y, outer[1].x, outer[1].y);
}

class TBuild {
public:
  TBuild(CUpdatedRegionTrajectoryBuilder& builder, CDrawingContainer* view) : builder_(builder), view_(view) {}

  // One pass at the distance; the result group or null.
  CGroup* Pass(CGroup* split, const std::vector<CGraphic*>& chain, const std::vector<bool>& marked, double distance,
               bool& oneLoop);

private:
  void CloseGaps(CInstrumentTrajectoryBuilder& trajectory);
  void JoinCorner(CInstrumentTrajectoryBuilder& trajectory, CGraphic* a, CGraphic* b);
  CStraight* AddJoin(CInstrumentTrajectoryBuilder& trajectory, const T2DPoint& from, const T2DPoint& to);
  void MergeOverlaps(CGroup* outline);
  void Drop(CGraphic* piece) {
    if (std::find(removal_.begin(), removal_.end(), piece) == removal_.end()) removal_.push_back(piece);
  }

  CUpdatedRegionTrajectoryBuilder& builder_;
  CDrawingContainer* view_;
  std::vector<CGraphic*> pieces_;
  std::vector<CGraphic*> removal_;
};

CStraight* TBuild::AddJoin(CInstrumentTrajectoryBuilder& trajectory, const T2DPoint& from, const T2DPoint& to) {
  CStraight* join = view_->AddStraight(true, from, to);
  trajectory.ApplyLineSettings(join);
  pieces_.push_back(join);
  return join;
}

void TBuild::JoinCorner(CInstrumentTrajectoryBuilder& trajectory, CGraphic* a, CGraphic* b) {
  int endA = 0, endB = 0;
  double nearest = DBL_MAX;
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k) {
      const double d = Distance(EndOf(a, i), EndOf(b, k));
      if (d < nearest) {
        nearest = d;
        endA = i;
        endB = k;
      }
    }
  if (!(nearest > kSmallGap)) return;
  builder_.FindJoinPoint(a, endA, b, endB);
  const T2DPoint facingA = builder_.EndA, facingB = builder_.EndB, x = builder_.JoinA;
  if (x.x == DBL_MAX) {
    AddJoin(trajectory, facingA, facingB);
    return;
  }
  CStraight* w = Distance(facingA, x) > kSmallGap ? AddJoin(trajectory, facingA, x) : nullptr;
  CStraight* v = Distance(facingB, x) > kSmallGap ? AddJoin(trajectory, facingB, x) : nullptr;
  if (w == nullptr || v == nullptr) return;
  bool overlap = false;
  TIntersectionList crossings;
  IntersectPrimitives(b, w, crossings, false, overlap, false, false);
  if (crossings.size() == 1) {
    // A's extension reaches B before the meeting point: B loses its end beyond w, w its part
    // beyond B, and v is not needed.
    const TIntersectPoint2DStruct crossing = crossings[0];
    const std::vector<CGraphic*> parts = CutAt(b, crossing);
    if (parts.size() == 2) {
      pieces_.push_back(PartAwayFrom(view_, parts, facingB));
      Drop(b);
    }
    Drop(v);
    if (!crossing.AtEnd2) {
      const std::vector<CGraphic*> wParts = CutAt(w, crossing);
      if (wParts.size() == 2) {
        pieces_.push_back(PartAt(view_, wParts, facingA));
        Drop(w);
      }
    }
    return;
  }
  if (!crossings.empty()) return;
  IntersectPrimitives(a, v, crossings, false, overlap, false, false);
  if (crossings.size() != 1) return;
  // B's extension reaches A before the meeting point: the same the other way round.
  const TIntersectPoint2DStruct crossing = crossings[0];
  const std::vector<CGraphic*> parts = CutAt(a, crossing);
  if (parts.size() == 2) {
    pieces_.push_back(PartAwayFrom(view_, parts, facingA));
    Drop(a);
  }
  Drop(w);
  if (!crossing.AtEnd2) {
    const std::vector<CGraphic*> vParts = CutAt(v, crossing);
    if (vParts.size() == 2) {
      pieces_.push_back(PartAt(view_, vParts, facingB));
      Drop(v);
    }
  }
}

void TBuild::CloseGaps(CInstrumentTrajectoryBuilder& trajectory) {
  // The corners between the pieces as they stand now; what a corner adds is not walked again,
  // and a piece cut back at one corner is still whole for the next.
  const std::vector<CGraphic*> walk = pieces_;
  const std::size_t n = walk.size();
  if (n < 2) return;
  for (std::size_t i = 0; i < n; ++i) JoinCorner(trajectory, walk[i], walk[(i + 1) % n]);
  for (CGraphic* piece : removal_) {
    auto at = std::find(pieces_.begin(), pieces_.end(), piece);
    if (at == pieces_.end()) continue;
    pieces_.erase(at);
    view_->DeleteItem(piece);
  }
  removal_.clear();
}

void TBuild::MergeOverlaps(CGroup* outline) {
  const std::vector<CGraphic*> scan = pieces_;
  std::vector<bool> taken(scan.size(), false);
  for (std::size_t i = 0; i < scan.size(); ++i) {
    if (taken[i]) continue;
    for (std::size_t k = i + 1; k < scan.size(); ++k) {
      T2DPoint common{};
      if (taken[k] || !PrimitivesOverlap(scan[i], scan[k], common)) continue;
      taken[i] = taken[k] = true;
      CGraphic* merged = MergeOverlapping(view_, scan[i], scan[k], pieces_, common);
      for (CGraphic* piece : {scan[i], scan[k]}) {
        pieces_.erase(std::find(pieces_.begin(), pieces_.end(), piece));
        view_->DeleteItem(piece);
      }
      if (merged != nullptr) {
        outline->InsertObj(merged, -1);
        pieces_.push_back(merged);
      }
      break;
    }
  }
}

CGroup* TBuild::Pass(CGroup* split, const std::vector<CGraphic*>& chain, const std::vector<bool>& marked,
                     double distance, bool& oneLoop) {
  pieces_.clear();
  removal_.clear();
  // The trajectory beside the whole outline, a little wider than the tool. It works on a copy:
  // its clean-up may delete short lines, and the chain still names the split group's own.
  CInstrumentTrajectoryBuilder first(split, kFirstTrajectoryFactor * distance, false, kRegionLineSettings, false);
  oneLoop = first.FTrajectories != nullptr && first.FTrajectories->GetCount() == 1;
  auto* loop = oneLoop ? dynamic_cast<CGroup*>((*first.FTrajectories)[0]) : nullptr;
  if (loop == nullptr) {
    oneLoop = false;
    return nullptr;
  }
  // The stretches along a bounding region take their trajectory piece, the free ones a copy.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (!marked[i]) {
      if (auto* copy = dynamic_cast<CGraphic*>(chain[i]->Duplicate())) pieces_.push_back(copy);
      continue;
    }
    const int at = first.FSourcePieces->IndexOf(chain[i]);
    if (at >= 0) pieces_.push_back((*first.FTrajectoryPieces)[at]);
  }
  // The trajectory's group goes; its lines stay loose (those not taken are swept at the end).
  view_->DeleteItem(loop);
  CloseGaps(first);

  std::unique_ptr<CGroup> outline = ScratchGroup(view_);
  for (CGraphic* piece : pieces_) outline->InsertObj(piece, -1);
  outline->GetPolygon();
  if (outline->FictPolygon) MergeOverlaps(outline.get());

  // In by the tool and out again: what the tool leaves of the outline.
  CInstrumentTrajectoryBuilder inward(outline.get(), distance, true, kRegionLineSettings, true);
  if (inward.FTrajectories == nullptr || inward.FTrajectories->GetCount() != 1) return nullptr;
  auto* inner = dynamic_cast<CGroup*>((*inward.FTrajectories)[0]);
  if (inner == nullptr) return nullptr;
  CInstrumentTrajectoryBuilder outward(inner, distance, false, kRegionLineSettings, true);
  if (outward.FTrajectories == nullptr || outward.FTrajectories->GetCount() != 1) return nullptr;
  return dynamic_cast<CGroup*>((*outward.FTrajectories)[0]);
}

}  // namespace

void CUpdatedRegionTrajectoryBuilder::FindJoinPoint(CGraphic* a, int endA, CGraphic* b, int endB) {
  EndA = EndOf(a, endA);
  EndB = EndOf(b, endB);
  const auto direction = [](CGraphic* line, int end, const T2DPoint& at, T2DPoint& rayEnd) {
    if (auto* arc = dynamic_cast<CArc*>(line)) {
      const double angle = end == 1 ? NormalizeAngle(arc->GetStartAngle() + arc->GetDeltaAngle() + kPi / 2)
                                    : NormalizeAngle(arc->GetStartAngle() - kPi / 2);
      rayEnd = {at.x + kArcRayLength * std::cos(angle), at.y + kArcRayLength * std::sin(angle)};
      return angle;
    }
    const T2DPoint s = EndOf(line, 0), e = EndOf(line, 1);
    rayEnd = {at.x + (e.x - s.x), at.y + (e.y - s.y)};
    return VectorAngle(e.x - s.x, e.y - s.y);
  };
  T2DPoint rayA{}, rayB{};
  const double angleA = direction(a, endA, EndA, rayA);
  const double angleB = direction(b, endB, EndB, rayB);
  // The lines of the two pieces, compared without their sense: near 0, pi or 2 pi they run
  // (almost) parallel and cross far away or not at all.
  const double d = NormalizeAngle(angleA - angleB);
  const bool parallel = std::fabs(d) <= kParallelWindow || std::fabs(d - kPi) <= kParallelWindow ||
                        std::fabs(d - kTwoPi) <= kParallelWindow;
  if (parallel) {
    JoinA = JoinB = T2DPoint{DBL_MAX, DBL_MAX};
    return;
  }
  const double lineA[4] = {EndA.x, EndA.y, rayA.x, rayA.y};
  const double lineB[4] = {EndB.x, EndB.y, rayB.x, rayB.y};
  double x = 0, y = 0;
  SegmentsIntersection(lineA, lineB, x, y);  // the crossing of the lines, inside the rays or not
  JoinA = JoinB = T2DPoint{x, y};
}

CUpdatedRegionTrajectoryBuilder::CUpdatedRegionTrajectoryBuilder(CDrawingPrim* region,
                                                                 TListT<CDrawingPrim>* boundingRegions,
                                                                 double distance)
    : EndA{0, 0}, JoinA{DBL_MAX, DBL_MAX}, EndB{0, 0}, JoinB{DBL_MAX, DBL_MAX} {
  if (region == nullptr) return;
  CDrawingContainer* view = ViewOf(region);
  if (view == nullptr) return;
  const bool noDistance = !(distance > kSmallGap);
  region->GetPolygon();
  if (region->FictPolygon) return;

  std::vector<CGraphic*> boundingLines;
  if (boundingRegions != nullptr)
    for (CDrawingPrim* bounding : *boundingRegions)
      if (bounding != nullptr && bounding != region)
        for (CGraphic* line : MembersOf(bounding)) boundingLines.push_back(line);

  ViewRestorer restorer(view);
  // Declared after the restorer: the scratch group goes before the sweep.
  std::unique_ptr<CGroup> split = ScratchGroup(view);

  // The region's lines cut where the bounding regions cross them.
  for (CGraphic* line : MembersOf(region)) {
    TIntersectionList crossings = CrossingsWith(line, boundingLines, false, false);
    std::unique_ptr<TListT<CGraphic>> pieces;
    if (!crossings.empty())
      SplitPrimitiveAtPoints(line, static_cast<int>(crossings.size()), crossings.data(), false, pieces, true);
    if (pieces != nullptr && pieces->GetCount() > 0) {
      for (CGraphic* piece : *pieces) split->InsertObj(piece, -1);
    } else if (auto* copy = dynamic_cast<CGraphic*>(line->Duplicate())) {
      split->InsertObj(copy, -1);
    }
  }
  if (split->GetItemsCount() <= 1) return;
  if (split->GetItemsCount() == 2) {
    // Two lines leave a trajectory no corner to turn at: the first is halved.
    CGraphic* halved = split->GetObj(0);
    std::unique_ptr<TListT<CGraphic>> halves = view->DivideIntoEqualParts(halved, 2, true, false, true);
    if (halves != nullptr) {
      for (CGraphic* half : *halves) split->InsertObj(half, -1);
      split->RemoveObj(halved, false);
      view->DeleteItem(halved);
    }
  }
  for (CGraphic* line : MembersOf(split.get()))
    if (!IsExactly(line, typeid(CStraight)) && !IsExactly(line, typeid(CArc))) return;
  split->GetPolygon();
  if (split->FictPolygon) RepairGroupContour(split.get(), true, 0.5);
  std::unique_ptr<TListT<CGraphic>> chained(ChainGroupPrimitives(split.get(), nullptr));
  if (chained == nullptr || chained->GetCount() < 2) return;
  const std::vector<CGraphic*> chain(chained->begin(), chained->end());

  // Which stretches run along a bounding region: a small circle at their middle meets one.
  std::vector<bool> marked(chain.size(), false);
  {
    CCircle probe(nullptr, -1);
    probe.Radius = kProbeRadius;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const T2DPoint middle = MidPoint(chain[i]);
      probe.PositionX = middle.x;
      probe.PositionY = middle.y;
      marked[i] = !CrossingsWith(&probe, boundingLines, true, true).empty();
    }
  }
  if (noDistance) {
    double smallest = kNoFreePiece;
    for (std::size_t i = 0; i < chain.size(); ++i)
      if (!marked[i]) smallest = std::min(smallest, SizeOf(chain[i]));
    distance = smallest == kNoFreePiece ? std::fabs(distance) : smallest;
    if (distance < kSmallestFreePiece) distance = kFallbackDistance;
  }

  // A pass whose first trajectory is not one loop ends the work; one that fails later is
  // tried again with a smaller tool.
  TBuild build(*this, view);
  CGroup* result = nullptr;
  while (distance >= kUpdatedRegionDistanceFloor) {
    Passes.push_back(distance);
    bool oneLoop = false;
    result = build.Pass(split.get(), chain, marked, distance, oneLoop);
    if (!oneLoop || result != nullptr) break;
    distance *= kRetryFactor;
  }
  if (result == nullptr) return;
  // The outline works as the region did: it takes the region's line settings.
  if (region->SaveMachineSettings(false, UndefinedHeight) != nullptr) result->RestoreMachineSettings(false);
  restorer.Result = result;
  UpdatedRegion = result;
}

CGroup* BuildUpdatedRegionOutline(CDrawingPrim* region, TListT<CDrawingPrim>* boundingRegions, double toolOffset) {
  CUpdatedRegionTrajectoryBuilder builder(region, boundingRegions, toolOffset);
  return builder.UpdatedRegion;
}
