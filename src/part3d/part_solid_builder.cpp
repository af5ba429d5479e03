/*
 * Turns a part's drawing into a solid and answers the solid's volume, surface, box and centre of
 * mass. For each kind of part a builder method calls a free function, which copies the drawing,
 * lets a model builder work on the copy and wraps the outcome in an object that owns the solid;
 * flat and machined parts share one wrapper. The method then logs what failed or is lacking, and
 * passes a null on to its caller. Volume and centre of mass come from one sum over the faces,
 * unless figures measured on the drawing take their place.
 */
#include "part3d/part_solid_builder.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "drawing/collection.h"
#include "model3d/design_copy.h"
#include "part3d/bent_sheet.h"
#include "part3d/flat_part.h"
#include "jobs/part.h"
#include "machines/fabrication_machine.h"
#include "pricing/pricing_log.h"

void CMachinedPartSolid::GetBounds(double minimum[3], double maximum[3]) {
  T3DCoordDef lo{}, hi{};
  solid_->GetBounds(lo, hi);
  // FLT_MAX left in the low corner marks a solid without extent; it is answered as a zero box, so
  // that callers never compute a size from the marker.
  if (lo.x == FLT_MAX) {
    for (int i = 0; i < 3; ++i) minimum[i] = maximum[i] = 0.0;
    return;
  }
  minimum[0] = lo.x;
  minimum[1] = lo.y;
  minimum[2] = lo.z;
  maximum[0] = hi.x;
  maximum[1] = hi.y;
  maximum[2] = hi.z;
}

double CMachinedPartSolid::GetVolume() {
  // The drawing's figures win when present; volume, surface and centre all make this same choice,
  // so the three stay consistent with one another.
  if (drawn_) return drawn_->Volume;
  double centre[3];
  return SolidVolumeFromFaces(*solid_, centre);
}

double CMachinedPartSolid::GetSurfaceArea() { return drawn_ ? drawn_->SurfaceArea : solid_->GetSurfaceArea(); }

void CMachinedPartSolid::GetCenterOfMass(double center[3]) {
  if (drawn_) {
    for (int k = 0; k < 3; ++k) center[k] = drawn_->Centre[k];
    return;
  }
  SolidVolumeFromFaces(*solid_, center);
}

// Each face adds the signed tetrahedra between the origin and its triangles. For the unit square
// at z = 1, facing up and listed counter-clockwise, both determinants are 1, so the face adds 2/6
// = 1/3, the pyramid under it. Facing down it would add -1/3. Faces turned towards the origin thus
// take away what the far ones count too much, wherever the solid stands.
double SolidVolumeFromFaces(C3DPrimitive& solid, double centre[3]) {
  double volume = 0.0, cx = 0.0, cy = 0.0, cz = 0.0;
  for (CPolygon* face : solid.Faces) {
    // Fewer than three points span no area; the skip also guarantees that p[0] and at least one
    // triangle exist below.
    if (face == nullptr || face->PointCount < 3) continue;
    std::vector<T3DCoordDef> p(static_cast<std::size_t>(face->PointCount));
    for (std::int32_t i = 0; i < face->PointCount; ++i) p[i] = face->GetPoint3D(i);
    // Newell's normal of the placed outline against the face's outward side.
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const T3DCoordDef& a = p[i];
      // The modulo closes the outline: the last point is paired with the first.
      const T3DCoordDef& b = p[(i + 1) % p.size()];
      nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
      ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
      nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
    }
    // Elements 8 to 10 of the placement serve as the face's outward direction, turned round for a
    // reversed face. Only the sign of the product with the normal is used, so neither vector needs
    // unit length. It makes the result independent of the order in which the points run: the same
    // square listed clockwise gives determinants of -1 and a sign of -1, again +1/3.
    const TTransformMatrix& m = face->Placement;
    double ox = m.M[8], oy = m.M[9], oz = m.M[10];
    if (face->Reversed) ox = -ox, oy = -oy, oz = -oz;
    const double sign = nx * ox + ny * oy + nz * oz < 0.0 ? -1.0 : 1.0;
    const T3DCoordDef& a = p[0];
    // A fan from the first point: n points give n - 2 triangles. Their signed volumes also hold
    // for a concave outline, where triangles reaching outside it are cancelled by others of
    // opposite sign.
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
      const T3DCoordDef& b = p[i];
      const T3DCoordDef& c = p[i + 1];
      const double det = static_cast<double>(a.x) * (static_cast<double>(b.y) * c.z - static_cast<double>(b.z) * c.y) -
                         static_cast<double>(a.y) * (static_cast<double>(b.x) * c.z - static_cast<double>(b.z) * c.x) +
                         static_cast<double>(a.z) * (static_cast<double>(b.x) * c.y - static_cast<double>(b.y) * c.x);
      const double v = sign * det / 6.0;
      volume += v;
      // A tetrahedron's centroid is the mean of its four corners; the fourth is the origin and
      // adds nothing, hence three points over 4.
      cx += v * (static_cast<double>(a.x) + b.x + c.x) / 4.0;
      cy += v * (static_cast<double>(a.y) + b.y + c.y) / 4.0;
      cz += v * (static_cast<double>(a.z) + b.z + c.z) / 4.0;
    }
  }
  // Guards the division: for a volume near zero the centre falls back to the origin, while the
  // volume itself is returned as summed.
  if (std::fabs(volume) > 1e-12) {
    centre[0] = cx / volume;
    centre[1] = cy / volume;
    centre[2] = cz / volume;
  } else {
    centre[0] = centre[1] = centre[2] = 0.0;
  }
  return volume;
}

