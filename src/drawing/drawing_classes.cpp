/*
 * Fills the registry that component streams are read through, giving each class its parent's name
 * and, if it can be created, a factory. A streamed class without an entry makes reading fail with
 * EClassNotFound.
 */
#include "drawing/drawing_classes.h"

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/machine_params.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"

void RegisterDrawingClasses() {
  RegisterMachineParamClasses();
  // The abstract levels, so that class tests by name follow the whole chain.
  RegisterComponentClass("CAbstractDrawingPrim", "", nullptr);
  // With a null factory CreateComponentByName refuses the name, while InheritsFromClassName still
  // walks through it to the parent.
  RegisterComponentClass("CMachineDrawingPrim", "CAbstractDrawingPrim", nullptr);
  RegisterComponentClass("CDrawingPrim", "CMachineDrawingPrim", nullptr);
  RegisterComponentClass("CGraphic", "CDrawingPrim", nullptr);
  RegisterComponentClass("CLine", "CGraphic", nullptr);
  RegisterComponentClass("CCircular", "CLine", nullptr);
  // Streamed items are created without a view; the reader attaches them afterwards.
  RegisterComponentClass("CStraight", "CLine", [](TComponent*) { return new CStraight(nullptr, -1); });
  // The factories ignore the owner they are handed; ident -1 is what CDrawingContainer also gives
  // items it keeps out of its lists.
  RegisterComponentClass("CCircle", "CCircular", [](TComponent*) { return new CCircle(nullptr, -1); });
  RegisterComponentClass("CArc", "CCircular", [](TComponent*) { return new CArc(nullptr, -1); });
  RegisterComponentClass("CSpline", "CLine", [](TComponent*) { return new CSpline(nullptr, -1); });
  RegisterComponentClass("CAbstractText", "CGraphic", nullptr);
  RegisterComponentClass("CText", "CAbstractText", [](TComponent*) { return new CText(nullptr, nullptr, -1); });
  RegisterComponentClass("COutLineTTFText", "CAbstractText",
                         [](TComponent*) { return new COutLineTTFText(nullptr, AnsiString(), -1); });
  RegisterGroupAndViewClasses();
}
