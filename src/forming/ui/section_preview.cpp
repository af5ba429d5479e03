/*
 * Paints a polygon into a plain Qt widget by giving the item drawing code a painter that turns its
 * calls into QPainter calls. paintEvent works out one scale and two offsets from the world
 * rectangle, makes the painter for that single paint and passes it to VisualizePolygon. Vertices
 * are gathered until a shape is complete and then drawn in the current colour and width. The
 * polygon is borrowed, so it must outlive its use here or be replaced with null first.
 */
#include "forming/ui/section_preview.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

#include "drawing/item_painter.h"
#include "editor/editor_control.h"
#include "editor/polygon_drawing.h"
#include "geometry/polygon.h"

namespace {

// A painter of items over QPainter for what a section needs: triangles and line loops in one
// colour and width, world coordinates mapped onto the widget. Matrices, lists, picking and
// blending are not needed here and do nothing.
class TQtSectionPainter : public CItemPainter {
public:
  // dx and dy are the widget position, in pixels, at which the world's origin lands. The QPainter
  // is held by reference, so this object must not outlive the paint event.
  TQtSectionPainter(QPainter& painter, TItemDrawState& state, double scale, double dx, double dy)
      : CItemPainter(state), FPainter(painter), FScale(scale), FDx(dx), FDy(dy) {}

  void PushMatrix() override {}
  void PopMatrix() override {}
  void Translate(double, double, double) override {}
  void Rotate(double) override {}
  void Scale(double, double, double) override {}
  void SetColour(double red, double green, double blue, double alpha) override {
    FColour = QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                               static_cast<float>(alpha));
  }
  float GetLineWidth() override { return FWidth; }
  void SetLineWidth(float width) override { FWidth = width; }
  void SetPointSize(float) override {}
  void SetStipple(bool, std::uint16_t) override {}
  bool IsBlendEnabled() override { return false; }
  void SetBlendEnabled(bool) override {}
  // Both factors are set, so that a caller saving them for later gets defined values.
  void GetBlendFactors(std::int32_t& source, std::int32_t& destination) override { source = destination = 0; }
  void SetBlendFactors(std::int32_t, std::int32_t) override {}
  void SetAlphaBlending() override {}
  bool IsLineSmoothEnabled() override { return false; }
  void SetLineSmoothEnabled(bool) override {}
  void Begin(TPaintPrimitive primitive) override {
    // Draws points still waiting under the old primitive before the new one replaces it.
    Flush();
    FPrimitive = primitive;
  }
  void Vertex(double x, double y) override {
    // World y grows upwards and widget y downwards, hence the minus: with FScale 2 and FDy 100, y
    // = 10 lands at 80.
    FPoints.emplace_back(FDx + x * FScale, FDy - y * FScale);
    // Three points make a triangle, so six vertices between Begin and End give two separate
    // triangles and not one six-sided shape.
    if (FPrimitive == TPaintPrimitive::Triangles && FPoints.size() == 3) Flush();
  }
  void End() override { Flush(); }
  void LoadName(std::uint32_t) override {}
  std::uint32_t NewListName() override { return 0; }
  void BeginList(std::uint32_t, bool) override {}
  void EndList() override {}
  void CallList(std::uint32_t) override {}
  void DeleteList(std::uint32_t) override {}
  void FillPolygon(CPolygon& polygon, TColorRef colour, float alpha) override {
    DrawPolygonFilled(*this, polygon, colour, alpha);
  }
  void StrokePolygon(CPolygon& polygon, double, TColorRef colour, double, float alpha, bool, bool) override {
    DrawPolygonOutline(*this, polygon, colour, alpha);
  }

private:
  // Colour and width are read here and not at each vertex, so a change halfway through a shape
  // applies to the whole of it.
  void Flush() {
    if (FPoints.empty()) return;
    const QPolygonF shape(QList<QPointF>(FPoints.begin(), FPoints.end()));
    if (FPrimitive == TPaintPrimitive::Triangles) {
      FPainter.setPen(Qt::NoPen);
      FPainter.setBrush(FColour);
      FPainter.drawPolygon(shape);
    } else if (FPrimitive == TPaintPrimitive::LineLoop || FPrimitive == TPaintPrimitive::LineStrip) {
      FPainter.setPen(QPen(FColour, FWidth));
      FPainter.setBrush(Qt::NoBrush);
      if (FPrimitive == TPaintPrimitive::LineLoop)
        FPainter.drawPolygon(shape);
      else
        FPainter.drawPolyline(shape);
    }
    // Also clears the points of a primitive that is not drawn, which would otherwise run into the
    // next shape.
    FPoints.clear();
  }

  QPainter& FPainter;
  double FScale, FDx, FDy;
  QColor FColour = Qt::black;
  float FWidth = 1.0f;
  TPaintPrimitive FPrimitive = TPaintPrimitive::Triangles;
  std::vector<QPointF> FPoints;
};

}  // namespace

TSectionPreview::TSectionPreview(QWidget* parent) : QWidget(parent), FEditor(std::make_unique<C2DEditor>(*this)) {}

// Defined here, where C2DEditor is a complete type; the header merely declares it, and unique_ptr
// needs the full type to delete it.
TSectionPreview::~TSectionPreview() = default;

// Any two opposite corners will do: (5, 8) and (1, 2) are kept as 1, 2, 5, 8, so that width and
// height are never negative in paintEvent.
void TSectionPreview::SetWorldRect(double x0, double y0, double x1, double y1) {
  FX0 = std::min(x0, x1);
  FY0 = std::min(y0, y1);
  FX1 = std::max(x0, x1);
  FY1 = std::max(y0, y1);
  update();
}

void TSectionPreview::SetBackground(std::int32_t colour) {
  FBackground = colour;
  update();
}

void TSectionPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Without smoothing the triangles of the section meet without seams.
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The lowest byte is red, then green, then blue: 0xFF8040 gives red 64, green 128 and blue 255.
  painter.fillRect(rect(), QColor(FBackground & 0xFF, (FBackground >> 8) & 0xFF, (FBackground >> 16) & 0xFF));
  if (FPolygon == nullptr) return;
  // The world rectangle fills the widget less a margin, at one scale for both axes.
  constexpr double kMargin = 8.0;
  // The lower bound keeps an empty rectangle from causing a division by zero.
  const double w = std::max(FX1 - FX0, 1e-9), h = std::max(FY1 - FY0, 1e-9);
  // The smaller scale wins, so that the whole rectangle fits: a world of 100 by 100 in a widget of
  // 216 by 116 allows 2 across and 1 down, and 1 is used.
  const double scale = std::min((width() - 2 * kMargin) / w, (height() - 2 * kMargin) / h);
  // Puts the centre of the world rectangle on the centre of the widget. In that example dx = 108 -
  // 50 = 58, so x = 50 lands at 108. dy adds where dx subtracts, because Vertex turns y over.
  const double dx = width() / 2.0 - (FX0 + w / 2) * scale;
  const double dy = height() / 2.0 + (FY0 + h / 2) * scale;
  TItemDrawState state;
  TQtSectionPainter items(painter, state, scale, dx, dy);
  VisualizePolygon(items, *FPolygon);
}
