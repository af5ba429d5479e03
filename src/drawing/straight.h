// Lines: the common base of every drawable line, and the straight segment.
#pragma once

#include <algorithm>

#include "drawing/graphic.h"

class CLine : public CGraphic {
public:
  using CGraphic::CGraphic;
  virtual double GetLineLength() = 0;
  double GetLength() override { return GetLineLength(); }
  bool IsValid() override;
  AnsiString GetPropertyText(int index, const AnsiString& arg) override;
};

class CStraight : public CLine {
public:
  CStraight(CDrawingViewCallbacks* parent, std::int32_t ident) : CLine(parent, ident) {}
  const char* ClassName() const override { return "CStraight"; }

  void Assign(TComponent* source) override;
  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;
  AnsiString GetPropertyText(int index, const AnsiString& arg) override;
  void Reverse() override;
  AnsiString GetTypeName() override { return "Straight"; }
  TNumericBar GetNumericBar(TNumericBarAnswer& answer) override {
    return AnswerNumericBar(answer, TNumericBar::Straight);
  }
  AnsiString GetDescription() override;
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  // The box GetBounds gives, without the virtual call (a group measures tens of thousands).
  void Box(double& minX, double& minY, double& maxX, double& maxY) const {
    const double x1 = PositionX + DeltaX, y1 = PositionY + DeltaY;
    minX = std::min(PositionX.Get(), x1);
    minY = std::min(PositionY.Get(), y1);
    maxX = std::max(PositionX.Get(), x1);
    maxY = std::max(PositionY.Get(), y1);
  }
  bool IsPointOn(double x, double y) override;
  void StoreGeometry() override;
  bool IsGeometryChanged() override;
  bool ChangeTestFollowsShapeStamp() const override { return true; }
  CDrawingPrim* Duplicate() override;
  bool IsLine() override { return true; }
  void GetLocalBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  void Draw(CItemPainter& painter, unsigned renderMode) override;
  void ApplyTransform() override;
  void UpdateCentre() override;
  int GetKeyPointCount() override { return 3; }
  int GetKeyPointSlots() override { return 3; }
  bool GetKeyPoint(int index, double& x, double& y) override;
  void SetKeyPoint(int index, int flag, double x, double y) override;
  bool IsSameShape(CGraphic* other) override;
  double GetLineLength() override;

  T2DPoint GetStartPoint() const { return T2DPoint{PositionX, PositionY}; }
  T2DPoint GetEndPoint() const { return T2DPoint{PositionX + DeltaX, PositionY + DeltaY}; }
  void SetStartPoint(double x, double y);
  void SetEndPoint(double x, double y);
  // Direction of the delta in [0, 2pi).
  double GetDirection() const;

  TShapeValue DeltaX{0.0};
  TShapeValue DeltaY{0.0};
  double StoredDeltaX = 0.0;
  double StoredDeltaY = 0.0;
};

// A straight's end as CGraphic::GetEndPoint gives it, read off its fields with the same sums
// (its position, plus its delta at the second end; the ends swapped when it is reversed),
// for the walks over many lines that cannot afford the key-point calls.
inline T2DPoint StraightEnd(const CStraight* line, int end) {
  const bool second = (end == spSECONDPOINT) != line->Reversed;
  return T2DPoint{line->PositionX + (second ? static_cast<double>(line->DeltaX) : 0.0),
                  line->PositionY + (second ? static_cast<double>(line->DeltaY) : 0.0)};
}
