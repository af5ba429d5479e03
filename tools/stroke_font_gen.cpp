// Writes the constant glyph tables of the two stroke fonts as C++ source, taking the
// coordinates from the Roman and Mono Roman stroke fonts of the installed GLUT library.
// The advances and centres that our fonts define differently from that source (the blank,
// the centres of the Mono cell and a few rounded centres) are set here, and the build fails
// when the library's glyphs do not match the rows our texts rely on.
//
// Usage: stroke_font_gen <output.cpp>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

// The layout of the font data the library exports.
struct GlutVertex {
  float X, Y;
};
struct GlutStrip {
  int Number;
  const GlutVertex* Vertices;
};
struct GlutChar {
  float Right;
  int Number;
  const GlutStrip* Strips;
};
struct GlutFont {
  const char* Name;
  int Quantity;
  float Height;
  const GlutChar** Characters;
};

extern "C" GlutFont fgStrokeRoman;
extern "C" GlutFont fgStrokeMonoRoman;

namespace {

struct Glyph {
  std::vector<std::vector<GlutVertex>> Strokes;
  float Centre = 0.0f;
  float Advance = 0.0f;
};

int failures = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "stroke_font_gen: %s\n", what.c_str());
    ++failures;
  }
}

bool Near(double a, double b) { return std::fabs(a - b) < 0.0005; }

std::vector<Glyph> ReadFont(const GlutFont& font, bool mono) {
  Check(font.Quantity == 128, "the font does not have 128 characters");
  std::vector<Glyph> glyphs(128);
  for (int code = 0; code < 128 && code < font.Quantity; ++code) {
    const GlutChar* c = font.Characters[code];
    Glyph& g = glyphs[code];
    if (code < 32 || c == nullptr) continue;  // control codes draw nothing and take no room
    float minX = 1e30f, maxX = -1e30f;
    for (int s = 0; s < c->Number; ++s) {
      std::vector<GlutVertex> stroke(c->Strips[s].Vertices, c->Strips[s].Vertices + c->Strips[s].Number);
      for (const GlutVertex& v : stroke) {
        minX = std::min(minX, v.X);
        maxX = std::max(maxX, v.X);
      }
      g.Strokes.push_back(std::move(stroke));
    }
    g.Advance = c->Right;
    g.Centre = g.Strokes.empty() ? 0.0f : (minX + maxX) / 2.0f;
    if (mono) g.Centre = 52.381f;
  }
  // The blank is half a Mono cell in both fonts.
  glyphs[32].Centre = 52.381f;
  glyphs[32].Advance = 52.381f;
  return glyphs;
}

void CheckTotals(const std::vector<Glyph>& glyphs, const char* name) {
  int strokes = 0, points = 0;
  for (const Glyph& g : glyphs) {
    strokes += static_cast<int>(g.Strokes.size());
    for (const auto& s : g.Strokes) points += static_cast<int>(s.size());
  }
  Check(strokes == 188 && points == 1086, std::string(name) + ": expected 188 strokes with 1086 points");
  const Glyph& del = glyphs[127];
  int delPoints = 0;
  float lo = 0, hi = 0;
  for (const auto& s : del.Strokes)
    for (const GlutVertex& v : s) {
      ++delPoints;
      lo = std::min(lo, v.Y);
      hi = std::max(hi, v.Y);
    }
  Check(del.Strokes.size() == 2 && delPoints == 19 && Near(lo, -33.3333) && Near(hi, 100),
        std::string(name) + ": code 127 differs");
}

void CheckCapitalA(const Glyph& a, const double (&expected)[3][4], const char* name) {
  bool ok = a.Strokes.size() == 3;
  for (int s = 0; ok && s < 3; ++s) {
    ok = a.Strokes[s].size() == 2 && Near(a.Strokes[s][0].X, expected[s][0]) &&
         Near(a.Strokes[s][0].Y, expected[s][1]) && Near(a.Strokes[s][1].X, expected[s][2]) &&
         Near(a.Strokes[s][1].Y, expected[s][3]);
  }
  Check(ok, std::string(name) + ": capital A differs");
}

