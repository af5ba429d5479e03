// The order the customer prepares: one part in a quantity, with the order settings, the
// customer's address, the decorative finish, the manufacturing plan chosen, and the managers
// that ship, pay, validate and price it. The works object makes the one job and reuses it for
// every design (Reset).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "jobs/job_shipping.h"
#include "jobs/job_slots.h"
#include "shipping/geo_location.h"

class CExpertErrorsManager;
class CInfoCollection;
class CMachinePricingInfo;
class CMultipleFabsManager;
class CPart;
class CShippingManager;
class CShopManager;
class CVellworks;
class IPricingInfo;
class TCryptIniFile;
class TRawMaterial;
struct TJobOverview;
struct TMachineSpecification;

// The kinds of order.
enum TOrderType : std::uint8_t {
  otStandard = 0,
  otPrototype = 1,
  otConsistent = 2,
  otChangeInProgress = 3,
  otCancelInProgress = 4,
};

// What the order page says of the order.
struct TOrderOptions {
  std::uint8_t OrderType = otStandard;
  std::int32_t OrderID = 0;  // the earlier order a consistent, change or cancel order refers to
  AnsiString MachineIDs;     // separated by commas
  bool ChangeRecommendedByStaff = false;
  AnsiString ChangesSummary;

  // Type 0, no earlier order, no machine IDs, not recommended; the summary keeps its text.
  void Reset();
  // Prototype, consistent and change orders name the machines.
  bool UsesMachineIDs() const { return OrderType >= otPrototype && OrderType <= otChangeInProgress; }
  // Change and cancel orders, and any type this program does not know, name the earlier order.
  bool RefersToOriginalOrder() const { return OrderType > otConsistent; }
};

// How the customer found the maker: the table's index, -1 not given.
inline constexpr std::int8_t sosNotGiven = -1;
inline constexpr std::int8_t sosFriend = 6;  // the one source that needs no detail
inline constexpr std::int8_t sosEnd = 9;
extern const std::array<const char*, sosEnd> kSourcesOfSale;

// The settings ("App Settings") that remember the source of sale between designs.
inline constexpr const char* kSourceOfSaleIDSetting = "SOSID";
inline constexpr const char* kSourceOfSaleNameSetting = "SOSName";
// The stored source of sale; false when there is none (or it is no small whole number). A stored
// -1 reads as 0.
bool ReadStoredSourceOfSaleID(std::int8_t& id);
bool ReadStoredSourceOfSaleName(AnsiString& detail);

// The order settings of the job: the order options, then the rest of the job-settings pages.
struct TJobSettingsInfo : TOrderOptions {
  // Every text empty (the summary of changes too), then Reset.
  TJobSettingsInfo();
  // The source of sale from the settings when stored (else 0, no detail), the payment and the
  // requested material cleared, the order options reset.
  void Reset();
  // The source's name, and unless it is the friend " - " and the detail; empty for a source
  // outside the table (a design may carry one).
  AnsiString GetSourceOfSaleText() const;
  // Writes to section "Job" of an order file: "SourceOfSale", "OO_OrderType", "OO_OrderID",
  // "OO_ChangeRecommendedByZOV", "OO_ChangesSummary", "RM_Description", "RM_UseInDesign", in
  // this order; line breaks in the texts become blanks.
  void WriteToOrderFile(TCryptIniFile& orderFile) const;

  AnsiString RequestedMaterialDescription;
  bool UseRequestedMaterial = false;
  AnsiString OrderRemark;
  std::int8_t CustomerSOSID = 0;
  AnsiString SourceOfSaleDetail;
  std::uint8_t PaymentMethod = 0;
  AnsiString PONumber;
  AnsiString CheckNumber;
  AnsiString TaxExemptionReason;
};

// Whether a price may be calculated, and why not.
struct TPriceNonCalcInfo {
  bool Allowed = true;
  AnsiString Reason;
};

