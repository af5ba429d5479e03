// The finishing machine (type code 3, machine-type ID 6): coatings, plating, powder coat,
// brushing and other surface and edge treatments applied after the part is made. It owns no
// machine lines: the customer chooses finishing methods for the whole part on the Finishing page
// of Job | Settings, and each chosen method becomes one manufacturing process of the part, priced
// at every fabricator that offers it. The catalogue of methods is the price file's
// FINISHING_TABLE; the fabricators' offers are FINISHING_PRICING with default offers of the
// methods most fabricators have; the rules between methods and materials are the finishing
// compatibility tables.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "forming/finishing_compatibility.h"
#include "foundation/types.h"
#include "jobs/job_texts.h"
#include "machines/finishing_methods.h"
#include "machines/machine_block_errors.h"
#include "machines/machine_tool.h"

class CFabricatorsManager;
class CPart;
class TDataTable;

// The design-file block's versions: 1007 keeps the sides of each method.
inline constexpr std::int32_t kFinisherBlockFirst = 1001;
inline constexpr std::int32_t kFinisherBlockVersion = 1007;
// The price-file machine-type ID of the finisher.
inline constexpr std::int32_t kFinisherMachineTypeID = 6;
// The finishing types the finisher itself tells apart.
inline constexpr std::uint8_t kPlatingRackFinishType = 1;
inline constexpr std::uint8_t kBrushFinishType = 2;
inline constexpr std::uint8_t kPowderCoatFinishType = 5;
inline constexpr std::uint8_t kMechanicalFinishType = 6;
inline constexpr std::uint8_t kPlatingBarrelFinishType = 7;
// The method whose fabricator instructions point at the picture in the help.
inline constexpr std::int32_t kPictureHelpMethodID = 65;
inline constexpr const char* kFinishPictureHelpText =
    "Please refer to picture in Help | Contents | Machines | Finishing | Finish";
inline constexpr const char* kUnsupportedMethodsText = "Warning: %s is not currently supported.";

// The name of a finishing type code ("Brush", "Powder coat"); codes past 27 are undefined.
AnsiString FinishingTypeName(std::uint8_t type);

// One row of "FinishingFabInfoTable": a text of the fabricator information for the methods that
// match its object.
struct TFinishingFabInfoRecord {
  std::int32_t PrimaryMachineID = 0;
  AnsiString FinishingObject;
  TFinishingObjectRef ObjectRef;
  AnsiString MachiningSectionText;
  AnsiString FinishingSectionText;
};

