// The growable pointer lists every subsystem keeps its objects in, and small vector helpers.
//
// A list starts with 8 inline slots, so short lists never touch the heap. When full, the
// capacity becomes twice the old one cut down to a multiple of 32, plus 32 (8, 32, 96, 224...).
// Index failures throw the plain C strings "TVoidList - index overflow" and
// "TVoidList - try set negative count", which some callers catch by that type.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/types.h"

inline constexpr const char* kListIndexOverflow = "TVoidList - index overflow";
inline constexpr const char* kListNegativeCount = "TVoidList - try set negative count";

class TVoidList {
public:
  using TCompare = int (*)(void* a, void* b);

  TVoidList() = default;
  virtual ~TVoidList();
  TVoidList(const TVoidList&) = delete;
  TVoidList& operator=(const TVoidList&) = delete;
  TVoidList(TVoidList&& other) noexcept;
  TVoidList& operator=(TVoidList&& other) noexcept;

  std::int32_t GetCount() const { return Count; }
  std::int32_t GetCapacity() const { return Capacity; }
  bool UsesInlineBuffer() const { return Items == Inline; }

  void Add(void* p);
  // The index must lie in 0..Count; outside it throws "TVoidList - index overflow".
  void Insert(std::int32_t index, void* p);
  void Delete(std::int32_t index);
  void Remove(void* p);
  // The highest index that holds the pointer (searching from the end), or -1.
  std::int32_t IndexOf(const void* p) const;
  void* Get(std::int32_t index) const;
  void Put(std::int32_t index, void* p);
  void SetCount(std::int32_t n);
  // Appends this list's pointers to the other list (no duplicate check, no ownership).
  void AppendTo(TVoidList& other) const;
  void Sort(TCompare compare);
  void QuickSort(TCompare compare, std::int32_t left, std::int32_t right);
  void Reverse();
  void RemoveDuplicates();
  void Exchange(std::int32_t i, std::int32_t j);

  void* const* Data() const { return Items; }

protected:
  void Grow();
  void Reallocate(std::int32_t capacity);

  std::int32_t Count = 0;
  std::int32_t Capacity = 8;
  void** Items = Inline;
  void* Inline[8] = {};
};

// A typed list of pointers to T that may own its items and may refuse duplicates.
template <typename T>
class TListT : public TVoidList {
public:
  explicit TListT(bool ownsItems = false, bool allowDuplicates = true)
      : OwnsItems(ownsItems), AllowDuplicates(allowDuplicates) {}
  ~TListT() override {
    if (OwnsItems) DeleteItems();
  }
  TListT(TListT&&) noexcept = default;
  TListT& operator=(TListT&& other) noexcept {
    if (this != &other) {
      if (OwnsItems) DeleteItems();
      TVoidList::operator=(std::move(other));
      OwnsItems = other.OwnsItems;
      AllowDuplicates = other.AllowDuplicates;
    }
    return *this;
  }

  void Add(T* p) {
    if (!AllowDuplicates && IndexOf(p) >= 0) return;
    TVoidList::Add(p);
  }
  void Insert(std::int32_t index, T* p) { TVoidList::Insert(index, p); }
  void Remove(T* p) { TVoidList::Remove(p); }
  T* operator[](std::int32_t index) const { return static_cast<T*>(Get(index)); }
  T* GetItem(std::int32_t index) const { return static_cast<T*>(Get(index)); }
  void SetItem(std::int32_t index, T* p) { Put(index, p); }
  T* First() const { return GetItem(0); }
  T* Last() const { return GetItem(Count - 1); }
  // Deletes every non-null item, last first, then empties the list, whatever OwnsItems says.
  void FreeAll() {
    DeleteItems();
    Count = 0;
  }
  void Sort(int (*compare)(T* a, T* b)) {
    TVoidList::Sort(reinterpret_cast<TCompare>(reinterpret_cast<void*>(compare)));
  }

  T** begin() const { return reinterpret_cast<T**>(Items); }
  T** end() const { return reinterpret_cast<T**>(Items) + Count; }

  bool OwnsItems;
  bool AllowDuplicates;

private:
  void DeleteItems() {
    for (std::int32_t i = Count - 1; i >= 0; --i) {
      T* item = static_cast<T*>(Items[i]);
      // The item's destructor may remove itself from this list: keep indices valid.
      if (i < Count) Items[i] = nullptr;
      delete item;
    }
  }
};

// A typed list whose Clear deletes the items it owns.
template <typename T>
class TDGListT : public TListT<T> {
public:
  explicit TDGListT(bool ownsItems = true) : TListT<T>(ownsItems, true) {}
  virtual void Clear() {
    if (this->OwnsItems) this->FreeAll();
    else this->SetCount(0);
  }
};

// Helpers on standard vectors.
int CompareStrings(const AnsiString& a, const AnsiString& b);
void SortDoubles(std::vector<double>& values, bool ascending);
int IndexOfDouble(double value, const std::vector<double>& values);
void SortIntegers(std::vector<std::int32_t>& values, bool ascending);
bool ContainsInteger(const std::vector<std::int32_t>& values, std::int32_t value);
