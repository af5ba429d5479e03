// The part's blank in one view of its design: the stock a milled part is cut from (the mill's
// TMillBlank, the one its price charges for) stands round the part there. Of its three sizes the
// one along the view's depth is the nearest at or above the design's height in the view (the
// planner's choice for facing: the first of equal ones; a billionth of an inch below counts as
// equal, for sizes converted between units), and it stands above the design by the
// difference, which the view and the opposite view face off between them; the two other sizes lie
// across the part outline's box, centred on it, each along the side it covers (the blank's own
// order first). The planner faces and contours the part out of it, the face's NC program states
// it and starts its rapids above it, the simulator shows it.
#pragma once

#include <cstdint>
#include <vector>

#include "mill/mill_services.h"

class CDrawingPrim;
class CMachineDrawingContainer;

struct TBlankInView {
  // The size along the view's depth (0, 1, 2); -1 when no size reaches the design's height or
  // the blank is not known.
  int DepthSize = -1;
  double Depth = 0.0;         // that size, mm
  double DesignHeight = 0.0;  // the design's height in the view, mm
  double Excess = 0.0;        // how far the depth size exceeds it, mm
  // Where the blank lies across the view (its coordinates): the box of the outline grown to the
  // other two sizes; never smaller than the outline's box.
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;

  bool IsKnown() const { return DepthSize >= 0; }
  double FootprintArea() const { return (MaxX - MinX) * (MaxY - MinY); }
};

// sizesInches: the blank's three sizes (inches, the planner's stock sizes in the order of
// CMaterialShape::GetSize: the thickness, the size along the Top view's y, along its x);
// designHeight: the design's largest line height in the view (mm); the outline's box in the view.
// Of the other two sizes the later one lies along the view's x unless only the other way round
// both cover the outline. The spread is only known when the depth size is.
TBlankInView PlaceBlankInView(const double sizesInches[3], double designHeight, double minX, double minY, double maxX,
                              double maxY);
// The same for a blank in mm round the outline of the view, the design's height the largest line
// height of the outline's machine-tool type (auxiliary lines included).
TBlankInView PlaceBlankAroundOutline(const TMillBlank& blank, CMachineDrawingContainer* view, CDrawingPrim* outline);

// The top of the face zones planned on the part's outline in the view (the line types the mill
// machines), its layers included: where the blank's top stands when the view faces it; false
// without one.
bool FindOutlineFaceTop(CMachineDrawingContainer* view, const std::vector<std::uint8_t>& lineTypes, double& top,
                        double& bottom);

// How far the blank's top stands above the design's top in the view (mm): as far as the view's
// face zones reach above it; without any, what the opposite view's face zones leave of the
// excess (all of it when that one has none either).
double BlankTopAboveDesign(const TBlankInView& placed, CMachineDrawingContainer* view,
                           CMachineDrawingContainer* opposite, const std::vector<std::uint8_t>& lineTypes);
