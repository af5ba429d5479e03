#include "toolpaths/toolpath_lines.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/kernel/intersections.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/tool_trajectory.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/drawing_prim.h"
#include "geometry/polygon.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "millops/part_outline.h"
#include "toolpaths/toolpath_build_scope.h"
#include "toolpaths/toolpath_moves.h"

namespace {

constexpr double kSamePoint = 0.0001;
// The view machine whose rest point lies right of the part.
constexpr std::uint8_t kRestOnRightMachine = 1;

bool IsExactly(CDrawingPrim* item, const std::type_info& type) { return item != nullptr && typeid(*item) == type; }

// The region the tool rests beside: the view's first (largest) closed region that is not hidden,
// as its map of all machines lists it. When that map is not made yet, the view's top-level items
// answer instead, each outline made as the map would make it (in the same order), so that a
// single wall toolpath does not pay for the map's copies, nesting and fingerprint: the largest
// area (as the map keeps it, in single precision) among the visible closed outlines, when no
// other outline has it too and every item is closed (the map's order of equal areas, and what it
// makes of open items, are its own). Otherwise the map answers.
CDrawingPrim* RestRegion(CMachineDrawingContainer* view) {
  std::lock_guard<std::recursive_mutex> lock(view->GetMapLock());
  if (view->RegionItemListValid) return FirstVisibleClosedRegion(view);
  CDrawingPrim* best = nullptr;
  float largest = 0.0f;
  bool tied = false;
  bool plain = true;
  {
    std::lock_guard<std::recursive_mutex> outlines(ItemOutlineLock());
    const int count = view->GetTopLevelItemCount(true);
    for (int i = 0; i < count && plain; ++i) {
      CDrawingPrim* item = view->GetTopLevelItem(i);
      const CPolygon* polygon = item->GetPolygon();
      if (item->FictPolygon || polygon == nullptr || !(polygon->Area >= 0.0)) {
        plain = false;
        break;
      }
      const auto area = static_cast<float>(polygon->Area);
      if (item->Hidden) continue;
      if (best == nullptr || area > largest) {
        best = item;
        largest = area;
        tied = false;
      } else if (area == largest) {
        tied = true;
      }
    }
  }
  if (!plain || tied || view->RegionItemListValid) return FirstVisibleClosedRegion(view);
  return best;
}

bool Near(double ax, double ay, double bx, double by) {
  return std::fabs(ax - bx) <= kSamePoint && std::fabs(ay - by) <= kSamePoint;
}

CMachineDrawingContainer* ViewOf(CDrawingPrim* item) {
  if (auto* group = dynamic_cast<CGroup*>(item)) return dynamic_cast<CMachineDrawingContainer*>(group->GetView());
  return dynamic_cast<CMachineDrawingContainer*>(item->GetParent());
}

T2DPoint ArcPoint(const CArc& arc, double angle) {
  return {arc.PositionX + arc.Radius * std::cos(angle), arc.PositionY + arc.Radius * std::sin(angle)};
}

CStraight* SlewStraight(CMachineDrawingContainer* view, const T2DPoint& from, const T2DPoint& to, double width,
                        TColorRef colour) {
  CStraight* line = view->AddStraight(true, from, to);
  SetToolpathLineStyle(line, width, colour);
  return line;
}

T2DPoint PointOf(CDrawingPrim* move, int index) {
  T2DPoint p{DBL_MAX, DBL_MAX};
  if (!GetToolpathPoint(move, index, p.x, p.y)) p = T2DPoint{DBL_MAX, DBL_MAX};
  return p;
}

// Turns a straight round: its start becomes its old end.
void ReverseStraight(CStraight* line) {
  const T2DPoint start = CGraphic::GetEndPoint(line, 0);
  const T2DPoint end = CGraphic::GetEndPoint(line, 1);
  line->Reversed = false;
  line->PositionX = end.x;
  line->PositionY = end.y;
  line->DeltaX = start.x - end.x;
  line->DeltaY = start.y - end.y;
  line->UpdateCentre();
  line->MarkChanged();
}

}  // namespace

