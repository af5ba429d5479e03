// The common machine expert's conversions (TrueType texts to lines, splines to arcs and
// straights), the machine-accuracy and sharp-corner checks, and the test whether a selection may
// be filleted.
#include <cfloat>
#include <cmath>
#include <numbers>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/spline_arcs.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "editor/primitives_converter.h"
#include "experts/common_expert.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "machines/machine_properties.h"

namespace {

// Checks what a machine cannot cut as drawn and tests selections for rounding. The text and spline
// checks offer a repair: they report and show the error, ask the user, then either mark the
// correction as declined or change the design on the main thread within one undo step, and they
// return false both ways. The accuracy and corner checks only report what they find in the working
// view. The fillet test stands apart: it examines the group handed to it, leaves the error state
// alone and returns its reason through its parameters, using the small geometric tests above it.
constexpr const char* kConvertTexts = "To proceed, text must be converted into simple primitives. Convert automatically?";
constexpr const char* kConvertSplines =
    "Error: Splines can not be used for %s.\nConvert automatically into set of arcs and straights?";
constexpr const char* kBelowAccuracy =
    "Error: Selected line(s) are smaller than machine accuracy.\nConsider revising the design.";
constexpr const char* kSharpCorner =
    "Error: The indicated corner is sharp and cannot be machined.\nPlease Ungroup the line and use Tools | "
    "Corner... to round the corner. %s minimum rounding radius recommended.";

// The dynamic type must be T itself: an object of a class derived from T does not match, and
// neither does null.
template <class T>
bool IsExactly(CDrawingPrim* item) {
  return item != nullptr && typeid(*item) == typeid(T);
}

// Compares x and y separately, so the tolerance spans a square, not a circle: at a tolerance of
// 0.0001, points 0.00009 apart in both directions match although their distance is about 0.00013.
bool NearPoint(const T2DPoint& a, const T2DPoint& b) {
  return std::fabs(a.x - b.x) <= kChainPointTolerance && std::fabs(a.y - b.y) <= kChainPointTolerance;
}

// Runs a change of a view as one undo step, however many steps it records.
template <class F>
void AsOneUndoStep(CDrawingContainer* view, F change) {
  // The length of the undo list marks where the step begins: with 5 entries before the change,
  // whatever is recorded after those 5 is joined. Without a view the change still runs, but
  // nothing is joined.
  const int before = view != nullptr ? view->UndoList->GetCount() : 0;
  change();
  if (view != nullptr) view->UndoJoinTransactionsSince(before);
}

}  // namespace

// ---------------------------------------------------------------- conversions

bool CExpert::CheckTrueTypeText() {
  // All accepted texts are collected before anything is reported, so that one question covers them
  // together. Only a view without such texts passes.
  std::vector<CDrawingPrim*> texts;
  for (CGraphic* item : *FWorkingView->GraphObjList)
    if (AcceptsItem(item) && IsExactly<COutLineTTFText>(item)) texts.push_back(item);
  if (texts.empty()) return true;
  for (CDrawingPrim* text : texts) AddErrorPrimitive(text);
  TExpertError* error = ReportError(kConvertTexts);
  error->Show(false);
  if (AskUser(kConvertTexts) != kAnswerYes) {
    SetCorrectionDeclined();
    return false;
  }
  CorrectOnMainThread([this, error] {
    // The error's lines are the design's own; all texts go in one undo step of their view.
    std::vector<CDrawingPrim*> lines;
    // The lines are copied out of the error first, so the conversion loop does not walk the
    // error's own list while it changes the drawing. An empty list leaves the view null, which
    // AsOneUndoStep accepts.
    for (int i = 0; i < error->GetErrorPrimsCount(); ++i) lines.push_back(error->GetErrorPrim(i));
    CDrawingContainer* view = lines.empty() ? nullptr : dynamic_cast<CDrawingContainer*>(lines.front()->GetParent());
    AsOneUndoStep(view, [&] {
      CPrimitivesConverter converter;
      for (CDrawingPrim* line : lines) converter.ConvertToSimplePrimitives(line, 0);
    });
    if (FEditor != nullptr) FEditor->Invalidate();
  });
  SetErrorCorrected();
  return false;
}

