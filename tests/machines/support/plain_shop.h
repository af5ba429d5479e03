// Plain stand-ins for what the machines reach outside their subsystem: the shop (job, part,
// design, materials), the fabricators' records, a single-fab record, the named constants and
// the companions; plain machine kinds for every shape of machine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "foundation/assertion.h"
#include "foundation/data_table.h"
#include "foundation/machine_colors.h"
#include "foundation/progress.h"
#include "machines/fabricator_records.h"
#include "machines/machine_constants.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "machines/tool_machine.h"

// A fabricator machine: properties by number, -1 for a property it lacks.
class PlainRecord : public IMachineProperties {
public:
  // The map is taken by value and moved into place, so a test can write the properties inline. MTI
  // is not a parameter: it stays 0 until PlainFabricators::Add files the record under a type.
  PlainRecord(std::int32_t id, std::map<int, double> properties, bool enabled = true)
      : Id(id), Properties(std::move(properties)), Enabled(enabled) {}

  double GetFloatProperty(int index, bool demand) override {
    // Counted before the lookup, so a read of a missing property counts as well. GetIntProperty
    // comes through here and therefore adds one read too.
    ++Reads;
    // NotifyFlag starts true, so reads of a fresh record count as marked until that flag is
    // cleared. Two reads before SetNotifyFlag(false) and one after it, with AccessFlag false
    // throughout, leave Reads at 3 and MarkedReads at 2.
    if (AccessFlag || NotifyFlag) ++MarkedReads;
    // The subscript cannot insert a new entry here, because IsPropertyMissing has just found the
    // key. With properties {5: 2.5, 6: -1}, number 5 gives 2.5, while 6 and 7 both count as
    // missing: they go to RaiseMissingMachineProperty when demanded and read as 0.0 otherwise.
    if (!IsPropertyMissing(index)) return Properties[index];
    if (demand) RaiseMissingMachineProperty(Id, index);
    return 0.0;
  }
  std::int32_t GetIntProperty(int index, bool demand) override {
    // The cast drops the fraction, so 2.9 reads as 2. A missing property that is not demanded
    // reads as 0, as in the float version.
    return static_cast<std::int32_t>(GetFloatProperty(index, demand));
  }
  bool IsPropertyMissing(int index) override {
    auto it = Properties.find(index);
    // The comparison is exact: -1.0 means missing, while -0.5 or 0 is a real value that is
    // returned as it stands.
    return it == Properties.end() || it->second == -1.0;
  }
  std::int32_t GetMachID() override { return Id; }
  std::int32_t GetMTI() override { return MTI; }
  bool IsLathe() override { return false; }
  std::int32_t GetFabricatorID() override { return FabricatorID; }
  AnsiString GetMachineName() override { return "Machine " + std::to_string(Id); }
  AnsiString GetQualityLevel() override { return AnsiString(); }
  bool IsEnabled() override { return Enabled; }
  bool GetAccessFlag() override { return AccessFlag; }
  void SetAccessFlag(bool value) override { AccessFlag = value; }
  bool GetNotifyFlag() override { return NotifyFlag; }
  void SetNotifyFlag(bool value) override { NotifyFlag = value; }

  std::int32_t Id;
  std::map<int, double> Properties;
  bool Enabled;
  std::int32_t MTI = 0;
  std::int32_t FabricatorID = 1;
  bool AccessFlag = false;
  bool NotifyFlag = true;
  int Reads = 0;
  int MarkedReads = 0;  // reads made while a state mark was set
};