bool KeepExactLine(CGraphic* line, std::int32_t startObj, TKeptLine& kept) {
  const std::type_info& type = typeid(*line);
  if (type == typeid(CStraight)) {
    const auto* straight = static_cast<CStraight*>(line);
    kept.Kind = 's';
    kept.A = straight->DeltaX;
    kept.B = straight->DeltaY;
  } else if (type == typeid(CArc)) {
    const auto* arc = static_cast<CArc*>(line);
    kept.Kind = 'a';
    kept.A = arc->Radius;
    kept.B = arc->StartAngle;
    kept.C = arc->DeltaAngle;
  } else if (type == typeid(CCircle)) {
    kept.Kind = 'c';
    kept.A = static_cast<CCircle*>(line)->Radius;
  } else {
    return false;
  }
  if (line->Angle != 0.0 || line->ScaleX != 1.0 || line->ScaleY != 1.0) return false;
  kept.X = line->PositionX;
  kept.Y = line->PositionY;
  kept.CentreX = line->CentreOffsetX;
  kept.CentreY = line->CentreOffsetY;
  kept.Reversed = line->Reversed;
  kept.Ident = line->GetIdent() - startObj;
  return true;
}

CGraphic* RedrawExactLine(CMachineDrawingContainer* view, const TKeptLine& kept) {
  const T2DPoint at{kept.X, kept.Y};
  if (kept.Kind == 's') {
    CStraight* straight = view->AddStraight(true, at, T2DPoint{at.x + kept.A, at.y + kept.B});
    // The end less the start need not give back the delta to the last bit.
    if (straight->DeltaX != kept.A || straight->DeltaY != kept.B) {
      straight->DeltaX = kept.A;
      straight->DeltaY = kept.B;
      straight->UpdateCentre();
    }
    return straight;
  }
  if (kept.Kind == 'a') {
    CArc* arc = view->AddArc(true, at, kept.A, kept.B, kept.C);
    // The arc's setters keep its angles in their ranges, which the build's arc need not be.
    if (arc->StartAngle != kept.B || arc->DeltaAngle != kept.C) {
      arc->StartAngle = kept.B;
      arc->DeltaAngle = kept.C;
      arc->UpdateCentre();
    }
    return arc;
  }
  return view->AddCircle(true, at, kept.A);
}

void FinishExactLine(CGraphic* line, const TKeptLine& kept) {
  line->CentreOffsetX = kept.CentreX;
  line->CentreOffsetY = kept.CentreY;
  line->Reversed = kept.Reversed;
  // Set after the line joined the view: whatever the view keeps of it is made again.
  line->MarkChanged();
}

CGraphic* SetToolpathLineStyle(CGraphic* line, double width, TColorRef colour) {
  if (line == nullptr) return nullptr;
  line->SetLineMachineTool(mttMill);
  line->SetHidden(true);
  line->SetAuxiliary(false);
  // Drawn as a band as wide as the tool, blended.
  line->Styled = true;
  TDrawAttributes& attributes = line->DrawAttributes;
  attributes.ThinLine = 0;
  attributes.Width = width;
  attributes.Colour = colour;
  attributes.Alpha = kToolpathAlpha;
  return line;
}

