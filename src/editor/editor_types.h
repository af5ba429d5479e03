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

// The kinds of point the snap search offers, as bits of the editor's snap options.
enum TSnapKind : std::uint8_t {
  skGrid = 0,           // grid points
  skKeyPoints = 1,      // key points of lines and centres of groups
  skTangents = 2,       // tangent points on circles and arcs
  skIntersections = 3,  // crossings of lines
};
inline constexpr std::uint8_t SnapBit(TSnapKind kind) { return static_cast<std::uint8_t>(1u << kind); }
// The grid switch and the object switch of the host set these together.
inline constexpr std::uint8_t kSnapToGrid = 1u << skGrid;
inline constexpr std::uint8_t kSnapToObjects = (1u << skKeyPoints) | (1u << skTangents) | (1u << skIntersections);

inline bool IsDrawMode(EditorModeEnum mode) { return mode >= edStraight && mode <= edRectangle; }

// The keys and buttons held at a mouse or key event (a set).
enum TShiftFlag : std::uint8_t {
  ssShift = 1 << 0,
  ssAlt = 1 << 1,
  ssCtrl = 1 << 2,
  ssLeft = 1 << 3,
  ssRight = 1 << 4,
  ssMiddle = 1 << 5,
  ssDouble = 1 << 6,
};
using TShiftState = std::uint8_t;
// The keyboard members of a shift state (what the key commands compare exactly).
inline constexpr TShiftState kKeyboardShifts = ssShift | ssAlt | ssCtrl;

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// The key codes the editor's key commands read: the system's virtual-key numbers; letters are
// their upper-case character codes.
enum TEditorKey : std::uint16_t {
  vkBack = 0x08,
  vkTab = 0x09,
  vkReturn = 0x0D,
  vkEscape = 0x1B,
  vkPrior = 0x21,  // Page Up
  vkNext = 0x22,   // Page Down
  vkLeft = 0x25,
  vkUp = 0x26,
  vkRight = 0x27,
  vkDown = 0x28,
  vkInsert = 0x2D,
  vkDelete = 0x2E,
  vkSpace = 0x20,
  vkF2 = 0x71,
  vkAdd = 0x6B,       // + on the numeric keypad
  vkSubtract = 0x6D,  // - on the numeric keypad
  vkOemPlus = 0xBB,   // the "=" / "+" key of the main keyboard
  vkOemMinus = 0xBD,  // the "-" key of the main keyboard
};

// Pick names of the editor's own marks; primitives are picked by their idents (1 and up).
inline constexpr int kFirstHandleName = 999900;  // the eight frame handles, 999900 .. 999907
inline constexpr int kLastHandleName = 999907;
inline constexpr int kFrameOutlineName = 999908;  // the dashed frame, never returned by a pick
inline constexpr int kRotationCentreName = 999909;
// Key points 0 to 6 of a selected line while node editing (an arc has seven).
inline constexpr int kFirstKeyPointPickName = 999950;
inline constexpr int kLastKeyPointPickName = 999956;

inline bool IsFrameHandleName(int name) { return name >= kFirstHandleName && name <= kLastHandleName; }
inline bool IsKeyPointPickName(int name) { return name >= kFirstKeyPointPickName && name <= kLastKeyPointPickName; }
