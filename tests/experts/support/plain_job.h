// Plain stand-ins for what the experts reach in the job model: the job with its part, validator
// and single-fab records; a machine kind whose expert, assigner and composite role the test
// gives; a fixture that installs the job.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "drawing/collection.h"
#include "experts/expert_checks.h"
#include "experts/expert_error.h"
#include "experts/expert_services.h"
#include "foundation/progress.h"
#include "machines/support/plain_shop.h"

// Supplies the experts with a job held entirely in plain fields: a part with drawings and pieces,
// a validator, fabricator records and a machine with replaceable answers. A test fills the fields,
// ScopedExpertJob installs the job, and the experts reach the part and the records through its
// interfaces. Counters and lists note what was asked for, and optional callbacks run in the middle
// of a request so that a test can change state at that point. Drawings, editor, machines and
// machine properties are borrowed pointers that the test must keep alive.
class PlainPart : public IExpertPart {
public:
  CCollectionDrawingContainer* GetDesign() override { return Design; }
  CCollectionDrawingContainer* GetManufacturingDrawing() override {
    ++ManufacturingAsks;
    return Manufacturing;
  }
  CCollectionDrawingContainer* Get3DDrawing() override {
    ++ThreeDAsks;
    return ThreeD;
  }
  C2DEditor* GetEditor() override { return Editor; }
  CProgressManager* GetProgressManager() override { return &Progress; }
  const TPartDataList& Get3DModel(bool) override {
    // Counts requests, not pieces, so a test can prove that a check never fetched the model. The
    // flag is ignored: both values give the same list.
    ++PieceAsks;
    return Pieces;
  }
  double GetThickness() override { return Thickness; }
  // A piece with the stock and extent triples given (mm).
  TPartData& AddPiece(std::array<float, 3> stock, std::array<float, 3> extent, CDrawingPrim* item = nullptr) {
    Pieces.push_back(std::make_unique<TPartData>());
    // The piece lives on the heap, so the returned reference survives further additions and ends
    // only when the list is cleared.
    TPartData& piece = *Pieces.back();
    for (std::size_t i = 0; i < 3; ++i) {
      piece.StockSize[i] = stock[i];
      piece.ModelExtent[i] = extent[i];
    }
    // Null unless the test names a drawing item, which it needs when it wants to see the piece
    // among an error's lines.
    piece.PiecePrimitive = item;
    return piece;
  }

  CCollectionDrawingContainer* Design = nullptr;
  CCollectionDrawingContainer* Manufacturing = nullptr;
  CCollectionDrawingContainer* ThreeD = nullptr;
  C2DEditor* Editor = nullptr;
  CProgressManager Progress;
  int ManufacturingAsks = 0;
  int ThreeDAsks = 0;
  TPartDataList Pieces;
  int PieceAsks = 0;
  double Thickness = 0.0;
};

// Collects the reporting checks without running them, and keeps the machine-level flag exactly as
// last set.
class PlainValidator : public IExpertValidator {
public:
  void AddReportingCheck(CZOVExpertCheck* check) override { Reporting.push_back(check); }
  bool IsMachineLevelDone() override { return MachineLevelDone; }
  void SetMachineLevelDone(bool done) override { MachineLevelDone = done; }
  std::vector<CZOVExpertCheck*> Reporting;
  bool MachineLevelDone = false;
};

