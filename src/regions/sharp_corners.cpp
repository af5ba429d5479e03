// Corners sharper than 90 degrees where a round tool cannot reach: the polygon outline is cut
// into groups of consecutive chords whose joints bend alike, so that a drawn corner is a group of
// two chords with the corner's angle, and a fillet or arc a group of many chords with a mean
// angle near a straight one.
#include <cmath>
#include <vector>

#include "drawing/drawing_prim.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "regions/region_analyzer.h"

namespace {

constexpr double kSmoothJoint = 2.9669597283928866;  // about 170 degrees
constexpr double kMildJoint = 2.705160340593737;     // about 155 degrees
constexpr double kSimilarJoints = 0.17453292619943295;  // 10 degrees and a little
constexpr double kRightAngle = 1.5706963267974228;    // 90 degrees less 0.0001 rad

int ChainCount(const CERegion* region) {
  int n = 0;
  for (const CEPrimitive* p = region->First; p != nullptr; p = p->Next) ++n;
  return n;
}

}  // namespace

std::uint8_t C2DAnalyzer::ClassifyJointAngle(double angle) {
  if (angle >= kSmoothJoint) return 0;
  if (angle >= kMildJoint) return 1;
  return 2;
}

double C2DAnalyzer::JointAngle(const CEPrimitive* a, const CEPrimitive* b) {
  const CEPoint vertex = a->GetEndPoint(), from = a->GetStartPoint(), to = b->GetEndPoint();
  return AngleBetweenLines(vertex.x, vertex.y, from.x, from.y, to.x, to.y);
}

bool C2DAnalyzer::IsCornerJoint(const CEPrimitive* a, const CEPrimitive* b) {
  return ClassifyJointAngle(JointAngle(a, b)) == 2;
}

bool C2DAnalyzer::GroupIsAligned(const CEGroup& group) {
  if (group.Primitives.size() < 2) return true;
  const CEPrimitive* first = group.Primitives.front();
  const CEPoint vertex = first->GetEndPoint(), from = first->GetStartPoint();
  for (std::size_t i = 1; i < group.Primitives.size(); ++i) {
    const CEPrimitive* p = group.Primitives[i];
    const CEPoint start = p->GetStartPoint(), end = p->GetEndPoint();
    // p moved to start where the first one ends.
    const CEPoint to{vertex.x + end.x - start.x, vertex.y + end.y - start.y};
    if (ClassifyJointAngle(AngleBetweenLines(vertex.x, vertex.y, from.x, from.y, to.x, to.y)) != 0) return false;
  }
  return true;
}

bool C2DAnalyzer::GrowCornerGroup(CERegion* region, CEPrimitive* start, double& sum, CEGroup& group, bool forward,
                                  CEPrimitive* stopAt) {
  std::vector<CEPrimitive*>& members = group.Primitives;
  const int step = forward ? 1 : -1;
  CEPrimitive* cur = start;
  const std::size_t startSize = members.size();
  CEPrimitive* nxt = region->Step(cur, step);
  sum = 0.0;
  double prevAngle = 0.0;
  bool fresh = true;
  double ref = 0.0;
  if (!members.empty()) {
    if (members.back() == cur || members.back() == nxt) return false;
    ref = group.MeanAngle;
    fresh = false;
  } else {
    members.push_back(cur);
  }

  // The walk ends at start and stopAt, and before it comes round to the group's own far end.
  while (nxt != start && nxt != stopAt && nxt != (forward ? members.front() : members.back())) {
    CEPrimitive* earlier = forward ? cur : nxt;
    CEPrimitive* later = forward ? nxt : cur;
    const double angle = JointAngle(earlier, later);
    const bool turn = TurnsRight(earlier, later);
    bool sameTurn = true;
    if (sum != 0.0) sameTurn = turn == group.Turn;
    if (GroupIsAligned(group)) sameTurn = true;
    if (!fresh && (std::fabs(angle - ref) > kSimilarJoints || !sameTurn)) {
      // A corner that stops the walk opens the next group with the primitive before it.
      if (members.size() >= 2 && ClassifyJointAngle(angle) == 2) {
        sum -= prevAngle;
        if (forward) {
          members.pop_back();
        } else {
          members.erase(members.begin());
        }
      }
      break;
    }
    if (forward) {
      members.push_back(nxt);
    } else {
      members.insert(members.begin(), nxt);
    }
    if (fresh) ref = angle;
    sum += angle;
    group.Turn = turn;
    fresh = false;
    cur = nxt;
    nxt = region->Step(nxt, step);
    prevAngle = angle;
  }

  if (members.size() <= startSize) return false;
  if (members.size() < 2) {
    group.MeanAngle = kPi;
    group.Class = 0;
  } else {
    group.MeanAngle = sum / static_cast<double>(members.size() - 1);
    group.Class = ClassifyJointAngle(group.MeanAngle);
  }
  if (group.Class == 0 && !GroupIsAligned(group)) group.Class = 1;
  return true;
}

void C2DAnalyzer::BuildCornerGroups(CERegion* region, std::vector<CEGroup>& groups) {
  groups.clear();
  if (region->First == nullptr) return;
  // Start at a primitive whose incoming joint is no corner; after one lap (a corner at every
  // joint) anywhere will do.
  CEPrimitive* s = region->First;
  for (int k = ChainCount(region); k > 0 && IsCornerJoint(region->Step(s, -1), s); --k) s = region->Step(s, -1);

  CEPrimitive* start = s;
  CEPrimitive* stopAt = s;
  for (bool first = true;; first = false) {
    CEGroup group;
    double sumForward = 0.0;
    bool ok = GrowCornerGroup(region, start, sumForward, group, true, stopAt);
    if (first) {
      double sumBackward = 0.0;
      if (GrowCornerGroup(region, start, sumBackward, group, false, stopAt)) {
        ok = true;
        stopAt = group.Primitives.front();
        group.MeanAngle = (sumForward + sumBackward) / static_cast<double>(group.Primitives.size() - 1);
        group.Class = ClassifyJointAngle(group.MeanAngle);
      }
    }
    if (!ok) break;
    start = region->Step(group.Primitives.back(), 1);
    groups.push_back(std::move(group));
    if (start == stopAt) break;
  }
}

bool C2DAnalyzer::HasSharpCornerUnder90(CDrawingPrim* group, bool side) {
  if (group == nullptr) return false;
  const std::unique_ptr<CERegion> region =
      Convert(group, FirstRegionOf(group), kPolygonMode, false);
  if (region->First == nullptr || region->First->GetKind() == 'C') return false;

  std::vector<CEGroup> groups;
  BuildCornerGroups(region.get(), groups);
  bool found = false;
  for (const CEGroup& g : groups) {
    ZASSERT_TEXT(!g.Primitives.empty(), "Groups[i].Primitives.size()");
    if (g.Class == 2 && g.MeanAngle < kRightAngle && g.Turn == side) {
      Location = g.Primitives.front()->GetEndPoint();
      found = true;
    }
  }
  return found;
}
