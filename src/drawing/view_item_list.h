// The lists a view keeps its primitives and its groups in. Each list keeps, as items join it,
// leave it, change their ident or become auxiliary, how many of its entries are not auxiliary
// (the counts the modified flag compares) and its items by ident (finding an item, the highest
// ident handed out), so that none of these walks the list: a planning run asks them of a view
// of tens of thousands of lines once per toolpath it builds.
//
// Every change to the list goes through its own members; it reads like a TListT. An item is
// listed by one view at a time (it knows the index that counts it, and tells it when its ident
// or its auxiliary flag changes). Each change counts in the list's version, so that what was
// made from the list (the view's region maps) tells whether the list is as it was.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "foundation/lists.h"

class CAbstractDrawingPrim;

// The counts and the ident order of one list's entries (an item listed twice counts twice).
class CViewItemIndex {
public:
  CViewItemIndex() = default;
  CViewItemIndex(const CViewItemIndex&) = delete;
  CViewItemIndex& operator=(const CViewItemIndex&) = delete;

  // An entry joins or leaves the list (null entries are not counted). A new item taking the
  // next ident, as lines are made by the hundred thousand, joins inline (the body lies in
  // abstract_drawing_prim.h, where the item's class is known); any other takes ListedSlow.
  inline void Listed(CAbstractDrawingPrim* item);
  void Unlisted(CAbstractDrawingPrim* item);
  // Entries leave together, as Unlisted for each in the given order would leave the index. The
  // newest entries of a long list are found in one walk of the tail rather than a search each
  // (a toolpath's scratch of tens of thousands of lines).
  void UnlistedMany(const std::vector<CAbstractDrawingPrim*>& items);
  // The item's ident is about to become the given one, or its auxiliary flag has changed.
  void IdentChanging(CAbstractDrawingPrim* item, std::int32_t ident);
  void AuxiliaryChanged(CAbstractDrawingPrim* item, bool auxiliary);
  // The list goes while items are still on it: they forget it.
  void ForgetAll();
  // Room for that many more entries of new items, taken at once for a batch of them.
  void Reserve(std::size_t more) {
    const std::size_t wanted = Tail.size() + more;
    if (wanted > Tail.capacity()) Tail.reserve(std::max(wanted, 2 * Tail.capacity()));
  }

  // Entries whose item is not auxiliary.
  int GetVisibleCount() const { return Visible; }
  // The entries by ident, in the order they joined among equal idents.
  using TByIdent = std::multimap<std::int32_t, CAbstractDrawingPrim*>;
  const TByIdent& ByIdent() const {
    Settle();
    return Idents;
  }
  // Calls visit(item) for the entries from the ident on, in the order of ByIdent(), without
  // moving the tail into the tree (a sweep of the newest entries would otherwise pay a node
  // for each of them just to walk them once).
  template <typename Visit>
  void VisitFrom(std::int32_t ident, Visit visit) const {
    for (auto it = Idents.lower_bound(ident); it != Idents.end(); ++it) visit(it->second);
    const auto below = [](const TTailEntry& e, std::int32_t v) { return e.Ident < v; };
    for (auto e = std::lower_bound(Tail.begin(), Tail.end(), ident, below); e != Tail.end(); ++e)
      if (e->Item != nullptr) visit(e->Item);
  }
  // The one item of the ident, null when there is none; several entries of the ident (other
  // items, or the item twice) answer null too and set several.
  CAbstractDrawingPrim* OnlyItemOf(std::int32_t ident, bool& several) const;
  // The highest ident in first..last, or first - 1 when there is none.
  std::int32_t HighestIdentIn(std::int32_t first, std::int32_t last) const;
  // Whether an entry that moves within the list may keep its place in the ident order as it
  // is: no two entries share an ident (an entry taken out and in again goes behind the others
  // of its ident) and no item of the list went over to another list (taking it in again would
  // take it back).
  bool EntriesMayStay() const { return Repeats == 0 && !LostItems; }

private:
  void ListedSlow(CAbstractDrawingPrim* item);
  void Erase(CAbstractDrawingPrim* item, std::int32_t ident);
  void Insert(CAbstractDrawingPrim* item, std::int32_t ident);
  // Entries of the tail; an erased one keeps its ident and loses its item until it is dropped.
  struct TTailEntry {
    std::int32_t Ident;
    CAbstractDrawingPrim* Item;
  };
  using TTail = std::vector<TTailEntry>;
  // The tail's entries of the ident.
  std::pair<TTail::iterator, TTail::iterator> TailRange(std::int32_t ident) const;
  // Moves the tail's entries into the tree.
  void Settle() const;
  // Drops erased entries from the end of the tail, and all of them when they are many.
  void Tidy();

  int Visible = 0;
  // New items take idents above every other, one after the other: their entries go on a tail
  // in ident order, above every ident of the tree, which costs no node and no search down the
  // tree; an entry that would not go last, and a walk of the whole order, move the tail into
  // the tree first.
  mutable TByIdent Idents;
  mutable TTail Tail;
  // Erased entries on the tail.
  mutable std::size_t TailErased = 0;
  // Entries whose ident an earlier entry has too.
  std::size_t Repeats = 0;
  // Set once another list has taken over an item of this one.
  bool LostItems = false;
};

