// What the numeric panel needs before it scales a selection along one axis: its arcs, circles
// and outline texts turned into splines (an arc scaled unevenly is no arc). The primitive
// conversion of the editor fills it at start-up; tests install plain ones. Without one, typed
// sizes of selections that hold such items are refused.
#pragma once

class CGroup;

class INumericSplineConversion {
public:
  virtual ~INumericSplineConversion() = default;
  // Converts the group's arcs, circles and outline texts (linked copies excepted) as one undo
  // step and leaves the results and the other items selected: 0 done, 1 the group belongs to no
  // view, 2 the view has no editor.
  virtual int ConvertToSplines(CGroup* group) = 0;
};

// The installed conversion, or null; installing returns the one before.
INumericSplineConversion* GetNumericSplineConversion();
INumericSplineConversion* SetNumericSplineConversion(INumericSplineConversion* conversion);
