#include "part3d/preview_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/kernel/line_region.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "forming/bender.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_types.h"
#include "model3d/design_copy.h"
#include "part3d/bend_analysis.h"
#include "part3d/bend_zone_facets.h"
#include "part3d/bent_sheet.h"
#include "part3d/machined_part.h"

namespace {

// tan(15 degrees): the camera frames the model's larger side in a 30-degree cone.
const double kCameraTan = std::tan(0.2617993877991494);

double FramingDistance(const double bounds[6]) {
  const double d = std::max(std::fabs(bounds[2] - bounds[0]), std::fabs(bounds[3] - bounds[1])) * 0.5 / kCameraTan;
  return d * 0.5;
}

// The camera of a machined model: the zoom slider from 0.
void MachinedCamera(const TPreviewModelRequest& request, TPreviewModelResult& result, float thickness) {
  double d = request.CameraDistance;
  if (request.ResetCamera) d = FramingDistance(result.Bounds);
  if (d < thickness) d = thickness;
  result.CameraDistance = d;
  if (request.ResetCamera) {
    result.SetZoomRange = true;
    result.ZoomMinimum = 0;
    result.ZoomMaximum = static_cast<int>(3.0 * d);
    result.SetZoomPosition = true;
    result.ZoomPosition = request.SavedZoom != FLT_MAX ? static_cast<int>(request.SavedZoom) : static_cast<int>(d);
  }
}

// The camera of a sheet model: the zoom slider reaches in front of the camera too, and the
// position is set only for the window's first model.
void SheetCamera(const TPreviewModelRequest& request, TPreviewModelResult& result) {
  double d = request.CameraDistance;
  if (request.ResetCamera) d = FramingDistance(result.Bounds);
  const float maxZ = static_cast<float>(result.Bounds[5]);
  if (d < maxZ) d = maxZ;
  result.CameraDistance = d;
  if (request.ResetCamera) {
    result.SetZoomRange = true;
    result.ZoomMinimum = static_cast<int>(-d);
    result.ZoomMaximum = static_cast<int>(3.0 * d);
    if (request.FirstZoom) {
      result.SetZoomPosition = true;
      result.ZoomPosition = request.SavedZoom != FLT_MAX ? static_cast<int>(request.SavedZoom) : static_cast<int>(d);
      result.ClearFirstZoom = true;
    }
  }
}

// Milled and extruded parts deeper than the builders' reach keep their proportions between the
// views but have every height scaled down.
void FlattenDeepPart(CCollectionDrawingContainer& copy) {
  CMachineDrawingContainer* top = GetMachineView(copy, vTop);
  if (top == nullptr) return;
  const double h = top->GetMaxViewHeight();
  if (h <= kPreviewDeepestHeight) return;
  const double f = std::round(std::fabs(kPreviewDeepestHeight / h) * 100.0) / 100.0;
  for (int i = 0; i < copy.GetCount(); ++i)
    if (CMachineDrawingContainer* view = GetMachineView(copy, i)) view->ScaleLineHeights(0.0, f);
}

// A bend with an inside radius is shown as a fan of facet lines sharing its angle.
void AddBendFacets(std::vector<CDrawingPrim*>& lines, CMachineDrawingContainer* view, double scale) {
  std::vector<CDrawingPrim*> facets;
  std::vector<CGraphic*> known;
  for (CDrawingPrim* item : lines) known.push_back(static_cast<CStraight*>(item));
  for (CDrawingPrim* item : lines) {
    auto* u = static_cast<CStraight*>(item);
    CBenderParams* params = BenderParamsOf(u);
    const double r = params != nullptr ? params->InsideRadius * scale : 0.0;
    if (r < 1.0) {
      facets.push_back(u);
      continue;
    }
    TIntersectionList crossings;
    const int k = IntersectLineWithViewRegions(u, crossings, false, false);
    bool found = false;
    if (k >= 2) {
      for (const TIntersectPoint2DStruct& c : crossings) {
        if (!c.AtEnd1) continue;
        CDrawingPrim* other = c.Primitive2;
        if (other == nullptr || other->GetGroup() == nullptr) {
          facets.push_back(u);
          continue;
        }
        CDrawingPrim* outline = other;
        if (view != nullptr) view->GetOutermostSelectable(outline);
        const std::vector<CStraight*> g = MakeBendZoneFacetLines(u, outline, params->BendAngle, r, &known);
        for (CStraight* line : g) {
          facets.push_back(line);
          if (line != u) known.push_back(line);
        }
        found = true;
        break;
      }
    }
    if (!found) facets.push_back(u);
  }
  lines = std::move(facets);
}

// One separate piece of a Top view of several, folded on its own: a copy of the design with only
// that piece (and the bend lines inside it) in its Top view. The pieces it adds are placed
// relative to its largest one, which keeps its drawn position.
void BuildSheetRegion(CCollectionDrawingContainer& copy, const std::vector<CDrawingPrim*>& lines, int k,
                      C3DPrimitiveList& model, bool& flat, double step) {
  std::unique_ptr<CCollectionDrawingContainer> piece(copy.CreateCopy(false));
  CMachineDrawingContainer* top = piece != nullptr ? GetMachineView(*piece, vTop) : nullptr;
  if (top == nullptr) return;
  TListT<CDrawingPrim> bendItems(false, false);
  for (CDrawingPrim* line : lines) bendItems.Add(line);
  std::unique_ptr<TListT<CDrawingPrim>> mapped(MapItemsByIdent(bendItems, piece.get()));
  std::unique_ptr<TListT<TListT<CDrawingPrim>>> regions(top->GetClosedRegionsList());
  if (regions == nullptr || k >= regions->GetCount()) return;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  (*(*regions)[k])[0]->GetBounds(minX, minY, maxX, maxY);
  std::vector<CDrawingPrim*> others;
  // A through cut over this piece's edge is a region of its own, but it cuts this piece: it
  // stays in the piece's copy (the flat piece takes it out of its outline).
  auto cutsThisPiece = [&](CDrawingPrim* item) {
    // Through cuts have no height or one below the sheet (the sheet machines lower them to -1).
    const double h = item->GetLineHeight();
    if (h > 1e-9 || std::fabs(h - UndefinedHeight) <= 1e-9) return false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    item->GetBounds(x0, y0, x1, y1);
    return x0 <= maxX && x1 >= minX && y0 <= maxY && y1 >= minY;
  };
  for (int i = 0; i < regions->GetCount(); ++i)
    if (i != k)
      for (CDrawingPrim* item : *(*regions)[i])
        if (item != nullptr && item->GetGroup() == nullptr && !cutsThisPiece(item)) others.push_back(item);
  regions.reset();
  // The bend lines are chosen before the other pieces go: some of them go with their pieces.
  TListT<CDrawingPrim> inside(false, false);
  for (CDrawingPrim* item : *mapped) {
    auto* line = dynamic_cast<CStraight*>(item);
    if (line == nullptr) continue;
    const T2DPoint a = line->GetStartPoint(), b = line->GetEndPoint();
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    if (mx >= minX && mx <= maxX && my >= minY && my <= maxY) inside.Add(line);
  }
  mapped.reset();
  for (CDrawingPrim* item : others)
    if (inside.IndexOf(item) < 0) top->DeleteItem(item);
  const int first = model.GetCount();
  { CBuildBend3DPrimitive builder(model, inside, piece.get(), flat, step, true); }
  double largest = -1.0;
  TTransformMatrix base;
  for (int i = first; i < model.GetCount(); ++i) {
    const double area = model[i]->GetSurfaceArea();
    if (area > largest) {
      largest = area;
      base = model[i]->PendingTransform;
    }
  }
  TTransformMatrix inverse;
  if (!TTransformMatrix::Invert(base, inverse)) return;
  for (int i = first; i < model.GetCount(); ++i) {
    TTransformMatrix placed;
    TTransformMatrix::Multiply(model[i]->PendingTransform, inverse, placed);
    model[i]->PendingTransform = placed;
  }
}

void MergeBounds(C3DPrimitive& solid, double bounds[6]) {
  T3DCoordDef lo{}, hi{};
  solid.GetBounds(lo, hi);
  if (lo.x == FLT_MAX) return;
  if (bounds[0] == FLT_MAX) {
    bounds[0] = lo.x, bounds[1] = lo.y, bounds[2] = hi.x, bounds[3] = hi.y, bounds[4] = lo.z, bounds[5] = hi.z;
    return;
  }
  bounds[0] = std::min<double>(bounds[0], lo.x);
  bounds[1] = std::min<double>(bounds[1], lo.y);
  bounds[2] = std::max<double>(bounds[2], hi.x);
  bounds[3] = std::max<double>(bounds[3], hi.y);
  bounds[4] = std::min<double>(bounds[4], lo.z);
  bounds[5] = std::max<double>(bounds[5], hi.z);
}

}  // namespace

