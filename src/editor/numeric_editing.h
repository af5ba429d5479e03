// What the numeric-coordinates panel does with typed values, without its boxes: each operation
// parses the texts in the display units, tests the value, and changes the item (or the editor's
// selection) inside one undo step of the item's view. No typed value produces a message
// window: a text that does not parse or a value refused leaves the reason in Why, which the
// panel shows in the main window's status bar. The one question asked is before a selection
// with arcs, circles or outline texts is scaled along one axis. The panel shows the item's
// values again afterwards, whatever the answer.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "geometry/point.h"

class C2DEditor;
class CAbstractText;
class CArc;
class CCircle;
class CDrawingContainer;
class CDrawingPrim;
class CGroup;
class CSpline;
class CStraight;

enum class TTypedValue : std::uint8_t {
  NotParsed,  // the text is neither a number nor an expression
  Refused,    // the value fails the operation's test, or the user declined
  Applied,    // the drawing changed, one undo step
  Ignored,    // nothing to apply it to (a selection without extent): the box keeps its text
};

// The question asked before a typed length or width scales arcs, circles or outline texts.
inline constexpr const char* kSplineQuestion =
    "This action will generate splines from arcs or circles. For some machines use of splines can "
    "increase job cost.\nTo avoid this, consider removing arcs and circles from design before resizing. You "
    "can replace them afterwards. Proceed anyway?\nTip: If you want to mirror the selection please hold the "
    "CTRL key down and drag the appropriate selection handle to the opposite side of the line.";

// Points of straights and splines that coincide within this in both coordinates make no line.
inline constexpr double kTypedPointTolerance = 0.0001;
// The smallest radius of a circle or an arc, in millimetres.
inline constexpr double kSmallestRadius = 0.01;
// No typed length (a coordinate or a size, in millimetres) reaches beyond the largest design
// the program makes: 10 m. A value past it is a slip of the keyboard (a missed decimal point).
inline constexpr double kLargestDesignExtent = 10000.0;
// The smallest length or width a selection is given by a typed size, in millimetres.
inline constexpr double kSmallestGroupExtent = 0.1;
// Ends every reason of Why.
inline constexpr const char* kValueKeptNote = " The value was not changed.";

class CNumericEditing {
public:
  // The editor of the design (for the selection, the lock-free undo of arcs turned circles and
  // the new-text settings); null when the items belong to no editor.
  explicit CNumericEditing(C2DEditor* editor) : Editor(editor) {}

  // Straights. A new start keeps the end point, a new end keeps the start; either is refused
  // when it would coincide with the other end.
  TTypedValue StraightStart(CStraight& line, const AnsiString& x, const AnsiString& y);
  TTypedValue StraightEnd(CStraight& line, const AnsiString& x, const AnsiString& y);
  // The start stays and so does the direction (a negative length points the other way); a
  // straight of no length takes the direction typed in its angle box (0 when that box does not
  // parse). Lengths under 0.0001 in magnitude are refused.
  TTypedValue StraightLength(CStraight& line, const AnsiString& length, const AnsiString& angleBox);
  // Turns the straight about its start to the typed direction; its length stays.
  TTypedValue StraightAngle(CStraight& line, const AnsiString& angle);

  TTypedValue CircleCentre(CCircle& circle, const AnsiString& x, const AnsiString& y);
  // In diameter mode the value is halved first; radii under 0.01 are refused.
  TTypedValue CircleRadius(CCircle& circle, const AnsiString& value, bool diameter);

  TTypedValue ArcCentre(CArc& arc, const AnsiString& x, const AnsiString& y);
  TTypedValue ArcRadius(CArc& arc, const AnsiString& value);
  // The start angle brought into 0..2pi by whole turns.
  TTypedValue ArcStartAngle(CArc& arc, const AnsiString& value);
  // The included angle brought into 0..2pi by whole turns; magnitudes under 0.01 and values of
  // a whole number of turns other than one (an arc of no sweep) are refused. A value within
  // 0.0001 of one full turn replaces the arc by a circle of its centre, radius and machine
  // settings, in the arc's persistent group, as one undo step: arc becomes null and circle
  // receives the new circle.
  TTypedValue ArcIncludedAngle(CArc*& arc, const AnsiString& value, CCircle*& circle);

  TTypedValue TextStart(CAbstractText& text, const AnsiString& x, const AnsiString& y);
  // Heights above 0.0001; the height also becomes that of new texts.
  TTypedValue TextHeight(CAbstractText& text, const AnsiString& value);
  // The typed string without control characters and characters from 128 up.
  static AnsiString CleanTypedText(const AnsiString& text);
  // A text of a view takes the string (its first 255 characters) as one undo step; a text not
  // yet in a view is left alone (false).
  bool TextString(CAbstractText& text, const AnsiString& cleaned);
  // A font chosen in the font list: an entry of a TrueType font becomes the face of new texts
  // (the next text is a TrueType text); a single selected TrueType text takes the face as an
  // undo step of its own. True when a text changed.
  bool ChooseFont(const AnsiString& entry);

  // Control point index 0..3 (start, first control, second control, end) of a spline; refused
  // when the point coincides with all three others.
  TTypedValue SplinePoint(CSpline& spline, int index, const AnsiString& x, const AnsiString& y);

  // The editor's selection: its lower left corner moves to the point.
  TTypedValue GroupPosition(const AnsiString& x, const AnsiString& y);
  // The selection scaled along x (length) or y (width) to the typed size, keeping its left
  // (bottom) edge; a size below kSmallestGroupExtent (zero and negative ones too) is refused
  // before anything is asked. Arcs, circles and outline texts are turned into splines first,
  // after a Yes to kSplineQuestion; conversion and scaling are one undo step. Ignored when the
  // selection has no extent that way.
  TTypedValue GroupLength(const AnsiString& value);
  TTypedValue GroupWidth(const AnsiString& value);

  // The item's view when the item is one of its items (a line being drawn is not).
  static CDrawingContainer* ViewOfItem(CDrawingPrim* item);
  // After a change: derived values of the item and the bounds of its group.
  static void ItemGeometryChanged(CDrawingPrim* item);

  // Why the last operation did not parse its text or refused the value, for the user; empty
  // when nothing was said (applied, ignored, or the user declined the question).
  AnsiString Why;

private:
  TTypedValue GroupExtent(const AnsiString& value, std::uint8_t mode);
  // A length (coordinate or size) in the display unit: false when the text does not parse or
  // the length lies beyond the largest design, with Why and Failure set.
  bool TypedLength(const AnsiString& text, double& mm);
  bool TypedPoint(const AnsiString& x, const AnsiString& y, T2DPoint& p);
  bool TypedAngle(const AnsiString& text, double& radians);
  TTypedValue Refuse(const AnsiString& why);
  static AnsiString AtLeast(const char* what, double mm);
  // A plain number too large for a double ("1e400").
  static bool TooLargeANumber(const AnsiString& text);

  C2DEditor* Editor;
  // What a failed TypedLength, TypedPoint or TypedAngle means for the operation.
  TTypedValue Failure = TTypedValue::NotParsed;
};
