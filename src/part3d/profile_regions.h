// Profile regions: the outlines a view gets from the regions drawn in the other views. Each
// region of a neighbouring view is projected into the view as a rectangle (its extent across the
// view and the band of its height along the view's depth) and combined with the view's outline
// or with the other rectangles; the result joins the view as generated outline groups (auxiliary,
// linked to the item they come from, never saved, drawn behind everything else). For a side view
// the merged result is the part's outline seen from that side.
#pragma once

#include <cstdint>

class CCollectionDrawingContainer;
class CDrawingContainer;
class CDrawingPrim;
class CGroup;
class CMachineDrawingContainer;
class CPolygon;

// Builds the profile regions of the view (0..5) on a copy of the design, without comment and
// export lines; only the target receives items. merged: one outline for the whole view; without
// it, a side view gets the separate projected pieces with their own depths, and Top and Bottom
// get nothing. A null target is the design's own view of that index. A build that fails leaves
// the target as it was and says so in the exception log.
void MakeViewProfileRegions(CCollectionDrawingContainer* design, std::uint8_t view, bool merged,
                            CMachineDrawingContainer* target);

// The polygon as a closed group of straights of the machine-tool type in the view, generated from
// the polygon's source item with the generated kind (2 outline of material, 3 recess), its height
// set when heightMode is 1 or 2, sent to the back. Null, and nothing left in the view, when an
// edge is no valid straight (0.001 or shorter).
CGroup* AddPolygonAsGeneratedGroup(const CPolygon& polygon, CMachineDrawingContainer& view, std::uint8_t mtt,
                                   std::uint8_t heightMode, double heightValue, std::uint8_t generatedKind);

// Makes MakeViewProfileRegions the drawing model's profile builder (SetViewProfileBuilder), or
// takes it away again.
void InstallViewProfileBuilder();
void RemoveViewProfileBuilder();
