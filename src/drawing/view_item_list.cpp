#include "drawing/view_item_list.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "drawing/abstract_drawing_prim.h"

void CViewItemIndex::ListedSlow(CAbstractDrawingPrim* item) {
  if (item == nullptr) return;
  if (item->ListedBy != this) {
    // An item another view still lists moves here: that view stops counting it.
    while (item->ListedBy != nullptr) {
      item->ListedBy->LostItems = true;
      item->ListedBy->Unlisted(item);
    }
    item->ListedBy = this;
  }
  ++item->Listings;
  if (!item->Auxiliary) ++Visible;
  // A new line takes the next ident: its entry goes last on the tail, as Insert would put it,
  // without the call (a toolpath lists its lines by the hundred thousand).
  const std::int32_t ident = item->GetIdent();
  if (!Tail.empty() && Tail.back().Item != nullptr && Tail.back().Ident < ident) {
    Tail.push_back({ident, item});
    return;
  }
  Insert(item, ident);
}

void CViewItemIndex::Insert(CAbstractDrawingPrim* item, std::int32_t ident) {
  // Most entries go last, behind a live entry: there is nothing to tidy then (the tail is tidied
  // after every entry erased from it, and growing makes it no more due).
  if (!Tail.empty() && Tail.back().Item != nullptr && Tail.back().Ident < ident) {
    Tail.push_back({ident, item});
    return;
  }
  Tidy();
  if (Tail.empty() ? Idents.empty() || std::prev(Idents.end())->first < ident : Tail.back().Ident <= ident) {
    // The last entry of the tail is not erased (Tidy): an equal ident there is a repeat.
    if (!Tail.empty() && Tail.back().Ident == ident) ++Repeats;
    Tail.push_back({ident, item});
    return;
  }
  // Every ident of the tree lies below every ident of the tail.
  if (!Tail.empty() && Tail.front().Ident <= ident) Settle();
  // A new entry goes behind the others of its ident. Most go last: put there from the end
  // without a search down the tree.
  const bool last = Idents.empty() || std::prev(Idents.end())->first <= ident;
  const auto it = last ? Idents.emplace_hint(Idents.end(), ident, item) : Idents.emplace(ident, item);
  if (it != Idents.begin() && std::prev(it)->first == ident) ++Repeats;
}

std::pair<CViewItemIndex::TTail::iterator, CViewItemIndex::TTail::iterator> CViewItemIndex::TailRange(
    std::int32_t ident) const {
  const auto below = [](const TTailEntry& e, std::int32_t v) { return e.Ident < v; };
  // Idents handed out one after the other stand at their distance from the tail's first: the
  // entry there, when it is the first of the ident, is the answer without a search.
  auto first = Tail.end();
  const std::int64_t guess = static_cast<std::int64_t>(ident) - Tail.front().Ident;
  if (guess >= 0 && guess < static_cast<std::int64_t>(Tail.size())) {
    const auto at = Tail.begin() + static_cast<std::ptrdiff_t>(guess);
    if (at->Ident == ident && (at == Tail.begin() || std::prev(at)->Ident < ident)) first = at;
  }
  if (first == Tail.end()) first = std::lower_bound(Tail.begin(), Tail.end(), ident, below);
  auto last = first;
  while (last != Tail.end() && last->Ident == ident) ++last;
  return {first, last};
}

void CViewItemIndex::Settle() const {
  for (const TTailEntry& e : Tail)
    if (e.Item != nullptr) Idents.emplace_hint(Idents.end(), e.Ident, e.Item);
  Tail.clear();
  TailErased = 0;
}

void CViewItemIndex::Tidy() {
  while (!Tail.empty() && Tail.back().Item == nullptr) {
    Tail.pop_back();
    --TailErased;
  }
  if (TailErased > 64 && 2 * TailErased > Tail.size()) {
    std::erase_if(Tail, [](const TTailEntry& e) { return e.Item == nullptr; });
    TailErased = 0;
  }
}

void CViewItemIndex::Unlisted(CAbstractDrawingPrim* item) {
  if (item == nullptr || item->ListedBy != this) return;
  if (!item->Auxiliary) --Visible;
  Erase(item, item->GetIdent());
  if (--item->Listings == 0) item->ListedBy = nullptr;
}

