// The fabricator information: the purchase order a fabricator receives for a plan, a plain
// text written line by line into a rich-text view. The composer holds the state of one
// composition: the plan, the primary fabricator the order is for, the price components already
// written and the payments the primary fabricator makes to the others. While it exists it is
// the machines' composer (machines/costing_texts.h) on the thread that made it, so the machines
// and price calculators that run while the text is composed add their own lines.
//
// Words such as %ORDERID% and {pzovoTotalAmount} are placeholders that the parent order program
// fills; "#param" lines carry values for it. The composer fills only %PRICE_EACH% and
// %PRICETOTAL%. Texts the customer typed never form either: they are written as one line with
// their percent signs and braces made plain (SafeCustomerText).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "machines/costing_texts.h"

class CFabricatorPoint;
class CInfoRE;
class CJob;
class CManufacturingPlan;
class CShipping;
class TFabricatorProperties;
struct TShippingLegContext;

// Order-type codes the caller passes.
inline constexpr std::uint8_t kFabInfoOrdinary = 0;
inline constexpr std::uint8_t kFabInfoNoSubstitution = 1;
inline constexpr std::uint8_t kFabInfoShortForm = 5;

inline constexpr const char* kPriceEachToken = "%PRICE_EACH%";
inline constexpr const char* kPriceTotalToken = "%PRICETOTAL%";
inline constexpr const char* kPairLineFormat = "           %s   %s";
inline constexpr const char* kComposerAmountFormat = "  %10s   %s";
// A fabricator price calculator's decorative surcharge merged at a later point of the same
// fabricator appends this, filled with the percent.
inline constexpr const char* kDecorativeAdjustedFormat = " (adjusted %s%% for handling decorative parts)";

// The maker's own data in the sender block of the primary section and the staff address of the
// vendors' sections: settings of "App Settings", with placeholder defaults.
struct TMakerSenderData {
  AnsiString WebDomain;
  AnsiString PostalAddress;
  AnsiString OrderPhone;
  AnsiString OrderPhoneExtension;
  AnsiString OrderEmail;
  AnsiString MessengerID;
  AnsiString TaxID;
  AnsiString StaffEmail;
};
inline constexpr const char* kMakerWebDomainSetting = "Maker Web Domain";
inline constexpr const char* kMakerPostalAddressSetting = "Maker Postal Address";
inline constexpr const char* kMakerOrderPhoneSetting = "Maker Order Phone";
inline constexpr const char* kMakerOrderPhoneExtensionSetting = "Maker Order Phone Extension";
inline constexpr const char* kMakerOrderEmailSetting = "Maker Order Email";
inline constexpr const char* kMakerMessengerIDSetting = "Maker Messenger ID";
inline constexpr const char* kMakerTaxIDSetting = "Maker Tax ID";
inline constexpr const char* kMakerStaffEmailSetting = "Maker Staff Email";
TMakerSenderData ReadMakerSenderData();

// An amount of a "#param" line: two decimals and a point whatever the locale (the parent program
// reads it).
AnsiString ParamAmount(double value);

// A text the customer typed, safe inside the purchase order: line breaks become blanks, "%"
// becomes " percent " and braces become parentheses (blanks run together, ends trimmed), so it
// forms no placeholder, no price token and no "#param" line.
AnsiString SafeCustomerText(const AnsiString& text);

// The fabricator-information report's text: the job's selected plan composed for its primary
// fabricator with the order type, under the hourglass. False, writing nothing, while no plan is
// chosen or the part uses no machine.
bool ComposeJobFabInfo(CJob& job, CInfoRE& view, std::uint8_t orderTypeCode);

// The taps the tapping machine's holes need (the tapping machine beside its machine).
class INeededTaps {
public:
  virtual ~INeededTaps() = default;
  virtual AnsiString GetNeededTapsText() = 0;
};

struct TFabInfoComponent {
  std::int32_t FabID = 0;
  AnsiString Text;
  double Amount = 0.0;
  // The component's line in the view; -1 while it has none (its amount rounds to no cent).
  std::int32_t RELinePosition = 0;
};