// A record that binds itself to its machine as the job's records do, and notes the bindings.
class PlainFabRecord : public IExpertFabRecord {
public:
  PlainFabRecord(CMachineTool* machine, std::int32_t id) : Machine(machine), Id(id) {}
  // Returns true only when this call made the binding: the first bind gives true, a second one
  // false, and unbinding gives false too. Each request is noted, including those that change
  // nothing.
  bool BindToMachineTool(bool bind) override {
    Bindings.push_back(bind);
    if (!bind) {
      // Clears the machine's record whichever one is bound, not only this one.
      Machine->SetSFR(nullptr);
      return false;
    }
    // Must be read before the next line, which makes the answer true in any case.
    const bool wasBound = Machine->GetSFR() == this;
    Machine->SetSFR(this);
    return !wasBound;
  }
  TFabricatorProperties* GetFabricatorProperties() override { return nullptr; }
  std::int32_t GetFabricatorCountryID() override {
    // Runs before the value is read, so the callback may still change the CountryID that is
    // returned.
    if (OnCountryRead) OnCountryRead();
    return CountryID;
  }
  TExpertError& GetExpertError() override { return Own; }
  IMachineProperties* GetMachineProperties() override { return Properties; }
  CMachineTool* GetMachineTool() override { return Machine; }
  std::int32_t GetFabID() override { return Id; }
  // Fabricator and machine share one ID here, so a test can't tell the two apart by number.
  std::int32_t GetMachineID() override { return Id; }
  AnsiString GetMachineText() override { return std::to_string(Id); }
  TFinPricingRecord* GetFinishingOffer() override { return nullptr; }
  bool IsRunTimeRecord() override { return false; }
  bool IsRush() override { return false; }
  // The experts price nothing: the calculation values stay 0.
  double GetPreparationTime() override { return 0; }
  // The getters answer 0, but a setter throws: an expert that writes a price or a time fails the
  // test instead of passing unnoticed.
  void SetPreparationTime(double) override { Unexpected(); }
  double GetSetupTime() override { return 0; }
  void SetSetupTime(double) override { Unexpected(); }
  double GetTotalTime() override { return 0; }
  void SetTotalTime(double) override { Unexpected(); }
  double GetInspectionTime() override { return 0; }
  void SetInspectionTime(double) override { Unexpected(); }
  double GetToolChangeTimePerPart() override { return 0; }
  void SetToolChangeTimePerPart(double) override { Unexpected(); }
  double GetFaceChangeTimePerPart() override { return 0; }
  void SetFaceChangeTimePerPart(double) override { Unexpected(); }
  double GetSetupCost() override { return 0; }
  void SetSetupCost(double) override { Unexpected(); }
  double GetTotalCost() override { return 0; }
  void SetTotalCost(double) override { Unexpected(); }
  double GetFabricatorProfitPerc() override { return 0; }
  void SetFabricatorProfitPerc(double) override { Unexpected(); }
  // There is no manager to return a reference to, so even reading it throws.
  CPriceComponentsManager& GetPriceComponentsManager() override { throw Exception("experts price nothing"); }
  CTimeComponentsManager& GetTimeComponentsManager() override { throw Exception("experts price nothing"); }
  std::int32_t GetPriceComponentsCount() override { return 0; }
  TPriceComponentLine GetPriceComponent(std::int32_t) override { return {}; }
  static void Unexpected() { throw Exception("experts price nothing"); }

  CMachineTool* Machine;
  std::int32_t Id;
  std::int32_t CountryID = -1;
  IMachineProperties* Properties = nullptr;  // the fabricator machine, not owned
  // What the validator's notification does when a check reads the fabricator's country.
  std::function<void()> OnCountryRead;
  TExpertError Own;
  // One entry per call in call order, true for bind and false for unbind.
  std::vector<bool> Bindings;
};

// Owns the part, the validator and the records. The lists it hands out hold raw pointers that are
// valid only as long as Records keeps the entries.
class PlainJob : public IExpertJob {
public:
  IExpertPart* GetPart() override { return &Part; }
  // With WithValidator off, the experts see a job that has no validator.
  IExpertValidator* GetValidator() override { return WithValidator ? &Validator : nullptr; }
  void GetSFRsForProcess(TManufacturingProcess* process, std::vector<IExpertFabRecord*>& records) override {
    records.clear();
    AskedFor.push_back(process);
    // Runs before the list is filled, so records added by the callback are included in the answer.
    // The process is only noted; it doesn't filter the records.
    if (OnRecordsAsked) OnRecordsAsked();
    for (auto& record : Records) records.push_back(record.get());
  }
  std::uint8_t GetOrderType() override { return OrderType; }
  PlainFabRecord& AddRecord(CMachineTool* machine, std::int32_t id) {
    Records.push_back(std::make_unique<PlainFabRecord>(machine, id));
    // Each record has its own allocation, so this reference stays valid when more are added.
    return *Records.back();
  }
  std::vector<IExpertFabRecord*> RecordList() {
    std::vector<IExpertFabRecord*> list;
    for (auto& record : Records) list.push_back(record.get());
    return list;
  }

