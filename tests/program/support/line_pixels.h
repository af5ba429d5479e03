// Counts the pixels of the lines drawn in one colour on the editor's white paper. The lines are
// antialiased and a pixel wide, so most of their pixels are the colour blended with the paper:
// a pixel counts when it lies on the way from white to the colour, at least a third of the way.
#pragma once

#include <QColor>
#include <QImage>

#include <cmath>

namespace program_test {

inline int CountLinePixels(const QImage& image, int r, int g, int b) {
  const double dr = r - 255.0, dg = g - 255.0, db = b - 255.0;
  const double length2 = dr * dr + dg * dg + db * db;
  if (length2 == 0) return 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const double pr = c.red() - 255.0, pg = c.green() - 255.0, pb = c.blue() - 255.0;
      const double t = (pr * dr + pg * dg + pb * db) / length2;
      if (t < 1.0 / 3 || t > 1.1) continue;
      const double er = pr - t * dr, eg = pg - t * dg, eb = pb - t * db;
      if (std::sqrt(er * er + eg * eg + eb * eb) <= 12) ++count;
    }
  return count;
}

}  // namespace program_test