std::unique_ptr<CMachinedPartSolid> BuildMachinedPartSolid(CCollectionDrawingContainer& drawing, int mainMachineType) {
  // The copy and the build draw from a generator of their own: the facts of one design do not
  // depend on what was built before or beside them.
  const TModelRandomScope random;
  // The builder changes the design it reads (selection groups, tool paths, roles): it gets a
  // copy of its own.
  std::unique_ptr<CCollectionDrawingContainer> copy(drawing.CreateManufacturingCopy(0, true));
  if (copy == nullptr) return nullptr;
  // Both clears come before the measuring and the build, so that the figures and the solid
  // describe the same reduced copy.
  copy->ClearMachineFromViews(mttComment);
  copy->ClearMachineFromViews(mttExport);
  // The drawing's figures first: they read the copy as the build will, before the build changes
  // it.
  TDrawnFigures drawn;
  const bool measured = MeasureDrawnPart(*copy, drawn);
  auto solid = std::make_unique<CMachine3DPrimitive>();
  // DBL_MAX makes the builder derive its step from the largest Top view extent over 300, but at
  // least 1: an extent of 1500 gives 5, one of 200 gives 1.
  const TMachinedBuildResult build = BuildMachinedPart3D(*solid, *copy, DBL_MAX, false, false, mainMachineType);
  // Both tests are needed. Built is set before the base's faces are taken over, so it can be true
  // for an empty solid; after an exception it is false although the faces made so far are still
  // there.
  if (!build.Built || solid->Faces.GetCount() == 0) return nullptr;
  return std::make_unique<CMachinedPartSolid>(std::move(solid), build,
                                              measured ? std::optional<TDrawnFigures>(drawn) : std::nullopt);
}

std::unique_ptr<CMachinedPartSolid> BuildFlatPartSolid(CCollectionDrawingContainer& drawing) {
  const TModelRandomScope random;
  // The builder changes the design it reads (the Bottom view mirrored, edge settings cleared).
  std::unique_ptr<CCollectionDrawingContainer> copy(drawing.CreateManufacturingCopy(0, true));
  if (copy == nullptr) return nullptr;
  copy->ClearMachineFromViews(mttComment);
  copy->ClearMachineFromViews(mttExport);
  auto solid = std::make_unique<CMachine3DPrimitive>();
  TMachinedBuildResult build;
  build.Built = BuildFlatPart3D(*solid, *copy, DBL_MAX);
  // The flat build answers only success or failure, so the counts are read from the solid, which
  // was made for this build alone.
  build.GaveUp = solid->GaveUpOperations;
  build.Dropped = solid->DroppedOutlines;
  if (!build.Built || solid->Faces.GetCount() == 0) return nullptr;
  // No drawing figures are passed, so a flat part is measured on its faces.
  return std::make_unique<CMachinedPartSolid>(std::move(solid), build);
}

std::unique_ptr<IPartSolid> CPartSolidBuilder::BuildFlatPart(CPart&, CCollectionDrawingContainer& drawing) {
  std::unique_ptr<CMachinedPartSolid> solid = BuildFlatPartSolid(drawing);
  if (solid == nullptr) {
    LogPricing("3D model: no outline of the flat part could be built; the part is measured by its stock.");
    return nullptr;
  }
  const TMachinedBuildResult& build = solid->Build();
  if (build.GaveUp > 0)
    LogPricing("3D model: " + std::to_string(build.GaveUp) + " side cut(s) gave up; the model lacks those items.");
  if (build.Dropped > 0)
    LogPricing("3D model: " + std::to_string(build.Dropped) + " outline(s) could not be built into the model.");
  return solid;
}

