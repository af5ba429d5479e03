/*
 * Turns the sizes of drawn lines into text labels, and writes grouped notes of two leaders and a
 * text at bend lines and tapped holes. Groups and single lines are routed by kind to two builders,
 * one for lengths and one for radii; both make a label at the origin, move and turn it into place
 * and return it in a list. The builders read this thread's DimTextHeight and DimTextOffset, so
 * SetDimensionTextSize has to run for the view beforehand. Notes take a path of their own, and
 * CDesignNotes remembers them by view and ident to remove them later.
 */
#include "editor/design_dimensions.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "drawing/bend_tap_services.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "drawing/view_editor.h"
#include "editor/editor_control.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"

// Zero until SetDimensionTextSize has run on this thread; a label built earlier would be asked for
// with height 0.
thread_local double DimTextHeight = 0.0;
thread_local double DimTextOffset = 0.0;

namespace {

// Directions within 0.01 rad of straight up or down keep their sense; between them a line is
// taken from its other end, so that no label reads right to left.
constexpr double kTurnBackFrom = 1.5807963267948966;
// These are pi/2 + 0.01 and 3 pi/2 - 0.01: a line at 1.575 rad, just past vertical, keeps its
// sense, while one at 3.0 is turned back.
constexpr double kTurnBackTo = 4.70238898038469;

// Whether the editor bound to the view shows texts mirrored.
bool ViewMirrored(CDrawingContainer& view) {
  // Both stay false for a view without an editor, which then counts as not mirrored.
  bool horizontal = false, vertical = false;
  if (CViewEditor* editor = view.GetEditor()) editor->GetTextMirroring(horizontal, vertical);
  return horizontal;
}

// Puts the view's selection back on every exit.
class TKeepSelection {
public:
  // The selection is saved here, so the guard must exist before ftmpGroup is first cleared.
  explicit TKeepSelection(CDrawingContainer& view) : view_(view), saved_(view.SaveSelectObjects()) {}
  ~TKeepSelection() { view_.RestoreSelectObjects(saved_.get()); }
  TKeepSelection(const TKeepSelection&) = delete;
  TKeepSelection& operator=(const TKeepSelection&) = delete;

private:
  CDrawingContainer& view_;
  std::unique_ptr<TSaveSelectObjects> saved_;
};

// Moves the items of one list to the end of another. The first list that arrives is adopted whole,
// together with its ownership flag.
void Append(TDimensionList& into, TDimensionList from) {
  if (!from) return;
  if (!into) {
    into = std::move(from);
    return;
  }
  // Items of a list that owns them (outside the view) move with their ownership.
  const bool owns = from->OwnsItems;
  // Must be cleared before the source list dies at the end of this call, or it would delete items
  // the target now holds.
  from->OwnsItems = false;
  for (CDrawingPrim* item : *from) into->Add(item);
  // One owning source makes the whole target owning, so the lists joined here must come from
  // builders called with the same flags.
  into->OwnsItems = into->OwnsItems || owns;
}

// The width of the bounds is the length of the caption only while the text lies flat, so the
// builders measure before they turn it.
double TextWidth(CText* text) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  text->GetBounds(minX, minY, maxX, maxY);
  return maxX - minX;
}

// A new label text at the origin: the dimension height, the view's mirroring, the stroke font.
CText* NewLabel(CDrawingContainer& view, std::uint8_t flags, const AnsiString& caption) {
  return view.AddText(ViewMirrored(view), false, T2DPoint{0.0, 0.0}, DimTextHeight, caption, &RomanStrokeFont,
                      (flags & dfAddToView) != 0);
}

// Turns the text alone about a point, as the selection is turned.
void RotateAlone(CDrawingContainer& view, CText* text, double cx, double cy, double angle) {
  // Whatever ftmpGroup held is lost here; callers hold a TKeepSelection around this call.
  view.ftmpGroup->Clear();
  view.ftmpGroup->InsertObj(text, -1);
  view.ftmpGroup->Rotate(cx, cy, angle);
  view.ftmpGroup->Clear();
}

// The label becomes a comment line, is recorded as its own step and goes into a new list.
TDimensionList FinishLabel(CDrawingContainer& view, std::uint8_t flags, CText* text) {
  // The type is set before the step is recorded, so undo meets the text as a comment line already.
  text->SetLineMachineTool(mttComment);
  const bool added = (flags & dfAddToView) != 0;
  if (added && (flags & dfRecordUndo) != 0) view.UndoRecordObjAdded(text, true);
  // The list owns the text exactly when the view was not given it, so the text has one owner in
  // either case.
  auto list = std::make_unique<TListT<CDrawingPrim>>(!added, true);
  list->Add(text);
  return list;
}

