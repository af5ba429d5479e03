/*
 * Checks a job's design against rules and reports what is wrong or unwise: empty views, machine
 * conflicts, crossing lines, material, finishing, packing and price-related advice. The register
 * methods bind rules to mode sets and severities, and Validate runs the design level. A rule reads
 * the job, its part, the shop's machines and the drawing views, and returns true when it passes.
 * The rules share FExpertError: view and primitives go into it before the report is made, and
 * rules with several findings reset it after each one. Finishing rules start from ChosenMethods;
 * geometry rules go through the views by number.
 */
#include "jobs/job_expert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/graphic.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/drawing_prim.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/mill_line_params.h"
#include "drawing/profile_regions.h"
#include "drawing/sheet_line_params.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/system_helpers.h"
#include "foundation/units.h"
#include "foundation/unit_text.h"
#include "drawing/circular.h"
#include "jobs/manufacturing_plan.h"
#include "pricing/named_constants.h"
#include "jobs/fabricator_properties.h"
#include "jobs/job.h"
#include "jobs/job_slots.h"
#include "jobs/machine_facts.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/ordering_expert.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/fabrication_machine.h"
#include "machines/material_records.h"
#include "machines/finishing_methods.h"
#include "machines/machine_sequencer.h"
#include "machines/null_machine.h"
#include "machines/tool_machine.h"
#include "pricing/pricing_modes.h"
#include "regions/region_analyzer.h"

namespace {

// The pair is matched whichever machine the design used first, since CheckForbiddenMachinePairs
// asks only whether both types are present. First and Second decide no more than the order of the
// two names in the message.
constexpr std::array<TForbiddenMachinePair, 1> kForbiddenMachinePairs{{{mtLaserCutter, mtMill}}};
// Views are numbered from 0 to 5, so a design collection needs more than five containers before
// this index may be used.
constexpr int kBackView = 5;
// Finishing methods and types.
constexpr std::int32_t kBakeAfterAnodizeMethod = 98;
// Two separate number ranges are in use here. The constants ending in Type are compared with the
// result of MethodType, those ending in Method with the method IDs from ChosenMethods, so a type
// must not be searched for among the IDs.
constexpr std::uint8_t kPowderCoatType = 5;
constexpr std::uint8_t kAnodizeType = 11;
constexpr std::int32_t kBrushSurfaceMethod = 65;
constexpr std::int32_t kBuffPolishMethod = 92;
constexpr std::int32_t kGrindFlatMethod = 66;
constexpr std::int32_t kAvoidScratchesDecorativeItem = 6;

// Tells the placeholder machine by its dynamic type. A null pointer gives false, because the cast
// of null is null, so it would count as a real machine.
bool IsNullMachine(CMachineTool* machine) { return dynamic_cast<CNullMachine*>(machine) != nullptr; }

// The items between commas, each trimmed (empty ones kept).
std::vector<AnsiString> SplitAtCommas(const AnsiString& text) {
  // An item is stored before the end is tested, so text without a comma still gives one item. "12,
  // 7" gives "12" and "7", while "12," gives "12" and an empty item, which MachineIDsAreValid then
  // refuses.
  std::vector<AnsiString> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    items.push_back(TrimBlanks(text.substr(start, comma == AnsiString::npos ? AnsiString::npos : comma - start)));
    if (comma == AnsiString::npos) break;
    start = comma + 1;
  }
  return items;
}

}  // namespace

// Keeps a reference to the job, which must therefore outlive the expert. No rule is registered
// here; that is left to RegisterDesignChecks.
CJobExpert::CJobExpert(CJob& job) : FJob(job) {
  FName = "Job Expert";
  FShowHints = true;
}

// Each entry ties a bound method to its level, the modes it runs in and the severity of what it
// reports, so moving a rule between mode sets changes when users meet it. The common rules are
// added before CheckBrushedSurfaceHeight, which passes a part without a main machine in the belief
// that CheckFabricationMachineUsed has already refused it.
void CJobExpert::RegisterDesignChecks() {
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CJobExpert::CheckOrderOptions), ecError, 0, false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CJobExpert::CheckDesignNotPriced), ecError, 0, false);
  RegisterCommonChecks();
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CJobExpert::CheckAddress), ecError, 0, false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CJobExpert::CheckBrushedSurfaceHeight), ecError, 0,
           false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckDecorativeAdvice), ecWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckPacking), ecWarning, 0, false);
  // The plan's price changes without the design changing: never reuse a remembered result.
  FWrappingCheck = AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckWrappingByValue), ecWarning,
                            0, false);
  FWrappingCheck->FAlwaysRun = true;
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckClearPlasticWithoutFilm), ecWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckBendLinesWithToolingOnly), ecError, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckTappedHolesAndPowderCoat), ecWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckHolesAndPowderCoat), ecWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckHolesTooClose), ecWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckSawedEdges), ecWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckPowderCoatWithOtherCoatings), ecWarning, 0,
           false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckAnodizeWithoutBaking), ecWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckBuffPolishWithoutBrushing), ecWarning, 0,
           false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CJobExpert::CheckBakingWithoutAnodize), ecError, 0,
           false);
  AddCheck(elDesign, PriceModes, CheckMethod(this, &CJobExpert::CheckBlankSheet), ecPlanWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckSurfaceMarks), ecWarning, 0, false);
  AddCheck(elDesign, AnalyzeModes, CheckMethod(this, &CJobExpert::CheckDecorativeBrushing), ecWarning, 0, false);
}

// The methods in the list share one signature and one set of modes, so they can be registered in a
// loop, in the order written. CheckFinishingCombinations stands apart because its mode set is a
// different one, without the 3D modes.
void CJobExpert::RegisterCommonChecks() {
  for (auto method : {&CJobExpert::CheckDesignNotEmpty, &CJobExpert::CheckOneMachinePerLine,
                      &CJobExpert::CheckFabricationMachineUsed,
                      &CJobExpert::CheckMachineSequence, &CJobExpert::CheckFirstMachine,
                      &CJobExpert::CheckToolingFinishing, &CJobExpert::CheckCrossingLines,
                      &CJobExpert::CheckBackViewMachines, &CJobExpert::CheckToolQuantity, &CJobExpert::CheckMaterial,
                      &CJobExpert::CheckBendingOfMilledParts})
    AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(this, method), ecError, 0, false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CJobExpert::CheckFinishingCombinations), ecError, 0,
           false);
}

// The base class validates first, and the answer given back is that of the design-level rules
// alone.
bool CJobExpert::Validate() {
  CZOVAbstractExpert::Validate();
  return RunLevel(elDesign);
}

// ---------------------------------------------------------------- rule 1: order options

bool CJobExpert::MachineIDsAreValid() {
  // Passes only when every item between the commas finds a fabricator record with a fabricator.
  // One bad item refuses the whole list, and so does a blank text or a stray comma. The records
  // and the part are read, not changed.
  const TJobSettingsInfo& settings = FJob.GetJobSettingsInfo();
  const AnsiString text = TrimBlanks(settings.MachineIDs);
  if (text.empty()) return false;
  CMultipleFabsManager& records = *FJob.GetMultipleFabsManager();
  CPart& part = *FJob.GetPart();
  for (const AnsiString& item : SplitAtCommas(text)) {
    if (item.empty()) return false;
    CSingleFabRecord* record = records.FindSFRByMachineText(item);
    if (record == nullptr) return false;
    // A record without fabricator names no machine the customer can order from.
    TFabricatorProperties* fabricator = record->GetFabricatorProperties();
    if (fabricator == nullptr) return false;
    // The match between the record's machine type and the machines priced for the part is asked
    // only for an active fabricator. An item whose fabricator is inactive is accepted once its
    // record is found.
    if (fabricator->IsActive()) {
      ZASSERT_TEXT(record->GetMachineTool() != nullptr, "MT != NULL");
      if (!part.UsesPricedMachineMTI(record->GetMachineTypeID())) return false;
    }
  }
  return true;
}