TPreviewModelRequest::TPreviewModelRequest() = default;
TPreviewModelRequest::~TPreviewModelRequest() = default;

AnsiString NotRealisticEdgesNote(int count) {
  if (count <= 0) return {};
  if (count == 1) return kOneEdgeNote;
  char text[96];
  std::snprintf(text, sizeof text, kEdgesNote, count);
  return text;
}

std::uint8_t PreviewModelKindOf(CPart& part) {
  if (part.UsesBender()) return kPreviewSheetModel;
  if (!part.HasMachineWithFlagCleared() && !part.UsesMachineType(mtVacMold) && !part.UsesMachineType(mtTap))
    return kPreviewSheetModel;
  return kPreviewMachinedModel;
}

std::unique_ptr<TPreviewModelRequest> MakePreviewModelRequest(CCollectionDrawingContainer& design, CPart* part,
                                                              std::uint8_t kind) {
  // The copy's processing draws for its circles from a generator of its own: the same design
  // always gives the same copy.
  const TModelRandomScope random;
  auto request = std::make_unique<TPreviewModelRequest>();
  request->Kind = part != nullptr ? kind : kPreviewMachinedModel;
  request->Copy.reset(CContainersConverter().Convert(&design, true));
  if (request->Copy == nullptr) return nullptr;
  if (part == nullptr) return request;
  request->HasPart = true;
  const bool sheet = request->Kind == kPreviewSheetModel;
  // Only the bender's lines are wanted; the machined model takes the processed regions alone.
  part->ProcessRegionsForMachines(request->Copy.get(), sheet && part->UsesBender() ? &request->BendLines : nullptr, 1);
  request->UsesTapping = part->UsesMachineType(mtTap);
  request->FlattenDeep = part->UsesMachineType(mtExtrusion) || part->UsesMill();
  if (CFabricationMachine* main = part->GetMainFabricationMachine())
    request->MainMachineType = static_cast<int>(main->GetMTT());
  request->PartColour = part->GetJob().GetPartColor();
  return request;
}

