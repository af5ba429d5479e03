// The editor's keys: exact modifier sets, panning, nudging and turning the selection, the
// drawing order, the clipboard keys, and typing a text with its own undo.
#include <gtest/gtest.h>

#include "drawing/stroke_font.h"
#include "drawing/support/memory_clipboard.h"
#include "drawing/text_objects.h"
#include "support/command_fixture.h"

namespace {

// One arrow-key turn in radians: pi / 12, or 15 degrees.
constexpr double kStep = 0.2617993877991494;

class Keys : public CommandTest {
protected:
  // The key is taken by value, so an OnKeyDown handler that zeroes it changes only this copy and a
  // test can pass constants.
  void Key(std::uint16_t key, TShiftState shift = 0) { editor->KeyDown(key, shift); }
  void Type(char c) { editor->KeyPress(c); }
  // An item counts as selected when its outermost group is the selection itself, so this also
  // holds for a member of a selected group.
  bool Selected(CGraphic* item) { return CGraphic::GetRootGroupOf(item) == &Selection(); }
  // A text being typed in the text mode.
  CText* StartTyping() {
    editor->SetCurrentEditorMode(edText);
    CText* text = View().AddText(false, false, T2DPoint{0, 0}, 5, "", &RomanStrokeFont, false);
    // Setting FNewText by hand stands in for the mouse press that would start a text; the
    // characters of KeyPress then go into this object until Enter clears the pointer.
    editor->FNewText = text;
    return text;
  }
  TMemoryClipboard clipboard;
};

TEST_F(Keys, LettersNeedExactlyCtrl) {
  CStraight* a = Line(0, 0, 10, 0);
  // The refused combinations come first, while nothing is selected: once Ctrl+A has worked, the
  // line would stay selected and prove nothing about them.
  Key('A', ssCtrl | ssShift);
  EXPECT_FALSE(Selected(a));
  Key('A', ssCtrl | ssAlt);
  EXPECT_FALSE(Selected(a));
  Key('A');
  EXPECT_FALSE(Selected(a));
  // The lower-case code works like the upper-case one.
  Key('a', ssCtrl);
  EXPECT_TRUE(Selected(a));
  // The host sees the key first and may take it.
  editor->ClearSelection();
  // Zeroing the key through the reference is how the host takes it. The selection was emptied just
  // before, so a line still unselected shows that Ctrl+A did not reach the editor's own handling.
  editor->OnKeyDown = [](C2DEditor*, std::uint16_t& key, TShiftState) { key = 0; };
  Key('A', ssCtrl);
  EXPECT_FALSE(Selected(a));
}

TEST_F(Keys, ArrowsPanAnEmptySelection) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  editor->GetVisibleRect(x0, y0, x1, y1);
  // One arrow press pans by a twentieth of the visible width or height, measured here before any
  // pan.
  const double d = 0.05 * (x1 - x0), e = 0.05 * (y1 - y0);
  Key(vkLeft);
  EXPECT_NEAR(editor->GetDeltaX(), d, 1e-9);
  Key(vkRight);
  // The first press only undoes the Left, from d to 0; the second goes on to -d.
  Key(vkRight);
  EXPECT_NEAR(editor->GetDeltaX(), -d, 1e-9);
  Key(vkUp);
  EXPECT_NEAR(editor->GetDeltaY(), -e, 1e-9);
  Key(vkDown);
  EXPECT_NEAR(editor->GetDeltaY(), 0.0, 1e-9);
  // A view seen from the other side pans the other way.
  editor->SetMirrorX(true);
  Key(vkLeft);
  EXPECT_NEAR(editor->GetDeltaX(), -2 * d, 1e-9);
  // Page Up and Down go a whole window height.
  Key(vkPrior);
  EXPECT_NEAR(editor->GetDeltaY(), -(y1 - y0), 1e-9);
  // With nothing selected Ctrl makes no difference to the page keys; with a selection the same
  // keys change the drawing order instead.
  Key(vkNext, ssCtrl);
  EXPECT_NEAR(editor->GetDeltaY(), 0.0, 1e-9);
}