// Handles one region per call: the first that holds a spline is reported, converted if the user
// agrees, and ends the check with false. With three such regions, three passes are needed, each
// with its own question.
bool CExpert::CheckSplines() {
  const std::uint8_t type = OwnType();
  const int count = FWorkingView->GetRegionCount(type);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = FWorkingView->GetRegion(type, i);
    bool hasSpline = false;
    for (int m = 0; m < region->GetItemsCount() && !hasSpline; ++m) {
      CDrawingPrim* member = region->GetItem(m);
      // In a group that mixes machines, only a spline assigned to this machine counts.
      hasSpline = member->GetLineMachineTool() == type && IsExactly<CSpline>(member);
    }
    if (!hasSpline) continue;
    // The region may come from the working copy, but the correction has to change the design. If
    // no design item is found, the correction does nothing and FinishCorrection is told so.
    CDrawingPrim* design = DesignItemOf(region);
    const AnsiString text = FormatExpertText(kConvertSplines, {FMachineTool->GetName()});
    ReportError(text, region);
    GetExpertError()->Show(false);
    if (AskUser(text) != kAnswerYes) {
      SetCorrectionDeclined();
      return false;
    }
    CorrectOnMainThread([this, design] {
      if (design == nullptr) return;
      auto* view = dynamic_cast<CDrawingContainer*>(design->GetParent());
      AsOneUndoStep(view, [&] {
        if (view != nullptr) view->StartUndoTransaction();
        ApproximateGroupSplines(design, true);
      });
    });
    FinishCorrection(design != nullptr);
    return false;
  }
  return !HasError();
}

// ---------------------------------------------------------------- accuracy and corners

bool CExpert::CheckLinesAboveAccuracy() {
  // Gathers the undersized members of all accepted regions into one error instead of stopping at
  // the first.
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  const double accuracy = FMachineTool->GetPropertiesManager().GetMaxValue(11, false);
  std::vector<CDrawingPrim*> small;
  for (CDrawingPrim* region : AcceptedRegions()) {
    double width = 0, height = 0;
    // The smaller side decides: at an accuracy of 0.1, a closed outline of 50 by 12 is skipped
    // because 12 exceeds 10, while one of 50 by 8 is examined member by member. Open lines are
    // examined at whatever size.
    region->GetSize(width, height);
    // Short lines in a large closed outline are details the machine simply follows.
    if (region->IsClosedWP() && std::min(width, height) > 100.0 * accuracy) continue;
    for (int m = 0; m < region->GetItemsCount(); ++m) {
      CDrawingPrim* member = region->GetItem(m);
      if (IsExactly<CAbstractText>(member) || IsExactly<COutLineTTFText>(member) || IsExactly<CText>(member)) continue;
      double size = member->GetLength();
      // An arc is judged by the larger of its length and radius: at an accuracy of 0.1, an arc
      // 0.05 long passes with radius 2 and is reported with radius 0.06.
      if (IsExactly<CArc>(member)) size = std::max(size, static_cast<CArc*>(member)->Radius.Get());
      // The small margin keeps a member exactly as long as the accuracy from being reported
      // because of rounding.
      if (size < accuracy - 1e-9) small.push_back(member);
    }
  }
  if (small.empty()) return true;
  for (CDrawingPrim* member : small) AddErrorPrimitive(member);
  ReportError(kBelowAccuracy);
  return false;
}

