// Where a ruler puts its ticks and labels: the world range it shows along so many pixels, a
// step of 1, 2, 4 or 5 times a power of ten aiming at one label every 70 pixels, ten ticks per
// step (long at the step, middle at the half step).
#pragma once

#include <string>
#include <vector>

inline constexpr int kRulerLabelSpacing = 70;
inline constexpr int kRulerMajorTick = 8;
inline constexpr int kRulerHalfTick = 4;
inline constexpr int kRulerMinorTick = 2;

struct TRulerTick {
  double Value = 0.0;
  // Pixels along the ruler from the start of its length, in the direction values grow; a
  // ruler lays them out from its far end when it counts the other way (a mirrored horizontal
  // ruler, a vertical ruler whose y grows downwards).
  int Pixel = 0;
  int Length = 0;
  bool Major = false;
};

struct TRulerLayout {
  double Step = 0.0;
  std::vector<TRulerTick> Ticks;
};

// The step between labelled ticks for a range shown over length pixels; 0 when there is
// nothing to lay out (no length, an empty or inverted range).
double RulerStep(double minValue, double maxValue, int length);
// Every tick from one step below the range to its upper end; none when the upper end is
// exactly 0 or there is nothing to lay out.
TRulerLayout LayoutRulerTicks(double minValue, double maxValue, int length);
// A label: the value with five significant digits in the user's number format.
std::string RulerLabel(double value);
