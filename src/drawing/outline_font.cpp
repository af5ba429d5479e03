/*
 * Finds installed fonts by name through Fontconfig, reads their outlines with FreeType and draws
 * text from them as line strips into a sink. Opening a font copies its 256 character codes into
 * plain arrays; the line and curve drawing of a character is built from those at its first use and
 * then kept. The cache owns the fonts and the one FreeType library they share, and closes the
 * least requested font when too many are open; a closed font opens again when a look-up needs it.
 * Font state is guarded by the cache's recursive lock, which may be held while the Fontconfig or
 * default-name mutex is taken, never the other way round. InitOutlineFonts has to run before the
 * global cache can be fetched.
 */
#include "drawing/outline_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "foundation/units.h"
#include "geometry/bezier.h"

namespace {

// The cast to unsigned char matters: toupper is undefined for negative values, which bytes from
// 128 up would be where char is signed.
AnsiString Upper(AnsiString s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

AnsiString Trim(const AnsiString& s) {
  // For a string of blanks b runs up to e, the second loop does not start, and the result is
  // empty.
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The look-up key of a font name: upper case, without the mark that names from other
// systems carry.
AnsiString FontKey(const AnsiString& name) {
  // For example " Arial (TrueType)" becomes "ARIAL (TRUETYPE)" and then "ARIAL".
  // ListTrueTypeFontNames adds this mark to the names it returns, so they can be passed straight
  // back into a look-up.
  AnsiString key = Trim(Upper(name));
  for (const char* mark : {"(TRUETYPE)", "(OPENTYPE)"}) {
    const std::size_t n = std::char_traits<char>::length(mark);
    if (key.size() >= n && key.compare(key.size() - n, n, mark) == 0) key = Trim(key.substr(0, key.size() - n));
  }
  return key;
}

// Fontconfig keeps one configuration for the process; its look-ups are serialised here.
std::mutex& FontConfigMutex() {
  // Not recursive: a function that holds it must not call another one here that takes it, such as
  // FindFontFile or MatchFontFamily.
  static std::mutex m;
  return m;
}

// FcInit runs once and its result is kept, so a failed start is not tried again in this process.
// Callers hold FontConfigMutex.
bool EnsureFontConfig() {
  static const bool ok = FcInit() == FcTrue;
  return ok;
}

// An empty Path means that no font was found. Index picks the face inside a file that holds
// several and goes to FT_New_Face unchanged.
struct FontFileRef {
  AnsiString Path;
  int Index = 0;
};

// A font that states no style counts as regular. The answer merely decides between ranks 1 and 2
// in FindFontFile, so other styles can still be chosen.
bool IsRegularStyle(const AnsiString& style) {
  const AnsiString s = Upper(style);
  return s == "REGULAR" || s == "BOOK" || s == "NORMAL" || s == "ROMAN" || s == "MEDIUM" || s.empty();
}

// The installed outline font whose full name or family name is the key: a full-name match
// first, then the regular style of a family; among equals the first file by path.
FontFileRef FindFontFile(const AnsiString& name) {
  FontFileRef result;
  const AnsiString key = FontKey(name);
  if (key.empty()) return result;
  std::lock_guard<std::mutex> guard(FontConfigMutex());
  if (!EnsureFontConfig()) return result;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_STYLE, FC_FILE, FC_INDEX, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  // Lower is better: 0 for a full name, 1 for the regular style of a family, 2 for another style
  // of it. INT_MAX stands for no match.
  int bestRank = INT_MAX;
  if (fonts != nullptr) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcPattern* font = fonts->fonts[i];
      FcChar8* file = nullptr;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
      int index = 0;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      int rank = INT_MAX;
      FcChar8* value = nullptr;
      // A font can carry several names, so they are tried by index until Fontconfig has no more.
      for (int k = 0; FcPatternGetString(font, FC_FULLNAME, k, &value) == FcResultMatch; ++k)
        if (Upper(reinterpret_cast<const char*>(value)) == key) rank = 0;
      if (rank != 0) {
        for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &value) == FcResultMatch; ++k)
          if (Upper(reinterpret_cast<const char*>(value)) == key) {
            AnsiString style;
            if (FcPatternGetString(font, FC_STYLE, 0, &value) == FcResultMatch) style = reinterpret_cast<const char*>(value);
            rank = IsRegularStyle(style) ? 1 : 2;
          }
      }
      const AnsiString path = reinterpret_cast<const char*>(file);
      // Comparing paths on equal rank makes the choice independent of the order in which
      // Fontconfig lists the fonts. For two equally ranked faces of one file the first listed
      // stays.
      if (rank < bestRank || (rank == bestRank && rank != INT_MAX && path < result.Path)) {
        bestRank = rank;
        result.Path = path;
        result.Index = index;
      }
    }
    // The strings read above belong to this set, which is why the path was copied into result
    // before.
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return result;
}

}  // namespace

