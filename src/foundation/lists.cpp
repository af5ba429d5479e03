/*
 * Stores untyped pointers in one array that starts as the inline buffer inside the object and
 * moves to the heap once more room is needed. Adding, inserting and raising the count get that
 * room through one reallocation step, which keeps the stored pointers and frees the old array only
 * if it came from the heap. Removing entries lowers the count but never the capacity. The
 * pointed-to objects are not deleted here. The free functions at the end work on standard vectors
 * and text.
 */
#include "foundation/lists.h"

#include <cstring>
#include <locale>

TVoidList::~TVoidList() {
  if (Items != Inline) delete[] Items;
}

// The member defaults have already set an empty inline list, so the assignment finds a valid state
// to release.
TVoidList::TVoidList(TVoidList&& other) noexcept { *this = std::move(other); }

TVoidList& TVoidList::operator=(TVoidList&& other) noexcept {
  if (this == &other) return *this;
  if (Items != Inline) delete[] Items;
  Count = other.Count;
  Capacity = other.Capacity;
  if (other.Items == other.Inline) {
    // An inline buffer lives inside the other object, so its slots must be copied; taking the
    // pointer would leave this list pointing into the other one.
    std::memcpy(Inline, other.Inline, sizeof(Inline));
    Items = Inline;
  } else {
    Items = other.Items;
  }
  // The source becomes an empty inline list, so its destructor cannot free the array taken over
  // here.
  other.Items = other.Inline;
  other.Count = 0;
  other.Capacity = 8;
  return *this;
}

void TVoidList::Reallocate(std::int32_t capacity) {
  void** grown = new void*[static_cast<std::size_t>(capacity)];
  if (Count > 0) std::memcpy(grown, Items, sizeof(void*) * static_cast<std::size_t>(Count));
  if (Items != Inline) delete[] Items;
  Items = grown;
  Capacity = capacity;
}

void TVoidList::Grow() {
  const std::int64_t candidate = static_cast<std::int64_t>(Capacity) * 2;
  // Doubling in 64 bits cannot wrap, and the margin of 32 leaves room for the rounding in the next
  // step.
  if (candidate <= Capacity || candidate > INT32_MAX - 32) throw kListIndexOverflow;
  Reallocate(static_cast<std::int32_t>((candidate / 32 + 1) * 32));
}

void TVoidList::Add(void* p) {
  if (Count >= Capacity) Grow();
  Items[Count++] = p;
}

void TVoidList::Insert(std::int32_t index, void* p) {
  // Checked, unlike the unchecked original: an index outside 0..Count would write outside
  // the array.
  if (index < 0 || index > Count) throw kListIndexOverflow;
  // Grows one entry sooner than Add does: with 7 entries in 8 slots, Insert already moves to 32.
  if (Count + 1 >= Capacity) Grow();
  std::memmove(Items + index + 1, Items + index, sizeof(void*) * static_cast<std::size_t>(Count - index));
  Items[index] = p;
  ++Count;
}

void TVoidList::Delete(std::int32_t index) {
  if (index < 0 || index >= Count) throw kListIndexOverflow;
  // Lowered first, so that Count - index is the number of entries behind the gap: deleting index 2
  // of 5 moves 2 pointers.
  --Count;
  std::memmove(Items + index, Items + index + 1, sizeof(void*) * static_cast<std::size_t>(Count - index));
}

void TVoidList::Remove(void* p) {
  // Takes out one occurrence, the last; an absent pointer changes nothing.
  const std::int32_t i = IndexOf(p);
  if (i >= 0) Delete(i);
}

std::int32_t TVoidList::IndexOf(const void* p) const {
  for (std::int32_t i = Count - 1; i >= 0; --i)
    if (Items[i] == p) return i;
  return -1;
}

void* TVoidList::Get(std::int32_t index) const {
  if (index < 0 || index >= Count) throw kListIndexOverflow;
  return Items[index];
}

void TVoidList::Put(std::int32_t index, void* p) {
  if (index < 0 || index >= Count) throw kListIndexOverflow;
  Items[index] = p;
}