double MiddleY(CDrawingPrim* item) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  item->GetBounds(minX, minY, maxX, maxY);
  return (minY + maxY) / 2.0;
}

double MiddleX(CDrawingPrim* item) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  item->GetBounds(minX, minY, maxX, maxY);
  return (minX + maxX) / 2.0;
}

// The member with the largest middle; the earlier one wins a tie.
CDrawingPrim* TopMost(CGroup* group, double (*middle)(CDrawingPrim*)) {
  CDrawingPrim* best = nullptr;
  double bestValue = 0.0;
  for (int i = 0, n = group->GetItemsCount(); i < n; ++i) {
    CDrawingPrim* member = group->GetItem(i);
    const double value = middle(member);
    // The null test admits the first member whatever its sign: with middles of -8 and -3,
    // comparing with the initial 0 alone would pick neither.
    if (best == nullptr || value > bestValue) {
      best = member;
      bestValue = value;
    }
  }
  return best;
}

// A straight, arc or circle labelled on its own; nothing for other kinds.
TDimensionList DimensionByKind(CDrawingContainer& view, CDrawingPrim* item, std::uint8_t flags) {
  // A null item, as TopMost gives for an empty group, fails all three casts and yields no label.
  if (auto* arc = dynamic_cast<CArc*>(item)) return DimensionArc(view, arc, flags);
  if (auto* straight = dynamic_cast<CStraight*>(item)) return DimensionStraight(view, straight, flags);
  if (auto* circle = dynamic_cast<CCircle*>(item)) return DimensionCircle(view, circle, flags);
  return nullptr;
}

TDimensionList DimensionEachLine(CDrawingContainer& view, CGroup* group, std::uint8_t flags) {
  TDimensionList result;
  const std::unique_ptr<TListT<CGraphic>> lines(group->GetAllGraphics());
  for (CGraphic* line : *lines) Append(result, DimensionByKind(view, line, flags));
  return result;
}

// Each distinct size of a closed outline once, walking the outline in chain order.
TDimensionList DimensionClosedOutline(CDrawingContainer& view, CGroup* group, std::uint8_t flags) {
  TShareObjectsStructList joints(true, true);
  const std::unique_ptr<TListT<CGraphic>> chain(ChainGroupPrimitives(group, &joints));
  // Lines that cannot be chained are labelled one by one, repeated sizes included.
  if (!chain) return DimensionEachLine(view, group, flags);
  const int n = chain->GetCount();
  // The joint points are used only when there is one for each member; otherwise a straight is
  // measured between its own ends.
  const bool withJoints = joints.GetCount() == n;
  const bool mirrored = ViewMirrored(view);
  TDimensionList result;
  std::vector<CGraphic*> labelled;
  for (int k = 0; k < n; ++k) {
    CGraphic* member = (*chain)[k];
    bool seen = false;
    // Compared only with members that already have a label, so the first of several equal ones in
    // chain order carries it.
    for (CGraphic* done : labelled) seen = seen || member->IsSameShape(done);
    if (seen) continue;
    TDimensionList made;
    if (auto* straight = dynamic_cast<CStraight*>(member)) {
      T2DPoint entry{straight->PositionX, straight->PositionY};
      T2DPoint exit{straight->PositionX + straight->DeltaX, straight->PositionY + straight->DeltaY};
      if (withJoints) {
        // Joint k is where member k ends, so it begins at joint k - 1. Adding n keeps the index
        // from going negative: for k = 0 and n = 4 the entry is joint 3.
        entry = joints[(k + n - 1) % n]->Point;
        exit = joints[k]->Point;
      }
      // The swap shows only on members close to vertical. One at angle 0 becomes pi and the
      // builder turns it back, but one at pi/2 becomes 3 pi/2, is kept, and gets its label on the
      // other side.
      if (mirrored) std::swap(entry, exit);
      made = BuildLengthDimension(view, flags, entry, exit);
    } else if (auto* arc = dynamic_cast<CArc*>(member)) {
      made = DimensionArc(view, arc, flags);
    }
    // A member too small for a label is not remembered as labelled.
    if (!made) continue;
    labelled.push_back(member);
    Append(result, std::move(made));
  }
  return result;
}

