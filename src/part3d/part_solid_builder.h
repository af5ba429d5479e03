// The part's facts measured on its solid: the part-solid builder the job model asks, the
// machined part's one solid and the bent part's flat pieces and bend zones.
#pragma once

#include <memory>
#include <optional>

#include "jobs/part_solids.h"
#include "part3d/drawn_figures.h"
#include "part3d/machined_part.h"
#include "part3d/solids_list.h"

// The machined part's solid. A part drawn in its Top and Bottom views alone is measured on its
// drawing (drawn_figures.h): its volume, surface and centre are the drawing's, not those of the
// solid, whose tops and floors stand a tenth lower than drawn and which lacks what a solid
// operation gave up on. Other parts are measured on the solid's faces.
class CMachinedPartSolid : public IPartSolid {
public:
  CMachinedPartSolid(std::unique_ptr<CMachine3DPrimitive> solid, const TMachinedBuildResult& build,
                     std::optional<TDrawnFigures> drawn = std::nullopt)
      : solid_(std::move(solid)), build_(build), drawn_(drawn) {}
  void ApplyPendingTransformations() override { solid_->ApplyTransform(); }
  // Exact from the faces (the grid sampling of the solid misses thin steps and chamfers).
  double GetVolume() override;
  double GetSurfaceArea() override;
  void GetBounds(double minimum[3], double maximum[3]) override;
  void GetCenterOfMass(double center[3]) override;
  // The faces that lie over material: what a molded sheet covers.
  double GetFacingFacesArea() override { return solid_->GetDrapedArea(); }

  CMachine3DPrimitive& Solid() { return *solid_; }
  const TMachinedBuildResult& Build() const { return build_; }
  // The drawing's figures, when the part is measured on its drawing.
  const std::optional<TDrawnFigures>& Drawn() const { return drawn_; }

private:
  std::unique_ptr<CMachine3DPrimitive> solid_;
  TMachinedBuildResult build_;
  std::optional<TDrawnFigures> drawn_;
};

// The solids of a bent part: every flat piece and bend zone, measured exactly from their faces.
class CBentPartSolid : public IPartSolid {
public:
  explicit CBentPartSolid(std::unique_ptr<C3DPrimitiveList> solids) : solids_(std::move(solids)) {}
  void ApplyPendingTransformations() override { solids_->ApplyTransforms(); }
  double GetVolume() override;
  double GetSurfaceArea() override { return solids_->GetSurfaceArea(); }
  void GetBounds(double minimum[3], double maximum[3]) override;
  void GetCenterOfMass(double center[3]) override;
  // A bent sheet covers no mold.
  double GetFacingFacesArea() override { return 0.0; }

  C3DPrimitiveList& Solids() { return *solids_; }

private:
  std::unique_ptr<C3DPrimitiveList> solids_;
};

// The bent model of a drawing folded along its bend lines (items of the drawing's Top view), at
// the step the part's facts use, with bend zones, on a copy of the drawing; the transformations
// still pending. failed tells whether the fold failed (the pieces then lie flat).
std::unique_ptr<CBentPartSolid> BuildBentPartSolid(CCollectionDrawingContainer& drawing,
                                                   const std::vector<CDrawingPrim*>& bendLines, bool& failed);

class CPartSolidBuilder : public IPartSolidBuilder {
public:
  // The folded model; null when no piece was built. A fold that failed is said in the pricing
  // log, and the pieces are measured flat.
  std::unique_ptr<IPartSolid> BuildBentPart(CPart& part, CCollectionDrawingContainer& drawing,
                                            const std::vector<CDrawingPrim*>& bendLines) override;
  // The solid of the part's views, built on a copy of the drawing at the step the Top view's
  // size gives, without thread relief; null when no base solid came of it. A model that lacks
  // an item (an operation that gave up, an outline left out) is still answered, and said in the
  // pricing log.
  std::unique_ptr<IPartSolid> BuildMachinedPart(CPart& part, CCollectionDrawingContainer& drawing) override;
  // The plate's flat solid (its outlines with their holes, its faces cut once), built on a copy of
  // the drawing at the step the Top view's size gives, as the preview builds it; null when no
  // outline of the part came of it. Outlines left out and side cuts that gave up are said in the
  // pricing log.
  std::unique_ptr<IPartSolid> BuildFlatPart(CPart& part, CCollectionDrawingContainer& drawing) override;
};

// The volume the faces of a closed solid enclose, and its centre of mass, exactly: the signed
// tetrahedra from the origin over each face's fan of triangles, turned by the face's outward
// side. Zero (and the centre at the origin) for a solid without faces.
double SolidVolumeFromFaces(C3DPrimitive& solid, double centre[3]);

// The machined solid of a drawing as the part's facts see it, for a part whose main machine has
// the machine-tool type (-1: none), with the drawing's figures where the part is drawn in its Top
// and Bottom views alone; null when no base solid came of it.
std::unique_ptr<CMachinedPartSolid> BuildMachinedPartSolid(CCollectionDrawingContainer& drawing, int mainMachineType);

// The flat solid of a drawing as the part's facts see it; null when no outline of the part came
// of it.
std::unique_ptr<CMachinedPartSolid> BuildFlatPartSolid(CCollectionDrawingContainer& drawing);
