// Design dimensions: annotations written into the drawing as ordinary items of the view. The
// lengths of straights, the radii of arcs ("R ") and the diameters of circles ("D ") are stroke
// texts of the comment lines (type 14); a closed group is labelled economically (one side of a
// square, the top and the right side of a rectangle, each distinct size of any other outline
// once). Manufacturing notes go beside bend lines ("Bend ") and tapped holes ("Tap "): a leader of
// two straights and a text, grouped. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/lists.h"
#include "geometry/point.h"

class C2DEditor;
class CArc;
class CCircle;
class CCollectionDrawingContainer;
class CDrawingContainer;
class CDrawingPrim;
class CGroup;
class CKeepIdentCounters;
class CStraight;

// The text height of every dimension and note, and half of it (the gap between a text and its
// line); set from a view before anything is written into it.
extern thread_local double DimTextHeight;
extern thread_local double DimTextOffset;

// The builders' flags. BuildSimpleDimension is the only kind of dimension there is, and every
// caller passes it. Without dfAddToView the items get no idents and stay out of the view (the
// returned list owns them then); dfRecordUndo records each text as added in its own step, and
// needs dfAddToView.
enum : std::uint8_t {
  BuildSimpleDimension = 1,
  dfAddToView = 2,
  dfRecordUndo = 4,
};
inline constexpr std::uint8_t kAllDimensionFlags = BuildSimpleDimension | dfAddToView | dfRecordUndo;

// The items a builder made (it never owns them when they joined the view); null when it made
// nothing.
using TDimensionList = std::unique_ptr<TListT<CDrawingPrim>>;

// 0.01 x the larger of the width and height of the view's lines (comment and export lines left
// out).
double GetDimensionTextHeight(CDrawingContainer& view);
// DimTextHeight and DimTextOffset from the view.
void SetDimensionTextSize(CDrawingContainer& view);

// Dimensions the editor's selection, or every line of its view when nothing is selected, as one
// undo step. Behind the lock question: false only when the user declines to unlock a locked
// design (nothing changes then).
bool AddSimpleDimensions(C2DEditor& editor);

// The lines of a group: each primitive of an open group, the economical labels of a closed one.
TDimensionList DimensionGroup(CDrawingContainer& view, CGroup* group, std::uint8_t flags);
// The length from the straight's start point to its end point.
TDimensionList DimensionStraight(CDrawingContainer& view, CStraight* straight, std::uint8_t flags);
// The radius of the arc, across it at its middle.
TDimensionList DimensionArc(CDrawingContainer& view, CArc* arc, std::uint8_t flags);
// The diameter of the circle, centred above it.
TDimensionList DimensionCircle(CDrawingContainer& view, CCircle* circle, std::uint8_t flags);

// A length text parallel to p1-p2, centred over it and half a text height to its left seen from
// the first point to the second; a line running right to left is taken the other way round, so
// that no label reads right to left. Nothing for points closer than 0.0001.
TDimensionList BuildLengthDimension(CDrawingContainer& view, std::uint8_t flags, const T2DPoint& p1,
                                    const T2DPoint& p2);
// "R " and the radius just outside an arc at its middle, across the radius; "D " and the
// diameter centred above a full circle (start 0, sweep 2 pi). Nothing for a radius of at most
// 0.0001.
TDimensionList BuildRadiusDimension(CDrawingContainer& view, std::uint8_t flags, double sweep, double start,
                                    double radius, double cx, double cy);

// Appends to the list the notes of every view of the design: a bend note at the middle of every
// bend line (type 6 straights) when bends are asked for, a tap note at the right-most point of
// every tapped hole (type 10 circles) when taps are; only the selected items of each view with
// selectionOnly. Each note is two leader straights and a text, made as mill lines (type 0), and
// the group that holds them; the list gets the four. The texts take the editor's mirror flags
// (none without an editor). With recordUndo each view that got notes records them as one step.
// Without the bender's and tapper's services (bend_tap_services.h) no note is made.
void AddDesignDimensions(C2DEditor* editor, CCollectionDrawingContainer& design, TListT<CDrawingPrim>& list,
                         bool recordUndo, bool taps, bool bends, bool selectionOnly);

// The notes of a design for the span of one command. The notes are mill lines: a command that
// writes them out (a DXF export) must take them away again, whatever way it ends. The notes made
// through this object are removed from their views when it goes, unless they are kept as comment
// lines. Removing records nothing for undo and puts the views' ident counters back.
class CDesignNotes {
public:
  explicit CDesignNotes(CCollectionDrawingContainer& design);
  ~CDesignNotes();
  CDesignNotes(const CDesignNotes&) = delete;
  CDesignNotes& operator=(const CDesignNotes&) = delete;

  // AddDesignDimensions into this object's list.
  void Add(C2DEditor* editor, bool recordUndo, bool taps, bool bends, bool selectionOnly);
  // The notes made so far (leaders, texts and their groups); the list never owns them.
  TListT<CDrawingPrim>& Items() { return FItems; }
  // The notes stay in the design as comment lines (type 14), as the Dimension command leaves them.
  void KeepAsComments();
  // Takes the notes away now.
  void Remove();

private:
  struct TNoteRef {
    CDrawingContainer* View;
    std::int32_t Ident;
  };
  CCollectionDrawingContainer& FDesign;
  TListT<CDrawingPrim> FItems{false, true};
  std::vector<TNoteRef> FRefs;
  // The views' ident counters as they were before their first note.
  std::vector<std::unique_ptr<CKeepIdentCounters>> FCounters;
  std::vector<CDrawingContainer*> FCountedViews;
  bool FKept = false;
};
