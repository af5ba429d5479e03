// The editing commands: the lock question before a change, the editor mode and its cursor,
// undo and redo, copy, cut and paste through the editor, deleting, groups, clearing and the
// add-object operations.
#include <gtest/gtest.h>

#include <stdexcept>

#include "drawing/circular.h"
#include "drawing/spline.h"
#include "drawing/stroke_font.h"
#include "drawing/support/memory_clipboard.h"
#include "drawing/text_objects.h"
#include "support/command_fixture.h"

namespace {

// The sweep expected of the arc in AddingObjects, a quarter turn in radians.
constexpr double kPiHalf = 1.5707963267948966;
// The lock test compares the recorded questions with this text as a whole, so a reworded question
// in the editor fails there. The other tests only count the questions.
constexpr const char* kLockQuestion =
    "Confirmation: This drawing is currently locked. Please confirm that you want to make this change.";

class Editing : public CommandTest {
protected:
  // Compares by address the root group of the item with the selection group, so membership is
  // judged at the outermost level and not by the direct parent.
  bool Selected(CGraphic* item) { return CGraphic::GetRootGroupOf(item) == &Selection(); }
  // googletest builds a new fixture for each test, so the refusal switch, the count of sets and
  // the stored data start over every time.
  TMemoryClipboard clipboard;
};

// ---------------------------------------------------------------- the lock

TEST_F(Editing, ALockedDesignAsksAndStaysLockedAfterTheChange) {
  CStraight* line = Line(0, 0, 10, 0);
  Line(20, 0, 30, 0);
  editor->SelectObjects(line, zeNone, false);
  editor->SetReadOnly(true);
  // Cancel: nothing happens.
  surface.AnswerOk = false;
  std::uint16_t key = vkDelete;
  editor->KeyDown(key, 0);
  // Comparing the whole list checks the wording and also that one key press asked exactly once.
  EXPECT_EQ(surface.Questions, std::vector<AnsiString>{kLockQuestion});
  EXPECT_EQ(View().GetGraphObjCount(), 2);
  EXPECT_TRUE(editor->GetReadOnlySilent());
  // OK: the change runs unlocked, and the design is locked again.
  surface.AnswerOk = true;
  // Starts as true, so the check for false below also proves that the handler ran. A handler that
  // was never called would leave it true and fail the test.
  bool lockedDuring = true;
  // The handler runs in the middle of the command, the one moment at which the lock must be open.
  // It reads the lock with the silent getter, which raises no read-only event.
  editor->OnObjectDeleting = [&](C2DEditor* sender, CDrawingPrim*) { lockedDuring = sender->GetReadOnlySilent(); };
  editor->KeyDown(key, 0);
  // Two in total: one from the cancelled key press above and one from this confirmed one.
  EXPECT_EQ(surface.Questions.size(), 2u) << "asked once for the whole command";
  EXPECT_FALSE(lockedDuring);
  EXPECT_EQ(View().GetGraphObjCount(), 1);
  EXPECT_TRUE(editor->GetReadOnlySilent());
  EXPECT_TRUE(editor->GetDesign()->Locked);
  // Also when the change fails.
  editor->SelectAll();
  // The exception leaves the handler, passes through the command and reaches the caller. The lock
  // must be restored on that way out too, and the line must still be in the view.
  editor->OnObjectDeleting = [](C2DEditor*, CDrawingPrim*) { throw std::runtime_error("refused by the host"); };
  EXPECT_THROW(editor->DeleteActiveGroup(), std::runtime_error);
  EXPECT_TRUE(editor->GetReadOnlySilent());
  EXPECT_EQ(View().GetGraphObjCount(), 1);
}

TEST_F(Editing, AnUnlockedDesignIsNotAsked) {
  // With no lock the check answers true straight away, the same result that a confirmed question
  // gives, so callers need no separate branch for unlocked designs.
  EXPECT_TRUE(editor->ShowReadOnlyWarningMessageWithChageStateCapability());
  int runs = 0;
  // The result says that the action was carried out; the counter shows that it was carried out
  // once, not skipped and not repeated.
  EXPECT_TRUE(editor->RunUnlocked([&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(surface.Questions.empty());
  EXPECT_FALSE(editor->GetReadOnlySilent());
}

// ---------------------------------------------------------------- modes

TEST_F(Editing, EachModeHasItsCursorAndLeavingADrawModeCancelsTheDrawing) {
  struct Case {
    EditorModeEnum mode;
    int cursor;
  } cases[] = {{edZoom, crMagnify}, {edPan, crPan},       {edStraight, crDrawStraight}, {edCircle, crDrawCircle},
               {edArc, crDrawArc},  {edText, crTextBeam}, {edSpline, crDrawSpline},     {edRectangle, crDrawRect},
               {edSelect, crEditorDefault}};
  // Select mode stands last in the table, so it is entered from a draw mode and with node moving
  // off, which is the case that shows the default cursor.
  for (const Case& c : cases) {
    editor->SetCurrentEditorMode(c.mode);
    EXPECT_EQ(surface.Cursor, c.cursor) << int(c.mode);
    EXPECT_EQ(editor->GetCurrentEditorMode(), c.mode);
  }
  // The cursor of select mode depends on two values, the mode and whether nodes can be moved. It
  // is checked after the mode is set again, with node moving already switched on.
  editor->SetEnableMovingNode(true);
  editor->SetCurrentEditorMode(edSelect);
  EXPECT_EQ(surface.Cursor, crNodeEdit);

  // Traces when the event comes: select mode set again with nothing changed gives 0, the same mode
  // after node moving was switched off gives 1, and a value outside the modes gives 2.
  int events = 0;
  editor->OnEditorModeChanged = [&](C2DEditor*) { ++events; };
  editor->SetCurrentEditorMode(edSelect);
  EXPECT_EQ(events, 0) << "select again, node editing unchanged";
  editor->SetEnableMovingNode(false);
  editor->SetCurrentEditorMode(edSelect);
  EXPECT_EQ(events, 1);
  // The value is cast past the type check on purpose. The editor falls back to select mode and
  // still raises the event, although it was in select mode before.
  editor->SetCurrentEditorMode(static_cast<EditorModeEnum>(9));
  EXPECT_EQ(events, 2);
  EXPECT_EQ(editor->GetCurrentEditorMode(), edSelect) << "no such mode";

  // Leaving a draw mode: the object being drawn goes, capture and the cursor the drawing pushed
  // with it; a cursor someone else pushed stays.
  PushCursor();
  const int depth = CursorsManager().Depth();
  editor->SetCurrentEditorMode(edStraight);
  // Puts a half-drawn straight into the editor directly, without mouse input. The editor owns it
  // through the unique_ptr, and PresentDrawingObject must report false once the mode is left.
  editor->FNewStraight = std::make_unique<CStraight>(nullptr, -1);
  editor->StartDrawing();
  EXPECT_EQ(CursorsManager().Depth(), depth + 1);
  const int releases = surface.CaptureReleases;
  editor->SetCurrentEditorMode(edSelect);
  EXPECT_FALSE(editor->PresentDrawingObject());
  EXPECT_EQ(CursorsManager().Depth(), depth);
  EXPECT_EQ(surface.CaptureReleases, releases + 1);
  // The opposite case: a draw mode entered and left without StartDrawing. A pop made here
  // regardless would remove the cursor pushed above by other code.
  editor->SetCurrentEditorMode(edCircle);
  editor->SetCurrentEditorMode(edSelect);
  EXPECT_EQ(CursorsManager().Depth(), depth) << "nothing was drawn: nothing is popped";
  PopCursor();
}

// ---------------------------------------------------------------- undo and redo

TEST_F(Editing, UndoAndRedoAndWhatTheyTell) {
  CStraight* line = Line(-100, 0, 100, 0);
  std::vector<bool> told;
  // The flag tells the direction: true for an undo, false for a redo.
  editor->OnUndoRedoProc = [&](C2DEditor*, bool undo) { told.push_back(undo); };
  int modified = 0;
  editor->OnSelectionModification = [&](C2DEditor*, bool converted) { modified += converted ? 1 : 0; };
  // Nothing to redo still tells once.
  editor->MakeRedo();
  EXPECT_EQ(told, std::vector<bool>{false});
  editor->MakeUndo();
  EXPECT_EQ(told.size(), 1u) << "nothing to undo tells nothing";
  // The selection event is raised with true even when there is nothing to do: the empty redo and
  // the empty undo together make 2.
  EXPECT_EQ(modified, 2);
  told.clear();
  // Moves the line by 20, so its start goes from -100 to -80. The undo brings back -100 and the
  // redo -80.
  Drag(30, 0, 50, 0);
  editor->MakeUndo();
  EXPECT_DOUBLE_EQ(line->GetStartPoint().x, -100.0);
  editor->MakeRedo();
  EXPECT_DOUBLE_EQ(line->GetStartPoint().x, -80.0);
  // One undo and one redo give three calls, true first and then false twice. Hosts must not take
  // the number of calls for the number of steps.
  EXPECT_EQ(told, (std::vector<bool>{true, false, false}));
  // Not while the selection is being dragged; in a draw mode it is no drag of the selection.
  Press(30, 0);
  MoveTo(40, 0);
  editor->MakeUndo();
  EXPECT_DOUBLE_EQ(line->GetStartPoint().x, -70.0);
  // Moves the editor's clock on, so that the release does not fall at the same instant as the
  // press.
  editor->Now += 500;
  Release(40, 0);
  editor->SetCurrentEditorMode(edCircle);
  // Sets the move command by hand while a draw mode is on. The undo must then go ahead and take
  // back the finished drag, from -70 to -80.
  editor->FCurrMouseMoveCommand = mmobjMove;
  editor->MakeUndo();
  EXPECT_DOUBLE_EQ(line->GetStartPoint().x, -80.0);
  editor->FCurrMouseMoveCommand = mmNone;
}

// ---------------------------------------------------------------- the clipboard

TEST_F(Editing, ACutDeletesOnlyWhatReachedTheClipboard) {
  CStraight* line = Line(0, 0, 10, 0);
  editor->SelectObjects(line, zeNone, false);
  int copies = 0;
  editor->OnCopyToClipboardEvent = [&](C2DEditor*) { ++copies; };
  clipboard.Refuse = true;
  editor->CutSelToClipboard();
  EXPECT_EQ(View().GetGraphObjCount(), 1) << "the clipboard refused: the line stays";
  EXPECT_EQ(copies, 0);
  // The host may refuse the copy.
  clipboard.Refuse = false;
  editor->OnPermitCopyToClipboard = [](C2DEditor*) { return false; };
  editor->CutSelToClipboard();
  EXPECT_EQ(View().GetGraphObjCount(), 1);
  // Still 1: the attempt that the clipboard refused counts, and the copy that the host refused
  // never got as far as the clipboard.
  EXPECT_EQ(clipboard.Sets, 1);
  editor->OnPermitCopyToClipboard = nullptr;
  // Locked and refused: copied, kept.
  editor->SetReadOnly(true);
  // The lock question guards the deletion, not the copy. Answering no therefore leaves data in the
  // clipboard and the line in the drawing.
  surface.AnswerOk = false;
  std::uint16_t key = 'X';
  editor->KeyDown(key, ssCtrl);
  EXPECT_EQ(copies, 1);
  EXPECT_TRUE(clipboard.HasData);
  EXPECT_EQ(View().GetGraphObjCount(), 1);
  // Confirmed: cut as one undo step, locked again.
  surface.AnswerOk = true;
  editor->KeyDown(key, ssCtrl);
  EXPECT_EQ(View().GetGraphObjCount(), 0);
  EXPECT_TRUE(editor->GetReadOnlySilent());
  editor->SetReadOnly(false);
  editor->MakeUndo();
  EXPECT_EQ(View().GetGraphObjCount(), 1);
}

TEST_F(Editing, APasteSelectsWhatCameAndBringsItIntoView) {
  CStraight* near = Line(10, 10, 30, 20);
  editor->SelectObjects(near, zeNone, false);
  editor->CopySelToClipboard();
  std::vector<std::string> told;
  editor->OnPasteFromClipboardEvent = [&](C2DEditor*) { told.push_back("paste"); };
  // A paste raises the create event with a null item, once for the whole paste. An event for each
  // item would show up as "item" in the list.
  editor->OnObjectCreate = [&](C2DEditor*, CDrawingPrim* item) { told.push_back(item ? "item" : "create"); };
  editor->OnSelectionModification = [&](C2DEditor*, bool converted) {
    if (converted) told.push_back("modified");
  };
  const double zoom = editor->GetZoom();
  editor->PasteFromClipboard();
  EXPECT_EQ(told, (std::vector<std::string>{"paste", "create", "modified"}));
  ASSERT_EQ(View().GetGraphObjCount(), 2);
  EXPECT_TRUE(Selected(View().GetGraphObj(1)));
  EXPECT_FALSE(Selected(near));
  // The middle of 10 and 30: the copy is pasted in the place of the line it came from, without an
  // offset.
  EXPECT_DOUBLE_EQ(Selection().GetCentreX(), 20.0) << "the centre of the copy";
  EXPECT_EQ(editor->GetZoom(), zoom) << "in view: the view stays";
  // Items far outside the window: the view takes in both.
  CStraight* far = Line(2000, 1500, 2010, 1510);
  editor->SelectObjects(far, zeNone, false);
  editor->CopySelToClipboard();
  editor->PasteFromClipboard();
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  editor->GetVisibleRect(x0, y0, x1, y1);
  // The left edge must not move in past -400 while the right edge reaches the copy's end at 2010,
  // so the view is widened and not just shifted.
  EXPECT_LE(x0, -400.0);
  EXPECT_GE(x1, 2010.0);
  EXPECT_GE(y1, 1510.0);
  EXPECT_LT(editor->GetZoom(), zoom);
}

TEST_F(Editing, AnEmptyPasteOnALockedDesignLeavesItLocked) {
  editor->SetReadOnly(true);
  editor->PasteFromClipboard();
  EXPECT_EQ(surface.Questions.size(), 1u);
  // The message shows that the paste went on past the question. The lock must therefore be closed
  // again even though nothing was pasted.
  EXPECT_EQ(messages.Shown.size(), 1u) << "the clipboard is empty";
  EXPECT_TRUE(editor->GetReadOnlySilent());
  EXPECT_TRUE(editor->GetDesign()->Locked);
}

// ---------------------------------------------------------------- deleting and groups

TEST_F(Editing, DeletingTheSelectionIsOneUndoStep) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 5, 10, 5);
  CStraight* kept = Line(0, 50, 10, 50);
  editor->AddToSelection(a);
  editor->AddToSelection(b);
  std::vector<std::string> told;
  editor->OnObjectDeleting = [&](C2DEditor*, CDrawingPrim* item) {
    // The event carries the selection group itself, once, and not the two lines in turn. A host
    // that wants the items has to look inside the group.
    told.push_back(item == &Selection() ? "deleting the selection" : "deleting?");
  };
  editor->AfterDelete = [&](C2DEditor*) { told.push_back("deleted"); };
  std::uint16_t key = vkDelete;
  editor->KeyDown(key, 0);
  EXPECT_EQ(told, (std::vector<std::string>{"deleting the selection", "deleted"}));
  EXPECT_EQ(View().GetGraphObjCount(), 1);
  EXPECT_EQ(View().GetGraphObj(0), kept);
  editor->MakeUndo();
  EXPECT_EQ(View().GetGraphObjCount(), 3);
  // Nothing selected, or items partly selected: the key does nothing.
  editor->ClearSelection();
  editor->KeyDown(key, 0);
  EXPECT_EQ(View().GetGraphObjCount(), 3);
  editor->AddToSelection(kept);
  // The line is selected and highlighted as well, which counts as partly selected. The delete key
  // then leaves it alone, although the selection is not empty.
  View().AddHighlight(kept);
  editor->KeyDown(key, 0);
  EXPECT_EQ(View().GetGraphObjCount(), 3);
}

TEST_F(Editing, GroupingAsksTheHostFirst) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 5, 10, 5);
  editor->AddToSelection(a);
  editor->AddToSelection(b);
  // The host answers through the reference. With false the command returns null and makes no
  // group, so callers must be ready for a null result.
  editor->OnBeforeCreatePersistentGroup = [](C2DEditor*, bool& accept) { accept = false; };
  EXPECT_EQ(editor->CreatePersistentGroup(), nullptr);
  EXPECT_EQ(View().GetGroupObjCount(), 0);
  editor->OnBeforeCreatePersistentGroup = nullptr;
  // A small g here and a capital U below: the shortcuts work with either case of the letter code.
  std::uint16_t key = 'g';
  editor->KeyDown(key, ssCtrl);
  ASSERT_EQ(View().GetGroupObjCount(), 1);
  EXPECT_EQ(a->GetOutermostGroup(), View().GetGroupObj(0));
  // Ctrl+G is one undo step, Ctrl+U another.
  key = 'U';
  editor->KeyDown(key, ssCtrl);
  EXPECT_EQ(a->GetOutermostGroup(), nullptr);
  // The first undo takes back the ungrouping, so the group returns; the second takes back the
  // grouping, so the line is free again.
  editor->MakeUndo();
  EXPECT_NE(a->GetOutermostGroup(), nullptr);
  editor->MakeUndo();
  EXPECT_EQ(a->GetOutermostGroup(), nullptr);
}

