/*
 * Finds the usable area of a screen and brings a form back inside it. The fit works on the screen
 * that shows the form and treats the horizontal and vertical spans separately. The form is touched
 * only when one of them reports a change.
 */
#include "foundation/ui/work_area_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Right and Bottom lie one past the last pixel, unlike QRect::right() and bottom(), so Right -
// Left is the width.
TRect FromQRect(const QRect& r) { return TRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

bool IsSizeable(const QWidget* form) {
  if (form->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint)) return false;
  return form->minimumSize() != form->maximumSize();
}
}  // namespace

bool GetWorkArea(TRect& rect, bool ignoreTaskbar) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  rect = FromQRect(ignoreTaskbar ? screen->geometry() : screen->availableGeometry());
  return true;
}

TRect WorkAreaOf(const QWidget* widget) {
  QScreen* screen = widget ? widget->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return TRect{0, 0, 1024, 768};
  return FromQRect(screen->availableGeometry());
}

bool FitControlToWorkArea(QWidget* form) {
  if (!form) return false;
  const TRect area = WorkAreaOf(form);
  // Position and size of the whole window, frame included; the frame's extra size is kept.
  const QRect frame = form->frameGeometry();
  const int extraW = frame.width() - form->width();
  const int extraH = frame.height() - form->height();
  const bool sizeable = IsSizeable(form);

  std::int32_t left = frame.x(), right = frame.x() + frame.width();
  std::int32_t top = frame.y(), bottom = frame.y() + frame.height();
  const bool horizontal = FitSpanToRange(left, right, area.Left, area.Right, sizeable);
  const bool vertical = FitSpanToRange(top, bottom, area.Top, area.Bottom, sizeable);
  if (!horizontal && !vertical) return false;
  // move() places the frame while resize() takes the size without it, so the extra comes off: a
  // span of 700 with extraW 16 gives 684.
  form->move(left, top);
  const int w = (right - left) - extraW, h = (bottom - top) - extraH;
  if (w != form->width() || h != form->height()) form->resize(w, h);
  return true;
}