class CFabInfoComposer : public IFabInfoComposer {
public:
  // Becomes the machines' composer; there is one at a time.
  CFabInfoComposer(CJob* job, CInfoRE* view, CManufacturingPlan* plan, std::int32_t fabID, std::uint8_t orderTypeCode);
  ~CFabInfoComposer() override;
  CFabInfoComposer(const CFabInfoComposer&) = delete;
  CFabInfoComposer& operator=(const CFabInfoComposer&) = delete;

  // ---- line operations
  // Appends (lineIndex -1) and returns the index of the last line, or inserts before the line
  // and returns its index; a text with line breaks becomes several lines.
  std::int32_t AddText(const AnsiString& text, std::int32_t lineIndex = -1);
  // Format(format, [key, description]); an empty format is kPairLineFormat.
  void AddPairLine(const AnsiString& description, const AnsiString& key, const AnsiString& format = "");
  // Format(format, [money text, name]); an empty format is kComposerAmountFormat.
  std::int32_t AddLine(const AnsiString& name, const AnsiString& format, std::int32_t lineIndex,
                       double amount) override;
  // The line when the amount is at least a cent either way, else nothing and -1.
  std::int32_t AddAmountLine(const AnsiString& name, std::int32_t lineIndex, double amount);
  // A price component of a fabricator: counted into the subtotal when it is the primary
  // fabricator's and written when it belongs to the section being composed; merged into the
  // component at *existingIndex when merge is set (a component without an index yet, or one
  // whose line went, gets a line of its own). Answers whether it belongs.
  bool AddComponentLine(const AnsiString& name, std::int32_t fabricatorID, std::int32_t* existingIndex, bool merge,
                        double amount) override;
  // A payment of the primary fabricator to another fabricator of the plan.
  void AddExtraPayment(const AnsiString& description, std::int32_t fabricatorID, double amount) override;
  bool IsComposingSupervisedFab() const override { return FSupervisedFabID != 0; }
  void SetMachineDetailsMode(bool on) override { FMachineDetailsMode = on; }
  bool IsMachineDetailsMode() const override { return FMachineDetailsMode; }
  CFabricatorPoint* FindFabPoint(std::int32_t fabricatorID);
  TFabricatorProperties* GetFabricatorProperties(std::int32_t fabricatorID);
  void WriteParams();
  // Fills every %PRICE_EACH% and %PRICETOTAL% of the view; with no quantity the price each has
  // no value and its token stays for the parent program.
  void ReplacePriceTokens();
  CInfoRE& GetInfoRE() override { return *FInfoRE; }

  // ---- the whole text (fab_info_text.cpp)
  void Compose();

  CManufacturingPlan* FMfgPlan;
  std::int32_t FFabID;
  CJob* FJob;
  CInfoRE* FInfoRE;
  std::uint8_t FOrderTypeCode;
  std::vector<TFabInfoComponent> FExtraPayments;
  std::vector<TFabInfoComponent> ShownComponents;
  double FSubTotal = 0.0;
  std::int32_t FQuantity = 0;
  std::int32_t FSupervisorFabID = -1;
  std::int32_t FCurrentFabID = 0;
  std::int32_t FSupervisedFabID = 0;
  bool FbIsPrimaryFab = false;
  bool FMachineDetailsMode = false;

private:
  void ComposeSection(std::int32_t supervisorID, std::int32_t fabricatorID);
  void WriteHeader();
  void WriteSender();
  void WriteAddressee();
  void WriteShipping();
  void WriteGeneral();
  void WritePricing();
  void WritePricingTotals();
  void WriteMachining();
  void WriteSupervisedVendors();
  AnsiString GetMaterialText(bool withThickness);
  AnsiString GetPackingInstructions(CFabricatorPoint& point, CShipping& leg, const TShippingLegContext& context);
  AnsiString GetSubstitutionLine();
  // The line written last moved by an insert or a removal at the position.
  void ShiftComponentLines(std::int32_t from, std::int32_t by);

  IFabInfoComposer* FPreviousComposer = nullptr;
  TMakerSenderData FSender;
};
