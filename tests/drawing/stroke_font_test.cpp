// The stroke fonts: the table names, look-ups, widths and extents our texts are measured with,
// and the glyph rows the tables must keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/stroke_font.h"

namespace {

// Copies the strips it receives as flat lists x0, y0, x1, y1 and so on, which is why the end of
// the range is two floats per point. The copy keeps the values whatever happens to the buffer
// after the call.
struct RecordingSink : CStrokeSink {
  void LineStrip(const float* xy, int pointCount) override {
    Strips.emplace_back(xy, xy + 2 * pointCount);
  }
  std::vector<std::vector<float>> Strips;
};

}  // namespace

TEST(StrokeFont, TableNamesAndLookUp) {
  const StrokeFontEntry* table = GetStrokeFontTable();
  EXPECT_STREQ(table[0].Name, "ROMAN (STROKE)");
  EXPECT_EQ(table[0].Font, &RomanStrokeFont);
  EXPECT_STREQ(table[1].Name, "MONO ROMAN (STROKE)");
  EXPECT_EQ(table[1].Font, &MonoRomanStrokeFont);

  // The look-up ignores case but needs the whole name; a first word or a trailing space gives
  // null.
  EXPECT_EQ(FindStrokeFont("roman (stroke)"), &RomanStrokeFont);
  EXPECT_EQ(FindStrokeFont("Mono Roman (Stroke)"), &MonoRomanStrokeFont);
  EXPECT_EQ(FindStrokeFont(""), nullptr);
  EXPECT_EQ(FindStrokeFont("ROMAN"), nullptr);  // the first word alone is no name
  EXPECT_EQ(FindStrokeFont("ROMAN (STROKE) "), nullptr);

  EXPECT_EQ(GetStrokeFontName(&RomanStrokeFont), "ROMAN (STROKE)");
  EXPECT_EQ(GetStrokeFontName(&MonoRomanStrokeFont), "MONO ROMAN (STROKE)");
  // A copy with the same contents has no table name, since the name is found by the record's
  // address and not by what the record holds.
  StrokeFontRec other = RomanStrokeFont;
  EXPECT_EQ(GetStrokeFontName(&other), "");
  EXPECT_EQ(GetStrokeFontName(nullptr), "");
  // Both records carry the same inner name; finding goes by the table name.
  EXPECT_STREQ(RomanStrokeFont.Name, "Roman");
  EXPECT_STREQ(MonoRomanStrokeFont.Name, "Roman");
}

