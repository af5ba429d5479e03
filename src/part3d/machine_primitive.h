// The solid of a part built from its drawing: a polyhedral solid that also carries its
// builders' working data. The builders read the closed outlines of a view as ordered outline
// definitions (polygon, heights, box, edge effect), enclosing outlines first, and build each
// into faces or an item solid.
#pragma once

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/lists.h"
#include "geometry/solid.h"
#include "model3d/polygon_mesh.h"
#include "part3d/edge_polygons.h"

class CCollectionDrawingContainer;
class CDrawingContainer;
class CDrawingPrim;

// A start height that is not set.
inline constexpr double kUnsetStartHeight = DBL_MAX;

// One closed outline of a view.
struct TPrimitiveDefStruct {
  TPrimitiveDefStruct();
  virtual ~TPrimitiveDefStruct();
  TPrimitiveDefStruct(const TPrimitiveDefStruct&) = delete;
  TPrimitiveDefStruct& operator=(const TPrimitiveDefStruct&) = delete;

  // Placed with the view pair's mirrored placement.
  bool Opposite = false;
  // A single milled circle whose floor is drilled (closed by a cone).
  bool DrillPoint = false;
  float BoxMin[2] = {0.0f, 0.0f};
  float BoxMax[2] = {0.0f, 0.0f};
  float Key = 0.0f;
  std::unique_ptr<CPolygon> LowerFace;
  std::unique_ptr<CPolygon> UpperFace;
  std::unique_ptr<CPolygon> Outline;
  std::unique_ptr<CEdgePolygonContainer> EdgeEffect;
  std::unique_ptr<CPolygonMesh3D> Walls;
  TPrimitiveDefStruct* TopParent = nullptr;     // not owned
  TPrimitiveDefStruct* BottomParent = nullptr;  // not owned
  double Height = 0.0;
  double BaseHeight = 0.0;
  double StartHeight = kUnsetStartHeight;
  bool FromTop = false;
  float Nudge = 0.0f;
  CDrawingPrim* Source = nullptr;  // not owned
};

using TPrimitiveDefList = TListT<TPrimitiveDefStruct>;

// A solid of the machined builder whose operation waits for the end of the build.
struct TPrimitiveListItem {
  bool GrowX = false, GrowY = false, GrowZ = false;
  // 3 intersect, 2 subtract, anything else unite.
  std::uint8_t Operation = 0;
  std::unique_ptr<C3DPrimitive> Solid;
};
using TPrimitiveList = TListT<TPrimitiveListItem>;

class CMachine3DPrimitive : public C3DPrimitive {
public:
  CMachine3DPrimitive();
  ~CMachine3DPrimitive() override;

  // Appends one definition per closed outline of the view that carries a height: groups first,
  // then the single items (the members of the view's selection group among them, which the
  // group is emptied of). Edge effects of the outline's floor are switched off in the view's
  // mill parameters for outlines with a height (the builders work on a copy of the design).
  void CollectOutlines(CDrawingContainer& view, TPrimitiveDefList& list, bool fromTop, bool keyByY, bool opposite);
  // The approximation step for an outline of the size: 1 % of it, at least the base step and 1.
  double GetStepForSize(double size) const;
  double GetStepForItem(CDrawingPrim* item) const;
  // The flat solid of the plate that startItem belongs to (one flat piece of a bent part): the
  // nesting starts at its outline. StartItem is set for the call only (flat_part.h).
  bool BuildFlatPartFrom(CCollectionDrawingContainer& design, CDrawingPrim* startItem, double step);

  TPrimitiveDefList Definitions{true, true};
  CDrawingPrim* StartItem = nullptr;  // not owned
  // Advanced by the builder; the 3D preview's progress bar reads them from the main thread.
  std::atomic<std::int32_t> ProgressTotal{0};
  std::atomic<std::int32_t> ProgressDone{0};
  bool FlatBuild = false;
  std::int32_t CurrentView = 0;
  CDrawingPrim* CurrentOuterItem = nullptr;  // not owned
  double BaseStep = 1.0;
  std::unique_ptr<CPolygon> SideSilhouette;
  double Scale = 1.0;
  double OuterBox[4] = {0.0, 0.0, 0.0, 0.0};  // min x, min y, max x, max y
  double Thickness = 0.0;
  float ThicknessF = 0.0f;
  // Per view: the items whose edge effect did not fit their outline (their walls are plain).
  // (Lists that do not own their items and take one twice.)
  TListT<CDrawingPrim> NotRealisticEdges[6];
  // Where an open prism ends (a through cut, a cut from a floor up): far enough beyond the part
  // in both directions. The machined builder sets it from the design's size.
  float OpenEnd = 4999.0f;
  // Outlines with a height that the builder could not turn into solid (not closed after all, an
  // item solid the build refused), so that the part's facts do not pass a missing pocket off as
  // a full model.
  std::int32_t DroppedOutlines = 0;
  // Side cuts of the flat build whose walls and split faces did not close the solid, cut instead
  // by subtracting the outline's prism.
  std::int32_t SideCutsBySubtraction = 0;
};

// Orders the definitions by key, largest first (enclosing outlines before those they enclose).
void SortDefinitionsByKey(TPrimitiveDefList& list);
// Moves the definitions whose source has a counterpart in the opposite view to the end, keeping
// their order. The definition of keep stays where it is: the part's main outline, whose copy
// every opposite view holds, is the base and must come first.
void MoveOppositeLinkedDefinitionsToEnd(TPrimitiveDefList& list, CDrawingPrim* keep = nullptr);
// Moves the definitions of threaded mill lines to the end, keeping their order; keep as above
// (the mill also marks a region that holds inner regions with the threaded flag).
void MoveThreadedDefinitionsToEnd(TPrimitiveDefList& list, CDrawingPrim* keep = nullptr);
// Deletes every definition, the last first.
void ClearDefinitions(TPrimitiveDefList& list);

// Whether the item's outline has a counterpart in the opposite view (a copy either way).
bool HasOppositeItem(CDrawingPrim* item);
// The start height of an item (a group: of its first member); kUnsetStartHeight when not set.
double StartHeightOf(CDrawingPrim* item);

// Visits the view's top-level groups and single items (the flag says a group): not auxiliary, in
// no group but (possibly) the view's selection group.
void ForEachTopLevelItem(CDrawingContainer& view, const std::function<void(CDrawingPrim*, bool)>& visit);