// Removes an item made for a note (a failure part-way leaves no half note behind).
void DiscardNote(CDrawingContainer& view, CDrawingPrim* item) {
  // Null stands for a step of the note that was never reached.
  if (item != nullptr && view.Contains(item)) view.DeleteItem(item);
}

}  // namespace

// ---------------------------------------------------------------- text size

double GetDimensionTextHeight(CDrawingContainer& view) {
  double width = 0.0, height = 0.0;
  view.GetLinesExtentSize(width, height);
  return 0.01 * std::max(width, height);
}

void SetDimensionTextSize(CDrawingContainer& view) {
  // Lines extending over 200 by 50 give a height of 2.0 and an offset of 1.0.
  DimTextHeight = GetDimensionTextHeight(view);
  DimTextOffset = 0.5 * DimTextHeight;
}

// ---------------------------------------------------------------- builders

TDimensionList BuildLengthDimension(CDrawingContainer& view, std::uint8_t flags, const T2DPoint& p1,
                                    const T2DPoint& p2) {
  ZASSERT_TEXT((flags & BuildSimpleDimension) != 0, "BuildSimpleDimension");
  T2DPoint a = p1, b = p2;
  double length = std::hypot(b.x - a.x, b.y - a.y);
  if (length < 0.0001) return nullptr;
  double angle = NormalizeAngle(VectorAngle(b.x - a.x, b.y - a.y));
  // A line from (10, 0) to (0, 0) has angle pi: its ends are exchanged and the angle becomes 0, so
  // the text is turned about (0, 0) and reads left to right.
  if (angle > kTurnBackFrom && angle < kTurnBackTo) {
    std::swap(a, b);
    angle = NormalizeAngle(VectorAngle(b.x - a.x, b.y - a.y));
    length = std::hypot(b.x - a.x, b.y - a.y);
  }
  CText* text = NewLabel(view, flags, FormatLengthInCurrentUnits(length, true));
  const double w = TextWidth(text);
  // The text is first laid flat to the right of a, centred at half the length, and then turned
  // about a. Length 10 and width 4 put an ordinary text at a.x + 3; a mirrored one runs the other
  // way from its position and goes to a.x + 7.
  text->PositionX = a.x + length / 2.0 + (ViewMirrored(view) ? w / 2.0 : -w / 2.0);
  text->PositionY = a.y + DimTextOffset;
  {
    // The inner scope puts the selection back before the label is recorded for undo.
    TKeepSelection keep(view);
    RotateAlone(view, text, a.x, a.y, angle);
  }
  return FinishLabel(view, flags, text);
}

TDimensionList BuildRadiusDimension(CDrawingContainer& view, std::uint8_t flags, double sweep, double start,
                                    double radius, double cx, double cy) {
  ZASSERT_TEXT((flags & BuildSimpleDimension) != 0, "BuildSimpleDimension");
  if (std::fabs(radius) <= 0.0001) return nullptr;
  // Taken before ftmpGroup is cleared, so that the caller's selection is what gets saved.
  TKeepSelection keep(view);
  view.ftmpGroup->Clear();
  const bool mirrored = ViewMirrored(view);
  // Exact comparison works because DimensionCircle passes these very constants. An arc with any
  // other start or sweep gets the radius label.
  const bool fullCircle = start == 0.0 && sweep == kTwoPi;
  CText* text = NewLabel(view, flags, (fullCircle ? "D " : "R ") +
                                         FormatLengthInCurrentUnits(fullCircle ? 2.0 * radius : radius, true));
  const double w = TextWidth(text);
  const double half = mirrored ? w / 2.0 : -w / 2.0;
  if (fullCircle) {
    text->PositionX = cx + half;
    text->PositionY = cy + radius + DimTextOffset;
  } else {
    // Across the radius, just outside the arc at the middle of its sweep.
    const double pivot = cx + radius + DimTextOffset;
    // Centred on the pivot, which is the point at angle 0 just outside the arc: centre 0, radius
    // 10 and offset 1 put it at x = 11.
    text->PositionX = pivot + half;
    text->PositionY = cy;
    // The first turn, about the text's own middle, sets it across the radius; it has to come
    // before the turn about the centre, while the pivot is still where the text is.
    RotateAlone(view, text, pivot, cy, -M_PI / 2.0);
    // The second turn carries the text round to the middle of the sweep: start 0 and sweep 90
    // degrees take it to 45.
    RotateAlone(view, text, cx, cy, NormalizeAngle(start + sweep / 2.0));
  }
  return FinishLabel(view, flags, text);
}