TEST_F(Keys, ArrowsNudgeTheSelection) {
  CStraight* line = Line(0, 0, 10, 0);
  editor->SelectObjects(line, zeNone, false);
  Key(vkRight);
  EXPECT_EQ(line->GetStartPoint().x, 0.0) << "nudging is off";
  EXPECT_EQ(editor->GetDeltaX(), 0.0) << "and there is a selection: no pan either";
  editor->EnableNudgeMove = true;
  editor->SetXNudgeStep(2.0);
  editor->SetYNudgeStep(3.0);
  struct Case {
    std::uint16_t key;
    TShiftState shift;
    bool mirrored;
    // The expected shift in drawing units. Alt multiplies the step by five: 2 becomes 10 and 3
    // becomes 15. In a mirrored view Left adds to x, so the line still goes the way the arrow
    // points on the screen.
    double dx, dy;
  } cases[] = {{vkRight, 0, false, 2, 0},   {vkLeft, 0, false, -2, 0}, {vkUp, 0, false, 0, 3},
               {vkDown, 0, false, 0, -3},   {vkRight, ssAlt, false, 10, 0}, {vkDown, ssAlt, false, 0, -15},
               {vkLeft, 0, true, 2, 0},     {vkRight, 0, true, -2, 0}};
  for (const Case& c : cases) {
    editor->SetMirrorX(c.mirrored);
    // The line keeps its place from one case to the next, so each shift is measured from where the
    // last one left it.
    const T2DPoint before = line->GetStartPoint();
    const int entries = View().UndoList->GetCount();
    Key(c.key, c.shift);
    EXPECT_DOUBLE_EQ(line->GetStartPoint().x - before.x, c.dx) << c.key << " " << int(c.shift);
    EXPECT_DOUBLE_EQ(line->GetStartPoint().y - before.y, c.dy) << c.key << " " << int(c.shift);
    // The two entries are the transaction and the move inside it, so a single undo takes back one
    // key press.
    EXPECT_EQ(View().UndoList->GetCount(), entries + 2) << "one move step each";
  }
  EXPECT_TRUE(editor->FSelectionModifiedTimer->GetEnabled());
}

TEST_F(Keys, ArrowsTurnTheSelectionInTheRotateFrame) {
  CStraight* line = Line(0, 0, 10, 0);
  editor->SelectObjects(line, zeNone, false);
  editor->EnableNudgeMove = true;
  // Switches the selection from the scaling to the rotating frame, where Up and Right turn by plus
  // one step and Down and Left by minus one, in place of the nudge.
  editor->ChangeTypeRect();
  Key(vkUp);
  EXPECT_NEAR(line->GetDirection(), kStep, 1e-9);
  Key(vkRight, ssAlt);
  EXPECT_NEAR(line->GetDirection(), 2 * kStep, 1e-9) << "Alt does not multiply a turn";
  Key(vkDown);
  Key(vkLeft);
  EXPECT_NEAR(line->GetDirection(), 0.0, 1e-9);
  // Four turns at two entries each; the turn refused below comes after this count.
  EXPECT_EQ(View().UndoList->GetCount(), 8);
  // A locked design says so and offers nothing.
  editor->SetReadOnly(true);
  Key(vkUp);
  EXPECT_NEAR(line->GetDirection(), 0.0, 1e-9);
  EXPECT_TRUE(surface.Questions.empty());
  EXPECT_EQ(messages.Shown,
            std::vector<AnsiString>{"Warning: This design is locked. To unlock uncheck Tools | Lock Design."});
  // The rotate frame still on with nothing selected: the arrows do nothing at all.
  editor->SetReadOnly(false);
  editor->ClearSelection();
  Key(vkLeft);
  EXPECT_EQ(editor->GetDeltaX(), 0.0);
}

TEST_F(Keys, PageKeysWithCtrlChangeTheDrawingOrder) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 5, 10, 5);
  CStraight* c = Line(0, 9, 10, 9);
  editor->SelectObjects(a, zeNone, false);
  // The order goes from a, b, c to b, c, a.
  Key(vkPrior, ssCtrl);
  EXPECT_EQ(View().GetGraphObj(2), a) << "drawn last";
  Key(vkNext);
  EXPECT_EQ(View().GetGraphObj(2), a) << "without Ctrl nothing";
  EXPECT_EQ(editor->GetDeltaY(), 0.0);
  editor->SelectObjects(c, zeNone, false);
  // Unlike the letters, the page keys accept Shift along with Ctrl. The order goes from b, c, a to
  // c, b, a, which puts b at index 1.
  Key(vkNext, ssCtrl | ssShift);
  EXPECT_EQ(View().GetGraphObj(0), c) << "drawn first";
  EXPECT_EQ(View().GetGraphObj(1), b);
}