// Owns the records, grouped by machine type. They are held through unique_ptr, so a record keeps
// its address when its group grows, and the reference from Add and the pointers from
// GetMachinesOfTypeID hold while the record stays in ByMTI.
class PlainFabricators : public IFabricatorRecords {
public:
  void GetMachinesOfTypeID(std::int32_t mti, std::vector<IMachineProperties*>& records) override {
    // The caller's list is replaced, not extended. Disabled records are listed too, in the order
    // they were added, so a caller that wants enabled ones must ask IsEnabled. A type without
    // records gives an empty list.
    records.clear();
    for (auto& record : ByMTI[mti]) records.push_back(record.get());
  }
  TPropertyAccessHandler SetOnPropertyAccess(TPropertyAccessHandler handler) override {
    // After the swap the parameter holds the former handler. Returning it lets the caller put it
    // back later with a second call.
    std::swap(OnPropertyAccess, handler);
    return handler;
  }
  PlainRecord& Add(std::int32_t mti, std::int32_t id, std::map<int, double> properties, bool enabled = true) {
    ByMTI[mti].push_back(std::make_unique<PlainRecord>(id, std::move(properties), enabled));
    // The record's own type is set to the key it is filed under, so GetMTI agrees with the group
    // that lists it.
    ByMTI[mti].back()->MTI = mti;
    return *ByMTI[mti].back();
  }
  TPropertyAccessHandler OnPropertyAccess;
  std::map<std::int32_t, std::vector<std::unique_ptr<PlainRecord>>> ByMTI;
};

// A priced record: the times, costs and components a test gives it.
class PlainSingleFabRecord : public ISingleFabRecord {
public:
  // Both pointers are borrowed and must outlive the record. Properties may be null: the fabricator
  // and machine IDs then come from the FabID and MachineID fields.
  PlainSingleFabRecord(IMachineProperties* properties, CMachineTool* machine)
      : Properties(properties), Machine(machine) {}
  IMachineProperties* GetMachineProperties() override { return Properties; }
  CMachineTool* GetMachineTool() override { return Machine; }
  std::int32_t GetFabID() override { return Properties != nullptr ? Properties->GetFabricatorID() : FabID; }
  std::int32_t GetMachineID() override { return Properties != nullptr ? Properties->GetMachID() : MachineID; }
  AnsiString GetMachineText() override {
    const std::int32_t id = GetMachineID();
    // A negative ID is its own text, so a record without properties and with the default MachineID
    // gives "-1" and does not touch Machine. From 0 up the machine makes the text, so Machine must
    // not be null then.
    return id < 0 ? std::to_string(id) : Machine->GetMachineText(this);
  }
  TFinPricingRecord* GetFinishingOffer() override { return Offer; }
  bool IsRunTimeRecord() override { return true; }
  bool IsRush() override { return Rush; }
  double GetPreparationTime() override { return PreparationTime; }
  void SetPreparationTime(double hours) override { PreparationTime = hours; }
  double GetSetupTime() override { return SetupTime; }
  void SetSetupTime(double hours) override { SetupTime = hours; }
  double GetTotalTime() override { return TotalTime; }
  void SetTotalTime(double hours) override { TotalTime = hours; }
  double GetInspectionTime() override { return InspectionTime; }
  void SetInspectionTime(double hours) override { InspectionTime = hours; }
  double GetToolChangeTimePerPart() override { return ToolChangeTime; }
  void SetToolChangeTimePerPart(double hours) override { ToolChangeTime = hours; }
  double GetFaceChangeTimePerPart() override { return FaceChangeTime; }
  void SetFaceChangeTimePerPart(double hours) override { FaceChangeTime = hours; }
  double GetSetupCost() override { return SetupCost; }
  void SetSetupCost(double dollars) override { SetupCost = dollars; }
  double GetTotalCost() override { return TotalCost; }
  void SetTotalCost(double dollars) override { TotalCost = dollars; }
  double GetFabricatorProfitPerc() override { return ProfitPerc; }
  void SetFabricatorProfitPerc(double percent) override { ProfitPerc = percent; }
  // The machines never open the pricing engine's lists; a test that makes them do fails.
  CPriceComponentsManager& GetPriceComponentsManager() override { throw Exception("no component lists"); }
  CTimeComponentsManager& GetTimeComponentsManager() override { throw Exception("no component lists"); }
  std::int32_t GetPriceComponentsCount() override { return static_cast<std::int32_t>(Components.size()); }
  TPriceComponentLine GetPriceComponent(std::int32_t index) override {
    // The checked access throws std::out_of_range for a bad index. A negative one turns into a
    // huge size_t in the cast and is caught the same way.
    return Components.at(static_cast<std::size_t>(index));
  }

