// The view's text factories: idents, cut texts, angles and mirroring.
#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "foundation/angles.h"

TEST(ViewTextFactory, StrokeAndTrueTypeTexts) {
  RegisterDrawingClasses();
  CDrawingContainer view{nullptr};
  const std::int32_t first = view.NextObjIdent;

  CText* stroke = view.AddText(true, false, T2DPoint{5, 6}, 10.0, std::string(300, 'x'),
                               &RomanStrokeFont, true);
  EXPECT_EQ(stroke->GetIdent(), first);
  EXPECT_EQ(stroke->GetText().size(), 255u);
  EXPECT_TRUE(stroke->MirroredHorizontally);
  EXPECT_FALSE(stroke->MirroredVertically);
  EXPECT_EQ(stroke->GetFont(), &RomanStrokeFont);
  EXPECT_EQ(stroke->Angle, 0.0);
  EXPECT_EQ(stroke->PositionX, 5.0);
  EXPECT_EQ(stroke->Height, 10.0);
  EXPECT_EQ(view.GetGraphObjCount(), 1);

  COutLineTTFText* tt = view.AddTTFText(false, true, T2DPoint{1, 2}, 5.08, -kPi / 2, "Tessaline",
                                        "DejaVu Sans", true);
  EXPECT_EQ(tt->GetIdent(), first + 1);
  EXPECT_NEAR(tt->Angle, 3 * kPi / 2, 1e-12);
  EXPECT_TRUE(tt->MirroredVertically);
  EXPECT_EQ(tt->GetText(), "Tessaline");
  EXPECT_EQ(view.GetGraphObjCount(), 2);

  // Without the add flag the text is a scratch item: no ident taken, not listed.
  std::unique_ptr<COutLineTTFText> scratch(
      view.AddTTFText(false, false, T2DPoint{0, 0}, 5, 0, "a", "DejaVu Sans", false));
  EXPECT_EQ(scratch->GetIdent(), -1);
  EXPECT_EQ(view.GetGraphObjCount(), 2);
  EXPECT_EQ(view.NextObjIdent, first + 2);
}

#include "drawing/group.h"
#include "drawing/outline_font.h"

// Ungrouping splits a TrueType text into one text per non-blank character, placed where each
// character stood; a one-character text becomes its outline lines. One undo step restores it.
TEST(ViewTextFactory, UngroupingSplitsTrueTypeTexts) {
  RegisterDrawingClasses();
  InitOutlineFonts();
  CDrawingContainer view{nullptr};
  view.UndoEnabled = true;
  COutLineTTFText* text =
      view.AddTTFText(false, false, T2DPoint{10, 20}, 10.0, 0.0, "AB C", "DejaVu Sans", true);
  view.UndoRecordObjAdded(text, true);
  const double advA = text->GetCharAdvance('A');
  const double advB = text->GetCharAdvance('B');
  const double advBlank = text->GetCharAdvance(' ');
  const std::string font = text->GetFontName();
  view.ClearSelection();
  view.SelectItem(text);
  view.UnGroupPersistentGroup(false);

  ASSERT_EQ(view.GetGraphObjCount(), 3);
  const char expected[] = {'A', 'B', 'C'};
  const double xs[] = {10.0, 10.0 + advA, 10.0 + advA + advB + advBlank};
  for (int i = 0; i < 3; ++i) {
    auto* one = dynamic_cast<COutLineTTFText*>(view.GetGraphObj(i));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetText(), std::string(1, expected[i]));
    EXPECT_NEAR(one->PositionX, xs[i], 1e-9);
    EXPECT_NEAR(one->PositionY, 20.0, 1e-9);
    EXPECT_EQ(one->GetFontName(), font);
  }
  EXPECT_EQ(view.ftmpGroup->GetObjCount(), 3);

  view.Undo();
  ASSERT_EQ(view.GetGraphObjCount(), 1);
  EXPECT_EQ(dynamic_cast<COutLineTTFText*>(view.GetGraphObj(0))->GetText(), "AB C");

  // One character: traced lines, the text gone.
  CDrawingContainer other{nullptr};
  other.UndoEnabled = true;
  COutLineTTFText* b = other.AddTTFText(false, false, T2DPoint{0, 0}, 10.0, 0.0, "B", "DejaVu Sans", true);
  other.UndoRecordObjAdded(b, true);
  other.ClearSelection();
  other.SelectItem(b);
  other.UnGroupPersistentGroup(false);
  ASSERT_GT(other.GetGraphObjCount(), 3);
  for (int i = 0; i < other.GetGraphObjCount(); ++i)
    EXPECT_EQ(dynamic_cast<COutLineTTFText*>(other.GetGraphObj(i)), nullptr);
  EXPECT_EQ(other.GetGroupObjCount(), 3);  // B: one outer and two inner contours
  other.Undo();
  ASSERT_EQ(other.GetGraphObjCount(), 1);
  EXPECT_EQ(other.GetGroupObjCount(), 0);
}

// Line breaks split the text into lines, not into characters of their own: each line's
// characters stand on that line's baseline, one height apart, the first line on top.
TEST(ViewTextFactory, UngroupingATextOfSeveralLinesKeepsEachCharacterOnItsLine) {
  RegisterDrawingClasses();
  InitOutlineFonts();
  CDrawingContainer view{nullptr};
  COutLineTTFText* text =
      view.AddTTFText(false, false, T2DPoint{10, 20}, 10.0, 0.0, "AB\r\nC\nD", "DejaVu Sans", true);
  const double advA = text->GetCharAdvance('A');
  view.ClearSelection();
  view.SelectItem(text);
  view.UnGroupPersistentGroup(false);

  ASSERT_EQ(view.GetGraphObjCount(), 4);
  struct Expected {
    const char* text;
    double x, y;
  } expected[] = {{"A", 10, 40}, {"B", 10 + advA, 40}, {"C", 10, 30}, {"D", 10, 20}};
  for (int i = 0; i < 4; ++i) {
    auto* one = dynamic_cast<COutLineTTFText*>(view.GetGraphObj(i));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetText(), expected[i].text);
    EXPECT_NEAR(one->PositionX, expected[i].x, 1e-9) << i;
    EXPECT_NEAR(one->PositionY, expected[i].y, 1e-9) << i;
  }
}
