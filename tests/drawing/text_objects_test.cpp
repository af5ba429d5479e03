// Text objects: defaults of the two kinds, their records against hand-written bytes, line
// splitting, folding a scale into the height, mirroring, bounds and the glyph-list rule.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "drawing/drawing_classes.h"
#include "drawing/outline_font.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "support/item_records.h"
#include "support/test_view.h"

namespace {

// The CGraphic record (ident, position, centre offset, width, colour, reversed byte) and the
// current machine record (marker 1008) of an item.
ByteBuilder& ItemHeader(ByteBuilder& b, std::int32_t ident) {
  // The CGraphic fields are written first and the machine record after them; the returned builder
  // lets a test chain the text's own fields straight on.
  return MachineRecord(GraphicHeader(b, ident));
}

}  // namespace

TEST(TextObjects, NewTextsOfBothKinds) {
  InitOutlineFonts();
  TestView view;
  CText stroke(&view, nullptr, 3);
  EXPECT_EQ(stroke.GetTypeName(), "Stroke Text");
  EXPECT_EQ(stroke.Height, 5.0);
  EXPECT_EQ(stroke.GetFont(), &RomanStrokeFont);
  EXPECT_FALSE(stroke.ResetRotationOnApply);
  EXPECT_TRUE(stroke.GetLines().empty());
  CText mono(&view, &MonoRomanStrokeFont, 4);
  EXPECT_EQ(mono.GetFont(), &MonoRomanStrokeFont);

  COutLineTTFText outline(&view, "DejaVu Serif", 5);
  EXPECT_EQ(outline.GetTypeName(), "True Type Text");
  EXPECT_NEAR(outline.Height, 5.08, 1e-12);
  EXPECT_EQ(outline.GetFontName(), "DejaVu Serif");
  EXPECT_EQ(outline.DrawAttributes.Colour, 0u);
  EXPECT_EQ(outline.DrawAttributes.LineStyle, 1);
  // No glyph list exists yet: the list number is 0, its pixel size DBL_MAX, and RebuildMark is
  // already set to ask for the first build.
  EXPECT_EQ(outline.DisplayList, 0u);
  EXPECT_EQ(outline.ListPixelSize, DBL_MAX);
  EXPECT_TRUE(outline.RebuildMark);
  EXPECT_FALSE(outline.ContentChanged);
  double x = 0, y = 0;
  // Neither text has been given any characters, so the two answers differ by kind alone; x and y
  // only fill the parameters.
  EXPECT_TRUE(outline.IsClosed(x, y));
  EXPECT_FALSE(stroke.IsClosed(x, y));

  // A font that is not installed gives way to the default font.
  COutLineTTFText missing(&view, "Arial (TrueType)", 6);
  EXPECT_EQ(missing.GetFontName(), GetDefaultTTFontName());
  EXPECT_NE(missing.GetTTFont(), nullptr);
  // Setting a name the cache cannot open keeps the former font.
  const AnsiString defaultName = GetDefaultTTFontName();
  // The default is made unusable too. Otherwise the fallback would give the default font, which
  // this text already holds, and keeping the former font could not be told from falling back.
  SetDefaultTTFontName("No Such Default");
  missing.SetFontName("Not Installed Either");
  // Restored before the check, since the default name is shared state that other tests compare
  // against.
  SetDefaultTTFontName(defaultName);
  EXPECT_EQ(missing.GetFontName(), defaultName);
  missing.SetFontName("Liberation Mono");
  EXPECT_EQ(missing.GetFontName(), "Liberation Mono");
}