bool KeepLoops(CMachineDrawingContainer* view, std::int32_t startObj, std::int32_t startGroup,
               const std::vector<CDrawingPrim*>& loops, std::uint8_t lineType, TKeptLoops& kept) {
  kept.UsedObjIdents = view->NextObjIdent - startObj;
  kept.UsedGroupIdents = view->NextGroupIdent - startGroup;
  std::int32_t madeBefore = -1;
  for (CDrawingPrim* loop : loops) {
    if (loop == nullptr) return false;
    TKeptLoop k;
    std::vector<CGraphic*> lines;
    if (IsExactly(loop, typeid(CCircle))) {
      k.Circle = true;
      lines.push_back(static_cast<CCircle*>(loop));
    } else if (auto* group = dynamic_cast<CGroup*>(loop); group != nullptr && group->GetGroupCount() == 0) {
      k.GroupIdent = group->GetIdent() - startGroup;
      if (k.GroupIdent < 0) return false;
      for (int i = 0; i < group->GetObjCount(); ++i) lines.push_back(group->GetObj(i));
    } else {
      return false;
    }
    std::int32_t first = -1, last = -1;
    for (CGraphic* line : lines) {
      TKeptLine l;
      // A loop's group holds straights and arcs only.
      if (!KeepExactLine(line, startObj, l) || (l.Kind == 'c') != k.Circle || line->GetLineMachineTool() != lineType)
        return false;
      if (l.Ident < 0) return false;
      first = first < 0 ? l.Ident : std::min(first, l.Ident);
      last = std::max(last, l.Ident);
      k.Lines.push_back(l);
    }
    // Drawn again loop after loop: each loop's lines must have been made after the last one's.
    if (k.Lines.empty() || first <= madeBefore) return false;
    madeBefore = last;
    kept.Loops.push_back(std::move(k));
  }
  return true;
}

std::vector<CDrawingPrim*> DrawKeptLoops(CMachineDrawingContainer* view, CDrawingPrim* region, std::int32_t startObj,
                                         std::int32_t startGroup, const TKeptLoops& kept, std::uint8_t lineType) {
  // The builder leaves the region's settings in the view's record of the last line's settings.
  region->SaveMachineSettings(false, UndefinedHeight);
  std::vector<CDrawingPrim*> loops;
  for (const TKeptLoop& loop : kept.Loops) {
    std::vector<CGraphic*> lines(loop.Lines.size(), nullptr);
    for (std::size_t index : InIdentOrder(loop.Lines)) {
      const TKeptLine& l = loop.Lines[index];
      view->NextObjIdent = startObj + l.Ident;
      CGraphic* line = RedrawExactLine(view, l);
      line->SetLineMachineTool(lineType);
      FinishExactLine(line, l);
      lines[index] = line;
    }
    if (loop.Circle) {
      loops.push_back(lines.front());
      continue;
    }
    view->NextGroupIdent = startGroup + loop.GroupIdent;
    CGroup* group = view->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    if (group != nullptr) loops.push_back(group);
  }
  view->NextObjIdent = startObj + kept.UsedObjIdents;
  view->NextGroupIdent = startGroup + kept.UsedGroupIdents;
  return loops;
}

CDrawingPrim* SetToolpathStyle(CDrawingPrim* item, double width, TColorRef colour) {
  for (CGraphic* move : MovesOf(item)) SetToolpathLineStyle(move, width, colour);
  return item;
}

bool GetToolpathPoint(CDrawingPrim* move, int index, double& x, double& y) {
  if (IsExactly(move, typeid(CStraight)) && (index == 0 || index == 1)) {
    // Most moves are straights, whose ends are read off their fields.
    const T2DPoint end = StraightEnd(static_cast<const CStraight*>(move), index);
    x = end.x;
    y = end.y;
    return IsDefinedPoint(end);
  }
  if (IsExactly(move, typeid(CCircle)) && (index == 0 || index == 1)) {
    const auto* circle = static_cast<CCircle*>(move);
    x = circle->PositionX + circle->Radius;
    y = circle->PositionY;
    return true;
  }
  auto* line = ItemCast<CGraphic>(move);
  if (line == nullptr || (index != 0 && index != 1)) return false;
  return CGraphic::GetEndPointXY(line, index, x, y);
}

