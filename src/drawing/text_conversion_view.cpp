// Converting texts and primitives of a view into lines, splines and simple primitives: the
// traced lines go into the view with their undo entries, grouped per contour and per character,
// and the converted item is deleted within the same undo step.
#include <cmath>
#include <exception>
#include <memory>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/glyph_outline.h"
#include "drawing/kernel/spline_arcs.h"
#include "drawing/kernel/text_conversion.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"

CDrawingPrim* CDrawingContainer::ConvertTTFTextToLines(bool recordUndo, COutLineTTFText* text, bool outerOnly,
                                                       bool groupAll, bool noCharGroups, bool groupContours) {
  if (text == nullptr) return nullptr;
  std::unique_ptr<TSaveSelectObjects> saved = SaveSelectObjects();
  const bool undo = recordUndo && RecordingOn();
  const int firstNewLine = GetGraphObjCount();
  const int firstNewGroup = GetGroupObjCount();
  const std::int32_t nextObj = NextObjIdent, nextGroup = NextGroupIdent;
  // Every line and group made, in the order made: recorded as one undo step once the whole text
  // is converted, or taken away again when it cannot be.
  std::vector<CDrawingPrim*> made;
  auto groupSelection = [&]() -> CGroup* {
    CGroup* g = GroupSelection();
    if (g != nullptr) made.push_back(g);
    return g;
  };
  // A text that cannot be converted in full leaves the view exactly as it was: no lines of the
  // characters before the one that failed, no undo entries, no idents used.
  auto takeBack = [&] {
    ftmpGroup->Clear();
    for (int i = GetGroupObjCount() - 1; i >= firstNewGroup; --i) DeleteItem(GetGroupObj(i));
    for (int i = GetGraphObjCount() - 1; i >= firstNewLine; --i) DeleteItem(GetGraphObj(i));
    NextObjIdent = nextObj;
    NextGroupIdent = nextGroup;
    RestoreSelectObjects(saved.get());
  };
  try {
    ftmpGroup->Clear();
    TTextConversion converted;
    if (!::ConvertTTFTextToLines(*this, *text, outerOnly, converted)) {
      takeBack();
      return nullptr;
    }

    std::vector<CGroup*> results;
    for (const auto& character : converted.Characters) {
      std::vector<CGroup*> contourGroups;
      for (const TTextConversion::Contour& contour : character) {
        for (CGraphic* line : contour.Lines) {
          made.push_back(line);
          ftmpGroup->InsertObj(line, -1);
        }
        if (!groupContours) continue;
        if (CGroup* g = groupSelection()) contourGroups.push_back(g);
        ftmpGroup->Clear();
      }
      if (!groupContours) continue;
      if (noCharGroups) {
        results.insert(results.end(), contourGroups.begin(), contourGroups.end());
        continue;
      }
      ftmpGroup->Clear();
      for (CGroup* g : contourGroups) ftmpGroup->InsertGroup(g, -1);
      if (CGroup* g = groupSelection()) results.push_back(g);
      ftmpGroup->Clear();
    }

    // Without contour groups the lines stay loose and selected.
    CDrawingPrim* result = ftmpGroup.get();
    if (groupContours) {
      ftmpGroup->Clear();
      for (CGroup* g : results) ftmpGroup->InsertGroup(g, -1);
      if (groupAll) {
        result = groupSelection();
        if (result == nullptr && !results.empty()) result = results.front();
      }
    }
    if (undo) {
      // A caller that gathers several changes into one step has switched new steps off.
      if (NeedMakeNewTran) StartUndoTransaction();
      for (CDrawingPrim* item : made) UndoRecordItemAdded(item);
    }
    if (result != ftmpGroup.get()) RestoreSelectObjects(saved.get());
    return result;
  } catch (const std::exception&) {
    // The caller learns of the failure from the missing result.
    takeBack();
    return nullptr;
  }
}

CGroup* CDrawingContainer::ConvertTTFCharToLines(unsigned char code, COutLineTTFClass* font) {
  ftmpGroup->Clear();
  if (font == nullptr || code > 127) return nullptr;
  TGlyphOutline outline;
  std::int32_t advance = 0;
  if (!font->GetGlyphOutline(code, outline, advance)) return nullptr;
  std::vector<CGroup*> contours;
  for (int k = 0; k < outline.ContourCount(); ++k) {
    std::vector<TOutlineSegment> segments;
    TraceGlyphContour(outline, k, 0.015625, 0.0, segments);
    for (const TOutlineSegment& segment : segments) {
      CGraphic* line = segment.Spline ? static_cast<CGraphic*>(AddSpline(true, segment.P))
                                      : static_cast<CGraphic*>(AddStraight(true, segment.P[0], segment.P[1]));
      ftmpGroup->InsertObj(line, -1);
    }
    if (CGroup* g = GroupSelection()) contours.push_back(g);
    ftmpGroup->Clear();
  }
  for (CGroup* g : contours) ftmpGroup->InsertGroup(g, -1);
  CGroup* all = GroupSelection();
  ftmpGroup->Clear();
  if (all == nullptr && !contours.empty()) all = contours.front();
  return all;
}

