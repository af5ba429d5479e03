// The machine's costing texts: the price of the bound record with its node of the pricing-
// information tree, the record's entry in the fabricator information, and the specification
// lines as text.
#include "machines/costing_texts.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "app/info_rich_text.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/machine_tool.h"
#include "machines/tool_machine.h"

namespace {

// The composer and the thread that installed it: a price calculation of another thread (a
// price run of the Price window) must not write into the purchase order being composed.
std::mutex composerMutex;
// Pointer and thread id change together under composerMutex, so a reader cannot pair a new
// composer with the previous owner's thread.
IFabInfoComposer* fabInfoComposer = nullptr;
std::thread::id composerThread;
std::atomic<ICommonSpecControls*> commonSpecControls{nullptr};

// The component of the machining time: setup and run.
constexpr std::int32_t kMachiningComponent = 5;

// A time or share below this counts as none.
constexpr double kNoTime = 1e-10;

// Text already at or beyond the width comes back uncut, which also keeps the unsigned subtraction
// from wrapping. "======" at width 10 gains four leading spaces.
AnsiString RightAligned(const AnsiString& text, std::size_t width) {
  return text.size() >= width ? text : AnsiString(width - text.size(), ' ') + text;
}

// A specification line as the fabricator information shows it; empty for lines not shown.
AnsiString SpecificationText(const TMachineSpecification& line) {
  if (line.Kind == 0) return line.Name + ": " + line.Value;
  if (line.Kind == 1) return line.Name;
  return AnsiString();
}

}  // namespace

// Passing null removes the composer; the caller's thread id is stored then too, but every thread
// reads null afterwards.
void SetFabInfoComposer(IFabInfoComposer* composer) {
  std::lock_guard<std::mutex> lock(composerMutex);
  fabInfoComposer = composer;
  composerThread = std::this_thread::get_id();
}

// The lock covers only the reading of the pointer. Using the composer afterwards needs no lock
// here, because threads other than the installing one receive null.
IFabInfoComposer* GetFabInfoComposer() {
  std::lock_guard<std::mutex> lock(composerMutex);
  return composerThread == std::this_thread::get_id() ? fabInfoComposer : nullptr;
}
void SetCommonSpecControls(ICommonSpecControls* controls) { commonSpecControls.store(controls); }
ICommonSpecControls* GetCommonSpecControls() { return commonSpecControls.load(); }

// Works in three stages: open a node in the pricing tree, let the calculator run so that whatever
// it writes there falls inside that node, then close the node with the total. Without a calculator
// the price is 0 and neither the tree nor the composer is touched.
double CMachineTool::CalculatePrice(std::uint8_t mode) {
  ZASSERT_TEXT(FSFR != nullptr, "FSFR != NULL");
  IMachinePriceCalculator* calculator = GetPriceCalculator();
  if (calculator == nullptr) return 0.0;

  // This one pointer decides both the opening and the closing block, so a node that was opened is
  // also closed on normal return. It stays null outside job-info mode and for a machine that is
  // not valid.
  IPricingInfo* info = FOwner->GetJobInfoMode() && IsValid() ? FOwner->GetPricingInfo() : nullptr;
  if (info != nullptr) {
    ZASSERT_TEXT(FSFR != nullptr, "FSFR != NULL");
    ZASSERT_TEXT(FMfgProcess != nullptr, "FMfgProcess != NULL");
    ZASSERT_TEXT(FMfgProcess->IsDefined(), "FMfgProcess->IsDefined()");
    const AnsiString machineText = FSFR->GetMachineText();
    const AnsiString& process = FMfgProcess->Name;
    // For a process "Milling" and machine text "M2" the reserved row reads "Milling (M2)" and the
    // node "M2. Milling".
    info->BeginCostNode(process + " (" + machineText + ")", machineText + ". " + process);
    if (dynamic_cast<CToolFabricationMachine*>(this) != nullptr)
      info->AddStaticText("Tools quantity: ", std::to_string(GetTotalQuantity()));
    info->BeginGrid(4, true, true);
    info->MarkCurrentNode(true);
  }

  const double total = calculator->Calculate(mode);

  if (info != nullptr) {
    // The same formatted text goes to the grid's total row, the node caption and the row reserved
    // by BeginCostNode, so the three cannot differ in rounding.
    const AnsiString money = FormatMoney(total, 2);
    info->AddTotalRow("Total", money);
    info->AppendToNodeCaption(money);
    info->FillReservedAmount(money);
    info->CloseNode();
  }
  if (IFabInfoComposer* composer = GetFabInfoComposer()) ComposeFabInfo(*composer);
  return total;
}

