// A manufacturing plan: who makes the part and how it travels. An ordered list of run-time
// single-fab records (one process each at one fabricator machine), the ordered shipment legs
// between the material supplier, the fabricators, the maker's hub and the customer, the
// fabricator points derived from both, and the plan's priced totals. The job keeps one stored
// plan (the customer's choice), which goes into the design file (WriteToStream /
// ReadFromStream) and the order information file (WriteOrderInfo).
//
// Fabricator IDs: positive a fabricator of the price file, -1 the maker (as a leg end its hub),
// -2 the customer, -3 the raw-material supplier, 0 none.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "pricing/order_cost.h"
#include "shipping/shipment_leg.h"

class CDeliveryTimeCalculator;
class CExpertErrorsManager;
class CFabricatorPoint;
class CJob;
class CManufacturingPlan;
class CMultipleFabsManager;
class CSingleFabRecord;
class CSingleFabRecordRT;
class TCryptIniFile;
class TExpertError;
class TFabricatorProperties;
class TStream;

// Versions of the plan block in the design file.
inline constexpr std::int32_t kPlanBlockVersion = 1007;
inline constexpr std::int32_t kPlanBlockFirstVersion = 1001;
// Results of reading a plan block; a leg reader's own non-zero result is passed on.
inline constexpr std::uint8_t kPlanReadOk = 0;
inline constexpr std::uint8_t kPlanReadError = 1;
inline constexpr std::uint8_t kPlanReadTooOld = 2;
inline constexpr std::uint8_t kPlanReadNewer = 3;

// Leg ends that are no fabricator.
inline constexpr std::int32_t kPointHub = -1;
inline constexpr std::int32_t kPointCustomer = -2;
inline constexpr std::int32_t kPointMaterialSupplier = -3;

inline constexpr const char* kFabNotFoundText = "Fab representing %s not found";
inline constexpr const char* kProcessNotInDesignText =
    "Manufacturing process \"%s\" is not presented in the design";
inline constexpr const char* kTotalCaptionText = "(Total for part(s) and tool(s))";
inline constexpr const char* kEachCaptionText = "({pzovoPriceOfEachPart} each)";

// The fabricator price calculation of one point: delays, administration, packing, material,
// margins and overheads of its fabricator. Made by the pricing of fabricators, orders and jobs
// (installed with SetPlanPricing); only points of a real fabricator or of the maker get one.
class IFabPointPriceCalculator {
public:
  virtual ~IFabPointPriceCalculator() = default;
  // The full calculation; returns the point's price (dollars).
  virtual double CalculatePrice() = 0;
  // The three totals of the last calculation: the amount summed as the real fabricators'
  // amount, the coordinator margin, and the third.
  virtual std::array<double, 3> GetTotals() const = 0;
  // Adds the fabricator's time components.
  virtual void AddTimeComponents(CDeliveryTimeCalculator& calculator) = 0;
};

// What the plan asks of the pricing that comes later. Each member may be empty.
struct TPlanPricing {
  // The price calculator of a point (called only for real-fabricator and maker points).
  std::function<std::unique_ptr<IFabPointPriceCalculator>(CJob&, CFabricatorPoint&)> MakeFabCalculator;
  // The order price calculation of a plan: binds the records, rebuilds and prices the points and
  // totals the plan's OrderCost. Without it the plan rebuilds and prices its points itself and
  // leaves OrderCost as it is.
  std::function<void(CManufacturingPlan&)> PriceOrder;
  // The delivery-time calculator of the job's calculator; null when there is none.
  std::function<CDeliveryTimeCalculator*(CJob&)> JobDeliveryTimeCalculator;
};
// Returns the pricing replaced.
TPlanPricing SetPlanPricing(TPlanPricing pricing);
const TPlanPricing& GetPlanPricing();

// One stop of a plan: a fabricator (or the maker) with the plan's records performed there and
// the legs attributed to it. The records and legs are the plan's; the point only refers to them.
class CFabricatorPoint {
public:
  CFabricatorPoint(CManufacturingPlan* plan, std::int32_t fabID);
  ~CFabricatorPoint();
  CFabricatorPoint(const CFabricatorPoint&) = delete;
  CFabricatorPoint& operator=(const CFabricatorPoint&) = delete;

