// One geometric primitive of a view: position, pending rotation and scale with the cached
// transform matrix, the reversed flag, the record common to all primitives, end-point
// operations and the class-checking casts to the concrete lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "drawing/drawing_prim.h"
#include "drawing/shape_stamp.h"
#include "foundation/block_pool.h"
#include "geometry/point.h"
#include "geometry/transform_matrix.h"

class CStraight;
class CCircular;
class CArc;
class CCircle;
class CSpline;
class CItemPainter;
struct TItemDrawState;

inline constexpr int spFIRSTPOINT = 0;
inline constexpr int spSECONDPOINT = 1;

class CGraphic : public CDrawingPrim {
public:
  CGraphic(CDrawingViewCallbacks* parent, std::int32_t ident);
  ~CGraphic() override;

  void Assign(TComponent* source) override;
  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;
  bool IsClosed(double& x, double& y) override;
  void WriteItems(TStream* stream, bool withAuxiliary) override;
  void StoreGeometry() override;
  bool IsGeometryChanged() override;
  // The local bounds moved to the item's position; lines with an exact formula give their own.
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;

  virtual bool IsLine() { return false; }
  virtual void GetLocalBounds(double& minX, double& minY, double& maxX, double& maxY) = 0;
  // Draws the primitive through the painter; renderMode is kRenderMode, or kSelectMode when
  // the view picks.
  virtual void Draw(CItemPainter& painter, unsigned renderMode) = 0;
  virtual void LocalToWorld(double& x, double& y, double lx, double ly);
  virtual void TransformPoint(double& x, double& y, double lx, double ly);
  virtual void WorldToLocal(double& x, double& y, double wx, double wy);
  virtual void InverseTransformPoint(double& x, double& y, double wx, double wy);
  virtual void ApplyTransform();
  virtual void UpdateCentre();
  virtual int GetKeyPointCount() = 0;
  virtual int GetKeyPointSlots() = 0;
  virtual bool GetKeyPoint(int index, double& x, double& y) = 0;
  virtual void SetKeyPoint(int index, int flag, double x, double y) = 0;
  virtual bool IsSameShape(CGraphic*) { return false; }
  virtual bool IsValid() { return true; }

  // A primitive's bar shows the primitive itself; items carry no lock of their own, so the
  // bar always takes typing (the design's lock makes its boxes read-only).
  TNumericBar AnswerNumericBar(TNumericBarAnswer& answer, TNumericBar bar);

  // Stores the angle folded into [0, 2pi) as the pending rotation.
  void NormalizeAngle(double angle);
  // Makes the next transformed point rebuild the matrix, whatever the values it was built from.
  void ForgetTransform();

  // Around handle drawing: blending and line smoothing off, and back on as they were.
  void SaveGLState(CItemPainter& painter);
  void RestoreGLState(CItemPainter& painter);

  // End points (an end point is a key point; circles and texts have none).
  static int EndPointToKeyPoint(CGraphic* p, int end);
  static T2DPoint GetEndPoint(CGraphic* p, int end);
  static bool GetDefinedEndPoint(CGraphic* p, int end, T2DPoint& point);
  static bool GetEndPointXY(CGraphic* p, int end, double& x, double& y);
  static T2DPoint GetOtherEndPoint(CGraphic* p, T2DPoint q);
  static bool MoveEndPoint(CGraphic* p, int end, double x, double y);
  static void JoinAtNearestEnds(CGraphic* a, CGraphic* b);
  static void GetRootGroupBounds(CGraphic* p, double& minX, double& minY, double& maxX, double& maxY);
  static CDrawingPrim* GetOutermostGroupOf(CGraphic* p);
  static CDrawingPrim* GetRootGroupOf(CGraphic* p);

  // Ordered so that a line leaves few holes, its position beside the fields of its shape that
  // follow (a straight's delta), which the walks over many lines read together.
  bool UndoTracked = false;
  bool ResetRotationOnApply = true;
  bool SavedBlend = false;
  bool SavedLineSmooth = false;
  std::int32_t SpareIndex = -1;
  double StoredX = 0.0;
  double StoredY = 0.0;
  // The pending rotation and scale (the region maps compare them: see shape_stamp.h).
  TShapeValue Angle{0.0};
  double CentreOffsetX = 0.0;
  double CentreOffsetY = 0.0;
  TShapeValue ScaleX{1.0};
  TShapeValue ScaleY{1.0};

private:
  // The transform matrix and the values it was built from, made when a point is first
  // transformed: most lines never are, and the matrix alone is larger than a straight's fields.
  struct TTransformCache {
    static void* operator new(std::size_t size) { return AllocatePoolBlock(size); }
    static void operator delete(void* block, std::size_t size) noexcept { FreePoolBlock(block, size); }
    double Angle = 0.0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    double X = 0.0;
    double Y = 0.0;
    TTransformMatrix Matrix;
  };
  std::unique_ptr<TTransformCache> TransformCache;

public:
  TShapeField<bool> Reversed{false};
  TShapeValue PositionX{0.0};
  TShapeValue PositionY{0.0};

protected:
  void RebuildMatrixIfNeeded();
  // The view's colour rules while drawing.
  bool UsesItemColours();
  // The highlight colour for a highlighted or (with the editor's setting) selected item, else
  // the item's own colour.
  TColorRef DrawColour(const TItemDrawState& state);
  // Whether the item lies in the view's selection group (its root group is that group).
  bool IsSelected();
  // Whether the selection marks of a line are shown: selected, own colours, nothing
  // highlighted, and node editing or the line itself (not a group of it) selected.
  bool ShowsLineHandles(const TItemDrawState& state);
};

// The key point nearest to (px, py); see the editor's snapping.
int FindNearestKeyPoint(CGraphic* p, double& x, double& y, double px, double py,
                        bool skipSplineInner, int excludeIndex);

// Casts that accept exactly the named class and end in the assertion handler otherwise.
CStraight* CastToStraight(CDrawingPrim* p);
CCircular* CastToCircular(CDrawingPrim* p);
CArc* CastToArc(CDrawingPrim* p);
CCircle* CastToCircle(CDrawingPrim* p);
CSpline* CastToSpline(CDrawingPrim* p);

// Both end points of any line.
void GetPrimEndPoints(CGraphic* line, double& x0, double& y0, double& x1, double& y1);