bool CJobExpert::CheckOrderOptions() {
  // The two faults exclude each other: when the original order number is missing, the machine IDs
  // are not looked at, so the user gets one message at a time. SetManualCorrection comes before
  // ReportError here, as in the other rules that point the user to a job command.
  const TJobSettingsInfo& settings = FJob.GetJobSettingsInfo();
  if (settings.RefersToOriginalOrder() && settings.OrderID == 0) {
    SetManualCorrection(kJobCommandOrderOptions, false, "OriginalOrdernoEdit");
    ReportError("Error: Please specify original order # in _OrderOptions_.");
  } else if (settings.UsesMachineIDs() && !MachineIDsAreValid()) {
    SetManualCorrection(kJobCommandOrderOptions, false, AnsiString());
    ReportError("Error: Please specify relevant Machine IDs in _OrderOptions_.");
  }
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- rules 3 and 5

bool CJobExpert::CheckDesignNotEmpty() {
  // A missing first view counts as empty, and the null test must come first because the list is
  // asked of the view. GetTopLevelItems hands over a list the caller owns, so the temporary
  // unique_ptr frees it once the count is taken.
  CDrawingContainer* view = FJob.GetPart()->GetFirstDesignView();
  const bool empty = view == nullptr || std::unique_ptr<TListT<CDrawingPrim>>(view->GetTopLevelItems(true))->GetCount() == 0;
  if (empty) ReportError("Error: Design must include at least one line.");
  return !FExpertError->Error;
}

bool CJobExpert::CheckFabricationMachineUsed() {
  // The search stops at the first machine that is not the placeholder. A part with no fabrication
  // machines never enters the loop and is reported just like one that has nothing but
  // placeholders.
  CPart& part = *FJob.GetPart();
  bool any = false;
  for (int i = 0; i < part.GetFabricationMachinesCount() && !any; ++i)
    any = !IsNullMachine(part.GetFabricationMachine(i));
  if (!any)
    ReportError(
        "Error: No fabrication machines are used in your design.\nPlease specify a machine for each line "
        "_UsingLineInfoDlg_.");
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- rule 4: one machine per line

namespace {

// The lines of an item: its members, or the item itself when it has none.
std::vector<CDrawingPrim*> MembersOf(CDrawingPrim* item) {
  // The result is never empty, so callers treat a single line and an outline alike: the line gives
  // one entry, an outline of four lines gives four. The pointers still belong to the drawing.
  std::vector<CDrawingPrim*> members;
  for (int m = 0; m < item->GetItemsCount(); ++m) members.push_back(item->GetItem(m));
  if (members.empty()) members.push_back(item);
  return members;
}

// The tolerance is applied to each axis, not to the distance: points 0.00009 apart in both x and y
// are the same although they lie about 0.00013 apart. A coordinate that is not a number matches
// nothing.
bool SamePoint(double ax, double ay, double bx, double by) {
  return std::fabs(ax - bx) <= 0.0001 && std::fabs(ay - by) <= 0.0001;
}

// The end points of a view's lines by machine and place, so that asking whether another line of
// a line's machine ends at a point costs a few look-ups rather than a pass over every line.
class TLineEndIndex {
public:
  void Add(CDrawingPrim* line, std::uint8_t machine) {
    // Both ends are stored with a pointer to their line, so that Meets can leave out the line that
    // is asking. An item that is not a CGraphic adds nothing and so can never serve as another
    // line's partner.
    auto* graphic = dynamic_cast<CGraphic*>(line);
    if (graphic == nullptr) return;
    for (int end = 0; end < 2; ++end) {
      double x = 0.0, y = 0.0;
      // An end that is no number is the same point as nothing.
      if (!CGraphic::GetEndPointXY(graphic, end, x, y) || !std::isfinite(x) || !std::isfinite(y)) continue;
      const TEnd added{line, machine, x, y};
      // An end whose coordinates give no usable cell number goes to the FFar list instead of being
      // dropped. That list is searched from end to end, so such ends are still found, only more
      // slowly.
      std::int64_t cx = 0, cy = 0;
      if (CellOf(x, cx) && CellOf(y, cy))
        FCells[TKey{machine, cx, cy}].push_back(added);
      else
        FFar.push_back(added);
    }
  }

  // Whether another line of the machine has an end at the point.
  bool Meets(CDrawingPrim* line, std::uint8_t machine, double x, double y) const {
    // A line must not be its own partner, or a line whose two ends coincide would never have a
    // free end. The machine test repeats what the cell key already ensures, but the FFar list
    // mixes machines and depends on it.
    auto matches = [&](const TEnd& end) {
      return end.Line != line && end.Machine == machine && SamePoint(end.X, end.Y, x, y);
    };
    // The far list has to be searched before the cell numbers are worked out: a point too far out
    // leaves the method at the next test, and its partners can be in this list.
    for (const TEnd& end : FFar)
      if (matches(end)) return true;
    std::int64_t cx = 0, cy = 0;
    if (!CellOf(x, cx) || !CellOf(y, cy)) return false;
    // Two equal points can fall on either side of a cell border, so the eight neighbours are
    // searched as well. For example x = 0.00098 lies in cell 0 and x = 0.00103 in cell 1, though
    // they are only 0.00005 apart. This is enough as long as the tolerance in SamePoint is no
    // larger than a cell.
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto found = FCells.find(TKey{machine, cx + dx, cy + dy});
        if (found == FCells.end()) continue;
        for (const TEnd& end : found->second)
          if (matches(end)) return true;
      }
    return false;
  }

private:
  // Ten times the tolerance: points within it lie in the same or a neighbouring cell.
  static constexpr double kCell = 0.001;
  // The line is a borrowed pointer into the view's drawing. The index is built afresh for each
  // view and dropped at the end of that turn, so it must not be kept while lines are deleted.
  struct TEnd {
    CDrawingPrim* Line;
    std::uint8_t Machine;
    double X, Y;
  };
  // The machine is part of the key, so lines of different machines that end at one point lie in
  // separate entries and a look-up sees just its own machine's ends.
  struct TKey {
    std::uint8_t Machine;
    std::int64_t X, Y;
    bool operator==(const TKey&) const = default;
  };
  // Mixes both cell numbers so that swapped or neighbouring cells spread over the table. The
  // arithmetic is unsigned, so overflow wraps and negative cells are no problem. A collision costs
  // time but cannot give a wrong answer, since the map compares the full key.
  struct THash {
    std::size_t operator()(const TKey& key) const {
      std::uint64_t h = static_cast<std::uint64_t>(key.X) * 0x9E3779B97F4A7C15ULL;
      h ^= static_cast<std::uint64_t>(key.Y) + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
      return static_cast<std::size_t>(h ^ key.Machine);
    }
  };
  // False for coordinates too far out for a cell number (and for what is no number).
  static bool CellOf(double v, std::int64_t& cell) {
    // Rounding down keeps the cells equally wide on both sides of zero: 0.0025 gives cell 2 and
    // -0.0005 gives cell -1.
    const double scaled = std::floor(v / kCell);
    // Written as a negated "less than" so that a value that is not a number is refused too, as any
    // comparison with it is false. The bound also keeps the conversion below well inside the range
    // of a 64-bit integer.
    if (!(std::fabs(scaled) < 1e15)) return false;
    cell = static_cast<std::int64_t>(scaled);
    return true;
  }
  std::unordered_map<TKey, std::vector<TEnd>, THash> FCells;
  std::vector<TEnd> FFar;
};

// A line of an item with what the check asks of it, worked out once per view.
struct TMemberLine {
  CDrawingPrim* Line;
  std::uint8_t Machine;
  // One of its ends meets no other line of its machine.
  bool FreeEnd;
};

}  // namespace

// Looks for two faults in each view: an item whose own members carry different machines, and two
// open items of different machines that meet where neither goes on with a line of its own machine.
// The first fault found ends the check. To avoid comparing every pair of lines, it first indexes
// the line ends, then marks lines with a free end, and intersects only those.
bool CJobExpert::CheckOneMachinePerLine() {
  for (int view = 0; view < 6; ++view) {
    CMachineDrawingContainer* container = GetDrawingContainer(view);
    if (container == nullptr) continue;
    std::unique_ptr<TListT<CDrawingPrim>> all(container->GetTopLevelItems(false));
    std::vector<CDrawingPrim*> items;
    std::vector<std::vector<TMemberLine>> members;
    TLineEndIndex ends;
    // This pass has to finish before a free end can be judged, because the partner of a line may
    // belong to an item further down the list. FreeEnd therefore starts as false and is settled in
    // the second pass.
    for (int i = 0; i < all->GetCount(); ++i) {
      CDrawingPrim* item = all->GetItem(i);
      // Auxiliary items are left out before either list grows, which keeps items and members in
      // step: members[i] always holds the lines of items[i]. Their ends are not indexed either, so
      // they never count as a continuation of an outline.
      if (item->Auxiliary) continue;
      items.push_back(item);
      // The reference is good only until the next emplace_back, which may move the outer vector's
      // elements. It is used within this turn of the loop and nowhere else.
      std::vector<TMemberLine>& lines = members.emplace_back();
      for (CDrawingPrim* line : MembersOf(item)) {
        lines.push_back(TMemberLine{line, line->GetLineMachineTool(), false});
        ends.Add(line, lines.back().Machine);
      }
    }
    // The lines with a free end, per machine, among the items not yet passed: an item whose free
    // lines have no partner of another machine after it is done at once.
    std::unordered_map<std::uint8_t, std::size_t> freeAfter;
    std::size_t freeAfterTotal = 0;
    for (std::vector<TMemberLine>& lines : members)
      for (TMemberLine& line : lines) {
        auto* graphic = dynamic_cast<CGraphic*>(line.Line);
        // One free end is enough, so the loop stops there. With mill lines from (0,0) to (10,0)
        // and from (10,0) to (10,5), the first meets the second at (10,0) but nothing at (0,0), so
        // it is marked free. A line that is not a CGraphic, or whose end point cannot be read,
        // stays unmarked.
        for (int end = 0; end < 2 && graphic != nullptr && !line.FreeEnd; ++end) {
          double x = 0.0, y = 0.0;
          line.FreeEnd = CGraphic::GetEndPointXY(graphic, end, x, y) && !ends.Meets(line.Line, line.Machine, x, y);
        }
        if (!line.FreeEnd) continue;
        ++freeAfter[line.Machine];
        ++freeAfterTotal;
      }
    for (std::size_t i = 0; i < items.size(); ++i) {
      CDrawingPrim* item = items[i];
      for (const TMemberLine& line : members[i])
        if (line.FreeEnd) {
          // The item's own lines are taken off before the counts are used, so that they describe
          // the later items only. Pairs with earlier items were already tried when those items had
          // their turn.
          --freeAfter[line.Machine];
          --freeAfterTotal;
        }
      // Every member is compared with the first one, so items with no members or one member pass.
      // Machines 3, 3, 7 fail at the third member.
      for (int m = 1; m < item->GetItemsCount(); ++m)
        if (item->GetItem(m)->GetLineMachineTool() != item->GetItem(0)->GetLineMachineTool()) {
          // The view goes with the error's copy, which the report makes.
          FExpertError->FHasView = true;
          FExpertError->FView = static_cast<std::uint8_t>(view);
          ReportError("Error: Multiple machines applied to one line is not permitted.\nPlease revise the design.", item);
          return false;
        }
      bool partnerAfter = false;
      // The total minus the count of the line's own machine is the number of free lines of other
      // machines still to come. With a total of 5 and 3 of its own machine, two possible partners
      // remain; with 3 and 3 there are none and the costly search is skipped.
      for (const TMemberLine& own : members[i])
        partnerAfter = partnerAfter || (own.FreeEnd && freeAfterTotal > freeAfter[own.Machine]);
      if (!partnerAfter) continue;
      // An open outline that meets a line of another machine cannot close into a region.
      if (item->IsClosedWP() || CConnectionExpert().HasMultipleContours(item)) continue;
      // Starting after i tries each pair once. The later item is not asked whether it is closed;
      // the lines of an outline closed within one machine have both ends met, so they carry no
      // free end and drop out below.
      for (std::size_t j = i + 1; j < items.size(); ++j)
        for (const TMemberLine& own : members[i]) {
          if (!own.FreeEnd) continue;
          for (const TMemberLine& other : members[j]) {
            if (other.Machine == own.Machine || !other.FreeEnd) continue;
            double x = 0.0, y = 0.0;
            if (!CDrawingContainer::FindFirstIntersection(own.Line, other.Line, x, y)) continue;
            // If another line of either line's own machine ends at the meeting point, that outline
            // continues there and the touch is accepted. A mill line ending at (10,0) where a
            // laser line begins is an error, but not when a second mill line also starts at
            // (10,0).
            if (ends.Meets(own.Line, own.Machine, x, y) || ends.Meets(other.Line, other.Machine, x, y)) continue;
            FExpertError->FHasView = true;
            FExpertError->FView = static_cast<std::uint8_t>(view);
            ReportErrorWithTwoPrims(
                "Error: Selected lines have different machine settings and cannot be used to define a single "
                "region.\nPlease change machine for one of the lines using Line | Machine or delete it.",
                item, items[j]);
            return false;
          }
        }
    }
  }
  return true;
}

// ---------------------------------------------------------------- rule 6: combination and order

void CJobExpert::CheckForbiddenMachinePairs() {
  // Stops at the first forbidden pair, so one call reports at most one. It returns nothing;
  // CheckMachineSequence learns of the result by reading the error flag afterwards.
  CPart& part = *FJob.GetPart();
  for (const TForbiddenMachinePair& pair : kForbiddenMachinePairs)
    if (part.UsesMachineType(pair.First) && part.UsesMachineType(pair.Second)) {
      // Each call of FormatMessageText fills one placeholder, the first one left, so the order of
      // the calls must follow the order of the names in the text. The same holds for the nested
      // calls in the other rules, where the innermost fills the first place.
      AnsiString text = "Machines \"%s\" and \"%s\" are not allowed in one design.";
      text = FormatMessageText(text, part.GetMachineOfType(pair.First)->GetName());
      text = FormatMessageText(text, part.GetMachineOfType(pair.Second)->GetName());
      ReportError(text);
      return;
    }
}

bool CJobExpert::CheckMachineSequence() {
  // Sorts the processes, refuses forbidden pairs, then tests neighbours in the sequence and
  // finally pairs further apart. The neighbours go first because they can tell a wrong order,
  // which the user can correct, from machines that cannot be combined at all.
  CPart& part = *FJob.GetPart();
  // The rules below read the processes by position, so the sorting has to come first; otherwise
  // they would judge an order that is about to change.
  CMachineSequencer(FJob.GetShop()).SortProcesses();
  CheckForbiddenMachinePairs();
  // Remembered so that report stays silent after a forbidden pair. The error flag is then already
  // set, so the method leaves with false after the neighbour pass and never reaches the search
  // over distant pairs.
  const bool forbidden = FExpertError->Error;

  CShopManager& rules = *FJob.GetShopManager();
  const AnsiString cantCombine =
      "Error: \"%s\" and \"%s\" can't be used in one design.\nConsider removing one machine from your design or "
      "specifying one of the machines using \"Comments to Machinist.\" To find machine lines press the Tab key while "
      "watching the status bar. To change a machine assigned to a line choose Line | Machine. To select all lines "
      "assigned to a machine select one line and choose Edit | Select Like Lines.";
  auto report = [&](const AnsiString& templ, TManufacturingProcess* first, TManufacturingProcess* second) {
    // The forbidden pair's message stays the one the user sees.
    if (forbidden) return;
    ReportError(FormatMessageText(FormatMessageText(templ, first->Name), second->Name));
  };

  const int count = part.GetProcesses().GetUsedProcessesCount();
  bool found = false;
  for (int i = 1; i < count && !found; ++i) {
    TManufacturingProcess* previous = part.GetProcesses().GetUsedProcess(i - 1);
    TManufacturingProcess* current = part.GetProcesses().GetUsedProcess(i);
    // The later process is the first argument: a true answer accepts the order as it stands. If
    // only the swapped question is true, the two are in the wrong order and the user is told to
    // change it. If neither is true, no order would do and the pair cannot be combined.
    if (rules.MustPrecede(current, previous)) continue;
    found = true;
    if (rules.MustPrecede(previous, current)) {
      report("Error: Incorrect machine sequence. \"%s\" can not precede \"%s\".\nPlease change the sequence "
             "_UsingMachineOrderDlg_.",
             previous, current);
    } else {
      // A machine hidden from the user (the CNC router) reaches here from a design file or an
      // import: the pair is refused like any other that cannot be combined, never an internal
      // error that would end the program.
      report(cantCombine, current, previous);
    }
  }
  if (FExpertError->Error) return false;

  // The pass above saw neighbours only. With processes 0, 1 and 2 it tested 0 with 1 and 1 with 2;
  // this one also brings 0 and 2 together. Two kinds of pair are exempt: processes of one machine,
  // which may have several, and machine types listed as related to the later one.
  for (int later = count - 1; later >= 1; --later) {
    TManufacturingProcess* laterProcess = part.GetProcesses().GetUsedProcess(later);
    const std::vector<std::uint8_t> related = rules.GetRelatedMachineTypes(laterProcess->MT->GetMTT());
    for (int earlier = later - 1; earlier >= 0; --earlier) {
      TManufacturingProcess* earlierProcess = part.GetProcesses().GetUsedProcess(earlier);
      if (earlierProcess->MT == laterProcess->MT) continue;
      if (std::find(related.begin(), related.end(), earlierProcess->MT->GetMTT()) != related.end()) continue;
      if (!rules.MustPrecede(laterProcess, earlierProcess)) {
        report(cantCombine, laterProcess, earlierProcess);
        // Reached only without a forbidden pair, so report has just set the error and the result
        // is false.
        return !FExpertError->Error;
      }
    }
  }
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- rule 7: the first machine

bool CJobExpert::CheckFirstMachine() {
  // Two rules in turn. A bending part must have something besides bending, and the machine at
  // position 0 must not be a tap or a vacuum mold die cut. The first fault returns at once, so the
  // second message never replaces it.
  CPart& part = *FJob.GetPart();
  const int fabrication = part.GetFabricationMachinesCount();
  bool withPseudo = false;
  for (int i = 0; i < fabrication; ++i) {
    // Comment and export lines count as fabrication machines but shape nothing. They are noted
    // here so that a bender with one of them, a count of 2, is still treated as bend lines only,
    // while a bender with a punch passes.
    const auto type = part.GetFabricationMachine(i)->GetMTT();
    withPseudo = withPseudo || type == mtComment || type == mtExport;
  }
  if (part.UsesBender() && (fabrication == 1 || (fabrication == 2 && withPseudo))) {
    ReportError(
        "Error: Your design is incomplete because it includes only bend line(s).\nPlease revise the design adding "
        "lines for other machines (e.g. Punch Fixed).");
    return !FExpertError->Error;
  }
  if (part.GetMachinesCount() > 0) {
    CMachineTool* first = part.GetMachine(0);
    if (first->GetMTT() == mtTap || first->GetMTT() == mtVacMoldDieCut)
      ReportError(FormatMessageText(
          "Error: %s can't be first in the machine order.\nPlease change the sequence _UsingMachineOrderDlg_.",
          first->GetName()));
  }
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- rule 9: crossing lines

namespace {

bool IsPseudoLine(std::uint8_t type) { return type == mtComment || type == mtExport; }

// Gives 0 for an item that is no machine item or has no sheet parameters, so the caller can
// compare the kind without testing for null first.
int CutKindOf(CDrawingPrim* item) {
  auto* machineItem = dynamic_cast<CMachineDrawingPrim*>(item);
  ISheetLineParams* params = machineItem != nullptr ? SheetParamsOf(machineItem->GetMachineParams()) : nullptr;
  return params != nullptr ? params->GetCutKind() : 0;
}

}  // namespace

bool CJobExpert::CheckCrossingLines() {
  for (int view = 0; view < 6; ++view) {
    CMachineDrawingContainer* container = GetDrawingContainer(view);
    if (container == nullptr) continue;
    std::unique_ptr<TListT<CDrawingPrim>> items(container->GetTopLevelItems(true));
    for (int i = 0; i < items->GetCount(); ++i) {
      CDrawingPrim* first = items->GetItem(i);
      const std::uint8_t firstType = first->GetLineMachineTool();
      if (firstType != mtBending && (first->Auxiliary || IsPseudoLine(firstType))) continue;
      // The intersection is sought between regions, so an item without a polygon has nothing to
      // compare and is skipped, here as the first of the pair and below as the second.
      if (first->GetPolygon() == nullptr) continue;
      for (int j = i + 1; j < items->GetCount(); ++j) {
        CDrawingPrim* second = items->GetItem(j);
        const std::uint8_t secondType = second->GetLineMachineTool();
        // Which partners matter depends on the first item's machine. A laser-cut item is compared
        // only with items that are partial-depth cuts. Any other item ignores auxiliary, bend,
        // comment and export lines as well as items of its own machine type, so two crossing punch
        // regions are not this rule's concern.
        if (firstType == mtLaserCutter) {
          if (CutKindOf(second) != kPartialDepthCut) continue;
        } else if (second->Auxiliary || secondType == mtBending || IsPseudoLine(secondType) ||
                   secondType == firstType) {
          continue;
        }
        if (second->GetPolygon() == nullptr) continue;
        double x = 0.0, y = 0.0;
        if (!container->FindRegionsIntersection(first, second, y, x)) continue;
        FExpertError->FHasView = true;
        FExpertError->FView = static_cast<std::uint8_t>(view);
        ReportErrorAtPointWithTwoPrims(
            "Error: Selected lines intersect. If the problem is not visible, zoom in for a close view.\nPlease revise "
            "the design.",
            first, second, x, y);
        return false;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------- rule 10: the Back view

bool CJobExpert::CheckBackViewMachines() {
  CCollectionDrawingContainer* design = FJob.GetPart()->GetDesign();
  // A design with fewer than six views has no Back view, which is no error. The count must be
  // tested before the container is fetched.
  if (design == nullptr || design->GetCount() <= kBackView) return true;
  CDrawingContainer* view = design->GetContainer(kBackView);
  std::unique_ptr<TListT<CDrawingPrim>> items(view->GetTopLevelItems(false));
  for (int i = 0; i < items->GetCount(); ++i) {
    CDrawingPrim* item = items->GetItem(i);
    // The cast also drops lines whose tool is not a fabrication machine or cannot be found, so
    // that the permission flag is read only where it exists. The first line with a machine not
    // allowed in all views ends the check.
    auto* machine = dynamic_cast<CFabricationMachine*>(FJob.GetShop().MachineToolByMTT(item->GetLineMachineTool()));
    if (machine == nullptr || machine->FAllowedInAllViews) continue;
    FExpertError->FHasView = true;
    FExpertError->FView = kBackView;
    ReportError(FormatMessageText("The machine assigned to the selected line (%s) is not permitted in the current "
                                  "view.\nPlease select an appropriate machine _UsingLineInfoDlg_.",
                                  machine->GetName()),
                item);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- rules 11, 12, 15, 21

bool CJobExpert::CheckToolQuantity() {
  // A quantity of zero is an order for tooling only, so this rule applies only when parts are
  // ordered.
  if (FJob.GetQuantity() <= 0) return true;
  CPart& part = *FJob.GetPart();
  for (int i = 0; i < part.GetRunAndToolMachinesCount(); ++i) {
    auto* tool = dynamic_cast<CToolFabricationMachine*>(part.GetRunAndToolMachine(i));
    // Only a tool that is to be manufactured needs a quantity. One of another origin may have a
    // total of 0 and pass. The first tool without a quantity is named and the others wait for the
    // next run.
    if (tool == nullptr || tool->GetToolOrigin() != toManufacture || tool->GetTotalQuantity() != 0) continue;
    ReportError(FormatMessageText("Please specify quantity of tools for %s.", tool->GetName()));
    return false;
  }
  return true;
}

bool CJobExpert::CheckMaterial() {
  if (FJob.GetPart()->GetRawMaterial() == nullptr) {
    SetManualCorrection(kJobCommandMaterial, false, AnsiString());
    ReportError("Error: Material is not specified.\nPlease choose Job | Material.");
  }
  return !FExpertError->Error;
}

bool CJobExpert::CheckAddress() {
  // The address is not asked for in this pricing mode. The manager is tested before the mode is
  // read, so without a pricing-modes manager the address is required.
  if (AppPricingModesManager != nullptr && GetPricingMode() == pmPzovo) return true;
  const TShippingAddress address = FJob.GetShippingAddress();
  AnsiString missing;
  // The country comes first and the state is asked for only when the country is the default one.
  // An address abroad with an empty state is therefore complete, and at most one missing item is
  // named.
  if (address.Country.empty())
    missing = "your Country";
  else if (address.Country == kDefaultCountry && address.State.empty())
    missing = "your State";
  if (!missing.empty()) {
    SetManualCorrection(kJobCommandAddress, false, AnsiString());
    ReportError(FormatMessageText("Error:\nPlease enter %s using Job | Settings | Address.", missing));
  }
  return !FExpertError->Error;
}

bool CJobExpert::CheckBendLinesWithToolingOnly() {
  CPart& part = *FJob.GetPart();
  // Tooling only means a run-and-tool machine in the part together with a quantity of zero. As
  // soon as one part is ordered the bend lines count and the message no longer applies.
  if (part.GetRunAndToolMachinesCount() > 0 && part.UsesBender() && FJob.GetQuantity() == 0)
    ReportError("Bend lines will be ignored since you are ordering tooling only.");
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- finishing (rules 22, 26, 27, 29)

std::vector<std::int32_t> CJobExpert::ChosenMethods() {
  // The list is empty when the part uses no finisher or the shop's finisher cannot list its
  // methods, so rules that loop over it or search it need no test of their own. It is built again
  // at each call and keeps the finisher's order.
  std::vector<std::int32_t> methods;
  if (!FJob.GetPart()->UsesMachineType(mtFinisher)) return methods;
  auto* finisher = dynamic_cast<IFinisherMethods*>(FJob.GetShop().MachineToolByMTT(mtFinisher));
  if (finisher == nullptr) return methods;
  for (int i = 0; i < finisher->GetUsedMethodsCount(); ++i) methods.push_back(finisher->GetUsedMethod(i).MethodID);
  return methods;
}

std::uint8_t CJobExpert::MethodType(std::int32_t methodID) {
  // Casts to a reference, which throws when the finisher is missing or of another kind. Callers
  // therefore pass IDs taken from ChosenMethods, which is empty in those cases, so this line is
  // not reached.
  return dynamic_cast<IFinisherMethods&>(*FJob.GetShop().MachineToolByMTT(mtFinisher)).GetMethodType(methodID);
}

AnsiString CJobExpert::MethodName(std::int32_t methodID) {
  TManufacturingProcess* process = FJob.GetPart()->GetProcesses().FindFinishingProcess(methodID);
  // A method without a process gives an empty name, and the message around it then has a blank in
  // that place. CheckFinishingCombinations looks its processes up itself because it insists on
  // finding them.
  return process != nullptr ? process->Name : AnsiString();
}

bool CJobExpert::HasMethodOfType(std::uint8_t type) {
  for (std::int32_t method : ChosenMethods())
    if (MethodType(method) == type) return true;
  return false;
}

bool CJobExpert::CheckTappedHolesAndPowderCoat() {
  if (HasMethodOfType(kPowderCoatType) && FJob.GetPart()->UsesMachineType(mtTap))
    ReportError(
        "Your design includes tapped holes and powder coating. Generally the coating will not interfere with "
        "threading but you might want to use Comments to Machinst to specify \"Re tap holes after power coat\".");
  return !FExpertError->Error;
}

bool CJobExpert::CheckPowderCoatWithOtherCoatings() {
  const std::vector<std::int32_t> methods = ChosenMethods();
  // The whole list is read before deciding, so it does not matter whether the powder coat was
  // chosen before or after the other coating.
  bool powder = false, other = false;
  for (std::int32_t method : methods) {
    const std::uint8_t type = MethodType(method);
    powder = powder || type == kPowderCoatType;
    other = other || type == 1 || type == 7 || type == 4 || type == 8;
  }
  if (!powder || !other) return true;
  for (std::int32_t method : methods)
    if (MethodType(method) != kPowderCoatType) {
      ReportError(FormatMessageText("Finishing: You have specified to powder coat your design in conjunction with %s. "
                                    "Consider removing one of the finishing methods using Job | Settings | Finishing.",
                                    MethodName(method)));
      break;
    }
  return !FExpertError->Error;
}

bool CJobExpert::CheckAnodizeWithoutBaking() {
  const std::vector<std::int32_t> methods = ChosenMethods();
  if (HasMethodOfType(kAnodizeType) &&
      std::find(methods.begin(), methods.end(), kBakeAfterAnodizeMethod) == methods.end())
    ReportError(
        "You have specified anodizing for your part. Consider also choosing \"Bake after anodize\" to minimize "
        "possibility of dye rubbing off.You have specified anodize finishing. It is highly recommended to also "
        "choose \"Bake after anodize\" to full set the finish.");
  return !FExpertError->Error;
}

bool CJobExpert::CheckBakingWithoutAnodize() {
  // The counterpart of CheckAnodizeWithoutBaking, with a different weight: anodizing without
  // baking is advice given in the analysis, while baking with nothing anodized is registered as an
  // error in the normal and price modes.
  const std::vector<std::int32_t> methods = ChosenMethods();
  if (std::find(methods.begin(), methods.end(), kBakeAfterAnodizeMethod) != methods.end() &&
      !HasMethodOfType(kAnodizeType))
    ReportError(
        "You have specified \"Bake after anodize\" finishing but didn't choose any anodizing. Please choose an "
        "anodizing method in Job | Settings | Finishing.");
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- packing, material and decoration (18, 20, 32)

bool CJobExpert::CheckPacking() {
  // Individual wrapping answers the first group of questions. Otherwise a decorative job or the
  // first decorative finish gives one piece of advice and the method returns, so the bulk-size
  // question further down is asked only when none of that applied.
  if (FJob.GetPackingType() != kWrapEachPart) {
    if (FJob.IsDecorativeJob()) {
      ReportError(
          "Since you specified this is a \"decorative\" job consider individual wrapping for each part to avoid "
          "possible marks, scratches, etc using Job | Settings | Packing.");
      return !FExpertError->Error;
    }
    for (std::int32_t method : ChosenMethods()) {
      const std::uint8_t type = MethodType(method);
      if (type == 1 || type == 7 || type == 3 || type == 4 || type == 8 || type == kPowderCoatType ||
          method == kBuffPolishMethod) {
        ReportError(FormatMessageText("Since you specified decorative finishing (%s) consider individual wrapping for "
                                      "each part to avoid possible marks, scratches, etc using Job | Settings | "
                                      "Packing.",
                                      MethodName(method)));
        return !FExpertError->Error;
      }
    }
  }
  if (FJob.GetPackingType() == kPackInBulk && !FJob.CanBePackedInBulk()) {
    std::vector<double> volumes;
    if (IPartPieces* pieces = FJob.GetPart()->GetPieces()) {
      // The volumes only choose between the wording for one part and for several. A failure to
      // compute them must not end the check, so the list is emptied and the message for a single
      // part is used.
      try {
        pieces->GetPieceVolumes(volumes);
      } catch (const Exception&) {
        volumes.clear();
      }
    }
    ReportError(volumes.size() > 1
                    ? "One of the parts is larger than appropriate for bulk packing.\nPlease, choose another packing "
                      "method in Job | Settings | Packing."
                    : "The part is larger than appropriate for bulk packing.\nPlease, choose another packing method "
                      "in Job | Settings | Packing.");
  }
  return !FExpertError->Error;
}

bool CJobExpert::CheckClearPlasticWithoutFilm() {
  TRawMaterial* material = FJob.GetPart()->GetRawMaterial();
  if (material == nullptr) {
    // Reported, not asserted: the analysis still lists the missing material.
    SetManualCorrection(kJobCommandMaterial, false, AnsiString());
    ReportError("Error: Material is not specified.\nPlease choose Job | Material.");
    return !FExpertError->Error;
  }
  // Class 2 together with IsClear is how this code recognises clear plastic; CheckSurfaceMarks
  // uses the same pair. A masking film protects the surface, so the advice then falls away.
  if (material->Class != 2 || !material->IsClear() || material->MaskingFilm != 0) return true;
  // A mill that machines all surfaces leaves none of the stored raw surface in place, so the
  // missing film no longer matters. This is asked of the main machine only.
  CFabricationMachine* main = FJob.GetPart()->GetMainFabricationMachine();
  if (main != nullptr && main->GetMTT() == mtMill)
    if (auto* mill = dynamic_cast<IMillPartFacts*>(main); mill != nullptr && mill->AreAllSurfacesMachined())
      return true;
  ReportError(
      "You have chosen a clear plastic unprotected by masking film. Due to abrasion during storage and machining the "
      "surface will have marks and unclear areas.\nConsider selecting a material with masking film using Job | "
      "Material.");
  return !FExpertError->Error;
}

bool CJobExpert::CheckDecorativeBrushing() {
  if (!FJob.GetPart()->UsesSheetMachine() || !FJob.HasDecorativeItem(kAvoidScratchesDecorativeItem)) return true;
  const std::vector<std::int32_t> methods = ChosenMethods();
  if (std::find(methods.begin(), methods.end(), kBrushSurfaceMethod) == methods.end())
    ReportError(
        "Since you specifed in Job | Settings | General | Decorative | Avoid or remove all scratches and dents it is "
        "recommended to add brushing in Job | Settings | Finishing.");
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- rule 30: a blank sheet

bool CJobExpert::CheckBlankSheet() {
  // A blank sheet is a view whose four graphic objects are the four straight sides of its outline.
  // A rectangle with one hole has five objects and passes, as does a four-piece outline with an
  // arc in it. The count of at least four items is what makes reading items 0 to 3 below valid.
  CMachineDrawingContainer* view = GetDrawingContainer(0);
  CDrawingPrim* region = view != nullptr ? view->GetDesignOutermostRegion() : nullptr;
  if (region == nullptr || view->GetGraphObjCount() != 4 || region->GetItemsCount() < 4) return true;
  for (int i = 0; i < 4; ++i)
    if (dynamic_cast<CStraight*>(region->GetItem(i)) == nullptr) return true;
  ReportError("Blank sheets with no machining may not be cost effective.");
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- rule 2: a priced design

bool CJobExpert::CheckDesignNotPriced() {
  if (!FJob.FPriceCalculationAllowed) ReportError("Error: This design is already priced for fabrication.");
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- rule 8: finishing of tooling

bool CJobExpert::CheckToolingFinishing() {
  // Applies only to a main machine that has both a tool side and a run side; any other main
  // machine, or none, passes at once.
  CPart& part = *FJob.GetPart();
  auto* main = dynamic_cast<CRunAndToolFabricationMachine*>(part.GetMainFabricationMachine());
  if (main == nullptr || main->ToolMachine() == nullptr || main->RunMachine() == nullptr) return true;
  // Only the tool is made: a finish would be applied to the tool, which nobody prices.
  if (main->ToolMachine()->IsValid() && !main->RunMachine()->IsValid() && part.UsesMachineType(mtFinisher))
    ReportError("Error: Finishing of tooling is not permitted.\nPlease remove finishing machine _UsingFinishingDlg_.");
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- rule 14: finishing combinations

bool CJobExpert::CheckFinishingCombinations() {
  // Without a finisher, or with one that has no compatibility table, there is nothing to compare
  // and the rule passes.
  auto* table = dynamic_cast<IFinisherCompatibility*>(FJob.GetShop().MachineToolByMTT(mtFinisher));
  if (table == nullptr) return true;
  const std::vector<std::int32_t> methods = ChosenMethods();
  // Each pair is asked once, with the earlier method first, so the table has to answer alike for
  // both orders. The first incompatible pair is reported and ends the check.
  for (std::size_t i = 0; i < methods.size(); ++i)
    for (std::size_t j = i + 1; j < methods.size(); ++j) {
      if (table->AreMethodsCompatible(methods[i], methods[j])) continue;
      TManufacturingProcess* first = FJob.GetPart()->GetProcesses().FindFinishingProcess(methods[i]);
      TManufacturingProcess* second = FJob.GetPart()->GetProcesses().FindFinishingProcess(methods[j]);
      // The message needs both names, and a chosen method is expected to have its process in the
      // part. If that link is broken the check stops here rather than read through a null pointer.
      ZASSERT_TEXT(first != nullptr, "FinProcess1 != NULL");
      ZASSERT_TEXT(second != nullptr, "FinProcess2 != NULL");
      ReportError(FormatMessageText(
          FormatMessageText("Error: Using \"%s\" in conjunction with \"%s\" is not allowed.\nPlease remove one of the "
                            "finishing methods using Job | Settings | Finishing.",
                            first->Name),
          second->Name));
      return !FExpertError->Error;
    }
  return true;
}

// ---------------------------------------------------------------- rule 19: wrapping by value

bool CJobExpert::CheckWrappingByValue() {
  // This rule needs a current price: without a selected plan, or with plans that are outdated, it
  // passes. The test for a quantity above zero also protects the division further down.
  if (FJob.GetPackingType() == kWrapEachPart || FJob.GetQuantity() <= 0) return true;
  CManufacturingPlan* plan = FJob.GetSelectedMfgPlan();
  if (plan == nullptr || FJob.GetPart()->ArePlansOutdated()) return true;
  const TOrderCost& cost = plan->OrderCost;
  // Worked example: parts 500, overhead 120 and an adjustment of 20 make 600. For 50 parts that is
  // 12 each, and with a surface of 40 square inches 0.30 per square inch. Both the 12 and the 0.30
  // must exceed their constants before wrapping is advised.
  const double partsAmount = cost.PartsCost + cost.OverheadCost - cost.PriceAdjust;
  const double perPart = partsAmount / FJob.GetQuantity();
  const double area = SqMmToSqInch(FJob.GetPart()->GetSurfaceArea());
  constexpr double kTolerance = static_cast<double>(0.0001f);
  // The area test stands before the division and ends the condition when the area is zero. The
  // tolerance keeps a value that merely equals its limit from being reported through rounding.
  if (perPart > GeneralRealConst("MinCostPerPartForIndividualWrappingWarning") + kTolerance && area > 0.0 &&
      perPart / area > GeneralRealConst("MinCostPerPartToAreaRatioForIndividualWrappingWarning") + kTolerance)
    ReportError(
        "It is strongly recommended to wrap parts individually for this job to avoid scratches and dents.\nPlease "
        "select in Job | Settings | Packing.");
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- mill surfaces (rules 25, 28, 31)

bool CJobExpert::IsMethodChosen(std::int32_t methodID) {
  const std::vector<std::int32_t> methods = ChosenMethods();
  return std::find(methods.begin(), methods.end(), methodID) != methods.end();
}

// Returns null both when there is no main machine and when it is not a mill, so one test serves
// the caller. A mill used beside another main machine is not returned here, unlike with
// GetMachineOfType.
CFabricationMachine* CJobExpert::MainMill() {
  CFabricationMachine* main = FJob.GetPart()->GetMainFabricationMachine();
  return main != nullptr && main->GetMTT() == mtMill ? main : nullptr;
}

namespace {

// The mill's finish is finer than the standard grade nearest to 32 microinches.
bool IsFinerThan32Microinches(double microns) { return microns <= SnapRoughnessMicrons(32.0) + 1e-9; }

}  // namespace

bool CJobExpert::CheckSawedEdges() {
  CPart& part = *FJob.GetPart();
  TRawMaterial* material = part.GetRawMaterial();
  // Passes when no mill is used or when the material's PreCutSurfacesMachined is zero. A missing
  // material passes as well; CheckMaterial is the rule that reports it.
  if (!part.UsesMachineType(mtMill) || material == nullptr || material->PreCutSurfacesMachined == 0) return true;
  auto* mill = dynamic_cast<IMillSurfaceFacts*>(part.GetMachineOfType(mtMill));
  if (mill != nullptr && !mill->GetMachinePreCutSurfaces())
    ReportError(
        "After machining, the selected material will have a different quality of machined and not machined "
        "surfaces. Please enable Job | Settings | Specifications | Machine sawed and sheared edges if you want all "
        "surfaces will be of the same quality.");
  return !FExpertError->Error;
}

bool CJobExpert::CheckBuffPolishWithoutBrushing() {
  // Brushing or grinding beforehand is enough for either kind of part. What remains is a buff
  // polish with no preparation, and the advice then depends on whether a mill is used.
  if (!IsMethodChosen(kBuffPolishMethod) || IsMethodChosen(kBrushSurfaceMethod) || IsMethodChosen(kGrindFlatMethod))
    return true;
  CPart& part = *FJob.GetPart();
  if (!part.UsesMachineType(mtMill)) {
    ReportError(
        "Since you have selected the Buff polish finish, it is recommended to first apply (in Job | Settings | "
        "Finishing) Brush surface or Grinding flat surface to remove deep scratches.");
    return !FExpertError->Error;
  }
  // A milled surface that is already fine enough needs no brushing, so the mill's finish is asked
  // for first. That is also why this text offers a finer surface finish as a second way out, which
  // the text for parts without a mill does not.
  auto* mill = dynamic_cast<IMillSurfaceFacts*>(part.GetMachineOfType(mtMill));
  if (mill != nullptr && !IsFinerThan32Microinches(mill->GetSurfaceFinish()))
    ReportError(
        "Since you have selected the Buff polish finish, it is recommended to first apply (in Job | Settings | "
        "Finishing) Brush surface or Grinding flat surface to remove deep scratches or choose Surface finish of 32 "
        "microinches or better using Job | Settings | Specifications: Mill 3-Axis CNC.");
  return !FExpertError->Error;
}

bool CJobExpert::CheckSurfaceMarks() {
  CPart& part = *FJob.GetPart();
  TRawMaterial* material = part.GetRawMaterial();
  if (material == nullptr) return true;  // the material check reports it
  // True when raw sheet surface is taken to remain on the part. The sheet cutting machines set it
  // first and the mill branch below may then override it, so the order of the two steps matters.
  bool sheetCut = false;
  for (std::uint8_t type : std::array<std::uint8_t, 5>{mtPunch, mtCNCPunch, mtLaserCutter, mtWaterJet, mtWireEDM})
    sheetCut = sheetCut || part.UsesMachineType(type);
  bool clear = false;
  bool allSurfaces = false;
  // A turned part clears the flag, and so does clear plastic, which has its own message. A mill
  // that leaves some surfaces raw sets it, even with no sheet cutter in use. When the mill
  // machines all surfaces of another material, the flag stays as the sheet cutters left it.
  if (part.UsesMachineType(mtMill)) {
    auto* mill = dynamic_cast<IMillPartFacts*>(part.GetMachineOfType(mtMill));
    allSurfaces = mill != nullptr && mill->AreAllSurfacesMachined();
    if (mill != nullptr && mill->IsTurned()) {
      sheetCut = false;
    } else if (material->Class == 2 && material->IsClear()) {
      sheetCut = false;
      clear = true;
    } else if (!allSurfaces) {
      sheetCut = true;
    }
  }
  if (IsMethodChosen(kBrushSurfaceMethod) || IsMethodChosen(kGrindFlatMethod) || IsMethodChosen(kBuffPolishMethod))
    return true;
  // A masking film is enough to drop the first message. The second one needs a clear plastic whose
  // surfaces are all machined, since machining is what takes the clearness away.
  if (sheetCut && material->MaskingFilm == 0)
    ReportError(
        "Parts may have significant marks and scratches since no processing of the raw material surface has been "
        "selected. Consider applying Job | Settings | Finishing | Brush Surface or a similar finish.");
  else if (clear && allSurfaces)
    ReportError(
        "You have specified clear plastic material for your part. The material surface will not remain clear after "
        "machining.\nConsider adding Buff polish finish.");
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- rule 24: holes too close

bool CDrawingPrimPairs::Contains(CDrawingPrim* a, CDrawingPrim* b) const {
  // The order within a pair does not count, because CheckHolesTooClose meets the same two holes
  // twice, once from each side.
  for (const CDrawingPrimPair& pair : FPairs)
    if ((pair.First == a && pair.Second == b) || (pair.First == b && pair.Second == a)) return true;
  return false;
}

bool CJobExpert::CheckHolesTooClose() {
  // For each mill region lying lower than the one around it, measures the distance to the other
  // low regions of the view and reports those closer than the minimum wall. Unlike most rules it
  // does not stop at the first finding, so it keeps its own flag and returns that instead of the
  // error state.
  if (!FJob.GetPart()->UsesMachineType(mtMill)) return true;
  // The analyzer measures in single precision: 0.1 apart is 0.10000000149, not too close.
  constexpr double kMinWall = 0.100000001;
  const std::vector<std::uint8_t> enclosingTypes{mtMill, mtVacMold};
  CDrawingPrimPairs reported;
  C2DAnalyzer analyzer;
  bool any = false;
  for (int view = 0; view < 6; ++view) {
    CMachineDrawingContainer* container = GetDrawingContainer(view);
    if (container == nullptr) continue;
    std::vector<CDrawingPrim*> regions;
    for (int i = 0; i < container->GetRegionCount(mtMill); ++i) regions.push_back(container->GetRegion(mtMill, i));
    for (CDrawingPrim* region : regions) {
      if (region->Linked || region->Auxiliary) continue;
      CDrawingPrim* enclosing = container->FindEnclosingRegionOfMachines(region, enclosingTypes);
      if (enclosing == nullptr) continue;
      // Only a hole or a pocket: a region lower than the one around it.
      if (!(enclosing->GetLineHeight() > region->GetLineHeight() + 1e-9)) continue;
      // The other holes and pockets lower than the region's rim, wherever they lie: asked with
      // the rim as the reference, the question would leave out every region nested in the rim,
      // the region's own neighbours first of all.
      std::vector<CDrawingPrim*> neighbours;
      CollectRegionsBelowHeight(*container, region, enclosingTypes, enclosing->GetLineHeight(), neighbours);
      for (CDrawingPrim* other : neighbours) {
        if (other == region || other->Linked || other->Auxiliary) continue;
        // A region inside another is a step within the same pocket, not a neighbour with a wall
        // between, so the pair is left out whichever of them is the outer one.
        if (container->IsInsideRegion(other, region) || container->IsInsideRegion(region, other)) continue;
        const float distance = analyzer.GetMinDistanceBetweenRegions(region, other, nullptr);
        // With holes A, B and C in a row, each too close to the next, A reports A and B and stops.
        // B skips that pair as already reported and reports B and C. C then finds nothing new.
        if (static_cast<double>(distance) > kMinWall || reported.Contains(region, other)) continue;
        FExpertError->FHasView = true;
        FExpertError->FView = static_cast<std::uint8_t>(view);
        ReportErrorWithTwoPrims(
            "Some holes are too close to each other. The material between such holes may be too weak and may deform "
            "during machining.",
            region, other);
        reported.Add(region, other);
        any = true;
        // Each report is an error of its own.
        ResetError();
        // One report per region is enough. Other close neighbours of this region still get their
        // turn when the outer loop comes to them.
        break;
      }
    }
  }
  return !any;
}

// ---------------------------------------------------------------- rule 13 and flat views

namespace {

// A height setting of its own: defined and above zero.
bool HasOwnHeight(CDrawingPrim* region) {
  std::uint8_t mode = 0;
  double height = 0.0;
  region->GetHeight(mode, height);
  // Without a height setting the region follows its surroundings, so it is not a height of its
  // own.
  if (height == UndefinedHeight) return false;
  // A height typed relative to the region around it is judged as its absolute equal, so that a
  // pocket typed as a depth below the face is the pocket typed by its height.
  const double absolute = region->GetLineHeight();
  // The absolute height replaces the typed one only when it is defined. A typed -4 whose line
  // height works out as 6 is judged as 6 and counts; judged as typed it would fail the test for
  // being above zero.
  if (std::fabs(absolute - UndefinedHeight) > 1e-9) height = absolute;
  return height > 1e-10;
}

constexpr double kRightAngle = 1.5707963267948966;

// A recess bending leaves flat: a plain pocket below the surface around it, its wall upright,
// its edges square, without grooves and without a thread (its own or the tapper's).
bool IsPlainRecess(CMachineDrawingContainer& view, CDrawingPrim* region) {
  auto* line = dynamic_cast<CMachineDrawingPrim*>(region);
  if (line == nullptr || !line->IsRecess()) return false;
  // Items without mill parameters skip the edge tests and are judged by IsRecess and the tap
  // regions alone. The wall angle is compared with a small tolerance because it is a computed
  // right angle in radians.
  if (IMillLineParams* params = MillParamsOf(region->GetMachineParams())) {
    const TMillEdgeParams& near = params->NearEdge();
    const TMillEdgeParams& far = params->FarEdge();
    const bool upright = std::fabs(near.SideWallAngle - kRightAngle) < 1e-6;
    if (near.NearEdgeShape != kNearEdgeStraight || near.FarEdgeShape != kFarEdgeStraight || !upright ||
        !near.Grooves.empty() || !far.Grooves.empty() || far.Threaded)
      return false;
  }
  // A thread cut by the tapper is a region of its own and not a setting of the recess, so it has
  // to be found from the other side: a tap region whose surrounding region is this one.
  for (int i = 0; i < view.GetRegionCount(mtTap); ++i)
    if (CDrawingPrim* tap = view.GetRegion(mtTap, i); tap != nullptr && view.GetOuterRegionOfAny(tap) == region)
      return false;
  return true;
}

}  // namespace

std::vector<CDrawingPrim*> CJobExpert::RegionsBarringBending(CMachineDrawingContainer& view, std::uint8_t machineType) {
  // Takes the regions with a height of their own and drops the plain recesses, which bending
  // tolerates. IsFlatView uses the unfiltered list, so a view with one plain pocket is not flat
  // there and yet does not bar bending.
  std::vector<CDrawingPrim*> barring = RegionsWithOwnHeight(view, machineType);
  std::erase_if(barring, [&](CDrawingPrim* region) { return IsPlainRecess(view, region); });
  return barring;
}

std::vector<CDrawingPrim*> CJobExpert::RegionsWithOwnHeight(CMachineDrawingContainer& view, std::uint8_t machineType) {
  std::vector<CDrawingPrim*> raised;
  // The outermost region is the part itself, so its height is not a step and it is left out.
  // Without an outermost region the list is empty, which callers read as flat; a view must have
  // its outline before the answer means anything.
  CDrawingPrim* outermost = view.GetOutermostRegion(machineType);
  if (outermost == nullptr) return raised;
  for (int i = 0; i < view.GetRegionCount(machineType); ++i) {
    CDrawingPrim* region = view.GetRegion(machineType, i);
    if (region != outermost && HasOwnHeight(region)) raised.push_back(region);
  }
  return raised;
}

bool CJobExpert::IsFlatView(int view, std::uint8_t machineType, CCollectionDrawingContainer* design) {
  // A missing design, a view number out of range and a container of another kind all count as
  // flat, so callers can ask without testing first.
  if (design == nullptr || view < 0 || view >= design->GetCount()) return true;
  auto* container = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(view));
  return container == nullptr || RegionsWithOwnHeight(*container, machineType).empty();
}

bool CJobExpert::CheckBendingOfMilledParts() {
  // Applies to a part whose main machine is a mill and which is also bent. Each view with visible
  // lines is examined on a copy, and the first view with a region that bars bending is reported
  // with all its offending regions marked.
  CPart& part = *FJob.GetPart();
  CFabricationMachine* main = part.GetMainFabricationMachine();
  if (main == nullptr || main->GetMTT() != mtMill || !part.UsesBender()) return true;
  for (int view = 0; view < 6; ++view) {
    CMachineDrawingContainer* container = GetDrawingContainer(view);
    if (container == nullptr || !container->HasVisibleLines()) continue;
    // A working copy with the part's outline in it: the Bottom view takes the Top's, the side
    // views their profile regions.
    std::unique_ptr<CMachineDrawingContainer> copy(dynamic_cast<CMachineDrawingContainer*>(container->CreateCopy()));
    if (copy == nullptr) continue;
    const auto kind = static_cast<std::uint8_t>(view);
    // RegionsWithOwnHeight finds nothing in a view without an outline, so views other than the Top
    // have theirs added first. This changes the container, which is why it is done on the copy and
    // not on the user's drawing.
    if (kind == vBottom)
      copy->ImportOutlineFromView(ViewOpposite(kind));
    else if (kind != vTop)
      BuildViewProfileRegions(FUseWorkingCopy && GetWorkingCopy() != nullptr ? GetWorkingCopy() : GetDesign(), kind,
                              false, true, copy.get(), false);
    const std::vector<CDrawingPrim*> raised = RegionsBarringBending(*copy, mtMill);
    if (raised.empty()) continue;
    // The copy goes with this check: the error names the view's own items.
    for (CDrawingPrim* region : raised) {
      // The copy's region is traced back by its identifier, or failing that by the recorded
      // origin. A region that came in with the added outline may have no counterpart in this view;
      // it is then not marked, but the error is reported all the same.
      CDrawingPrim* own = container->FindItemByIdent(region->GetIdent());
      if (own == nullptr) own = container->GetCopyPrimOrigin(region);
      if (own != nullptr) AddErrorPrimitive(own);
    }
    FExpertError->FHasView = true;
    FExpertError->FView = static_cast<std::uint8_t>(view);
    ReportError(
        "Error: Bending is allowed for flat milled surface (only simple cutouts or recesses).\nConsider removing "
        "protrusions and special line settings.");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- rule 23: holes and powder coating

bool CJobExpert::CheckHolesAndPowderCoat() {
  if (!HasMethodOfType(kPowderCoatType)) return true;
  CFabricationMachine* main = FJob.GetPart()->GetMainFabricationMachine();
  if (main == nullptr) return true;
  const std::uint8_t type = main->GetMTT();
  // A machine that changes no faces has its holes in the Top view only.
  const int views = main->FNoFaceChanges ? 1 : 6;
  for (int view = 0; view < views; ++view) {
    CMachineDrawingContainer* container = GetDrawingContainer(view);
    if (container == nullptr) continue;
    // Looks for one plain round hole: a circle that is not the outline, has no height of its own
    // and is not surrounded by a tap region. The advice speaks of all holes together, so the first
    // match is reported and the check ends.
    CDrawingPrim* outermost = container->GetOutermostRegion(type);
    for (int i = 0; i < container->GetRegionCount(type); ++i) {
      CDrawingPrim* region = container->GetRegion(type, i);
      if (region == outermost || dynamic_cast<CCircle*>(region) == nullptr || HasOwnHeight(region)) continue;
      CDrawingPrim* outline = container->GetOuterRegionOfAny(region);
      if (outline == nullptr || outline->GetLineMachineTool() == mtTap) continue;
      // The coat narrows the hole: 0.005 inch.
      ReportError(FormatMessageText(
          "Your design includes hole(s) and powder coating. It is recommended to increase diameters of holes by %s.",
          FormatLengthInDisplayUnitsDefault(InchToMm(0.005))));
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- rule 16: brushed surface and height

IFinisherMethodDetails* CJobExpert::FinisherDetails() {
  return dynamic_cast<IFinisherMethodDetails*>(FJob.GetShop().MachineToolByMTT(mtFinisher));
}

bool CJobExpert::BrushedSidesAreFlat(const std::vector<std::uint8_t>& sides) {
  // The brushed face is one plane: every mill line of the side goes through the part.
  for (std::uint8_t side : sides) {
    CMachineDrawingContainer* view = GetDrawingContainer(side);
    if (view == nullptr) continue;
    std::unique_ptr<CMachineDrawingContainer> copy(dynamic_cast<CMachineDrawingContainer*>(view->CreateCopy()));
    if (copy == nullptr) continue;
    // Without the Top's outline the Bottom copy might have no outermost region, and the side would
    // be skipped instead of examined.
    if (side == vBottom) copy->ImportOutlineFromView(vTop);
    CDrawingPrim* outermost = copy->GetOutermostRegion(mtMill);
    if (outermost == nullptr) continue;
    std::unique_ptr<TListT<CDrawingPrim>> items(copy->GetTopLevelItems(false));
    for (int i = 0; i < items->GetCount(); ++i) {
      CDrawingPrim* item = items->GetItem(i);
      // The outline and the lines of other machines do not count. Any remaining mill item that
      // stops partway through leaves a second level on the brushed side, which is enough to fail.
      if (item == outermost || item->GetLineMachineTool() != mtMill) continue;
      if (!item->IsCutThrough()) return false;
    }
  }
  // Seen from the sides, the brushed face spans the part: no step along its edge.
  CMachineDrawingContainer* top = GetDrawingContainer(vTop);
  if (top == nullptr) return true;
  double width = 0.0;
  double height = 0.0;
  // The size of the mill outline in the Top view is the yardstick for the side views. It is read
  // once, since it is the same for every side.
  top->GetMachineSize(mtMill, width, height);
  C2DAnalyzer analyzer;
  for (std::uint8_t side : sides)
    for (std::uint8_t sideView = vLeft; sideView <= vBack; ++sideView) {
      CMachineDrawingContainer* view = GetDrawingContainer(sideView);
      CDrawingPrim* marked = view != nullptr ? view->FindMarkedRegion(mtMill) : nullptr;
      if (marked == nullptr) continue;
      // The left and right views see the part along the Top view's height, the others along its
      // width. For an outline 200 wide and 80 high, the edge must be 80 long in the Left view and
      // 200 elsewhere. A shorter edge means the face is stepped. The third argument tells the
      // analyzer whether the brushed side is the Top.
      const double length = sideView == vLeft || sideView == vRight ? height : width;
      if (!analyzer.ExtremeHorizontalEdgeHasLength(marked, side == vTop, length)) return false;
    }
  return true;
}

bool CJobExpert::CheckBrushedSurfaceHeight() {
  CPart& part = *FJob.GetPart();
  CFabricationMachine* main = part.GetMainFabricationMachine();
  // Without a fabrication machine the earlier rule has refused the job already.
  if (main == nullptr || main->GetMTT() != mtMill || !IsMethodChosen(kBrushSurfaceMethod)) return true;
  IFinisherMethodDetails* details = FinisherDetails();
  ZASSERT_TEXT(FJob.GetShop().MachineToolByMTT(mtFinisher) != nullptr, "Finisher != NULL");
  // A finisher that cannot give method details has no limit to compare with, so the rule passes.
  // The assertion before it insists only that a finisher exists, since a chosen brushing method
  // implies one.
  if (details == nullptr) return true;
  TManufacturingProcess* brushing = part.GetProcesses().FindFinishingProcess(kBrushSurfaceMethod);
  ZASSERT_TEXT(brushing != nullptr, "BrushedSurfaceFinProcess != NULL");
  // The method's value is the highest part it brushes, in metres.
  const double limit = details->GetMethodValue(kBrushSurfaceMethod) * 1000.0;
  double width = 0.0;
  double length = 0.0;
  double height = 0.0;
  main->GetExtents(width, length, height);
  // The limit has been turned into millimetres: a method value of 0.05 allows parts 50 high. The
  // small margin lets a part of exactly 50 pass in spite of rounding. A part that is too high
  // returns at once, so the flatness of its sides is not examined.
  if (height > limit + 1e-9) {
    ReportError(FormatMessageText(
        FormatMessageText("Error: Part is too high to be machined with %s.\nPlease reduce part height to %s.",
                          brushing->Name),
        FormatLengthInDisplayUnitsDefault(limit)));
    return !FExpertError->Error;
  }
  const TFinishingMethodSpecification* specification = details->GetMethodSpecification(kBrushSurfaceMethod);
  ZASSERT_TEXT(specification != nullptr, "&SPCustomSpecs != NULL");
  std::vector<std::uint8_t> sides;
  // Only the sides marked for brushing have to be flat. With neither bit set the list is empty,
  // BrushedSidesAreFlat has nothing to refuse and the rule passes.
  if ((specification->Sides & kFinishTopSide) != 0) sides.push_back(vTop);
  if ((specification->Sides & kFinishBottomSide) != 0) sides.push_back(vBottom);
  if (!BrushedSidesAreFlat(sides))
    ReportError(FormatMessageText(
        "Error: %s cannot be used since there are more than two heights of lines in the Top or Bottom view.",
        brushing->Name));
  return !FExpertError->Error;
}

// ---------------------------------------------------------------- rule 17: decorative jobs

namespace {

constexpr std::uint8_t kMechanicalFinishType = 6;  // brushing, grinding, polishing
constexpr std::int32_t kSatinPolishMethod = 85;

}  // namespace

bool CJobExpert::CheckDecorativeAdvice() {
  // Gathers independent advice on material, mill settings, finish and plating for a decorative
  // job. Since each report resets the shared error, the flag kept here is what the method returns.
  CPart& part = *FJob.GetPart();
  TRawMaterial* material = part.GetRawMaterial();
  // Without a material there is nothing to advise on; the clear-plastic advice of the same
  // analysis reports the missing material.
  if (material == nullptr || !FJob.IsDecorativeJob()) return true;
  bool any = false;
  // Every finding is an error of its own; the check goes on.
  auto report = [&](const AnsiString& text) {
    ReportError(text);
    ResetError();
    any = true;
  };
  const bool finisherUsed = part.UsesMachineType(mtFinisher);
  const bool mechanical = HasMethodOfType(kMechanicalFinishType);
  // Types 1 and 7 are both treated as plating, here and in the search for the plating method
  // further down; the two places must name the same types or the assertion there can fail.
  const bool plating = HasMethodOfType(1) || HasMethodOfType(7);
  const bool powder = HasMethodOfType(kPowderCoatType);
  const bool brushed = IsMethodChosen(kBrushSurfaceMethod);

  // The first advice concerns rust that may already be there, so any mechanical, plated or powder
  // finish answers it. The second concerns rust after brushing, which only plating or powder coat
  // prevents, so a mechanical finish does not silence it.
  if (material->Class == 1) {
    if (material->InGroup2() && material->IsCorrosionBelowExcellent() && !mechanical && !plating && !powder)
      report(
          "You selected a material that may have oxidized (rusted) in storage. Consider adding a mechanical finish "
          "such as brushing to remove the oxidation or changing to a non-oxidizing material.");
    if (!material->IsNonOxidizingGroup() && brushed && !plating && !powder)
      report(
          "You have selected a material that will oxidize (rust) after your part is brushed, and haven't chosen any "
          "protective finishing. Consider adding \"Powder Coat\" or \"Spray - Red Oxide Rust Inhibitor\" or any "
          "other protective finishing using Job | Settings | Finishing.");
  }

  if (CFabricationMachine* mill = MainMill()) {
    auto* surfaces = dynamic_cast<IMillSurfaceFacts*>(mill);
    auto* facts = dynamic_cast<IMillPartFacts*>(mill);
    // Both sets of facts are needed to choose the text. Fine finish and all surfaces machined
    // needs no advice; each of the other three combinations has its own message, naming only the
    // settings that still have to change.
    if (surfaces != nullptr && facts != nullptr) {
      const bool fine = IsFinerThan32Microinches(surfaces->GetSurfaceFinish());
      const bool all = facts->AreAllSurfacesMachined();
      const AnsiString name = mill->GetName();
      const AnsiString roughness = FormatRoughness(0.8, true);
      if (fine && !all)
        report(FormatMessageText(FormatMessageText("%s: Since you specified this is a \"decorative\" job you might want "
                                                   "to set to machine non-essential raw-stock surfaces using Job | "
                                                   "Settings | Specifications: %s.",
                                                   name),
                                 name));
      else if (!fine && all)
        report(FormatMessageText(
            FormatMessageText(FormatMessageText("%s: Since you specified this is a \"decorative\" job you might want to "
                                                "choose a surface finish of %s using Job | Settings | Specifications: "
                                                "%s.",
                                                name),
                              roughness),
            name));
      else if (!fine && !all)
        report(FormatMessageText(
            FormatMessageText(FormatMessageText("%s: Since you specified this is a \"decorative\" job you might want to "
                                                "choose a surface finish of %s and set to machine non-essential "
                                                "raw-stock surfaces using Job | Settings | Specifications: %s.",
                                                name),
                              roughness),
            name));
    }
  }

  if (part.UsesMachineType(mtCNCPunch) || part.UsesMachineType(mtPunch) || part.UsesMachineType(mtLaserCutter)) {
    // The three finish flags need a chosen method, and therefore a finisher, so the advice comes
    // whenever none of them is set. A masking film alone does not silence it.
    const bool protectedSurface = finisherUsed || material->MaskingFilm != 0;
    if ((protectedSurface && !mechanical && !powder && !plating) || !protectedSurface)
      report(
          "Since you specified this is a \"decorative\" job consider selecting a mechanical or powder coat finish "
          "using Job | Settings | Finishing.");
  }

  if (plating && !IsMethodChosen(kBuffPolishMethod) && !IsMethodChosen(kSatinPolishMethod)) {
    std::int32_t platingMethod = -1;
    // The outer loop goes by type, so a method of type 1 is named before one of type 7 whatever
    // order they were chosen in. The first match stays because later ones find the value already
    // set. The plating flag guarantees a match, which the assertion confirms.
    for (std::uint8_t type : {std::uint8_t{1}, std::uint8_t{7}})
      for (std::int32_t method : ChosenMethods())
        if (platingMethod == -1 && MethodType(method) == type) platingMethod = method;
    ZASSERT_TEXT(platingMethod != -1, "iUsedPlatingMethodID != -1");
    report(FormatMessageText("Generally the surface of decorative plated parts are first mechanically finished.\n"
                             "Consider adding polishing or brushing before \"%s\" using Job | Settings | Finishing.",
                             MethodName(platingMethod)));
  } else if (plating) {
    // Polished before plating: on both sides.
    const std::int32_t polishing = IsMethodChosen(kBuffPolishMethod) ? kBuffPolishMethod : kSatinPolishMethod;
    if (auto* details = FinisherDetails()) {
      const TFinishingMethodSpecification* specification = details->GetMethodSpecification(polishing);
      // A missing specification counts as no side polished and leads to the advice. Only one side
      // is named: with just the bottom checked, or neither, it is the Top; with just the top
      // checked, it is the Bottom.
      const std::uint8_t sides = specification != nullptr ? specification->Sides : 0;
      if ((sides & kFinishTopSide) == 0 || (sides & kFinishBottomSide) == 0) {
        const std::uint8_t unprocessed = (sides & kFinishTopSide) == 0 ? vTop : vBottom;
        report(FormatMessageText(
            FormatMessageText("Generally both sides of decorative plated parts are mechanically finished.\nConsider "
                              "checking %s side using Job | Settings | Finishing | %s | Sides to machine.",
                              ViewName(unprocessed)),
            MethodName(polishing)));
      }
    }
  }

  if (powder)
    report("Powder coating includes decorative handling.\nPlease uncheck Job | Settings | General | Decorative part.");
  return !any;
}
