// Lines of another kind than the user drew. Arcs, circles and outline texts become splines
// before a group is scaled unevenly or edited node by node ("Convert to splines", a typed width
// or height, a one-axis scale drag); splines and texts become arcs and straights for machines
// that cut neither (the experts' corrections). The geometry is the view's; here is which items
// are converted, how the results take their place in groups and in the selection, and the undo.
#pragma once

#include <cstdint>

class CDrawingPrim;
class CGroup;

// Answers of ConvertToSplines.
enum : int {
  kSplinesConverted = 0,
  kSplinesNoView = 1,
  kSplinesNoEditor = 2,
};

// Converts the arcs, circles and outline texts among the group's primitives (at every depth;
// normally the editor's selection group) into splines, as one undo step. Linked copies of other
// views and other kinds stay as they are. The splines of an item take its place in its persistent
// group; afterwards the view's selection holds the unconverted items and the results. Nothing
// changes without a view or without an editor bound to it (the answers above).
int ConvertToSplines(CGroup* group);

// Turns one primitive into simple primitives (arcs and straights) for a machine that cuts
// nothing else.
class CPrimitivesConverter {
public:
  CPrimitivesConverter() = default;
  // Replaces a spline, outline text or stroke text by arcs and straights in its own view and
  // deletes it, as one undo step. Bit 0 of options traces only the outer contours of an outline
  // text. True when the primitive belongs to no view or is of no kind that converts (nothing is
  // done), false after the conversion.
  bool ConvertToSimplePrimitives(CDrawingPrim* primitive, std::uint8_t options);
};

// The seam through which the main window's line commands convert a selection into splines
// ("Convert to splines" and the conversion before a one-axis scale); tests install plain ones.
class ISplineConversion {
public:
  virtual ~ISplineConversion() = default;
  // As ConvertToSplines.
  virtual int ConvertToSplines(CGroup* group) = 0;
};

// The editor's conversion (ConvertToSplines above), which the start-up installs.
ISplineConversion& EditorSplineConversion();
// The installed conversion, or null.
ISplineConversion* GetSplineConversion();
// Installs a conversion (null removes it); returns the one installed before.
ISplineConversion* SetSplineConversion(ISplineConversion* conversion);