TEST(TextObjects, StrokeTextRecordMatchesHandWrittenBytes) {
  RegisterDrawingClasses();
  ByteBuilder b;
  b.Component("CText");
  // After the header come the angle, height, text, horizontal and vertical mirror flags and the
  // font name, in that order.
  ItemHeader(b, 7).F64(0.5).F64(12.5).Short("Hi").U8(1).U8(0).Short("MONO ROMAN (STROKE)");
  TestView view;
  std::int64_t used = 0;
  auto item = LoadItem<CAbstractText>(b.Bytes, view, &used);
  // The load must consume the whole record: a byte too few or too many would put a following item
  // out of step.
  EXPECT_EQ(used, static_cast<std::int64_t>(b.Bytes.size()));
  auto* text = dynamic_cast<CText*>(item.get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetIdent(), 7);
  EXPECT_EQ(text->PositionX, 1.5);
  EXPECT_EQ(text->Angle, 0.5);
  EXPECT_EQ(text->Height, 12.5);
  EXPECT_EQ(text->GetText(), "Hi");
  EXPECT_TRUE(text->MirroredHorizontally);
  EXPECT_FALSE(text->MirroredVertically);
  EXPECT_EQ(text->GetFont(), &MonoRomanStrokeFont);
  EXPECT_FALSE(text->ResetRotationOnApply);
  EXPECT_EQ(text->GetLines().size(), 1u);
  // Saving must give back the same bytes, so a field read and written in different orders shows
  // here even if the values above look right.
  EXPECT_EQ(SaveItem(*text), b.Bytes);
}

TEST(TextObjects, TrueTypeTextRecordMatchesHandWrittenBytes) {
  RegisterDrawingClasses();
  InitOutlineFonts();
  ByteBuilder b;
  b.Component("COutLineTTFText");
  // The mirror flags are the reverse of those in the stroke record, so the pair of tests would
  // catch the two being swapped.
  ItemHeader(b, 9).F64(-1.25).F64(5.08).Short("A\r\nB").U8(0).U8(1).Short("Liberation Sans");
  TestView view;
  auto item = LoadItem<CAbstractText>(b.Bytes, view);
  auto* text = dynamic_cast<COutLineTTFText*>(item.get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetFontName(), "Liberation Sans");
  // The CR LF pair is one break, giving two lines and not three; the text itself keeps both
  // characters, as the byte comparison below needs.
  EXPECT_EQ(text->GetLines().size(), 2u);
  EXPECT_TRUE(text->MirroredVertically);
  EXPECT_EQ(SaveItem(*text), b.Bytes);
}

TEST(TextObjects, UnknownFontNamesInRecordsGetUsableFonts) {
  RegisterDrawingClasses();
  InitOutlineFonts();
  TestView view;
  ByteBuilder stroke;
  ItemHeader(stroke.Component("CText"), 7).F64(0).F64(10).Short("A").U8(0).U8(0).Short("GOTHIC (STROKE)");
  auto text = LoadItem<CAbstractText>(stroke.Bytes, view);
  EXPECT_EQ(static_cast<CText*>(text.get())->GetFont(), &RomanStrokeFont);
  // The width of an A at height 10 shows that the substitute font's glyphs are really in use,
  // beyond the pointer being set.
  EXPECT_NEAR(text->GetTextWidth(), 8.04905, 1e-5);

  ByteBuilder outline;
  ItemHeader(outline.Component("COutLineTTFText"), 7).F64(0).F64(10).Short("A").U8(0).U8(0).Short("C:\\Windows\\Fonts\\x.ttf");
  auto ttf = LoadItem<CAbstractText>(outline.Bytes, view);
  EXPECT_EQ(static_cast<COutLineTTFText*>(ttf.get())->GetFontName(), GetDefaultTTFontName());
  EXPECT_GT(ttf->GetTextWidth(), 0.0);
}

TEST(TextObjects, DamagedRecordsAreRefused) {
  RegisterDrawingClasses();
  ByteBuilder b;
  ItemHeader(b.Component("CText"), 7).F64(0).F64(10).U8(40).Text("short");  // claims 40 characters
  TestView view;
  // Five characters follow a count of 40, so the read runs out of data; it must end in an
  // exception and not in a half-filled item.
  EXPECT_THROW(LoadItem<CAbstractText>(b.Bytes, view), EReadError);
}

