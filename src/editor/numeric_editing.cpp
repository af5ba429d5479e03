/*
 * Turns typed text into changes of straights, circles, arcs, texts, splines and the editor's
 * selection. A value is first parsed into millimetres or radians and then tested; the item is
 * touched only after both have passed, inside a ScopedModification or an undo transaction. The
 * parsing helpers return a bool and leave the outcome in Failure and the words for the user in
 * Why, so an operation returns Failure at once, before another parse can overwrite it. Scaling the
 * selection and closing an arc into a circle take several edits and therefore arrange the view's
 * undo record themselves.
 */
#include "editor/numeric_editing.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "editor/numeric_values.h"
#include "editor/primitives_converter.h"
#include "foundation/angles.h"
#include "foundation/message_dialog.h"
#include "foundation/typed_values.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"

namespace {

constexpr const char* kSameEndsReason = "The start and the end of a line cannot be the same point.";

// Each axis is compared by itself, so points 0.00009 apart in both x and y still coincide,
// although their distance is about 0.00013.
bool Coincide(double x0, double y0, double x1, double y1) {
  return std::fabs(x0 - x1) <= kTypedPointTolerance && std::fabs(y0 - y1) <= kTypedPointTolerance;
}

// Whether a selection holds an item that scales along one axis only as splines.
bool HoldsRoundItems(CGroup& selection) {
  for (int i = 0, n = selection.GetItemsCount(); i < n; ++i) {
    CDrawingPrim* item = selection.GetItem(i);
    // Auxiliary items do not count: a selection whose only circle is auxiliary is scaled without
    // the spline question.
    if (item == nullptr || item->Auxiliary) continue;
    if (dynamic_cast<CArc*>(item) != nullptr || dynamic_cast<CCircle*>(item) != nullptr ||
        dynamic_cast<COutLineTTFText*>(item) != nullptr)
      return true;
  }
  return false;
}

// Gives the circle the arc's machine settings: the view's remembered record when it keeps
// one, else the plain fields.
void PassLineSettings(CArc& arc, CCircle& circle) {
  if (arc.SaveMachineSettings(false, UndefinedHeight) != nullptr) {
    circle.RestoreMachineSettings(false);
    // Leaving here keeps the two sources apart: the arc's plain fields must not be written over
    // the record just restored to the circle.
    return;
  }
  circle.SetLineMachineTool(arc.GetLineMachineTool());
  circle.SetHeight(arc.GetHeightMode(), arc.GetHeightValue());
  circle.DrawAttributes = arc.DrawAttributes;
}

}  // namespace

// ---------------------------------------------------------------- typed values and their refusals

TTypedValue CNumericEditing::Refuse(const AnsiString& why) {
  // Callers pass the bare reason as a full sentence; the closing note is added here. Failure is
  // not touched, which is why TypedLength sets it separately after calling this.
  Why = why + kValueKeptNote;
  return TTypedValue::Refused;
}

AnsiString CNumericEditing::AtLeast(const char* what, double mm) {
  return AnsiString(what) + " must be at least " + FormatLengthInDisplayUnitsDefault(mm) + ".";
}

// Writes mm only on success. Failure tells the two ways of failing apart: NotParsed for the text,
// Refused for a number that was read but lies out of range.
bool CNumericEditing::TypedLength(const AnsiString& text, double& mm) {
  double value = 0.0;
  if (!ParseLengthInCurrentUnits(text, value)) {
    Failure = TTypedValue::NotParsed;
    Why = (TooLargeANumber(text) ? "\"" + text + "\" is too large a number." : "\"" + text + "\" is not a number.") +
          kValueKeptNote;
    return false;
  }
  // The magnitude is tested, so -10001 mm is refused just like 10001 mm, while exactly 10000 mm
  // passes.
  if (std::fabs(value) > kLargestDesignExtent) {
    Refuse(FormatLengthInDisplayUnitsDefault(value) + " is beyond the largest design Tessaline makes (" +
           FormatLengthInDisplayUnitsDefault(kLargestDesignExtent) + ").");
    Failure = TTypedValue::Refused;
    return false;
  }
  mm = value;
  return true;
}

