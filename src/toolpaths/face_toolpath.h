// The two plain toolpaths: the zig-zag over a face and the disc of a point operation (drills,
// threads and the point operations of edge effects), whose Z moves the operation sequence adds.
#pragma once

#include <cfloat>

#include "foundation/types.h"
#include "geometry/point.h"
#include "millops/part_blank.h"

class CDrawingPrim;
class CMachineDrawingContainer;

// Parallel passes over the face's box (the blank's footprint when given, else the region's box)
// in alternating directions, each from the box's left to its right edge (the tool overhangs by
// half its diameter), the first at ymin + D/2, at most 0.875 x D apart up to ymax - D/2; a face no
// higher than D gets one pass. The first pass starts with the whole tool clear of the box, so that
// the tool comes down beside the stock and enters it sideways (a face mill does not plunge). The
// links between the passes cut too. With addApproach the approach from the from-point (else the
// rest point) and, with addRetract, the retract. A null region is an internal error
// ("BoundingRegion != NULL").
CDrawingPrim* BuildFaceToolpath(CMachineDrawingContainer* view, CDrawingPrim* boundingRegion, double toolDiameter,
                                TColorRef workColour, TColorRef slewColour, bool addApproach,
                                const T2DPoint* fromPoint, bool addRetract, const TBlankInView* blank = nullptr);

// How far the face mill's edge stays off the box where it comes down (mm).
inline constexpr double kFaceLeadClearance = 1.0;

// The centre stands for "take it from the region".
inline constexpr double kCentreFromRegion = DBL_MAX;

// A disc of the tool's diameter filled in the work colour at alpha 0.2 at the hole's centre
// (centreX and centreY, or, both kCentreFromRegion, the centre of the region's first member,
// which must be a circle: null otherwise), with the approach to and the retract from the centre.
CDrawingPrim* BuildDrillPointToolpath(CMachineDrawingContainer* view, CDrawingPrim* region, double toolDiameter,
                                      TColorRef workColour, TColorRef slewColour, bool addApproach, double centreX,
                                      double centreY, const T2DPoint* fromPoint, bool addRetract);