TDimensionList DimensionStraight(CDrawingContainer& view, CStraight* straight, std::uint8_t flags) {
  const T2DPoint start{straight->PositionX, straight->PositionY};
  const T2DPoint end{straight->PositionX + straight->DeltaX, straight->PositionY + straight->DeltaY};
  return BuildLengthDimension(view, flags, start, end);
}

TDimensionList DimensionArc(CDrawingContainer& view, CArc* arc, std::uint8_t flags) {
  // The builder takes the sweep before the start; both are plain doubles, so an exchanged pair
  // would compile unnoticed.
  return BuildRadiusDimension(view, flags, arc->DeltaAngle, arc->StartAngle, arc->Radius, arc->PositionX,
                              arc->PositionY);
}

TDimensionList DimensionCircle(CDrawingContainer& view, CCircle* circle, std::uint8_t flags) {
  return BuildRadiusDimension(view, flags, kTwoPi, 0.0, circle->Radius, circle->PositionX, circle->PositionY);
}

TDimensionList DimensionGroup(CDrawingContainer& view, CGroup* group, std::uint8_t flags) {
  if (group == nullptr) return nullptr;
  // The outline first: it tells whether the group closes.
  group->GetPolygon();
  if (!group->IsClosedWP()) return DimensionEachLine(view, group, flags);
  // Tested ahead of the rectangle, so a square gets a single label even if it would pass that test
  // too.
  if (group->GetItemsCount() == 4 && IsSquare(group)) return DimensionByKind(view, TopMost(group, MiddleY), flags);
  if (group->GetItemsCount() == 4 && IsRectangle(group)) {
    TDimensionList result = DimensionByKind(view, TopMost(group, MiddleY), flags);
    // For a rectangle 30 wide and 10 high from the origin, the side middles have y values 0, 5, 10
    // and 5, which picks the top, and x values 15, 30, 15 and 0, which picks the right side.
    Append(result, DimensionByKind(view, TopMost(group, MiddleX), flags));
    return result;
  }
  return DimensionClosedOutline(view, group, flags);
}

// ---------------------------------------------------------------- the Dimension command

bool AddSimpleDimensions(C2DEditor& editor) {
  CDrawingContainer* bound = editor.GetCurrDrawingContainer();
  // No view means nothing to label, which is not a refusal to unlock, hence true.
  if (bound == nullptr) return true;
  return editor.RunUnlocked([&] {
    CDrawingContainer& view = *bound;
    SetDimensionTextSize(view);
    // Each label is recorded as a step of its own; this count marks where those steps begin, for
    // joining them at the end.
    const int undoStart = view.UndoList->GetCount();
    // Taken before anything is written: labels are new items of the view.
    std::vector<CGroup*> groups;
    std::vector<CDrawingPrim*> lines;
    CGroup* selection = editor.GetSelectionGroup();
    if (editor.SelectionIsEmpty()) {
      // Linked copies of other views are regenerated from their sources: labels on them go stale.
      for (CGroup* g : *view.GroupObjList)
        if (!g->Auxiliary) groups.push_back(g);
      // Grouped lines are left out because they are labelled through their group and would
      // otherwise get a second label.
      for (CGraphic* p : *view.GraphObjList)
        if (!p->Auxiliary && p->GetGroup() == nullptr) lines.push_back(p);
    } else {
      for (int i = 0, n = selection->GetNestedGroupCount(); i < n; ++i) groups.push_back(selection->GetNestedGroup(i));
      for (CGraphic* p : selection->GroupObj) lines.push_back(p);
    }
    struct TJoin {
      CDrawingContainer& View;
      int Start;
      // Whatever was written is one step, also when the command stops part-way.
      ~TJoin() { View.UndoJoinTransactionsSince(Start); }
    } join{view, undoStart};
    // The returned lists can be dropped: with these flags the labels belong to the view and the
    // lists do not own them.
    for (CGroup* g : groups) DimensionGroup(view, g, kAllDimensionFlags);
    for (CDrawingPrim* p : lines) DimensionByKind(view, p, kAllDimensionFlags);
    editor.Invalidate();
  });
}

// ---------------------------------------------------------------- manufacturing notes