struct TRequestMaterialInfo {
  AnsiString Description;
  bool UseInDesign = false;
};

inline constexpr const char* kPriceNotCalculatedText = "Price is not calculated due to Job | Settings | Order Options.";
// The customer strings: 13, the first a marker.
inline constexpr int kCustomerInfoCount = 13;
inline constexpr const char* kCustomerInfoMarker = "CUSTOMERINFOIDENTIFIER";
enum TCustomerInfoIndex : int {
  ciFirstName = 1,
  ciLastName = 2,
  ciBusinessName = 3,
  ciEmail = 4,
  ciPhone = 5,
  ciAddress1 = 6,
  ciAddress2 = 7,
  ciCity = 8,
  ciState = 9,
  ciCountry = 10,
  ciZip = 11,
};
inline constexpr std::int32_t kMaxJobQuantity = 1000000;
// Packing types.
inline constexpr std::uint8_t kWrapStacks = 0;
inline constexpr std::uint8_t kWrapEachPart = 1;
inline constexpr std::uint8_t kPackInBulk = 2;
// The decorative item that applies only to bent parts.
inline constexpr std::int32_t kBentPartDecorativeItem = 5;

// Calculates the job's manufacturing plans before a price is needed; false when it failed.
// Order pricing installs it; it returns what it replaced. Without it there is nothing to run.
using TPlanCalculationRunner = std::function<bool(CJob& job)>;
TPlanCalculationRunner SetPlanCalculationRunner(TPlanCalculationRunner runner);

class CJob {
public:
  // The job of a works object; the shop must hold its editor and price file already.
  explicit CJob(CVellworks& shop);
  ~CJob();
  CJob(const CJob&) = delete;
  CJob& operator=(const CJob&) = delete;

  // A new, empty job for a new design (the part, every machine, the plans, the address from
  // the settings, no decorative items). The remembered plan figures, the last errors, the
  // breakdown and the two unused customer strings stay.
  void Reset();

  CVellworks& GetShop() const { return FShop; }
  CPart* GetPart() const { return FPart.get(); }
  CShippingManager* GetShippingManager() const { return FShippingManager.get(); }
  IJobPlans* GetPlans() const { return FPlans.get(); }
  // The single-fab records; there from the job's construction on.
  CMultipleFabsManager* GetMultipleFabsManager() const { return FMultipleFabsManager.get(); }
  IJobPayment* GetPaymentManager() const { return FPaymentManager.get(); }
  IJobBlocks* GetBlocks() const { return FBlocks.get(); }
  // Made on first use; null while nothing makes them.
  IJobValidator* GetValidator();
  IJobCalculator* GetCalculator();
  // Validates the job in the mode (with the ordering expert when asked) under the hourglass;
  // the validator reports its own failures. True without a validator. Called on the main
  // thread with worker threads on (foundation/worker_wait.h), the validation runs on a worker
  // while the main thread waits with its active window disabled; otherwise on the calling
  // thread. An exception of the validation reaches the caller either way.
  bool Validate(std::uint8_t mode, bool ordering);
  // Whether the job may be priced and ordered: the price validation, the order options'
  // permission (its reason shown as a notice), then the plan calculation; a failed validation
  // or calculation shows the first error of the validation.
  bool ValidateForPricing(bool ordering);
  // The precedence rules, refilled on every call.
  CShopManager* GetShopManager();
  // The delivery regions and the country names of the job's shipping tables, for the materials
  // list and the fabricators; they answer nothing while the price file has no tables.
  ICountryRegions& GetCountryRegions() { return FCountryRegions; }
  ICountryNames& GetCountryNames() { return FCountryNames; }

