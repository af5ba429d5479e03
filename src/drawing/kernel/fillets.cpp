#include "drawing/kernel/fillets.h"

#include <cmath>
#include <functional>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/straight.h"
#include "foundation/message_dialog.h"
#include "geometry/corner_fillet.h"
#include "geometry/intersect.h"

namespace {

// A straight trimmed to this length or less is used up.
constexpr double kUsedUpLength = 1e-10;
// Slack on the tangent distance against a straight's length.
constexpr double kLengthSlack = 1e-9;

// The corner point of two straights and the far end of each, from the ends as the straights
// report them: start 1 against start 2 and end 2, then end 1 against both.
bool FindCommonCorner(CStraight* first, CStraight* second, double& px, double& py, double& ax,
                      double& ay, double& bx, double& by) {
  double s1x, s1y, e1x, e1y, s2x, s2y, e2x, e2y;
  GetPrimEndPoints(first, s1x, s1y, e1x, e1y);
  GetPrimEndPoints(second, s2x, s2y, e2x, e2y);
  if (PointsCoincide(s1x, s1y, s2x, s2y) || PointsCoincide(s1x, s1y, e2x, e2y)) {
    px = s1x;
    py = s1y;
    ax = e1x;
    ay = e1y;
  } else if (PointsCoincide(e1x, e1y, s2x, s2y) || PointsCoincide(e1x, e1y, e2x, e2y)) {
    px = e1x;
    py = e1y;
    ax = s1x;
    ay = s1y;
  } else {
    return false;
  }
  // The far end of the second straight is the one that is not the corner.
  if (PointsCoincide(px, py, s2x, s2y)) {
    bx = e2x;
    by = e2y;
  } else {
    bx = s2x;
    by = s2y;
  }
  return true;
}

using TArcMaker = std::function<CArc*(double cx, double cy, double r, double start, double sweep)>;

CArc* MakeFillet(CStraight* first, CStraight* second, double radius, const TArcMaker& addArc) {
  double px, py, ax, ay, bx, by;
  if (first == nullptr || second == nullptr) return nullptr;
  if (!FindCommonCorner(first, second, px, py, ax, ay, bx, by)) return nullptr;
  const double len1 = first->GetLength();
  const double len2 = second->GetLength();
  try {
    // Straights along one line have no finite fillet; refusing here keeps both unchanged
    // instead of dividing by a vanishing angle.
    double t = 0.0;
    if (!CornerTangentDistance(px, py, ax, ay, bx, by, radius, t)) return nullptr;
    if (t > len1 + kLengthSlack || t > len2 + kLengthSlack) return nullptr;
    double t1x, t1y, t2x, t2y;
    TrimStraightAtEnd(first, px, py, len1 - t, t1x, t1y);
    TrimStraightAtEnd(second, px, py, len2 - t, t2x, t2y);
    TCornerFillet fillet;
    if (!FilletArcFromTangentPoints(px, py, t1x, t1y, t2x, t2y, t, radius, fillet)) return nullptr;
    return addArc(fillet.CentreX, fillet.CentreY, radius, fillet.StartAngle, fillet.Sweep);
  } catch (...) {
    // A failure while building the arc means no fillet; the straights keep their trim.
    return nullptr;
  }
}

}  // namespace

void SwapPoints(double& x1, double& y1, double& x2, double& y2) {
  std::swap(x1, x2);
  std::swap(y1, y2);
}

bool TrimStraightAtEnd(CStraight* straight, double x, double y, double newLength, double& outX,
                       double& outY) {
  const double length = straight->GetLength();
  const double k = length > 0.0 ? newLength / length : 0.0;
  if (PointsCoincide(x, y, straight->PositionX, straight->PositionY)) {
    straight->PositionX += (1.0 - k) * straight->DeltaX;
    straight->PositionY += (1.0 - k) * straight->DeltaY;
    straight->DeltaX *= k;
    straight->DeltaY *= k;
    outX = straight->PositionX;
    outY = straight->PositionY;
  } else {
    straight->DeltaX *= k;
    straight->DeltaY *= k;
    outX = straight->PositionX + straight->DeltaX;
    outY = straight->PositionY + straight->DeltaY;
  }
  straight->ResetCaches();
  if (newLength <= kUsedUpLength) {
    // The destructor takes the straight out of its view and group; a view with an undo
    // history records the deletion first.
    if (auto* view = dynamic_cast<CDrawingContainer*>(straight->GetParent())) view->DeleteItem(straight);
    else delete straight;
    return false;
  }
  return true;
}

CStraight* MakeChamferStraight(CDrawingViewCallbacks* view, CStraight* first, CStraight* second,
                               double d1, double d2) {
  if (d2 == -1.0) d2 = d1;
  if (!(d1 > 0.0) || !(d2 > 0.0)) {
    ShowError(kChamferDistanceError);
    return nullptr;
  }
  if (view == nullptr || first == nullptr || second == nullptr) return nullptr;
  const double len1 = first->GetLength();
  const double len2 = second->GetLength();
  if (len1 < d1 || len2 < d2) return nullptr;
  double px, py, ax, ay, bx, by;
  if (!FindCommonCorner(first, second, px, py, ax, ay, bx, by)) return nullptr;
  first->SaveMachineSettings(false, UndefinedHeight);
  double q1x, q1y, q2x, q2y;
  TrimStraightAtEnd(first, px, py, len1 - d1, q1x, q1y);
  TrimStraightAtEnd(second, px, py, len2 - d2, q2x, q2y);
  CStraight* chamfer = view->AddStraight(q1x, q1y, q2x, q2y);
  if (chamfer != nullptr) chamfer->RestoreMachineSettings(false);
  return chamfer;
}

CArc* MakeFilletArc(CDrawingViewCallbacks* view, CStraight* first, CStraight* second,
                    double radius) {
  if (view == nullptr) return nullptr;
  return MakeFillet(first, second, radius, [view](double cx, double cy, double r, double a, double s) {
    return view->AddArc(cx, cy, r, a, s);
  });
}

bool FilletLeavesBothStraights(CStraight* first, CStraight* second, double radius) {
  double px, py, ax, ay, bx, by;
  if (first == nullptr || second == nullptr) return false;
  if (!FindCommonCorner(first, second, px, py, ax, ay, bx, by)) return false;
  double t = 0.0;
  if (!CornerTangentDistance(px, py, ax, ay, bx, by, radius, t)) return false;
  return t < first->GetLength() - kUsedUpLength && t < second->GetLength() - kUsedUpLength;
}

CArc* MakeFilletArcInEditor(CFilletArcEditor* editor, CStraight* first, CStraight* second,
                            double radius) {
  if (editor == nullptr) return nullptr;
  return MakeFillet(first, second, radius, [editor](double cx, double cy, double r, double a, double s) {
    return editor->AddArc(cx, cy, r, a, s);
  });
}