void TVoidList::SetCount(std::int32_t n) {
  if (n < 0) throw kListNegativeCount;
  if (n > Capacity) {
    // The next multiple of 32 above n must still be a valid count.
    const std::int64_t capacity = (static_cast<std::int64_t>(n) / 32 + 1) * 32;
    // For n = 32 and capacity 8 the result is 64, as an exact multiple also gets a further 32.
    if (capacity > INT32_MAX) throw kListIndexOverflow;
    Reallocate(static_cast<std::int32_t>(capacity));
  }
  // Shrinking drops the entries from the end, as deleting each last one in turn would.
  for (std::int32_t i = Count; i < n; ++i) Items[i] = nullptr;
  Count = n;
}

void TVoidList::AppendTo(TVoidList& other) const {
  // Taken before the other list grows: the other list may be this one.
  const std::int32_t n = Count;
  if (n == 0) return;
  const std::int32_t old = other.Count;
  if (static_cast<std::int64_t>(old) + n > INT32_MAX) throw kListIndexOverflow;
  other.SetCount(old + n);
  // Items is read after the growth, so appending a list to itself copies from the new array, and
  // the two halves do not overlap.
  std::memcpy(other.Items + old, Items, sizeof(void*) * static_cast<std::size_t>(n));
}

void TVoidList::Sort(TCompare compare) {
  if (Count > 1) QuickSort(compare, 0, Count - 1);
}

// Sorts by partitioning around the middle entry; equal entries may change their order. The scans
// have no bounds check and rely on compare giving a consistent order. With 3, 1, 2 the pivot is 1:
// the first swap gives 1, 3, 2, then the right part 3, 2 is sorted.
void TVoidList::QuickSort(TCompare compare, std::int32_t left, std::int32_t right) {
  std::int32_t i = left, j = right;
  void* pivot = Items[(left + right) / 2];
  do {
    while (compare(Items[i], pivot) < 0) ++i;
    while (compare(Items[j], pivot) > 0) --j;
    if (i <= j) {
      std::swap(Items[i], Items[j]);
      ++i;
      --j;
    }
  } while (i < j);
  if (left < j) QuickSort(compare, left, j);
  if (i < right) QuickSort(compare, i, right);
}

void TVoidList::Reverse() {
  for (std::int32_t i = 0; i < Count / 2; ++i) std::swap(Items[i], Items[Count - 1 - i]);
}

// Keeps the first occurrence of each pointer. The inner loop runs backwards, so a deletion shifts
// only entries already checked.
void TVoidList::RemoveDuplicates() {
  for (std::int32_t i = 0; i < Count; ++i)
    for (std::int32_t j = Count - 1; j > i; --j)
      if (Items[j] == Items[i]) Delete(j);
}

void TVoidList::Exchange(std::int32_t i, std::int32_t j) {
  if (i < 0 || i >= Count || j < 0 || j >= Count) throw kListIndexOverflow;
  std::swap(Items[i], Items[j]);
}

// ---------------------------------------------------------------- vector helpers

int CompareStrings(const AnsiString& a, const AnsiString& b) {
  // Locale-aware and case-sensitive, like the class library's comparison; the collation of
  // the user's locale when it is available, byte order otherwise.
  static const std::locale loc = [] {
    try {
      return std::locale("");
    } catch (...) {
      return std::locale::classic();
    }
  }();
  // The locale is chosen at the first call and kept for all later ones.
  const auto& coll = std::use_facet<std::collate<char>>(loc);
  return coll.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

// After pass i, position i holds its final value: ascending, 3, 1, 2 becomes 1, 3, 2 and then 1,
// 2, 3.
void SortDoubles(std::vector<double>& values, bool ascending) {
  const std::size_t n = values.size();
  if (n < 2) return;
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if ((ascending && !(values[j] >= values[i])) || (!ascending && values[j] > values[i]))
        std::swap(values[i], values[j]);
}

// Finds the first value within 1e-9 of the one sought, limits included; a NaN matches nothing.
int IndexOfDouble(double value, const std::vector<double>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double d = values[i] - value;
    if (d <= 1e-9 && d >= -1e-9) return static_cast<int>(i);
  }
  return -1;
}

void SortIntegers(std::vector<std::int32_t>& values, bool ascending) {
  const std::size_t n = values.size();
  if (n < 2) return;
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if ((ascending && values[j] < values[i]) || (!ascending && values[i] < values[j]))
        std::swap(values[i], values[j]);
}

bool ContainsInteger(const std::vector<std::int32_t>& values, std::int32_t value) {
  for (auto v : values)
    if (v == value) return true;
  return false;
}