void CDrawingContainer::ConvertStrokeTextToLines(CText* text) {
  if (text == nullptr) return;
  std::vector<CGraphic*> made;
  ::ConvertStrokeTextToLines(*this, *text, &made);
  for (CGraphic* line : made) UndoRecordObjAdded(line, false);
}

CDrawingPrim* CDrawingContainer::ConvertToSplines(bool recordUndo, CDrawingPrim* item, bool group) {
  // The item is deleted here and its lines made here: it must be one of this view's.
  if (item == nullptr || item->GetParent() != this) return nullptr;
  const std::type_info& type = typeid(*item);
  if (type == typeid(COutLineTTFText)) {
    CDrawingPrim* result =
        ConvertTTFTextToLines(recordUndo, static_cast<COutLineTTFText*>(item), false, false, true, group);
    // A text that could not be converted in full stays: deleting it would lose its characters.
    if (result != nullptr) DeleteIntoOpenStep(*this, item);
    return result;
  }
  const bool circle = type == typeid(CCircle);
  if (type != typeid(CStraight) && !circle && type != typeid(CArc)) return nullptr;

  const bool undo = recordUndo && RecordingOn();
  ftmpGroup->Clear();
  if (undo && NeedMakeNewTran) StartUndoTransaction();
  const std::vector<CSpline*> splines = ConvertPrimitiveToSplines(*this, static_cast<CGraphic*>(item));
  for (CSpline* spline : splines) {
    if (undo) UndoRecordObjAdded(spline, false);
    ftmpGroup->InsertObj(spline, -1);
  }
  CDrawingPrim* result = ftmpGroup.get();
  if (group && (circle || (type == typeid(CArc) && splines.size() > 1))) {
    if (CGroup* g = GroupSelection()) {
      if (undo) UndoRecordGroupAdded(g, false);
      result = g;
    }
  }
  DeleteIntoOpenStep(*this, item);
  return result;
}

namespace {

// Puts a piece into the persistent group the converted item stood in, as part of the open step.
void JoinFormerGroup(CDrawingContainer& view, CGroup* group, CDrawingPrim* piece, bool undo) {
  if (group == nullptr || piece == nullptr) return;
  group->Insert(piece, -1);
  if (undo) view.UndoRecordGroupMembership(piece, false);
}

}  // namespace

bool CDrawingContainer::ConvertToSimplePrimitives(bool recordUndo, CDrawingPrim* item, std::uint8_t options) {
  if (item == nullptr || item->GetParent() != this) return false;
  const std::type_info& type = typeid(*item);
  if (type != typeid(CSpline) && type != typeid(COutLineTTFText) && type != typeid(CText)) return false;
  const bool undo = recordUndo && RecordingOn();
  auto* former = dynamic_cast<CGroup*>(item->GetGroup());
  if (former != nullptr && former->IsSelectionGroup()) former = nullptr;
  // Everything joins one step: the caller's, or the one opened here (a text's tracing opens it
  // itself once it has succeeded, so that a text that cannot be traced leaves no empty step).
  const bool openStep = undo && NeedMakeNewTran;
  struct TRestore {
    CDrawingContainer& View;
    bool Saved;
    ~TRestore() { View.NeedMakeNewTran = Saved; }
  } restore{*this, NeedMakeNewTran};
  if (type != typeid(COutLineTTFText)) {
    if (openStep) StartUndoTransaction();
    NeedMakeNewTran = false;
  }

  if (type == typeid(CSpline)) {
    TListT<CGraphic>* pieces = nullptr;
    ApproxSplineWithArcs(static_cast<CSpline*>(item), undo, pieces, M_PI / 6.0, M_PI / 6.0);
    const std::unique_ptr<TListT<CGraphic>> own(pieces);
    for (CGraphic* piece : *pieces) JoinFormerGroup(*this, former, piece, undo);
    return true;
  }

  if (type == typeid(CText)) {
    item->SaveMachineSettings(false, UndefinedHeight);
    std::vector<CGraphic*> made;
    ::ConvertStrokeTextToLines(*this, *static_cast<CText*>(item), &made);
    for (CGraphic* line : made) {
      if (undo) UndoRecordObjAdded(line, false);
      JoinFormerGroup(*this, former, line, undo);
    }
    return true;
  }

  // A TrueType text: one group per contour, whose splines are then fitted with arcs.
  std::unique_ptr<TSaveSelectObjects> saved = SaveSelectObjects();
  struct TReselect {
    CDrawingContainer& View;
    TSaveSelectObjects* Saved;
    ~TReselect() { View.RestoreSelectObjects(Saved); }
  } reselect{*this, saved.get()};
  CDrawingPrim* result = ConvertTTFTextToLines(recordUndo, static_cast<COutLineTTFText*>(item),
                                               (options & 1) != 0, false, true, true);
  if (result == nullptr) return false;
  NeedMakeNewTran = false;
  std::vector<CDrawingPrim*> contours;
  if (result == ftmpGroup.get()) {
    for (CGroup* g : ftmpGroup->GroupGr) contours.push_back(g);
    for (CGraphic* p : ftmpGroup->GroupObj) contours.push_back(p);
  } else {
    contours.push_back(result);
  }
  ftmpGroup->Clear();
  for (CDrawingPrim* contour : contours) {
    ApproximateGroupSplines(contour, undo);
    JoinFormerGroup(*this, former, contour, undo);
  }
  return true;
}