std::unique_ptr<IPartSolid> CPartSolidBuilder::BuildMachinedPart(CPart& part, CCollectionDrawingContainer& drawing) {
  // Without a main machine the type is -1, which differs from the mill's 0, so the builder keeps
  // its plain key order of outlines.
  CFabricationMachine* machine = part.GetMainFabricationMachine();
  std::unique_ptr<CMachinedPartSolid> solid =
      BuildMachinedPartSolid(drawing, machine != nullptr ? static_cast<int>(machine->GetMTT()) : -1);
  if (solid == nullptr) {
    LogPricing("3D model: no solid could be built from the views; the part is measured by its stock.");
    return nullptr;
  }
  const TMachinedBuildResult& build = solid->Build();
  if (build.GaveUp > 0)
    LogPricing("3D model: " + std::to_string(build.GaveUp) +
               " solid operation(s) gave up; the model lacks those items.");
  if (build.Dropped > 0)
    LogPricing("3D model: " + std::to_string(build.Dropped) + " outline(s) could not be built into the model.");
  return solid;
}

// Sums the pieces one by one; the centre each call also yields is not used here.
double CBentPartSolid::GetVolume() {
  double volume = 0.0, centre[3];
  for (C3DPrimitive* solid : *solids_)
    if (solid != nullptr) volume += SolidVolumeFromFaces(*solid, centre);
  return volume;
}

void CBentPartSolid::GetCenterOfMass(double center[3]) {
  double volume = 0.0, sum[3] = {0.0, 0.0, 0.0};
  for (C3DPrimitive* solid : *solids_) {
    if (solid == nullptr) continue;
    double c[3];
    const double v = SolidVolumeFromFaces(*solid, c);
    volume += v;
    // Weighted by volume: pieces of 2 and 6 with centres at x = 1 and x = 5 give (2 + 30) / 8 = 4.
    for (int i = 0; i < 3; ++i) sum[i] += v * c[i];
  }
  for (int i = 0; i < 3; ++i) center[i] = std::fabs(volume) > 1e-12 ? sum[i] / volume : 0.0;
}

void CBentPartSolid::GetBounds(double minimum[3], double maximum[3]) {
  T3DCoordDef lo{}, hi{};
  solids_->GetBounds(lo, hi);
  if (lo.x == FLT_MAX) {
    for (int i = 0; i < 3; ++i) minimum[i] = maximum[i] = 0.0;
    return;
  }
  minimum[0] = lo.x, minimum[1] = lo.y, minimum[2] = lo.z;
  maximum[0] = hi.x, maximum[1] = hi.y, maximum[2] = hi.z;
}

std::unique_ptr<CBentPartSolid> BuildBentPartSolid(CCollectionDrawingContainer& drawing,
                                                   const std::vector<CDrawingPrim*>& bendLines, bool& failed) {
  // Cleared before the first return, so a null answer for want of a copy does not report a failed
  // fold.
  failed = false;
  const TModelRandomScope random;
  // The fold changes the design it works on: a copy with texts as lines, the bend lines found
  // again in it by ident.
  std::unique_ptr<CCollectionDrawingContainer> copy(MakeConvertedCopy(&drawing, ConvertOptionsTexts));
  if (copy == nullptr) return nullptr;
  TListT<CDrawingPrim> lines(false, true);
  for (CDrawingPrim* line : bendLines) lines.Add(line);
  std::unique_ptr<TListT<CDrawingPrim>> mapped(MapItemsByIdent(lines, copy.get()));
  auto solids = std::make_unique<C3DPrimitiveList>();
  { CBuildBend3DPrimitive builder(*solids, *mapped, copy.get(), failed, kBentModelStep, true); }
  // The bend builder's scope has closed by now, so its destructor has run before the pieces are
  // counted and handed over. The count alone decides on null; a failed fold that left pieces is
  // still answered.
  if (solids->GetCount() == 0) return nullptr;
  return std::make_unique<CBentPartSolid>(std::move(solids));
}

std::unique_ptr<IPartSolid> CPartSolidBuilder::BuildBentPart(CPart&, CCollectionDrawingContainer& drawing,
                                                             const std::vector<CDrawingPrim*>& bendLines) {
  bool failed = false;
  std::unique_ptr<CBentPartSolid> solid = BuildBentPartSolid(drawing, bendLines, failed);
  if (solid == nullptr) {
    LogPricing("3D model: no piece of the bent part could be built; the part is measured by its stock.");
    return nullptr;
  }
  if (failed) LogPricing("3D model: the part could not be folded along its bend lines; its pieces are measured flat.");
  return solid;
}
