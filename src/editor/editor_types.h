// The enumerations that the parts of the editor control share.
#pragma once

#include <cstdint>

#include "geometry/point.h"

enum EditorModeEnum : std::uint8_t {
  edSelect = 0,
  edZoom = 1,
  edPan = 2,
  edStraight = 3,
  edCircle = 4,
  edArc = 5,
  edText = 6,
  edSpline = 7,
  edRectangle = 8,
};

// The drag in progress.
enum MouseMoveCommandEnum : std::uint8_t {
  mmNone,
  mmobjMove,
  mmobjSelect,  // the rubber band
  mmobjResize,
  mmobjRotate,
  mmCentreMove,  // moving the rotation centre
  mmNodeMove,    // moving a key point of a line
};

enum cpMouseCommandEnum : std::uint8_t { cpMouseDown = 0, cpMouseUp = 1, cpMouseMove = 2 };

// Which primitives RenderObject draws.
enum TRenderObjectMode : std::uint8_t {
  romAll = 0,
  romSelectedOnTop = 1,  // all, the selected ones last
  romSelectedOnly = 2,
  romUnselectedOnly = 3,
};

enum TZoomEnum : std::uint8_t { zeNone = 0, zeToSelection = 1, zeFitScreen = 2, zeMaxToPoint = 3 };

struct TZoom {
  TZoomEnum Kind = zeNone;
  T2DPoint Point;
};

enum TDraggingType : std::uint8_t {
  dtShowContents,  // dragged objects are redrawn while dragging
  dtShowOnlyFrame,  // only a frame follows the mouse
};

enum TLinearMetricType : std::uint8_t { muMM, muInch, muNone };
enum TAngularMetricType : std::uint8_t { muGr, muRad };

// The handle direction of a scale drag.
enum TScaleDirectionEnum : std::uint8_t {
  sdTop,
  sdBottom,
  sdLeft,
  sdRight,
  sdTopLeft,
  sdBottomLeft,
  sdTopRight,
  sdBottomRight,
};

// The editor's cursors, by their resource numbers.
enum TEditorCursor : int {
  crEditorDefault = 0,
  crMagnify = 100,
  crNodeEdit = 101,
  crPan = 102,
  crDrawStraight = 103,
  crDrawCircle = 104,
  crDrawSpline = 105,
  crDrawArc = 106,
  crDrawRect = 107,
  crZoomOut = 108,
  crTextBeam = 109,
};

inline bool IsDrawMode(EditorModeEnum mode) { return mode >= edStraight && mode <= edRectangle; }
