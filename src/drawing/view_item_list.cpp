#include "drawing/view_item_list.h"

#include <iterator>

#include "drawing/abstract_drawing_prim.h"

void CViewItemIndex::Listed(CAbstractDrawingPrim* item) {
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
  Insert(item, item->GetIdent());
}

void CViewItemIndex::Insert(CAbstractDrawingPrim* item, std::int32_t ident) {
  // A new entry goes behind the others of its ident. New items take idents above every other,
  // so most entries go last: put there from the end without a search down the tree.
  const bool last = Idents.empty() || std::prev(Idents.end())->first <= ident;
  const auto it = last ? Idents.emplace_hint(Idents.end(), ident, item) : Idents.emplace(ident, item);
  if (it != Idents.begin() && std::prev(it)->first == ident) ++Repeats;
}

void CViewItemIndex::Unlisted(CAbstractDrawingPrim* item) {
  if (item == nullptr || item->ListedBy != this) return;
  if (!item->Auxiliary) --Visible;
  Erase(item, item->GetIdent());
  if (--item->Listings == 0) item->ListedBy = nullptr;
}

void CViewItemIndex::Erase(CAbstractDrawingPrim* item, std::int32_t ident) {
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
  const auto range = Idents.equal_range(ident);
  if (range.first == range.second) return nullptr;
  if (std::next(range.first) != range.second) {
    several = true;
    return nullptr;
  }
  return range.first->second;
}

std::int32_t CViewItemIndex::HighestIdentIn(std::int32_t first, std::int32_t last) const {
  auto it = Idents.upper_bound(last);
  if (it == Idents.begin()) return first - 1;
  --it;
  return it->first >= first ? it->first : first - 1;
}
