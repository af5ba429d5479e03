// What the experts reach of the job model above them: the job with its part (design, working
// copies, editor, progress), its validator and its single-fab records. The job model implements
// these interfaces (the works object installs its job with SetExpertJob); tests install plain
// ones.
#pragma once

#include <cstdint>
#include <vector>

#include "experts/part_data.h"
#include "machines/fabricator_records.h"

class C2DEditor;
class CCollectionDrawingContainer;
class CProgressManager;
class CZOVExpertCheck;
class TExpertError;
class TFabricatorProperties;
struct TManufacturingProcess;

// The part as the experts examine it.
class IExpertPart {
public:
  virtual ~IExpertPart() = default;
  // The part's six-view design.
  virtual CCollectionDrawingContainer* GetDesign() = 0;
  // The working copies, each built on first use and kept until the design changes: the
  // manufacturing copy, and the copy the 3D-view check examines.
  virtual CCollectionDrawingContainer* GetManufacturingDrawing() = 0;
  virtual CCollectionDrawingContainer* Get3DDrawing() = 0;
  virtual C2DEditor* GetEditor() = 0;
  virtual CProgressManager* GetProgressManager() = 0;
  // The part's pieces, one record per separate piece in a fixed order, rebuilt when the design
  // changed (with showProgress a long computation shows the progress window). The part owns
  // the list.
  virtual const TPartDataList& Get3DModel(bool showProgress) = 0;
  // The part's material thickness, mm.
  virtual double GetThickness() = 0;
};

// A single-fab record (one process priced at one fabricator machine) as the experts use it.
class IExpertFabRecord : public ISingleFabRecord {
public:
  // true makes the record its machine's current record and the part's matching process the
  // machine's process, and answers whether this binding is new (the caller then undoes it with
  // false); false clears both.
  virtual bool BindToMachineTool(bool bind) = 0;
  // The record's fabricator; null when it has none.
  virtual TFabricatorProperties* GetFabricatorProperties() = 0;
  // The country code of the record's fabricator, read as TFabricatorProperties::GetCountryID
  // reads it (so the validator learns that the running check depends on the fabricator);
  // -1 when the record has no fabricator.
  virtual std::int32_t GetFabricatorCountryID() = 0;
  // The record's own error: why its fabricator machine cannot make the process. Cleared when
  // the records are reset for a new validation.
  virtual TExpertError& GetExpertError() = 0;
};

// The job's validator as the checks report to it.
class IExpertValidator {
public:
  virtual ~IExpertValidator() = default;
  // A check ran (or answered from memory) in this validation; the validator collects its errors
  // afterwards.
  virtual void AddReportingCheck(CZOVExpertCheck* check) = 0;
  // Whether one machine expert has passed its machine-specific level for the validated design
  // state (cleared when a changed design is prepared).
  virtual bool IsMachineLevelDone() = 0;
  virtual void SetMachineLevelDone(bool done) = 0;
};

// The job of the works object.
class IExpertJob {
public:
  virtual ~IExpertJob() = default;
  virtual IExpertPart* GetPart() = 0;
  // Null while the job has no validator.
  virtual IExpertValidator* GetValidator() = 0;
  // Fills the list (emptied first) with the records that can perform the process, made as
  // needed by the job's multiple-fabricators manager; empty when the price file offers no
  // fabricator machine for it. The records belong to the job.
  virtual void GetSFRsForProcess(TManufacturingProcess* process, std::vector<IExpertFabRecord*>& records) = 0;
  // The order type of the job's order options (0 standard, 1 prototype, 2 consistent, 3 change
  // in progress, 4 cancel in progress).
  virtual std::uint8_t GetOrderType() = 0;
};

// The job experts examine, read once when an expert is made; null without a works object.
// Returns the job it replaces.
IExpertJob* SetExpertJob(IExpertJob* job);
IExpertJob* GetExpertJob();

// Installs what the experts give the subsystems below them: the error record that operation
// parameters carry, and the all-allowing expert of the null machines (null machines made before
// have none). Called at start-up; RemoveExpertServices puts both back.
void InstallExpertServices();
void RemoveExpertServices();