class CFinisher : public CMachineTool,
                  public IFinisherMethods,
                  public IFinisherCompatibility,
                  public IFinisherChoices,
                  public IFinisherMethodDetails,
                  public IFinisherSelection {
public:
  CFinisher(IMachineOwner& owner, std::int32_t mti);
  ~CFinisher() override;

  // ---- the used methods, in process order, each method at most once
  int GetUsedMethodsCount() override { return static_cast<int>(FUsedMethods.size()); }
  std::int32_t GetUsedMethodID(int index);
  TFinishingProcessCustomSpecifications GetUsedMethod(int index) override;
  void SetUsedMethodSides(int index, std::uint32_t sides) override;
  const TFinishingProcessCustomSpecifications* FindUsedMethod(std::int32_t methodID) const;
  int IndexOfUsedMethod(std::int32_t methodID) const;
  bool HasMethod(std::int32_t methodID) const { return IndexOfUsedMethod(methodID) != -1; }
  // A used method's index changes nothing; else the entry is appended (and the part's machines
  // updated when asked). The entry's index.
  int AddUsedMethod(std::int32_t methodID, bool update);
  int AddUsedMethodSpecs(const TFinishingProcessCustomSpecifications& entry, bool update);
  int AddUsedMethod(const TFinishingProcessCustomSpecifications& entry, bool update) override {
    return AddUsedMethodSpecs(entry, update);
  }
  // Updates the part only when an entry went.
  void RemoveUsedMethod(std::int32_t methodID, bool update) override;
  // Updates the part whenever asked, also when the list was empty.
  void ClearUsedMethods(bool update) override;
  std::int32_t FindUsedMethodOfType(std::uint8_t type);
  bool UsesMethodType(std::uint8_t type);
  bool UsesMethodWithSides();
  bool SelectUsedMethod(int index);

  // ---- the catalogue (read with the offers on first use)
  int GetAvailableProcessesCount();
  const TFinishingMethod& GetAvailableProcess(int index);
  const TFinishingMethod* FindMethod(std::int32_t methodID) override;
  std::uint8_t GetMethodType(std::int32_t methodID) override;
  AnsiString GetMethodFullName(std::int32_t methodID);
  // Makes the method's FINISHING_TABLE record current; false (nothing changed) without one.
  bool SelectMethod(std::int32_t methodID);
  bool IsBrushOrMechanicalMethod(std::int32_t methodID);
  bool IsMethodOfType2Or6(std::int32_t methodID) override { return IsBrushOrMechanicalMethod(methodID); }
  // A Brush or Mechanical method of "FinishSubType" 1 treats the edges.
  bool IsEdgeMethod(std::int32_t methodID);
  // A Brush or Mechanical method that is no edge method; false for a method the catalogue lacks.
  bool HasSelectableSides(std::int32_t methodID) override;
  // The used method's "MaxZ" (metres, as stored).
  double GetMethodMaxZ(std::int32_t methodID);

  // ---- the current FINISHING_TABLE record
  std::int32_t GetCurrentMethodID();
  std::uint8_t GetCurrentMethodType();
  AnsiString GetCurrentMethodNames();
  AnsiString GetCurrentMethodFullName();
  // The full name, then " (" and the sides ")" of a method with sides, or for powder coat
  // ", Color: RAL <colour> (<sides>)".
  AnsiString GetCurrentMethodDescription();

  // ---- the method of the bound record's process
  const TFinishingMethod* GetCurrentFinProcessID();
  std::int32_t GetCurrentFinMethodID() { return GetCurrentFinProcessID()->ID; }
  const TFinishingProcessCustomSpecifications* GetCurrentUsedMethod();

  // ---- powder coat and round corners
  std::vector<TViewEnum> GetPowderCoatSides() const;
  AnsiString GetPowderCoatSidesText() const {
    return TFinishingProcessCustomSpecifications::SidesText(FPowderCoatSides);
  }
  bool IsStockPowderCoatColor(const AnsiString& color);
  void GetStockColors(std::vector<AnsiString>& colors) override;
  AnsiString GetPowderCoatColor() override { return FPowderCoatColor; }
  void SetPowderCoatColor(const AnsiString& color) override { FPowderCoatColor = color; }
  double GetRoundCornerRadius() override { return FCornerRoundingRadius; }
  void SetRoundCornerRadius(double mm) override { FCornerRoundingRadius = mm; }

  // ---- the fabricators' offers
  int GetPricingRecordsCount() override;
  TFinPricingRecord* GetPricingRecord(int index) override;
  bool HasPricingRecord(std::int32_t fabID, std::int32_t methodID);
  // Some offer of the method belongs to an active fabricator (status 3 or 4).
  bool IsMethodOffered(std::int32_t methodID) override;
  bool IsMethodCompatible(std::int32_t methodID) override;
  bool AreMethodsCompatible(std::int32_t firstMethodID, std::int32_t secondMethodID) override;
  CFinishingCompatibilityManager* GetCompatibilityManager() const { return FCompatibilityManager.get(); }

  // ---- the fabricator information
  TDataTable* GetFabInfoTable();
  void LoadFabInfoRecords();
  const std::vector<TFinishingFabInfoRecord>& GetFabInfoRecords() const { return FFabInfoRecords; }

  // ---- what the Finishing page, the job's texts and checks ask
  TDataTable* GetFinishingTable() override;
  AnsiString GetTypeName(std::uint8_t type) override { return FinishingTypeName(type); }
  double GetMethodValue(std::int32_t methodID) override { return GetMethodMaxZ(methodID); }
  const TFinishingMethodSpecification* GetMethodSpecification(std::int32_t methodID) override;
  int GetSelectedMethodsCount() override { return GetUsedMethodsCount(); }
  AnsiString GetSelectedMethodText(int index) override;

  // Methods of loaded designs that the price file lacks, each once, until they are shown.
  const std::vector<std::int32_t>& GetUnsupportedMethodIDs() const { return FUnsupportedMethodIDs; }
  // "Warning: method with code: 12 is not currently supported." once, then the list empties.
  void ShowUnsupportedFinishingMethods();

  // ---- the machine base
  AnsiString GetProcessName() override;
  AnsiString GetProcessParticiple() override { return "finished"; }
  AnsiString GetMachiningCaption() override { return "Machining (V1 uses pure dollar model)"; }
  void Prepare() override;
  void SaveToStream(TStream& stream) override;
  // A block of a version above 1007 throws ENewerMachineBlock.
  bool LoadFromStream(TStream& stream) override;
  // Used while a method is chosen.
  bool HasLines() override { return !FUsedMethods.empty(); }
  // The fabricator offers every chosen method (any fabricator while none is).
  bool IsFabricatorAcceptable(TFabricatorProperties* fabricator) override;
  // The lines of the finishing cost (component 61) while the purchase order is composed.
  bool WriteFabInfoComponent(std::int32_t componentId) override;
  // "F<fabricator>-<method>".
  AnsiString GetMachineText(ISingleFabRecord* record) override;
  bool IsMachineOfSFR(ISingleFabRecord* record, TManufacturingProcess* process, bool check) override;
  bool AreProcessesEqual(TManufacturingProcess* first, TManufacturingProcess* second) override;
  // The part's finisher processes again, one per used method in order; false without a valid
  // price file or a method.
  bool AddToPart() override;
  // One process per method of the catalogue, "Finish: <full name>".
  void AddManufacturingProcess(std::vector<std::unique_ptr<TManufacturingProcess>>& processes) override;
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
  // The base's instructions, then the fabricator-information texts that match the method.
  void WriteFabInstructions(CInfoRE& richText) override;

  std::uint32_t FPowderCoatSides = kFinishTopSide | kFinishBottomSide;
  AnsiString FPowderCoatColor;
  double FCornerRoundingRadius = 0.0;  // mm

private:
  void LoadAvailableProcesses();
  void LoadPricingRecords();
  // The 16 values of an offer from the primary table's current record; -1 takes the secondary
  // table's (the method's own record) value.
  void ReadPricingValues(TFinPricingRecord& record, TDataTable& primary, TDataTable* secondary);
  CPart* Part();
  CFabricatorsManager* Fabricators();
  void UpdatePart();
  const TFinishingMethod& MethodOf(std::int32_t methodID, const char* assertion);

  std::vector<TFinishingProcessCustomSpecifications> FUsedMethods;
  std::vector<TFinishingMethod> FAvailableProcesses;
  std::vector<std::unique_ptr<TFinPricingRecord>> FPricingRecordsList;
  bool FProcessesLoaded = false;
  std::vector<TFinishingFabInfoRecord> FFabInfoRecords;
  bool FFabInfoLoaded = false;
  std::vector<std::int32_t> FUnsupportedMethodIDs;
  std::unique_ptr<TDataTable> FFinishingTable;
  std::unique_ptr<TDataTable> FFinishingPricingTable;
  std::unique_ptr<TDataTable> FPowderCoatColorsTable;
  std::unique_ptr<TDataTable> FFabInfoTable;
  std::unique_ptr<CFinishingCompatibilityManager> FCompatibilityManager;
  TFinishingMethodSpecification FSpecification;
};

// The works object's finisher, or null.
CFinisher* CurrentFinisher();
