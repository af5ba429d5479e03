/*
 * Draws a horizontal or vertical ruler for an editor's visible area. DrawingViewChanged renders
 * ticks, labels and the unit caption into a bitmap, and paintEvent copies it and adds the mouse
 * marker, so mouse moves need no new layout. SetBindEditor puts the ruler's handlers in place of
 * the editor's two callbacks and keeps the old ones, which the handlers call first. Rulers sharing
 * an editor thus form a chain and need unbinding in reverse order of binding.
 */
#include "editor/ui/rulers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "editor/ruler_ticks.h"
#include "editor/ui/editor_panel.h"
#include "foundation/units.h"

namespace {

// In milliseconds; the timer repeats until TimerEvent finds a bound editor.
constexpr int kFirstDrawDelay = 150;

QFont RulerFont(bool vertical) {
  QFont font(kRulerFontFamily);
  font.setPointSize(kRulerFontPoints);
  // The turned labels of the vertical ruler are thin.
  if (vertical) font.setWeight(QFont::Thin);
  return font;
}

}  // namespace

CRulers::CRulers(QWidget* owner) : QWidget(owner) {
  setObjectName("Rulers");
  // Qt does not erase the background, so paintEvent fills the whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FTimer.setInterval(kFirstDrawDelay);
  // A ruler made before its editor was sized draws itself once, a little later.
  connect(&FTimer, &QTimer::timeout, this, [this] { TimerEvent(); });
  FTimer.start();
}

// The installed handlers capture this and must not outlive the ruler.
CRulers::~CRulers() { Unhook(); }

QSize CRulers::sizeHint() const {
  return FOrient == rHor ? QSize(200, kRulerThickness) : QSize(kRulerThickness, 200);
}

void CRulers::SetRulersOrient(TRulersOrientEnum orient) {
  if (orient == FOrient) return;
  FOrient = orient;
  updateGeometry();
  Invalidate();
}

double CRulers::ConvToCurrentMetric(double mm) const { return FMetric != muMM ? MmToInch(mm) : mm; }

void CRulers::SetActive(bool active) {
  if (active == FActive) return;
  FActive = active;
  // View changes are not rendered while inactive, so the bitmap may be out of date.
  if (FActive) Invalidate();
  update();
}

void CRulers::EndUpdate() {
  if (FLockCount > 0) --FLockCount;
}

// Without a panel the editor pointer is dropped without being used.
void CRulers::Unhook() {
  if (FEditor == nullptr || FPanel == nullptr) {
    FEditor = nullptr;
    return;
  }
  FEditor->FOnDrawingViewChanged = FSavedViewChanged;
  FEditor->FOnEditorMouseMove = FSavedMouseMove;
  FSavedViewChanged = nullptr;
  FSavedMouseMove = nullptr;
  FEditor = nullptr;
}

void CRulers::SetBindEditor(CEditorPanel* panel) {
  // Must come first: binding the same editor again would otherwise save the ruler's own handler as
  // the previous one, and it would call itself endlessly.
  Unhook();
  FPanel = panel;
  if (panel == nullptr) {
    update();
    return;
  }
  FEditor = &panel->Editor();
  FSavedViewChanged = FEditor->FOnDrawingViewChanged;
  FEditor->FOnDrawingViewChanged = [this](C2DEditor* editor) { DrawingViewChanged(editor); };
  FSavedMouseMove = FEditor->FOnEditorMouseMove;
  FEditor->FOnEditorMouseMove = [this](C2DEditor* editor, int x, int y) { OnMouseMoveEditor(editor, x, y); };
  DrawingViewChanged(FEditor);
}

void CRulers::TimerEvent() {
  if (FEditor == nullptr || FPanel == nullptr) return;
  DrawingViewChanged(FEditor);
  FTimer.stop();
}

// This goes through DrawingViewChanged, so the saved callback runs as well.
void CRulers::Invalidate() {
  if (FEditor != nullptr && FPanel != nullptr && FLockCount == 0) DrawingViewChanged(FEditor);
}

// Where the editor begins in the ruler's own coordinates: a panel at 60 and a ruler at 20 in the
// window give 40. A vertical ruler uses no offset.
int CRulers::EditorLeft() const {
  if (FOrient != rHor || FPanel == nullptr) return 0;
  const QWidget* top = window();
  const int left = FPanel->mapTo(top, QPoint(0, 0)).x() - mapTo(top, QPoint(0, 0)).x();
  return std::clamp(left, 0, width());
}

