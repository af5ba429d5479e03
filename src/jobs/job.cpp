/*
 * Keeps what makes up one job, from quantity, order settings and customer entries to the part, and
 * owns the managers that plan, validate and price it. The constructor builds most of these, and
 * Reset brings a used job back to its starting state. Payment, plans, blocks, the validator and
 * the calculator come from job slots and may be absent, so the code here tests for null before
 * using them. Pricing goes through ValidateForPricing: validation first, then the price status,
 * then the installed plan runner, stopping at the first refusal.
 */
#include "jobs/job.h"

#include <algorithm>

#include "foundation/adv_thread.h"
#include "foundation/worker_wait.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/cursor_stack.h"
#include "foundation/message_dialog.h"
#include "foundation/progress.h"
#include "experts/expert_checks.h"
#include "experts/expert_error.h"
#include "foundation/internal_error.h"
#include "foundation/material_tables.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "foundation/units.h"
#include "jobs/machine_facts.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_sequencer.h"
#include "machines/tool_machine.h"
#include "pricing/info_collection.h"
#include "pricing/machine_pricing_info.h"
#include "pricing/order_cost.h"

// GetSourceOfSaleText indexes this table with the stored source number, so the order of the texts
// must follow the sos constants.
const std::array<const char*, sosEnd> kSourcesOfSale = {
    "Google",        "Yahoo",       "Web site", "Magazine article", "Magazine advertisement",
    "Direct mail", "Friend or co-worker", "Trade show", "Other"};