// When the Y text fails, p.x has already been overwritten. Operations therefore parse into a local
// point and copy it to the item only after a true result.
bool CNumericEditing::TypedPoint(const AnsiString& x, const AnsiString& y, T2DPoint& p) {
  // The Y text only when the X text was taken.
  return TypedLength(x, p.x) && TypedLength(y, p.y);
}

bool CNumericEditing::TypedAngle(const AnsiString& text, double& radians) {
  // Unlike a length, an angle has no upper limit here; bringing it into one turn is left to the
  // operations that need it.
  if (ParseAngleInCurrentUnits(text, radians)) return true;
  Failure = TTypedValue::NotParsed;
  Why = (TooLargeANumber(text) ? "\"" + text + "\" is too large a number." : "\"" + text + "\" is not an angle.") +
        kValueKeptNote;
  return false;
}

bool CNumericEditing::TooLargeANumber(const AnsiString& text) {
  // A copy is needed because the separators are rewritten in place.
  std::string number = text;
  NormaliseNumberSeparators(number);
  const std::size_t first = number.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const char* begin = number.c_str() + first;
  // std::from_chars accepts no leading plus sign, so without this step "+1e400" would be reported
  // as not being a number.
  if (*begin == '+') ++begin;
  double value = 0.0;
  const auto [end, error] = std::from_chars(begin, number.c_str() + number.size(), value);
  // Text such as "abc" gives invalid_argument instead and yields false. Characters after the
  // number are not looked at, so "1e400 mm" also counts as too large.
  return error == std::errc::result_out_of_range && end != begin;
}

CDrawingContainer* CNumericEditing::ViewOfItem(CDrawingPrim* item) {
  if (item == nullptr || item->GetIdent() == -1) return nullptr;
  auto* view = dynamic_cast<CDrawingContainer*>(item->GetParent());
  // A parent pointer alone is not enough: the view must find this very object under the ident, so
  // an item that merely names the view as its parent yields null.
  if (view == nullptr || view->FindItemByIdent(item->GetIdent()) != item) return nullptr;
  return view;
}

void CNumericEditing::ItemGeometryChanged(CDrawingPrim* item) {
  if (item == nullptr) return;
  item->MarkChanged();
  // The item's own centre is refreshed before the bounds of the group around it. Either cast gives
  // null for another kind of object or a missing group, and that part is then left out.
  if (auto* graphic = dynamic_cast<CGraphic*>(item)) graphic->UpdateCentre();
  if (auto* group = dynamic_cast<CGroup*>(item->GetGroup())) group->UpdateBounds(true);
}

// ---------------------------------------------------------------- straights

TTypedValue CNumericEditing::StraightStart(CStraight& line, const AnsiString& x, const AnsiString& y) {
  T2DPoint p;
  if (!TypedPoint(x, y, p)) return Failure;
  const T2DPoint end = line.GetEndPoint();
  // Tested before the ScopedModification exists, so a refused value opens no undo step. The other
  // operations keep the same order.
  if (Coincide(end.x, end.y, p.x, p.y)) return Refuse(kSameEndsReason);
  const ScopedModification step(ViewOfItem(&line), nullptr, &line);
  line.SetStartPoint(p.x, p.y);
  return TTypedValue::Applied;
}

TTypedValue CNumericEditing::StraightEnd(CStraight& line, const AnsiString& x, const AnsiString& y) {
  T2DPoint p;
  if (!TypedPoint(x, y, p)) return Failure;
  // PositionX and PositionY hold the start of the line; DeltaX and DeltaY lead from there to its
  // end.
  if (Coincide(line.PositionX, line.PositionY, p.x, p.y)) return Refuse(kSameEndsReason);
  const ScopedModification step(ViewOfItem(&line), nullptr, &line);
  line.SetEndPoint(p.x, p.y);
  return TTypedValue::Applied;
}

