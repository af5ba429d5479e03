// The TrueType glyph cache: font look-up by name, the default font standing in for missing
// ones, the limit of open fonts, the size the fonts are opened at, glyph drawings, and text
// widths checked against the advances fontTools reads from the same font file.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "drawing/outline_font.h"
#include "drawing/text_objects.h"
#include "support/test_view.h"

namespace {

// Restores the default font name a test changes.
struct DefaultFontGuard {
  AnsiString Saved = GetDefaultTTFontName();
  ~DefaultFontGuard() { SetDefaultTTFontName(Saved); }
};

std::string RunPython(const std::string& script, const std::string& args) {
  const std::string command = "/usr/bin/python3 " + std::string(TESS_SOURCE_DIR) + "/tests/drawing/" + script + " " + args;
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    if (pclose(pipe) != 0) output.clear();
  }
  return output;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(OutlineFonts, NamesAreLookedUpAmongTheInstalledFonts) {
  EXPECT_NE(GetFontFilePath("DejaVu Sans").find("DejaVuSans.ttf"), std::string::npos);
  // Any case, the full name of a style, and the mark of old designs.
  EXPECT_EQ(GetFontFilePath("dejavu sans"), GetFontFilePath("DejaVu Sans"));
  EXPECT_NE(GetFontFilePath("DejaVu Sans Bold").find("DejaVuSans-Bold.ttf"), std::string::npos);
  EXPECT_EQ(GetFontFilePath("Liberation Serif (TrueType)"), GetFontFilePath("Liberation Serif"));
  EXPECT_TRUE(FontFileExists("Liberation Mono"));
  // A name is never taken as a path.
  EXPECT_EQ(GetFontFilePath(GetFontFilePath("DejaVu Sans")), "");
  EXPECT_EQ(GetFontFilePath("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), "");
  EXPECT_EQ(GetFontFilePath("No Such Font Family"), "");
  EXPECT_EQ(GetFontFilePath(""), "");
  EXPECT_FALSE(FontFileExists("No Such Font Family"));
}

TEST(OutlineFonts, TheDefaultFontIsAnInstalledOutlineFont) {
  InitOutlineFonts();
  ASSERT_NE(GetOutlineTTFCache(), nullptr);
  EXPECT_TRUE(FontFileExists(GetDefaultTTFontName())) << GetDefaultTTFontName();
  EXPECT_NEAR(GetOutlineTTFCache()->GetDefaultTextHeight(), 5.08, 1e-12);
  EXPECT_EQ(InitOutlineFonts(), 1);  // later calls change nothing
}

// Names from other systems reach an installed family through fontconfig's substitutes: the
// metric twin of "Courier New" that the bootstrap installs, else a monospace family.
TEST(OutlineFonts, FamiliesOfOtherSystemsMatchTheirInstalledSubstitutes) {
  EXPECT_EQ(MatchFontFamily("Courier New,monospace"), "Liberation Mono");
  EXPECT_EQ(MatchFontFamily("Arial"), "Liberation Sans");
  EXPECT_TRUE(FontFileExists(MatchFontFamily("monospace")));
}

TEST(OutlineFonts, FontsOpenAtThreeHundredPointsAndNinetySixDpi) {
  COutLineTTFCache cache;
  COutLineTTFClass* font = cache.GetFont("DejaVu Sans");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetPixelsPerEm(), 400);
  EXPECT_EQ(font->GetName(), "DEJAVU SANS");
  // The same font whatever the case; each request is a use.
  EXPECT_EQ(cache.GetFont("dejavu sans"), font);
  EXPECT_EQ(font->GetUseCount(), 2);
  EXPECT_EQ(cache.GetFontCount(), 1);
  EXPECT_EQ(cache.GetOpenCount(), 1);
}

TEST(OutlineFonts, AtMostThirtyFontsAreOpenAndTheLeastUsedClosesFirst) {
  DefaultFontGuard guard;
  SetDefaultTTFontName("DejaVu Sans");
  COutLineTTFCache cache;
  // Names without a file open the default font's file, each as a font of its own.
  for (int i = 0; i < 30; ++i) ASSERT_NE(cache.GetFont("Missing " + std::to_string(i)), nullptr);
  for (int i = 0; i < 30; ++i)
    if (i != 3 && i != 7) cache.GetFont("Missing " + std::to_string(i));
  EXPECT_EQ(cache.GetOpenCount(), 30);
  ASSERT_NE(cache.GetFont("Missing 30"), nullptr);
  EXPECT_EQ(cache.GetOpenCount(), 30);
  EXPECT_FALSE(cache.GetFontAt(3)->IsOpened());  // least used, first in list order
  EXPECT_TRUE(cache.GetFontAt(7)->IsOpened());
  // A closed font keeps its glyph drawings and opens again when asked for.
  const CGlyphDrawing* before = cache.GetFontAt(7)->GetGlyph('A');
  ASSERT_NE(before, nullptr);
  cache.CloseLeastUsedFont();
  EXPECT_FALSE(cache.GetFontAt(7)->IsOpened());
  EXPECT_EQ(cache.GetFontAt(7)->GetGlyph('A'), before);
  EXPECT_NE(cache.GetFont("Missing 3"), nullptr);
  EXPECT_TRUE(cache.GetFontAt(3)->IsOpened());
  EXPECT_EQ(cache.GetOpenCount(), 30);
  EXPECT_NE(cache.GetFontAt(3)->GetGlyph('B'), nullptr);
}

TEST(OutlineFonts, AFontThatWasUnavailableGetsItsGlyphsOnceItOpens) {
  DefaultFontGuard guard;
  SetDefaultTTFontName("No Such Default");
  COutLineTTFCache cache;
  EXPECT_EQ(cache.GetFont("Not Installed"), nullptr);
  EXPECT_EQ(cache.GetFontCount(), 1);  // kept, and tried again each time
  EXPECT_FALSE(cache.GetFontAt(0)->IsAvailable());
  EXPECT_EQ(cache.GetFontAt(0)->GetGlyph('A'), nullptr);

  SetDefaultTTFontName("Liberation Sans");
  COutLineTTFClass* font = cache.GetFont("Not Installed");
  ASSERT_NE(font, nullptr);
  const CGlyphDrawing* a = font->GetGlyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->Contours.empty());
}

TEST(OutlineFonts, GlyphDrawingsAndExtents) {
  COutLineTTFCache cache;
  COutLineTTFClass* font = cache.GetFont("DejaVu Sans");
  ASSERT_NE(font, nullptr);
  const CGlyphDrawing* o = font->GetGlyph('O');
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Contours.size(), 2u);
  // Each contour is closed: its pieces follow one another round to the start.
  for (const auto& contour : o->Contours) {
    const TOutlineSegment& last = contour.back();
    const T2DPoint end = last.Spline ? last.P[3] : last.P[1];
    EXPECT_NEAR(end.x, contour.front().P[0].x, 1e-9);
    EXPECT_NEAR(end.y, contour.front().P[0].y, 1e-9);
  }
  double top = 0, bottom = 0;
  font->GetGlyphExtent('g', top, bottom);
  EXPECT_LT(bottom, -50.0);  // a descender
  EXPECT_GT(top, 150.0);
  font->GetGlyphExtent(' ', top, bottom);  // no drawing
  EXPECT_EQ(top, 300.0);
  EXPECT_EQ(bottom, 0.0);
  EXPECT_EQ(font->GetGlyph('\0'), nullptr);
  EXPECT_EQ(font->GetGlyph('\xe9'), nullptr);
  // Codes above 127 count in the advance of a string although they are never drawn.
  EXPECT_GT(font->GetStringAdvance("\xe9"), 0);
}