  IMachineProperties* Properties;
  CMachineTool* Machine;
  std::int32_t FabID = 0;       // without a fabricator machine
  std::int32_t MachineID = -1;  // without a fabricator machine
  TFinPricingRecord* Offer = nullptr;
  bool Rush = false;
  double PreparationTime = 0, SetupTime = 0, TotalTime = 0, InspectionTime = 0, ToolChangeTime = 0, FaceChangeTime = 0;
  double SetupCost = 0, TotalCost = 0, ProfitPerc = 0;
  std::vector<TPriceComponentLine> Components;
};

// Registered defaults, read in the section current at the time of the read.
class PlainConstants : public IMachineConstants {
public:
  explicit PlainConstants(const AnsiString& section) : Section(section) {}
  void SetSection(const AnsiString& section) override { Section = section; }
  AnsiString GetSection() override { return Section; }
  void AddConst(const AnsiString& name, const AnsiString&, const AnsiString&, const AnsiString&,
                double defaultValue, std::uint8_t type, const AnsiString&, bool, bool secondFlag) override {
    // A name registered twice keeps its first default, because emplace does not overwrite, while
    // the type and the second flag take the latest values. The section is not part of the key.
    Defaults.emplace(name, defaultValue);
    Types[name] = type;
    SecondFlags[name] = secondFlag;
  }
  double GetRealConst(const AnsiString& name) override {
    // The section is noted before the lookup, so a read that throws leaves its entry as well.
    // Comparing ReadSections with the expected sections shows whether SetSection was called before
    // the reads.
    ReadSections.push_back(Section);
    auto it = Defaults.find(name);
    if (it == Defaults.end()) throw Exception("not registered: " + name);
    return it->second;
  }
  std::int32_t GetIntConst(const AnsiString& name) override {
    // Truncates toward zero, so a default of 3.7 reads as 3. The read is noted in ReadSections,
    // and an unregistered name throws, both through GetRealConst.
    return static_cast<std::int32_t>(GetRealConst(name));
  }
  AnsiString Section;
  std::map<AnsiString, double> Defaults;
  std::map<AnsiString, std::uint8_t> Types;
  std::map<AnsiString, bool> SecondFlags;
  std::vector<AnsiString> ReadSections;
};

