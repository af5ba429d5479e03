#include "drawing/abstract_drawing_prim.h"

#include <cmath>

#include "drawing/item_painter.h"
#include "foundation/assertion.h"

double ReadDrawingValue(TStream& stream) {
  const auto v = stream.ReadValue<double>();
  if (!(std::fabs(v) <= kMaxDrawingValue)) throw EReadError("Damaged record: a number out of range");
  return v;
}

double ReadFiniteValue(TStream& stream) {
  const auto v = stream.ReadValue<double>();
  if (!std::isfinite(v)) throw EReadError("Damaged record: a number that is not finite");
  return v;
}

// The members start as ResetState leaves them: items are made by the ten thousand, and the reset
// would only write every field again.
CAbstractDrawingPrim::CAbstractDrawingPrim(CDrawingViewCallbacks* parent) : TComponent(nullptr), fParent(parent) {}

CAbstractDrawingPrim::~CAbstractDrawingPrim() {
  // An item deleted while a view still lists it leaves that view's counts at least.
  while (ListedBy != nullptr) ListedBy->Unlisted(this);
}

CAbstractDrawingPrim::TAuxiliaryFlag& CAbstractDrawingPrim::TAuxiliaryFlag::operator=(bool value) {
  if (value == Value) return *this;
  Value = value;
  if (Owner->ListedBy != nullptr) Owner->ListedBy->AuxiliaryChanged(Owner, value);
  return *this;
}

void CAbstractDrawingPrim::ResetState() {
  Hidden = false;
  NotSelectable = false;
  Styled = false;
  Auxiliary = false;
  Linked = false;
  // Nothing creates tags; one left over is freed rather than lost.
  Tag.reset();
  DrawAttributes.LineStyle = 1;
  FillAttributes.FillMode = 0;
}

void CAbstractDrawingPrim::SaveToStream(TStream*) {}

int CAbstractDrawingPrim::LoadFromStream(TStream*) {
  ResetState();
  return 0;
}

bool CAbstractDrawingPrim::IsClosedWP() {
  double x = 0.0;
  double y = 0.0;
  return IsClosed(x, y);
}

void CAbstractDrawingPrim::BeginStyledDrawing(CItemPainter& painter) {
  StyleSkipped = false;
  if (IsStyled() && std::fabs(DrawAttributes.Alpha - 1.0) > 1e-9) {
    BlendWasOff = !painter.IsBlendEnabled();
    if (BlendWasOff) painter.SetBlendEnabled(true);
    else painter.GetBlendFactors(SavedBlendSrc, SavedBlendDst);
    painter.SetAlphaBlending();
  } else {
    StyleSkipped = true;
  }
}

void CAbstractDrawingPrim::EndStyledDrawing(CItemPainter& painter) {
  if (StyleSkipped) return;
  if (BlendWasOff) painter.SetBlendEnabled(false);
  else painter.SetBlendFactors(SavedBlendSrc, SavedBlendDst);
}
