// What a machine asks of the shop that made it: the shop's machines by code, the job's quantity
// and title, the part's machines and used processes, design, editor and materials, the machine
// colours and the fabricators' records. The works object of the job model implements it; tests
// install a plain owner.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class C2DEditor;
class CCollectionDrawingContainer;
class CDrawingContainer;
class CMachineColorsManager;
class CMachineTool;
class CProgressManager;
class IFabricatorRecords;
class IPricingInfo;
class TCryptIniFile;
class TRawMaterial;
class TShapedMaterial;
struct TManufacturingProcess;

class IMachineOwner {
public:
  virtual ~IMachineOwner() = default;

  // ---- the shop
  // Whether the price file was present, of the right version and the program not expired.
  virtual bool IsPriceFileValid() = 0;
  // The colour table the machines register their colours in and draw with; may be null.
  virtual CMachineColorsManager* GetMachineColors() = 0;
  // The fabricators' machine records; null when there are none.
  virtual IFabricatorRecords* GetFabricatorRecords() = 0;
  // Marks the design modified (every drawing state of the part outdated).
  virtual void MarkDesignModified() = 0;
  // Whether the design holds unsaved changes, and taking that mark away again (a loan between
  // machines that changed nothing the user made); a shop without a design file has neither.
  virtual bool IsDesignModified() { return false; }
  virtual void ClearDesignModified() {}
  // The shop's machine of a type code (made on first use and kept by the shop); null for a
  // code without a machine.
  virtual CMachineTool* MachineToolByMTT(std::uint8_t code) = 0;
  // The price file's store that the kinds read their own tables from (the beam cutters' speeds);
  // null without a valid price file.
  virtual TCryptIniFile* GetPriceStore() { return nullptr; }

  // ---- the job
  // The ordered quantity; setting a different one marks the design modified and the price
  // outdated.
  virtual std::int32_t GetJobQuantity() = 0;
  virtual void SetJobQuantity(std::int32_t quantity) = 0;
  // Two job texts joined by " for ".
  virtual AnsiString GetJobTitle() = 0;
  // Whether prices are calculated with their explanation (the job's information mode), and
  // the job's pricing-information tree (null when the job keeps none).
  virtual bool GetJobInfoMode() = 0;
  virtual IPricingInfo* GetPricingInfo() = 0;

  // ---- the part
  // The machines of the part's used processes, in order.
  virtual int GetPartMachinesCount() = 0;
  virtual CMachineTool* GetPartMachine(int index) = 0;
  // Inserts the machine's process at index (-1 appends); with notify the machine's
  // OnAddedToPart runs.
  virtual void AddPartMachine(CMachineTool* machine, int index, bool notify) = 0;
  // The part's used processes (their machines are the part's machines above). They point into
  // the shop's catalogue of processes, which owns them: taking one out of the list never frees
  // it. A bad index is an internal error.
  virtual int GetUsedProcessesCount() = 0;
  virtual TManufacturingProcess* GetUsedProcess(int index) = 0;
  // The machine's first process of the catalogue at index (-1 appends), without notifying the
  // machine; a machine without one is an internal error.
  virtual void AddUsedProcess(CMachineTool* machine, int index) = 0;
  // Puts a process of the catalogue (one taken out before) at index (-1 appends).
  virtual void InsertUsedProcess(TManufacturingProcess* process, int index) = 0;
  // Takes the process at index out of the list and answers it.
  virtual TManufacturingProcess* RemoveUsedProcessAt(int index) = 0;
  // Drops the processes whose machines have no lines in the design.
  virtual void RemoveUnusedMachines() = 0;
  // Drops the process whose machine is the shop's machine of the code, if there is one.
  virtual void RemoveMachineByType(std::uint8_t code) = 0;
  // Whether a process of the part is made by the shop's machine of the code.
  virtual bool UsesMachineType(std::uint8_t code) = 0;
  // The part's six-view design; null when the shop has no editor.
  virtual CCollectionDrawingContainer* GetDesign() = 0;
  // View 0 (Top) of the part's manufacturing copy of the design: the lines as they are made
  // (texts traced into lines, comment and export lines left out), built on first use and kept
  // until the next validation; null for a shop without a part's copy.
  virtual CDrawingContainer* GetFirstManufacturingView() { return nullptr; }
  // The part's editor, and the editor that shows a given design (null when none does).
  virtual C2DEditor* GetPartEditor() = 0;
  virtual C2DEditor* GetCollectionEditor(CCollectionDrawingContainer* collection) = 0;
  virtual CProgressManager* GetPartProgress() = 0;
  // The chosen raw material (null when none), the stock record, and a raw material by code.
  virtual TRawMaterial* GetRawMaterial() = 0;
  virtual TShapedMaterial* GetShapedMaterial() = 0;
  virtual TRawMaterial* FindRawMaterial(std::int32_t code) = 0;
  // The part's machine material code (-1 none); setting one other than -1 tells every machine
  // of the part (MaterialChanged).
  virtual std::int32_t GetMachineMaterialCode() = 0;
  virtual void SetMachineMaterialCode(std::int32_t code) = 0;
  // The part's material thickness in mm, 0 while none is chosen (the sheet machines' limits
  // and heights follow it).
  virtual double GetPartThickness() { return 0.0; }
};
