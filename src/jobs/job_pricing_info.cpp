// The job's side of the cost breakdown: one priced run of the selected plan with the breakdown
// switched on, then the job's own nodes (specifications, customer, simulators).
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "jobs/job.h"
#include "jobs/job_calculator.h"
#include "jobs/job_plans.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/part.h"
#include "jobs/single_fab_record.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_tool.h"
#include "machines/material_records.h"
#include "machines/null_machine.h"
#include "pricing/info_collection.h"

namespace {

// Switches the breakdown off and undoes the plan's binding on every way out of the build.
class TPricingInfoScope {
public:
  // Binding happens in the initializer list, and its result is kept: a bind that answered false is
  // not undone by the destructor.
  TPricingInfoScope(CJob& job, CManufacturingPlan& plan) : FJob(job), FPlan(plan), FBound(plan.BindSFRs(true)) {}
  ~TPricingInfoScope() {
    // Switched off before the records are unbound, so the unbinding already runs outside the
    // information mode.
    FJob.InfoMode = false;
    if (FBound) FPlan.BindSFRs(false);
  }
  // A copy would unbind the plan a second time from its own destructor.
  TPricingInfoScope(const TPricingInfoScope&) = delete;
  TPricingInfoScope& operator=(const TPricingInfoScope&) = delete;

private:
  CJob& FJob;
  CManufacturingPlan& FPlan;
  bool FBound;
};

// Binds one record to its machine for the length of a block and unbinds it at the end, but only
// when the bind answered true. It serves the single steps of a loop, where TPricingInfoScope
// covers the whole plan.
class TRecordBindingScope {
public:
  explicit TRecordBindingScope(CSingleFabRecord& record) : FRecord(record), FBound(record.BindToMachineTool(true)) {}
  ~TRecordBindingScope() {
    if (FBound) FRecord.BindToMachineTool(false);
  }
  TRecordBindingScope(const TRecordBindingScope&) = delete;
  TRecordBindingScope& operator=(const TRecordBindingScope&) = delete;

private:
  CSingleFabRecord& FRecord;
  bool FBound;
};

void Row(CInfoCollection& info, const AnsiString& caption, const AnsiString& value) {
  info.AddParameterRow(caption, value, AnsiString());
}

// Opens a node and starts a two-column grid in it. Each call needs a matching CloseNode, or the
// rows that follow land one level too deep.
void Node(CInfoCollection& info, const AnsiString& caption, std::int32_t image = -1) {
  info.AddNode(caption, true, image);
  info.BeginGrid(2, false, false);
}

}  // namespace

// Answers null both when the job has no calculator and when the calculator itself returns null, so
// callers need only one test.
TOrderCost* CJob::Calculate(bool recalculate) {
  IJobCalculator* calculator = GetCalculator();
  return calculator != nullptr ? calculator->Calculate(recalculate) : nullptr;
}

void CJob::SendErrorReport(const AnsiString& subject, const AnsiString& details) {
  SendJobErrorReport(*this, subject, details);
}

// Builds the breakdown by pricing the selected plan once more with InfoMode on, then adds the
// job's own rows to the same collection. The collection is handed over to the job and must be in
// place before Calculate runs, because the calculators reach it through the job.
void CJob::BuildPricingInfo(std::unique_ptr<CInfoCollection> collection) {
  InfoMode = true;
  SetInfoCollection(std::move(collection));
  // Records the plan and the debug mode the breakdown is built for. The debug mode belongs to it
  // because it adds ID rows to the output.
  FInfoPlanIndex = GetSelectedMfgPlanIndex();
  FInfoDebugMode = DebugMode.load();
  CManufacturingPlan* plan = GetSelectedMfgPlan();
  // The scope that switches the mode off does not exist yet at this point, so a missing plan has
  // to switch it off by hand before the assertion.
  if (plan == nullptr) InfoMode = false;
  ZASSERT_TEXT(plan != nullptr, "SelectedMfgPlan != NULL");
  {
    TPricingInfoScope scope(*this, *plan);
    // Prices anew even if a result exists, since only a run with InfoMode on can fill the
    // collection. The returned summary is not used, and the job's rows are written after it in any
    // case.
    Calculate(true);
    WritePricingInfo();
  }
  // Reached only when nothing above threw, so an interrupted build is not marked as current.
  FPart->MarkPriceInfoCurrent();
}

