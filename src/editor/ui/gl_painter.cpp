/*
 * Carries out the editor's drawing on the OpenGL fixed pipeline. Matrix, colour and primitive
 * calls go straight through, while polygons are handed with this painter to the polygon drawing
 * functions. Picking is a bracket: BeginPicking switches to selection mode, LoadName marks what is
 * drawn next, and EndPicking decodes the hit records and returns to normal rendering. The flag and
 * the buffer of that pass are the state the painter keeps for itself.
 */
#include "editor/ui/gl_painter.h"

#include <GL/gl.h>

#include "editor/polygon_drawing.h"

namespace {

GLenum ToGL(TPaintPrimitive primitive) {
  switch (primitive) {
    case TPaintPrimitive::Points: return GL_POINTS;
    case TPaintPrimitive::Lines: return GL_LINES;
    case TPaintPrimitive::LineStrip: return GL_LINE_STRIP;
    case TPaintPrimitive::LineLoop: return GL_LINE_LOOP;
    case TPaintPrimitive::Triangles: return GL_TRIANGLES;
    case TPaintPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
    case TPaintPrimitive::QuadStrip: return GL_QUAD_STRIP;
    case TPaintPrimitive::Quads: return GL_QUADS;
  }
  return GL_LINES;
}

}  // namespace

void CGLPainter::PushMatrix() { glPushMatrix(); }
void CGLPainter::PopMatrix() { glPopMatrix(); }
void CGLPainter::Translate(double x, double y, double z) { glTranslated(x, y, z); }
void CGLPainter::Rotate(double degrees) { glRotated(degrees, 0.0, 0.0, 1.0); }
void CGLPainter::Scale(double x, double y, double z) { glScaled(x, y, z); }
void CGLPainter::SetColour(double red, double green, double blue, double alpha) { glColor4d(red, green, blue, alpha); }

// The preset 1.0 is returned if the query writes nothing.
float CGLPainter::GetLineWidth() {
  GLfloat width = 1.0f;
  glGetFloatv(GL_LINE_WIDTH, &width);
  return width;
}

void CGLPainter::SetLineWidth(float width) { glLineWidth(width); }
void CGLPainter::SetPointSize(float size) { glPointSize(size); }

// With a factor of 1 each pattern bit covers one pixel, lowest bit first: 0x00FF draws eight
// pixels and skips eight. The pattern matters only while stippling is on.
void CGLPainter::SetStipple(bool on, std::uint16_t pattern) {
  if (on) {
    glLineStipple(1, pattern);
    glEnable(GL_LINE_STIPPLE);
  } else {
    glDisable(GL_LINE_STIPPLE);
  }
}

bool CGLPainter::IsBlendEnabled() { return glIsEnabled(GL_BLEND) == GL_TRUE; }

void CGLPainter::SetBlendEnabled(bool enabled) {
  if (enabled) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
}

// The factors are raw OpenGL values, so a caller can save them here and hand them back to
// SetBlendFactors unchanged.
void CGLPainter::GetBlendFactors(std::int32_t& source, std::int32_t& destination) {
  GLint s = GL_ONE, d = GL_ZERO;
  glGetIntegerv(GL_BLEND_SRC, &s);
  glGetIntegerv(GL_BLEND_DST, &d);
  source = s;
  destination = d;
}

void CGLPainter::SetBlendFactors(std::int32_t source, std::int32_t destination) {
  glBlendFunc(static_cast<GLenum>(source), static_cast<GLenum>(destination));
}

// This sets the factors only; blending itself is switched by SetBlendEnabled.
void CGLPainter::SetAlphaBlending() { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }
bool CGLPainter::IsLineSmoothEnabled() { return glIsEnabled(GL_LINE_SMOOTH) == GL_TRUE; }

void CGLPainter::SetLineSmoothEnabled(bool enabled) {
  if (enabled) glEnable(GL_LINE_SMOOTH);
  else glDisable(GL_LINE_SMOOTH);
}

void CGLPainter::Begin(TPaintPrimitive primitive) { glBegin(ToGL(primitive)); }
void CGLPainter::Vertex(double x, double y) { glVertex2d(x, y); }
void CGLPainter::End() { glEnd(); }

void CGLPainter::LoadName(std::uint32_t name) {
  // Names exist only in a picking pass; outside it the name stack is empty.
  if (picking_) glLoadName(name);
}

// OpenGL gives 0 when no list can be made, and DeleteList skips that value.
std::uint32_t CGLPainter::NewListName() { return glGenLists(1); }
void CGLPainter::BeginList(std::uint32_t list, bool execute) { glNewList(list, execute ? GL_COMPILE_AND_EXECUTE : GL_COMPILE); }
void CGLPainter::EndList() { glEndList(); }
void CGLPainter::CallList(std::uint32_t list) { glCallList(list); }
void CGLPainter::DeleteList(std::uint32_t list) {
  if (list != 0) glDeleteLists(list, 1);
}

void CGLPainter::FillPolygon(CPolygon& polygon, TColorRef colour, float alpha) {
  DrawPolygonFilled(*this, polygon, colour, alpha);
}

void CGLPainter::StrokePolygon(CPolygon& polygon, double width, TColorRef colour, double pixelSize, float alpha,
                               bool open, bool roundEnds) {
  DrawPolygonThickOutline(*this, polygon, static_cast<float>(width), colour, static_cast<float>(pixelSize), alpha, open,
                          roundEnds);
}

void CGLPainter::SetViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

// The matrix mode goes back to modelview, because PushMatrix, Translate, Rotate and Scale act on
// whichever mode is current.
void CGLPainter::LoadProjection(const double matrix[16]) {
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(matrix);
  glMatrixMode(GL_MODELVIEW);
}

void CGLPainter::LoadModelView(const double matrix[16]) {
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(matrix);
}

// With depth testing off, what is drawn later covers what was drawn earlier, so the order of
// drawing decides.
void CGLPainter::Clear(double red, double green, double blue) {
  glClearColor(static_cast<GLclampf>(red), static_cast<GLclampf>(green), static_cast<GLclampf>(blue), 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
}

// The order matters: the buffer must be given before selection mode starts, and the name stack can
// be set up only within that mode. OpenGL writes into selectBuffer_ until EndPicking, so the
// vector must not be resized meanwhile.
void CGLPainter::BeginPicking(std::size_t bufferWords) {
  selectBuffer_.assign(bufferWords, 0u);
  glSelectBuffer(static_cast<GLsizei>(selectBuffer_.size()), selectBuffer_.data());
  glRenderMode(GL_SELECT);
  glInitNames();
  // glLoadName replaces the top name and fails on an empty stack, so one placeholder is pushed
  // first.
  glPushName(~0u);
  picking_ = true;
}

// If the records overflow the buffer, OpenGL reports -1: the loop does not run, names stays empty
// and -1 is returned.
int CGLPainter::EndPicking(std::vector<std::uint32_t>& names) {
  picking_ = false;
  const GLint hits = glRenderMode(GL_RENDER);
  names.clear();
  // Each record: the number of names, the depths, the names (one deep here).
  std::size_t at = 0;
  // A record of 1, two depths and name 7 at word 0 has its name at 0 + 3 + 1 - 1 = 3, and the next
  // record starts at word 4. A record running past the buffer ends the loop.
  for (GLint i = 0; i < hits && at + 3 <= selectBuffer_.size(); ++i) {
    const std::size_t count = selectBuffer_[at];
    if (at + 3 + count > selectBuffer_.size()) break;
    if (count > 0) names.push_back(selectBuffer_[at + 3 + count - 1]);
    at += 3 + count;
  }
  return hits;
}
