/*
 * Paints the standard frame first and then hands OnPaint a painter, so the callback draws over the
 * frame.
 */
#include "editor/ui/preview_panel.h"

#include <QPainter>

TPreviewPanel::TPreviewPanel(QWidget* owner) : QFrame(owner) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAutoFillBackground(true);
}

void TPreviewPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!OnPaint) return;
  QPainter canvas(this);
  OnPaint(this, canvas);
}