void AddDesignDimensions(C2DEditor* editor, CCollectionDrawingContainer& design, TListT<CDrawingPrim>& list,
                         bool recordUndo, bool taps, bool bends, bool selectionOnly) {
  IBendTapServices* services = GetBendTapServices();
  if (services == nullptr) return;
  bool mirrorX = false, mirrorY = false;
  if (editor != nullptr) editor->GetTextMirroring(mirrorX, mirrorY);
  // The caller's list may already hold items; only those from this index on are recorded for undo
  // below.
  const int firstOfDesign = list.GetCount();

  for (int v = 0; v < design.GetCount(); ++v) {
    CDrawingContainer* view = design.GetContainer(v);
    if (view == nullptr) continue;
    // Measured once for each view, before its first note: notes are mill lines and would
    // themselves widen the extent.
    SetDimensionTextSize(*view);
    TKeepSelection keep(*view);
    // A copy is needed because the loop below adds lines to the view and clears ftmpGroup, the two
    // places the items come from.
    std::vector<CDrawingPrim*> items;
    if (selectionOnly) {
      for (int i = 0, n = view->ftmpGroup->GetItemsCount(); i < n; ++i) items.push_back(view->ftmpGroup->GetItem(i));
    } else {
      for (CGraphic* p : *view->GraphObjList) items.push_back(p);
    }
    auto* machineView = dynamic_cast<CMachineDrawingContainer*>(view);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      CDrawingPrim* item = *it;
      T2DPoint at;
      AnsiString caption;
      const std::uint8_t type = item->GetLineMachineTool();
      // The exact type is compared, which is what makes the static_cast below valid.
      if (bends && type == mttBender && typeid(*item) == typeid(CStraight)) {
        auto* straight = static_cast<CStraight*>(item);
        at = T2DPoint{straight->PositionX + straight->DeltaX / 2.0, straight->PositionY + straight->DeltaY / 2.0};
        caption = "Bend " + FormatSignedAngle(services->GetBendAngle(item), CurrentAngleUnit, true) +
                  "; Inside radius: " + FormatLengthInCurrentUnits(services->GetBenderInsideRadius(), true);
      } else if (taps && type == mttTapper && typeid(*item) == typeid(CCircle)) {
        auto* circle = static_cast<CCircle*>(item);
        at = T2DPoint{circle->PositionX + circle->Radius, circle->PositionY};
        caption = "Tap " + services->GetTapDescription(item);
      } else {
        continue;
      }
      CDrawingPrim* outer = machineView != nullptr ? machineView->GetOuterRegionOfAny(item) : nullptr;
      // The note is scaled to the outer region, or to the item itself when there is none. An
      // extent of 100 gives t = 0.4, so the knee lies 2 right and 2 up and the leader ends 8 to
      // the right; from an extent of 250 on, t stays at 1.
      const double t = std::min(1.0, 0.004 * (outer != nullptr ? outer : item)->GetMaxExtent());

      // Declared outside the try so that the handler can see how far the note got.
      CStraight* leader1 = nullptr;
      CStraight* leader2 = nullptr;
      CText* text = nullptr;
      try {
        // Emptied for each note, so that GroupSelection takes in just this note's three items.
        view->ftmpGroup->Clear();
        const T2DPoint knee{at.x + 5.0 * t, at.y + 5.0 * t};
        leader1 = view->AddStraight(true, at, knee);
        leader1->SetLineMachineTool(mttMill);
        leader2 = view->AddStraight(true, knee, T2DPoint{at.x + 20.0 * t, at.y + 5.0 * t});
        leader2->SetLineMachineTool(mttMill);
        view->SelectItem(leader1);
        view->SelectItem(leader2);
        text = view->AddText(mirrorX, mirrorY, T2DPoint{at.x + 6.0 * t, at.y + 6.0 * t}, DimTextHeight, caption,
                             &RomanStrokeFont, true);
        text->SetLineMachineTool(mttMill);
        view->SelectItem(text);
        CGroup* note = view->GroupSelection();
        // Listed only once the group has been asked for: a failure in the steps above leaves
        // nothing of this note in the list.
        list.Add(leader1);
        list.Add(leader2);
        list.Add(text);
        // Without a group the leaders and the text still stand, ungrouped.
        if (note != nullptr) list.Add(note);
      } catch (...) {
        // Taken back in the reverse order of making, then the failure is passed on. Notes finished
        // earlier stay in the view and in the list.
        DiscardNote(*view, text);
        DiscardNote(*view, leader2);
        DiscardNote(*view, leader1);
        throw;
      }
    }
  }

  if (!recordUndo || list.GetCount() == firstOfDesign) return;
  for (int v = 0; v < design.GetCount(); ++v) {
    CDrawingContainer* view = design.GetContainer(v);
    bool opened = false;
    for (int i = firstOfDesign; i < list.GetCount(); ++i) {
      CDrawingPrim* item = list[i];
      // The list mixes the items of all the design's views; each pass picks out those of one view.
      if (item->GetParent() != view) continue;
      // Opened at the first item found, so a view that got no notes gets no empty step.
      if (!opened) view->StartUndoTransaction();
      opened = true;
      view->UndoRecordItemAdded(item);
    }
    // A second pass, because a group follows its members in the list: membership is recorded only
    // after the group itself has been.
    for (int i = firstOfDesign; i < list.GetCount(); ++i) {
      CDrawingPrim* item = list[i];
      if (item->GetParent() == view && dynamic_cast<CGraphic*>(item) != nullptr && item->GetGroup() != nullptr)
        view->UndoRecordGroupMembership(item, false);
    }
  }
}