  CManufacturingPlan* GetPlan() const { return FPlan; }
  std::int32_t GetFabID() const { return FFabID; }
  void AddSFR(CSingleFabRecord* record);
  void AddShipping(CShipping* leg);
  std::int32_t GetSFRsCount() const { return static_cast<std::int32_t>(FSFRs.size()); }
  CSingleFabRecord* GetSFR(std::int32_t index) const;
  std::int32_t GetShippingsCount() const { return static_cast<std::int32_t>(FShippings.size()); }
  CShipping* GetShipping(std::int32_t index) const;

  bool IsRealFab() const { return FFabID > 0; }
  bool IsTessaline() const { return FFabID == kPointHub; }
  // Neither a real fabricator nor the maker: no price calculator, price 0.
  IFabPointPriceCalculator* GetPriceCalculator() const { return FCalculator.get(); }

  // Runs the full calculation again; 0 for a point without a calculator.
  double CalculatePrice();
  bool IsPriced() const { return FPriced; }
  double GetPrice() const { return FPrice; }
  const std::array<double, 3>& GetTotals() const { return FTotals; }

  // Null for the maker and IDs the fabricator table does not hold.
  TFabricatorProperties* GetFabricator() const;
  // The fabricator's name, with " (<id>)" when asked; without a name the owner name of the ID
  // ("Tessaline", "customer", "Fab 12", ...).
  AnsiString GetName(bool withID) const;

  bool IsFirstRealFab() const;
  bool IsLastRealFab() const;
  bool IsFirstOccurrence() const;
  bool IsLastOccurrence() const;
  // The machines' common quantity; -1 when they differ or no record has a machine.
  std::int32_t GetCommonQuantity() const;
  AnsiString GetTotalCaption() const;
  bool IsRush() const;
  bool HasMachineType(std::uint8_t mti) const;
  // The first leg of the whole plan leaving this fabricator across a border; null when none.
  CShipping* FindBorderCrossingShipping(const TShippingLegContext& context) const;
  // The first of the point's own legs leaving its fabricator.
  CShipping* GetOutgoingShipping() const;

private:
  std::int32_t IndexInPlan() const;

  CManufacturingPlan* FPlan;
  std::int32_t FFabID;
  std::vector<CSingleFabRecord*> FSFRs;
  std::vector<CShipping*> FShippings;
  std::unique_ptr<IFabPointPriceCalculator> FCalculator;
  bool FPriced = false;
  double FPrice = 0.0;
  std::array<double, 3> FTotals{0.0, 0.0, 0.0};
};

class CManufacturingPlan : public IShippingPlan {
public:
  explicit CManufacturingPlan(CMultipleFabsManager* manager);
  // Plans are deleted through the base by their owners, combinations included.
  ~CManufacturingPlan() override;
  CManufacturingPlan(const CManufacturingPlan&) = delete;
  CManufacturingPlan& operator=(const CManufacturingPlan&) = delete;

  CMultipleFabsManager* GetManager() const { return FMultipleFabsManager; }
  CJob* GetJob() const { return FJob; }

  // ---- construction and copying
  // Deletes the records and the legs; points, OrderCost, error and messages stay.
  void Clear();
  // OrderCost, delivery days, records (through AddSFR), legs; then the points. Assigning a plan
  // to itself keeps it as it is.
  void Assign(CManufacturingPlan& source);
  void CopyShippings(CManufacturingPlan& source);
  // Appends a run-time copy of the record and returns it.
  virtual CSingleFabRecord* AddSFR(CSingleFabRecord* record);
  // Appends a record made by the caller; the plan owns it.
  void AppendSFR(CSingleFabRecordRT* record);
  CShipping* AddShipping();

  // ---- records and legs
  std::int32_t GetSFRsCount() const { return static_cast<std::int32_t>(FSFRsList.size()); }
  CSingleFabRecord* GetSFR(std::int32_t index) const;
  std::int32_t GetShippingsCount() const { return static_cast<std::int32_t>(FShippingsList.size()); }
  CShipping* GetShipping(std::int32_t index) const;
  // The first leg to the hub; null when none.
  CShipping* GetFabShipping() const;
  // The first leg from the hub to the customer; null when none.
  CShipping* GetZovShipping() const;
  // From the start index down, the first leg that is no material delivery.
  CShipping* FindLastShippingLeg(std::int32_t startIndex) const;
  bool HasSameShippings(const CManufacturingPlan& other) const;
  CSingleFabRecord* FindSFRByMTI(std::uint8_t mti) const;
  bool BindSFRs(bool bind);
  void SetSFRsPriced(bool priced);
  AnsiString GetMachineIDsText() const;