bool GetToolRestPoint(std::uint8_t lineType, CMachineDrawingContainer* view, double& x, double& y, double& z,
                      bool* onRight) {
  if (onRight != nullptr) *onRight = false;
  if (view == nullptr) return false;
  z = view->GetMaxLineHeight(lineType, true) + kToolRestDistance;
  bool right = false;
  // A toolpath drawn in the view already is no region to rest beside.
  CDrawingPrim* region = RestRegion(view);
  if (region != nullptr) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    region->GetBounds(minX, minY, maxX, maxY);
    right = view->GetViewMachineTool() == kRestOnRightMachine;
    x = right ? maxX : minX;
    y = minY;
  }
  x += right ? kToolRestDistance : -kToolRestDistance;
  y -= kToolRestDistance;
  if (onRight != nullptr) *onRight = right;
  return region != nullptr;
}

CDrawingPrim* AddToolpathApproachAndRetract(std::uint8_t lineType, CMachineDrawingContainer* view,
                                            CDrawingPrim* toolpath, double width, TColorRef slewColour,
                                            const T2DPoint* fromPoint, bool addRetract, bool singlePoint) {
  if (view == nullptr) return toolpath;
  if (toolpath == nullptr) return nullptr;
  T2DPoint rest{0.0, 0.0};
  double z = 0.0;
  GetToolRestPoint(lineType, view, rest.x, rest.y, z);
  return AddApproachAndRetractAt(view, toolpath, rest, width, slewColour, fromPoint, addRetract, singlePoint);
}

CDrawingPrim* AddApproachAndRetractAt(CMachineDrawingContainer* view, CDrawingPrim* toolpath, const T2DPoint& rest,
                                      double width, TColorRef slewColour, const T2DPoint* fromPoint, bool addRetract,
                                      bool singlePoint) {
  if (view == nullptr) return toolpath;
  if (toolpath == nullptr) return nullptr;
  CToolpathBuildScope scope(view);
  std::vector<CGraphic*> moves = MovesOf(toolpath);
  if (moves.empty()) return toolpath;
  T2DPoint first, last;
  if (singlePoint) {
    // A drill point is entered and left at its centre.
    if (IsExactly(moves.front(), typeid(CCircle))) first = {moves.front()->PositionX, moves.front()->PositionY};
    else first = PointOf(moves.front(), 0);
    last = first;
  } else {
    first = PointOf(moves.front(), 0);
    last = PointOf(moves.back(), 1);
  }

  CStraight* approach = nullptr;
  if (fromPoint == nullptr) approach = SlewStraight(view, rest, first, width, slewColour);
  else if (!Near(fromPoint->x, fromPoint->y, first.x, first.y))
    approach = SlewStraight(view, *fromPoint, first, width, slewColour);
  CStraight* retract = addRetract ? SlewStraight(view, last, rest, width, slewColour) : nullptr;

  moves = TakeMoves(view, toolpath);
  std::vector<CGraphic*> path;
  path.reserve(moves.size() + 2);
  if (approach != nullptr) path.push_back(approach);
  path.insert(path.end(), moves.begin(), moves.end());
  if (retract != nullptr) path.push_back(retract);
  return scope.Keep(GroupMoves(view, path));
}

CDrawingPrim* RegroupToolpath(CMachineDrawingContainer* view, CDrawingPrim* toolpath) {
  if (view == nullptr || toolpath == nullptr) return toolpath;
  CToolpathBuildScope scope(view);
  return scope.Keep(GroupMoves(view, TakeMoves(view, toolpath)));
}

