// Many small boxes (the edges of an outline, the faces of a solid) in a grid of cubic cells
// about as wide as the boxes are on average, the cells hashed into about two slotCount per box: a
// query looks only at the cells the asked box covers, so making the grid and asking it grow
// linearly with the boxes where an R-tree grows as n log n, and boxes along a curve or a
// surface share no cell with far ones however it runs. Boxes that span many cells (long edges,
// big faces) or lie beyond any drawing's reach, and asked boxes that cover many cells, go
// through the R-tree index beside the grid, which answers them as it answers every box.
//
// The plane's and space's grids are this one template over the box type (its axes read through
// TAxes) and the index it falls back on. The boxes' storage must stay where it is while the
// grid lives (moving the vector keeps it; changing it does not); one grid is asked from one
// thread at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

template <typename TBox, typename TIndex, typename TAxes>
class TBoxGrid {
public:
  static constexpr int kAxes = TAxes::kCount;

  // leastCell: the cells are no narrower than this, for a caller whose queries are wider than
  // its boxes (cells as wide as the boxes would send each such query to the index).
  explicit TBoxGrid(const std::vector<TBox>& boxes, double leastCell = 0.0)
      : boxes_(boxes.data()), count_(boxes.size()) {
    bool any = false;
    double sides = 0.0;
    std::size_t finite = 0;
    // How each box is filed: 0 through the index (not usual, or too large), 1 in the few cells
    // kept in filed[j], 2 cell by cell. Told once: the count and the filing below both read it.
    std::vector<char> filing(count_, 0);
    for (std::size_t j = 0; j < count_; ++j) {
      const TBox& b = boxes_[j];
      if (!Usual(b)) continue;
      filing[j] = 2;
      double side = 0.0;
      for (int k = 0; k < kAxes; ++k) {
        const double lo = TAxes::Lo(b, k), hi = TAxes::Hi(b, k);
        origin_[k] = any ? std::min(origin_[k], lo) : lo;
        top_[k] = any ? std::max(top_[k], hi) : hi;
        side = std::max(side, hi - lo);
      }
      any = true;
      sides += side;
      ++finite;
    }
    // Cells as wide as the average box, never so narrow that the extent holds more than about
    // 10^12 of them across (the cell numbers stay exact).
    double span = 0.0;
    for (int k = 0; k < kAxes; ++k) span = std::max(span, top_[k] - origin_[k]);
    cell_ = finite > 0 ? sides / static_cast<double>(finite) : 1.0;
    cell_ = std::max({cell_, std::isfinite(leastCell) ? leastCell : 0.0, span * 1e-12, 1e-12});
    std::size_t slotCount = 16;
    while (slotCount < 2 * count_) slotCount *= 2;
    mask_ = slotCount - 1;
    slotStart_.assign(slotCount + 1, 0);
    // The slots of a box of kFilingCells cells or fewer (a small box), and how many of them are
    // its own (the rest repeat its first), as the count finds them for the filing.
    struct TFewSlots {
      std::uint32_t Slots[kFilingCells];
      std::int32_t Cells;
    };
    std::vector<TFewSlots> filed(kAxes == 2 ? count_ : 0);
    for (std::size_t j = 0; j < count_; ++j) {
      if (filing[j] == 0) continue;
      const TBox& b = boxes_[j];
      std::size_t cellSlots[kFilingCells];
      std::int32_t fresh[kFilingCells];
      if (FewCells(b, cellSlots, fresh)) {
        filing[j] = 1;
        TFewSlots& few = filed[j];
        few.Cells = 0;
        for (int c = 0; c < kFilingCells; ++c) {
          slotStart_[cellSlots[c]] += fresh[c];
          few.Slots[c] = static_cast<std::uint32_t>(cellSlots[c]);
          few.Cells += fresh[c];
        }
      } else if (Small(b)) {
        ForCells(b, [&](std::size_t slot) { ++slotStart_[slot]; });
      } else {
        filing[j] = 0;
      }
    }
    for (std::size_t j = 0; j < count_; ++j)
      if (filing[j] == 0) large_.push_back(static_cast<std::int32_t>(j));
    // Each slot's count summed up to the slot's end, then the boxes filed from the last back,
    // each slot's from its end: the ends step back to the starts, and every slot lists its boxes
    // in ascending order (no second array of places to fill).
    for (std::size_t k = 1; k < slotStart_.size(); ++k) slotStart_[k] += slotStart_[k - 1];
    // Room after the last slot's boxes for the query's fixed-width copies (never read as boxes).
    slotItems_.resize(static_cast<std::size_t>(slotStart_.back()) + kGatherWidth);
    for (std::size_t j = count_; j-- > 0;) {
      if (filing[j] == 1) {
        // A repeated cell writes back the id its slot already starts with.
        const TFewSlots& few = filed[j];
        for (int c = 0; c < kFilingCells; ++c) {
          const std::int32_t fresh = c < few.Cells ? 1 : 0;
          const auto at = static_cast<std::size_t>(slotStart_[few.Slots[c]] -= fresh);
          const std::int32_t there = slotItems_[at];
          slotItems_[at] = there + (static_cast<std::int32_t>(j) - there) * fresh;
        }
      } else if (filing[j] == 2) {
        ForCells(boxes_[j], [&](std::size_t slot) { slotItems_[static_cast<std::size_t>(--slotStart_[slot])] = static_cast<std::int32_t>(j); });
      }
    }
    if (!large_.empty()) {
      std::vector<TBox> largeBoxes;
      largeBoxes.reserve(large_.size());
      for (std::int32_t j : large_) largeBoxes.push_back(boxes_[static_cast<std::size_t>(j)]);
      largeIndex_ = std::make_unique<TIndex>(largeBoxes);
    }
    seen_.assign(count_, -1);
    any_ = any;
  }
  TBoxGrid(const TBoxGrid&) = delete;
  TBoxGrid& operator=(const TBoxGrid&) = delete;