void CViewItemIndex::UnlistedMany(const std::vector<CAbstractDrawingPrim*>& items) {
  // Where idents repeat, which entry of an ident goes depends on the order: one by one.
  if (Repeats != 0 || Tail.empty()) {
    for (CAbstractDrawingPrim* item : items) Unlisted(item);
    return;
  }
  // Without repeats each item has one entry, found by its ident whatever the order. Those in the
  // tree leave one by one; those on the tail are found in one walk from the lowest of them,
  // unless they are few on a long tail.
  const std::int32_t front = Tail.front().Ident;
  // Mostly in ident order already (the list's order): sorted only when not.
  std::vector<std::pair<std::int32_t, CAbstractDrawingPrim*>> leaving;
  leaving.reserve(items.size());
  for (CAbstractDrawingPrim* item : items) {
    if (item == nullptr || item->ListedBy != this || item->GetIdent() < front) Unlisted(item);
    else leaving.emplace_back(item->GetIdent(), item);
  }
  if (leaving.empty()) return;
  const auto byIdent = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(leaving.begin(), leaving.end(), byIdent)) std::sort(leaving.begin(), leaving.end(), byIdent);
  const auto below = [](const TTailEntry& e, std::int32_t v) { return e.Ident < v; };
  auto entry = std::lower_bound(Tail.begin(), Tail.end(), leaving.front().first, below);
  if (static_cast<std::size_t>(Tail.end() - entry) > 32 * leaving.size()) {
    for (const auto& [ident, item] : leaving) Unlisted(item);
    return;
  }
  for (const auto& [ident, item] : leaving) {
    while (entry != Tail.end() && entry->Ident < ident) ++entry;
    // Erased entries of the ident keep it: the item's own is looked for among them.
    for (auto e = entry; e != Tail.end() && e->Ident == ident; ++e)
      if (e->Item == item) {
        e->Item = nullptr;
        ++TailErased;
        break;
      }
    if (!item->Auxiliary) --Visible;
    if (--item->Listings == 0) item->ListedBy = nullptr;
  }
  Tidy();
}

void CViewItemIndex::Erase(CAbstractDrawingPrim* item, std::int32_t ident) {
  if (!Tail.empty() && Tail.front().Ident <= ident) {
    // On the tail, if anywhere: the last entry of the item under the ident.
    const auto [first, last] = TailRange(ident);
    for (auto it = last; it != first;) {
      --it;
      if (it->Item != item) continue;
      int others = 0;
      for (auto e = first; e != last; ++e) others += e != it && e->Item != nullptr ? 1 : 0;
      if (others > 0) --Repeats;
      it->Item = nullptr;
      ++TailErased;
      Tidy();
      return;
    }
    return;
  }
  // The last entry of the item under the ident: entries of equal idents keep their order. One
  // search down the tree, from the end of the ident's entries back (mostly the only one).
  for (auto it = Idents.upper_bound(ident); it != Idents.begin();) {
    --it;
    if (it->first != ident) return;
    if (it->second == item) {
      const bool repeated = (it != Idents.begin() && std::prev(it)->first == ident) ||
                            (std::next(it) != Idents.end() && std::next(it)->first == ident);
      if (repeated) --Repeats;
      Idents.erase(it);
      return;
    }
  }
}

void CViewItemIndex::IdentChanging(CAbstractDrawingPrim* item, std::int32_t ident) {
  for (std::int32_t n = 0; n < item->Listings; ++n) {
    Erase(item, item->GetIdent());
    Insert(item, ident);
  }
}

void CViewItemIndex::AuxiliaryChanged(CAbstractDrawingPrim* item, bool auxiliary) {
  Visible += auxiliary ? -item->Listings : item->Listings;
}

void CViewItemIndex::ForgetAll() {
  Settle();
  for (auto& [ident, item] : Idents) {
    item->ListedBy = nullptr;
    item->Listings = 0;
  }
  Idents.clear();
  Visible = 0;
  Repeats = 0;
}

CAbstractDrawingPrim* CViewItemIndex::OnlyItemOf(std::int32_t ident, bool& several) const {
  several = false;
  if (!Tail.empty() && Tail.front().Ident <= ident) {
    const auto [first, last] = TailRange(ident);
    CAbstractDrawingPrim* only = nullptr;
    for (auto e = first; e != last; ++e) {
      if (e->Item == nullptr) continue;
      if (only != nullptr) {
        several = true;
        return nullptr;
      }
      only = e->Item;
    }
    return only;
  }
  const auto range = Idents.equal_range(ident);
  if (range.first == range.second) return nullptr;
  if (std::next(range.first) != range.second) {
    several = true;
    return nullptr;
  }
  return range.first->second;
}

std::int32_t CViewItemIndex::HighestIdentIn(std::int32_t first, std::int32_t last) const {
  // The highest entry of the tail at or below last; below it, the tree's idents lie lower still.
  const auto above = [](std::int32_t v, const TTailEntry& e) { return v < e.Ident; };
  for (auto it = std::upper_bound(Tail.begin(), Tail.end(), last, above); it != Tail.begin();) {
    --it;
    if (it->Item != nullptr) return it->Ident >= first ? it->Ident : first - 1;
  }
  auto it = Idents.upper_bound(last);
  if (it == Idents.begin()) return first - 1;
  --it;
  return it->first >= first ? it->first : first - 1;
}