// ---------------------------------------------------------------- clearing and adding

TEST_F(Editing, ClearingTheViewOrTheWholeDesign) {
  Line(0, 0, 10, 0);
  // An item in another view shows how far each command reaches: ClearDrawing must leave it,
  // ClearAllDrawingInCollection must remove it.
  editor->GetDesign()->GetContainer(3)->AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 1});
  int changes = 0, loads = 0;
  editor->OnDrawingChange = [&](C2DEditor*) { ++changes; };
  editor->OnLoadDrawing = [&](C2DEditor*) { ++loads; };
  editor->ClearDrawing();
  EXPECT_EQ(View().GetGraphObjCount(), 0);
  EXPECT_EQ(editor->GetDesign()->GetContainer(3)->GetGraphObjCount(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(loads, 0);
  editor->ClearAllDrawingInCollection();
  EXPECT_EQ(editor->GetDesign()->GetContainer(3)->GetGraphObjCount(), 0);
  EXPECT_EQ(changes, 2);
  // Clearing the whole design counts as a drawing change and also as a load, whereas clearing one
  // view raises the change event alone.
  EXPECT_EQ(loads, 1);
}

TEST_F(Editing, AddingObjects) {
  std::vector<CDrawingPrim*> created;
  editor->OnObjectCreate = [&](C2DEditor*, CDrawingPrim* item) { created.push_back(item); };
  CStraight* line = editor->AddLine(0, 0, 10, 5);
  EXPECT_EQ(line->GetEndPoint().y, 5.0);
  EXPECT_EQ(line->DrawAttributes.Colour, 0u);
  // Counter-clockwise from the direction of the second point to that of the first.
  CArc* arc = editor->AddArc(0, 0, 10, 0, 10, 10, 0);
  EXPECT_NEAR(arc->StartAngle, 0.0, 1e-12);
  EXPECT_NEAR(arc->DeltaAngle, kPiHalf, 1e-12);
  CCircle* circle = editor->AddCircle(5, 5, 2);
  CSpline* spline = editor->AddSpline(0, 0, 1, 1, 2, 1, 3, 0);
  EXPECT_EQ(created, (std::vector<CDrawingPrim*>{line, arc, circle, spline}));
  CGroup* rectangle = editor->AddRect(T2DPoint{0, 0}, T2DPoint{20, 10}, true);
  ASSERT_NE(rectangle, nullptr);
  EXPECT_EQ(rectangle->GetObjCount(), 4);
  EXPECT_EQ(created.size(), 4u) << "a rectangle is not announced";
  // Texts read as the view shows them.
  editor->SetMirrorX(true);
  CText* text = editor->AddText(0, 0, 5, "abc", RomanStrokeFont);
  EXPECT_TRUE(text->MirroredHorizontally);
  // A deep copy with the next ident, announced to nobody.
  const std::int32_t next = View().NextObjIdent;
  CGraphic* copy = editor->CreateCopyOfObject(line);
  auto* straight = dynamic_cast<CStraight*>(copy);
  ASSERT_NE(straight, nullptr);
  EXPECT_NE(copy, line);
  EXPECT_EQ(copy->GetIdent(), next);
  EXPECT_EQ(straight->GetEndPoint().x, 10.0);
  EXPECT_EQ(View().GetGraphObj(View().GetGraphObjCount() - 1), copy);
  // Four objects from above plus the text. Neither the rectangle nor the copy was announced.
  EXPECT_EQ(created.size(), 5u);
  // An item of the view's own is appended once.
  const int count = View().GetGraphObjCount();
  // The line is already in this view. A second entry would have the view list the same object
  // twice.
  editor->AddGraphicObject(line);
  EXPECT_EQ(View().GetGraphObjCount(), count);
}

TEST_F(Editing, AFailedLoadBindsNothing) {
  // Binds a view other than the first, so that a failed load which rebound the editor to the first
  // view would be noticed.
  ASSERT_TRUE(editor->SetNewDrawingContainer(editor->GetDesign()->GetContainer(2)));
  int changes = 0;
  editor->OnDrawingChange = [&](C2DEditor*) { ++changes; };
  // Seven bytes that are no design. The load reports this by returning false and throws nothing.
  TMemoryStream damaged(std::vector<std::uint8_t>{'N', 'O', 'P', 'E', 0, 1, 2});
  EXPECT_FALSE(editor->LoadFromStream(&damaged));
  EXPECT_EQ(editor->GetCurrDrawingContainer(), editor->GetDesign()->GetContainer(2));
  EXPECT_EQ(changes, 0);
}

}  // namespace
