// The seam between the drawing items and the drawing system. Items never call the graphics
// library themselves: the editor hands them a painter that does, together with the editor
// state they read while they draw (TItemDrawState). The editor's OpenGL panel implements it;
// tests record what the items emit.
//
// Coordinates are world units (millimetres) in the current model-view frame; angles given to
// Rotate are degrees about z, as the graphics library takes them.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class CPolygon;

// A colour that means "no colour of its own": what is drawn takes the current colour.
inline constexpr TColorRef kNoOwnColour = 0xFF000000u;

// The render modes of a draw: painting, or picking where every drawn thing carries a name.
inline constexpr unsigned kRenderMode = 0x1C00;
inline constexpr unsigned kSelectMode = 0x1C02;
// Dashed lines: 4 pixels on, 4 off.
inline constexpr std::uint16_t kDashPattern = 0xF0F0;
// Pick names of the key points of a selected line while node editing: 999950 + index.
inline constexpr std::uint32_t kFirstKeyPointName = 999950;
// Half the side of a handle square, in pixels.
inline constexpr double kHandleHalfSize = 7.0 / 3.0;

// What items read of the editor while they draw. The editor owns it and keeps it current;
// an item that changes PixelSize around its own drawing puts it back.
struct TItemDrawState {
  // The world length of one screen pixel.
  double PixelSize = 1.0;
  // Selected items drawn highlighted take this colour.
  TColorRef HighlightColour = 0x000000FF;
  bool HighlightSelection = false;
  // Key points of lines can be dragged; selected lines show all their handles.
  bool NodeEditing = false;
  // Node editing also shows the inner handles (a straight's middle, a circle's or arc's
  // centre and quadrant points).
  bool InnerHandles = false;
  // Wide styled circles are drawn as filled rings.
  bool WideLinesAsPolygons = true;
  // A text's handle carries its pick name.
  bool LoadPickNames = false;
  // The text tool's mirror settings.
  std::uint8_t TextMirrorX = 0;
  std::uint8_t TextMirrorY = 0;
  // The colour of items the editor makes.
  TColorRef CurrentColour = 0;
  // Selected and highlighted items show their highlight colour and handles; off while a
  // picture of the design is made.
  bool SelectionMarks = true;
};

enum class TPaintPrimitive : std::uint8_t {
  Points,
  Lines,
  LineStrip,
  LineLoop,
  Triangles,
  TriangleFan,
  QuadStrip,
  Quads,
};

class CItemPainter {
public:
  explicit CItemPainter(TItemDrawState& state) : drawState_(&state) {}
  virtual ~CItemPainter() = default;
  CItemPainter(const CItemPainter&) = delete;
  CItemPainter& operator=(const CItemPainter&) = delete;

  TItemDrawState& State() { return *drawState_; }

  // ---- model-view matrix
  virtual void PushMatrix() = 0;
  virtual void PopMatrix() = 0;
  virtual void Translate(double x, double y, double z) = 0;
  // Degrees about z.
  virtual void Rotate(double degrees) = 0;
  virtual void Scale(double x, double y, double z) = 0;

  // ---- colour and line state
  virtual void SetColour(double red, double green, double blue, double alpha) = 0;
  virtual float GetLineWidth() = 0;
  virtual void SetLineWidth(float width) = 0;
  virtual void SetPointSize(float size) = 0;
  // Dashes of factor 1 and the pattern while on; solid lines while off.
  virtual void SetStipple(bool on, std::uint16_t pattern = kDashPattern) = 0;
  virtual bool IsBlendEnabled() = 0;
  virtual void SetBlendEnabled(bool enabled) = 0;
  virtual void GetBlendFactors(std::int32_t& source, std::int32_t& destination) = 0;
  virtual void SetBlendFactors(std::int32_t source, std::int32_t destination) = 0;
  // Source alpha, one minus source alpha.
  virtual void SetAlphaBlending() = 0;
  virtual bool IsLineSmoothEnabled() = 0;
  virtual void SetLineSmoothEnabled(bool enabled) = 0;

  // ---- geometry
  virtual void Begin(TPaintPrimitive primitive) = 0;
  virtual void Vertex(double x, double y) = 0;
  virtual void End() = 0;

  // ---- picking: the name that the things drawn next carry
  virtual void LoadName(std::uint32_t name) = 0;

  // ---- display lists
  // A new list name; 0 when none can be made (the caller then draws directly).
  virtual std::uint32_t NewListName() = 0;
  // Records into the list; with execute the drawing is also done at once.
  virtual void BeginList(std::uint32_t list, bool execute) = 0;
  virtual void EndList() = 0;
  virtual void CallList(std::uint32_t list) = 0;
  virtual void DeleteList(std::uint32_t list) = 0;

  // ---- polygons (in their own plane coordinates; the colour kNoOwnColour keeps the current one)
  virtual void FillPolygon(CPolygon& polygon, TColorRef colour, float alpha) = 0;
  // The outline as a stroke of the width, mitred at its corners; thinner than 1.3 pixels it is a
  // plain line strip.
  virtual void StrokePolygon(CPolygon& polygon, double width, TColorRef colour, double pixelSize, float alpha,
                             bool open, bool roundEnds) = 0;

  // ---- helpers on the operations above
  // The colour's bytes over 255, red in the low byte.
  void SetColourRef(TColorRef colour, double alpha);

private:
  TItemDrawState* drawState_;
};

// Pushes the model-view matrix and pops it again on every way out.
class TPaintMatrixGuard {
public:
  explicit TPaintMatrixGuard(CItemPainter& painter) : painter_(painter) { painter_.PushMatrix(); }
  ~TPaintMatrixGuard() { painter_.PopMatrix(); }
  TPaintMatrixGuard(const TPaintMatrixGuard&) = delete;
  TPaintMatrixGuard& operator=(const TPaintMatrixGuard&) = delete;

private:
  CItemPainter& painter_;
};

// The angular step of arcs and circles: about 10 pixels of arc per segment, between 12 and
// 900 segments per full turn.
double ArcSegmentStep(double radius, double pixelSize);
// An arc about (x, y) from the start angle over the counter-clockwise sweep (radians): a line
// strip, or filled a triangle fan over the same vertices (the region between arc and chord).
void DrawArcGL(CItemPainter& painter, double x, double y, double radius, double startAngle, double sweep, bool filled,
               double pixelSize);
// A circle: a line loop, or filled a triangle fan.
void DrawCircleGL(CItemPainter& painter, double x, double y, double radius, bool filled, double pixelSize);
// A white square from -half to +half about (x, y) with a black outline 2 pixels wide.
void DrawHandleSquare(CItemPainter& painter, double x, double y, double halfSize);
