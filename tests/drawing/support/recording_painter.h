// A painter that draws nothing and records what items emit: every shape with its vertices
// placed in world coordinates through the matrix stack, the colour, line width, dash state,
// pixel size and pick name it was drawn with, and the display lists made, called and freed.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "drawing/item_painter.h"
#include "geometry/polygon.h"

// Keeps the drawing state that setters change and copies it into a new Shape at Begin, so later
// changes do not alter shapes already recorded. Vertex applies the current matrix, and End hands
// the finished shape to a hook. The base class is a parameter so that the recorder can sit on any
// painter built from a TItemDrawState that offers State().
template <class PainterBase>
class TRecordingPainterT : public PainterBase {
public:
  struct Shape {
    TPaintPrimitive Primitive = TPaintPrimitive::Lines;
    std::vector<std::array<double, 2>> Points;  // world coordinates
    double Colour[4] = {0, 0, 0, 1};
    float LineWidth = 1.0f;
    bool Dashed = false;
    bool Blend = false;
    std::uint32_t Name = 0;       // the last name loaded (0: none)
    double PixelSize = 0.0;       // the state's pixel size when the shape began
    std::uint32_t List = 0;       // the list being recorded, 0 outside one
  };
  // FillPolygon and StrokePolygon fill this by position, so the order of the fields matters. A
  // fill has width 0, and the number of points is kept but not the points.
  struct PolygonCall {
    bool Fill = true;
    std::size_t PointCount = 0;
    TColorRef Colour = 0;
    float Alpha = 1.0f;
    double Width = 0.0;
  };

  explicit TRecordingPainterT(TItemDrawState& state) : PainterBase(state) { stack_.push_back(Identity()); }
  using PainterBase::State;

  // ---- matrix
  void PushMatrix() override { stack_.push_back(stack_.back()); }
  // The bottom matrix stays, because Vertex and Multiply read the top of the stack without a
  // check. A pop too many is counted instead, for a test to look at.
  void PopMatrix() override {
    if (stack_.size() > 1) stack_.pop_back();
    else ++PopUnderflows;
  }
  void Translate(double x, double y, double) override { Multiply({1, 0, 0, 1, x, y}); }
  void Rotate(double degrees) override {
    // The divisor is 180 / pi. Rotating by 90 takes (1, 0) to (0, 1), which is counter-clockwise
    // with y up.
    const double a = degrees / 57.29577951308232;
    Multiply({std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0});
  }
  void Scale(double x, double y, double) override { Multiply({x, 0, 0, y, 0, 0}); }

  // ---- state
  void SetColour(double r, double g, double b, double a) override {
    colour_[0] = r;
    colour_[1] = g;
    colour_[2] = b;
    colour_[3] = a;
  }
  float GetLineWidth() override { return lineWidth_; }
  void SetLineWidth(float width) override { lineWidth_ = width; }
  void SetPointSize(float size) override { PointSize = size; }
  void SetStipple(bool on, std::uint16_t pattern) override {
    dashed_ = on;
    // Switching the stipple off keeps the last pattern, so a test can still see which one was
    // used.
    if (on) StipplePattern = pattern;
  }
  bool IsBlendEnabled() override { return blend_; }
  void SetBlendEnabled(bool enabled) override { blend_ = enabled; }
  void GetBlendFactors(std::int32_t& s, std::int32_t& d) override {
    s = blendSrc_;
    d = blendDst_;
  }
  void SetBlendFactors(std::int32_t s, std::int32_t d) override {
    blendSrc_ = s;
    blendDst_ = d;
  }
  void SetAlphaBlending() override {
    // Sets the factors alone; whether blending is on stays with SetBlendEnabled.
    blendSrc_ = 0x0302;
    blendDst_ = 0x0303;
  }
  bool IsLineSmoothEnabled() override { return smooth_; }
  void SetLineSmoothEnabled(bool enabled) override { smooth_ = enabled; }

  // ---- geometry
  void Begin(TPaintPrimitive primitive) override {
    // The hook runs before the new shape is added, so Shapes.back() is still the previous one
    // here.
    OnBegin();
    Shape s;
    s.Primitive = primitive;
    for (int i = 0; i < 4; ++i) s.Colour[i] = colour_[i];
    s.LineWidth = lineWidth_;
    s.Dashed = dashed_;
    s.Blend = blend_;
    s.Name = name_;
    s.PixelSize = State().PixelSize;
    s.List = recordingList_;
    Shapes.push_back(s);
    open_ = true;
  }
  void Vertex(double x, double y) override {
    const Affine& m = stack_.back();
    // The vertex joins the newest shape, so Begin has to come first. The matrix is applied at
    // once, and a later change to the stack does not move the point.
    Shapes.back().Points.push_back({m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f});
  }
  void End() override {
    open_ = false;
    OnEnd(Shapes.back());
  }
  void LoadName(std::uint32_t name) override {
    // The hook runs before the change, so CurrentName() still gives the old name inside it.
    OnName(name);
    name_ = name;
    Names.push_back(name);
  }

