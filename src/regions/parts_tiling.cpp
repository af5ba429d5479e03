#include "regions/parts_tiling.h"

#include <algorithm>
#include <cmath>

#include "machines/material_shape.h"

namespace {

// Sizes closer than this count as equal when the stock's sides and the strips are compared.
constexpr double kStripMargin = 0.0001;

int Clamped(std::int64_t n) {
  if (n > INT_MAX) return INT_MAX;
  return n < 0 ? 0 : static_cast<int>(n);
}

// limit shared out over n: 0 when n holds nothing, so that a part that does not fit gives an
// empty block rather than a division by zero.
int ShareOf(int limit, int n) { return n > 0 ? limit / n : 0; }

// ceil(sqrt(v)), at most cap (0 for a value that is not positive).
int CeilRootAtMost(double v, int cap) {
  if (!(v > 0)) return 0;
  const double root = std::ceil(std::sqrt(v));
  return root >= static_cast<double>(cap) ? cap : static_cast<int>(root);
}

enum : int { kModeAll = 0, kModeColumns = 1, kModeRows = 2, kModeMain = 3 };

struct TTrial {
  T2DTiling Blocks;
  double Size1 = 0.0;
  double Size2 = 0.0;
};

}  // namespace

int SumTiledParts(const T2DTiling& tiling) {
  std::int64_t sum = 0;
  for (const T2DPackingMap& block : tiling) sum += block.Count;
  return Clamped(sum);
}

void FillTilingBlock(const CMaterialShape& shape, double& firstLength, int mode, T2DPackingMap& block, int limit,
                     double& secondLength) {
  limit = std::max(limit, 0);
  const double dimA = shape.X, dimB = shape.Y;
  int cols = CMaterialShape::PiecesAlong(secondLength, dimB);
  int rows = CMaterialShape::PiecesAlong(firstLength, dimA);
  if (mode == kModeMain) {
    // A block close to square that still holds the limit.
    int h = std::min(rows, CeilRootAtMost(limit * dimB / dimA, rows));
    int o = std::min(cols, ShareOf(limit, h));
    if (static_cast<std::int64_t>(h) * o < limit) {
      o = std::min(cols, CeilRootAtMost(limit * dimA / dimB, cols));
      h = std::min(rows, ShareOf(limit, o));
    }
    if (static_cast<std::int64_t>(h) * o >= limit) {
      rows = h;
      cols = o;
    }
    firstLength = rows * dimA;
    secondLength = cols * dimB;
  } else if (mode == kModeRows) {
    rows = std::min(rows, ShareOf(limit, cols));
    firstLength = rows * dimA;
  } else if (mode == kModeColumns) {
    cols = std::min(cols, ShareOf(limit, rows));
    secondLength = cols * dimB;
  }
  block.Count = std::min(limit, Clamped(static_cast<std::int64_t>(rows) * cols));
  block.Columns = cols;
  block.Rows = rows;
}

bool CalcPartsTiling(double& stockSize1, double& stockSize2, T2DTiling& tiling, int limit, double partSize1,
                     double partSize2) {
  // A size that is no number would sort below 1.0 and be counted as a part of 1 mm.
  if (!std::isfinite(stockSize1) || !std::isfinite(stockSize2) || !std::isfinite(partSize1) ||
      !std::isfinite(partSize2)) {
    tiling.clear();
    return false;
  }
  const bool limited = limit != kNoTilingLimit;
  // The part as a scratch shape, its two largest sizes first (mm, stored as given).
  CMaterialShape part(partSize2, partSize1, 1.0, 0);
  part.Sort();
  const CMaterialShape turned = part.Reoriented(1);
  const double p1 = part.X, p2 = part.Y;
  const bool secondLonger = stockSize2 - kStripMargin > stockSize1;

  // Parts with P1 along the stock's longer side, and a strip of turned parts beyond them.
  TTrial first{{}, stockSize1, stockSize2};
  {
    double& l = secondLonger ? first.Size2 : first.Size1;
    double& w = secondLonger ? first.Size1 : first.Size2;
    T2DPackingMap block;
    FillTilingBlock(part, l, limited ? kModeMain : kModeAll, block, limit, w);
    first.Blocks.push_back(block);
    if (l > p1 + kStripMargin && block.Count < limit) {
      const double rest = l - std::floor(l / p1) * p1;
      if (rest > p2 + kStripMargin) {
        block.OffsetX = p1 * block.Rows;
        block.Orientation = 1;
        double used = rest;
        FillTilingBlock(part, w, limited ? kModeColumns : kModeAll, block, limit - block.Count, used);
        first.Blocks.push_back(block);
        l = l - rest + used;
      }
    }
  }

  // Turned parts, and a strip of parts with P1 along L beside them.
  TTrial second{{}, stockSize1, stockSize2};
  {
    double& l = secondLonger ? second.Size2 : second.Size1;
    double& w = secondLonger ? second.Size1 : second.Size2;
    T2DPackingMap block;
    block.Orientation = 1;
    FillTilingBlock(turned, l, limited ? kModeMain : kModeAll, block, limit, w);
    second.Blocks.push_back(block);
    if (w > p1 + kStripMargin && block.Count < limit) {
      const double rest = w - std::floor(w / p1) * p1;
      if (rest > p2 + kStripMargin) {
        block.OffsetX = 0.0;
        block.OffsetY = p1 * block.Columns;
        block.Orientation = 0;
        double used = rest;
        FillTilingBlock(part, l, limited ? kModeRows : kModeAll, block, limit - block.Count, used);
        second.Blocks.push_back(block);
        w = w - rest + used;
      }
    }
  }

  // On a tie the turned layout wins.
  const TTrial& winner = SumTiledParts(second.Blocks) < SumTiledParts(first.Blocks) ? first : second;
  tiling = winner.Blocks;
  stockSize1 = winner.Size1;
  stockSize2 = winner.Size2;
  return true;
}
