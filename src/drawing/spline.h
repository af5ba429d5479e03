// The free-form line: one cubic Bezier segment of four control points, relative to the
// primitive's position.
#pragma once

#include "drawing/bounds_cache.h"
#include "drawing/straight.h"
#include "geometry/intersect.h"

inline constexpr int MAXSPLINEPOINTS = 4;

class CSpline : public CLine {
public:
  CSpline(CDrawingViewCallbacks* parent, std::int32_t ident) : CLine(parent, ident) {}
  const char* ClassName() const override { return "CSpline"; }

  void Assign(TComponent* source) override;
  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;
  bool IsClosed(double& x, double& y) override;
  double GetArea() override;
  void Reverse() override;
  AnsiString GetTypeName() override { return "Spline"; }
  TNumericBar GetNumericBar(TNumericBarAnswer& answer) override {
    return AnswerNumericBar(answer, TNumericBar::Spline);
  }
  bool FindSelfIntersection(double& x, double& y) override;
  bool IsEndOnItself(double& x, double& y) override;
  bool IsPointOn(double x, double y) override;
  void StoreGeometry() override;
  bool IsGeometryChanged() override;
  void MarkChanged() override;
  CDrawingPrim* Duplicate() override;
  bool IsLine() override { return true; }
  // Cached with the position and control points it was computed from.
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  void GetLocalBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  void Draw(CItemPainter& painter, unsigned renderMode) override;
  void ApplyTransform() override;
  void UpdateCentre() override;
  int GetKeyPointCount() override { return 4; }
  int GetKeyPointSlots() override { return 4; }
  bool GetKeyPoint(int index, double& x, double& y) override;
  void SetKeyPoint(int index, int flag, double x, double y) override;
  double GetLineLength() override;

  // The curve and its derivative at t, in local coordinates.
  T2DPoint GetPoint(double t) const;
  double GetX(double t) const;
  double GetY(double t) const;
  double GetDX(double t) const;
  double GetDY(double t) const;
  // Trapezoidal estimate of the length, halving the step until it settles (at most 64 steps).
  double ComputeLength() const;
  // Appends the local points where the derivative of x (axis 0), y (1) or both (2: y first)
  // vanishes for 0 <= t <= 1; returns how many were appended.
  int FindExtremePoints(int axis, T2DPoint* out) const;
  // The first crossing of the curve with itself as two records on this spline (positions are
  // Bezier parameters, second-primitive fields cleared), appended to results; returns 2, or 0
  // when the curve does not cross itself.
  int FindSelfIntersectionPoints(TIntersectionList& results);
  // A control-point coordinate in view coordinates.
  double GetControlCoord(int point, int coord) const;
  void SetControlPoint(int index, double x, double y) {
    PX[index] = x;
    PY[index] = y;
  }

  double PX[MAXSPLINEPOINTS] = {};
  double PY[MAXSPLINEPOINTS] = {};
  double StoredPX[MAXSPLINEPOINTS] = {};
  double StoredPY[MAXSPLINEPOINTS] = {};
  bool GeometryChangedFlag = true;
  bool LengthStale = true;
  double CachedLength = 0.0;

private:
  TBoundsCache<2 + 2 * MAXSPLINEPOINTS> BoundsCache;

  // The 61 curve points at t = k/60, in view coordinates.
  void SampleChords(T2DPoint* points) const;
  // The first pair of non-adjacent chords that cross; false when none.
  bool FindCrossingChords(int& k, int& j, double& x, double& y) const;
};