// Writes one line with the sum of all component totals, and the breakdown below it only if the
// composer answers that the record's fabricator belongs to the text. A composer must be installed
// on the calling thread.
void CMachineTool::ComposeFabInfo(IFabInfoComposer& composer) {
  ZASSERT_TEXT(FSFR != nullptr, "FSFR != NULL");
  ZASSERT_TEXT(GetFabInfoComposer() != nullptr, "glFABINFOMODE");
  AnsiString machineName = GetFabMachineName(FSFR);
  if (machineName.empty()) machineName = "machine";
  // With process "Milling", machine text "M2" and no machine name this gives "Milling (machine
  // #M2)".
  const AnsiString caption = GetProcessName() + " (" + machineName + " #" + FSFR->GetMachineText() + ")";
  double amount = 0.0;
  const std::int32_t count = FSFR->GetPriceComponentsCount();
  for (std::int32_t i = 0; i < count; ++i) amount += FSFR->GetPriceComponent(i).Total;
  // The composer writes the lines of one fabricator: it is told the record's fabricator.
  if (composer.AddComponentLine(caption, FSFR->GetFabID(), nullptr, false, amount))
    ComposeFabInfoComponents(composer);
}

void CMachineTool::ComposeFabInfoComponents(IFabInfoComposer& composer) {
  ZASSERT_TEXT(FSFR != nullptr, "FSFR != NULL");
  ZASSERT_TEXT(GetFabInfoComposer() != nullptr, "glFABINFOMODE");
  const std::int32_t count = FSFR->GetPriceComponentsCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const TPriceComponentLine component = FSFR->GetPriceComponent(i);
    // The call comes first because it writes as well as answers: for the machining component it
    // adds its own lines and returns true, even when the total is 0. Any other component with a
    // zero total leaves no line.
    if (!WriteFabInfoComponent(component.Id) && component.Total != 0)
      composer.AddLine(component.Caption, kFabInfoAmountFormat, -1, component.Total);
  }
  composer.GetInfoRE().AddLine("  " + RightAligned("======", 10) + "   ");
}

// Replaces the single machining line by a setup and a run line whose amounts add up to the
// record's total cost: a total of 100 with setup 30 gives 30 and 70. For any other id it writes
// nothing and returns false, which tells the caller to write the line.
bool CMachineTool::WriteFabInfoComponent(std::int32_t componentId) {
  if (componentId != kMachiningComponent) return false;
  IFabInfoComposer* composer = GetFabInfoComposer();
  ZASSERT_TEXT(composer != nullptr, "glFABINFOMODE");
  ZASSERT_TEXT(FSFR != nullptr, "FSFR != NULL");

  const double setupTime = FSFR->GetSetupTime();
  const double runTime = FSFR->GetTotalTime() - setupTime;
  composer->AddLine("Setup - " + FormatDuration(setupTime), kFabInfoAmountFormat, -1, FSFR->GetSetupCost());

  const std::int32_t quantity = GetTotalQuantity();
  AnsiString run = "Run - " + FormatDuration(runTime) + " total for " + std::to_string(quantity) + " part";
  if (quantity != 1) run += "s";
  const AnsiString rejects = GetRejectsText();
  if (!rejects.empty()) run += " (" + rejects + ")";
  // Nothing is made per part when nothing is made.
  if (quantity > 0) {
    // A run time of 60 for 12 parts is 5 each; with a tool change of 1 and a face change of 0.5
    // per part, the cut share shown is 3.5.
    const double each = runTime / quantity;
    run += " - " + FormatDuration(each) + " each";
    const double toolChange = FSFR->GetToolChangeTimePerPart();
    const double faceChange = FSFR->GetFaceChangeTimePerPart();
    // Either change is enough to open the bracket, and each is then listed only if it exceeds the
    // threshold itself.
    if (std::fabs(toolChange) > kNoTime || std::fabs(faceChange) > kNoTime) {
      run += " (" + FormatDuration(each - toolChange - faceChange) + " cut";
      if (std::fabs(faceChange) > kNoTime) run += ", " + FormatDuration(faceChange) + " face change";
      if (std::fabs(toolChange) > kNoTime) run += ", " + FormatDuration(toolChange) + " tool change";
      run += ")";
    }
  }
  composer->AddLine(run, kFabInfoAmountFormat, -1, FSFR->GetTotalCost() - FSFR->GetSetupCost());
  return true;
}