  // ---- lists
  std::uint32_t NewListName() override {
    // Returns 0 when a test has switched lists off, so callers can be tried without them. Real
    // names start at 1, which keeps 0 free for "no list".
    if (!ListsAvailable) return 0;
    const std::uint32_t list = ++lastList_;
    LiveLists.insert(list);
    return list;
  }
  void BeginList(std::uint32_t list, bool execute) override {
    // Shapes drawn until EndList carry this list's name. They are recorded whether or not execute
    // is set; the flag is just noted.
    recordingList_ = list;
    ListsBuilt.push_back(list);
    ListExecuted.push_back(execute);
    LiveLists.insert(list);
  }
  void EndList() override { recordingList_ = 0; }
  // Notes the call without repeating the shapes of the list.
  void CallList(std::uint32_t list) override { ListsCalled.push_back(list); }
  void DeleteList(std::uint32_t list) override {
    // A name that is not live changes nothing in LiveLists but still counts as a deletion, so
    // deleting twice shows up in ListsDeleted.
    LiveLists.erase(list);
    ListsDeleted.push_back(list);
  }

  // ---- polygons
  void FillPolygon(CPolygon& polygon, TColorRef colour, float alpha) override {
    Polygons.push_back({true, static_cast<std::size_t>(polygon.PointCount), colour, alpha, 0.0});
  }
  void StrokePolygon(CPolygon& polygon, double width, TColorRef colour, double, float alpha, bool, bool) override {
    Polygons.push_back({false, static_cast<std::size_t>(polygon.PointCount), colour, alpha, width});
  }

  // ---- what was recorded
  // Forgets what was recorded.
  void Forget() {
    // Clears the logs alone. The matrix stack, the drawing state, LiveLists and PopUnderflows
    // carry on, so a second pass can be compared with the first.
    Shapes.clear();
    Names.clear();
    Polygons.clear();
    ListsBuilt.clear();
    ListExecuted.clear();
    ListsCalled.clear();
    ListsDeleted.clear();
  }
  // The shapes drawn as handle squares (white quads) and their half sizes.
  std::vector<const Shape*> HandleSquares() const {
    // The pointers lead into Shapes and become invalid when another shape is added or Forget is
    // called. Alpha is not compared.
    std::vector<const Shape*> squares;
    for (const Shape& s : Shapes)
      if (s.Primitive == TPaintPrimitive::Quads && s.Colour[0] == 1 && s.Colour[1] == 1 && s.Colour[2] == 1)
        squares.push_back(&s);
    return squares;
  }
  static double HalfSide(const Shape& square) {
    // Half the length of the first edge, in world units since the points are already transformed.
    // The shape needs at least two points.
    return std::hypot(square.Points[1][0] - square.Points[0][0], square.Points[1][1] - square.Points[0][1]) / 2.0;
  }
  // A depth of 1 means that pushes and pops are balanced.
  std::size_t MatrixDepth() const { return stack_.size(); }
  std::uint32_t CurrentName() const { return name_; }
  bool OpenShape() const { return open_; }

  std::vector<Shape> Shapes;
  std::vector<std::uint32_t> Names;
  std::vector<PolygonCall> Polygons;
  std::vector<std::uint32_t> ListsBuilt;
  std::vector<bool> ListExecuted;
  std::vector<std::uint32_t> ListsCalled;
  std::vector<std::uint32_t> ListsDeleted;
  // Names made or begun and not yet deleted; what remains after clean-up was not freed.
  std::set<std::uint32_t> LiveLists;
  bool ListsAvailable = true;
  int PopUnderflows = 0;
  float PointSize = 1.0f;
  std::uint16_t StipplePattern = 0;

protected:
  // Hooks of a painter that does more with the shapes (picking).
  virtual void OnBegin() {}
  virtual void OnEnd(const Shape&) {}
  virtual void OnName(std::uint32_t) {}

private:
  // x' = a x + c y + e, y' = b x + d y + f.
  struct Affine {
    double a, b, c, d, e, f;
  };
  static Affine Identity() { return {1, 0, 0, 1, 0, 0}; }
  // Puts t to the right of the current matrix, so the newest transform acts on a vertex first.
  // Translate(10, 0) and then Scale(2, 2) takes x = 1 to 12; the other order gives 22. The
  // right-hand side is built in full before m is overwritten.
  void Multiply(const Affine& t) {
    Affine& m = stack_.back();
    m = {m.a * t.a + m.c * t.b, m.b * t.a + m.d * t.b, m.a * t.c + m.c * t.d,
         m.b * t.c + m.d * t.d, m.a * t.e + m.c * t.f + m.e, m.b * t.e + m.d * t.f + m.f};
  }

  std::vector<Affine> stack_;
  double colour_[4] = {0, 0, 0, 1};
  float lineWidth_ = 1.0f;
  bool dashed_ = false;
  bool blend_ = false;
  bool smooth_ = false;
  std::int32_t blendSrc_ = 1, blendDst_ = 0;
  std::uint32_t name_ = 0;
  std::uint32_t lastList_ = 0;
  std::uint32_t recordingList_ = 0;
  bool open_ = false;
};

using TRecordingPainter = TRecordingPainterT<CItemPainter>;
