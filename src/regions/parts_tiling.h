// Copies of a rectangular part laid out on a rectangular stock sheet in straight rows: one main
// block of rows and columns, and at most one more block of turned parts in the strip the main
// block leaves over. Two layouts are tried, the part's longer side along the stock's longer
// side and the part turned by 90 degrees; the one holding more parts wins (the turned one on a
// tie). Sizes are in millimetres. The vacuum-mold run takes the total as the parts per sheet.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

class CMaterialShape;

// The limit that means no limit.
inline constexpr int kNoTilingLimit = INT_MAX;

// One block of equal parts. P1 and P2 are the two largest of the part's two sizes and 1.0, P1
// the larger (so no size counts below 1.0); L is the stock's longer side, W its shorter one.
struct T2DPackingMap {
  // 0: P1 runs along L; 1: the part is turned, P2 runs along L.
  int Orientation = 0;
  // Parts across the block's second axis and along its first axis. The first axis is L for the
  // main blocks and for the strip of the turned layout, and W for the strip beside the main
  // block of the first layout.
  int Columns = 0;
  int Rows = 0;
  // min(limit, Rows x Columns).
  int Count = 0;
  // Where the block starts, along L and along W.
  double OffsetX = 0.0;
  double OffsetY = 0.0;
};

using T2DTiling = std::vector<T2DPackingMap>;

// The sum of the blocks' counts (held below INT_MAX).
int SumTiledParts(const T2DTiling& tiling);

// Counts one block of parts whose first shape size (X) runs along the first length and whose
// second size (Y) runs along the second length. Mode 0 counts all that fit; with a limit, mode 3
// makes a main block close to square that still holds the limit, mode 2 cuts the rows and mode 1
// the columns down to the limit; these write the lengths the block uses back. A block that holds
// no part along the axis a limit is shared out over holds 0 parts.
void FillTilingBlock(const CMaterialShape& shape, double& firstLength, int mode, T2DPackingMap& block, int limit,
                     double& secondLength);

// Fills the tiling with the winning layout's blocks and writes its used stock sizes back to the
// two stock sizes (unchanged without a limit). limit: the most parts wanted, kNoTilingLimit for
// no limit. A size that is not a finite number (a damaged design or price record) is refused:
// false, with the tiling emptied (no parts) and the stock sizes left alone.
bool CalcPartsTiling(double& stockSize1, double& stockSize2, T2DTiling& tiling, int limit, double partSize1,
                     double partSize2);