TEST(TextObjects, LinesAndValidity) {
  TestView view;
  CText text(&view, nullptr, 1);
  struct Case {
    const char* text;
    std::vector<AnsiString> lines;
    bool valid;
  };
  // A single space is refused while two are accepted, and a break at the end adds an empty last
  // line.
  const Case cases[] = {
      {"", {}, false},
      {" ", {" "}, false},
      {"  ", {"  "}, true},
      {"A", {"A"}, true},
      {"AB", {"AB"}, true},
      {"A\r\nB", {"A", "B"}, true},
      {"A\nB\rC", {"A", "B", "C"}, true},
      {"A\r\n", {"A", ""}, true},
  };
  for (const Case& c : cases) {
    // One object takes all the texts in turn, so lines left over from the previous case would
    // show.
    text.SetText(c.text);
    EXPECT_EQ(text.GetLines(), c.lines) << c.text;
    EXPECT_EQ(text.IsValid(), c.valid) << c.text;
  }
  text.SetText(std::string(300, 'x'));
  // Longer text is cut to 255 characters, the most that the record's one-byte count can express.
  EXPECT_EQ(text.GetText().size(), 255u);
  EXPECT_EQ(text.GetPropertyText(12, ";"), "255");
  EXPECT_EQ(text.GetPropertyText(13, ";"), "ROMAN (STROKE)");
  EXPECT_EQ(text.GetPropertyText(3, ";"), "");
}

TEST(TextObjects, ScalingFoldsIntoTheHeightAndNegativeFactorsMirror) {
  struct Case {
    double sx, sy;
    double height;
    bool mirroredH, mirroredV;
    double angle;
  };
  // The height follows the size of sx unless that is 1, and then sy: (2, 3) turns 10 into 20, (1,
  // 3) into 30. Each negative factor mirrors its axis and flips the angle's sign, so two of them
  // leave 0.5 as it was.
  const Case cases[] = {
      {2, 3, 20, false, false, 0.5},  {1, 3, 30, false, false, 0.5},   {-1, 1, 10, true, false, -0.5},
      {1, -1, 10, false, true, -0.5}, {-2, -2, 20, true, true, 0.5},   {0.5, 1, 5, false, false, 0.5},
  };
  TestView view;
  for (const Case& c : cases) {
    CText text(&view, nullptr, 1);
    text.Height = 10;
    text.Angle = 0.5;
    text.ScaleX = c.sx;
    text.ScaleY = c.sy;
    text.ApplyTransform();
    EXPECT_DOUBLE_EQ(text.Height, c.height) << c.sx << " " << c.sy;
    EXPECT_EQ(text.MirroredHorizontally, c.mirroredH);
    EXPECT_EQ(text.MirroredVertically, c.mirroredV);
    EXPECT_DOUBLE_EQ(text.Angle, c.angle);
    // The factors return to 1 once folded in, so applying again does not scale the height twice.
    EXPECT_EQ(text.ScaleX, 1.0);
    EXPECT_EQ(text.ScaleY, 1.0);
  }
}

TEST(TextObjects, MirroringAndTurningMapLocalPoints) {
  TestView view;
  CText text(&view, nullptr, 1);
  text.PositionX = 10;
  text.PositionY = 20;
  text.Angle = M_PI / 2;
  double x = 0, y = 0;
  // The quarter turn takes (3, 1) to (-1, 3), and the position (10, 20) moves that to (9, 23).
  text.TransformPoint(x, y, 3, 1);
  EXPECT_NEAR(x, 9, 1e-12);
  EXPECT_NEAR(y, 23, 1e-12);
  text.MirroredHorizontally = true;
  // Mirroring comes before the turn: (3, 1) becomes (-3, 1), turns to (-1, -3) and lands on (9,
  // 17).
  text.TransformPoint(x, y, 3, 1);
  EXPECT_NEAR(x, 9, 1e-12);
  EXPECT_NEAR(y, 17, 1e-12);
  double u = 0, v = 0;
  text.InverseTransformPoint(u, v, x, y);
  EXPECT_NEAR(u, 3, 1e-12);
  EXPECT_NEAR(v, 1, 1e-12);
  // This mapping mirrors and shifts but leaves out the turn: 10 - 3 = 7 and 20 + 1 = 21, hence the
  // exact comparisons.
  text.LocalToWorld(x, y, 3, 1);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 21);
  text.WorldToLocal(u, v, 7, 21);
  EXPECT_EQ(u, 3);
  EXPECT_EQ(v, 1);
}