// Keeps the shop's state in public fields that a test sets and inspects directly. The part's
// machines and its used processes are one list, Processes, whose entries point into Catalogue; the
// machine-based methods go through the process's MT.
class PlainOwner : public IMachineOwner {
public:
  bool IsPriceFileValid() override { return PriceFileValid; }
  CMachineColorsManager* GetMachineColors() override { return &Colours; }
  IFabricatorRecords* GetFabricatorRecords() override { return &Fabricators; }
  void MarkDesignModified() override {
    // The count goes up even when the design is already marked, and ClearDesignModified does not
    // reset it. A test can therefore tell two marks from one, which the flag alone cannot show.
    ++ModifiedMarks;
    DesignModified = true;
  }
  bool IsDesignModified() override { return DesignModified; }
  void ClearDesignModified() override { DesignModified = false; }
  CMachineTool* MachineToolByMTT(std::uint8_t code) override {
    auto it = Shop.find(code);
    return it == Shop.end() ? nullptr : it->second;
  }
  std::int32_t GetJobQuantity() override { return Quantity; }
  void SetJobQuantity(std::int32_t quantity) override { Quantity = quantity; }
  AnsiString GetJobTitle() override { return Title; }
  bool GetJobInfoMode() override { return InfoMode; }
  IPricingInfo* GetPricingInfo() override { return PricingInfo; }
  int GetPartMachinesCount() override { return GetUsedProcessesCount(); }
  CMachineTool* GetPartMachine(int index) override { return GetUsedProcess(index)->MT; }
  void AddPartMachine(CMachineTool* machine, int index, bool notify) override {
    // The machine goes into the list before it is notified, so OnAddedToPart already finds it
    // among the part's machines.
    AddUsedProcess(machine, index);
    if (notify) machine->OnAddedToPart();
  }
  int GetUsedProcessesCount() override { return static_cast<int>(Processes.size()); }
  TManufacturingProcess* GetUsedProcess(int index) override {
    // The check precedes the cast, since a negative index would become a huge size_t.
    // GetPartMachine and RemoveUsedProcessAt rely on it for their own range check.
    ZASSERT_TEXT(index >= 0 && index < GetUsedProcessesCount(), "_Index < UsedProcessesCount");
    return Processes[static_cast<std::size_t>(index)];
  }
  // The machine's first process of the catalogue, which the owner makes on first use.
  void AddUsedProcess(CMachineTool* machine, int index) override {
    ZASSERT_TEXT(machine != nullptr, "MfgProcess != NULL");
    InsertUsedProcess(CatalogueProcess(machine), index);
  }
  void InsertUsedProcess(TManufacturingProcess* process, int index) override {
    // A negative index appends; otherwise the process goes in front of the one at that index. With
    // A, B in the list, index 1 gives A, new, B, and index 2 or -1 gives A, B, new. An index above
    // the list's size is not allowed.
    Processes.insert(index < 0 ? Processes.end() : Processes.begin() + index, process);
  }
  TManufacturingProcess* RemoveUsedProcessAt(int index) override {
    // Fetched first, both for the range check and because the erase drops the list's pointer. The
    // process itself stays in Catalogue, so the returned pointer remains usable.
    TManufacturingProcess* process = GetUsedProcess(index);
    Processes.erase(Processes.begin() + index);
    return process;
  }
  TManufacturingProcess* CatalogueProcess(CMachineTool* machine) {
    // The first process of the machine wins, so asking again for the same machine returns the same
    // object and not a second copy. Processes filed through AddCatalogueProcess are found here too
    // if they come first.
    for (const auto& process : Catalogue)
      if (process->MT == machine) return process.get();
    auto process = std::make_unique<TManufacturingProcess>();
    process->MT = machine;
    process->Name = machine->GetName();
    Catalogue.push_back(std::move(process));
    return Catalogue.back().get();
  }
  // A process of its own in the catalogue (a finishing method's).
  TManufacturingProcess* AddCatalogueProcess(std::unique_ptr<TManufacturingProcess> process) {
    Catalogue.push_back(std::move(process));
    return Catalogue.back().get();
  }
  void RemoveUnusedMachines() override {
    // Drops the processes whose machine reports no lines and keeps the order of the rest. The
    // catalogue is left alone, so a machine that is added again gets its earlier process back.
    std::erase_if(Processes, [](const auto& process) { return !process->MT->HasLines(); });
  }
  void RemoveMachineByType(std::uint8_t code) override {
    CMachineTool* machine = MachineToolByMTT(code);
    // A code that is not in Shop gives null, and the null test in the loop then keeps the list
    // unchanged. Of several processes of the same machine just the first is removed, so
    // UsesMachineType can still answer true afterwards.
    for (std::size_t i = 0; i < Processes.size(); ++i)
      if (machine != nullptr && Processes[i]->MT == machine) {
        Processes.erase(Processes.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  bool UsesMachineType(std::uint8_t code) override {
    CMachineTool* machine = MachineToolByMTT(code);
    for (const auto& process : Processes)
      if (machine != nullptr && process->MT == machine) return true;
    return false;
  }
  CCollectionDrawingContainer* GetDesign() override { return Design; }
  C2DEditor* GetPartEditor() override { return PartEditor; }
  C2DEditor* GetCollectionEditor(CCollectionDrawingContainer* collection) override {
    return collection == CollectionWithEditor ? CollectionEditor : nullptr;
  }
  CProgressManager* GetPartProgress() override { return &Progress; }
  TRawMaterial* GetRawMaterial() override { return RawMaterial; }
  TShapedMaterial* GetShapedMaterial() override { return &Shaped; }
  TRawMaterial* FindRawMaterial(std::int32_t code) override {
    auto it = Materials.find(code);
    return it == Materials.end() ? nullptr : &it->second;
  }
  std::int32_t GetMachineMaterialCode() override { return MachineMaterialCode; }
  void SetMachineMaterialCode(std::int32_t code) override {
    // The code is stored without a lookup in Materials, and RawMaterial is a separate field that
    // does not follow it. With MaterialChangeMarksModified set, storing the same code again also
    // adds a mark.
    MachineMaterialCode = code;
    if (MaterialChangeMarksModified) MarkDesignModified();
  }
  double GetPartThickness() override { return Thickness; }
  TCryptIniFile* GetPriceStore() override { return PriceStore; }

  // The part's machines as a list: one process each, in order.
  void SetPartMachines(const std::vector<CMachineTool*>& machines) {
    // Clears the used list but not the catalogue, so machines named again keep their processes.
    // The machines are added without OnAddedToPart, unlike AddPartMachine with notify set.
    Processes.clear();
    for (CMachineTool* machine : machines) AddUsedProcess(machine, -1);
  }
  std::vector<CMachineTool*> PartMachines() const {
    std::vector<CMachineTool*> machines;
    for (const auto& process : Processes) machines.push_back(process->MT);
    return machines;
  }

  bool PriceFileValid = true;
  CMachineColorsManager Colours;
  PlainFabricators Fabricators;
  int ModifiedMarks = 0;
  // The unsaved-changes mark a works object keeps, and whether a material change sets it.
  bool DesignModified = false;
  bool MaterialChangeMarksModified = false;
  std::map<std::uint8_t, CMachineTool*> Shop;  // the shop's machines by code, not owned
  std::int32_t Quantity = 1;
  AnsiString Title = "Bracket for Pump";
  bool InfoMode = false;
  IPricingInfo* PricingInfo = nullptr;
  std::vector<std::unique_ptr<TManufacturingProcess>> Catalogue;
  std::vector<TManufacturingProcess*> Processes;  // the used list, into the catalogue
  CCollectionDrawingContainer* Design = nullptr;
  C2DEditor* PartEditor = nullptr;
  CCollectionDrawingContainer* CollectionWithEditor = nullptr;
  C2DEditor* CollectionEditor = nullptr;
  CProgressManager Progress;
  TRawMaterial* RawMaterial = nullptr;
  TShapedMaterial Shaped;
  std::map<std::int32_t, TRawMaterial> Materials;
  std::int32_t MachineMaterialCode = -1;
  double Thickness = 0.0;  // mm
  TCryptIniFile* PriceStore = nullptr;  // the kinds' own tables
};

// What the plain companions record.
struct CompanionLog {
  int ExpertsMade = 0;
  int ChecksRegistered = 0;
  int Resets = 0;
  int DesignUses = 0;
  int CopyUses = 0;
  CProgressManager* Progress = nullptr;
  int CalculatorsMade = 0;
  int AssignersMade = 0;
  int AssignersFreed = 0;
  std::vector<std::int32_t> Assignments;
  std::vector<std::uint8_t> CalculationModes;
  double Total = 0;  // what the calculators answer
};

// Keeps no state of its own: calls are noted in the shared log, which must outlive the expert. A
// test can thus read the counts without holding the expert itself.
class PlainExpert : public IMachineExpert {
public:
  explicit PlainExpert(CompanionLog& log) : Log(log) { ++Log.ExpertsMade; }
  void RegisterAllChecks() override { ++Log.ChecksRegistered; }
  void SetProgressManager(CProgressManager* progress) override { Log.Progress = progress; }
  void ResetError() override { ++Log.Resets; }
  void UseDesign() override { ++Log.DesignUses; }
  void UseManufacturingCopy() override { ++Log.CopyUses; }
  // The answer depends on the mode, 2 for mode 0 and 3 for mode 1, so a test can tell which mode
  // was asked for.
  std::int32_t CountChecksInMode(std::uint8_t mode) override { return mode + 2; }
  CompanionLog& Log;
};

// Prices every record at the log's total and notes the modes it was asked for.
class PlainCalculator : public IMachinePriceCalculator {
public:
  PlainCalculator(CompanionLog& log, CMachineTool& owner) : Log(log), Owner(&owner) { ++log.CalculatorsMade; }
  double Calculate(std::uint8_t mode) override {
    Log.CalculationModes.push_back(mode);
    return Log.Total;
  }
  CompanionLog& Log;
  CMachineTool* Owner;
};

// Counts its making and its freeing in the log, so a test can compare the two and see that an
// assigner was released, also after AssignOperations has thrown.
class PlainAssigner : public IOperationAssigner {
public:
  PlainAssigner(CompanionLog& log, bool fails) : Log(log), Fails(fails) { ++Log.AssignersMade; }
  ~PlainAssigner() override { ++Log.AssignersFreed; }
  void AssignOperations(std::int32_t argument) override {
    // The argument is logged before the throw, so a failing assignment still shows up in
    // Assignments.
    Log.Assignments.push_back(argument);
    if (Fails) throw Exception("assignment failed");
  }
  CompanionLog& Log;
  bool Fails;
};

// A machine kind that gives itself a code and, on request, companions.
template <class Base>
class PlainKind : public Base {
public:
  PlainKind(IMachineOwner& owner, std::int32_t mti, TMachineToolTypes code) : Base(owner, mti) {
    // Base depends on the template parameter, so its members are found only through this->.
    this->FMTT = code;
  }
  void WithCompanions(CompanionLog& log, bool failingAssigner = false) {
    // The factories hold the log by reference, so it must outlive the machine and the companions
    // it makes. failingAssigner is copied, and applies to the assigners made from then on.
    this->FExpertClass = [&log](CMachineTool&) { return std::make_unique<PlainExpert>(log); };
    this->FPriceCalculatorClass = [&log](CMachineTool& owner) {
      return std::make_unique<PlainCalculator>(log, owner);
    };
    this->FOperationAssignerClass = [&log, failingAssigner](CMachineTool&) {
      return std::make_unique<PlainAssigner>(log, failingAssigner);
    };
  }
  void SetName(const AnsiString& name) { this->FName = name; }
  void SetAppropriateColumn(const AnsiString& column) { this->FAppropriateColumn = column; }
};

using PlainFinisher = PlainKind<CMachineTool>;
using PlainRunMachine = PlainKind<CRunFabricationMachine>;
using PlainToolMachine = PlainKind<CToolFabricationMachine>;

// A composite whose halves are plain run and tool machines with the table's IDs.
class PlainComposite : public CRunAndToolFabricationMachine {
public:
  PlainComposite(IMachineOwner& owner, std::int32_t mti, TMachineToolTypes code)
      : CRunAndToolFabricationMachine(owner, mti) {
    FMTT = code;
  }
  // The casts in Run and Tool are unchecked. They hold because CreateSubMachines below makes the
  // halves of exactly these types; a subclass that makes others must not use them.
  PlainRunMachine& Run() { return static_cast<PlainRunMachine&>(*FRunMachine); }
  PlainToolMachine& Tool() { return static_cast<PlainToolMachine&>(*FToolMachine); }

protected:
  void CreateSubMachines() override {
    // The halves take their type IDs from the composite's table but get mtUndefined as code, so
    // the composite alone carries the code passed to its constructor.
    FRunMachine = NewMachine<PlainRunMachine>(*FOwner, TableRunMTI(), mtUndefined);
    FToolMachine = NewMachine<PlainToolMachine>(*FOwner, TableToolMTI(), mtUndefined);
  }
};

// Every test: failed checks throw, machines get plain constants managers.
class MachinesTest : public ::testing::Test {
protected:
  MachinesTest() {
    previousFactory_ = SetMachineConstantsFactory([this](const AnsiString& section) {
      auto manager = std::make_unique<PlainConstants>(section);
      // A raw pointer is kept while ownership goes to the caller of the factory. An entry in
      // Constants may be used only as long as the manager's owner lives.
      Constants.push_back(manager.get());
      return manager;
    });
  }
  // The installed factory captures this fixture, so it must be replaced before the fixture is
  // gone. The previous one is put back for whatever runs next.
  ~MachinesTest() override { SetMachineConstantsFactory(std::move(previousFactory_)); }

  PlainOwner owner;
  std::vector<PlainConstants*> Constants;  // in the order the machines were made
  ScopedThrowingAssertions assertions;

private:
  TMachineConstantsFactory previousFactory_;
};