TTypedValue CNumericEditing::StraightLength(CStraight& line, const AnsiString& length, const AnsiString& angleBox) {
  double l = 0.0;
  if (!TypedLength(length, l)) return Failure;
  if (std::fabs(l) < 0.0001) return Refuse("A line cannot have no length.");
  const ScopedModification step(ViewOfItem(&line), nullptr, &line);
  const double current = std::hypot(line.DeltaX, line.DeltaY);
  // Scaling both deltas by one factor keeps the direction. For deltas (3, 4) the current length is
  // 5: typing 10 gives k = 2 and (6, 8), typing -5 gives k = -1 and (-3, -4). Below the threshold
  // the division would be meaningless, so the direction comes from the angle box.
  if (current > 1e-10) {
    const double k = l / current;
    line.DeltaX *= k;
    line.DeltaY *= k;
  } else {
    double direction = 0.0;
    // Parsed directly rather than through TypedAngle, so that an unreadable angle box falls back
    // to 0 without setting Why or Failure for a length that was fine.
    if (!ParseAngleInCurrentUnits(angleBox, direction)) direction = 0.0;
    line.DeltaX = l * std::cos(direction);
    line.DeltaY = l * std::sin(direction);
  }
  return TTypedValue::Applied;
}

TTypedValue CNumericEditing::StraightAngle(CStraight& line, const AnsiString& angle) {
  double direction = 0.0;
  if (!TypedAngle(angle, direction)) return Failure;
  const ScopedModification step(ViewOfItem(&line), nullptr, &line);
  const double length = std::hypot(line.DeltaX, line.DeltaY);
  // A line without length has no direction to turn, so its deltas stay as they are; StraightLength
  // is where such a line takes up a typed angle.
  if (length > 1e-10) {
    line.DeltaX = length * std::cos(direction);
    line.DeltaY = length * std::sin(direction);
  }
  return TTypedValue::Applied;
}

// ---------------------------------------------------------------- circles and arcs

TTypedValue CNumericEditing::CircleCentre(CCircle& circle, const AnsiString& x, const AnsiString& y) {
  T2DPoint p;
  if (!TypedPoint(x, y, p)) return Failure;
  const ScopedModification step(ViewOfItem(&circle), nullptr, &circle);
  circle.PositionX = p.x;
  circle.PositionY = p.y;
  return TTypedValue::Applied;
}

TTypedValue CNumericEditing::CircleRadius(CCircle& circle, const AnsiString& value, bool diameter) {
  double r = 0.0;
  if (!TypedLength(value, r)) return Failure;
  // Halved before the test, so the limit applies to the radius in both modes: a diameter of 0.015
  // mm becomes 0.0075 and is refused with a message naming 0.02 mm. Zero and negative values fail
  // the same test.
  if (diameter) r /= 2.0;
  if (r < kSmallestRadius) return Refuse(diameter ? AtLeast("The diameter", 2 * kSmallestRadius)
                                                   : AtLeast("The radius", kSmallestRadius));
  const ScopedModification step(ViewOfItem(&circle), nullptr, &circle);
  circle.Radius = r;
  return TTypedValue::Applied;
}

TTypedValue CNumericEditing::ArcCentre(CArc& arc, const AnsiString& x, const AnsiString& y) {
  T2DPoint p;
  if (!TypedPoint(x, y, p)) return Failure;
  const ScopedModification step(ViewOfItem(&arc), nullptr, &arc);
  arc.PositionX = p.x;
  arc.PositionY = p.y;
  return TTypedValue::Applied;
}

TTypedValue CNumericEditing::ArcRadius(CArc& arc, const AnsiString& value) {
  double r = 0.0;
  if (!TypedLength(value, r)) return Failure;
  if (r < kSmallestRadius) return Refuse(AtLeast("The radius", kSmallestRadius));
  const ScopedModification step(ViewOfItem(&arc), nullptr, &arc);
  arc.Radius = r;
  return TTypedValue::Applied;
}