// Unlike FindFontFile, which needs an exact name, this asks Fontconfig for the nearest font, so a
// generic name works too. Empty when the pattern cannot be parsed or no outline font comes back.
AnsiString MatchFontFamily(const AnsiString& pattern) {
  std::lock_guard<std::mutex> guard(FontConfigMutex());
  if (!EnsureFontConfig()) return AnsiString();
  AnsiString name;
  FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (query == nullptr) return name;
  FcPatternAddBool(query, FC_OUTLINE, FcTrue);
  // Both substitutions have to be applied before FcFontMatch: they bring in the configured aliases
  // and fill in what the query leaves open.
  FcConfigSubstitute(nullptr, query, FcMatchPattern);
  FcDefaultSubstitute(query);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, query, &result);
  if (match != nullptr) {
    FcChar8* family = nullptr;
    FcBool outline = FcFalse;
    // In a match the outline request is a preference and no filter, so the font found is checked
    // again.
    FcPatternGetBool(match, FC_OUTLINE, 0, &outline);
    if (outline && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
      name = reinterpret_cast<const char*>(family);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(query);
  return name;
}

std::vector<AnsiString> ListTrueTypeFontNames() {
  std::vector<AnsiString> names;
  {
    std::lock_guard<std::mutex> guard(FontConfigMutex());
    if (!EnsureFontConfig()) return names;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    if (fonts != nullptr) {
      for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* value = nullptr;
        // The family name stands in when a font has no full name; a font with neither is left out.
        if (FcPatternGetString(fonts->fonts[i], FC_FULLNAME, 0, &value) != FcResultMatch &&
            FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &value) != FcResultMatch)
          continue;
        const AnsiString name = Trim(reinterpret_cast<const char*>(value));
        if (!name.empty()) names.push_back(name + " (TrueType)");
      }
      FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  // Sorting comes first because unique drops equal names only where they are neighbours.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

namespace {

// The family of the font the system uses for sans-serif text.
AnsiString PickDefaultFontName() { return MatchFontFamily("sans-serif"); }

std::mutex defaultNameMutex;
// Guarded by defaultNameMutex. While it is empty there is no fallback font, since FindFontFile
// finds nothing for an empty name.
AnsiString defaultTTFontName;

std::unique_ptr<COutLineTTFCache> theCache;
// Keeps the exit handler registered once, however often the cache is made and destroyed.
std::once_flag initOnce;

}  // namespace

AnsiString GetFontFilePath(const AnsiString& name) { return FindFontFile(name).Path; }

bool FontFileExists(const AnsiString& name) {
  const AnsiString path = GetFontFilePath(name);
  std::error_code error;
  // The overload with an error code is used so that an unreadable path gives false instead of an
  // exception.
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Later look-ups see the added file. A font already open with the fallback keeps it until it is
// closed and opened again, because Open is where the file is looked up.
bool AddApplicationFontFile(const AnsiString& path) {
  std::lock_guard<std::mutex> guard(FontConfigMutex());
  if (!EnsureFontConfig()) return false;
  return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
}

AnsiString GetDefaultTTFontName() {
  std::lock_guard<std::mutex> guard(defaultNameMutex);
  return defaultTTFontName;
}

void SetDefaultTTFontName(const AnsiString& name) {
  std::lock_guard<std::mutex> guard(defaultNameMutex);
  defaultTTFontName = name;
}

// ---------------------------------------------------------------- font engine

struct COutLineTTFCache::Engine {
  // Null when FreeType could not start; Open then fails without calling into it.
  FT_Library Library = nullptr;
  Engine() {
    if (FT_Init_FreeType(&Library) != 0) Library = nullptr;
  }
  ~Engine() {
    if (Library != nullptr) FT_Done_FreeType(Library);
  }
};

// Owns one FreeType face, so the early returns in Open release it. The library must outlive it.
struct TFontEngineFace {
  FT_Face Face = nullptr;
  ~TFontEngineFace() {
    if (Face != nullptr) FT_Done_Face(Face);
  }
};

// ---------------------------------------------------------------- COutLineTTFClass

COutLineTTFClass::COutLineTTFClass(COutLineTTFCache* cache, const AnsiString& name)
    : Cache(cache), Name(Upper(name)), FilePath(GetFontFilePath(Name)) {
  // A failed open is not reported from here: the object stays, with Available false, and GetFont
  // answers null for it.
  Open();
}

COutLineTTFClass::~COutLineTTFClass() { Close(); }

// Loads the font, or the default font in its place, and counts it as open. Opened and OpenCount
// change together and only after the glyphs are loaded, so a failed attempt leaves both as they
// were.
bool COutLineTTFClass::Open() {
  std::lock_guard<std::recursive_mutex> guard(Cache->Lock);
  Available = true;
  if (Opened) return true;
  // Room is made before this font counts as open, so it cannot be picked for closing itself.
  if (Cache->OpenCount >= COutLineTTFCache::kMaxOpenFonts) Cache->CloseLeastUsedFont();
  if (!Cache->FontEngine) Cache->FontEngine = std::make_unique<COutLineTTFCache::Engine>();
  FT_Library library = Cache->FontEngine->Library;
  auto face = std::make_unique<TFontEngineFace>();
  FontFileRef own = FindFontFile(Name);
  bool opened = library != nullptr && !own.Path.empty() &&
                FT_New_Face(library, own.Path.c_str(), own.Index, &face->Face) == 0;
  if (!opened) {
    face->Face = nullptr;
    // A missing font is drawn with the default font.
    const FontFileRef fallback = FindFontFile(GetDefaultTTFontName());
    opened = library != nullptr && !fallback.Path.empty() &&
             FT_New_Face(library, fallback.Path.c_str(), fallback.Index, &face->Face) == 0;
    if (!opened) {
      face->Face = nullptr;
      Available = false;
      return false;
    }
  }
  // The size is in 1/64 point: 300 points at 96 dpi give 300 * 96 / 72 = 400 pixels per em.
  // Outlines, advances and extents are all in this scale.
  if (FT_Set_Char_Size(face->Face, 0, 300 * 64, 96, 96) != 0) {
    Available = false;
    return false;
  }
  // LoadGlyphs reads the Face member, so the face is handed over before the call and dropped again
  // if it fails.
  Face = std::move(face);
  if (!LoadGlyphs()) {
    Face.reset();
    Available = false;
    return false;
  }
  Opened = true;
  ++Cache->OpenCount;
  return true;
}

// Copies outline and advance of the 256 codes out of the face, so later look-ups need no FreeType
// call. A code that is skipped keeps an empty outline, advance 0 and HasGlyph false.
bool COutLineTTFClass::LoadGlyphs() {
  FT_Face face = Face->Face;
  if (face->charmap == nullptr) {
    // Symbol fonts map their characters into the private area.
    if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0 && face->num_charmaps > 0)
      FT_Set_Charmap(face, face->charmaps[0]);
  }
  const bool symbol = face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_MS_SYMBOL;
  for (int code = 0; code < 256; ++code) {
    Outlines[code] = TGlyphOutline();
    Advances[code] = 0;
    HasGlyph[code] = false;
    // In a symbol font the code is shifted into the private area: 'A', 0x41, is looked up as
    // 0xF041. Otherwise the code itself is the character number.
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(symbol ? 0xF000 + code : code));
    // Index 0 is the font's missing-character glyph; skipping it means an absent character draws
    // nothing instead of a box.
    if (index == 0) continue;
    // Without hinting the shapes are not fitted to the pixel grid of this one size, which would
    // show when they are scaled.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    const FT_Outline& source = slot->outline;
    TGlyphOutline& outline = Outlines[code];
    outline.Points.reserve(static_cast<std::size_t>(std::max(0, static_cast<int>(source.n_points))));
    // FT_Pos is a long and can be wider than the 32 bits stored, so coordinates are limited before
    // they are narrowed.
    const FT_Pos limit = std::numeric_limits<std::int32_t>::max();
    for (int k = 0; k < source.n_points; ++k) {
      const FT_Pos x = std::clamp<FT_Pos>(source.points[k].x, -limit, limit);
      const FT_Pos y = std::clamp<FT_Pos>(source.points[k].y, -limit, limit);
      outline.Points.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
      const unsigned tag = FT_CURVE_TAG(source.tags[k]);
      // A flag of 0 marks the control point of a quadratic curve.
      outline.Flags.push_back(tag == FT_CURVE_TAG_ON ? kOutlineOnCurve : tag == FT_CURVE_TAG_CUBIC ? kOutlineCubic : 0);
    }
    // An entry is the index of the last point of its contour, not a count.
    for (int c = 0; c < source.n_contours; ++c) outline.ContourEnds.push_back(source.contours[c]);
    // The fill rule of the whole outline says which way its outer contours run.
    outline.ReverseFill = FT_Outline_Get_Orientation(const_cast<FT_Outline*>(&source)) == FT_ORIENTATION_POSTSCRIPT;
    if (!outline.IsConsistent()) {
      Outlines[code] = TGlyphOutline();
      continue;
    }
    Advances[code] = static_cast<std::int32_t>(slot->advance.x);
    HasGlyph[code] = true;
  }
  return true;
}

// Frees the face and the copied outlines but leaves the drawings GetGlyph has built, so pointers
// it handed out stay valid. A second call returns early, which keeps OpenCount from being lowered
// twice.
void COutLineTTFClass::Close() {
  std::lock_guard<std::recursive_mutex> guard(Cache->Lock);
  if (!Opened) return;
  Face.reset();
  for (int code = 0; code < 256; ++code) {
    Outlines[code] = TGlyphOutline();
    HasGlyph[code] = false;
    Advances[code] = 0;
  }
  Opened = false;
  --Cache->OpenCount;
}

// Called with the cache lock held; Open takes it again, which the recursive mutex allows.
bool COutLineTTFClass::EnsureOpened() { return Opened || Open(); }

// Gives 0 for a closed font and does not open it again, unlike the glyph look-ups.
int COutLineTTFClass::GetPixelsPerEm() {
  std::lock_guard<std::recursive_mutex> guard(Cache->Lock);
  return Opened && Face ? Face->Face->size->metrics.x_ppem : 0;
}

// False means either that the font could not be opened or that it lacks the code; GetGlyph tells
// the two apart by Opened. The output arguments are then left untouched.
bool COutLineTTFClass::GetGlyphOutline(unsigned char code, TGlyphOutline& outline, std::int32_t& advance) {
  std::lock_guard<std::recursive_mutex> guard(Cache->Lock);
  // A font closed to make room is opened again for the look-up.
  if (!EnsureOpened() || !HasGlyph[code]) return false;
  outline = Outlines[code];
  advance = Advances[code];
  return true;
}

std::int32_t COutLineTTFClass::GetStringAdvance(const AnsiString& text) {
  std::lock_guard<std::recursive_mutex> guard(Cache->Lock);
  if (!EnsureOpened()) return 0;
  std::int64_t sum = 0;
  for (char c : text) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (HasGlyph[code]) sum += Advances[code];
  }
  // Advances are in 1/64 pixel and the fraction is dropped once, after summing: two advances of
  // 100 give 200 / 64 = 3. The 64-bit sum keeps long texts from overflowing on the way.
  return static_cast<std::int32_t>(sum / 64);
}