CDrawingPrim* MergeSlewRuns(CMachineDrawingContainer* view, CDrawingPrim* toolpath, double width,
                            TColorRef slewColour) {
  auto* group = dynamic_cast<CGroup*>(toolpath);
  if (group == nullptr || view == nullptr) return toolpath;
  CToolpathBuildScope scope(view);
  scope.Keep(group);
  const std::vector<CGraphic*> moves = MovesOf(group);
  std::vector<CGraphic*> merged;
  std::vector<CGraphic*> gone;
  merged.reserve(moves.size());
  for (std::size_t i = 0; i < moves.size();) {
    std::size_t j = i;
    if (ColourOf(moves[i]) == slewColour)
      while (j + 1 < moves.size() && ColourOf(moves[j + 1]) == slewColour) ++j;
    if (j == i) {
      merged.push_back(moves[i++]);
      continue;
    }
    merged.push_back(SlewStraight(view, PointOf(moves[i], 0), PointOf(moves[j], 1), width, slewColour));
    gone.insert(gone.end(), moves.begin() + static_cast<std::ptrdiff_t>(i),
                moves.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    i = j + 1;
  }
  // A straight that leaves from the point where the next move starts runs the wrong way. Each
  // move's start is read once, as the next start of the move before it (turning a straight
  // round moves no other move).
  T2DPoint start = merged.empty() ? T2DPoint{} : PointOf(merged[0], 0);
  for (std::size_t i = 0; i + 1 < merged.size(); ++i) {
    const T2DPoint next = PointOf(merged[i + 1], 0);
    // Only a straight is turned: an arc's end, which costs its trigonometry, is not read.
    if (IsExactly(merged[i], typeid(CStraight))) {
      const T2DPoint end = PointOf(merged[i], 1);
      if (!Near(next.x, next.y, end.x, end.y) && Near(next.x, next.y, start.x, start.y))
        ReverseStraight(static_cast<CStraight*>(merged[i]));
    }
    start = next;
  }
  if (!gone.empty()) {
    CGroupUpdateLock lock(group);
    group->Clear();
    for (CGraphic* move : merged) group->InsertObj(move, -1);
  }
  DeleteMoves(view, gone);
  return group;
}

bool GetToolpathEndPoints(CDrawingPrim* toolpath, T2DPoint& first, T2DPoint& last, TColorRef colour) {
  const std::vector<CGraphic*> moves = MovesOf(toolpath);
  if (moves.empty()) return false;
  const int n = static_cast<int>(moves.size());
  bool haveFirst = false, haveLast = false;
  for (int i = ColourOf(moves.front()) == colour ? 0 : 1; i < n && !haveFirst; ++i)
    haveFirst = GetToolpathPoint(moves[static_cast<std::size_t>(i)], 0, first.x, first.y);
  for (int i = ColourOf(moves.back()) == colour ? n - 1 : n - 2; i >= 0 && !haveLast; --i)
    haveLast = GetToolpathPoint(moves[static_cast<std::size_t>(i)], 1, last.x, last.y);
  return haveFirst && haveLast;
}

bool FindToolpathMeeting(CDrawingPrim* a, CDrawingPrim* b, double& x, double& y) {
  if (a == nullptr || b == nullptr) return false;
  TIntersectionList records;
  bool overlap = false;
  IntersectPrimitives(a, b, records, true, overlap, true, false);
  if (records.empty()) return false;
  const TIntersectPoint2DStruct* chosen = &records.front();
  for (const TIntersectPoint2DStruct& r : records)
    if (r.AtEnd1 && r.AtEnd2) {
      chosen = &r;
      break;
    }
  x = chosen->X;
  y = chosen->Y;
  return true;
}

bool GetArcExitPoint(CMachineDrawingContainer*, CDrawingPrim* move, CDrawingPrim* neighbour, double& x, double& y) {
  x = 0.0;
  y = 0.0;
  if (move == nullptr) return false;
  if (!IsExactly(move, typeid(CArc))) return GetToolpathPoint(move, 1, x, y);
  const auto& arc = *static_cast<CArc*>(move);
  const T2DPoint end = ArcPoint(arc, arc.StartAngle + arc.DeltaAngle);
  T2DPoint exit = end;
  double mx = 0, my = 0;
  // The move before it arrives at its end: the arc is run backwards.
  if (neighbour != nullptr && FindToolpathMeeting(move, neighbour, mx, my) && Near(mx, my, end.x, end.y))
    exit = ArcPoint(arc, arc.StartAngle);
  x = exit.x;
  y = exit.y;
  return true;
}

bool GetArcEntryPoint(CMachineDrawingContainer*, CDrawingPrim* move, CDrawingPrim* neighbour, bool* reversed,
                      double& x, double& y) {
  x = 0.0;
  y = 0.0;
  if (reversed != nullptr) *reversed = false;
  if (move == nullptr) return false;
  if (!IsExactly(move, typeid(CArc))) return GetToolpathPoint(move, 1, x, y);
  const auto& arc = *static_cast<CArc*>(move);
  const T2DPoint start = ArcPoint(arc, arc.StartAngle);
  T2DPoint entry = start;
  double mx = 0, my = 0;
  // The next move leaves from elsewhere than its start: the arc is run forwards.
  if (neighbour != nullptr && FindToolpathMeeting(move, neighbour, mx, my) && !Near(mx, my, start.x, start.y)) {
    entry = ArcPoint(arc, arc.StartAngle + arc.DeltaAngle);
    if (reversed != nullptr) *reversed = true;
  }
  x = entry.x;
  y = entry.y;
  return true;
}

void SortIntersectionPoints(TIntersectPoint2DStruct* points, int count, bool byX, int type,
                            const T2DPoint* startPoint) {
  ZASSERT_TEXT(type >= 0 && type <= 2, "(nType >= 0 && nType <= 2)");
  if (type == 2) ZASSERT_TEXT(startPoint != nullptr, "StartPt != NULL");
  if (points == nullptr || count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  std::vector<TIntersectPoint2DStruct> sorted;
  sorted.reserve(n);
  std::vector<bool> used(n, false);
  // The value a record is ranked by; the smallest wins, the first of equals.
  const auto rank = [&](const TIntersectPoint2DStruct& p) {
    if (type == 2) return std::hypot(p.X - startPoint->x, p.Y - startPoint->y);
    const double v = byX ? p.X : p.Y;
    return type == 1 ? v : -v;
  };
  while (sorted.size() < n) {
    std::size_t pick = n;
    double best = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      if (used[i]) continue;
      // A record at the largest double stands for no point: it comes last.
      if (type == 2 && (points[i].X == DBL_MAX || points[i].Y == DBL_MAX)) continue;
      const double r = rank(points[i]);
      if (pick == n || r < best) {
        pick = i;
        best = r;
      }
    }
    if (pick == n)
      for (std::size_t i = 0; i < n && pick == n; ++i)
        if (!used[i]) pick = i;
    used[pick] = true;
    sorted.push_back(points[pick]);
  }
  for (std::size_t k = 0; k < n; ++k) points[k] = sorted[k];
}

std::vector<CGraphic*> RotatedLoopMoves(const std::vector<CGraphic*>& moves, double x, double y, TColorRef workColour) {
  std::size_t chosen = 0;
  double best = DBL_MAX;
  // The square of the best distance: a start whose square lies clearly above it lies farther
  // than the best by far more than hypot rounds, and needs no hypot (squares too small for full
  // precision are never compared so).
  double bestSquare = HUGE_VAL;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (ColourOf(moves[i]) != workColour) continue;
    const T2DPoint start = PointOf(moves[i], 0);
    const double dx = start.x - x, dy = start.y - y;
    const double square = dx * dx + dy * dy;
    if (bestSquare > 1e-300 && square > bestSquare * (1.0 + 1e-9)) continue;
    const double d = std::hypot(dx, dy);
    if (d < best) {
      best = d;
      bestSquare = square;
      chosen = i;
    }
  }
  std::vector<CGraphic*> rotated(moves.begin() + static_cast<std::ptrdiff_t>(chosen), moves.end());
  rotated.insert(rotated.end(), moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(chosen));
  return rotated;
}

