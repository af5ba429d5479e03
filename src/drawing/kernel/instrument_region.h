// Offset constructions along contours: the outline of the strip a circular tool sweeps along an
// open chain of straights, and the equidistant contour of a closed region. Both add their result
// to the group's view as a new group of lines.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/group_assistant.h"
#include "foundation/lists.h"
#include "geometry/point.h"

class CDrawingPrim;
class CDrawingContainer;
class CGraphic;
class CGroup;
class CArc;

// The strip of half width a around the group's straights (in path order): side lines, corner
// fillets of radius b on the inner side and 2a + b on the outer side (a corner whose fillet would
// use up a whole side line stays sharp), and end caps, recorded as
// one undo transaction and grouped. Unless c is 255 the new lines get machine-tool type c. The
// list (freed by the caller) holds the new group, or nothing when the group is empty or holds
// anything but straights; a build that fails leaves the view as it was.
TListT<CDrawingPrim>* BuildInstrumentRegionForContour(CGroup* group, double a, double b, std::uint8_t c,
                                                      int unused);

// True, with the point, when A and B meet at a point that makes the measured line (A at end ea;
// B at end eb when A is an arc and B a straight) strictly shorter than it is.
bool FindShorteningIntersection(CGraphic* a, CGraphic* b, T2DPoint& point, int ea, int eb);

// The contour at a signed distance from a closed region (positive enlarges it).
class CEquidistantRegion {
public:
  CEquidistantRegion(CGroup* group, double distance);
  ~CEquidistantRegion();
  CEquidistantRegion(const CEquidistantRegion&) = delete;
  CEquidistantRegion& operator=(const CEquidistantRegion&) = delete;

  // A new list holding the offset group, or null when no valid region results; nothing built on
  // the way stays in the view then. Unless c is 255 the new lines get machine-tool type c.
  TListT<CDrawingPrim>* BuildRegion(std::uint8_t c);

  CGroup* Group;
  double Distance;
  double ExtensionLength = 0.0;
  TShareObjectsStructList* Joints = nullptr;
  std::vector<T2DPoint> OffsetPoints;
  std::vector<CGraphic*> OffsetLines;
  std::vector<TShareObjectsStruct*> OffsetSources;

private:
  bool ComputeOffsetPoints();
  void CreateOffsetLines();
  void JoinOffsetLines();
  bool JoinPair(CGraphic* prev, CGraphic* cur, int r, int s);
  CGraphic* TangentStraight(CGraphic* line, TShareObjectsStruct* joint, bool isPrev);
  void Forget(CGraphic* line);
  // GetArcSideInRegion(Group, arc, true), from the group's arcs sorted once per build.
  int ArcSide(CArc* arc);

  CDrawingContainer* view_ = nullptr;
  std::unique_ptr<CRegionArcSides> arcSides_;
  // The group's lines in chain order, as the joints were found (the arc sides read it again).
  std::unique_ptr<TListT<CGraphic>> chain_;
  // Everything this build added to the view, so that a failed build can take it away again.
  std::vector<CGraphic*> made_;
};