// Returns the drawing of codes 1 to 127, built at the first request and owned by the font. Null
// for other codes, for missing characters and for those without contours, such as a space.
const CGlyphDrawing* COutLineTTFClass::GetGlyph(char c) {
  const int code = static_cast<signed char>(c);
  if (code <= 0) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(Cache->Lock);
  if (!GlyphBuilt[code]) {
    TGlyphOutline outline;
    std::int32_t advance = 0;
    if (!GetGlyphOutline(static_cast<unsigned char>(code), outline, advance)) {
      // A font that cannot be opened now may open later: build nothing yet.
      if (!Opened) return nullptr;
    } else if (outline.ContourCount() > 0) {
      auto drawing = std::make_unique<CGlyphDrawing>();
      bool first = true;
      for (int k = 0; k < outline.ContourCount(); ++k) {
        std::vector<TOutlineSegment> segments;
        // The factor 1/64 turns FreeType's units into pixels.
        TraceGlyphContour(outline, k, 1.0 / 64.0, 0.0, segments);
        for (const TOutlineSegment& s : segments) {
          TBezierCurve curve{};
          const int n = s.Spline ? 4 : 2;
          for (int i = 0; i < 4; ++i) curve.P[i] = s.P[s.Spline ? i : (i < 2 ? 0 : 1)];
          double minX, minY, maxX, maxY;
          if (n == 4) BezierBounds(curve, minX, minY, maxX, maxY);
          else {
            minX = std::min(s.P[0].x, s.P[1].x);
            maxX = std::max(s.P[0].x, s.P[1].x);
            minY = std::min(s.P[0].y, s.P[1].y);
            maxY = std::max(s.P[0].y, s.P[1].y);
          }
          // The bounds start from the first segment, not from zero; otherwise a glyph lying away
          // from the origin would have its box stretched to reach it.
          if (first) {
            drawing->MinX = minX, drawing->MinY = minY, drawing->MaxX = maxX, drawing->MaxY = maxY;
            first = false;
          } else {
            drawing->MinX = std::min(drawing->MinX, minX);
            drawing->MinY = std::min(drawing->MinY, minY);
            drawing->MaxX = std::max(drawing->MaxX, maxX);
            drawing->MaxY = std::max(drawing->MaxY, maxY);
          }
        }
        if (!segments.empty()) drawing->Contours.push_back(std::move(segments));
      }
      if (!drawing->Contours.empty()) Glyphs[code] = std::move(drawing);
    }
    // Set for characters without a drawing as well, so they are not looked up again each time.
    GlyphBuilt[code] = true;
  }
  return Glyphs[code].get();
}

