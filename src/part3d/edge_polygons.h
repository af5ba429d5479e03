// The cross-section of one outline's wall when its mill line shapes it (a chamfer or rounding at
// an edge, a side angle, grooves, a thread relief, a drilled floor): a closed profile in a plane
// whose x runs across the wall (the largest x on the outline) and whose y is the height. The
// part builders ask whether an outline has such an edge effect, how far it reaches in at the top
// and at the bottom, and hand the profile to the wall mesh, which sweeps it along the outline.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/polygon.h"

class CDrawingPrim;

// An extension of the profile's end that is not asked for.
inline constexpr double kNoProfileExtension = 1e10;
// The step the outline collector probes an edge effect with (threaded circles keep their
// profile in a probe, so that the real build can notch it).
inline constexpr double kProbeProfileStep = 300.0;
inline constexpr double kProbeProfileHeight = 500.0;

class CEdgePolygonContainer {
public:
  CEdgePolygonContainer() = default;
  CEdgePolygonContainer(const CEdgePolygonContainer&) = delete;
  CEdgePolygonContainer& operator=(const CEdgePolygonContainer&) = delete;

  // Builds the profile of the source item's mill line for the wall height d, scaled by a
  // (its curves at step / a), with the first end extended to c and the last end by e
  // (kNoProfileExtension: not). Without mill parameters, for d <= 0.01 or when the line's wall
  // is plain (a real build), no profile is left. Unless keepOrientation, the curve is mirrored
  // about the largest x (a wall seen from the material's other side).
  void Build(bool keepOrientation, double a, double step, double c, double d, double e);
  // Whether the profile is a plain vertical wall; sets the curve and far-corner indices.
  bool AnalyseProfile();
  float GetMaxX() const;
  // The smallest x apart from the two far corners; FLT_MAX when there is none, 0 without a
  // profile.
  float GetInnerMinX() const;
  float GetEdgeWidth() const;
  // How far the wall stands in from the outline at its top and at its bottom.
  float GetTopInset() const;
  float GetBottomInset() const;
  // Whether the profile can be swept along the outline (grown outward, or inward) without the
  // walls crossing.
  bool FitsOutline(const CPolygon& outline, bool outward) const;
  void ClearProfile() { Profile.reset(); }

  std::uint16_t CurveStart = 0;
  std::uint16_t CurveEnd = 0;
  std::uint16_t FarCorner = 0;
  std::uint16_t SecondFarCorner = 0;
  // Cleared by the machined-part builder when threads are not modelled.
  bool ThreadsShown = true;
  double Height = 1.7976931348623157e308;
  CDrawingPrim* SourceItem = nullptr;  // not owned
  CPolygon* Outline = nullptr;         // not owned (the definition's)
  std::unique_ptr<CPolygon> Profile;
  // The line asks for a drilled (pointed) floor.
  bool PointedFloor = false;
};