TEST(OutlineFonts, DrawingSkipsHighCodesWithoutAdvancing) {
  struct Sink : CGlyphSink {
    void LineStrip(const double*, int count) override { Points += count; ++Strips; }
    void Advance(double dx) override { Pen += dx; }
    int Strips = 0, Points = 0;
    double Pen = 0;
  };
  COutLineTTFCache cache;
  COutLineTTFClass* font = cache.GetFont("DejaVu Sans");
  ASSERT_NE(font, nullptr);
  Sink sink;
  font->DrawText(sink, "O\xe9O", 1.0);
  EXPECT_EQ(sink.Strips, 4);
  EXPECT_EQ(sink.Pen, 2.0 * font->GetStringAdvance("O"));
}

TEST(OutlineFonts, TextWidthsAgreeWithFontToolsAdvances) {
  InitOutlineFonts();
  struct Case {
    const char* font;
    const char* text;
    double height;
  };
  const Case cases[] = {
      {"DejaVu Sans", "Tessaline 123", 10.0},
      {"Liberation Serif", "Wavy AVATAR text", 5.08},
      {"Liberation Mono", "mono", 300.0},
  };
  for (const Case& c : cases) {
    TestView view;
    COutLineTTFText text(&view, c.font, 1);
    ASSERT_EQ(text.GetFontName(), c.font);
    text.Height = c.height;
    text.SetText(c.text);
    const std::string out = RunPython("font_advances.py", Quote(GetFontFilePath(c.font)) + " " + Quote(c.text));
    int upem = 0, sum = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d", &upem, &sum), 2) << out;
    // 300 points at 96 dpi are 400 pixels to the em; the text's scale is height / 300.
    const double expected = sum * 400.0 / upem * c.height / 300.0;
    const double unit = c.height / 300.0;
    EXPECT_NEAR(text.GetTextWidth(), expected, (std::strlen(c.text) + 1) * unit) << c.font;
  }
}