// Walks each group from member 0 along its joints and reports the first joint that is not smooth.
// The walk of a group ends at an open end or on returning to member 0. Regions with fewer than two
// members have no joint to test.
bool CExpert::CheckSharpCorners() {
  const CMachineDrawingContainer::TQueryBatch batch(*FWorkingView);
  const std::uint8_t type = OwnType();
  const int count = FWorkingView->GetRegionCount(type);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = FWorkingView->GetRegion(type, i);
    if (dynamic_cast<CGroup*>(region) == nullptr || region->GetItemsCount() < 2) continue;
    CDrawingPrim* first = region->GetItem(0);
    CDrawingPrim* current = first;
    T2DPoint arrival{0.0, 0.0};
    // Each member is walked at most once, so a chain that never returns to member 0 ends too.
    for (int steps = 0; steps < region->GetItemsCount(); ++steps) {
      auto* line = dynamic_cast<CGraphic*>(current);
      ZASSERT_TEXT(line != nullptr, "CurPrim != NULL");
      const T2DPoint end1 = CGraphic::GetEndPoint(line, 1);
      // Leaves the member by the end the walk did not enter through. A member drawn from (10,0) to
      // (0,0) and entered at (0,0) is left at (10,0); always taking end 1 would send the walk back
      // where it came from.
      const T2DPoint point = NearPoint(end1, arrival) ? CGraphic::GetEndPoint(line, 0) : end1;
      arrival = point;
      CGraphic* next = region->FindMemberAtPoint(region->IndexOfItem(current), point);
      if (next == nullptr) break;
      CGraphic* a = nullptr;
      CGraphic* b = nullptr;
      const double angle = CornerAngleAtPoint(region, point.x, point.y, a, b);
      // A smooth joint measures pi, and 0.005 radians (about 0.29 degrees) of deviation is
      // allowed. A square corner, pi/2, is off by 1.57 and is reported. DBL_MAX is passed over as
      // no usable angle.
      if (angle != DBL_MAX && std::fabs(angle - std::numbers::pi) > 0.005) {
        ReportErrorAtPoint(FormatExpertText(kSharpCorner, {FormatLengthInCurrentUnits(kRecommendedCornerRadius, true)}),
                           region, point.x, point.y);
        return false;
      }
      // This comes after the angle test so that the joint between the last member and member 0 is
      // tested too.
      if (next == first) break;
      current = next;
    }
  }
  return !HasError();
}

// ---------------------------------------------------------------- fillet preconditions

bool CExpert::FindThreeWayPoint(CDrawingPrim* group, T2DPoint& point) {
  const int count = group->GetItemsCount();
  for (int a = 0; a < count; ++a) {
    auto* line = dynamic_cast<CGraphic*>(group->GetItem(a));
    T2DPoint ends[2];
    // A member that does not yield both ends cannot take part in a junction and is skipped.
    if (line == nullptr || !CGraphic::GetEndPointXY(line, 0, ends[0].x, ends[0].y) ||
        !CGraphic::GetEndPointXY(line, 1, ends[1].x, ends[1].y))
      continue;
    int k0 = 0, k1 = 0;
    for (int b = 0; b < count; ++b) {
      if (b == a) continue;
      auto* other = dynamic_cast<CGraphic*>(group->GetItem(b));
      T2DPoint o[2];
      if (other == nullptr || !CGraphic::GetEndPointXY(other, 0, o[0].x, o[0].y) ||
          !CGraphic::GetEndPointXY(other, 1, o[1].x, o[1].y))
        continue;
      // Counts the other members touching each end, each of them once even if both its ends lie
      // there. In a plain chain an end meets one other member; a second one makes the junction
      // three-way, so a T raises one counter to 2.
      if (NearPoint(o[0], ends[0]) || NearPoint(o[1], ends[0])) ++k0;
      if (NearPoint(o[0], ends[1]) || NearPoint(o[1], ends[1])) ++k1;
      if (k0 > 1 || k1 > 1) {
        point = k0 >= 2 ? ends[0] : ends[1];
        return true;
      }
    }
  }
  return false;
}

bool CExpert::HasSelfTangentMembers(CDrawingPrim* group, T2DPoint& point) {
  // The point is written only on success, so the caller's value survives a negative answer.
  double x = DBL_MAX, y = DBL_MAX;
  if (!group->IsEndOnItself(x, y)) return false;
  point = T2DPoint{x, y};
  return true;
}