TEST_F(Keys, ClipboardKeys) {
  CStraight* a = Line(0, 0, 10, 0);
  editor->SelectObjects(a, zeNone, false);
  Key(vkInsert, ssCtrl);
  EXPECT_TRUE(clipboard.HasData);
  Key(vkInsert, ssShift);
  EXPECT_EQ(View().GetGraphObjCount(), 2);
  Key('V', ssCtrl);
  EXPECT_EQ(View().GetGraphObjCount(), 3);
  // Emptied so that HasData below can only come from Ctrl+C, not from the earlier Ctrl+Insert.
  clipboard.Clear();
  Key('c', ssCtrl);
  EXPECT_TRUE(clipboard.HasData);
  // Cutting takes one object of the three, the selected one.
  Key('X', ssCtrl);
  EXPECT_EQ(View().GetGraphObjCount(), 2);
  // The clipboard is full after the cut, so an unchanged count means the key was ignored and not
  // that there was nothing to paste.
  Key(vkInsert, ssShift | ssCtrl);
  EXPECT_EQ(View().GetGraphObjCount(), 2) << "Insert with both does nothing";
}

TEST_F(Keys, TypingATextWithItsOwnUndo) {
  CText* text = StartTyping();
  for (char c : std::string("Hello")) Type(c);
  EXPECT_EQ(text->GetText(), "Hello");
  // One undo takes the whole typed text, not the last character, and keeps it in FTextRedoBuffer
  // for the redo.
  Key('Z', ssCtrl);
  EXPECT_EQ(text->GetText(), "");
  EXPECT_EQ(editor->FTextRedoBuffer, "Hello");
  Key('z', ssCtrl | ssShift);
  EXPECT_EQ(text->GetText(), "Hello");
  // A character typed in between: nothing to redo any more.
  Key('Z', ssCtrl);
  // Typing empties the redo buffer; otherwise the redo below would bring "Hello" back.
  Type('x');
  Key('Z', ssCtrl | ssShift);
  EXPECT_EQ(text->GetText(), "x");
  // Backspace on an empty text removes nothing, and forgets the redo too.
  Type(8);
  EXPECT_EQ(text->GetText(), "");
  // Planted by hand, as the buffer is already empty here and a Backspace that left it alone would
  // go unnoticed.
  editor->FTextRedoBuffer = "old";
  Type(8);
  EXPECT_EQ(text->GetText(), "");
  EXPECT_EQ(editor->FTextRedoBuffer, "");
  // Characters outside 32..128 are not typed.
  Type(7);
  EXPECT_EQ(text->GetText(), "");
  Type('y');
  Type(13);  // the view takes the text
  EXPECT_EQ(View().GetGraphObjCount(), 1);
}

TEST_F(Keys, ATypedTextHoldsAtMost253CharactersAndEnterAddsIt) {
  CText* text = StartTyping();
  // Seven characters more than the limit; the surplus is dropped and the text stays open for
  // typing.
  for (int i = 0; i < 260; ++i) Type('a' + i % 26);
  EXPECT_EQ(text->GetText().size(), 253u);
  std::vector<CDrawingPrim*> created;
  editor->OnObjectCreate = [&](C2DEditor*, CDrawingPrim* item) { created.push_back(item); };
  // Read before Enter, because the text gets its ident only when the view takes it, and that moves
  // the counter on.
  const std::int32_t next = View().NextObjIdent;
  Type(13);
  EXPECT_EQ(editor->FNewText, nullptr);
  EXPECT_EQ(text->GetIdent(), next);
  ASSERT_EQ(View().GetGraphObjCount(), 1);
  EXPECT_EQ(View().GetGraphObj(0), text);
  EXPECT_EQ(created, std::vector<CDrawingPrim*>{text});
  // Only the adding is in the drawing's history: the 260 key presses left no entries there.
  EXPECT_EQ(UndoKinds(), (std::vector<int>{ukTransaction, ukAdded}));
  // Without a text being typed the characters go nowhere.
  Type('q');
  // The pointer is still good because the view now holds this same object.
  EXPECT_EQ(text->GetText().size(), 253u);
}

}  // namespace
