// Circular lines: the full circle and the counter-clockwise arc, both positioned by their
// centre (the primitive's position).
#pragma once

#include <memory>

#include "drawing/bounds_cache.h"
#include "drawing/straight.h"

class CPolygon;

class CCircular : public CLine {
public:
  using CLine::CLine;
  bool IsSameShape(CGraphic* other) override;
  TShapeValue Radius{0.0};
};

class CCircle : public CCircular {
public:
  CCircle(CDrawingViewCallbacks* parent, std::int32_t ident);
  ~CCircle() override;
  const char* ClassName() const override { return "CCircle"; }

  void Assign(TComponent* source) override;
  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;
  AnsiString GetPropertyText(int index, const AnsiString& arg) override;
  bool IsClosed(double& x, double& y) override;
  double GetArea() override;
  bool GetCircle(double& radius, T2DPoint& centre) override;
  AnsiString GetTypeName() override { return "Circle"; }
  TNumericBar GetNumericBar(TNumericBarAnswer& answer) override {
    return AnswerNumericBar(answer, TNumericBar::Circle);
  }
  AnsiString GetDescription() override;
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  bool IsPointOn(double x, double y) override;
  void StoreGeometry() override;
  bool IsGeometryChanged() override;
  bool ChangeTestFollowsShapeStamp() const override { return true; }
  void MarkChanged() override;
  CDrawingPrim* Duplicate() override;
  void GetLocalBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  void Draw(CItemPainter& painter, unsigned renderMode) override;
  void ApplyTransform() override;
  void UpdateCentre() override;
  int GetKeyPointCount() override { return 5; }
  int GetKeyPointSlots() override { return 5; }
  bool GetKeyPoint(int index, double& x, double& y) override;
  void SetKeyPoint(int, int, double, double) override {}
  double GetLineLength() override;

  double StoredRadius = 0.0;
  std::unique_ptr<CPolygon> OutlinePolygon;  // wide-line outline for drawing
  bool OutlineStale = true;
};

class CArc : public CCircular {
public:
  CArc(CDrawingViewCallbacks* parent, std::int32_t ident);
  ~CArc() override;
  const char* ClassName() const override { return "CArc"; }

  void Assign(TComponent* source) override;
  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;
  AnsiString GetPropertyText(int index, const AnsiString& arg) override;
  AnsiString GetTypeName() override { return "Arc"; }
  TNumericBar GetNumericBar(TNumericBarAnswer& answer) override {
    return AnswerNumericBar(answer, TNumericBar::Arc);
  }
  AnsiString GetDescription() override;
  bool IsPointOn(double x, double y) override;
  void StoreGeometry() override;
  bool IsGeometryChanged() override;
  bool ChangeTestFollowsShapeStamp() const override { return true; }
  CDrawingPrim* Duplicate() override;
  bool IsLine() override { return true; }
  // Cached with the centre, radius and angles it was computed from.
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  void GetLocalBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  void Draw(CItemPainter& painter, unsigned renderMode) override;
  void ApplyTransform() override;
  void UpdateCentre() override;
  int GetKeyPointCount() override;
  int GetKeyPointSlots() override { return 7; }
  bool GetKeyPoint(int index, double& x, double& y) override;
  void SetKeyPoint(int index, int flag, double x, double y) override;
  bool IsSameShape(CGraphic* other) override;
  double GetLineLength() override;

  // Stores the angle folded into [0, 2pi).
  void SetStartAngle(double angle);
  // Refuses a negative or not-a-number sweep ("Negative Delta") and one above 2pi
  // ("Delta too Big"); 2pi itself is a closed arc.
  void SetDeltaAngle(double sweep);
  double GetStartAngle() const { return StartAngle; }
  double GetDeltaAngle() const { return DeltaAngle; }
  // Whether the arc sweeps a whole turn (within 1e-9 rad): it bounds the same disc as a circle.
  bool IsWholeTurn() const;
  // Whether the quadrant point at angle q (0, pi/2, pi, 3pi/2) is a key point of the arc.
  bool HasQuadrantPoint(double q) const;

  double StoredRadius = 0.0;
  double StoredStartAngle = 0.0;
  double StoredDeltaAngle = 0.0;
  std::unique_ptr<CPolygon> OutlinePolygon;
  TShapeValue StartAngle{0.0};
  TShapeValue DeltaAngle{0.0};

private:
  TBoundsCache<5> BoundsCache;
};