namespace {

struct CountingSink : CGlyphSink {
  void LineStrip(const double*, int count) override { Points += count; ++Strips; }
  void Advance(double dx) override { Pen += dx; }
  int Strips = 0, Points = 0;
  double Pen = 0;
};

}  // namespace

// Several threads ask one cache for more fonts than may be open at once, so fonts are closed
// under one thread while another measures with them, and opened again; every answer must be
// what a single thread gets.
TEST(OutlineFonts, ThreadsShareTheCacheBeyondTheOpenFontLimit) {
  DefaultFontGuard guard;
  SetDefaultTTFontName("DejaVu Sans");
  const AnsiString sample = "Wavy AVATAR 123";
  std::int32_t advance = 0;
  std::array<std::size_t, 26> contours{};
  CountingSink drawn;
  {
    COutLineTTFCache reference;
    COutLineTTFClass* font = reference.GetFont("DejaVu Sans");
    ASSERT_NE(font, nullptr);
    advance = font->GetStringAdvance(sample);
    for (int c = 0; c < 26; ++c) contours[c] = font->GetGlyph(static_cast<char>('A' + c))->Contours.size();
    font->DrawText(drawn, sample, 2.0);
  }
  constexpr int kNames = COutLineTTFCache::kMaxOpenFonts + 4;
  COutLineTTFCache cache;
  std::atomic<int> wrong{0};
  auto worker = [&](int shift) {
    for (int i = 0; i < kNames; ++i) {
      // Names without a file open the default font's file, each as a font of its own.
      COutLineTTFClass* font = cache.GetFont("Missing " + std::to_string((i * 7 + shift) % kNames));
      if (font == nullptr) {
        ++wrong;
        continue;
      }
      if (font->GetStringAdvance(sample) != advance) ++wrong;
      const int c = (i + shift) % 26;
      const CGlyphDrawing* glyph = font->GetGlyph(static_cast<char>('A' + c));
      if (glyph == nullptr || glyph->Contours.size() != contours[c]) ++wrong;
      TGlyphOutline outline;
      std::int32_t glyphAdvance = 0;
      if (!font->GetGlyphOutline('g', outline, glyphAdvance) || outline.ContourCount() != 2) ++wrong;
      if (i % 8 == shift) {
        CountingSink sink;
        font->DrawText(sink, sample, 2.0);
        if (sink.Strips != drawn.Strips || sink.Points != drawn.Points || sink.Pen != drawn.Pen) ++wrong;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < 4; ++t) threads.emplace_back(worker, t);
  worker(0);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  std::lock_guard<std::recursive_mutex> lock(cache.Mutex());
  EXPECT_EQ(cache.GetFontCount(), kNames);
  EXPECT_EQ(cache.GetOpenCount(), COutLineTTFCache::kMaxOpenFonts);
}

// Texts of several fonts measured at once through the program's cache.
TEST(OutlineFonts, TextWidthsFromSeveralThreadsAtOnce) {
  InitOutlineFonts();
  const char* fonts[] = {"DejaVu Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans Bold"};
  TestView view;
  std::vector<std::unique_ptr<COutLineTTFText>> texts;
  std::vector<double> widths;
  for (const char* name : fonts) {
    texts.push_back(std::make_unique<COutLineTTFText>(&view, name, 1));
    texts.back()->Height = 7.5;
    texts.back()->SetText("Tessaline gives 42 parts");
    widths.push_back(texts.back()->GetTextWidth());
    ASSERT_GT(widths.back(), 0.0) << name;
  }
  std::atomic<int> wrong{0};
  auto measure = [&](std::size_t own) {
    for (int round = 0; round < 20; ++round) {
      COutLineTTFText& text = *texts[own];
      if (text.GetTextWidth() != widths[own]) ++wrong;
      double top = 0, bottom = 0;
      text.GetCharExtent('g', top, bottom);
      if (!(bottom < 0.0 && top > 0.0)) ++wrong;
      // The others' fonts too, through the cache, without touching their text objects.
      COutLineTTFClass* other = GetOutlineTTFCache()->GetFont(fonts[(own + round) % std::size(fonts)]);
      if (other == nullptr || other->GetGlyph('Q') == nullptr) ++wrong;
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < texts.size(); ++t) threads.emplace_back(measure, t);
  measure(0);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}
