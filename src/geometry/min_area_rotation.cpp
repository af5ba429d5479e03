#include "geometry/min_area_rotation.h"

#include <cmath>

#include "foundation/angles.h"

double MinimumAreaRotationSearch(const TBoxAtAngle& boxAt, double& width, double& height) {
  double w = 0.0, h = 0.0;
  boxAt(0.0, w, h);
  width = w;
  height = h;
  double bestArea = w * h;
  double bestTotal = 0.0;

  double step = kMinimumAreaRotationStep;
  double total = step;
  boxAt(total, w, h);
  if (w * h > bestArea) {
    step = -step;
    total = step;
    boxAt(total, w, h);
  }
  // One whole turn brings the shape back where it started; a shape whose box keeps shrinking
  // by rounding noise must not walk on forever.
  const int maxSteps = static_cast<int>(std::ceil(kTwoPi / kMinimumAreaRotationStep));
  for (int i = 0; i < maxSteps && w * h < bestArea; ++i) {
    bestArea = w * h;
    bestTotal = total;
    width = w;
    height = h;
    total += step;
    boxAt(total, w, h);
  }
  return bestTotal;
}