// A view's list of items of type T (CGraphic, CGroup); it never owns them.
template <typename T>
class TViewItemList : private TListT<T> {
  using Base = TListT<T>;

public:
  TViewItemList() : Base(false, true) {}
  ~TViewItemList() override { Index.ForgetAll(); }

  using Base::begin;
  using Base::Data;
  using Base::end;
  using Base::First;
  using Base::GetCount;
  using Base::GetItem;
  using Base::IndexOf;
  using Base::Last;
  using Base::operator[];

  void Add(T* p) {
    // Appended in place while there is room (the list takes duplicates, so nothing is searched).
    if (this->Count < this->Capacity) this->Items[this->Count++] = p;
    else Base::Add(p);
    ++version_;
    Index.Listed(p);
  }
  void Insert(std::int32_t index, T* p) {
    Base::Insert(index, p);
    ++version_;
    Index.Listed(p);
  }
  void Delete(std::int32_t index) {
    T* p = Base::GetItem(index);
    Base::Delete(index);
    ++version_;
    Index.Unlisted(p);
  }
  void Remove(T* p) {
    const std::int32_t i = IndexOf(p);
    if (i >= 0) Delete(i);
  }
  void SetItem(std::int32_t index, T* p) {
    T* old = Base::GetItem(index);
    Base::SetItem(index, p);
    ++version_;
    Index.Unlisted(old);
    Index.Listed(p);
  }
  void SetCount(std::int32_t n) {
    for (std::int32_t i = n < 0 ? 0 : n; i < GetCount(); ++i) Index.Unlisted(Base::GetItem(i));
    Base::SetCount(n);
    ++version_;
  }
  // Closes up the entries from first on that keep(entry) lets stay, in order, and drops the
  // others: what SetItem for each entry kept and SetCount leave. Where the entries may stay in
  // the index, only the dropped ones leave it, instead of every moved one going out and in.
  template <typename Keep>
  void CloseUp(std::int32_t first, Keep keep) {
    std::int32_t kept = first < 0 ? 0 : first;
    ++version_;
    if (Index.EntriesMayStay()) {
      for (std::int32_t i = kept; i < GetCount(); ++i) {
        T* p = Base::GetItem(i);
        if (keep(p)) Base::SetItem(kept++, p);
        else Index.Unlisted(p);
      }
      Base::SetCount(kept);
      return;
    }
    for (std::int32_t i = kept; i < GetCount(); ++i)
      if (keep(GetItem(i))) SetItem(kept++, GetItem(i));
    SetCount(kept);
  }

  // Drops the entries at the given positions (each once, from the last to the first), closing
  // up the list: what CloseUp leaves with a keep that refuses exactly those entries.
  void DropAt(const std::vector<std::int32_t>& descending) {
    if (descending.empty()) return;
    if (!Index.EntriesMayStay()) {
      // CloseUp asks once per entry from the first dropped on, in order.
      std::size_t next = descending.size();
      std::int32_t at = descending.back();
      CloseUp(at, [&](T*) {
        const bool drop = next > 0 && descending[next - 1] == at++;
        if (drop) --next;
        return !drop;
      });
      return;
    }
    // Checked before anything moves, so that a refused call leaves the list as it was.
    for (std::size_t k = 0; k < descending.size(); ++k)
      if (descending[k] < 0 || descending[k] >= GetCount() || (k > 0 && descending[k - 1] <= descending[k]))
        throw kListIndexOverflow;
    std::vector<CAbstractDrawingPrim*> dropped;
    dropped.reserve(descending.size());
    std::int32_t write = descending.back();
    for (std::size_t k = descending.size(); k-- > 0;) {
      const std::int32_t at = descending[k];
      dropped.push_back(static_cast<T*>(this->Items[at]));
      const std::int32_t run = (k > 0 ? descending[k - 1] : GetCount()) - at - 1;
      std::memmove(this->Items + write, this->Items + at + 1, sizeof(void*) * static_cast<std::size_t>(run));
      write += run;
    }
    Base::SetCount(write);
    ++version_;
    Index.UnlistedMany(dropped);
  }

  // Room for that many more entries, taken at once for a batch of new items: the list and the
  // index grow once instead of by doubling as the items come.
  void Reserve(std::int32_t more) {
    if (more <= 0) return;
    Index.Reserve(static_cast<std::size_t>(more));
    const std::int64_t wanted = static_cast<std::int64_t>(GetCount()) + more;
    if (wanted <= this->Capacity) return;
    if (wanted > INT32_MAX - 32) throw kListIndexOverflow;
    const std::int64_t doubled = std::min<std::int64_t>(2 * static_cast<std::int64_t>(this->Capacity), INT32_MAX - 32);
    this->Reallocate(static_cast<std::int32_t>(std::max(wanted, doubled)));
  }

  const CViewItemIndex& GetIndex() const { return Index; }
  // Moves on every change of the entries or their order.
  std::uint64_t Version() const { return version_; }
  int GetVisibleCount() const { return Index.GetVisibleCount(); }
  // The first entry of the ident in list order, or null.
  T* FindByIdent(std::int32_t ident) const {
    bool several = false;
    if (CAbstractDrawingPrim* only = Index.OnlyItemOf(ident, several)) return static_cast<T*>(only);
    if (!several) return nullptr;
    for (T* p : *this)
      if (p != nullptr && p->GetIdent() == ident) return p;
    return nullptr;
  }

private:
  CViewItemIndex Index;
  std::uint64_t version_ = 0;
};