  // The ids (box indexes) whose boxes meet the box, touching included, ascending and each once
  // (ids holds nothing else after).
  void QuerySorted(const TBox& box, std::vector<int>& ids) const {
    ids.clear();
    if (!box.IsFinite()) {
      WholeIndex().QuerySorted(box, ids);
      return;
    }
    if (any_ && MeetsExtent(box)) {
      TBox clipped = box;
      for (int k = 0; k < kAxes; ++k) {
        TAxes::SetLo(clipped, k, std::max(TAxes::Lo(box, k), origin_[k]));
        TAxes::SetHi(clipped, k, std::min(TAxes::Hi(box, k), top_[k]));
      }
      if (++query_ == 0) {
        // The counter came round: forget who saw what.
        std::fill(seen_.begin(), seen_.end(), -1);
        query_ = 1;
      }
      // A box of kQueryCells cells or fewer is small.
      if (!QueryFewCells(box, clipped, ids)) {
        if (!Small(clipped)) {
          // A whole index answers a wide query in time of its answer, but costs a sort of all
          // the boxes to make: the first few wide queries scan the boxes instead, where the
          // index reports the same boxes.
          if constexpr (requires { TIndex::kReportsMeetingBoxes; }) {
            if (!wholeIndex_ && wideScans_ < kWideScans) {
              ++wideScans_;
              for (std::size_t j = 0; j < count_; ++j)
                if (!boxes_[j].IsFinite() || Meet(box, boxes_[j])) ids.push_back(static_cast<int>(j));
              return;
            }
          }
          WholeIndex().QuerySorted(box, ids);
          return;
        }
        ForCells(clipped, [&](std::size_t slot) {
          for (std::int32_t k = slotStart_[slot]; k < slotStart_[slot + 1]; ++k) {
            const std::int32_t j = slotItems_[static_cast<std::size_t>(k)];
            if (seen_[static_cast<std::size_t>(j)] == query_) continue;
            seen_[static_cast<std::size_t>(j)] = query_;
            if (Meet(box, boxes_[static_cast<std::size_t>(j)])) ids.push_back(j);
          }
        });
      }
    }
    if (ids.size() <= kNetworkWidth && !largeIndex_) {
      SortFew(ids);
      return;
    }
    if (largeIndex_) {
      largeIndex_->QuerySorted(box, largeIds_);
      for (int k : largeIds_) ids.push_back(large_[static_cast<std::size_t>(k)]);
    }
    // A wide query's many ids are put in order through one bit per box where those bits take
    // fewer words than there are ids to sort.
    if (ids.size() > 64 && count_ / 64 <= ids.size() && SortByBits(ids)) return;
    std::sort(ids.begin(), ids.end());
  }

private:
  // Orders distinct ids (box indexes) by setting one bit per id and reading the set bits back
  // in order; false, the ids left as they were, where an id comes twice (which a sort keeps).
  bool SortByBits(std::vector<int>& ids) const {
    bits_.assign((count_ + 63) / 64, 0);
    for (const int id : ids) {
      std::uint64_t& word = bits_[static_cast<std::size_t>(id) >> 6];
      const std::uint64_t bit = std::uint64_t{1} << (static_cast<unsigned>(id) & 63u);
      if ((word & bit) != 0) return false;
      word |= bit;
    }
    ids.clear();
    for (std::size_t w = 0; w < bits_.size(); ++w)
      for (std::uint64_t word = bits_[w]; word != 0; word &= word - 1)
        ids.push_back(static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(word))));
    return true;
  }

  // The most boxes of one cell the quick path of a plane query copies at once, and the most ids
  // the sorting network puts in order.
  static constexpr std::size_t kGatherWidth = 8;
  static constexpr std::size_t kNetworkWidth = 8;
  // The most cells a query takes the quick path with (a slanted edge's box covers two by three
  // cells often enough), and the most a box being filed in does.
  static constexpr int kQueryCells = 6;
  static constexpr int kFilingCells = 4;

  // The quick path of a plane query whose clipped box covers at most kQueryCells cells, each
  // listing at most kGatherWidth boxes (the usual query along an outline): the cells' lists
  // are copied side by side at a fixed width and their boxes tested
  // without a branch, each written out and kept or not by its tests. Which cells a box covers,
  // how many boxes a cell lists and whether a box meets follow the shapes, and at many boxes no
  // branch predictor learns them: each guess missed would cost more than the test. The ids are
  // those of the cell walk, in another order (the query sorts them). False, with nothing done,
  // for other queries.
  bool QueryFewCells(const TBox& box, const TBox& clipped, std::vector<int>& ids) const {
    std::size_t cellSlots[kQueryCells];
    std::int32_t fresh[kQueryCells];
    if (!FewCells(clipped, cellSlots, fresh)) return false;
    std::int32_t begin[kQueryCells], length[kQueryCells];
    bool few = true;
    for (int c = 0; c < kQueryCells; ++c) {
      begin[c] = slotStart_[cellSlots[c]];
      length[c] = (slotStart_[cellSlots[c] + 1] - begin[c]) * fresh[c];
      few &= static_cast<std::size_t>(length[c]) <= kGatherWidth;
    }
    if (!few) return false;
    {
      std::int32_t found[kQueryCells * kGatherWidth];
      std::size_t count = 0;
      for (int c = 0; c < kQueryCells; ++c) {
        std::copy_n(slotItems_.data() + begin[c], kGatherWidth, found + count);
        count += static_cast<std::size_t>(length[c]);
      }
      std::size_t kept = 0;
      for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t j = found[k];
        std::int32_t& seen = seen_[static_cast<std::size_t>(j)];
        const bool unseen = seen != query_;
        seen = query_;
        found[kept] = j;
        kept += static_cast<std::size_t>(unseen & MeetWithoutBranches(box, boxes_[static_cast<std::size_t>(j)]));
      }
      ids.assign(found, found + kept);
      return true;
    }
  }

  // Meet with every comparison made (the same answer).
  static bool MeetWithoutBranches(const TBox& a, const TBox& b) {
    bool meet = true;
    for (int k = 0; k < kAxes; ++k) meet &= (TAxes::Lo(a, k) <= TAxes::Hi(b, k)) & (TAxes::Lo(b, k) <= TAxes::Hi(a, k));
    return meet;
  }

  // Up to kNetworkWidth ids in ascending order through a fixed sorting network of minima and
  // maxima (no branch on the ids), the rest of its width filled with the largest id.
  static void SortFew(std::vector<int>& ids) {
    const std::size_t n = ids.size();
    if (n < 2) return;
    int v[kNetworkWidth];
    for (std::size_t k = 0; k < kNetworkWidth; ++k) v[k] = k < n ? ids[k] : std::numeric_limits<int>::max();
    auto order = [&](int a, int b) {
      const int lo = std::min(v[a], v[b]), hi = std::max(v[a], v[b]);
      v[a] = lo;
      v[b] = hi;
    };
    // Batcher's odd-even merge network for eight.
    order(0, 1), order(2, 3), order(4, 5), order(6, 7);
    order(0, 2), order(1, 3), order(4, 6), order(5, 7);
    order(1, 2), order(5, 6);
    order(0, 4), order(1, 5), order(2, 6), order(3, 7);
    order(2, 4), order(3, 5);
    order(1, 2), order(3, 4), order(5, 6);
    std::copy_n(v, n, ids.begin());
  }

  // Boxes beyond any drawing's reach (the sentinels of empty faces at -FLT_MAX) would stretch
  // the grid's extent until every real box shared one cell: the index keeps them.
  static bool Usual(const TBox& box) {
    if (!box.IsFinite()) return false;
    for (int k = 0; k < kAxes; ++k)
      if (!(std::fabs(TAxes::Lo(box, k)) <= 1e30 && std::fabs(TAxes::Hi(box, k)) <= 1e30)) return false;
    return true;
  }

  // A box spanning more cells than this is asked through the index.
  static constexpr double kMostCells = kAxes == 2 ? 16.0 : 64.0;

  static bool Meet(const TBox& a, const TBox& b) {
    for (int k = 0; k < kAxes; ++k)
      if (!(TAxes::Lo(a, k) <= TAxes::Hi(b, k) && TAxes::Lo(b, k) <= TAxes::Hi(a, k))) return false;
    return true;
  }

  bool MeetsExtent(const TBox& box) const {
    for (int k = 0; k < kAxes; ++k)
      if (!(TAxes::Lo(box, k) <= top_[k] && origin_[k] <= TAxes::Hi(box, k))) return false;
    return true;
  }

  std::int64_t Cell(double v, int axis) const {
    // Clamped so that a far box's cell number stays a number. The floor taken by hand (the same
    // as std::floor within the clamp, without a library call): making and asking the grid count
    // cells several times for every box.
    const double q = std::clamp((v - origin_[axis]) / cell_, -4e18, 4e18);
    auto cell = static_cast<std::int64_t>(q);
    if (static_cast<double>(cell) > q) --cell;
    return cell;
  }

  bool Small(const TBox& box) const {
    // Asked in cell widths first: a box far larger than the cells must not count its cells one
    // by one.
    double cells = 1.0;
    for (int k = 0; k < kAxes; ++k) cells *= (TAxes::Hi(box, k) - TAxes::Lo(box, k)) / cell_ + 1.0;
    if (!(cells <= 4.0 * kMostCells)) return false;
    std::int64_t covered = 1;
    for (int k = 0; k < kAxes; ++k) covered *= Cell(TAxes::Hi(box, k), k) - Cell(TAxes::Lo(box, k), k) + 1;
    return static_cast<double>(covered) <= kMostCells;
  }

  // The slot of a cell. In the plane, blocks of 4 x 4 cells are hashed and the cells of a block
  // take 16 neighbouring slots: boxes along an outline fill and ask cells one beside the other,
  // which then mostly share the cache line of their slots instead of each reading a line of its
  // own from anywhere in the table.
  std::size_t SlotOf(const std::int64_t* at) const {
    if constexpr (kAxes == 2) return PlaneSlot(at[0], at[1]);
    constexpr int kBlockBits = kAxes == 2 ? 2 : 0;
    std::uint64_t h = 0, inBlock = 0;
    for (int k = 0; k < kAxes; ++k) {
      h = (h ^ static_cast<std::uint64_t>(at[k] >> kBlockBits)) * 0x9E3779B97F4A7C15ull;
      inBlock = inBlock << kBlockBits | (static_cast<std::uint64_t>(at[k]) & ((1u << kBlockBits) - 1));
    }
    return static_cast<std::size_t>((((h ^ (h >> 29)) << (kAxes * kBlockBits)) | inBlock) & mask_);
  }

  // The cells of the plane shapes of up to N cells: cell c of a box (across + 1) cells wide and
  // (up + 1) high, taken row by row, at [across * N + up][c]; the places past the shape's cells
  // hold the first cell.
  template <int N>
  struct TFewCellShapes {
    std::int8_t Across[N * N][N] = {};
    std::int8_t Up[N * N][N] = {};
    constexpr TFewCellShapes() {
      for (int a = 0; a < N; ++a)
        for (int u = 0; u < N; ++u)
          for (int c = 0; c < (a + 1) * (u + 1) && c < N; ++c) {
            Across[a * N + u][c] = static_cast<std::int8_t>(c % (a + 1));
            Up[a * N + u][c] = static_cast<std::int8_t>(c / (a + 1));
          }
    }
  };

  // The slots of the cells a plane box covers when they are N or fewer (a row, a column, or a
  // block of them), without a branch on how they lie: N slots, those past the box's cells
  // repeating its first cell's with fresh 0 (1 for the box's own cells). False for a box
  // covering more cells, and in space.
  template <int N>
  [[gnu::always_inline]] bool FewCells(const TBox& box, std::size_t (&cellSlots)[N], std::int32_t (&fresh)[N]) const {
    if constexpr (kAxes != 2) {
      return false;
    } else {
      const std::int64_t x0 = Cell(TAxes::Lo(box, 0), 0), y0 = Cell(TAxes::Lo(box, 1), 1);
      const std::int64_t across = Cell(TAxes::Hi(box, 0), 0) - x0, up = Cell(TAxes::Hi(box, 1), 1) - y0;
      if (!(across >= 0 && up >= 0 && across < N && up < N && (across + 1) * (up + 1) <= N)) return false;
      static constexpr TFewCellShapes<N> kShapes{};
      const auto shape = static_cast<std::size_t>(across * N + up);
      const std::int64_t cells = (across + 1) * (up + 1);
      for (int c = 0; c < N; ++c) {
        fresh[c] = c < cells ? 1 : 0;
        cellSlots[c] = PlaneSlot(x0 + kShapes.Across[shape][c], y0 + kShapes.Up[shape][c]);
      }
      return true;
    }
  }

  // SlotOf in the plane, written out.
  std::size_t PlaneSlot(std::int64_t x, std::int64_t y) const {
    std::uint64_t h = static_cast<std::uint64_t>(x >> 2) * 0x9E3779B97F4A7C15ull;
    h = (h ^ static_cast<std::uint64_t>(y >> 2)) * 0x9E3779B97F4A7C15ull;
    const std::uint64_t inBlock = (static_cast<std::uint64_t>(x) & 3u) << 2 | (static_cast<std::uint64_t>(y) & 3u);
    return static_cast<std::size_t>(((h ^ (h >> 29)) << 4 | inBlock) & mask_);
  }

  // Visits the slot of every cell the box covers.
  template <typename TVisit>
  void ForCells(const TBox& box, TVisit&& visit) const {
    std::int64_t lo[kAxes], hi[kAxes], at[kAxes];
    for (int k = 0; k < kAxes; ++k) {
      lo[k] = at[k] = Cell(TAxes::Lo(box, k), k);
      hi[k] = Cell(TAxes::Hi(box, k), k);
    }
    while (true) {
      visit(SlotOf(at));
      int k = 0;
      while (k < kAxes && at[k] == hi[k]) {
        at[k] = lo[k];
        ++k;
      }
      if (k == kAxes) return;
      ++at[k];
    }
  }

  const TIndex& WholeIndex() const {
    if (!wholeIndex_) wholeIndex_ = std::make_unique<TIndex>(std::vector<TBox>(boxes_, boxes_ + count_));
    return *wholeIndex_;
  }

  const TBox* boxes_;
  std::size_t count_;
  bool any_ = false;
  double origin_[kAxes] = {};
  double top_[kAxes] = {};
  double cell_ = 1.0;
  std::size_t mask_ = 0;
  // The box ids of each slot: slotItems_[slotStart_[s] .. slotStart_[s + 1]).
  std::vector<std::int32_t> slotStart_, slotItems_;
  std::vector<std::int32_t> large_;
  std::unique_ptr<TIndex> largeIndex_;
  mutable std::vector<int> largeIds_;
  mutable std::unique_ptr<TIndex> wholeIndex_;
  // The wide queries answered by a scan of the boxes before the whole index is made.
  static constexpr int kWideScans = 4;
  mutable int wideScans_ = 0;
  // The query that last reported each box, so that a box in several cells is reported once.
  mutable std::vector<std::int32_t> seen_;
  mutable std::vector<std::uint64_t> bits_;
  mutable std::int32_t query_ = 0;
};