  // ---- fabricators
  std::int32_t GetPrimaryFabID() const;
  bool IsPrimaryFab(std::int32_t fabID) const { return GetPrimaryFabID() == fabID; }
  void GetRealFabIDs(std::vector<std::int32_t>& ids) const;
  bool HasSeveralRealFabs() const;
  bool FabDoesOnlyFinishing(std::int32_t fabID) const;
  bool FabHasFinisher(std::int32_t fabID) const;
  bool AnyFabHasFinisher(std::vector<std::int32_t> fabIDs) const;

  // ---- points
  void BuildFabricatorPoints();
  std::int32_t GetFabPointsCount() const { return static_cast<std::int32_t>(FFabPointsList.size()); }
  CFabricatorPoint* GetFabPoint(std::int32_t index) const;
  CFabricatorPoint* FindFabPoint(std::int32_t fabID) const;
  CFabricatorPoint* GetNextFabPoint(const CFabricatorPoint* point) const;
  std::int32_t IndexOfFabPoint(const CFabricatorPoint* point) const;
  double GetRealFabsAmount() const;
  // IShippingPlan: the goods value of the legs.
  double GetGoodsValue() const override { return GetRealFabsAmount(); }

  // ---- errors and validity
  void SetExpertError(const TExpertError* error);
  TExpertError* GetExpertError() const { return FExpertError.get(); }
  CExpertErrorsManager* GetMessages() const { return FMessages.get(); }
  bool HasErrors() const;
  AnsiString GetErrorMessage() const;
  AnsiString GetErrorSingleLineMessage() const;
  bool CheckAgainstDesign(AnsiString& message) const;
  bool IsValid() const;
  void AssertValid() const;

  // ---- hints (plan_hints.cpp): cost-saving advice for the customer, kept in the messages
  // Adds the text as one message.
  void AddHint(const AnsiString& text);
  // The packing, steel, wrapping, wood-box and mating-parts advice, in that order. The plan run
  // calls it for every plan free of errors; a plan with errors gets none.
  void BuildHints();
  // Copies of the job validator's plan messages, then of the plan's own, into the manager.
  void CollectMessages(CExpertErrorsManager* messages) const;

  // ---- cost and time
  void CalculateOrderCost();
  void AddDeliveryTimeComponents(CDeliveryTimeCalculator* calculator);
  void FillJobDeliveryTimeCalculator();
  // Today (or the given day) plus the business days of the points before the point.
  TDateTime GetPointStartDate(const CFabricatorPoint* point) const;
  TDateTime GetPointStartDate(const CFabricatorPoint* point, TDateTime today) const;

  // ---- the order information file and the design file
  // The plan's sections and keys, after the order file's own.
  void WriteOrderInfo(TCryptIniFile& ini);
  AnsiString GetQualityInfo();
  // The plan's purchase order for its primary fabricator (ordinary order type), composed into a
  // view that no window shows (fab_info_text.cpp).
  AnsiString GetFabInfoText();
  void WriteToStream(TStream& stream);
  // Appends what it reads (callers read into an empty plan). kPlanReadOk, kPlanReadError (a
  // damaged or truncated block: the plan is left empty), kPlanReadTooOld, kPlanReadNewer (the
  // plan untouched), or a leg reader's own result (the plan left empty).
  std::uint8_t ReadFromStream(TStream& stream);

  TOrderCost OrderCost;
  std::int32_t DeliveryDays = 0;

private:
  std::uint8_t ReadBlock(TStream& stream, std::int32_t version);

  CMultipleFabsManager* FMultipleFabsManager;
  CJob* FJob;
  std::vector<std::unique_ptr<CSingleFabRecord>> FSFRsList;
  std::vector<std::unique_ptr<CFabricatorPoint>> FFabPointsList;
  std::vector<std::unique_ptr<CShipping>> FShippingsList;
  std::unique_ptr<TExpertError> FExpertError;
  std::unique_ptr<CExpertErrorsManager> FMessages;
};
