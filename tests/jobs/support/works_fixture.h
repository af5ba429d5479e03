// The works object on plain parts: a plain editor over a six-view design, plain kinds for every
// machine-tool type (composites with run and tool halves, the finisher a plain machine, flags
// as the real kinds set them), the real comment and export machines, plain job slots, the
// general constants with their defaults, and failed checks as exceptions.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/fatal_check.h"
#include "common/recording_dialogs.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/straight.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/message_dialog.h"
#include "jobs/job.h"
#include "jobs/machine_facts.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "jobs/works_editor.h"
#include "machines/machine_constants.h"
#include "machines/pseudo_machines.h"
#include "machines/support/plain_shop.h"
#include "machines/tool_machine.h"
#include "pricing/named_constants.h"
#include "pricing/order_cost.h"

namespace works_test {

// An editor that keeps its own six-view design and notes what the works object asks of it.
class PlainWorksEditor : public IWorksEditor {
public:
  // AddLine draws into the result of GetContainer(view) without a check, so the views must exist
  // from the start; valid indices are 0 to 5.
  PlainWorksEditor() {
    for (int i = 0; i < 6; ++i) Design.AddContainer();
  }
  CCollectionDrawingContainer* GetDesign() override { return &Design; }
  void ClearDesign() override {
    ++Clears;
    Design.Clear();
  }
  // Depth is back at 0 once each BeginUpdate has met its EndUpdate; an EndUpdate too many shows as
  // a negative number.
  void BeginUpdate() override { ++Depth; }
  void EndUpdate() override { --Depth; }
  // Keeps the last view only, without owning it, while Binds also counts a repeated bind of the
  // same view.
  void BindView(CDrawingContainer* view) override {
    Bound = view;
    ++Binds;
  }
  void StoreViewSettings() override { ++StoredSettings; }
  // Records how deep in updates the load was reported: inside two nested BeginUpdate calls
  // DepthAtLoad becomes 2, outside any update 0.
  void DesignLoaded() override {
    ++Loads;
    DepthAtLoad = Depth;
  }
  void SetOutlineTextTool(bool outline) override { OutlineText = outline; }
  C2DEditor* GetControl() override { return nullptr; }