bool CExpert::HasIntersectingMembers(CDrawingPrim* group, T2DPoint& point) {
  auto* view = dynamic_cast<CMachineDrawingContainer*>(group->GetParent());
  // Without a machine view as parent the intersection query is unavailable, and the answer is that
  // nothing intersects.
  if (view == nullptr) return false;
  const int count = group->GetItemsCount();
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) {
      double x = 0, y = 0;
      if (view->FindRegionsIntersection(group->GetItem(i), group->GetItem(j), y, x)) {
        point = T2DPoint{x, y};
        return true;
      }
    }
  return false;
}

// Analyses each member in turn against the whole group. A single member whose analysis yields a
// closed line, several open lines or an open line of more than one item is enough to answer false;
// true means that no member gave such a result.
bool CExpert::HasUnconnectedMembers(CDrawingPrim* group) {
  const int count = group->GetItemsCount();
  for (int i = 0; i < count; ++i) {
    CConnectionExpert connection(mttAllMachines);
    connection.AnalyzeItemMembers(group->GetItem(i), group);
    const int open = connection.GetOpenedLines()->GetCount();
    if (connection.GetClosedLines()->GetCount() > 0 || open > 1 ||
        (open == 1 && connection.GetOpenedLines()->GetItem(0)->GetCount() > 1))
      return false;
  }
  return true;
}

// Works in two stages: first the make-up of the selection, then its geometry. A geometric finding
// replaces the message of the first stage but cannot withdraw the refusal. The point is written
// only by the tests that find one, and the message stays untouched when nothing is refused.
bool CExpert::CheckFilletSelection(CDrawingPrim* group, T2DPoint& point, AnsiString& message) {
  bool refused = false;
  auto refuse = [&](const char* text) {
    refused = true;
    message = text;
  };
  constexpr const char* kMoreThanOneClosed = "Filleting of more than one closed line is not permitted.";
  auto* asGroup = dynamic_cast<CGroup*>(group);
  const int members = group->GetItemsCount();
  const int nested = asGroup != nullptr ? asGroup->GetNestedGroupCount() : 0;
  // The member count has to be tested first because later branches read member 0. A nested count
  // above zero also implies that asGroup is not null, which the branches using it rely on.
  if (members <= 1) {
    refuse("Please select at least two lines to perform this operation.");
  } else if (group->GetItem(0)->Linked) {
    refuse("Selection includes lines from other views and cannot be filleted.");
  } else if (nested > 1 && asGroup->GetNestedGroup(0)->IsClosedWP()) {
    refuse(kMoreThanOneClosed);
  } else if (nested == 1 && asGroup->GetNestedGroup(0)->IsClosedWP()) {
    CGroup* closed = asGroup->GetNestedGroup(0);
    CDrawingPrim* outermost = closed->GetOutermostGroup() != nullptr ? closed->GetOutermostGroup() : closed;
    // A single closed line may be filleted, but only if every member shares its outermost group. A
    // closed outline selected with a loose line is refused, since the loose line has no outermost
    // group or a different one.
    for (int i = 0; i < members; ++i) {
      CDrawingPrim* memberOutermost = group->GetItem(i)->GetOutermostGroup();
      if (memberOutermost == nullptr || memberOutermost != outermost) {
        refuse(kMoreThanOneClosed);
        break;
      }
    }
  } else if (nested == 0 && group->GetItem(0)->IsClosedWP()) {
    refuse(kMoreThanOneClosed);
  }
  // A lone line has nothing to be connected to: the first reason is the one to give.
  if (members <= 1) return refused;
  T2DPoint found;
  if (FindThreeWayPoint(group, found)) {
    refuse("Error: Filleting of line with three-way intersection (e.g. \"T\") is not permitted.");
    point = found;
  } else if (HasIntersectingMembers(group, found)) {
    refuse("Filleting of intersected lines is not permitted.");
    point = found;
  } else if (HasSelfTangentMembers(group, found)) {
    refuse("Selected line includes self-tangent lines and can not be filleted.");
    point = found;
  } else if (HasUnconnectedMembers(group)) {
    refuse("Filleting of unconnected lines is not permitted.");
  }
  return refused;
}
