// The works object: the root of the job model. It holds one machine object per machine kind,
// the job (which owns the part), the machine colours and the decorative items, uses the
// program's fabricators, and is bound to the editor that shows the part's design. It answers
// which machine serves a type code or a price-file machine-type ID, which machines a line may be
// given, the machine type of new lines, whether the design is modified, and it saves and loads
// design files. The machines, the drawing model and the fabricators reach it through their own
// small interfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "drawing/machine_services.h"
#include "foundation/machine_colors.h"
#include "jobs/fabricators_manager.h"
#include "jobs/job_slots.h"
#include "machines/machine_owner.h"
#include "machines/machine_tool.h"

class CDrawingPrim;
class CJob;
class CJobExpertSide;
class IPricingJob;
class IWorksEditor;
class TCryptIniFile;

// Followed by the maker's web site (kMakerWebDomain) and ".".
inline constexpr const char* kNewerDesignText =
    "This design was created with a newer version of the software.\nPlease update your software at the download link on ";
inline constexpr const char* kLoadErrorText = "Error loading design.";
inline constexpr const char* kSaveErrorText = "Error saving design.";
inline constexpr const char* kReadOnlyFolderFormat =
    "Cannot save design to %s because that path is read-oinly.\nPlease choose a folder that allows read-write.";

// Updates a design read in full from a file, of any version: the features of an old
// drawing-section version (up to kLastOldDesignVersion) and those no longer offered whatever
// the version (laser engraving). The design tools install it; without one designs open as they
// are.
inline constexpr std::int32_t kLastOldDesignVersion = 27;
using TOldDesignConverter = std::function<void(CCollectionDrawingContainer& design)>;
TOldDesignConverter SetOldDesignConverter(TOldDesignConverter converter);

// The level of what the program offers (the shell's level byte): 1 while it starts, 2 once the
// main window exists. A machine is offered for a line only up to it.
std::uint8_t GetProgramLevel();
void SetProgramLevel(std::uint8_t level);

class CVellworks : public IMachineOwner, public CMachineWorks, public IFabricatorsShop {
public:
  // Bound to the editor (null for a run without one: then there is no design), the price
  // file's store when the price file is valid (else null), and the program's fabricators (may
  // be null). Makes the job, the colours, the decorative items and every machine kind that has
  // registered, then the job's single-fab records. Attaches itself to the fabricators.
  CVellworks(IWorksEditor* editor, TCryptIniFile* validPriceFile, CFabricatorsManager* fabricators);
  ~CVellworks() override;
  CVellworks(const CVellworks&) = delete;
  CVellworks& operator=(const CVellworks&) = delete;

  CJob* GetJob() const { return FJob.get(); }
  // The job as the experts see it; installed for them while the works object is the program's.
  CJobExpertSide* GetExpertSide() const { return FExpertSide.get(); }
  IWorksEditor* GetEditor() const { return FEditor; }
  TCryptIniFile* GetPriceFile() const { return FPriceFile; }
  CFabricatorsManager* GetFabricatorsManager() const { return FFabricators; }
  IDecorativeItems* GetDecorativeItems() const { return FDecorativeItemsInUse; }

  // ---- machines
  // The machine of a type code: the one made already, else a new one of the kind registered for
  // the code (appended to the machines); null for a code without a kind.
  CMachineTool* MachineToolByMTT(std::uint8_t code) override;
  // The machine of a price-file machine-type ID (a composite's half for its halves' IDs); null
  // for an ID without one.
  CMachineTool* MachineToolByMTI(std::int32_t mti);
  int MachineToolsCount() const { return static_cast<int>(FMachineToolsList.size()); }
  // An index outside the list is an internal error.
  CMachineTool* MachineTools(int index) const;
  // The machines by machine-type ID: every machine but a composite, whose halves stand in its
  // place (run, then tool).
  int MTIMachinesCount() const { return static_cast<int>(FMTIMachinesList.size()); }
  CMachineTool* MTIMachines(int index) const;
  // The type code of the first machine of the name (exact); -1 when none.
  int MachineTypeByName(const AnsiString& name);
  // Appends, sorted, the display names of the machines a line may be given (any line for
  // null); false when a machine could not be asked.
  bool GetAvailableMachineNames(std::vector<AnsiString>& names, CMachineDrawingPrim* line);
  // The position of the code's machine among those names; -1 when it is not offered. A code
  // without a machine is an internal error.
  int IndexOfAvailableMachine(std::uint8_t code, CMachineDrawingPrim* line);
  // The machine of machine-type ID 1; an internal error without one.
  CMachineTool* GetMillMachine();
  // Every machine's property panel refills its unit-dependent lists.
  void UpdateMachineControlsForms();

  // ---- the type of new lines
  std::uint8_t CurrentMachineType = mtMill;
  // A code without a machine, or the press brake's, becomes the CNC punch; tapping never is the
  // type of new lines.
  // The text tool makes stroke texts for comment lines and outline texts for the others.
  void SetCurrentMachineType(std::uint8_t code);

  // ---- the modified flag
  // The flag, or a change in a view of the design.
  bool IsModified();
  // False also marks the views saved; true also marks every result of the part outdated.
  void SetModified(bool modified);
  // The flag alone (a change that is not in the drawing).
  void MarkModified() { FModified = true; }

