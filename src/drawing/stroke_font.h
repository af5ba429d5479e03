// The two stroke fonts: constant glyph tables of pen polylines, found by name, measured and
// drawn. Glyph coordinates are font units: the capital height is 100, the baseline y = 0; a
// text of height h uses the scale h / 100.
#pragma once

#include <cstdint>

#include "foundation/types.h"

struct StrokePoint {
  float x;
  float y;
};

// One pen-down polyline.
struct StrokePathRec {
  std::int32_t PointCount;
  const StrokePoint* Points;
};

struct StrokeGlyphRec {
  std::int32_t StrokeCount;
  const StrokePathRec* Strokes;  // null when StrokeCount is 0
  float Centre;
  float Advance;
  // Computed once at start-up from the points: top >= 0, bottom <= 0.
  float Top;
  float Bottom;
};

struct StrokeFontRec {
  const char* Name;
  std::int32_t CharacterCount;
  StrokeGlyphRec* Glyphs;
  float Top;
  float Bottom;
};

// The longest name the font table keeps.
inline constexpr std::size_t kStrokeFontNameLength = 30;

struct StrokeFontEntry {
  char Name[kStrokeFontNameLength + 1] = {};
  const StrokeFontRec* Font = nullptr;
};

// The glyph tables (generated at build time).
extern StrokeFontRec RomanStrokeFont;
extern StrokeFontRec MonoRomanStrokeFont;

// Registers both fonts and computes their glyph extents; runs once, later calls return.
void InitStrokeFontTable();
// The two entries, in table order.
const StrokeFontEntry* GetStrokeFontTable();
inline constexpr int kStrokeFontCount = 2;

// The font whose table name equals the upper-cased name, or null.
const StrokeFontRec* FindStrokeFont(const AnsiString& name);
// The table name of the font, or the empty text when it is in neither entry.
AnsiString GetStrokeFontName(const StrokeFontRec* font);
// Sum of the advances times height / 100. Characters outside the font add nothing.
double GetStrokeStringWidth(const StrokeFontRec* font, double height, const AnsiString& text);
// Largest glyph top (>= 0) and smallest glyph bottom (<= 0), times height / 100.
void GetStrokeStringExtent(const StrokeFontRec* font, double height, const AnsiString& text, float& top,
                           float& bottom);
// Whether the character has a glyph in the font: codes 128 to 255 and codes not below the
// font's character count are skipped everywhere.
bool IsStrokeFontChar(const StrokeFontRec* font, char c);

// Where stroke glyphs are drawn: the editor passes its drawing system, tests record.
class CStrokeSink {
public:
  virtual ~CStrokeSink() = default;
  // One pen-down polyline, already placed in the caller's frame.
  virtual void LineStrip(const float* xy, int pointCount) = 0;
};

// Draws the text with its baseline from (x, y) along +x, scaled by height / 100. Points are
// handed over in single precision, as the glyph tables hold them.
void DrawStrokeString(CStrokeSink& sink, const StrokeFontRec* font, float x, float y, float height,
                      const AnsiString& text);