// ---------------------------------------------------------------- CDesignNotes

CDesignNotes::CDesignNotes(CCollectionDrawingContainer& design) : FDesign(design) {}

CDesignNotes::~CDesignNotes() {
  try {
    // Runs before the members are destroyed, as Remove still needs the remembered references.
    if (!FKept) Remove();
  } catch (...) {
    // A destructor cannot report: what could not be removed stays in the design.
  }
  // FCounters is destroyed only after this body, so a counter whose view has left the design is
  // told to forget it first. Both vectors share one index.
  for (std::size_t i = 0; i < FCounters.size(); ++i)
    if (FDesign.IndexOfContainer(FCountedViews[i]) < 0) FCounters[i]->Forget();
}

void CDesignNotes::Add(C2DEditor* editor, bool recordUndo, bool taps, bool bends, bool selectionOnly) {
  for (int v = 0; v < FDesign.GetCount(); ++v) {
    CDrawingContainer* view = FDesign.GetContainer(v);
    // A view met in an earlier call is passed over: its idents have moved on by now, and a second
    // snapshot would hold the wrong values.
    if (view == nullptr || std::find(FCountedViews.begin(), FCountedViews.end(), view) != FCountedViews.end())
      continue;
    FCountedViews.push_back(view);
    FCounters.push_back(std::make_unique<CKeepIdentCounters>(view));
  }
  const int first = FItems.GetCount();
  struct TTrack {
    CDesignNotes& Notes;
    int First;
    // Notes made before a failure are tracked too, so that they go with the others.
    ~TTrack() {
      for (int i = First; i < Notes.FItems.GetCount(); ++i) {
        CDrawingPrim* item = Notes.FItems[i];
        // View and ident are kept instead of the pointer, so Remove can look an item up afresh and
        // pass over one that is already gone.
        Notes.FRefs.push_back(TNoteRef{dynamic_cast<CDrawingContainer*>(item->GetParent()), item->GetIdent()});
      }
    }
  } track{*this, first};
  // The tracker's destructor runs when this call returns and also when it throws.
  AddDesignDimensions(editor, FDesign, FItems, recordUndo, taps, bends, selectionOnly);
}

void CDesignNotes::KeepAsComments() {
  // Follows the item pointers directly, unlike Remove, so the notes must still exist when this is
  // called.
  for (CDrawingPrim* item : FItems) item->SetLineMachineTool(mttComment);
  // Holds back only the destructor; an explicit Remove still takes the notes away.
  FKept = true;
}

void CDesignNotes::Remove() {
  // Groups go first: they never own their members, which go after them.
  auto removePass = [this](bool groups) {
    for (auto it = FRefs.rbegin(); it != FRefs.rend(); ++it) {
      // The design is asked whether it still has the view before the pointer is followed.
      if (it->View == nullptr || FDesign.IndexOfContainer(it->View) < 0) continue;
      CDrawingContainer& view = *it->View;
      CDrawingPrim* item = view.FindItemByIdent(it->Ident);
      // Passes over items that are already gone and those that belong to the other pass.
      if (item == nullptr || (dynamic_cast<CGroup*>(item) != nullptr) != groups) continue;
      // Undo recording is suspended for this one deletion and put back at the end of each turn.
      FlagGuard quiet(view.UndoSuspended, true);
      view.DeleteItem(item);
    }
  };
  removePass(true);
  removePass(false);
  // With both lists empty a further call, such as the destructor's, finds nothing to do. FItems
  // does not own its items, so this only drops pointers.
  FRefs.clear();
  FItems.SetCount(0);
}