CDrawingPrim* RotateToolpathLoop(CMachineDrawingContainer* view, CDrawingPrim* toolpath, double x, double y,
                                 TColorRef workColour) {
  if (view == nullptr || toolpath == nullptr) return toolpath;
  CToolpathBuildScope scope(view);
  return scope.Keep(GroupMoves(view, RotatedLoopMoves(TakeMoves(view, toolpath), x, y, workColour)));
}

std::vector<TZoneMove> ToolpathMoveLengths(CDrawingPrim* toolpath) {
  std::vector<TZoneMove> moves;
  for (CGraphic* move : MovesOf(toolpath)) moves.push_back({ColourOf(move), move->GetLength()});
  return moves;
}

TToolpathMeasure MeasureToolpathMoves(const std::vector<TZoneMove>& moves, TColorRef workColour, TColorRef slewColour,
                                      double bottomZ, double topZ, double safeZ) {
  TToolpathMeasure m;
  const double plunge = std::fabs(safeZ - bottomZ);
  // The fed part of a descent: the height and the clearance above it.
  const double height = std::fabs(topZ - bottomZ) + kRapidClearance;
  TColorRef previous = slewColour;
  for (const TZoneMove& move : moves) {
    const TColorRef colour = move.Colour;
    if (colour == workColour) {
      m.WorkLength += move.Length;
      ++m.WorkMoves;
    } else if (colour == slewColour) {
      m.SlewXYLength += move.Length;
      ++m.SlewMoves;
    }
    if (colour != previous) {
      if (colour == slewColour && previous == workColour) {
        m.SlewZLength += plunge;  // the retract
      } else {
        m.SlewZLength += std::max(plunge - height, 0.0);  // the rapid descent above the top, then the feed
        m.WorkZLength += height;
      }
      ++m.SlewMoves;
    }
    previous = colour;
  }
  return m;
}