TEST(StrokeFont, Widths) {
  struct Case {
    const StrokeFontRec* font;
    double height;
    std::string text;
    double width;
  };
  // A width is the sum of the advances times height / 100: two Roman A at height 10 give 2 *
  // 80.4905 * 0.1 = 16.0981. The literals break after an escape because A is itself a hex digit
  // and would otherwise be read as part of the code.
  const Case cases[] = {
      {&RomanStrokeFont, 10, "AA", 16.0981},
      {&MonoRomanStrokeFont, 10, "AA", 20.9524},
      {&RomanStrokeFont, 100, " ", 52.381},
      {&MonoRomanStrokeFont, 100, " ", 52.381},
      {&RomanStrokeFont, 100, "m", 123.962},
      {&RomanStrokeFont, 100, "Il0a", 21.3 + 19.34 + 77.0667 + 66.6029},
      {&RomanStrokeFont, 0, "AA", 0.0},
      {&RomanStrokeFont, 10, "", 0.0},
      // Control characters take no room; codes above 127 are skipped.
      {&RomanStrokeFont, 10, "A\x01\x1f" "A", 16.0981},
      {&RomanStrokeFont, 10, "A\x80\xff\xe9" "A", 16.0981},
      {nullptr, 10, "AA", 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(GetStrokeStringWidth(c.font, c.height, c.text), c.width, 1e-4) << c.text;
}

TEST(StrokeFont, Extents) {
  struct Case {
    std::string text;
    float top;
    float bottom;
  };
  // The top is the highest and the bottom the lowest over the text, and both start from the
  // baseline: a hyphen still has bottom 0 and an underscore top 0. Codes above 127 add nothing.
  const Case cases[] = {
      {"a", 66.6667f, 0.0f},  {"g", 66.6667f, -33.3333f}, {"-", 42.857f, 0.0f},
      {"", 0.0f, 0.0f},       {"a-", 66.6667f, 0.0f},     {"\xe7g\x80", 66.6667f, -33.3333f},
      {"_", 0.0f, -33.3333f}, {"\x01", 0.0f, 0.0f},
  };
  for (const StrokeFontRec* font : {&RomanStrokeFont, &MonoRomanStrokeFont})
    for (const Case& c : cases) {
      // The starting values match none of the expected results, so a call that left them alone for
      // an empty text would fail.
      float top = -1, bottom = 1;
      GetStrokeStringExtent(font, 100, c.text, top, bottom);
      EXPECT_NEAR(top, c.top, 1e-3) << c.text;
      EXPECT_NEAR(bottom, c.bottom, 1e-3) << c.text;
    }
  float top = -1, bottom = 1;
  // Extents scale with height / 100 as widths do: 66.6667 becomes 6.66667 at height 10.
  GetStrokeStringExtent(&RomanStrokeFont, 10, "g", top, bottom);
  EXPECT_NEAR(top, 6.66667f, 1e-4);
  EXPECT_NEAR(bottom, -3.33333f, 1e-4);
}

TEST(StrokeFont, TellingRows) {
  struct Row {
    const StrokeFontRec* font;
    int code;
    int strokes;
    float centre;
    float advance;
  };
  // The centre is a value of its own and not half the advance: Roman A has 40.5952 against an
  // advance of 80.4905, and for a space the two are equal. In the mono font the space is half as
  // wide as the drawn characters listed here.
  const Row rows[] = {
      {&RomanStrokeFont, 65, 3, 40.5952f, 80.4905f},     {&RomanStrokeFont, 48, 1, 38.3133f, 77.0667f},
      {&RomanStrokeFont, 97, 2, 35.2514f, 66.6029f},     {&RomanStrokeFont, 109, 3, 61.981f, 123.962f},
      {&RomanStrokeFont, 73, 1, 10.86f, 21.3f},          {&RomanStrokeFont, 108, 1, 10.02f, 19.34f},
      {&RomanStrokeFont, 32, 0, 52.381f, 52.381f},       {&MonoRomanStrokeFont, 32, 0, 52.381f, 52.381f},
      {&MonoRomanStrokeFont, 33, 2, 52.381f, 104.762f},  {&MonoRomanStrokeFont, 65, 3, 52.381f, 104.762f},
      {&MonoRomanStrokeFont, 127, 2, 52.381f, 104.762f}, {&RomanStrokeFont, 10, 0, 0.0f, 0.0f},
  };
  // The glyph rows are read directly below, so the test makes this call itself and does not depend
  // on another test having run first.
  InitStrokeFontTable();
  for (const Row& r : rows) {
    const StrokeGlyphRec& g = r.font->Glyphs[r.code];
    EXPECT_EQ(g.StrokeCount, r.strokes) << r.code;
    EXPECT_FLOAT_EQ(g.Centre, r.centre) << r.code;
    EXPECT_FLOAT_EQ(g.Advance, r.advance) << r.code;
  }
  const StrokeGlyphRec& zero = RomanStrokeFont.Glyphs['0'];
  EXPECT_EQ(zero.Strokes[0].PointCount, 17);

  // Rows hold x0, y0, x1, y1 of a stroke: the two legs from the apex, then the bar. The mono A is
  // the Roman one moved right by 11.7857, for example 2.5 to 14.2857, with the heights unchanged.
  const float romanA[3][4] = {{40.5952f, 100, 2.5f, 0}, {40.5952f, 100, 78.6905f, 0}, {16.7857f, 33.3333f, 64.4048f, 33.3333f}};
  const float monoA[3][4] = {{52.3809f, 100, 14.2857f, 0}, {52.3809f, 100, 90.4762f, 0}, {28.5714f, 33.3333f, 76.1905f, 33.3333f}};
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(RomanStrokeFont.Glyphs['A'].Strokes[s].Points[k].x, romanA[s][2 * k], 1e-4);
      EXPECT_NEAR(RomanStrokeFont.Glyphs['A'].Strokes[s].Points[k].y, romanA[s][2 * k + 1], 1e-4);
      EXPECT_NEAR(MonoRomanStrokeFont.Glyphs['A'].Strokes[s].Points[k].x, monoA[s][2 * k], 1e-4);
      EXPECT_NEAR(MonoRomanStrokeFont.Glyphs['A'].Strokes[s].Points[k].y, monoA[s][2 * k + 1], 1e-4);
    }

  for (const StrokeFontRec* font : {&RomanStrokeFont, &MonoRomanStrokeFont}) {
    EXPECT_EQ(font->CharacterCount, 128);
    // Totals over all 128 codes catch a lost or doubled stroke in glyphs that have no row above.
    // Both fonts must reach the same sums.
    int strokes = 0, points = 0;
    for (int code = 0; code < 128; ++code) {
      strokes += font->Glyphs[code].StrokeCount;
      for (int s = 0; s < font->Glyphs[code].StrokeCount; ++s) points += font->Glyphs[code].Strokes[s].PointCount;
      if (code < 32) {
        EXPECT_EQ(font->Glyphs[code].StrokeCount, 0);
        EXPECT_EQ(font->Glyphs[code].Advance, 0.0f);
      }
    }
    EXPECT_EQ(strokes, 188);
    EXPECT_EQ(points, 1086);
    EXPECT_NEAR(font->Glyphs[127].Top, 100.0f, 1e-3);
    EXPECT_NEAR(font->Glyphs[127].Bottom, -33.333f, 1e-3);
  }
}

TEST(StrokeFont, DrawingPlacesStrokesAlongTheBaseline) {
  RecordingSink sink;
  // The text starts at x = 5 with its baseline at y = 1 and height 10, so glyph units are
  // multiplied by 0.1. The first point of A, (40.5952, 100), lands at (9.05952, 11).
  DrawStrokeString(sink, &RomanStrokeFont, 5.0f, 1.0f, 10.0f, "A\xe9\x01-A");
  // A, hyphen and A again: the skipped and control characters move nothing.
  const int hyphenStrokes = RomanStrokeFont.Glyphs['-'].StrokeCount;
  // One strip is expected per stroke, so the second A begins at index 3 plus the strokes of the
  // hyphen.
  ASSERT_EQ(sink.Strips.size(), static_cast<std::size_t>(3 + hyphenStrokes + 3));
  EXPECT_NEAR(sink.Strips[0][0], 5.0f + 4.05952f, 1e-4);
  EXPECT_NEAR(sink.Strips[0][1], 1.0f + 10.0f, 1e-4);
  // The pen has moved by the advances of A and the hyphen alone; any room given to the two codes
  // between them would shift this point.
  const float secondA = 5.0f + (80.4905f + RomanStrokeFont.Glyphs['-'].Advance) * 0.1f + 4.05952f;
  EXPECT_NEAR(sink.Strips[3 + hyphenStrokes][0], secondA, 1e-4);
}