  CMachineCollectionDrawingContainer Design;
  // DepthAtLoad starts at -1 because 0 is a real answer, so -1 means that no load was reported.
  int Clears = 0, Depth = 0, Binds = 0, StoredSettings = 0, Loads = 0, DepthAtLoad = -1;
  CDrawingContainer* Bound = nullptr;
  bool OutlineText = true;
};

// A plain kind: its code, a sheet flag, and counts of the calls the job model makes.
template <class Base>
class TestKind : public Base {
public:
  // The code is set after the base constructor has run and so replaces what that left in FMTT. The
  // "this->" is needed because FMTT belongs to a base that depends on the template parameter.
  TestKind(IMachineOwner& owner, std::int32_t mti, TMachineToolTypes code) : Base(owner, mti) { this->FMTT = code; }
  // The count goes up only after the base call returns, so a call that ends in an exception is not
  // counted.
  void Prepare() override {
    Base::Prepare();
    ++Prepares;
  }
  void MaterialChanged() override {
    Base::MaterialChanged();
    ++MaterialChanges;
  }
  bool IsSheetMachine() override { return Sheet; }
  void SetControlsForm(TControlsFormFactory factory) { this->FControlsFormClass = std::move(factory); }
  void SetPriceCalculator(TPriceCalculatorFactory factory) { this->FPriceCalculatorClass = std::move(factory); }
  int Prepares = 0;
  int MaterialChanges = 0;
  bool Sheet = false;
};

using TestRun = TestKind<CRunFabricationMachine>;
using TestTool = TestKind<CToolFabricationMachine>;
using TestFinisher = TestKind<CMachineTool>;

// A composite whose two halves are plain kinds too. Run and Tool cast without a check, which holds
// because CreateSubMachines makes exactly these two types; an override that makes others must
// change the accessors as well.
class TestComposite : public TestKind<CRunAndToolFabricationMachine> {
public:
  using TestKind<CRunAndToolFabricationMachine>::TestKind;
  TestRun& Run() { return static_cast<TestRun&>(*FRunMachine); }
  TestTool& Tool() { return static_cast<TestTool&>(*FToolMachine); }

protected:
  void CreateSubMachines() override {
    // Both halves carry mtUndefined rather than the composite's code, so neither can be recognised
    // by its FMTT. Their machine-type IDs come from the composite's own lookups.
    FRunMachine = NewMachine<TestRun>(*FOwner, TableRunMTI(), mtUndefined);
    FToolMachine = NewMachine<TestTool>(*FOwner, TableToolMTI(), mtUndefined);
  }
};

// The mill with the answers a test gives.
class TestMill : public TestRun, public IMillPartFacts {
public:
  using TestRun::TestRun;
  bool AreAllSurfacesMachined() override { return AllSurfaces; }
  double GetDrawnPartHeight() override { return DrawnHeight; }
  bool IsTurned() override { return Turned; }
  bool AllowsManualMachining() override { return Manual; }
  // Replaces what the caller's list held, whereas the bender's GetBendLines appends to it.
  void GetOutlineLineTypes(std::vector<std::uint8_t>& types) override { types = OutlineTypes; }
  bool AllSurfaces = false;
  std::vector<std::uint8_t> OutlineTypes{mtMill};
  double DrawnHeight = 0.0;
  bool Turned = false;
  bool Manual = false;
};

// The bender: every line of the view is a bend line.
class TestBender : public TestRun, public IBendLineSource {
public:
  using TestRun::TestRun;
  // Appends in the view's order without clearing the list first, so lines gathered from several
  // views add up. The view must not be null.
  void GetBendLines(std::vector<CDrawingPrim*>& lines, CDrawingContainer* view) override {
    for (int i = 0; i < view->GetGraphObjCount(); ++i) lines.push_back((*view->GraphObjList)[i]);
  }
};

// The flags the real kinds set.
inline void SetKindFlags(CMachineTool& machine, std::uint8_t code) {
  // The cast gives null for a machine that is no CFabricationMachine, such as the finisher, which
  // is built straight on CMachineTool. Its case below therefore touches only the machine; a new
  // case may use the pointer only for kinds that derive from CFabricationMachine.
  auto* fabrication = dynamic_cast<CFabricationMachine*>(&machine);
  switch (code) {
    case mtMill:
      fabrication->FAllowedInAllViews = true;
      fabrication->FFlatPart = false;
      fabrication->FMultiViewWork = true;
      break;
    case mtExtrusion:
      machine.FCheckStandardThickness = false;
      break;
    case mtFinisher:
    case mtBending:
      machine.FNotMainMachine = true;
      break;
    case mtTap:
      machine.FNotMainMachine = true;
      fabrication->FAllowedInAllViews = true;
      break;
    case mtVacMold:
      fabrication->FMultiViewWork = true;
      break;
    case mtInjectionMolding:
      machine.VisibleInUI = false;
      machine.FCheckStandardThickness = false;
      fabrication->FFlatPart = false;
      fabrication->FAllowedInAllViews = true;
      break;
    case mtRouterCNC:
      machine.VisibleInUI = false;
      break;
    // The other codes keep the flags their base classes gave them.
    default:
      break;
  }
}

// RegisterPlainKinds asks this for single machines and for the run half of a composite.
inline bool IsSheetCode(std::uint8_t code) {
  return code == mtPunch || code == mtLaserCutter || code == mtCNCPunch || code == mtWaterJet ||
         code == mtWireEDM || code == mtRouterCNC;
}

// Registers a plain kind for every code of the table, the real comment and export kinds.
inline void RegisterPlainKinds() {
  // The comment and export kinds are registered here and skipped in the loop, so that no plain
  // kind replaces them.
  RegisterPseudoMachineKinds();
  for (const TMachineTypeInfo& row : MachineTypeTable()) {
    const std::uint8_t code = row.Code;
    if (code == mtComment || code == mtExport) continue;
    // The code is captured by value because the maker is kept and called after this turn of the
    // loop has ended.
    RegisterMachineKind(code, [code](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      std::unique_ptr<CMachineTool> machine;
      // The three kinds with a class of their own are tested before the composite question, so
      // they get that class whatever the table says of them.
      if (code == mtFinisher) {
        machine = NewMachine<TestFinisher>(owner, mti, mtFinisher);
      } else if (code == mtMill) {
        machine = NewMachine<TestMill>(owner, mti, mtMill);
      } else if (code == mtBending) {
        machine = NewMachine<TestBender>(owner, mti, mtBending);
      } else if (FindMachineType(code)->IsComposite()) {
        auto composite = NewMachine<TestComposite>(owner, mti, static_cast<TMachineToolTypes>(code));
        // Only the run half learns whether it is a sheet machine; the composite itself and its
        // tool half go on answering false.
        composite->Run().Sheet = IsSheetCode(code);
        // The code is passed along because the halves' own is mtUndefined. A composite thus gets
        // its flags three times: on the tool half, on the run half, and on the whole after the
        // branches.
        SetKindFlags(composite->Tool(), code);
        SetKindFlags(composite->Run(), code);
        // The halves have to be set up before this move, which leaves the typed pointer empty.
        machine = std::move(composite);
      } else {
        auto run = NewMachine<TestRun>(owner, mti, static_cast<TMachineToolTypes>(code));
        run->Sheet = IsSheetCode(code);
        machine = std::move(run);
      }
      SetKindFlags(*machine, code);
      return machine;
    });
  }
}

inline void UnregisterAllKinds() {
  // Runs over the whole range, the last code included, and so also removes the real comment and
  // export kinds. The counter is an int so that it cannot wrap round at the top of a byte.
  for (int code = 0; code <= kLastMachineToolType; ++code) UnregisterMachineKind(static_cast<std::uint8_t>(code));
}

// Plans that the test fills: handles the job never looks into, the stored plan as the index of
// a handle (or none) and the calls made.
class PlainPlans : public IJobPlans {
public:
  // Each handle is a separate int holding its own index, so every plan has a distinct address.
  explicit PlainPlans(int count = 0) {
    for (int i = 0; i < count; ++i) Handles.push_back(std::make_unique<int>(i));
  }
  void Reset() override { ++Resets; }
  void InvalidatePlans() override { ++Invalidations; }
  void SetProgressStepCount(std::int32_t steps) override { ProgressSteps = steps; }
  std::int32_t GetBestPlansCount() override { return static_cast<std::int32_t>(Handles.size()); }
  // The result is the address of an int dressed as a plan: compare it, but never read through it.
  // An index outside the handles, a negative one included, throws from at().
  CManufacturingPlan* GetBestPlan(std::int32_t index) override {
    return reinterpret_cast<CManufacturingPlan*>(Handles.at(static_cast<std::size_t>(index)).get());
  }
  bool StoredPlanHasRecords() override { return StoredHasRecords; }
  // Answers from the indices listed in Matching and counts the question whether or not it matches.
  bool MatchesStoredPlan(std::int32_t index) override {
    ++Comparisons;
    return std::find(Matching.begin(), Matching.end(), index) != Matching.end();
  }
  // Only the address is kept, so a test can compare Stored with GetBestPlan of an index.
  void StorePlan(CManufacturingPlan& plan) override { Stored = &plan; }
  const TOrderCost& GetStoredPlanCost() override { return Cost; }
  void GetStoredPlanRecords(std::vector<CSingleFabRecord*>& records) override { records = StoredRecords; }