  // ---- design files
  // The drawing section, then the job's blocks.
  void WriteDesign(TStream& stream);
  // 0 read, 3 written by a newer program, another value a failed read.
  std::uint8_t ReadDesign(TStream& stream);
  // Writes the whole file through a temporary file in the same folder that replaces the old one
  // only when complete. An empty name saves nothing; failures are shown. True when saved.
  bool SaveDesign(const AnsiString& fileName);
  // A missing file changes nothing. Otherwise the whole file (drawing, part and job blocks,
  // stored plan) is read first into a scratch works object of its own; only when all of it has
  // been read does it replace the open design, whose job is then reset and given the same
  // blocks, and the editor shows the Top view. A file that cannot be read is shown as a failure
  // and leaves the open design, its job, machines and modified flag exactly as they were. True
  // when read.
  bool LoadDesign(const AnsiString& fileName);

  // ---- IMachineOwner
  bool IsPriceFileValid() override { return FPriceFile != nullptr; }
  TCryptIniFile* GetPriceStore() override { return FPriceFile; }
  CMachineColorsManager* GetMachineColors() override { return FMachineColors.get(); }
  IFabricatorRecords* GetFabricatorRecords() override { return FFabricators; }
  void MarkDesignModified() override { SetModified(true); }
  bool IsDesignModified() override { return IsModified(); }
  void ClearDesignModified() override { SetModified(false); }
  std::int32_t GetJobQuantity() override;
  void SetJobQuantity(std::int32_t quantity) override;
  AnsiString GetJobTitle() override;
  bool GetJobInfoMode() override;
  IPricingInfo* GetPricingInfo() override;
  int GetPartMachinesCount() override;
  CMachineTool* GetPartMachine(int index) override;
  void AddPartMachine(CMachineTool* machine, int index, bool notify) override;
  int GetUsedProcessesCount() override;
  TManufacturingProcess* GetUsedProcess(int index) override;
  void AddUsedProcess(CMachineTool* machine, int index) override;
  void InsertUsedProcess(TManufacturingProcess* process, int index) override;
  TManufacturingProcess* RemoveUsedProcessAt(int index) override;
  void RemoveUnusedMachines() override;
  void RemoveMachineByType(std::uint8_t code) override;
  bool UsesMachineType(std::uint8_t code) override;
  CCollectionDrawingContainer* GetDesign() override;
  CDrawingContainer* GetFirstManufacturingView() override;
  C2DEditor* GetPartEditor() override;
  C2DEditor* GetCollectionEditor(CCollectionDrawingContainer* collection) override;
  CProgressManager* GetPartProgress() override;
  TRawMaterial* GetRawMaterial() override;
  TShapedMaterial* GetShapedMaterial() override;
  TRawMaterial* FindRawMaterial(std::int32_t code) override;
  std::int32_t GetMachineMaterialCode() override;
  void SetMachineMaterialCode(std::int32_t code) override;
  double GetPartThickness() override;

  // ---- CMachineWorks (the drawing model)
  std::uint8_t GetCurrentMachineType() override { return CurrentMachineType; }
  int GetMachineCount() override { return MachineToolsCount(); }
  // In the current length unit, with its name.
  AnsiString VolumeToText(double cubicMm) override;

  // ---- IFabricatorsShop
  void GetMTIMachines(std::vector<CMachineTool*>& machines) override;
  bool AcceptsFabricator(CMachineTool* machine, TFabricatorProperties* fabricator) override;
  std::int32_t CountSingleFabRecords(std::int32_t mti, std::int32_t fabricatorID) override;
  ICountryNames* GetCountryNames() override;

private:
  // With `scratchOf`, a scratch works object for reading a design before it replaces the open
  // one of that works object: bound to its own editor, with the same price file, fabricators and
  // decorative items, and installed nowhere (neither the pricing job nor the fabricators' shop).
  CVellworks(IWorksEditor* editor, TCryptIniFile* validPriceFile, CFabricatorsManager* fabricators,
             CVellworks* scratchOf);

  IWorksEditor* FEditor;
  TCryptIniFile* FPriceFile;
  CFabricatorsManager* FFabricators;
  std::vector<std::unique_ptr<CMachineTool>> FMachineToolsList;
  std::vector<CMachineTool*> FMTIMachinesList;
  std::unique_ptr<CJob> FJob;
  std::unique_ptr<IPricingJob> FPricingSide;
  std::unique_ptr<CJobExpertSide> FExpertSide;
  IPricingJob* FPreviousPricingJob = nullptr;
  bool FModified = false;
  std::unique_ptr<CMachineColorsManager> FMachineColors;
  std::unique_ptr<IDecorativeItems> FDecorativeItems;
  // Its own, or for a scratch works object those of the works object it reads for.
  IDecorativeItems* FDecorativeItemsInUse = nullptr;
};

// The program's works object: made by the start-up once the price file, the constants and the
// fabricators are there and the machine kinds registered, freed at shut-down.
extern CVellworks* Vellworks;
// A failure of the construction leaves no works object and passes on.
void CreateVellworks(IWorksEditor* editor, TCryptIniFile* validPriceFile, CFabricatorsManager* fabricators);
// Frees the works object and clears the global.
void FreeVellworks();