TToolpathMeasure MeasureToolpath(CDrawingPrim* toolpath, TColorRef workColour, TColorRef slewColour, double bottomZ,
                                 double topZ, double safeZ) {
  return MeasureToolpathMoves(ToolpathMoveLengths(toolpath), workColour, slewColour, bottomZ, topZ, safeZ);
}

CDrawingPrim* BuildContourToolpath(CDrawingPrim* region, double offset, bool inside, std::uint8_t lineType,
                                   TKeptLoops* loops) {
  if (loops != nullptr) *loops = TKeptLoops{};
  if (region == nullptr) return nullptr;
  CMachineDrawingContainer* view = ViewOf(region);
  ZASSERT_TEXT(view != nullptr, "Container != NULL");
  CToolpathBuildScope scope(view);
  if (std::fabs(offset) > 1e-9) {
    const std::int32_t startObj = view->NextObjIdent, startGroup = view->NextGroupIdent;
    CInstrumentTrajectoryBuilder builder(region, offset, inside, lineType, false);
    // Kept before the scope takes all loops but the result away; only a build that made loops
    // (one that made none may have stopped before it recorded the region's settings).
    if (loops != nullptr && builder.FTrajectories != nullptr && builder.FTrajectories->GetCount() > 0) {
      const std::vector<CDrawingPrim*> made(builder.FTrajectories->begin(), builder.FTrajectories->end());
      if (!KeepLoops(view, startObj, startGroup, made, lineType, *loops)) *loops = TKeptLoops{};
    }
    CDrawingPrim* result = builder.FLastTrajectory;
    if (auto* group = dynamic_cast<CGroup*>(result); group != nullptr && group->GetNestedGroupCount() > 0)
      result = builder.FFirstTrajectory;
    return scope.Keep(result);
  }
  std::vector<CGraphic*> copies;
  for (CGraphic* member : MovesOf(region)) {
    auto* copy = ItemCast<CGraphic>(member->Duplicate());
    if (copy == nullptr) continue;
    copy->SetLineMachineTool(member->GetLineMachineTool());
    copies.push_back(copy);
  }
  return scope.Keep(GroupMoves(view, copies));
}
