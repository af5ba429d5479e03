/*
 * Draws the tangents of the first two selected members as new lines in the current view. The
 * tangent solver fills a list of segments, the editor turns them into lines, and each new line
 * gets the larger member's machine settings and an undo record.
 */
#include "editor/tangent_command.h"

#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/tangent_lines.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "foundation/message_dialog.h"

void MakeTangentLines(C2DEditor* editor, char kind) {
  if (editor == nullptr) return;
  CDrawingContainer* view = editor->GetCurrDrawingContainer();
  CGroup* selection = editor->GetSelectionGroup();
  if (view == nullptr || selection == nullptr) return;
  // Both pointers stay null unless two items are selected, so no index beyond the count is asked
  // for.
  CDrawingPrim* first = selection->GetItemsCount() >= 2 ? selection->GetItem(0) : nullptr;
  CDrawingPrim* second = first != nullptr ? selection->GetItem(1) : nullptr;
  if (!IsTangentMember(first) || !IsTangentMember(second)) {
    ShowError(kNoTangentLinesText);
    return;
  }
  // These unchecked casts rely on the IsTangentMember test above.
  auto* a = static_cast<CCircular*>(first);
  auto* b = static_cast<CCircular*>(second);
  // One undo step for every line the command adds.
  const ScopedModification undoStep(*view, selection);
  std::vector<TTangentSegment> lines;
  int added = 0;
  if (TangentLinesOfCirculars(a, b, kind, lines)) {
    // The new lines are made as the larger member is.
    LargerTangentMember(a, b)->SaveMachineSettings(false, UndefinedHeight);
    for (const TTangentSegment& line : lines) {
      CStraight* straight = editor->AddLine(line.OnLarger.x, line.OnLarger.y, line.OnSmaller.x, line.OnSmaller.y);
      // A refused line is neither recorded nor counted, so the message below also appears when
      // segments were found but no line was made.
      if (straight == nullptr) continue;
      straight->RestoreMachineSettings(false);
      view->UndoRecordObjAdded(straight, false);
      ++added;
    }
  }
  if (added == 0) ShowError(kNoTangentLinesText);
}
