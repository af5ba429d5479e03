// The editor's painter on the OpenGL 1.x fixed pipeline: the calls go to whatever context is
// current, so one painter serves the panel's window and its off-screen targets.
#pragma once

#include <vector>

#include "editor/editor_painter.h"

// Implements the editor's painter interface by OpenGL calls made at once, without a queue, so a
// suitable context must be current before a method is called. Matrices, line width, blending and
// display lists therefore belong to the context and not to this object. A picking pass runs from
// BeginPicking to EndPicking, and LoadName has an effect only between the two.
class CGLPainter : public CEditorPainter {
public:
  explicit CGLPainter(TItemDrawState& state) : CEditorPainter(state) {}

  void PushMatrix() override;
  void PopMatrix() override;
  void Translate(double x, double y, double z) override;
  void Rotate(double degrees) override;
  void Scale(double x, double y, double z) override;
  void SetColour(double red, double green, double blue, double alpha) override;
  float GetLineWidth() override;
  void SetLineWidth(float width) override;
  void SetPointSize(float size) override;
  void SetStipple(bool on, std::uint16_t pattern) override;
  bool IsBlendEnabled() override;
  void SetBlendEnabled(bool enabled) override;
  void GetBlendFactors(std::int32_t& source, std::int32_t& destination) override;
  void SetBlendFactors(std::int32_t source, std::int32_t destination) override;
  void SetAlphaBlending() override;
  bool IsLineSmoothEnabled() override;
  void SetLineSmoothEnabled(bool enabled) override;
  void Begin(TPaintPrimitive primitive) override;
  void Vertex(double x, double y) override;
  void End() override;
  void LoadName(std::uint32_t name) override;
  std::uint32_t NewListName() override;
  void BeginList(std::uint32_t list, bool execute) override;
  void EndList() override;
  void CallList(std::uint32_t list) override;
  void DeleteList(std::uint32_t list) override;
  void FillPolygon(CPolygon& polygon, TColorRef colour, float alpha) override;
  void StrokePolygon(CPolygon& polygon, double width, TColorRef colour, double pixelSize, float alpha, bool open,
                     bool roundEnds) override;

  void SetViewport(int x, int y, int width, int height) override;
  void LoadProjection(const double matrix[16]) override;
  void LoadModelView(const double matrix[16]) override;
  void Clear(double red, double green, double blue) override;
  void BeginPicking(std::size_t bufferWords) override;
  int EndPicking(std::vector<std::uint32_t>& names) override;

private:
  // True between BeginPicking and EndPicking; it keeps LoadName from touching an empty name stack.
  bool picking_ = false;
  // OpenGL holds the address of this storage during a picking pass, so it must stay in place until
  // EndPicking has read the records.
  std::vector<unsigned> selectBuffer_;
};