void COutLineTTFClass::GetGlyphExtent(char c, double& top, double& bottom) {
  const CGlyphDrawing* drawing = GetGlyph(c);
  // A character without a drawing gets a fixed extent from 0 to 300, so callers always receive
  // usable numbers.
  if (drawing == nullptr) {
    top = 300.0;
    bottom = 0.0;
    return;
  }
  top = drawing->MaxY;
  bottom = drawing->MinY;
}

// Sends each character's contours as strips, then its advance. Coordinates are relative to the
// character, so the sink has to add up the advances. The cache lock is held while the sink is
// called.
void COutLineTTFClass::DrawText(CGlyphSink& sink, const AnsiString& text, double pixelSize) {
  std::lock_guard<std::recursive_mutex> guard(Cache->Lock);
  std::vector<double> xy;
  for (char c : text) {
    if (static_cast<signed char>(c) <= 0) continue;  // codes 128 to 255 draw nothing and do not advance
    if (const CGlyphDrawing* drawing = GetGlyph(c)) {
      for (const auto& contour : drawing->Contours) {
        xy.clear();
        for (std::size_t i = 0; i < contour.size(); ++i) {
          const TOutlineSegment& s = contour[i];
          // A contour whose pieces do not meet is drawn in separate strips.
          if (!xy.empty() && (xy[xy.size() - 2] != s.P[0].x || xy.back() != s.P[0].y)) {
            sink.LineStrip(xy.data(), static_cast<int>(xy.size() / 2));
            xy.clear();
          }
          if (xy.empty()) {
            xy.push_back(s.P[0].x);
            xy.push_back(s.P[0].y);
          }
          if (!s.Spline) {
            xy.push_back(s.P[1].x);
            xy.push_back(s.P[1].y);
            continue;
          }
          TBezierCurve curve{{s.P[0], s.P[1], s.P[2], s.P[3]}};
          // The length of the control polygon is never less than that of the curve, so it serves
          // as a cheap upper estimate. A hull of 10 with pixelSize 0.5 gives 20 pieces; a hull of
          // 100 would give 200 and is held to 64.
          const double hull = std::hypot(s.P[1].x - s.P[0].x, s.P[1].y - s.P[0].y) +
                              std::hypot(s.P[2].x - s.P[1].x, s.P[2].y - s.P[1].y) +
                              std::hypot(s.P[3].x - s.P[2].x, s.P[3].y - s.P[2].y);
          const double step = pixelSize > 0.0 ? pixelSize : 1.0;
          const int pieces = std::clamp(static_cast<int>(std::ceil(hull / step)), 1, 64);
          for (int k = 1; k <= pieces; ++k) {
            // The last point is taken exactly, not computed: the next segment is compared with it
            // for equality, and a rounding difference would break the strip.
            const T2DPoint p = k == pieces ? s.P[3] : BezierPoint(curve, static_cast<double>(k) / pieces);
            xy.push_back(p.x);
            xy.push_back(p.y);
          }
        }
        if (xy.size() >= 4) sink.LineStrip(xy.data(), static_cast<int>(xy.size() / 2));
      }
    }
    // Runs without a drawing too, so a space moves the text on.
    sink.Advance(GetStringAdvance(AnsiString(1, c)));
  }
}

