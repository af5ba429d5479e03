/*
 * Plain integer arithmetic on rectangles and spans, without asking the window system anything: the
 * taskbar's shape and position pick its edge, and that edge decides which side of the screen is
 * cut.
 */
#include "foundation/work_area.h"

#include <algorithm>

int GetTaskbarEdge(const TRect& taskbar) {
  const std::int32_t width = taskbar.Right - taskbar.Left;
  const std::int32_t height = taskbar.Bottom - taskbar.Top;
  if (height > width) return taskbar.Left <= 10 ? teLeft : teRight;
  return taskbar.Top <= 10 ? teTop : teBottom;
}

TRect WorkAreaBesideTaskbar(std::int32_t screenWidth, std::int32_t screenHeight, const TRect& taskbar) {
  TRect r{0, 0, screenWidth, screenHeight};
  switch (GetTaskbarEdge(taskbar)) {
    case teLeft: r.Left = taskbar.Right + 1; break;
    case teTop: r.Top = taskbar.Bottom + 1; break;
    case teRight: r.Right = taskbar.Left - 1; break;
    default: r.Bottom = taskbar.Top - 1; break;
  }
  return r;
}

bool FitSpanToRange(std::int32_t& s, std::int32_t& e, std::int32_t a, std::int32_t b, bool mayShrink) {
  bool changed = false;
  if (a - s >= 1) {
    const std::int32_t shift = a - s;
    s += shift;
    e += shift;
    changed = true;
  }
  if (e <= b) return changed;
  // Back by the overshoot, but not past a: 50..130 in 0..100 gives d = min(50, 30) = 30, hence
  // 20..100.
  const std::int32_t d = std::min(s - a, e - b);
  s -= d;
  e -= d;
  if (mayShrink && e > b) e = b;
  return true;
}
