// Bend frames and the small operations the bend-tool check and the preview perform with them:
// frames put into the order of a list of bend lines, bend lines found again in another copy of
// a design, a piece's item lists stripped to its outline and its straights, and the count of
// bends at which a press-brake tool of a given width meets the folded part.
#pragma once

#include <cstdint>

#include "drawing/drawing_prim.h"
#include "foundation/lists.h"
#include "geometry/transform_matrix.h"
#include "part3d/solids_list.h"

class CCollectionDrawingContainer;
class CDrawingContainer;

// One bend of a folded part: a frame on the bend line of the folded part, its origin at the
// middle of the line's span over the piece on the face about which the fold turns, x along the
// line, turned about x by half the bend angle (by half the angle and a half turn when the fold
// turns about the bottom face).
struct TNormBendStruct {
  // A solid the collision count leaves out (the bent-sheet builder writes null). Not owned.
  C3DPrimitive* Owner = nullptr;
  TTransformMatrix Frame;
  // The ident of the bend line in the Top view of the design that was folded.
  std::int32_t LineIdent = 0;
  double HalfLength = 0.0;
  // The absolute bend angle, radians.
  double BendAngle = 0.0;
};

using TNormBendStructList = TListT<TNormBendStruct>;

// Puts the frames into the order of the bend lines: for each line the first frame with its
// ident, lines without a frame adding nothing. The list keeps its owner. False when a frame
// was left without its line (the frames then follow the matched ones in their old order): the
// caller built both from the same lines, so this is an error of the caller's, not of the part.
bool OrderBendFramesByLines(const TListT<CDrawingPrim>& bendLines, TNormBendStructList& frames);

// The items of the design's Top view with the idents of the given items, in their order (null
// where the design has none). The caller owns the list, not the items.
TListT<CDrawingPrim>* MapItemsByIdent(const TListT<CDrawingPrim>& items, CCollectionDrawingContainer* design);

// Keeps, in each list, its first item (the region) and the items that are straights (or derived
// from them); the others are deleted from the view and taken out of the list. Returns the
// number of lists.
std::int32_t StripNonStraightItems(TListT<TListT<CDrawingPrim>>& lists, CDrawingContainer& view);

// The sides and middle of the bending punch at a bend: three rectangles standing on the bend
// line along the frame's bisector, from 0.1 above it to 4000 (the sides w·tan(angle/2) higher
// and w to either side). Face 0 and 1 are the sides, 2 the middle.
void BuildToolFaces(const TNormBendStruct& bend, double halfWidth, CPolygon faces[3]);