TPreviewModelResult BuildPreviewModel(TPreviewModelRequest& request) {
  const TModelRandomScope random;
  if (request.Kind == kPreviewSheetModel && request.HasPart) return BuildSheetPreviewModel(request);
  return BuildMachinedPreviewModel(request);
}

TPreviewModelResult BuildMachinedPreviewModel(TPreviewModelRequest& request) {
  TPreviewModelResult result;
  result.PartColour = request.HasPart ? request.PartColour : kPreviewGreyColour;
  if (request.Copy == nullptr) return result;
  CCollectionDrawingContainer& copy = *request.Copy;
  result.Scale = copy.ScaleToSize(kPreviewDesignSize);
  if (request.HasPart && request.FlattenDeep) FlattenDeepPart(copy);
  auto model = std::make_unique<C3DPrimitiveList>();
  try {
    auto* solid = new CMachine3DPrimitive();
    model->Add(solid);
    solid->Scale = result.Scale;
    request.ProgressSource.store(solid);
    struct TClearSource {
      TPreviewModelRequest& Request;
      ~TClearSource() { Request.ProgressSource.store(nullptr); }
    } clearSource{request};
    const TMachinedBuildResult build =
        BuildMachinedPart3D(*solid, copy, request.Step, false, true, request.MainMachineType);
    if (build.Built) {
      std::unique_ptr<TSharePolygonsPoint3DList> shared = solid->CollectSharedPoints();
      solid->SmoothVertexNormals(kPreviewSmoothingDegrees, shared.get());
      shared.reset();
      // Every face stays, however thin: a narrow strip of a wall (a pocket's side between the
      // crossing with a hole and its next corner) is part of the closed surface, and leaving it
      // out would open the shown and exported mesh there.
      T3DCoordDef lo{}, hi{};
      solid->GetBounds(lo, hi);
      result.Bounds[0] = lo.x, result.Bounds[1] = lo.y, result.Bounds[2] = hi.x;
      result.Bounds[3] = hi.y, result.Bounds[4] = lo.z, result.Bounds[5] = hi.z;
      for (CPolygon* face : solid->Faces)
        if (face != nullptr && face->Triangulate() != 0) face->Valid = false;
      for (int v = 0; v < 6; ++v) result.NotRealisticEdges += solid->NotRealisticEdges[v].GetCount();
      MachinedCamera(request, result, solid->ThicknessF);
      if (build.GaveUp + build.Dropped > 0)
        result.Warning = "The model lacks " + std::to_string(build.GaveUp + build.Dropped) +
                         " item(s) that could not be built.";
      result.Model = std::move(model);
    } else {
      // Nothing could be built: the background alone.
      result.Discarded = std::move(model);
      result.Model = std::make_unique<C3DPrimitiveList>();
      result.Warning = "No 3D model could be built from this design.";
    }
  } catch (const std::exception& e) {
    // The window keeps the model it has; the status bar says why.
    result.Discarded = std::move(model);
    result.Model.reset();
    result.Warning = AnsiString("The 3D model could not be built: ") + e.what();
  }
  const AnsiString edges = NotRealisticEdgesNote(result.NotRealisticEdges);
  if (!edges.empty()) {
    result.Note = edges;
    result.NoteSet = true;
  }
  if (request.HasPart) {
    result.NoteSet = true;
    if (request.UsesTapping) result.Note = kThreadingNote;
  }
  request.Copy.reset();
  return result;
}