namespace {

// Red goes into the lowest byte and blue into the third: Rgb(25, 140, 25) is 25 + 35840 + 1638400
// = 1674265.
constexpr TColorRef Rgb(int r, int g, int b) {
  return static_cast<TColorRef>(r + 256 * g + 65536 * b);
}
constexpr TColorRef kPartColor = Rgb(168, 161, 165);
constexpr TColorRef kBentPartColor = Rgb(25, 140, 25);

// Reads one value of the application settings; false when there is none or it cannot be read
// as asked (a value of another type is as good as none).
template <typename Read>
bool ReadAppSetting(const AnsiString& name, Read read) {
  try {
    TRegistry registry;
    // The callback runs only when both key and value exist, so a caller's variable keeps its
    // content when the setting is missing.
    if (!registry.OpenKeyReadOnly(kAppSettingsKey) || !registry.ValueExists(name)) return false;
    read(registry);
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

}  // namespace

// Writes id only on success; on false the caller's value is untouched, which lets Reset keep its
// own default.
bool ReadStoredSourceOfSaleID(std::int8_t& id) {
  std::int32_t value = 0;
  if (!ReadAppSetting(kSourceOfSaleIDSetting, [&](TRegistry& r) { value = r.ReadInteger(kSourceOfSaleIDSetting); }))
    return false;
  // A value that does not fit the byte of the source is no source at all.
  if (value < INT8_MIN || value > INT8_MAX) return false;
  // A stored "not given" is turned into 0, the first entry of the table. Other negative numbers
  // that fit the byte pass unchanged and later give an empty text.
  id = value == sosNotGiven ? 0 : static_cast<std::int8_t>(value);
  return true;
}

bool ReadStoredSourceOfSaleName(AnsiString& detail) {
  return ReadAppSetting(kSourceOfSaleNameSetting,
                        [&](TRegistry& r) { detail = r.ReadString(kSourceOfSaleNameSetting); });
}

// ---------------------------------------------------------------- order settings

void TOrderOptions::Reset() {
  OrderType = otStandard;
  OrderID = 0;
  MachineIDs.clear();
  ChangeRecommendedByStaff = false;
}

// Even a newly made settings object reads the registry, because the defaults come from Reset.
TJobSettingsInfo::TJobSettingsInfo() { Reset(); }

void TJobSettingsInfo::Reset() {
  // Not given until the customer answers (or an earlier answer is remembered).
  CustomerSOSID = sosNotGiven;
  SourceOfSaleDetail.clear();
  std::int8_t stored = 0;
  // The remembered number and the remembered detail are read separately, so either one can be
  // present without the other.
  if (ReadStoredSourceOfSaleID(stored)) CustomerSOSID = stored;
  AnsiString detail;
  if (ReadStoredSourceOfSaleName(detail)) SourceOfSaleDetail = detail;
  PONumber.clear();
  CheckNumber.clear();
  TaxExemptionReason.clear();
  PaymentMethod = 0;
  // The qualified name reaches the inherited part; a plain Reset() here would call this method
  // again without end.
  TOrderOptions::Reset();
  RequestedMaterialDescription.clear();
  UseRequestedMaterial = false;
}

AnsiString TJobSettingsInfo::GetSourceOfSaleText() const {
  // A design may carry a source the table lacks (-1: not given); its order still goes out.
  if (CustomerSOSID < 0 || CustomerSOSID >= sosEnd) return AnsiString();
  AnsiString text = kSourcesOfSale[static_cast<std::size_t>(CustomerSOSID)];
  // The friend entry goes out alone. The others get the detail even when it is empty: "Trade show"
  // with no detail becomes "Trade show - ".
  if (CustomerSOSID != sosFriend) text += " - " + SourceOfSaleDetail;
  return text;
}

void TJobSettingsInfo::WriteToOrderFile(TCryptIniFile& orderFile) const {
  const char* section = "Job";
  // A value in an ini file ends with its line, so free text must lose its line breaks before it is
  // written.
  orderFile.WriteStr(section, "SourceOfSale", ReplaceLineBreaksWithBlanks(GetSourceOfSaleText()));
  orderFile.WriteInt(section, "OO_OrderType", OrderType);
  orderFile.WriteInt(section, "OO_OrderID", OrderID);
  orderFile.WriteStr(section, "OO_ChangeRecommendedByZOV", ChangeRecommendedByStaff ? "1" : "0");
  orderFile.WriteStr(section, "OO_ChangesSummary", ReplaceLineBreaksWithBlanks(ChangesSummary));
  orderFile.WriteStr(section, "RM_Description", ReplaceLineBreaksWithBlanks(RequestedMaterialDescription));
  orderFile.WriteStr(section, "RM_UseInDesign", UseRequestedMaterial ? "1" : "0");
}

// ---------------------------------------------------------------- construction

CJob::CJob(CVellworks& shop)
    : FShop(shop), FCountryRegions(*this), FCountryNames(*this), FShippingSide(*this),
      FCustomerInfo(kCustomerInfoCount) {
  // Entry 0 holds a fixed marker; the address methods use the named ci entries instead.
  FCustomerInfo[0] = kCustomerInfoMarker;
  const TJobSlots& slots = GetJobSlots();
  FMultipleFabsManager = std::make_unique<CMultipleFabsManager>(*this);
  FPart = std::make_unique<CPart>(*this);
  FShippingManager = std::make_unique<CShippingManager>(FShippingSide, shop.GetPriceFile());
  // An unset slot leaves its member null. That is a valid state for the whole life of the job.
  if (slots.Payment) FPaymentManager = slots.Payment(*this);
  if (slots.Plans) FPlans = slots.Plans(*this);
  FShopManager = std::make_unique<CShopManager>(shop);
  if (slots.Blocks) FBlocks = slots.Blocks(*this);
  FMaxBulkPartVolume = RealConstant("MaxVolumeOfPartRandomlyPackedInBulk");
  // Sets only the job's own fields. Preparing the shop's machines, clearing plans and loading the
  // remembered address wait for Reset.
  ResetOwnFields();
}

CJob::~CJob() {
  // Those that point into the job go before what they point at.
  FValidator.reset();
  FCalculator.reset();
  FBlocks.reset();
  FPlans.reset();
  FMultipleFabsManager.reset();
  FShopManager.reset();
  // The pricing info is built on a reference to the info collection, so it has to go first.
  FPricingInfo.reset();
  FInfoCollection.reset();
  FPaymentManager.reset();
  FShippingManager.reset();
  FPart.reset();
}

// Shared by the constructor and Reset. It needs no part or manager, but it does read the registry
// again through the settings.
void CJob::ResetOwnFields() {
  FQuantity = 1;
  FExtraCost = 0.0;
  FPackingType = kWrapEachPart;
  FAllowMachineSubstitution = true;
  FPriceCalculationAllowed = true;
  FIsOrderCopy = false;
  FJobSettingsInfo.Reset();
  FFoldingBoxThickness = 0.0;
  FFunctionOfPart.clear();
  FPartUsedIn.clear();
  FPermitCopyToClipboard = true;
  FPlanCode = "C";
}

void CJob::Reset() {
  ResetOwnFields();
  FPart->Reset();
  // The machines belong to the shop, not to the job, so they are prepared again rather than
  // rebuilt.
  for (int i = 0; i < FShop.MachineToolsCount(); ++i) {
    CMachineTool* machine = FShop.MachineTools(i);
    ZASSERT_TEXT(machine != nullptr, "MT != NULL");
    machine->Prepare();
  }
  // Cleared after the part and the machines are reset, so a modified mark left by those steps does
  // not survive.
  FShop.SetModified(false);
  FPart->SetAllOutdated(true);
  // The error plans go with the plans they are among.
  if (FMultipleFabsManager != nullptr) FMultipleFabsManager->ClearPlans();
  if (FPlans != nullptr) FPlans->Reset();
  TShippingAddress address;
  address.LoadFromRegistry();
  // Replaces the address entries with the remembered ones; the marker in entry 0 is not touched.
  SetShippingAddress(address);
  ClearDecorativeItems();
}

namespace {

// A static inside a function is built on first use, so a runner can be installed during the
// start-up of another source file without depending on initialization order.
TPlanCalculationRunner& PlanCalculationRunner() {
  static TPlanCalculationRunner runner;
  return runner;
}

}  // namespace

// After the swap the parameter holds the previous runner. Returning it lets a caller put it back
// later; an empty runner switches the step off.
TPlanCalculationRunner SetPlanCalculationRunner(TPlanCalculationRunner runner) {
  std::swap(PlanCalculationRunner(), runner);
  return runner;
}

namespace {

// The validation on a worker while the main thread waits responsively.
class TValidateThread : public TAdvThread {
public:
  TValidateThread(IJobValidator& validator, std::uint8_t mode, bool ordering)
      : FValidator(validator), FMode(mode), FOrdering(ordering) {}
  // The wait must happen in this destructor, because Execute uses the members of this class, and
  // they are gone once it ends.
  ~TValidateThread() override {
    Terminate();
    WaitFor();
  }
  // Written by the worker and read only after the wait for it has ended. It stays false if the
  // validation does not finish.
  bool Result = false;

protected:
  void Execute() override { Result = FValidator.Validate(FMode, FOrdering); }

private:
  IJobValidator& FValidator;
  std::uint8_t FMode;
  bool FOrdering;
};

}  // namespace

bool CJob::Validate(std::uint8_t mode, bool ordering) {
  // Put back however the validation ends, also when it throws.
  THourglassScope hourglass;
  // Without a validator there is nothing to object, so the job counts as valid.
  IJobValidator* validator = GetValidator();
  if (validator == nullptr) return true;
  // Both ways call the same validator with the same arguments; only the thread differs.
  if (!ShouldRunOnWorker()) return validator->Validate(mode, ordering);
  TValidateThread worker(*validator, mode, ordering);
  RunThreadAndWait(worker);
  return worker.Result;
}

// The runner is reached only by a job that passed validation and may be priced. If none is
// installed, the result of the validation stands.
bool CJob::ValidateForPricing(bool ordering) {
  bool result = Validate(memPrice, ordering);
  if (result) {
    const TPriceNonCalcInfo status = GetPriceCalculationStatus();
    if (!status.Allowed) {
      FPart->GetProgress().Hide();
      ShowExpertNotice(status.Reason);
      // Returns at once, since the notice has already given the reason; falling through would also
      // show the first of the last errors.
      return false;
    }
    if (const TPlanCalculationRunner& run = PlanCalculationRunner()) result = run(*this);
  }
  // Reached by a failed validation and by a runner that returned false, so both report through the
  // same error list.
  if (!result) {
    FPart->GetProgress().Hide();
    if (FLastErrors != nullptr) FLastErrors->ShowFirstError(true);
  }
  return result;
}

// Made on the first call and then kept. If the slot is empty the result is null, and the next call
// looks at the slot again.
IJobValidator* CJob::GetValidator() {
  if (FValidator == nullptr)
    if (const auto& make = GetJobSlots().Validator) FValidator = make(*this);
  return FValidator.get();
}

// Works like GetValidator: made on demand, owned by the job, null while the slot is empty.
IJobCalculator* CJob::GetCalculator() {
  if (FCalculator == nullptr)
    if (const auto& make = GetJobSlots().Calculator) FCalculator = make(*this);
  return FCalculator.get();
}

CShopManager* CJob::GetShopManager() {
  // Fill runs on every call, not just the first, so the returned manager has always been through
  // it.
  FShopManager->Fill();
  return FShopManager.get();
}

// ---------------------------------------------------------------- quantity and settings

std::int32_t CJob::GetQuantity() const { return std::clamp(FQuantity, 0, kMaxJobQuantity); }

void CJob::SetQuantity(std::int32_t quantity) {
  // Setting the same quantity again must neither mark the shop as modified nor outdate the order
  // calculation.
  if (quantity == FQuantity) return;
  // Stored as given; GetQuantity limits it on reading, so a stored -3 is reported as 0.
  FQuantity = quantity;
  FShop.MarkModified();
  FPart->SetOrderCalcOutdated(true);
}

// The pair lives in the job settings, so resetting those also clears it.
TRequestMaterialInfo CJob::GetRequestMaterialInfo() const {
  return {FJobSettingsInfo.RequestedMaterialDescription, FJobSettingsInfo.UseRequestedMaterial};
}

void CJob::SetRequestMaterialInfo(const TRequestMaterialInfo& info) {
  FJobSettingsInfo.RequestedMaterialDescription = info.Description;
  FJobSettingsInfo.UseRequestedMaterial = info.UseInDesign;
}

// Answers whether every piece is small enough to be packed loose. An empty drawing passes, while
// pieces that are missing or cannot be measured count as too large.
bool CJob::CanBePackedInBulk() {
  CDrawingContainer* first = FPart->GetFirstDesignView();
  if (first == nullptr || first->GetGraphObjCount() == 0) return true;
  // Without the pieces nothing tells how large they are: they go individually wrapped.
  IPartPieces* pieces = FPart->GetPieces();
  if (pieces == nullptr) return false;
  try {
    std::vector<double> volumes;
    pieces->GetPieceVolumes(volumes);
    // One piece that is too large decides for the whole job. Volumes come in cubic millimetres and
    // the limit is in cubic inches: 32774.128 becomes 2. The 1e-9 keeps a piece exactly at the
    // limit from failing through rounding.
    for (double volume : volumes)
      if (CubicMmToCubicInch(volume) > FMaxBulkPartVolume + 1e-9) return false;
    return true;
  } catch (const std::exception&) {
    // Pieces that could not be measured are not known to be small.
    return false;
  }
}

bool CJob::IsMachineSubstitutionAllowed() {
  // A single run or tool machine rules substitution out, whatever the job's own setting says.
  if (FPart->GetRunAndToolMachinesCount() > 0) return false;
  return FAllowMachineSubstitution;
}

bool CJob::IsMachineSubstitutionApplicable() {
  CFabricationMachine* main = FPart->GetMainFabricationMachine();
  // A main machine is required here, unlike in IsThicknessToleranceApplicable, which answers false
  // without one.
  ZASSERT_TEXT(main != nullptr, "FFM != NULL");
  return main->GetMTT() != mtExtrusion;
}

// "Bracket" and "bicycle" give "Bracket for bicycle"; with both entries empty, " for " still
// remains.
AnsiString CJob::GetFunctionOfPartText() const { return FFunctionOfPart + " for " + FPartUsedIn; }

bool CJob::IsThicknessToleranceApplicable(double thickness) {
  CFabricationMachine* main = FPart->GetMainFabricationMachine();
  if (main == nullptr) return false;
  // A tolerance on the stock thickness means something only to the machines that take the
  // material in its standard thicknesses.
  if (!main->FCheckStandardThickness) return false;
  if (main->GetMTT() == mtMill) {
    // A mill that does not offer these facts skips both tests and ends with true.
    if (auto* mill = dynamic_cast<IMillPartFacts*>(main)) {
      if (mill->AreAllSurfacesMachined()) return false;
      // The tolerance is a percentage. With a thickness of 10 and a tolerance of 10 the thinnest
      // stock is 9; if the drawn part is 8.5 high, even that stock stands above it and the
      // tolerance does not apply.
      if (thickness - thickness * MaxMaterialTolerance() * 0.01 > mill->GetDrawnPartHeight()) return false;
    }
  }
  return true;
}

bool CJob::IsThicknessToleranceApplicable() { return IsThicknessToleranceApplicable(FPart->GetThickness()); }

TColorRef CJob::GetPartColor() {
  // A material's own colour joins here once the raw-material record carries one as a value.
  return FPart->UsesBender() ? kBentPartColor : kPartColor;
}

// For a vacuum-moulded part this is the material of the mould's tool machine, not the part's own.
// The result is null when the mould or its tool machine is missing.
TRawMaterial* CJob::GetDisplayMaterial() {
  if (FPart->UsesVacMold()) {
    auto* mold = dynamic_cast<CRunAndToolFabricationMachine*>(FPart->GetMachineOfType(mtVacMold));
    return mold != nullptr && mold->ToolMachine() != nullptr ? mold->ToolMachine()->GetRawMaterial() : nullptr;
  }
  return FPart->GetRawMaterial();
}

bool CJob::HasToolsToMake() {
  for (int i = 0; i < FPart->GetRunAndToolMachinesCount(); ++i) {
    // Machines of another kind fail the cast and are passed over; a tool counts only if it is to
    // be manufactured and its quantity is above zero.
    auto* tool = dynamic_cast<CToolFabricationMachine*>(FPart->GetRunAndToolMachine(i));
    if (tool != nullptr && tool->GetToolOrigin() == toManufacture && tool->GetQuantity() > 0) return true;
  }
  return false;
}

// A job with quantity 0 still has work to do when a tool is to be made.
bool CJob::HasSomethingToMake() { return FQuantity > 0 || HasToolsToMake(); }

bool CJob::HasSomethingToShip() {
  if (FQuantity > 0) return true;
  for (int i = 0; i < FPart->GetRunAndToolMachinesCount(); ++i) {
    auto* tool = dynamic_cast<CToolFabricationMachine*>(FPart->GetRunAndToolMachine(i));
    // Unlike HasToolsToMake, this looks at neither the origin nor the quantity of the tool.
    if (tool != nullptr && tool->FToolStorage == 1) return true;
  }
  return false;
}

// ---------------------------------------------------------------- plans

std::int32_t CJob::GetSelectedMfgPlanIndex() {
  // The index is searched for on each call instead of being remembered, so it follows changes in
  // the list of best plans. The first match wins; -1 means that no plan is stored or the stored
  // one is not in the list.
  if (FPlans == nullptr || !FPlans->StoredPlanHasRecords()) return -1;
  for (std::int32_t i = 0; i < FPlans->GetBestPlansCount(); ++i)
    if (FPlans->MatchesStoredPlan(i)) return i;
  return -1;
}

CManufacturingPlan* CJob::GetSelectedMfgPlan() {
  const std::int32_t index = GetSelectedMfgPlanIndex();
  if (index == -1) return nullptr;
  ZASSERT_TEXT(index >= 0 && index < FPlans->GetBestPlansCount(),
               "Index >= 0 && Index < FMultipleFabsManager->BestManufacturingPlansList->Count");
  return FPlans->GetBestPlan(index);
}

void CJob::SelectMfgPlan(std::int32_t index) {
  // Without plans the count is 0, so no index can pass the assertion and FPlans is not used while
  // null.
  const std::int32_t count = FPlans != nullptr ? FPlans->GetBestPlansCount() : 0;
  ZASSERT_TEXT(index >= 0 && index < count, "Index < FMultipleFabsManager->BestManufacturingPlansList->Count");
  SetStoredPlan(FPlans->GetBestPlan(index));
}

void CJob::SetStoredPlan(CManufacturingPlan* plan) {
  ZASSERT_TEXT(plan != nullptr, "_MfgPlan != NULL");
  ZASSERT_TEXT(FPlans != nullptr, "FMultipleFabsManager != NULL");
  FPlans->StorePlan(*plan);
  // The parent program shows its own figures; only the customer's own choice is remembered.
  if (IsRunFromPzovo()) return;
  // Read after StorePlan, so the remembered days and total are those of the newly stored plan.
  const TOrderCost& cost = FPlans->GetStoredPlanCost();
  FSeenDeliveryDays = cost.DeliveryTime;
  FSeenTotal = cost.GrandTotal;
}

// An order being cancelled gets no price. ValidateForPricing shows the reason set here to the
// user.
TPriceNonCalcInfo CJob::GetPriceCalculationStatus() const {
  TPriceNonCalcInfo status;
  if (FJobSettingsInfo.OrderType == otCancelInProgress) {
    status.Allowed = false;
    status.Reason = kPriceNotCalculatedText;
  }
  return status;
}

// ---------------------------------------------------------------- customer

AnsiString CJob::GetCustomerInfo(int index) const {
  // The vector's own index operator does not check its range, so -1 or kCustomerInfoCount has to
  // be stopped here.
  if (index < 0 || index >= kCustomerInfoCount)
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return FCustomerInfo[static_cast<std::size_t>(index)];
}

void CJob::SetCustomerInfo(int index, const AnsiString& text) {
  if (index < 0 || index >= kCustomerInfoCount)
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  FCustomerInfo[static_cast<std::size_t>(index)] = text;
}

TShippingAddress CJob::GetShippingAddress() const {
  TShippingAddress address;
  address.FirstName = FCustomerInfo[ciFirstName];
  address.LastName = FCustomerInfo[ciLastName];
  address.BusinessName = FCustomerInfo[ciBusinessName];
  address.Address1 = FCustomerInfo[ciAddress1];
  address.Address2 = FCustomerInfo[ciAddress2];
  address.City = FCustomerInfo[ciCity];
  address.ZipCode = FCustomerInfo[ciZip];
  address.Phone = FCustomerInfo[ciPhone];
  address.Email = FCustomerInfo[ciEmail];
  // An empty country is reported as the default one; the stored entry itself stays empty.
  address.Country = FCustomerInfo[ciCountry].empty() ? AnsiString(kDefaultCountry) : FCustomerInfo[ciCountry];
  address.State = FCustomerInfo[ciState];
  return address;
}

// Counterpart of GetShippingAddress: a field added to one needs its line in the other, or it is
// lost on the way through the job.
void CJob::SetShippingAddress(const TShippingAddress& address) {
  FCustomerInfo[ciFirstName] = address.FirstName;
  FCustomerInfo[ciLastName] = address.LastName;
  FCustomerInfo[ciBusinessName] = address.BusinessName;
  FCustomerInfo[ciAddress1] = address.Address1;
  FCustomerInfo[ciAddress2] = address.Address2;
  FCustomerInfo[ciCity] = address.City;
  FCustomerInfo[ciZip] = address.ZipCode;
  FCustomerInfo[ciPhone] = address.Phone;
  FCustomerInfo[ciEmail] = address.Email;
  FCustomerInfo[ciCountry] = address.Country;
  FCustomerInfo[ciState] = address.State;
}

// Tests the entry as stored, by exact text; the default that GetShippingAddress fills in plays no
// part.
bool CJob::IsShipToUSA() const { return FCustomerInfo[ciCountry] == kDefaultCountry; }

// ---------------------------------------------------------------- decorative finish

IDecorativeItems* CJob::DecorativeItems() const { return FShop.GetDecorativeItems(); }

void CJob::AddDecorativeItem(std::int32_t id) {
  // Keeps the ids unique; an id already chosen is passed over without an error.
  if (HasDecorativeItem(id)) return;
  IDecorativeItems* items = DecorativeItems();
  // An id the shop's items do not know is ignored, as is any id when the shop has no items.
  if (items == nullptr || items->FindItem(id) == nullptr) return;
  FDecorativeItemIDs.push_back(id);
}

std::int32_t CJob::GetDecorativeItemID(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < GetDecorativeItemsCount(), "_Index >= 0 && _Index < DecorativeItemsCount");
  return FDecorativeItemIDs[static_cast<std::size_t>(index)];
}

// The job holds only ids, and the item is looked up anew each time. Callers must expect null when
// the shop no longer offers it; a bad index fails the assertion instead.
TDecorativeItem* CJob::GetDecorativeItem(std::int32_t index) const {
  const std::int32_t id = GetDecorativeItemID(index);
  IDecorativeItems* items = DecorativeItems();
  return items != nullptr ? items->FindItem(id) : nullptr;
}

std::int32_t CJob::IndexOfDecorativeItem(std::int32_t id) const {
  auto it = std::find(FDecorativeItemIDs.begin(), FDecorativeItemIDs.end(), id);
  return it == FDecorativeItemIDs.end() ? -1 : static_cast<std::int32_t>(it - FDecorativeItemIDs.begin());
}

// One item is tied to bending and needs a part that uses the bender; the others fit any part.
bool CJob::IsDecorativeItemApplicable(const TDecorativeItem& item) {
  return item.ID != kBentPartDecorativeItem || FPart->UsesBender();
}

void CJob::GetApplicableDecorativeItems(std::vector<TDecorativeItem*>& list) {
  // Cleared before the null test, so the caller gets an empty list, not old entries, when there
  // are no items. The pointers refer to the shop's items.
  list.clear();
  IDecorativeItems* items = DecorativeItems();
  if (items == nullptr) return;
  for (std::int32_t i = 0; i < items->GetCount(); ++i) {
    TDecorativeItem* item = items->GetItem(i);
    if (item != nullptr && IsDecorativeItemApplicable(*item)) list.push_back(item);
  }
}

void CJob::FillDecorativeItemsControl(TControlRef control) {
  IDecorativeItems* items = DecorativeItems();
  if (items == nullptr) return;
  std::vector<TDecorativeItem*> applicable;
  GetApplicableDecorativeItems(applicable);
  // Checked sits on the shop's shared items, so it is set from this job's choice each time before
  // the boxes are built.
  for (TDecorativeItem* item : applicable) item->Checked = HasDecorativeItem(item->ID);
  bool hint = false;
  if (FPart->UsesMill()) {
    auto* mill = dynamic_cast<IMillPartFacts*>(FPart->GetMachineOfType(mtMill));
    hint = mill != nullptr && mill->AllowsManualMachining();
  }
  items->BuildCheckBoxes(applicable, control, hint);
}

void CJob::ApplyDecorativeItemsControl(bool accepted) {
  IDecorativeItems* items = DecorativeItems();
  if (items == nullptr) return;
  std::vector<TDecorativeItem*> applicable;
  GetApplicableDecorativeItems(applicable);
  // Called on a refusal too, with accepted false; the job's own choice changes only after the test
  // below.
  items->ReadCheckBoxes(applicable, accepted);
  if (!accepted) return;
  // Rebuilt from the applicable items alone, so an id chosen earlier that no longer fits, such as
  // the bending one after the bender is gone, is dropped.
  FDecorativeItemIDs.clear();
  for (TDecorativeItem* item : applicable)
    if (item->Checked) FDecorativeItemIDs.push_back(item->ID);
}

// ---------------------------------------------------------------- breakdown and blocks

void CJob::SetInfoCollection(std::unique_ptr<CInfoCollection> collection) {
  // The pricing info refers to the old collection, so it must go before that collection is
  // replaced.
  FPricingInfo.reset();
  FInfoCollection = std::move(collection);
}

// Built on first request after a collection is set. The pointer holds only until the next
// SetInfoCollection, which destroys the object.
IPricingInfo* CJob::GetPricingInfo() {
  if (FInfoCollection == nullptr) return nullptr;
  if (FPricingInfo == nullptr) FPricingInfo = std::make_unique<CMachinePricingInfo>(*FInfoCollection);
  return FPricingInfo.get();
}

// Without blocks nothing is written to the stream, not even an empty mark.
void CJob::WriteToStream(TStream& stream) {
  if (FBlocks != nullptr) FBlocks->Write(stream);
}

// Without blocks the stream is left where it stands and the result is 0.
std::uint8_t CJob::ReadFromStream(TStream& stream) { return FBlocks != nullptr ? FBlocks->Read(stream) : 0; }
