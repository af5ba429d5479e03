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