  // ---- quantity and settings
  // The quantity, clamped to 0 .. 1000000.
  std::int32_t GetQuantity() const;
  // A different quantity is stored (unclamped), marks the design modified and the order
  // calculation outdated; the same one changes nothing.
  void SetQuantity(std::int32_t quantity);
  TJobSettingsInfo& GetJobSettingsInfo() { return FJobSettingsInfo; }
  TRequestMaterialInfo GetRequestMaterialInfo() const;
  void SetRequestMaterialInfo(const TRequestMaterialInfo& info);
  std::uint8_t GetPackingType() const { return FPackingType; }
  // Whether every piece of the part is small enough to go into a box in bulk; false when the
  // pieces cannot be computed.
  bool CanBePackedInBulk();
  // False for a part with a run-and-tool machine, else the customer's choice.
  bool IsMachineSubstitutionAllowed();
  // False when the main machine is the extrusion; a part without a main machine is an internal
  // error.
  bool IsMachineSubstitutionApplicable();
  // Function " for " used-in, either possibly empty.
  AnsiString GetFunctionOfPartText() const;
  bool IsThicknessToleranceApplicable(double thickness);
  bool IsThicknessToleranceApplicable();
  TColorRef GetPartColor();
  // The vacuum mold's tool material when the part is vacuum-molded, else the part's material.
  TRawMaterial* GetDisplayMaterial();

  bool HasToolsToMake();
  bool HasSomethingToMake();
  bool HasSomethingToShip();

  // ---- manufacturing plans
  // The position among the best plans of the plan equal to the stored one; -1 when none is.
  std::int32_t GetSelectedMfgPlanIndex();
  CManufacturingPlan* GetSelectedMfgPlan();
  void SelectMfgPlan(std::int32_t index);
  // Stores a copy of the plan; outside a run for the parent program also its delivery days and
  // total as the figures the customer has seen.
  void SetStoredPlan(CManufacturingPlan* plan);
  TPriceNonCalcInfo GetPriceCalculationStatus() const;
  bool IsPriceCalculationAllowed() const { return GetPriceCalculationStatus().Allowed; }

  // ---- customer
  // An index outside 0 .. 12 throws "List index out of bounds (<index>)".
  AnsiString GetCustomerInfo(int index) const;
  void SetCustomerInfo(int index, const AnsiString& text);
  // An empty country reads "U.S.A.".
  TShippingAddress GetShippingAddress() const;
  void SetShippingAddress(const TShippingAddress& address);
  bool IsShipToUSA() const;

  // ---- decorative finish
  // Ignores an ID chosen already or unknown to the decorative items.
  void AddDecorativeItem(std::int32_t id);
  std::int32_t GetDecorativeItemsCount() const { return static_cast<std::int32_t>(FDecorativeItemIDs.size()); }
  std::int32_t GetDecorativeItemID(std::int32_t index) const;
  // Null when the item has gone.
  TDecorativeItem* GetDecorativeItem(std::int32_t index) const;
  std::int32_t IndexOfDecorativeItem(std::int32_t id) const;
  bool HasDecorativeItem(std::int32_t id) const { return IndexOfDecorativeItem(id) != -1; }
  bool IsDecorativeJob() const { return !FDecorativeItemIDs.empty(); }
  void ClearDecorativeItems() { FDecorativeItemIDs.clear(); }
  bool IsDecorativeItemApplicable(const TDecorativeItem& item);
  void GetApplicableDecorativeItems(std::vector<TDecorativeItem*>& items);
  void FillDecorativeItemsControl(TControlRef control);
  void ApplyDecorativeItemsControl(bool accepted);