// Writes three nodes in turn: specifications, customer and simulators. It needs a selected plan
// and a main fabrication machine even when the quantity is 0; the material and the shape are
// required only for a quantity above 0.
void CJob::WritePricingInfo() {
  CInfoCollection* collection = GetInfoCollection();
  if (collection == nullptr) return;
  CInfoCollection& info = *collection;
  // A job with nothing to make gets no order node from the pricing: the job's rows need one.
  info.SetChannel(0);
  // Depth 0 means that no node is open, so the rows below would have no grid to go into.
  if (info.Depth() == 0) {
    info.AddNode("Order, info", false, -1);
    info.BeginGrid(2, false, false);
  }
  CPart& part = *FPart;
  CFabricationMachine* main = part.GetMainFabricationMachine();
  ZASSERT_TEXT(main != nullptr, "FabMachine != NULL");

  AnsiString summary = part.GetQuantityText();
  TRawMaterial* raw = nullptr;
  if (FQuantity > 0) {
    raw = part.GetRawMaterial();
    ZASSERT_TEXT(raw != nullptr, "RawMaterial != NULL");
    summary += ", " + raw->Name + ", " + FormatWeight(part.GetWeight());
  }
  // The row goes into the enclosing grid as a one-line summary, and the node of the same caption
  // holds the details. The customer and simulator sections follow the same pattern.
  Row(info, "Specs", summary);
  Node(info, "Specs");
  if (FQuantity > 0) {
    TShapedMaterial* shaped = part.GetShapedMaterial();
    ZASSERT_TEXT(shaped != nullptr, "ShapedMaterial != NULL");
    info.AddTotalRow("Part:", AnsiString());
    Row(info, "Quantity", part.GetQuantityText());
    // Dimensions are given for a single piece only; with several pieces one set of three sizes
    // would not describe them.
    if (part.GetPiecesCount() == 1) {
      // The dimensions the main machine reports for the part (its stock sizes), as every other
      // reader of the part's own facts takes them.
      TPartProperties properties;
      part.ComputeProperties(nullptr, properties, false, false);
      Row(info, "Dimensions",
          FormatLengthForKind(properties.StockSize[0], 0) + " x " + FormatLengthForKind(properties.StockSize[1], 0) +
              " x " + FormatLengthForKind(properties.StockSize[2], 0));
    }
    Row(info, "Volume after cutting", FormatVolume(part.GetVolume(), true));
    Row(info, "Weight", FormatWeight(part.GetWeight()));
    Row(info, "Total contour length", FormatLengthInDisplayUnitsDefault(part.GetContourLength()));
    info.AddTotalRow("Material:", AnsiString());
    if (DebugMode.load()) {
      Row(info, "Raw ID", std::to_string(raw->Code));
      // The shape record is optional, and a code of 0 or less is treated as having no ID to show.
      if (shaped->ShapeInfo != nullptr && shaped->ShapeInfo->Code > 0)
        Row(info, "Shape ID", std::to_string(shaped->ShapeInfo->Code));
    }
    Row(info, "Name", raw->Name);
    Row(info, "Group", raw->GetGroupName());
    Row(info, "Hardness", FormatNumber3(raw->Hardness) + " Brinnel");
    // A strength within 1e-10 of zero counts as not given, and the row is left out.
    if (std::fabs(raw->ShearStrength) > 1e-10) Row(info, "Shear strength", FormatNumber3(raw->ShearStrength) + " ksi");
  }
  CManufacturingPlan* plan = GetSelectedMfgPlan();
  ZASSERT_TEXT(plan != nullptr, "MfgPlan != NULL");
  for (std::int32_t i = 0; i < plan->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = plan->GetSFR(i);
    // Records without a positive machine ID have no machine to describe and are passed over before
    // any binding.
    if (record->GetMachineID() <= 0) continue;
    // Lives for one pass of the loop, so each record is unbound before the next one is bound.
    TRecordBindingScope binding(*record);
    if (CMachineTool* machine = record->GetMachineTool()) machine->AddInfoHeader();
  }
  info.CloseNode();

  Row(info, "Customer Info", GetCustomerInfo(ciEmail) + ", " + GetCustomerInfo(ciState));
  Node(info, "Customer Info");
  info.AddStaticText("Data from drawing file, not dialogs.", "", false);
  Row(info, "Name", GetCustomerInfo(ciFirstName) + " " + GetCustomerInfo(ciLastName));
  Row(info, "Business name", GetCustomerInfo(ciBusinessName));
  Row(info, "Address Line 1", GetCustomerInfo(ciAddress1));
  Row(info, "Address Line 2", GetCustomerInfo(ciAddress2));
  Row(info, "City", GetCustomerInfo(ciCity));
  Row(info, "State", GetCustomerInfo(ciState));
  Row(info, "Country", GetCustomerInfo(ciCountry));
  Row(info, "Zip code", GetCustomerInfo(ciZip));
  Row(info, "Phone #", GetCustomerInfo(ciPhone));
  Row(info, "E-mail address", GetCustomerInfo(ciEmail));
  info.CloseNode();

  Row(info, "Simulators", AnsiString());
  Node(info, "Simulators", 7);
  std::vector<TManufacturingProcess*> processes;
  // Takes the processes prepared for pricing, so the simulators listed match the work that is
  // priced.
  part.GetProcesses().GetProcessesForPricing(processes);
  for (TManufacturingProcess* process : processes) {
    ZASSERT_TEXT(process != nullptr && process->MT != nullptr, "MfgProcess->MT != NULL");
    CMachineTool* machine = process->MT;
    // These machines get no simulator entry: type 9, the finisher and the null machine, which is
    // recognized by its class and not by its type.
    if (machine->GetMTT() == 9 || machine->GetMTT() == mtFinisher || dynamic_cast<CNullMachine*>(machine) != nullptr)
      continue;
    Row(info, process->Name, AnsiString());
    Node(info, process->Name, 7);
    // The machine type travels with the command, so the handler can tell which simulator to run.
    info.AddShortCut("Run simulator", "RunSimulator", machine->GetMTT(), 1, false);
    info.CloseNode();
  }
  info.CloseNode();
}
