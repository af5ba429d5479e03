// The panel's fonts as glyph display lists made from FreeType: bitmap glyphs for the 2D font,
// outline glyphs (filled and extruded, or as lines) for the 3D font. Each glyph's list moves
// the raster position or the matrix on by the glyph's advance, so a string is one call of its
// characters' lists.
#include <GL/gl.h>
#include <GL/glu.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <vector>

#include "drawing/outline_font.h"
#include "editor/ui/opengl_panel.h"

namespace {

// A face at the font's name, or the default TrueType font when the name is not installed.
class TFace {
public:
  // Each failure leaves face_ null, so callers need only test Get(); the destructor releases just
  // what was opened.
  explicit TFace(const AnsiString& name) {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    AnsiString path = GetFontFilePath(name);
    if (path.empty()) path = GetFontFilePath(GetDefaultTTFontName());
    // Index 0 takes the first face in the file.
    if (path.empty() || FT_New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  // The face goes first, because it belongs to the library instance.
  ~TFace() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  // A copy would release the same face and library twice.
  TFace(const TFace&) = delete;
  TFace& operator=(const TFace&) = delete;
  FT_Face Get() const { return face_; }

private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The contours of a glyph flattened into polygons, in em units.
struct TFlatOutline {
  std::vector<std::vector<std::array<double, 2>>> Contours;
  // Em units per font unit, 1 / units_per_EM when set by Create3DFont.
  double Scale = 1.0;
  double Deviation = 0.01;
};

// Appends a curve to the contour; p holds order + 1 control points, order 2 being quadratic and 3
// cubic. The start point p[0] is already the contour's last point, so k begins at 1. The deviation
// must be above zero, as it is a divisor.
void AddCurvePoints(std::vector<std::array<double, 2>>& c, const std::array<double, 2>* p, int order, double deviation) {
  // Enough pieces for the chord to stay within the deviation.
  double hull = 0.0;
  for (int i = 0; i < order; ++i) hull += std::hypot(p[i + 1][0] - p[i][0], p[i + 1][1] - p[i][1]);
  // A control polygon 0.5 em long with a deviation of 0.005 gives sqrt(0.5 / 0.04) * 2 = 7.07, so
  // 8 pieces. The clamp gives a zero-length curve one piece and caps a long one at 64.
  const int pieces = std::clamp(static_cast<int>(std::ceil(std::sqrt(hull / (8.0 * deviation)) * 2.0)), 1, 64);
  for (int k = 1; k <= pieces; ++k) {
    const double t = static_cast<double>(k) / pieces, u = 1.0 - t;
    double x, y;
    if (order == 2) {
      x = u * u * p[0][0] + 2 * u * t * p[1][0] + t * t * p[2][0];
      y = u * u * p[0][1] + 2 * u * t * p[1][1] + t * t * p[2][1];
    } else {
      x = u * u * u * p[0][0] + 3 * u * u * t * p[1][0] + 3 * u * t * t * p[2][0] + t * t * t * p[3][0];
      y = u * u * u * p[0][1] + 3 * u * u * t * p[1][1] + 3 * u * t * t * p[2][1] + t * t * t * p[3][1];
    }
    c.push_back({x, y});
  }
}

// FreeType calls this at the start of each contour, so the other callbacks can rely on
// Contours.back() and on its having a point. Returning 0 lets the decomposition go on.
int MoveTo(const FT_Vector* to, void* user) {
  auto* out = static_cast<TFlatOutline*>(user);
  out->Contours.emplace_back();
  out->Contours.back().push_back({to->x * out->Scale, to->y * out->Scale});
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* out = static_cast<TFlatOutline*>(user);
  out->Contours.back().push_back({to->x * out->Scale, to->y * out->Scale});
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* out = static_cast<TFlatOutline*>(user);
  auto& c = out->Contours.back();
  // The points are copied before AddCurvePoints grows the contour, since a reference to c.back()
  // would dangle once the vector reallocates.
  const std::array<double, 2> p[3] = {c.back(), {control->x * out->Scale, control->y * out->Scale},
                                      {to->x * out->Scale, to->y * out->Scale}};
  AddCurvePoints(c, p, 2, out->Deviation);
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* out = static_cast<TFlatOutline*>(user);
  auto& c = out->Contours.back();
  const std::array<double, 2> p[4] = {c.back(), {c1->x * out->Scale, c1->y * out->Scale},
                                      {c2->x * out->Scale, c2->y * out->Scale}, {to->x * out->Scale, to->y * out->Scale}};
  AddCurvePoints(c, p, 3, out->Deviation);
  return 0;
}

// The tessellator's vertices live until the face is drawn.
struct TTessData {
  // Each vertex has its own allocation, because the tessellator keeps the pointers while this
  // vector may still grow.
  std::vector<std::unique_ptr<std::array<GLdouble, 3>>> Extra;
  GLdouble Z = 0.0;
};

void GLAPIENTRY TessBegin(GLenum type) { glBegin(type); }
void GLAPIENTRY TessEnd() { glEnd(); }
// The data is the pointer passed last to gluTessVertex, or the one TessCombine handed out.
void GLAPIENTRY TessVertex(void* data) {
  const auto* v = static_cast<const GLdouble*>(data);
  glVertex3d(v[0], v[1], v[2]);
}
// Called where contours cross or points merge and a new vertex is needed. Only the position is
// used, so the neighbouring vertices and their weights are ignored.
void GLAPIENTRY TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
  auto* data = static_cast<TTessData*>(user);
  data->Extra.push_back(std::make_unique<std::array<GLdouble, 3>>(std::array<GLdouble, 3>{coords[0], coords[1], coords[2]}));
  *out = data->Extra.back()->data();
}

// Fills the contours at depth z, with the normal towards +z for the front and -z for the back. It
// runs between glNewList and glEndList, so the callbacks' vertices are recorded in the glyph's
// list. Without a tessellator the face is left out.
void FillFace(const TFlatOutline& outline, double z, bool front) {
  GLUtesselator* tess = gluNewTess();
  if (tess == nullptr) return;
  TTessData data;
  data.Z = z;
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(TessBegin));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(TessEnd));
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(TessVertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(TessCombine));
  // Holes run against the outer contour, so their winding sums to zero and they stay open, while
  // overlapping parts that run the same way stay filled.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  glNormal3d(0.0, 0.0, front ? 1.0 : -1.0);
  std::vector<std::array<GLdouble, 3>> points;
  for (const auto& contour : outline.Contours) points.reserve(points.size() + contour.size());
  for (const auto& contour : outline.Contours)
    for (const auto& p : contour) points.push_back({p[0], p[1], z});
  // All points are stored by now: the tessellator keeps their addresses until gluTessEndPolygon,
  // so the vector must not grow from here on.
  gluTessBeginPolygon(tess, &data);
  std::size_t at = 0;
  for (const auto& contour : outline.Contours) {
    gluTessBeginContour(tess);
    for (std::size_t i = 0; i < contour.size(); ++i, ++at) gluTessVertex(tess, points[at].data(), points[at].data());
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
}

}  // namespace

// Compiles one list per character code from first on. Returns null if the count is not positive,
// the context cannot be made current, no face opens or no lists are free. The result does not
// delete its lists when destroyed; that takes DeleteFont.
std::unique_ptr<OpenGLFont2D> COpenGLPanel::Create2DFont(const TPanelFont& font, int first, int count) {
  if (count <= 0 || !SetCurrentContext()) return nullptr;
  TFace face(font.Name);
  if (face.Get() == nullptr) return nullptr;
  // The lists form one unbroken range, which lets the drawing methods reach a glyph by adding its
  // code to a base.
  const GLuint base = glGenLists(count);
  if (base == 0) return nullptr;
  // The sign of the height is dropped, so -9 asks for 9 pixels, and 0 becomes 1. A width of 0
  // means the same as the height.
  FT_Set_Pixel_Sizes(face.Get(), 0, static_cast<FT_UInt>(std::max(1, std::abs(font.Height))));
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // The rows below are packed without padding; at an alignment of 4 a one-byte row would be read
  // as four. glBitmap reads its data while the list is compiled, so the setting matters here and
  // is put back after the loop.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int i = 0; i < count; ++i) {
    const int code = first + i;
    glNewList(base + static_cast<GLuint>(i), GL_COMPILE);
    // Codes above 255 wrap, 256 becoming 0. A negative code or a failed load leaves an empty list,
    // which draws nothing and does not advance.
    if (code >= 0 && FT_Load_Char(face.Get(), static_cast<FT_ULong>(code & 0xFF), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
      const FT_GlyphSlot g = face.Get()->glyph;
      const FT_Bitmap& bm = g->bitmap;
      // One bit per pixel, rounded up to whole bytes: a width of 10 takes 2.
      const int rowBytes = (static_cast<int>(bm.width) + 7) / 8;
      // Rows from the bottom up, as the raster takes them.
      std::vector<GLubyte> bits(static_cast<std::size_t>(rowBytes) * bm.rows);
      // FreeType's first row is the top one; of three rows, row 0 lands at index 2.
      for (unsigned r = 0; r < bm.rows; ++r)
        for (int b = 0; b < rowBytes; ++b)
          bits[(bm.rows - 1 - r) * static_cast<std::size_t>(rowBytes) + static_cast<std::size_t>(b)] =
              bm.buffer[r * static_cast<unsigned>(std::abs(bm.pitch)) + static_cast<unsigned>(b)];
      // The origin puts the baseline in place: 9 rows with a top of 7 leave 2 rows below it. The
      // advance is in 64ths of a pixel, so 384 moves by 6. A space has no bits but still advances.
      glBitmap(static_cast<GLsizei>(bm.width), static_cast<GLsizei>(bm.rows), static_cast<GLfloat>(-g->bitmap_left),
               static_cast<GLfloat>(static_cast<int>(bm.rows) - g->bitmap_top), static_cast<GLfloat>(g->advance.x / 64.0),
               0.0f, bits.empty() ? nullptr : bits.data());
    }
    glEndList();
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  auto result = std::make_unique<OpenGLFont2D>();
  result->FirstGlyph = first;
  result->GlyphCount = count;
  result->ListBase = base;
  return result;
}

// Works like Create2DFont, but records geometry and keeps each glyph's metrics for Get3DTextSize.
// Format 0 draws contours as lines and ignores the extrusion; other values fill them. A glyph that
// fails to load keeps zero metrics and an empty list.
std::unique_ptr<OpenGLFont3D> COpenGLPanel::Create3DFont(const TPanelFont& font, int first, int format, float extrusion,
                                                         float deviation, int count) {
  if (count <= 0 || !SetCurrentContext()) return nullptr;
  TFace face(font.Name);
  if (face.Get() == nullptr) return nullptr;
  const GLuint base = glGenLists(count);
  if (base == 0) return nullptr;
  auto result = std::make_unique<OpenGLFont3D>();
  result->FirstGlyph = first;
  result->GlyphCount = count;
  result->ListBase = base;
  result->Extrusion = extrusion;
  result->Metrics.resize(static_cast<std::size_t>(count));
  // Faces without scalable outlines report no em size; the fallback avoids a division by zero.
  const double em = face.Get()->units_per_EM > 0 ? face.Get()->units_per_EM : 2048;
  FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  for (int i = 0; i < count; ++i) {
    const int code = first + i;
    glNewList(base + static_cast<GLuint>(i), GL_COMPILE);
    // Unscaled loading gives outline, metrics and advance in font units, so all are divided by the
    // em: an advance of 1024 in a 2048 em becomes 0.5.
    if (code >= 0 && FT_Load_Char(face.Get(), static_cast<FT_ULong>(code & 0xFF), FT_LOAD_NO_SCALE) == 0) {
      const FT_GlyphSlot g = face.Get()->glyph;
      TFlatOutline outline;
      outline.Scale = 1.0 / em;
      // Zero, the panel's default, selects 0.005 em.
      outline.Deviation = deviation > 0.0f ? deviation : 0.005;
      FT_Outline_Decompose(&g->outline, &funcs, &outline);
      TGlyphMetricsFloat& m = result->Metrics[static_cast<std::size_t>(i)];
      m.BlackBoxX = static_cast<float>(g->metrics.width / em);
      m.BlackBoxY = static_cast<float>(g->metrics.height / em);
      m.OriginX = static_cast<float>(g->metrics.horiBearingX / em);
      m.OriginY = static_cast<float>(g->metrics.horiBearingY / em);
      m.CellIncX = static_cast<float>(g->advance.x / em);
      m.CellIncY = 0.0f;
      if (format == 0) {
        for (const auto& contour : outline.Contours) {
          glBegin(GL_LINE_LOOP);
          for (const auto& p : contour) glVertex3d(p[0], p[1], 0.0);
          glEnd();
        }
      } else {
        FillFace(outline, 0.0, true);
        // The body reaches from z = 0 back to -extrusion, with a wall along each contour.
        if (extrusion != 0.0f) {
          FillFace(outline, -extrusion, false);
          for (const auto& contour : outline.Contours) {
            glBegin(GL_QUAD_STRIP);
            // The last step returns to the first point to close the wall: 4 points give 5 vertex
            // pairs and 4 quads. MoveTo puts a point in each contour, so the modulo never divides
            // by zero.
            for (std::size_t k = 0; k <= contour.size(); ++k) {
              const auto& p = contour[k % contour.size()];
              glVertex3d(p[0], p[1], 0.0);
              glVertex3d(p[0], p[1], -extrusion);
            }
            glEnd();
          }
        }
      }
      // This moves the current matrix and nothing here undoes it, so a caller of Draw3DText that
      // needs the old matrix must save it.
      glTranslated(m.CellIncX, m.CellIncY, 0.0);
    }
    glEndList();
  }
  return result;
}

// Old lists are deleted only with the panel's context current, as glDeleteLists acts on the
// current one. If creation fails the field is null and Draw2DText draws nothing.
void COpenGLPanel::Create2DFont() {
  if (SetCurrentContext()) DeleteFont(FFont2D);
  FFont2D = Create2DFont(Font2D_Type, Font2D_FirstGylph, Font2D_NumGylph);
}

void COpenGLPanel::Create3DFont() {
  if (SetCurrentContext()) DeleteFont(FFont3D);
  FFont3D = Create3DFont(Font3D_Type, Font3D_FirstGylph, Font3D_Format == f_WGL_FONT_LINES ? 0 : 1, Font3D_Extrustion,
                         Font3D_MaxDeviation, Font3D_NumGylph);
}

// The font's context must be current. The pointer ends up null, so a second call does nothing.
void COpenGLPanel::DeleteFont(std::unique_ptr<OpenGLFont2D>& font) {
  if (font && font->ListBase != 0) glDeleteLists(font->ListBase, font->GlyphCount);
  font.reset();
}

void COpenGLPanel::DeleteFont(std::unique_ptr<OpenGLFont3D>& font) {
  if (font && font->ListBase != 0) glDeleteLists(font->ListBase, font->GlyphCount);
  font.reset();
}

namespace {

// One character outside the range rejects the whole text, since its code would call a list that is
// not the font's. Reading bytes as unsigned keeps codes above 127 positive. The default 32 and 96
// admit 32 to 127.
template <class Font>
bool InRange(const Font* font, const AnsiString& text) {
  if (font == nullptr || text.empty()) return false;
  for (unsigned char c : text)
    if (c < font->FirstGlyph || c >= font->FirstGlyph + font->GlyphCount) return false;
  return true;
}

}  // namespace

void COpenGLPanel::Draw2DText(const OpenGLFont2D* font, const AnsiString& text) {
  if (!InRange(font, text)) return;
  glPushAttrib(GL_LIST_BIT);
  // With ListBase 1 and FirstGlyph 32, code 65 reaches list 34, the font's 34th glyph. The
  // unsigned difference may wrap below zero; adding the code wraps it back.
  glListBase(font->ListBase - static_cast<GLuint>(font->FirstGlyph));
  glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
  glPopAttrib();
}

void COpenGLPanel::Draw3DText(const OpenGLFont3D* font, const AnsiString& text) {
  if (!InRange(font, text)) return;
  GLint frontFace = GL_CCW;
  // GL_LIST_BIT covers the list base but not the front-face setting, so that is saved and restored
  // separately.
  glGetIntegerv(GL_FRONT_FACE, &frontFace);
  glPushAttrib(GL_LIST_BIT);
  glListBase(font->ListBase - static_cast<GLuint>(font->FirstGlyph));
  glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
  glPopAttrib();
  glFrontFace(static_cast<GLenum>(frontFace));
}

// A null font or empty text leaves size untouched, while a character outside the font sets all
// three values to zero.
void COpenGLPanel::Get3DTextSize(const OpenGLFont3D* font, const AnsiString& text, double size[3]) {
  if (font == nullptr || size == nullptr || text.empty()) return;
  double x = 0.0, y = 0.0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int index = static_cast<unsigned char>(text[i]) - font->FirstGlyph;
    if (index < 0 || index >= font->GlyphCount || static_cast<std::size_t>(index) >= font->Metrics.size()) {
      size[0] = size[1] = size[2] = 0.0;
      return;
    }
    const TGlyphMetricsFloat& m = font->Metrics[static_cast<std::size_t>(index)];
    // Earlier characters count with their advance, the last with its black box: an advance of 0.6
    // and a box of 0.5 give a width of 1.1.
    if (i + 1 < text.size()) {
      x += m.CellIncX;
      y += m.CellIncY;
    } else {
      x += m.BlackBoxX;
      y += m.BlackBoxY;
    }
  }
  size[0] = x;
  size[1] = y;
  size[2] = font->Extrusion;
}