  // ---- the cost breakdown
  CInfoCollection* GetInfoCollection() const { return FInfoCollection.get(); }
  // Replaces the breakdown (the old one is freed).
  void SetInfoCollection(std::unique_ptr<CInfoCollection> collection);
  // The breakdown as the machines write into it; null without one.
  IPricingInfo* GetPricingInfo();
  // Prices the selected plan once with the breakdown written into the collection (which the
  // job keeps), then adds the job's own nodes. The breakdown switch is off again afterwards,
  // also when pricing fails. A missing selected plan is an internal error.
  void BuildPricingInfo(std::unique_ptr<CInfoCollection> collection);
  // The job's own nodes: the specifications, the customer and the simulators.
  void WritePricingInfo();
  // The selected plan's money summary after pricing (CJobCalculator); null without a
  // calculator, a plan or a price.
  TOrderCost* Calculate(bool recalculate);
  // The error report of a failure the user should send to the maker.
  void SendErrorReport(const AnsiString& subject, const AnsiString& details);

  // ---- the design-file blocks after the drawing section (nothing without a block format)
  void WriteToStream(TStream& stream);
  std::uint8_t ReadFromStream(TStream& stream);
  // The end of the job block (design_blocks.cpp): the clipboard permission after its marker,
  // then the customer strings as lines up to the end of the stream.
  void WriteCustomerInfo(TStream& stream);
  void ReadCustomerInfo(std::int32_t version, TStream& stream);

  // ---- texts for ordering (job_texts.cpp)
  // Fills the cleared overview; false only when a price was asked for and none came.
  bool GetJobOverview(TJobOverview& overview, bool forGrid);
  // The job's lines of the job-settings summary (nothing when the overview fails).
  void GetSpecificationLines(std::vector<TMachineSpecification>& lines, std::uint8_t kind);
  // The priced machines' lines under "Specifications", then the tools' under "Tooling".
  void GetMachineSpecificationLines(std::vector<TMachineSpecification>& lines, std::uint8_t kind);

  // ---- fields the job-settings pages and the design file read and write directly
  std::int32_t FQuantity = 1;
  double FExtraCost = 0.0;
  bool FIsOrderCopy = false;
  // Set while Place Order writes the dated copy of the ordered design.
  std::uint8_t FOrderingInProgress = 0;
  bool FAllowMachineSubstitution = true;
  // Off for a design that has been priced for fabrication already: it may not be priced again.
  bool FPriceCalculationAllowed = true;
  AnsiString FFunctionOfPart;
  AnsiString FPartUsedIn;
  std::uint8_t FPackingType = kWrapEachPart;
  double FMaxBulkPartVolume = 0.0;  // cubic inches
  std::vector<std::int32_t> FDecorativeItemIDs;
  bool InfoMode = false;
  std::int32_t FInfoPlanIndex = -1;
  // The debug flag the breakdown was written under: its "Raw ID" rows follow the flag.
  bool FInfoDebugMode = false;
  CExpertErrorsManager* FLastErrors = nullptr;  // the validator's, not owned
  double FFoldingBoxThickness = 0.0;
  bool FPermitCopyToClipboard = true;
  AnsiString FPlanCode = "C";
  std::int32_t FSeenDeliveryDays = 0;
  double FSeenTotal = 0.0;

private:
  void ResetOwnFields();
  IDecorativeItems* DecorativeItems() const;

  CVellworks& FShop;
  CJobCountryRegions FCountryRegions;
  CJobCountryNames FCountryNames;
  CJobShippingSide FShippingSide;
  TJobSettingsInfo FJobSettingsInfo;
  std::vector<AnsiString> FCustomerInfo;
  std::unique_ptr<CPart> FPart;
  std::unique_ptr<CShippingManager> FShippingManager;
  std::unique_ptr<IJobPayment> FPaymentManager;
  std::unique_ptr<CMultipleFabsManager> FMultipleFabsManager;
  std::unique_ptr<IJobPlans> FPlans;
  std::unique_ptr<CShopManager> FShopManager;
  std::unique_ptr<IJobBlocks> FBlocks;
  std::unique_ptr<CInfoCollection> FInfoCollection;
  std::unique_ptr<CMachinePricingInfo> FPricingInfo;
  std::unique_ptr<IJobCalculator> FCalculator;
  std::unique_ptr<IJobValidator> FValidator;
};