void CRulers::DrawingViewChanged(C2DEditor* editor) {
  // The hook this ruler replaced runs whatever this ruler does (the other ruler may be it).
  if (FSavedViewChanged) FSavedViewChanged(editor);
  if (!FActive || editor == nullptr) return;
  const bool horizontal = FOrient == rHor;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  editor->GetVisibleRect(minX, minY, maxX, maxY);
  const int h = height();
  // The horizontal bitmap covers only the part over the editor: a width of 800 with an offset of
  // 40 leaves 760.
  const int w = horizontal ? width() - EditorLeft() : width();
  FMinValue = ConvToCurrentMetric(horizontal ? minX : minY);
  FMaxValue = ConvToCurrentMetric(horizontal ? maxX : maxY);
  if (w <= 0 || h <= 0) {
    FBitmap = QImage();
    update();
    return;
  }
  FBitmap = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  const QPalette& pal = palette();
  FBitmap.fill(pal.color(QPalette::Button));
  const int length = horizontal ? w : h;
  // Written as a negation so that NaN limits also end here, with a plain background.
  if (length == 0 || !(FMaxValue > FMinValue)) {
    update();
    return;
  }
  QPainter p(&FBitmap);
  const QColor ink = pal.color(QPalette::ButtonText);
  p.setPen(ink);
  const QFont font = RulerFont(!horizontal);
  p.setFont(font);
  const QFontMetrics metrics(font);

  int captionPos = length, captionWidth = 0;
  if (FShowUnits) {
    FCaption = FMetric != muMM ? " inches " : " millimeters ";
    captionWidth = metrics.horizontalAdvance(FCaption);
    // Labels must end before this position: a length of 760 and a caption of 70 give 690.
    captionPos = length - captionWidth;
    if (horizontal) {
      p.drawText(QRect(captionPos, -1, captionWidth, h), Qt::AlignLeft | Qt::AlignTop, FCaption);
    } else {
      p.save();
      // After the turn text runs upwards, so the caption starts at the bottom end.
      p.translate(-1, length);
      p.rotate(-90);
      p.drawText(QRect(0, 0, captionWidth, w), Qt::AlignLeft | Qt::AlignTop, FCaption);
      p.restore();
    }
  } else {
    FCaption.clear();
  }

  const TRulerLayout layout = LayoutRulerTicks(FMinValue, FMaxValue, length);
  for (const TRulerTick& tick : layout.Ticks) {
    if (horizontal) {
      const int x = FMirrored ? w - tick.Pixel : tick.Pixel;
      p.fillRect(QRect(x, h - tick.Length, 1, tick.Length), ink);
      if (!tick.Major) continue;
      const QString label = QString::fromStdString(RulerLabel(tick.Value));
      const int lw = metrics.horizontalAdvance(label);
      // Centres the label on its tick: x = 100 and a width of 25 give 88. Labels that would be cut
      // off at the left or touch the caption are skipped, but their ticks stay.
      const int lx = static_cast<int>(std::trunc(x - lw / 2.0)) + 1;
      if (lx > 0 && lx + lw < captionPos) p.drawText(QRect(lx, -1, lw, h), Qt::AlignLeft | Qt::AlignTop, label);
    } else {
      // Vertical ticks count from the bottom, while widget rows count from the top.
      const int y = h - tick.Pixel;
      p.fillRect(QRect(w - tick.Length, y - 1, tick.Length, 1), ink);
      if (!tick.Major) continue;
      const QString label = QString::fromStdString(RulerLabel(tick.Value));
      const int lw = metrics.horizontalAdvance(label);
      // The lower end of the turned label: y = 100 and a width of 30 give 115, so it spans 115 up
      // to 85.
      const int ly = static_cast<int>(std::trunc(y + lw / 2.0));
      if (ly + captionWidth < length) {
        p.save();
        p.translate(-1, ly);
        p.rotate(-90);
        p.drawText(QRect(0, 0, lw, w), Qt::AlignLeft | Qt::AlignTop, label);
        p.restore();
      }
    }
  }
  p.end();
  update();
}

void CRulers::OnMouseMoveEditor(C2DEditor* editor, int x, int y) {
  if (FSavedMouseMove) FSavedMouseMove(editor, x, y);
  // The editor counts device pixels; the ruler paints in the panel's own.
  const double ratio = FPanel != nullptr ? FPanel->devicePixelRatioF() : 1.0;
  // At a ratio of 1.5, device pixel 300 becomes 200.
  FMarkerPos = static_cast<int>(std::lround((FOrient == rHor ? x : y) / ratio));
  update();
}

void CRulers::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Invalidate();
}

void CRulers::enterEvent(QEnterEvent* event) {
  FMouseInside = true;
  QWidget::enterEvent(event);
}

void CRulers::leaveEvent(QEvent* event) {
  FMouseInside = false;
  QWidget::leaveEvent(event);
}

void CRulers::paintEvent(QPaintEvent*) {
  if (FLockCount > 0) return;
  QPainter p(this);
  const QColor panel = palette().color(QPalette::Button);
  p.fillRect(rect(), panel);
  if (FEditor == nullptr || FPanel == nullptr || width() == 0 || height() == 0) return;
  const int left = EditorLeft();
  if (!FBitmap.isNull()) p.drawImage(FOrient == rHor ? left : 0, 0, FBitmap);
  if (!FActive) {
    // Dimmed while a long operation runs.
    QColor veil = panel;
    veil.setAlpha(160);
    p.fillRect(rect(), veil);
  }
  // INT_MAX stands for no marker; adding the offset to it would overflow.
  if (FMarkerPos == INT_MAX) return;
  QPainterPath marker;
  if (FOrient == rHor) {
    // The tip touches the edge where the ticks start, with the base four pixels above it. Drawn
    // after the veil, the marker is not dimmed.
    const int tip = left + FMarkerPos, bottom = height() - 1;
    marker.moveTo(tip, bottom);
    marker.lineTo(tip - 2, height() - 5);
    marker.lineTo(tip + 2, height() - 5);
  } else {
    const int right = width() - 1;
    marker.moveTo(right, FMarkerPos);
    marker.lineTo(width() - 5, FMarkerPos - 2);
    marker.lineTo(width() - 5, FMarkerPos + 2);
  }
  marker.closeSubpath();
  p.setPen(QColor(255, 0, 0));
  p.setBrush(QColor(128, 128, 128));
  p.drawPath(marker);
}