TTypedValue CNumericEditing::ArcStartAngle(CArc& arc, const AnsiString& value) {
  double a = 0.0;
  if (!TypedAngle(value, a)) return Failure;
  const ScopedModification step(ViewOfItem(&arc), nullptr, &arc);
  // Typing 450 degrees stores 90, and -90 stores 270.
  arc.SetStartAngle(BringIntoOneTurn(a));
  return TTypedValue::Applied;
}

TTypedValue CNumericEditing::ArcIncludedAngle(CArc*& arc, const AnsiString& value, CCircle*& circle) {
  circle = nullptr;
  double a = 0.0;
  if (arc == nullptr) return TTypedValue::Refused;
  if (!TypedAngle(value, a)) return Failure;
  if (std::fabs(a) < 0.01)
    return Refuse("The included angle must be at least " + FormatAngle(0.01, CurrentAngleUnit, true) + ".");
  // The full turn must be recognised before the angle is reduced, because 360 degrees would come
  // out of BringIntoOneTurn as 0 and be refused as no sweep. Other values are reduced: -90 degrees
  // becomes a sweep of 270, while 720 becomes 0 and is refused.
  if (std::fabs(a - kTwoPi) > 0.0001) {
    const double sweep = BringIntoOneTurn(a);
    // Whole turns other than one would leave an arc of no sweep.
    if (sweep < 0.0001) return Refuse("A whole number of turns other than one leaves no arc.");
    const ScopedModification step(ViewOfItem(arc), nullptr, arc);
    arc->SetDeltaAngle(sweep);
    return TTypedValue::Applied;
  }

  // A full turn: the arc becomes a circle, in one undo step.
  CDrawingContainer* view = dynamic_cast<CDrawingContainer*>(arc->GetParent());
  // This exit and the one after a failed AddCircle come before the transaction opens and before
  // the arc is deleted, so the arc survives both.
  if (view == nullptr) return TTypedValue::Refused;
  const T2DPoint centre{arc->PositionX, arc->PositionY};
  const double radius = arc->Radius;
  CCircle* made = Editor != nullptr && Editor->GetCurrDrawingContainer() == view
                      ? Editor->AddCircle(centre.x, centre.y, radius)
                      : view->AddCircle(true, centre, radius);
  if (made == nullptr) return TTypedValue::Refused;
  // Settings and group are read from the arc while it still exists; both have to stay ahead of the
  // deletion below.
  PassLineSettings(*arc, *made);
  made->UpdateCentre();
  view->StartUndoTransaction();
  auto* group = dynamic_cast<CGroup*>(arc->GetGroup());
  // The arc's deletion joins the transaction just opened.
  DeleteIntoOpenStep(*view, arc);
  // The parameter is a reference, so this clears the caller's own pointer, which must not be used
  // for the deleted arc any more.
  arc = nullptr;
  view->UndoRecordObjAdded(made, false);
  // The selection group is only temporary, so membership is passed on for a lasting group alone.
  // The circle's addition is recorded before its membership.
  if (group != nullptr && !group->IsSelectionGroup()) {
    group->InsertObj(made, -1);
    view->UndoRecordGroupMembership(made, false);
  }
  circle = made;
  return TTypedValue::Applied;
}

// ---------------------------------------------------------------- texts

TTypedValue CNumericEditing::TextStart(CAbstractText& text, const AnsiString& x, const AnsiString& y) {
  T2DPoint p;
  if (!TypedPoint(x, y, p)) return Failure;
  const ScopedModification step(ViewOfItem(&text), nullptr, &text);
  text.PositionX = p.x;
  text.PositionY = p.y;
  return TTypedValue::Applied;
}