// An empty result makes the run line drop its bracket. For 10 parts with 2 rejects the text is "10
// requested + 2 reject".
AnsiString CMachineTool::GetRejectsText() {
  const std::int32_t quantity = GetQuantity();
  const std::int32_t rejects = GetRejectsCount(quantity);
  if (rejects <= 0) return AnsiString();
  return std::to_string(quantity) + " requested + " + std::to_string(rejects) + " reject";
}

// The quantity is tested before the assertions, so a machine that makes nothing needs no defined
// process here.
void CMachineTool::AddInfoHeader() {
  if (GetTotalQuantity() <= 0) return;
  ZASSERT_TEXT(FMfgProcess != nullptr, "FMfgProcess != NULL");
  ZASSERT_TEXT(FMfgProcess->IsDefined(), "FMfgProcess->IsDefined()");
  IPricingInfo* info = FOwner->GetPricingInfo();
  if (info == nullptr) return;
  info->AddTotalRow(FMfgProcess->Name + ":", AnsiString());
  AddSpecsToInfo();
}

// Rows are added for every specification returned, without the filter by Kind that
// SpecificationText applies to the fabricator texts.
void CMachineTool::AddSpecsToInfo() {
  IPricingInfo* info = FOwner->GetPricingInfo();
  if (info == nullptr) return;
  std::vector<TMachineSpecification> lines;
  GetSpecifications(lines, spPricingInfo);
  for (const TMachineSpecification& line : lines) info->AddParameterRow(line.Name, line.Value, AnsiString());
}

// Needs a composer installed on this thread as soon as there is a line to show: the heading goes
// into the given view, while the lines go through AddFabInfoLine into the composer's view.
void CMachineTool::WriteFabInstructions(CInfoRE& richText) {
  richText.AddBoldLine(GetProcessName());
  std::vector<TMachineSpecification> lines;
  GetSpecifications(lines, spFabricatorInfo);
  for (const TMachineSpecification& line : lines) {
    const AnsiString text = SpecificationText(line);
    if (!text.empty()) AddFabInfoLine(text);
  }
}

void CMachineTool::WriteFabNotes(IFabInfoComposer&) {}

// Selects the same lines as WriteFabInstructions but writes no heading and uses the given view
// throughout, so it works without a composer.
void CMachineTool::WriteSpecLines(CInfoRE& richText) {
  std::vector<TMachineSpecification> lines;
  GetSpecifications(lines, spFabricatorInfo);
  for (const TMachineSpecification& line : lines) {
    const AnsiString text = SpecificationText(line);
    if (!text.empty()) richText.AddLine(text);
  }
}

void CMachineTool::AddFabInfoLine(const AnsiString& text) {
  IFabInfoComposer* composer = GetFabInfoComposer();
  ZASSERT_TEXT(composer != nullptr, "glFABINFOMODE");
  composer->GetInfoRE().AddLine(text);
}
