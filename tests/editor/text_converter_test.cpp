// Switching a text between its two kinds: what the new text takes over, which editor makes it,
// the single undo step, and views without an editor.
#include <gtest/gtest.h>

#include <typeinfo>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "editor/text_converter.h"
#include "foundation/assertion.h"
#include "support/command_fixture.h"

namespace {

class TextConverter : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterDrawingClasses();
  }
  COutLineTTFText* OutlineText(CDrawingContainer& view, const char* text) {
    COutLineTTFText* t = view.AddTTFText(false, false, T2DPoint{12.5, -4.0}, 7.0, 0.75, text, "", true);
    t->SetLineMachineTool(mttMill);
    t->SetHeight(1, 3.0);
    view.UndoRecordObjAdded(t, true);
    return t;
  }
  template <class T>
  static std::vector<T*> Texts(CDrawingContainer& view) {
    std::vector<T*> found;
    for (CGraphic* p : *view.GraphObjList)
      if (typeid(*p) == typeid(T)) found.push_back(static_cast<T*>(p));
    return found;
  }
};

}  // namespace

TEST_F(TextConverter, AnOutlineTextBecomesAStrokeTextWithItsStringPositionAndHeightOnly) {
  editor->SetMirrorX(true);
  std::vector<CDrawingPrim*> announced;
  editor->OnObjectCreate = [&](C2DEditor*, CDrawingPrim* item) { announced.push_back(item); };
  COutLineTTFText* old = OutlineText(View(), "Tessa");
  const std::int32_t oldIdent = old->GetIdent();

  CText* made = ConvertTextToStrokeText(old);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(Texts<COutLineTTFText>(View()).empty());
  ASSERT_EQ(Texts<CText>(View()), std::vector<CText*>{made});
  EXPECT_EQ(made->GetText(), "Tessa");
  EXPECT_DOUBLE_EQ(made->PositionX, 12.5);
  EXPECT_DOUBLE_EQ(made->PositionY, -4.0);
  EXPECT_DOUBLE_EQ(made->Height, 7.0);
  // Neither the rotation nor the machine: the caller gives it its machine.
  EXPECT_DOUBLE_EQ(made->Angle, 0.0);
  EXPECT_NE(made->GetLineMachineTool(), mttMill);
  EXPECT_EQ(made->GetFont(), &RomanStrokeFont);
  // Made by the editor: its mirroring, announced as a new object.
  EXPECT_TRUE(made->MirroredHorizontally);
  EXPECT_EQ(announced, std::vector<CDrawingPrim*>{made});

  // One undo gives the old text back, one redo the new one.
  View().Undo();
  EXPECT_TRUE(Texts<CText>(View()).empty());
  const std::vector<COutLineTTFText*> back = Texts<COutLineTTFText>(View());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->GetIdent(), oldIdent);
  EXPECT_EQ(back[0]->GetText(), "Tessa");
  EXPECT_EQ(back[0]->GetLineMachineTool(), mttMill);
  View().Redo();
  EXPECT_TRUE(Texts<COutLineTTFText>(View()).empty());
  EXPECT_EQ(Texts<CText>(View()).size(), 1u);
}

TEST_F(TextConverter, AStrokeTextBecomesAnUnrotatedOutlineTextInTheEditorsFont) {
  CText* old = View().AddText(false, false, T2DPoint{1, 2}, 3.5, "Note", &MonoRomanStrokeFont, true);
  old->Angle = 1.0;
  View().UndoRecordObjAdded(old, true);
  COutLineTTFText* made = ConvertTextToOutlineText(old);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(Texts<CText>(View()).empty());
  EXPECT_EQ(made->GetText(), "Note");
  EXPECT_DOUBLE_EQ(made->PositionX, 1.0);
  EXPECT_DOUBLE_EQ(made->PositionY, 2.0);
  EXPECT_DOUBLE_EQ(made->Height, 3.5);
  EXPECT_DOUBLE_EQ(made->Angle, 0.0);
  View().Undo();
  ASSERT_EQ(Texts<CText>(View()).size(), 1u);
  EXPECT_TRUE(Texts<COutLineTTFText>(View()).empty());
}

TEST_F(TextConverter, AViewWithoutAnEditorConvertsAndAFreeTextDoesNot) {
  // A batch run's design: no editor shows it, and no fatal check stops the conversion.
  ScopedThrowingAssertions noFatalChecks;
  CMachineCollectionDrawingContainer design;
  CDrawingContainer* view = design.AddContainer();
  ASSERT_EQ(view->GetEditor(), nullptr);
  COutLineTTFText* old = view->AddTTFText(true, false, T2DPoint{5, 5}, 2.0, 0.0, "Batch", "", true);
  CText* made = ConvertTextToStrokeText(old);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetText(), "Batch");
  EXPECT_FALSE(made->MirroredHorizontally);
  EXPECT_EQ(view->GetGraphObjCount(), 1);
  EXPECT_NE(ConvertTextToOutlineText(made), nullptr);

  CText free(nullptr, nullptr, -1);
  free.SetText("alone");
  EXPECT_EQ(ConvertTextToStrokeText(&free), nullptr);
  EXPECT_EQ(ConvertTextToOutlineText(&free), nullptr);
}
