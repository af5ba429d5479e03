/*
 * Matches bend frames and drawing items by ident, trims the item lists of pieces, and counts the
 * bends at which a bending tool would cut into the folded solids. Idents serve as the key because
 * the items of a copied design are other objects. For the count, BuildToolFaces makes three
 * rectangles per bend, and these are intersected with the faces of the solids in the list.
 */
#include "part3d/bend_analysis.h"

#include <cmath>
#include <numbers>
#include <typeinfo>
#include <vector>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/straight.h"

bool OrderBendFramesByLines(const TListT<CDrawingPrim>& bendLines, TNormBendStructList& frames) {
  TNormBendStructList ordered(false, true);
  for (CDrawingPrim* line : bendLines) {
    if (line == nullptr) continue;
    for (std::int32_t i = 0; i < frames.GetCount(); ++i)
      if (frames[i]->LineIdent == line->GetIdent()) {
        ordered.Add(frames[i]);
        frames.Delete(i);
        break;
      }
  }
  // Must be read before the list is refilled below.
  const bool complete = frames.GetCount() == 0;
  // Frames without a line keep their place behind the matched ones: the owner still owns them.
  for (TNormBendStruct* left : frames) ordered.Add(left);
  frames.SetCount(0);
  for (TNormBendStruct* frame : ordered) frames.Add(frame);
  return complete;
}

// Items not found become null instead of being skipped, so index i means the same item in both
// lists.
TListT<CDrawingPrim>* MapItemsByIdent(const TListT<CDrawingPrim>& items, CCollectionDrawingContainer* design) {
  auto* mapped = new TListT<CDrawingPrim>(false, true);
  CDrawingContainer* top = design != nullptr ? design->GetContainer(0) : nullptr;
  for (CDrawingPrim* item : items)
    mapped->Add(top != nullptr && item != nullptr ? top->FindObjByIdent(item->GetIdent()) : nullptr);
  return mapped;
}

std::int32_t StripNonStraightItems(TListT<TListT<CDrawingPrim>>& lists, CDrawingContainer& view) {
  for (TListT<CDrawingPrim>* list : lists) {
    if (list == nullptr) continue;
    // Starts behind the region at index 0. The index moves on only past a kept item, since Delete
    // brings the next one to the same place.
    for (std::int32_t i = 1; i < list->GetCount();) {
      CDrawingPrim* item = (*list)[i];
      if (item != nullptr && dynamic_cast<CStraight*>(item) != nullptr) {
        ++i;
        continue;
      }
      list->Delete(i);
      if (item != nullptr) view.DeleteItem(item);
    }
  }
  return lists.GetCount();
}

void BuildToolFaces(const TNormBendStruct& bend, double halfWidth, CPolygon faces[3]) {
  const double l = bend.HalfLength;
  // w / tan(pi/2 - angle/2): the sides stand as much higher as the flanges rise at their offset.
  const double rise = halfWidth * std::tan(bend.BendAngle * 0.5);
  const double offsets[3] = {halfWidth, -halfWidth, 0.0};
  for (int k = 0; k < 3; ++k) {
    CPolygon& face = faces[k];
    face.SetPointCount(4);
    face.Points[0] = T2DCoordDef{static_cast<float>(-l), 0.1f};
    face.Points[1] = T2DCoordDef{static_cast<float>(l), 0.1f};
    face.Points[2] = T2DCoordDef{static_cast<float>(l), 4000.0f};
    face.Points[3] = T2DCoordDef{static_cast<float>(-l), 4000.0f};
    TTransformMatrix m = bend.Frame;
    // The quarter turn about x stands the rectangle up: its own y is then the height and its own z
    // the sideways offset, as Translate below uses them.
    TTransformMatrix::RotateAboutAxis(m, std::numbers::pi / 2, 1.0, 0.0, 0.0);
    if (k < 2) TTransformMatrix::Translate(m, 0.0, rise, offsets[k]);
    face.Placement = m;
    face.UpdateProperties();
    face.RefreshBounds();
  }
}

std::int32_t C3DPrimitiveList::CountBendToolCollisions(const TListT<TNormBendStruct>& frames, double halfWidth,
                                                       std::int32_t& ident, std::int32_t first, std::int32_t last,
                                                       bool stopAtFirst) {
  if (last == -1) last = frames.GetCount() - 1;
  std::int32_t count = 0;
  // A range outside the list counts nothing and leaves ident unchanged.
  if (last >= frames.GetCount() || first < 0) return 0;
  std::vector<TIntersectPoint3D> onTool, onFace;
  for (std::int32_t b = first; b <= last; ++b) {
    const TNormBendStruct* bend = frames[b];
    CPolygon tool[3];
    BuildToolFaces(*bend, halfWidth, tool);
    TTransformMatrix inverse[3];
    for (int k = 0; k < 3; ++k) TTransformMatrix::Invert(tool[k].Placement, inverse[k]);
    bool hit = false;
    for (C3DPrimitive* solid : *this) {
      if (solid == nullptr || solid == bend->Owner) continue;
      for (CPolygon* face : solid->Faces) {
        // The face placed where the solid's pending placement puts it, for the test only.
        const TTransformMatrix own = face->Placement;
        TTransformMatrix::Multiply(own, solid->PendingTransform, face->Placement);
        for (int k = 0; k < 3 && !hit; ++k) {
          std::int32_t segmentsA = 0, segmentsB = 0;
          bool coplanar = false, oneSided = false;
          tool[k].Intersect3D(*face, onTool, onFace, inverse[k], segmentsA, segmentsB, 0, coplanar, oneSided, false);
          hit = !onFace.empty() || !onTool.empty();
        }
        // Restored before either break, so the solids keep their placements after a hit too.
        face->Placement = own;
        if (hit) break;
      }
      if (hit) break;
    }
    if (!hit) continue;
    // Each bend counts once, however many faces it meets. If bends 1 and 2 collide, the result is
    // 2 with the ident of bend 2; with stopAtFirst it is 1 with that of bend 1.
    ident = bend->LineIdent;
    ++count;
    if (stopAtFirst) break;
  }
  return count;
}
