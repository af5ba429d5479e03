// The catalogue's taps, one list per thread type, built from the tools table on first use and
// kept while the same prefilter is asked for.
#include <cmath>

#include "foundation/data_table.h"
#include "mill/cut_tool_library.h"

// The lists are keyed by the mask and the exact value, so a new value rebuilds them even under
// kTapAllFields, where it filters nothing. Callers hold FMutex, because the shared lists are
// cleared and refilled here. Any prefilter other than the two below still counts as built, with
// empty lists.
void CCutToolLibrary::BuildTapLists(std::int32_t prefilterMask, double prefilterValue) {
  if (FTapListsBuilt && FTapListMask == prefilterMask && FTapListValue == prefilterValue) return;
  for (auto& list : FTapLists) list.clear();
  // Lists that a damaged row left half built are built again next time.
  FTapListsBuilt = false;
  ++FTapListBuilds;
  // Only these two prefilters select taps.
  if (prefilterMask == kTapAllFields || prefilterMask == kTapFieldDrillDiameter) {
    TDataTable& table = *FToolsTable;
    table.Refresh();
    for (std::int32_t i = 0; i < table.GetRecordCount(); ++i) {
      // Stepping at the top, before each row but the first, keeps the cursor in line with i when a
      // continue skips a row; three records take two steps.
      if (i > 0) table.Next();
      ctCutToolParams tool;
      tool.ReadCurrentRow(table);
      if (tool.ToolType != cttTap) continue;
      CTapInfo tap;
      if (!tool.FillTapInfo(tap)) continue;
      // With a prefilter of 5.0, a drill diameter of 5.005 is kept and 5.02 is not.
      if (prefilterMask == kTapAllFields || std::fabs(tap.DrillDiameter - prefilterValue) < 0.01) AddTap(tap);
    }
  }
  FTapListsBuilt = true;
  FTapListMask = prefilterMask;
  FTapListValue = prefilterValue;
}

// Takes no lock, since callers already hold FMutex and it is not recursive. Of taps equal in all
// fields the first stays; a thread type beyond the lists is ignored.
void CCutToolLibrary::AddTap(const CTapInfo& tap) {
  if (tap.Thread.ThreadType >= FTapLists.size()) return;
  std::vector<CTapInfo>& list = FTapLists[tap.Thread.ThreadType];
  for (const CTapInfo& listed : list)
    if (!TapInfoDiffers(listed, tap, kTapAllFields)) return;
  list.push_back(tap);
}

void CCutToolLibrary::FillTapInfos(std::int32_t prefilterMask, double prefilterValue) {
  std::lock_guard<std::mutex> lock(FMutex);
  BuildTapLists(prefilterMask, prefilterValue);
}

void CCutToolLibrary::AddTapInfo(const CTapInfo& tap) {
  std::lock_guard<std::mutex> lock(FMutex);
  AddTap(tap);
}

// The fields of tap named by mask are the question and the whole tap is the answer: a match
// overwrites it, a failure leaves it as passed. Only the list of its thread type is searched, and
// index counts within that list.
bool CCutToolLibrary::FindTapInfo(CTapInfo& tap, std::int32_t mask, double prefilterValue,
                                  std::int32_t prefilterMask, std::int32_t* index) {
  std::lock_guard<std::mutex> lock(FMutex);
  BuildTapLists(prefilterMask, prefilterValue);
  if (tap.Thread.ThreadType >= FTapLists.size()) return false;
  const std::vector<CTapInfo>& list = FTapLists[tap.Thread.ThreadType];
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (TapInfoDiffers(list[i], tap, mask)) continue;
    tap = list[i];
    if (index != nullptr) *index = static_cast<std::int32_t>(i);
    return true;
  }
  return false;
}

bool CCutToolLibrary::FindTapTool(ctCutToolParams& tool, double nominalDiameter,
                                  std::optional<std::uint8_t> threadType, std::optional<double> pitch) {
  CTapInfo tap;
  tap.Thread.NominalDiameter = nominalDiameter;
  std::int32_t mask = kTapFieldDiameter;
  if (threadType) {
    tap.Thread.ThreadType = *threadType;
    mask |= kTapFieldThreadType;
  }
  if (pitch) {
    tap.Thread.Pitch = *pitch;
    mask |= kTapFieldPitch;
  }
  // FindTapInfo locks FMutex itself, so it must not be held here.
  if (!FindTapInfo(tap, mask, 0.0, kTapAllFields)) return false;
  tool = GetToolParams(tap.Code);
  return true;
}

std::int32_t CCutToolLibrary::GetTapListBuilds() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FTapListBuilds;
}

// The returned function holds its own shared pointer, which keeps the library alive as long as the
// function.
TTapDrillLookup MakeTapDrillLookup(std::shared_ptr<CCutToolLibrary> library) {
  return [library](const TThreadSpec& thread, double& drillDiameter) {
    CTapInfo tap;
    tap.Thread = thread;
    if (!library->FindTapInfo(tap, kTapFieldDiameter | kTapFieldThreadType | kTapFieldPitch, 0.0, kTapAllFields))
      return false;
    drillDiameter = tap.DrillDiameter;
    return true;
  };
}
