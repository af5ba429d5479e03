// The 3D solids the part's facts are measured on, built by the subsystems above the job model
// (the bent-part model and the machined-part solid). Until a builder is installed no solid is
// built and the part's facts come from its outline and stock; tests install plain builders.
#pragma once

#include <memory>
#include <vector>

class CCollectionDrawingContainer;
class CDrawingPrim;
class CPart;

// One built solid (a bent list of plates, or the machined part), in millimetres.
class IPartSolid {
public:
  virtual ~IPartSolid() = default;
  // Applies the transformations its pieces still wait for (the bends).
  virtual void ApplyPendingTransformations() = 0;
  // Cubic and square millimetres.
  virtual double GetVolume() = 0;
  virtual double GetSurfaceArea() = 0;
  // The bounding box.
  virtual void GetBounds(double minimum[3], double maximum[3]) = 0;
  // The volume-weighted centre.
  virtual void GetCenterOfMass(double center[3]) = 0;
  // The summed area of the faces from which a probe ray meets another face of the solid (the
  // faces a molded sheet covers).
  virtual double GetFacingFacesArea() = 0;
};

class IPartSolidBuilder {
public:
  virtual ~IPartSolidBuilder() = default;
  // The bent part from the bend lines of the working drawing; null when no model is built.
  virtual std::unique_ptr<IPartSolid> BuildBentPart(CPart& part, CCollectionDrawingContainer& drawing,
                                                    const std::vector<CDrawingPrim*>& bendLines) = 0;
  // The machined part; null when no model is built.
  virtual std::unique_ptr<IPartSolid> BuildMachinedPart(CPart& part, CCollectionDrawingContainer& drawing) = 0;
  // A part made flat (a plate) that is neither bent nor molded: its outlines with their holes
  // extruded; null when no model is built. Every builder says what it does for a plate, so that a
  // wrapper round a builder cannot quietly send plates down the machined path.
  virtual std::unique_ptr<IPartSolid> BuildFlatPart(CPart& part, CCollectionDrawingContainer& drawing) = 0;
};

// Installed at start-up by the subsystem that builds solids; null while none is. Returns the
// one it replaces.
IPartSolidBuilder* SetPartSolidBuilder(IPartSolidBuilder* builder);
IPartSolidBuilder* GetPartSolidBuilder();