  PlainPart Part;
  PlainValidator Validator;
  bool WithValidator = true;
  std::uint8_t OrderType = 0;
  std::vector<std::unique_ptr<PlainFabRecord>> Records;
  std::vector<TManufacturingProcess*> AskedFor;
  std::function<void()> OnRecordsAsked;
};

// Puts the earlier job back at the end and not null, so scopes can be nested as long as they end
// in reverse order. The job itself is not owned.
class ScopedExpertJob {
public:
  explicit ScopedExpertJob(IExpertJob* job) : previous_(SetExpertJob(job)) {}
  ~ScopedExpertJob() { SetExpertJob(previous_); }
  ScopedExpertJob(const ScopedExpertJob&) = delete;
  ScopedExpertJob& operator=(const ScopedExpertJob&) = delete;

private:
  IExpertJob* previous_;
};

// A run machine whose expert and operation assigner the test gives.
class ExpertMachine : public PlainKind<CRunFabricationMachine> {
public:
  // The kind is fixed as a laser cutter whatever ID is given; SetCode changes it afterwards.
  ExpertMachine(IMachineOwner& owner, std::int32_t mti) : PlainKind(owner, mti, mtLaserCutter) {}
  void SetExpertClass(TExpertFactory factory) { FExpertClass = std::move(factory); }
  void SetAssigner(TOperationAssignerFactory factory) { FOperationAssignerClass = std::move(factory); }
  void SetComposite(CMachineTool* composite) { FCompositeMachine = composite; }
  void SetDisplayName(const AnsiString& name) { DisplayName = name; }
  void SetCode(TMachineToolTypes code) { FMTT = code; }
  // Falls back to the machine's name until a test sets a display name of its own.
  AnsiString GetDisplayName() override { return DisplayName.empty() ? GetName() : DisplayName; }
  // What the test gives of the machine's answers; the kind's own without.
  bool IsRawMaterialAppropriate(TRawMaterial* material) override {
    // An empty callback leaves the decision to the kind, so a test replaces only the answers it
    // cares about.
    return Appropriate ? Appropriate(material) : PlainKind::IsRawMaterialAppropriate(material);
  }
  bool IsRawMaterialAvailable(TRawMaterial* material) override {
    return Available ? Available(material) : PlainKind::IsRawMaterialAvailable(material);
  }
  void AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) override {
    // A callback takes over completely: the kind's adjustment doesn't run first, so the callback
    // must fill in the result.
    if (Adjust)
      Adjust(result, shape);
    else
      PlainKind::AdjustStockShape(result, shape);
  }
  void GetStockShape(CMaterialShape& shape) override {
    if (Stock)
      shape = *Stock;
    else
      PlainKind::GetStockShape(shape);
  }
  bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) override {
    // Stored by value, so tests can examine the request after the caller's object is gone.
    ShapesAsked.push_back(*material);
    BoundFabricatorAsked.push_back(useBoundFabricator);
    return ShapeAcceptable;
  }
  CShapeChooser* GetShapeChooser() override { return Chooser; }
  // Zero or a negative height means not set. With 20 the designed height is 20, whatever the model
  // measures.
  double GetPartHeight() override { return Height > 0 ? Height : PlainKind::GetPartHeight(); }

  AnsiString DisplayName;
  double Height = 0;  // the part's height as designed; 0: the kind's own
  std::function<bool(TRawMaterial*)> Appropriate, Available;
  std::function<void(CMaterialShape&, const CMaterialShape&)> Adjust;
  // Empty means that the kind supplies the stock shape; a set value replaces it as a whole.
  std::optional<CMaterialShape> Stock;
  bool ShapeAcceptable = true;
  std::vector<TShapedMaterial> ShapesAsked;
  std::vector<bool> BoundFabricatorAsked;
  // Not owned and null by default. A test that points it at a local chooser must reset it before
  // that chooser goes out of scope.
  CShapeChooser* Chooser = nullptr;
};