  std::vector<std::unique_ptr<int>> Handles;
  std::vector<int> Matching;
  bool StoredHasRecords = true;
  CManufacturingPlan* Stored = nullptr;
  TOrderCost Cost;
  std::vector<CSingleFabRecord*> StoredRecords;
  int Resets = 0, Invalidations = 0, Comparisons = 0;
  // Stays at -1 until a step count is set, which tells "never called" from a count of 0.
  std::int32_t ProgressSteps = -1;
};

class PlainDecorativeItems : public IDecorativeItems {
public:
  // Keeps the order of the IDs and names each item after its own: ID 4 becomes "Item 4".
  explicit PlainDecorativeItems(std::vector<std::int32_t> ids) {
    for (std::int32_t id : ids) Items.push_back({id, "Item " + std::to_string(id)});
  }
  std::int32_t GetCount() override { return static_cast<std::int32_t>(Items.size()); }
  // The pointer leads into the Items vector and is good only until that vector grows or is
  // replaced.
  TDecorativeItem* GetItem(std::int32_t index) override { return &Items.at(static_cast<std::size_t>(index)); }
  TDecorativeItem* FindItem(std::int32_t id) override {
    for (TDecorativeItem& item : Items)
      if (item.ID == id) return &item;
    return nullptr;
  }
  void BuildCheckBoxes(const std::vector<TDecorativeItem*>& items, TControlRef control, bool hint) override {
    Shown.clear();
    // Copies ID and state as they are now, so later clicks do not alter what Shown reports.
    for (TDecorativeItem* item : items) Shown.push_back({item->ID, item->Checked});
    Control = control;
    Hint = hint;
  }
  // The user's clicks are the test's Clicks, applied to the items shown.
  void ReadCheckBoxes(const std::vector<TDecorativeItem*>& items, bool accepted) override {
    ++Reads;
    // A cancelled dialog is counted as read but leaves the items as they were.
    if (!accepted) return;
    // Asking count first keeps items without a click unchanged; the index operator alone would add
    // a false entry and uncheck them. With Clicks {5: true} and items 4, 5 and 6, only item 5 is
    // set.
    for (TDecorativeItem* item : items)
      if (Clicks.count(item->ID)) item->Checked = Clicks[item->ID];
  }
  std::vector<TDecorativeItem> Items;
  std::vector<std::pair<std::int32_t, bool>> Shown;
  std::map<std::int32_t, bool> Clicks;
  TControlRef Control = nullptr;
  bool Hint = false;
  int Reads = 0;
};

// The slots' objects as the makers made them (not owned).
struct MadeSlots {
  // These pointers are not cleared by DestroyWorks, so read them only while the job that received
  // the objects lives.
  PlainPlans* Plans = nullptr;
  PlainDecorativeItems* Decorative = nullptr;
  int Validators = 0;
  int Calculators = 0;
};

class PlainValidator : public IJobValidator {
public:
  bool Validate(std::uint8_t, bool) override { return true; }
};

class PlainCalculator : public IJobCalculator {
public:
  // Gives no cost at all, so a test that needs one has to install another calculator slot.
  TOrderCost* Calculate(bool) override { return nullptr; }
};

// A straight of a machine type in a view of a design.
inline CStraight* AddLine(CCollectionDrawingContainer& design, int view, std::uint8_t type, double x = 0.0) {
  CStraight* line = design.GetContainer(view)->AddStraight(x, 0.0, x + 10.0, 0.0);
  line->SetLineMachineTool(type);
  return line;
}

// Swaps process-wide services for plain ones in the constructor and undoes this in the destructor.
// The works object is made late, so a test can first set PriceFile, Fabricators, PlanCount or
// DecorativeIDs, or register other kinds.
class WorksTest : public ::testing::Test {
protected:
  WorksTest() {
    RegisterDrawingClasses();
    RegisterPlainKinds();
    // The plain factory is in place before the general constants are created, and the destructor
    // frees them before the former factory returns.
    previousConstants_ = SetMachineConstantsFactory(
        [](const AnsiString& section) { return std::make_unique<PlainConstants>(section); });
    CreateGeneralConstants(nullptr);
    previousSource_ = SetRealConstantSource(GeneralRealConst);
    SetMessageDialogService(&Dialogs);
    TJobSlots jobSlots;
    // The makers capture the fixture and read its fields when a job asks, not here, so values set
    // before the first Works() call count.
    jobSlots.Plans = [this](CJob& job) {
      auto plans = std::make_unique<PlainPlans>(PlanCount);
      // Not those of the scratch works object a load reads into first.
      if (job.GetShop().GetEditor() == &Editor) Made.Plans = plans.get();
      return plans;
    };
    // This maker is not told which job asks, so Made.Decorative is the latest set made for any of
    // them.
    jobSlots.DecorativeItems = [this]() {
      auto items = std::make_unique<PlainDecorativeItems>(DecorativeIDs);
      Made.Decorative = items.get();
      return items;
    };
    jobSlots.Validator = [this](CJob&) {
      ++Made.Validators;
      return std::make_unique<PlainValidator>();
    };
    jobSlots.Calculator = [this](CJob&) {
      ++Made.Calculators;
      return std::make_unique<PlainCalculator>();
    };
    previousSlots_ = SetJobSlots(std::move(jobSlots));
  }
  ~WorksTest() override {
    // The works object goes first, while the slots, constants and kinds it was built with are
    // still installed.
    works_.reset();
    SetJobSlots(std::move(previousSlots_));
    // The service holds a bare pointer to the Dialogs member, so it must be cleared before the
    // members are destroyed.
    SetMessageDialogService(nullptr);
    SetRealConstantSource(std::move(previousSource_));
    FreeGeneralConstants();
    SetMachineConstantsFactory(std::move(previousConstants_));
    // Kinds are simply removed; unlike the slots and the constants, no former registration is put
    // back.
    UnregisterAllKinds();
  }