// ---------------------------------------------------------------- COutLineTTFCache

COutLineTTFCache::COutLineTTFCache() : DefaultTextHeight(InchToMm(0.2)) {}

// The fonts are removed in the body because their Close locks the cache and lowers OpenCount,
// which must still exist then.
COutLineTTFCache::~COutLineTTFCache() {
  // The fonts close their faces before the engine goes, the last first.
  while (!Fonts.empty()) Fonts.pop_back();
  FontEngine.reset();
}

// The key is merely upper-cased, so "Arial" and "Arial (TrueType)" become two entries even though
// they lead to the same file.
COutLineTTFClass* COutLineTTFCache::GetFont(const AnsiString& name) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  const AnsiString key = Upper(name);
  for (auto& font : Fonts) {
    if (font->Name != key) continue;
    ++font->UseCount;
    // Also reached by a font that failed before, so a missing font is tried again at each request.
    if (!font->Opened) font->Open();
    return font->Available ? font.get() : nullptr;
  }
  // An entry is kept even if opening failed. The font sits behind a pointer, so its address holds
  // as the list grows.
  Fonts.push_back(std::make_unique<COutLineTTFClass>(this, key));
  COutLineTTFClass* font = Fonts.back().get();
  ++font->UseCount;
  return font->Available ? font : nullptr;
}

