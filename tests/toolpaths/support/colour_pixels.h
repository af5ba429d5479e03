// Counts what the mill simulator's views paint in one colour: the pixels of a picture whose red,
// green and blue each lie within the tolerance of the colour's.
#pragma once

#include <QImage>

#include <cstdlib>

inline int PixelsOf(const QImage& image, QRgb colour, int tolerance = 0) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      n += std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                   std::abs(qBlue(p) - qBlue(colour)) <= tolerance
               ? 1
               : 0;
    }
  return n;
}