  // The works object, made on first use (tests change kinds and slots before).
  CVellworks& Works() {
    if (works_ == nullptr) works_ = std::make_unique<CVellworks>(&Editor, PriceFile, Fabricators);
    return *works_;
  }
  CJob& Job() { return *Works().GetJob(); }
  CPart& Part() { return *Job().GetPart(); }
  CCollectionDrawingContainer& Design() { return Editor.Design; }
  // Throws std::bad_cast when the code's kind is not a T: Machine<TestRun>(mtFinisher) fails, as
  // the finisher is no run machine.
  template <class T = CMachineTool>
  T& Machine(std::uint8_t code) {
    return dynamic_cast<T&>(*Works().MachineToolByMTT(code));
  }
  // The part's machines as the list of their codes.
  void UseMachines(const std::vector<std::uint8_t>& codes) {
    // Clearing first makes the codes replace the part's list instead of extending it; an empty
    // list leaves the part without machines.
    Part().ClearMachines();
    for (std::uint8_t code : codes) Part().AddMachine(Works().MachineToolByMTT(code), -1, false);
  }
  // The next call of Works, Job, Part or Machine builds a new works object on the same editor,
  // whose counters carry on.
  void DestroyWorks() { works_.reset(); }

  PlainWorksEditor Editor;
  TCryptIniFile* PriceFile = nullptr;
  CFabricatorsManager* Fabricators = nullptr;
  int PlanCount = 0;
  std::vector<std::int32_t> DecorativeIDs{4, 5, 6};
  MadeSlots Made;
  RecordingDialogs Dialogs;
  // As a member it is in force before the constructor's body starts and until the destructor's
  // body has ended.
  ScopedThrowingAssertions assertions;

private:
  std::unique_ptr<CVellworks> works_;
  TMachineConstantsFactory previousConstants_;
  TRealConstantSource previousSource_;
  TJobSlots previousSlots_;
};

}  // namespace works_test
