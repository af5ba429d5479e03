// The projection of the other views into a view of a milled part: the walls of the regions drawn
// in the four neighbouring views, as cross-sections with their side angle, chamfers, roundings,
// grooves and a drilled hole's cone. Each projected region becomes one generated group of the
// shown view (auxiliary, linked to the region it comes from, never saved, drawn first).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "part3d/wall_edge.h"

class CCollectionDrawingContainer;
class CDrawingContainer;
class CDrawingPrim;
class CGraphic;
class CGroup;

// One region of a neighbouring view, drawn as its wall section.
class CRegionProjection {
public:
  // raised: the region stands above the one around it (or is its machine's outermost one);
  // extent: its width across the shown view.
  CRegionProjection(CDrawingPrim* item, bool raised, double extent);
  CRegionProjection(const CRegionProjection&) = delete;
  CRegionProjection& operator=(const CRegionProjection&) = delete;

  bool IsBuilt() const { return Wall != nullptr; }
  double GetDepth() const { return Depth; }
  const CWallEdge* GetWall() const { return Wall.get(); }
  // Draws the section into the view (mirrored in y by a mirror factor of -1, turned by the
  // angle about the origin, then moved) as a new generated group; null when there is nothing to
  // draw (no wall, or a wall without depth).
  CGroup* Draw(CDrawingContainer* target, double angle, double mirror, double moveY, double moveX);

private:
  struct TDrawnWall {
    bool Drawn = false;
    double TopX = 0.0, TopY = 0.0, BottomX = 0.0, BottomY = 0.0;
  };
  TDrawnWall DrawWall(double ax, double ay, double cx, double cy);

  CDrawingPrim* Item = nullptr;
  double Extent = 0.0;
  double Depth = 0.0;
  bool Raised = false;
  CDrawingContainer* Target = nullptr;
  std::unique_ptr<CWallEdge> Wall;
  std::vector<CGraphic*> DrawnItems;
};

// Draws the wall sections of the four neighbouring views' mill regions into the design's view
// (0..5), from a copy of the design; the view's undo list and modified state stay as they were.
// Nothing without the Top view's outermost mill region or its height.
void ProjectOtherViewsIntoView(CCollectionDrawingContainer* design, std::uint8_t view);