TTypedValue CNumericEditing::TextHeight(CAbstractText& text, const AnsiString& value) {
  double h = 0.0;
  if (!TypedLength(value, h)) return Failure;
  if (h <= 0.0001) return Refuse("The height of a text must be more than 0.");
  {
    // The inner block ends the undo step before the default height for new texts is set, which
    // keeps that setting outside the step.
    const ScopedModification step(ViewOfItem(&text), nullptr, &text);
    text.Height = h;
  }
  if (COutLineTTFCache* cache = GetOutlineTTFCache()) cache->SetDefaultTextHeight(h);
  return TTypedValue::Applied;
}

AnsiString CNumericEditing::CleanTypedText(const AnsiString& text) {
  AnsiString cleaned;
  cleaned.reserve(text.size());
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    // Keeps the codes 32 to 127. Tabs and line breaks are dropped without a space in their place,
    // so "A", tab, "B" becomes "AB".
    if (code >= 32 && code < 128) cleaned += c;
  }
  return cleaned;
}

bool CNumericEditing::TextString(CAbstractText& text, const AnsiString& cleaned) {
  if (text.GetIdent() == -1) return false;
  const ScopedModification step(ViewOfItem(&text), nullptr, &text);
  // The string is stored as it is given; filtering is the caller's job, through CleanTypedText.
  text.SetText(cleaned);
  if (auto* outline = dynamic_cast<COutLineTTFText*>(&text)) outline->ContentChanged = true;
  return true;
}

bool CNumericEditing::ChooseFont(const AnsiString& entry) {
  if (Editor == nullptr) return false;
  AnsiString upper = entry;
  // The upper-case copy serves only the search, which thereby ignores case; the face name is cut
  // from the original entry. The cast matters because std::toupper is undefined for negative char
  // values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.find("TRUETYPE") != AnsiString::npos) {
    Editor->TTFFaceName = entry.substr(0, kMaxTextLength);
    Editor->NewTextKind = 1;
  }
  CGroup* selection = Editor->GetSelectionGroup();
  CDrawingContainer* view = Editor->GetCurrDrawingContainer();
  // False means only that no text changed: the face and kind for new texts may already have been
  // set above.
  if (selection == nullptr || view == nullptr || selection->GetObjCount() != 1 || selection->GetGroupCount() != 0)
    return false;
  auto* text = dynamic_cast<COutLineTTFText*>(selection->GetObj(0));
  if (text == nullptr) return false;
  {
    // A font change is an undo step of its own.
    const ScopedModification step(view, nullptr, text);
    text->SetFontName(Editor->TTFFaceName);
  }
  // The flags and bounds are brought up to date after the new face is in place and before the
  // redraw is requested.
  text->ContentChanged = true;
  text->MarkChanged();
  selection->UpdateBounds(true);
  selection->UpdateCentre();
  Editor->Invalidate();
  return true;
}

// ---------------------------------------------------------------- splines

TTypedValue CNumericEditing::SplinePoint(CSpline& spline, int index, const AnsiString& x, const AnsiString& y) {
  if (index < 0 || index >= MAXSPLINEPOINTS) return TTypedValue::Refused;
  T2DPoint p;
  if (!TypedPoint(x, y, p)) return Failure;
  // Lying on one or two of the other points is allowed; a single point further away than the
  // tolerance clears the flag.
  bool onAll = true;
  for (int k = 0; k < MAXSPLINEPOINTS; ++k) {
    if (k == index) continue;
    if (!Coincide(spline.GetControlCoord(k, 0), spline.GetControlCoord(k, 1), p.x, p.y)) onAll = false;
  }
  if (onAll) return Refuse("A spline point cannot lie on all three other points.");
  const ScopedModification step(ViewOfItem(&spline), nullptr, &spline);
  // Control points are stored relative to the spline's position, whereas the typed point is
  // absolute: with the position at (10, 5), typing (12, 9) stores (2, 4).
  spline.SetControlPoint(index, p.x - spline.PositionX, p.y - spline.PositionY);
  return TTypedValue::Applied;
}