TEST(TextObjects, StrokeTextBounds) {
  TestView view;
  CText text(&view, nullptr, 1);
  text.Height = 10;
  text.SetText("abc");
  const double w = GetStrokeStringWidth(&RomanStrokeFont, 10, "abc");
  double x0, y0, x1, y1;
  text.GetLocalBounds(x0, y0, x1, y1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(y0, 0);
  EXPECT_DOUBLE_EQ(x1, w);
  EXPECT_EQ(y1, 10);
  text.MirroredHorizontally = true;
  text.GetLocalBounds(x0, y0, x1, y1);
  // The mirrored box lies left of the origin, from -w to 0, with its lower bound still first.
  EXPECT_DOUBLE_EQ(x0, -w);
  EXPECT_EQ(x1, 0);

  text.MirroredHorizontally = false;
  text.PositionX = 1;
  text.SetText("g");
  // Unlike the local box, which spans 0 to the height, these bounds follow the drawn strokes: a g
  // of height 10 reaches a third of it below the baseline and two thirds above.
  text.GetBounds(x0, y0, x1, y1);
  EXPECT_NEAR(y0, -3.33333, 1e-4);
  EXPECT_NEAR(y1, 6.66667, 1e-4);
  EXPECT_NEAR(x0, 1, 1e-12);
  text.SetText("_");
  text.GetBounds(x0, y0, x1, y1);
  EXPECT_NEAR(y1, 10, 1e-12);  // nothing above the baseline: the top is the height

  text.SetText("ab");
  text.UpdateCentre();
  EXPECT_DOUBLE_EQ(text.CentreOffsetX, text.GetTextWidth() / 2);
  // The vertical centre is half the height of 10, whatever the letters' own extents.
  EXPECT_DOUBLE_EQ(text.CentreOffsetY, 5);
}

TEST(TextObjects, TrueTypeTextBounds) {
  InitOutlineFonts();
  TestView view;
  COutLineTTFText text(&view, "DejaVu Sans", 1);
  text.Height = 6;
  text.SetText("ab\r\ncd\r\nef");
  double x0, y0, x1, y1;
  text.GetBounds(x0, y0, x1, y1);
  EXPECT_EQ(y0, 0);
  EXPECT_DOUBLE_EQ(y1, 18);  // three lines, although drawn on one
  text.SetText("g");
  text.GetBounds(x0, y0, x1, y1);
  // The g hangs below the baseline; the limits are loose because the exact depth belongs to the
  // font.
  EXPECT_LT(y0, -0.5);
  EXPECT_GT(x1, 0.0);
}

TEST(TextObjects, GlyphListIsRebuiltWhenTheZoomMovesByMoreThanThree) {
  TestView view;
  COutLineTTFText text(&view, "DejaVu Sans", 1);
  EXPECT_TRUE(text.PrepareDisplayList(0.1, false));
  text.DisplayListBuilt(5);
  EXPECT_FALSE(text.PrepareDisplayList(0.1, false));
  EXPECT_FALSE(text.PrepareDisplayList(0.05, false));  // zoom in by 2
  // The ratio is taken from 0.1, the size the list was built for. Had the refused call at 0.05
  // become the reference, this step would be only 2 and no rebuild would follow.
  EXPECT_TRUE(text.PrepareDisplayList(0.025, false));  // by 4
  text.DisplayListBuilt(5);
  // From 0.025 to 1.0 is a factor of 40, far past the limit, yet picking does not ask for a
  // rebuild.
  EXPECT_FALSE(text.PrepareDisplayList(1.0, true));  // picking reuses the list
  text.ContentChanged = true;
  // The pixel size equals that of the last build, so only the changed content can ask for this
  // one.
  EXPECT_TRUE(text.PrepareDisplayList(0.025, false));
  text.DisplayListBuilt(5);
  text.Angle = 0.3;
  text.ApplyTransform();
  EXPECT_TRUE(text.RebuildMark);
  text.ReleaseGLResources(nullptr);
  // Releasing returns the list number to 0, the value a new text starts with.
  EXPECT_EQ(text.DisplayList, 0u);
}
