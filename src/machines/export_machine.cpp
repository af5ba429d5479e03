/*
 * Keeps a cutting order as a list of line idents, one per position, fills it when the machine
 * joins a part, and stores it behind the base class's settings. The moves first look up where an
 * ident stands, then shift or swap entries. Since the list holds idents and not pointers, an entry
 * can outlast its line in the drawing. The list does not follow the drawing by itself:
 * RebuildOrder or SyncOrder has to be called with the view after lines come or go.
 */
#include "machines/export_machine.h"

#include <algorithm>
#include <unordered_set>

#include "drawing/collection.h"
#include "drawing/graphic.h"
#include "drawing/kernel/cut_order.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "foundation/exceptions.h"
#include "machines/machine_companions.h"
#include "machines/machine_owner.h"
#include "machines/settings_stream.h"

namespace {

// Tells an order block from other data at the same place in the stream; LoadFromStream steps back
// over any other value.
constexpr std::int32_t kOrderMarker = 1003;
// The idents of one block are read in one piece, whose size is an int32.
constexpr std::int32_t kMaxOrderCount = 0x7fffffff / 4;

}  // namespace

CExportMachine::CExportMachine(IMachineOwner& owner, std::int32_t mti) : CNullMachine(owner, mti) {
  FMTT = mtExport;
  FName = "Export";
  FAllowedInAllViews = true;
  FMinAccessLevel = 2;
  // Export lines are made by the preparation commands, never chosen by the user.
  VisibleInUI = false;
  FControlsFormClass = ControlsFormClass("TExportMachineControlsForm");
  RegisterColor(FName);
}

void CExportMachine::OnAddedToPart() {
  CNullMachine::OnAddedToPart();
  CCollectionDrawingContainer* design = FOwner->GetDesign();
  auto* view = design != nullptr ? dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0)) : nullptr;
  if (view == nullptr) return;
  {
    // The optimizer has to finish before RebuildOrder, which copies the view's item order as it
    // then stands.
    CCEMachineOptimizer optimizer;
    optimizer.Optimize(view, mtExport);
  }
  RebuildOrder(view);
}

AnsiString CExportMachine::GetLineKindText(CMachineDrawingPrim*) { return "Lines that are exported"; }

// ---------------------------------------------------------------- settings block

void CExportMachine::SaveToStream(TStream& stream) {
  CNullMachine::SaveToStream(stream);
  stream.WriteValue<std::int32_t>(kOrderMarker);
  stream.WriteValue<std::int32_t>(static_cast<std::int32_t>(FOrder.size()));
  for (std::int32_t ident : FOrder) stream.WriteValue<std::int32_t>(ident);
}

// True means the data ended early and reading stops; false means the caller can go on with what
// follows in the stream.
bool CExportMachine::LoadFromStream(TStream& stream) {
  if (CNullMachine::LoadFromStream(stream)) return true;
  // Designs from before the order have no block here: the bytes belong to what follows.
  if (stream.Remaining() < 4) return false;
  std::int32_t marker = 0;
  TryReadValue(stream, marker);
  if (marker != kOrderMarker) {
    stream.Seek(-4, soFromCurrent);
    return false;
  }
  std::int32_t count = 0;
  // The marker was there but the count is cut off: the old order stays and the end of data is
  // reported.
  if (!TryReadValue(stream, count)) return true;
  // The count comes from the file: it must fit in what the stream still holds.
  if (count < 0 || count > kMaxOrderCount || static_cast<std::int64_t>(count) * 4 > stream.Remaining())
    throw EReadError("The cutting order of the export lines is damaged (" + std::to_string(count) +
                     " lines in a block of " + std::to_string(stream.Remaining()) + " bytes)");
  // Reading into a local list keeps FOrder whole if the read throws. The count was checked first,
  // so a damaged value cannot cause a huge allocation: a count of 3 needs 12 bytes left.
  std::vector<std::int32_t> order(static_cast<std::size_t>(count));
  if (count > 0) stream.ReadBuffer(order.data(), count * 4);
  FOrder = std::move(order);
  return false;
}

// ---------------------------------------------------------------- the cutting order

void CExportMachine::RebuildOrder(CMachineDrawingContainer* view) {
  FOrder.clear();
  if (view == nullptr) return;
  for (int i = 0; i < view->GetGraphObjCount(); ++i) {
    CGraphic* line = view->GetGraphObj(i);
    if (line->GetLineMachineTool() == mtExport) FOrder.push_back(line->GetIdent());
  }
}

int CExportMachine::IndexOfLine(std::int32_t ident) const {
  auto it = std::find(FOrder.begin(), FOrder.end(), ident);
  return it == FOrder.end() ? -1 : static_cast<int>(it - FOrder.begin());
}

// The index to applies after the removal, so it is also the final position: A B C D with from 0
// and to 2 becomes B C D, then B C A D. Both indexes must lie inside the list, since nothing is
// checked here.
void CExportMachine::MoveEntry(int from, int to) {
  if (from == to) return;
  const std::int32_t entry = FOrder[static_cast<std::size_t>(from)];
  FOrder.erase(FOrder.begin() + from);
  FOrder.insert(FOrder.begin() + to, entry);
}

void CExportMachine::MoveLineToLast(std::int32_t ident) {
  const int position = IndexOfLine(ident);
  if (position < 0) return;
  MoveEntry(position, static_cast<int>(FOrder.size()) - 1);
}

void CExportMachine::MoveLineToFirst(std::int32_t ident) {
  const int position = IndexOfLine(ident);
  if (position < 0) return;
  MoveEntry(position, 0);
}

void CExportMachine::ReverseLinePositions(const std::vector<std::int32_t>& lines) {
  const std::size_t n = lines.size();
  for (std::size_t i = 0; i < n / 2; ++i) {
    const int first = IndexOfLine(lines[i]);
    const int second = IndexOfLine(lines[n - 1 - i]);
    if (first < 0 || second < 0) continue;
    std::swap(FOrder[static_cast<std::size_t>(first)], FOrder[static_cast<std::size_t>(second)]);
  }
}

void CExportMachine::PlaceLinesAt(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  ZASSERT_TEXT(!a.empty(), "_LinesA->Count > 0");
  int p = IndexOfLine(a.front());
  if (p < 0) return;
  auto place = [&](std::int32_t ident) {
    // Looked up afresh for each line, because the moves before it may have shifted its position.
    const int q = IndexOfLine(ident);
    if (q < 0) return;
    MoveEntry(q, p);
    if (++p > static_cast<int>(FOrder.size()) - 1) p = 0;
  };
  for (std::int32_t ident : b) place(ident);
  for (std::int32_t ident : a) place(ident);
}

void CExportMachine::SyncOrder(CMachineDrawingContainer* view) {
  if (view == nullptr) return;
  // One pass over the view's items instead of a search per entry: designs may hold thousands
  // of export lines.
  std::unordered_set<std::int32_t> inView;
  const int count = view->GetGraphObjCount();
  inView.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) inView.insert(view->GetGraphObj(i)->GetIdent());
  // The surviving entries keep their relative order, so a sequence arranged by the user is not
  // lost.
  std::erase_if(FOrder, [&](std::int32_t ident) { return inView.count(ident) == 0; });

  std::unordered_set<std::int32_t> ordered(FOrder.begin(), FOrder.end());
  for (int i = 0; i < count; ++i) {
    CGraphic* line = view->GetGraphObj(i);
    // The insert reports false for an ident already in the order, so no line is appended twice.
    if (line->GetLineMachineTool() == mtExport && ordered.insert(line->GetIdent()).second)
      FOrder.push_back(line->GetIdent());
  }
}
