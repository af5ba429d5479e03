// The shape stamp: a count, common to all views, that moves on every write to a value an item's
// change test compares (a line's position and deltas, a circle's radius, an arc's angles), to
// the rest of what a view's region maps are compared with (a line's pending rotation and scale,
// its reversed flag, an item's machine type and region role), on every new item (it starts
// changed) and on every member a group takes in or lets go. A group that found none of its lines
// changed at some stamp needs not ask its lines again while the stamp stays: nothing they could
// answer differently has been written since; nor needs a view compare its maps with its lines.
//
// The values are kept in TShapeValue (and the small ones in TShapeField), which reads as the
// value and moves the stamp on each write, so that no path that edits a line (moves, node edits,
// undo and redo, loading, transforms) can change it behind the groups' and the maps' backs.
#pragma once

#include <atomic>
#include <cstdint>

namespace shape_stamp_detail {
inline std::atomic<std::uint64_t> Stamp{1};
inline thread_local int NewItemsOnly = 0;
}

inline std::uint64_t ShapeStamp() { return shape_stamp_detail::Stamp.load(std::memory_order_acquire); }
inline void MoveShapeStamp() {
  if (shape_stamp_detail::NewItemsOnly == 0) shape_stamp_detail::Stamp.fetch_add(1, std::memory_order_acq_rel);
}

// While one lasts, the calling thread writes only items it is making (an item read from a
// stream, before anything holds it): their writes move no stamp. No group holds them and no view
// lists them yet, so nothing that compares the stamp was made of them; a group that takes one in,
// and a view that lists one, are told of it then. Items read from a stream by the dozen (the
// copies a query puts into a view and takes away again) would otherwise make every view compare
// its region maps with its lines again.
class TNewItemsOnly {
public:
  TNewItemsOnly() { ++shape_stamp_detail::NewItemsOnly; }
  ~TNewItemsOnly() { --shape_stamp_detail::NewItemsOnly; }
  TNewItemsOnly(const TNewItemsOnly&) = delete;
  TNewItemsOnly& operator=(const TNewItemsOnly&) = delete;
};

// A double that moves the shape stamp when written.
class TShapeValue {
public:
  // Explicit, so that `flag ? line->Radius : 0.0` reads the value rather than being ambiguous.
  explicit TShapeValue(double value = 0.0) : value_(value) {}
  TShapeValue(const TShapeValue&) = default;
  TShapeValue& operator=(const TShapeValue& other) { return *this = other.value_; }
  TShapeValue& operator=(double value) {
    value_ = value;
    MoveShapeStamp();
    return *this;
  }
  // Writes the value of an item no group holds yet, without moving the stamp: the stamp moves
  // when a group takes the item in, and only groups read it. A view makes lines by the ten
  // thousand, and each move of the stamp is a locked write of memory shared by all threads.
  void SetBeforeGrouping(double value) { value_ = value; }
  operator double() const { return value_; }  // NOLINT: reads as a double
  double Get() const { return value_; }

  TShapeValue& operator+=(double d) { return *this = value_ + d; }
  TShapeValue& operator-=(double d) { return *this = value_ - d; }
  TShapeValue& operator*=(double d) { return *this = value_ * d; }
  TShapeValue& operator/=(double d) { return *this = value_ / d; }

private:
  double value_;
};

// A flag or a code that moves the shape stamp when a write changes it; with a Part, when it
// changes what Part reads of it (all that the stamp's readers compare).
struct TWholeValue {
  template <typename T>
  T operator()(T value) const {
    return value;
  }
};

template <typename T, typename Part = TWholeValue>
class TShapeField {
public:
  constexpr explicit TShapeField(T value = T{}) : value_(value) {}
  TShapeField(const TShapeField&) = default;
  TShapeField& operator=(const TShapeField& other) { return *this = other.value_; }
  TShapeField& operator=(T value) {
    if (Part()(value) != Part()(value_)) MoveShapeStamp();
    value_ = value;
    return *this;
  }
  operator T() const { return value_; }  // NOLINT: reads as the value
  T Get() const { return value_; }

private:
  T value_;
};