// ---------------------------------------------------------------- the selection

TTypedValue CNumericEditing::GroupPosition(const AnsiString& x, const AnsiString& y) {
  if (Editor == nullptr || Editor->GetSelectionGroup() == nullptr) return TTypedValue::Refused;
  T2DPoint p;
  if (!TypedPoint(x, y, p)) return Failure;
  CGroup& selection = *Editor->GetSelectionGroup();
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  selection.GetBounds(minX, minY, maxX, maxY);
  const ScopedModification step(Editor->GetCurrDrawingContainer(), &selection, nullptr);
  // Moves by the difference between the typed point and the corner of smallest x and y: with minX
  // at 5, typing 20 shifts the selection by 15.
  selection.Move(p.x - minX, p.y - minY);
  return TTypedValue::Applied;
}

TTypedValue CNumericEditing::GroupLength(const AnsiString& value) { return GroupExtent(value, 1); }

TTypedValue CNumericEditing::GroupWidth(const AnsiString& value) { return GroupExtent(value, 2); }

// Mode 1 scales along x and mode 2 along y. The extent is tested before the text is parsed, so a
// selection that is flat in that direction gives Ignored even for unreadable text.
TTypedValue CNumericEditing::GroupExtent(const AnsiString& value, std::uint8_t mode) {
  if (Editor == nullptr || Editor->GetSelectionGroup() == nullptr || Editor->GetCurrDrawingContainer() == nullptr)
    return TTypedValue::Ignored;
  CGroup& selection = *Editor->GetSelectionGroup();
  CDrawingContainer& view = *Editor->GetCurrDrawingContainer();
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  selection.GetBounds(minX, minY, maxX, maxY);
  const double current = mode == 1 ? maxX - minX : maxY - minY;
  if (mode == 1 ? current < 0.0001 : current <= 0.0001) return TTypedValue::Ignored;
  double typed = 0.0;
  if (!TypedLength(value, typed)) return Failure;
  // Refused before the spline question: a size below the smallest is a slip, not one to be
  // rounded up unseen.
  if (typed < kSmallestGroupExtent)
    return Refuse(AtLeast(mode == 1 ? "The length" : "The width", kSmallestGroupExtent));
  // The left edge (length) or the bottom edge (width) stays where it is.
  const T2DPoint fixed = mode == 1 ? T2DPoint{minX, (minY + maxY) / 2.0} : T2DPoint{(minX + maxX) / 2.0, minY};

  ISplineConversion* conversion = GetSplineConversion();
  // Asked before anything is converted, so declining leaves the selection and the undo record as
  // they were.
  if (HoldsRoundItems(selection)) {
    // Without the conversion such a selection cannot change its proportions.
    if (conversion == nullptr || !ShowConfirmation(kSplineQuestion)) return TTypedValue::Refused;
  }
  // Runs for any selection once a conversion is installed, not just after the question. The bounds
  // measured earlier still supply the fixed edge and the factor.
  if (conversion != nullptr) {
    const std::uint64_t before = view.GetUndoStateId();
    conversion->ConvertToSplines(&selection);
    // Only a conversion that recorded something is joined with the scaling: joining with the
    // user's previous step would undo that too.
    if (view.GetUndoStateId() != before) view.UndoJoinWithPrevious();
  }

  // A selection 50 mm long with 75 typed gives k = 1.5.
  double k = typed / current;
  if (mode == 1 && current <= 0.0001) k = typed;
  // Only a length of 0.0001 exactly, scaled by the typed value itself, can still come out smaller.
  if (current * k < kSmallestGroupExtent) k = kSmallestGroupExtent / current;
  selection.Scale(mode, fixed.x, fixed.y, k);
  // Records the same mode, factor and fixed point that Scale was given; the two calls must stay in
  // agreement for undo to match the drawing.
  view.UndoRecordScale(mode, true, k, fixed.x, fixed.y);
  return TTypedValue::Applied;
}
