// Counts the pixels of the lines drawn in one colour on the editor's white paper. The lines are
// antialiased and a pixel wide, so most of their pixels are the colour blended with the paper:
// a pixel counts when it lies on the way from white to the colour, at least a third of the way.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/ui/editor_panel.h"

namespace program_test {

// A colour drawn translucently over the paper (a tool's band) tints it only part of the way:
// `least` lowers the share a pixel needs.
inline int CountLinePixels(const QImage& image, int r, int g, int b, double least = 1.0 / 3) {
  const double dr = r - 255.0, dg = g - 255.0, db = b - 255.0;
  const double length2 = dr * dr + dg * dg + db * db;
  if (length2 == 0) return 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const double pr = c.red() - 255.0, pg = c.green() - 255.0, pb = c.blue() - 255.0;
      const double t = (pr * dr + pg * dg + pb * db) / length2;
      if (t < least || t > 1.1) continue;
      const double er = pr - t * dr, eg = pg - t * dg, eb = pb - t * db;
      if (std::sqrt(er * er + eg * eg + eb * eb) <= 12) ++count;
    }
  return count;
}

// Waits, up to ten seconds, until the editor panel's picture holds more than `least` line pixels
// of every colour; the last picture goes to the test log folder as `shot` (when the run names
// one). The counts, colour by colour.
inline std::vector<int> WaitForLineColours(CEditorPanel& panel, const std::vector<QColor>& colours, int least,
                                           const std::string& shot) {
  std::vector<int> counts(colours.size(), 0);
  QImage picture;
  (void)QTest::qWaitFor(
      [&] {
        picture = panel.grabFramebuffer();
        bool all = true;
        for (std::size_t i = 0; i < colours.size(); ++i) {
          counts[i] = CountLinePixels(picture, colours[i].red(), colours[i].green(), colours[i].blue());
          all = all && counts[i] > least;
        }
        return all;
      },
      10000);
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    picture.save(QString::fromStdString(std::string(logs) + "/" + shot));
  }
  return counts;
}

}  // namespace program_test
