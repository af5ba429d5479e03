// TrueType outline fonts and the program-wide glyph cache. Fonts are asked for by name; the
// name is looked up among the installed fonts (family or full name, the "(TrueType)" mark of
// old designs ignored) and never taken as a path. Each font is opened with the font engine at
// 300 points and 96 dpi, so one glyph unit is one pixel of that size and a text of height h
// is drawn with the scale h / 300. Each character's outline is traced into straights and
// splines once and kept.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "drawing/glyph_outline.h"
#include "foundation/types.h"

// The path of the installed font file of that name; the empty text when none has the name.
AnsiString GetFontFilePath(const AnsiString& name);
bool FontFileExists(const AnsiString& name);
// Makes a font file known to the font look-up for the rest of the run (fonts that come with
// the program, and the tests' own fonts).
bool AddApplicationFontFile(const AnsiString& path);

// The family of the installed outline font that fontconfig picks for a pattern such as
// "Courier New,monospace" (its aliases and substitutes included); empty when there is none.
AnsiString MatchFontFamily(const AnsiString& pattern);

// The installed TrueType fonts (fontconfig's font format "TrueType") under the names the font
// look-up finds them by: each face's full name (its family when it has none) followed by the
// mark " (TrueType)", sorted, each once.
std::vector<AnsiString> ListTrueTypeFontNames();

// The font that stands in for a font whose file is missing.
AnsiString GetDefaultTTFontName();
void SetDefaultTTFontName(const AnsiString& name);

// The traced drawing of one character, in glyph units: its contours in outline order.
struct CGlyphDrawing {
  std::vector<std::vector<TOutlineSegment>> Contours;
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
};

// Where glyph drawings are drawn: the editor passes its drawing system, tests record.
class CGlyphSink {
public:
  virtual ~CGlyphSink() = default;
  // One polyline of a contour, in glyph units relative to the pen position.
  virtual void LineStrip(const double* xy, int pointCount) = 0;
  // Moves the pen right along the baseline.
  virtual void Advance(double dx) = 0;
};

class COutLineTTFCache;
struct TFontEngineFace;

class COutLineTTFClass {
public:
  COutLineTTFClass(COutLineTTFCache* cache, const AnsiString& name);
  virtual ~COutLineTTFClass();
  COutLineTTFClass(const COutLineTTFClass&) = delete;
  COutLineTTFClass& operator=(const COutLineTTFClass&) = delete;

  // Opens the font (its own file, else the default font's); returns whether it is available.
  bool Open();
  void Close();
  // The drawing of codes 1 to 127, built on first use; null for other codes and for glyphs
  // without contours.
  const CGlyphDrawing* GetGlyph(char c);
  // Top and bottom of the character's drawing in glyph units; 300 and 0 without a drawing.
  void GetGlyphExtent(char c, double& top, double& bottom);
  // A copy of the outline and the advance (1/64 glyph unit) of a character code; false when
  // the font has no glyph for it.
  bool GetGlyphOutline(unsigned char code, TGlyphOutline& outline, std::int32_t& advance);
  // The sum of the advances of the characters that have a glyph, in whole glyph units.
  std::int32_t GetStringAdvance(const AnsiString& text);
  // Draws the characters 1 to 127 from their drawings, moving the pen by each one's advance;
  // splines are cut into pieces of about one pixel (pixelSize in glyph units).
  void DrawText(CGlyphSink& sink, const AnsiString& text, double pixelSize);

  std::int32_t GetUseCount() const { return UseCount; }
  bool IsOpened() const { return Opened; }
  bool IsAvailable() const { return Available; }
  const AnsiString& GetName() const { return Name; }
  const AnsiString& GetFilePath() const { return FilePath; }
  // The pixels per em of the open size (400 for 300 points at 96 dpi); 0 when closed.
  int GetPixelsPerEm();

private:
  friend class COutLineTTFCache;
  bool LoadGlyphs();
  bool EnsureOpened();

  COutLineTTFCache* Cache;
  std::int32_t UseCount = 0;
  bool Opened = false;
  bool Available = false;
  AnsiString Name;
  AnsiString FilePath;
  std::unique_ptr<TFontEngineFace> Face;
  // The loaded glyphs of codes 0 to 255 while the font is open.
  std::array<TGlyphOutline, 256> Outlines;
  std::array<std::int32_t, 256> Advances{};
  std::array<bool, 256> HasGlyph{};
  // Built drawings survive a close.
  std::array<std::unique_ptr<CGlyphDrawing>, 256> Glyphs;
  std::array<bool, 256> GlyphBuilt{};
};

class COutLineTTFCache {
public:
  static constexpr int kMaxOpenFonts = 30;

  COutLineTTFCache();
  virtual ~COutLineTTFCache();
  COutLineTTFCache(const COutLineTTFCache&) = delete;
  COutLineTTFCache& operator=(const COutLineTTFCache&) = delete;

  // The available font of that name (any case), or null. Each call counts as a use.
  COutLineTTFClass* GetFont(const AnsiString& name);
  // Closes the opened font with the smallest use count (the first in list order among equals).
  void CloseLeastUsedFont();

  int GetOpenCount() const { return OpenCount; }
  // The height of new texts (0.2 inch at first; the numeric panel's typed heights, the
  // preference "Text height").
  double GetDefaultTextHeight() const { return DefaultTextHeight; }
  void SetDefaultTextHeight(double height) { DefaultTextHeight = height; }
  int GetFontCount() const { return static_cast<int>(Fonts.size()); }
  COutLineTTFClass* GetFontAt(int index) { return Fonts[static_cast<std::size_t>(index)].get(); }

  // Guards the font list, the fonts' engine objects and glyph building; a thread may take it
  // again inside (opening a font closes another).
  std::recursive_mutex& Mutex() { return Lock; }

private:
  friend class COutLineTTFClass;
  struct Engine;

  std::recursive_mutex Lock;
  int OpenCount = 0;
  double DefaultTextHeight;
  std::vector<std::unique_ptr<COutLineTTFClass>> Fonts;
  std::unique_ptr<Engine> FontEngine;
};

// The program's glyph cache: created when there is none (later calls do nothing), destroyed by
// DestroyOutlineFonts or at exit.
int InitOutlineFonts();
void DestroyOutlineFonts();
// Null before InitOutlineFonts and after DestroyOutlineFonts.
COutLineTTFCache* GetOutlineTTFCache();
