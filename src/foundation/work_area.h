// Keeping windows inside the usable part of the screen (the screen less the taskbar).
#pragma once

#include <cstdint>

// A rectangle in screen pixels, as the window system reports it.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
};

enum TTaskbarEdge : int { teLeft = 0, teTop = 1, teRight = 2, teBottom = 3 };

// The screen edge a taskbar rectangle lies at: a tall one at the left when its left is at most
// 10, else at the right; a wide one at the top when its top is at most 10, else at the bottom.
int GetTaskbarEdge(const TRect& taskbar);

// The screen (0, 0, width, height) with the side the taskbar covers cut off.
TRect WorkAreaBesideTaskbar(std::int32_t screenWidth, std::int32_t screenHeight, const TRect& taskbar);

// Moves the span s..e into the range a..b; when it is longer than the range it ends at the
// range's start and, when it may shrink, is cut at the range's end. True when it changed.
bool FitSpanToRange(std::int32_t& s, std::int32_t& e, std::int32_t a, std::int32_t b, bool mayShrink);