void CheckRoman(std::vector<Glyph>& glyphs) {
  CheckTotals(glyphs, "Roman");
  const double a[3][4] = {{40.5952, 100, 2.5, 0}, {40.5952, 100, 78.6905, 0}, {16.7857, 33.3333, 64.4048, 33.3333}};
  CheckCapitalA(glyphs[65], a, "Roman");
  struct Row {
    int code;
    std::size_t strokes;
    float centre;
    float advance;
  };
  const Row rows[] = {{65, 3, 40.5952f, 80.4905f}, {48, 1, 38.3133f, 77.0667f}, {97, 2, 35.2514f, 66.6029f},
                      {109, 3, 61.981f, 123.962f}, {73, 1, 10.86f, 21.3f},      {108, 1, 10.02f, 19.34f}};
  for (const Row& row : rows) {
    Glyph& g = glyphs[row.code];
    Check(g.Strokes.size() == row.strokes && Near(g.Advance, row.advance) && std::fabs(g.Centre - row.centre) < 0.001,
          "Roman: glyph " + std::to_string(row.code) + " differs");
    // Where the computed middle is off in the last digit, our value holds.
    g.Centre = row.centre;
    g.Advance = row.advance;
  }
  Check(glyphs[48].Strokes[0].size() == 17, "Roman: the digit zero is not one path of 17 points");
  for (int code = 33; code < 128; ++code)
    Check(glyphs[code].Advance <= glyphs[109].Advance, "Roman: the small m is not the widest glyph");
}

void CheckMono(std::vector<Glyph>& glyphs) {
  CheckTotals(glyphs, "Mono Roman");
  const double a[3][4] = {{52.3809, 100, 14.2857, 0}, {52.3809, 100, 90.4762, 0}, {28.5714, 33.3333, 76.1905, 33.3333}};
  CheckCapitalA(glyphs[65], a, "Mono Roman");
  for (int code = 33; code < 128; ++code) {
    Check(Near(glyphs[code].Advance, 104.762), "Mono Roman: glyph " + std::to_string(code) + " is not one cell wide");
    glyphs[code].Advance = 104.762f;
  }
}

// A float literal that reads back as the same float.
std::string Literal(float v) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(v));
  std::string s = text;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s + "f";
}

void WriteFont(std::FILE* out, const std::vector<Glyph>& glyphs, const char* prefix) {
  std::fprintf(out, "const StrokePoint k%sPoints[] = {\n", prefix);
  for (const Glyph& g : glyphs)
    for (const auto& s : g.Strokes)
      for (const GlutVertex& v : s) std::fprintf(out, "    {%s, %s},\n", Literal(v.X).c_str(), Literal(v.Y).c_str());
  std::fprintf(out, "};\n\nconst StrokePathRec k%sPaths[] = {\n", prefix);
  int point = 0;
  for (const Glyph& g : glyphs)
    for (const auto& s : g.Strokes) {
      std::fprintf(out, "    {%d, k%sPoints + %d},\n", static_cast<int>(s.size()), prefix, point);
      point += static_cast<int>(s.size());
    }
  std::fprintf(out, "};\n\nStrokeGlyphRec k%sGlyphs[128] = {\n", prefix);
  int path = 0;
  for (std::size_t code = 0; code < glyphs.size(); ++code) {
    const Glyph& g = glyphs[code];
    if (g.Strokes.empty())
      std::fprintf(out, "    {0, nullptr, %s, %s, 0.0f, 0.0f},  // %zu\n", Literal(g.Centre).c_str(),
                   Literal(g.Advance).c_str(), code);
    else
      std::fprintf(out, "    {%d, k%sPaths + %d, %s, %s, 0.0f, 0.0f},  // %zu\n",
                   static_cast<int>(g.Strokes.size()), prefix, path, Literal(g.Centre).c_str(),
                   Literal(g.Advance).c_str(), code);
    path += static_cast<int>(g.Strokes.size());
  }
  std::fprintf(out, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stroke_font_gen <output.cpp>\n");
    return 2;
  }
  std::vector<Glyph> roman = ReadFont(fgStrokeRoman, false);
  std::vector<Glyph> mono = ReadFont(fgStrokeMonoRoman, true);
  CheckRoman(roman);
  CheckMono(mono);
  if (failures != 0) return 1;

  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Generated by tools/stroke_font_gen from the installed GLUT stroke fonts. Do not edit.\n");
  std::fprintf(out, "#include \"drawing/stroke_font.h\"\n\nnamespace {\n\n");
  WriteFont(out, roman, "Roman");
  WriteFont(out, mono, "MonoRoman");
  std::fprintf(out, "}  // namespace\n\n");
  std::fprintf(out, "StrokeFontRec RomanStrokeFont = {\"Roman\", 128, kRomanGlyphs, 119.048f, -33.3333f};\n");
  std::fprintf(out, "StrokeFontRec MonoRomanStrokeFont = {\"Roman\", 128, kMonoRomanGlyphs, 119.048f, -33.3333f};\n");
  const bool ok = std::fclose(out) == 0;
  return ok ? 0 : 1;
}
