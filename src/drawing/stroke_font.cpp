/*
 * Keeps the two stroke fonts in a small name table, and measures and draws strings from their
 * glyph polylines. A one-time set-up fills the table and derives the glyph extents; the table
 * lookups and the extent query run it first, while width and drawing need only data the glyph
 * tables already hold. Measuring and drawing put each character through the same test, so one
 * outside the font neither adds width nor moves the pen.
 */
#include "drawing/stroke_font.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <cctype>

namespace {

StrokeFontEntry fontTable[kStrokeFontCount];

// At most 30 characters are copied over 31 zero bytes, so the name always ends in a zero and can
// be compared as a C string.
void SetEntry(StrokeFontEntry& entry, const char* name, const StrokeFontRec* font) {
  AnsiString upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.size() > kStrokeFontNameLength) upper.resize(kStrokeFontNameLength);
  std::memset(entry.Name, 0, sizeof(entry.Name));
  std::memcpy(entry.Name, upper.data(), upper.size());
  entry.Font = font;
}

void RegisterStrokeFonts() {
  SetEntry(fontTable[0], "ROMAN (STROKE)", &RomanStrokeFont);
  SetEntry(fontTable[1], "MONO ROMAN (STROKE)", &MonoRomanStrokeFont);
}

void ComputeStrokeGlyphExtents(StrokeFontRec& font) {
  for (int code = 0; code < font.CharacterCount; ++code) {
    StrokeGlyphRec& glyph = font.Glyphs[code];
    if (glyph.StrokeCount <= 0) continue;
    // Both start at the baseline: points from y = 20 to 70 give top 70 and bottom 0, not 20.
    float top = 0.0f, bottom = 0.0f;
    for (int s = 0; s < glyph.StrokeCount; ++s) {
      const StrokePathRec& path = glyph.Strokes[s];
      for (int k = 0; k < path.PointCount; ++k) {
        top = std::max(top, path.Points[k].y);
        bottom = std::min(bottom, path.Points[k].y);
      }
    }
    glyph.Top = top;
    glyph.Bottom = bottom;
  }
}

// The flag has a constexpr constructor, so it is ready before any dynamic initialisation runs.
std::once_flag initOnce;

// Runs the start-up also for callers that come before static initialisation reaches us.
struct StartUp {
  StartUp() { InitStrokeFontTable(); }
} startUp;

const StrokeGlyphRec* GlyphOf(const StrokeFontRec* font, char c) {
  if (!IsStrokeFontChar(font, c)) return nullptr;
  return &font->Glyphs[static_cast<unsigned char>(c)];
}

}  // namespace

void InitStrokeFontTable() {
  std::call_once(initOnce, [] {
    RegisterStrokeFonts();
    ComputeStrokeGlyphExtents(RomanStrokeFont);
    ComputeStrokeGlyphExtents(MonoRomanStrokeFont);
  });
}

const StrokeFontEntry* GetStrokeFontTable() {
  InitStrokeFontTable();
  return fontTable;
}

const StrokeFontRec* FindStrokeFont(const AnsiString& name) {
  InitStrokeFontTable();
  AnsiString upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const StrokeFontEntry& entry : fontTable)
    if (upper == entry.Name) return entry.Font;
  return nullptr;
}

AnsiString GetStrokeFontName(const StrokeFontRec* font) {
  InitStrokeFontTable();
  for (const StrokeFontEntry& entry : fontTable)
    if (font != nullptr && entry.Font == font) return entry.Name;
  return AnsiString();
}

bool IsStrokeFontChar(const StrokeFontRec* font, char c) {
  if (font == nullptr) return false;
  // Codes 128 to 255 turn negative whatever the platform's sign of char: 0xE9 becomes -23 and is
  // refused. GlyphOf relies on this before it indexes the glyphs.
  const int code = static_cast<signed char>(c);
  return code >= 0 && code < font->CharacterCount;
}

double GetStrokeStringWidth(const StrokeFontRec* font, double height, const AnsiString& text) {
  double width = 0.0;
  for (char c : text)
    if (const StrokeGlyphRec* glyph = GlyphOf(font, c)) width += glyph->Advance;
  return width * height * 0.01;
}

void GetStrokeStringExtent(const StrokeFontRec* font, double height, const AnsiString& text, float& top,
                           float& bottom) {
  InitStrokeFontTable();
  top = 0.0f;
  bottom = 0.0f;
  for (char c : text)
    if (const StrokeGlyphRec* glyph = GlyphOf(font, c)) {
      top = std::max(top, glyph->Top);
      bottom = std::min(bottom, glyph->Bottom);
    }
  const float scale = static_cast<float>(height * 0.01);
  top *= scale;
  bottom *= scale;
}

void DrawStrokeString(CStrokeSink& sink, const StrokeFontRec* font, float x, float y, float height,
                      const AnsiString& text) {
  const float scale = height * 0.01f;
  std::vector<float> xy;
  // The pen runs in font units and is scaled together with the points: at height 5, after an
  // advance of 60, a point at 20 lands at x + 80 * 0.05 = x + 4.
  float penX = 0.0f;
  for (char c : text) {
    const StrokeGlyphRec* glyph = GlyphOf(font, c);
    if (glyph == nullptr) continue;
    for (int s = 0; s < glyph->StrokeCount; ++s) {
      const StrokePathRec& path = glyph->Strokes[s];
      // The buffer is refilled for the next polyline, so the sink's pointer holds only during its
      // call.
      xy.clear();
      for (int k = 0; k < path.PointCount; ++k) {
        xy.push_back(x + (penX + path.Points[k].x) * scale);
        xy.push_back(y + path.Points[k].y * scale);
      }
      sink.LineStrip(xy.data(), path.PointCount);
    }
    penX += glyph->Advance;
  }
}