TPreviewModelResult BuildSheetPreviewModel(TPreviewModelRequest& request) {
  TPreviewModelResult result;
  result.PartColour = request.PartColour;
  if (request.Copy == nullptr) return result;
  CCollectionDrawingContainer& copy = *request.Copy;
  result.Scale = copy.ScaleToSize(kPreviewDesignSize);
  std::vector<CDrawingPrim*> lines;
  for (CDrawingPrim* line : request.BendLines)
    if (dynamic_cast<CStraight*>(line) != nullptr) lines.push_back(line);
  try {
    if (!lines.empty()) AddBendFacets(lines, GetMachineView(copy, vTop), result.Scale);
    auto model = std::make_unique<C3DPrimitiveList>();
    bool flat = true;
    CMachineDrawingContainer* top = GetMachineView(copy, vTop);
    std::unique_ptr<TListT<TListT<CDrawingPrim>>> regions(top != nullptr ? top->GetClosedRegionsList() : nullptr);
    const int regionCount = regions != nullptr ? regions->GetCount() : 0;
    regions.reset();
    if (regionCount < 2) {
      TListT<CDrawingPrim> bendItems(false, false);
      for (CDrawingPrim* line : lines) bendItems.Add(line);
      CBuildBend3DPrimitive builder(*model, bendItems, &copy, flat, request.Step, true);
    } else {
      for (int k = 0; k < regionCount; ++k) BuildSheetRegion(copy, lines, k, *model, flat, request.Step);
    }
    result.FlatLayout = flat;
    if (!lines.empty() && flat) result.Warning = "The part could not be folded along its bend lines; it is shown flat.";
    // Outlines a flat piece could not take (crossing others where they could not be joined) are
    // said, as the machined model says them: the preview does not pass off a part without them.
    std::int32_t lacking = 0;
    for (C3DPrimitive* solid : *model)
      if (auto* piece = dynamic_cast<CMachine3DPrimitive*>(solid)) lacking += piece->DroppedOutlines;
    if (lacking > 0 && result.Warning.empty())
      result.Warning = "The model lacks " + std::to_string(lacking) + " item(s) that could not be built.";
    if (model->GetCount() > 0) {
      // The largest piece's fold is the frame the window shows the model in.
      double largest = -1.0;
      for (C3DPrimitive* solid : *model) {
        if (solid == nullptr) continue;
        const double area = solid->GetSurfaceArea();
        if (area > largest) {
          largest = area;
          result.Base = solid->PendingTransform;
        }
      }
      // Placed where they fold to, their faces' boxes made again.
      model->ApplyTransforms();
      for (C3DPrimitive* solid : *model)
        if (solid != nullptr) MergeBounds(*solid, result.Bounds);
      SheetCamera(request, result);
    } else {
      result.Warning = "No 3D model could be built from this design.";
    }
    result.Model = std::move(model);
  } catch (const std::exception& e) {
    result.Model.reset();
    result.Warning = AnsiString("The 3D model could not be built: ") + e.what();
  }
  request.Copy.reset();
  return result;
}