// UseCount counts GetFont calls, not characters drawn; on a tie the earlier entry is closed. The
// object stays in the list, so pointers to it remain usable.
void COutLineTTFCache::CloseLeastUsedFont() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  COutLineTTFClass* least = nullptr;
  for (auto& font : Fonts)
    if (font->Opened && (least == nullptr || font->UseCount < least->UseCount)) least = font.get();
  if (least != nullptr) least->Close();
}

int InitOutlineFonts() {
  // Made again after DestroyOutlineFonts: a program started twice in one process (its tests)
  // has its glyph cache both times.
  std::call_once(initOnce, [] { std::atexit(DestroyOutlineFonts); });
  // theCache has no lock of its own, so starting and destroying must not overlap with use from
  // other threads.
  if (theCache) return 1;
  theCache = std::make_unique<COutLineTTFCache>();
  const AnsiString name = PickDefaultFontName();
  // When the system offers no sans-serif font, a default name set earlier is kept.
  if (!name.empty()) SetDefaultTTFontName(name);
  return 1;
}

// Ends the life of the fonts and drawings handed out by the cache. Calling it again, as the exit
// handler may, does nothing.
void DestroyOutlineFonts() { theCache.reset(); }

// Null before InitOutlineFonts and after DestroyOutlineFonts.
COutLineTTFCache* GetOutlineTTFCache() { return theCache.get(); }
