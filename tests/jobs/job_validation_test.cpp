// The job's validation over the works object: the order of the experts in each mode, the
// collection of their errors, the correction loop, the preparation of a changed design, the
// Analyze command, the validation log and the ordering form's counts.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <thread>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "editor/support/editor_fixture.h"
#include "drawing/straight.h"
#include "jobs/works_editor.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/profile_regions.h"
#include "experts/machine_expert.h"
#include "foundation/adv_thread.h"
#include "foundation/cursor_stack.h"
#include "foundation/progress.h"
#include "foundation/worker_wait.h"
#include "jobs/combo_analyzer.h"
#include "jobs/job_expert.h"
#include "jobs/job_experts.h"
#include "jobs/job_validator.h"
#include "jobs/machine_facts.h"
#include "jobs/manufacturing_plan.h"
#include "foundation/units.h"
#include "foundation/unit_text.h"
#include "jobs/ordering_expert.h"
#include "regions/region_analyzer.h"
#include "jobs/support/records_fixture.h"
#include "machines/support/material_tables.h"
#include "shipping/support/shipping_fixture.h"

namespace works_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// What the punch's expert does in a test: the class of its one check and the message it
// reports (none passes), and how often it ran.
struct PunchBehaviour {
  // The error class handed to AddCheck when the checks are registered, not when the check runs. A
  // test sets it before the first validation, or registers the checks again afterwards.
  std::uint8_t Class = ecError;
  // Empty means that the check passes. Corrections in the tests clear it to stand for a design
  // that has been repaired, so the next run of the same check succeeds.
  AnsiString Message;
  // Offered as the automatic correction of the error when set. Returning true says the correction
  // was made and the pass is repeated; returning false stands for a user who turned it down.
  std::function<bool(TExpertError*)> Correction;
  // The check reads the fabricator's country of each record, and a second check does the same.
  bool ReadsFabricator = false;
  // Looked at in RegisterChecks, so it takes effect when the checks are registered next. A test
  // that sets it after a validation calls RegisterAllChecks on the expert again.
  bool SecondCheck = false;
  // The expert fails without reporting anything (as the lathe's does).
  bool FailSilently = false;
  // The check throws this instead of reporting.
  std::function<void()> Throw;
  // The check repairs the design itself after reporting (as the trim line is drawn when the
  // user agrees): true marks its error corrected.
  std::function<bool()> RepairInCheck;
  // Counted at the very start of Check, before it can throw or pass. The tests compare it between
  // validations to tell a real run from a result answered from memory.
  int Runs = 0;
  // Keeps the default thread id until the check has run once, which lets a test tell "never ran"
  // from "ran on another thread".
  std::thread::id RanOn;
};

// A machine expert with one check of every mode that does what the behaviour says.
class PunchExpert : public CBasicMachineExpert {
public:
  // Holds a reference to the fixture's behaviour, so a test can change what the check does between
  // two validations without making a new machine or expert. The behaviour has to outlive the
  // expert.
  PunchExpert(CMachineTool& machine, PunchBehaviour& behaviour) : CBasicMachineExpert(machine), B(behaviour) {}
  // Adds the check at the design level for four modes, so one behaviour answers in normal, price,
  // 3D and analyze validations alike. With SecondCheck the same method goes in twice, as two
  // checks that share an outcome.
  void RegisterChecks() override {
    AddCheck(elDesign, TExpertModes{memNormal, memPrice, mem3DCanBeShown, memAnalyze},
             CheckMethod(this, &PunchExpert::Check), B.Class, 0, false);
    if (B.SecondCheck)
      AddCheck(elDesign, TExpertModes{memNormal, memPrice, mem3DCanBeShown, memAnalyze},
               CheckMethod(this, &PunchExpert::Check), B.Class, 0, false);
  }
  // The short circuit returns false before the base class runs, so no check is called and no error
  // is reported. The validator is left with a failure that has no text of its own.
  bool RunInMode(std::uint8_t mode) override { return !B.FailSilently && CAbstractExpert::RunInMode(mode); }
  // The base class's result is dropped: the answer is that of the design level alone, the level at
  // which RegisterChecks puts the checks.
  bool Validate() override {
    CAbstractExpert::Validate();
    return RunLevel(elDesign);
  }
  // The order of the steps matters. The run and its thread are noted first, so a throwing run
  // leaves a trace too; the fabricator is read before the empty message passes, so a passing check
  // touches the record as well; the correction is set before the error is reported.
  bool Check() {
    ++B.Runs;
    B.RanOn = std::this_thread::get_id();
    if (B.Throw) B.Throw();
    // The value is not used. Reading the country through the current record is what makes the
    // outcome depend on the fabricator, and without a current record there is nothing to read.
    if (B.ReadsFabricator && GetCurrentSFR() != nullptr) GetCurrentSFR()->GetFabricatorCountryID();
    if (B.Message.empty()) return true;
    // The offer comes before ReportError so that it is already in place when the error is
    // reported. Without a Correction function none is made.
    if (B.Correction) SetAutoCorrection("Correct", "", B.Correction);
    ReportError(B.Message);
    // Runs after the report, because it marks an error that has to exist already. A repair that
    // answers false leaves the error uncorrected.
    if (B.RepairInCheck && B.RepairInCheck()) SetErrorCorrected();
    // The result follows the error's own flag instead of a fixed false, so whatever ReportError
    // and SetErrorCorrected leave in it decides whether the check passed.
    return !FExpertError->Error;
  }
  PunchBehaviour& B;
};

// A punch whose expert is the scripted one. Since CreateExpert passes the same behaviour on, any
// number of punches and experts made during a test share one message and one run counter.
class ExpertPunch : public TestRun {
public:
  ExpertPunch(IMachineOwner& owner, std::int32_t mti, PunchBehaviour& behaviour)
      : TestRun(owner, mti, mtPunch), B(behaviour) {}
  std::unique_ptr<IMachineExpert> CreateExpert() override { return std::make_unique<PunchExpert>(*this, B); }
  PunchBehaviour& B;
};

// The mill with the same expert, for the records of the sample price file.
class ExpertMill : public TestMill {
public:
  ExpertMill(IMachineOwner& owner, std::int32_t mti, PunchBehaviour& behaviour)
      : TestMill(owner, mti, mtMill), B(behaviour) {}
  std::unique_ptr<IMachineExpert> CreateExpert() override { return std::make_unique<PunchExpert>(*this, B); }
  PunchBehaviour& B;
};

// The finisher with the methods the test chooses, the pairs it forbids, and the values and
// sides of its methods.
class ChoosingFinisher : public MethodsFinisher, public IFinisherCompatibility, public IFinisherMethodDetails {
public:
  using MethodsFinisher::MethodsFinisher;
  // Finds the type by the method's ID in the finisher's own list and gives 0 for an unknown ID.
  // With the fixture's list, ID 61 gives type 5 and ID 98 gives type 9. A test that adds methods
  // later must also assign the list to the finisher.
  std::uint8_t GetMethodType(std::int32_t id) override {
    for (const TFinishingMethod& method : Methods)
      if (method.ID == id) return method.Type;
    return 0;
  }
  int GetUsedMethodsCount() override { return static_cast<int>(Chosen.size()); }
  // Uses at(), so an index outside 0 to GetUsedMethodsCount() - 1 throws std::out_of_range. The
  // methods come back in the order in which the test chose them, which the messages about pairs of
  // finishes depend on.
  TFinishingProcessCustomSpecifications GetUsedMethod(int index) override {
    return {Chosen.at(static_cast<std::size_t>(index)), 0};
  }
  // A chosen finish keeps the finisher in the part as the real one does.
  bool HasLines() override { return !Chosen.empty(); }
  // A forbidden pair counts in both directions: with {62, 63} listed, asking for (63, 62) is
  // refused too. Pairs that are not listed are allowed.
  bool AreMethodsCompatible(std::int32_t first, std::int32_t second) override {
    for (const auto& [a, b] : Forbidden)
      if ((a == first && b == second) || (a == second && b == first)) return false;
    return true;
  }
  // Throws std::out_of_range for a method without an entry, so a test has to fill Values for a
  // method before it runs a check that asks for its value.
  double GetMethodValue(std::int32_t id) override { return Values.at(id); }
  // Gives null for a method without a specification. The pointer leads into the map and stays good
  // while other methods are added, but not after its own entry is erased.
  const TFinishingMethodSpecification* GetMethodSpecification(std::int32_t id) override {
    auto found = Specifications.find(id);
    return found != Specifications.end() ? &found->second : nullptr;
  }
  std::vector<std::int32_t> Chosen;
  std::vector<std::pair<std::int32_t, std::int32_t>> Forbidden;
  std::map<std::int32_t, double> Values;
  std::map<std::int32_t, TFinishingMethodSpecification> Specifications;
};

// The mill with the surface settings a test gives.
class SurfaceMill : public TestMill, public IMillSurfaceFacts {
public:
  using TestMill::TestMill;
  double GetSurfaceFinish() override { return FinishMicrons; }
  bool GetMachinePreCutSurfaces() override { return PreCut; }
  double GetPartHeight() override { return Height; }
  // In microns. The default of 3.2 is the coarse finish of the tests, and 0.8 is the grade they
  // treat as fine enough for polishing and decorative parts.
  double FinishMicrons = 3.2;
  bool PreCut = false;
  // The part's height in mm, set by hand. The brushing test changes it apart from the drawing, so
  // a plate drawn 5 mm high can still be reported as 10.01 mm.
  double Height = 0.0;
};

// A progress window that keeps the texts it was shown.
class RecordingProgress : public HeadlessProgressWindow {
public:
  explicit RecordingProgress(std::vector<AnsiString>& texts) : Texts(texts) {}
  // The text goes into the fixture's list and not into the window, because the factory makes new
  // windows as they are needed. The list therefore grows over the whole test, and counts taken
  // from it add up over several validations.
  void SetComment(const AnsiString& text, std::uint8_t label) override {
    Texts.push_back(text);
    HeadlessProgressWindow::SetComment(text, label);
  }
  std::vector<AnsiString>& Texts;
};

// Dialogs that take every automatic correction offered.
class CorrectingDialogs : public RecordingDialogs {
public:
  // The message is recorded first, whatever the answer will be. The automatic correction is taken
  // when one is offered and TakeCorrections is set; otherwise the answer is crNone and the error
  // stands.
  int ShowMessage(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo* autoInfo,
                  const TCorrectButtonInfo* manual) override {
    RecordingDialogs::ShowMessage(kind, text, autoInfo, manual);
    return autoInfo != nullptr && TakeCorrections ? crAutoCorrect : crNone;
  }
  bool TakeCorrections = false;
};

// Copies the texts in the order of the list, so that ElementsAre can check which errors were
// found, that there are no others, and the order in which the experts reported them.
std::vector<AnsiString> Messages(const CExpertErrorsManager& errors) {
  std::vector<AnsiString> texts;
  for (int i = 0; i < errors.GetCount(); ++i) texts.push_back(errors.GetItem(i)->FMessage);
  return texts;
}

// Fixture that swaps real machines for doubles steered through Punch and FinishingMethods, and
// replaces the program's hooks for progress, dialogs and services. The constructor only registers
// things; Start then creates the works, the lines and a complete customer. A test breaks one of
// these and looks at the validator's error lists.
class ValidationTest : public RecordsTest {
protected:
  ValidationTest() {
    RegisterMachineKind(mtPunch, [this](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      // Punch is a member of the fixture, so a punch created anew after DestroyWorks still follows
      // the same behaviour.
      auto punch = NewMachine<ExpertPunch>(owner, mti, Punch);
      SetKindFlags(*punch, mtPunch);
      punch->Sheet = true;
      return punch;
    });
    RegisterMachineKind(mtFinisher, [this](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      auto finisher = NewMachine<ChoosingFinisher>(owner, mti);
      // The list is assigned when the finisher is created. Tests that extend FinishingMethods
      // while a finisher may already exist assign it to the machine once more.
      finisher->Methods = FinishingMethods;
      SetKindFlags(*finisher, mtFinisher);
      return finisher;
    });
    RegisterMachineKind(mtMill, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      auto mill = NewMachine<SurfaceMill>(owner, mti, mtMill);
      SetKindFlags(*mill, mtMill);
      return mill;
    });
    // Each entry is an ID, a type and the name that the messages quote. The tests choose finishes
    // by ID, and ChoosingFinisher looks up the type from here.
    FinishingMethods = {{61, 5, "Powder Coat"}, {62, 1, "Nickel plate"}, {63, 11, "Anodize clear"},
                        {98, 9, "Bake after anodize"}};
    // Takes the present slots, replaces the validator's factory and puts them back, so the other
    // slots the base fixture may have filled stay as they are.
    TJobSlots slots = GetJobSlots();
    slots.Validator = [](CJob& job) -> std::unique_ptr<IJobValidator> { return std::make_unique<CJobValidator>(job); };
    SetJobSlots(std::move(slots));
    SetProgressWindowFactory(
        [this](int) -> std::unique_ptr<ProgressWindow> { return std::make_unique<RecordingProgress>(ProgressTexts); });
    materials_.SetText(MaterialGroupsSection() + "[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n" +
                       RawRow(1, 1, "Aluminium") + "\n");
    CreateMaterialTables(materials_);
    SetMessageDialogService(&Correcting);
    // Starts from empty services, so a test sees just the reports and windows it installs itself.
    // The former services are kept for the destructor to put back.
    previousServices_ = SetValidationServices({});
  }
  // The order is deliberate: the works go first, while the services and the material tables they
  // were using still exist. After that the hooks are put back, the tables are freed and changes to
  // the material file are dropped.
  ~ValidationTest() override {
    DestroyWorks();
    SetExpertJob(nullptr);
    SetValidationServices(std::move(previousServices_));
    FreeMaterialTables();
    materials_.DiscardChanges();
    SetProgressWindowFactory(nullptr);
  }

  // The works object with the experts' side installed, a punch line, the material and a
  // complete customer.
  void Start(std::vector<std::uint8_t> machines = {mtPunch}) {
    // The experts reach the job through this global side, so it is installed before any machine or
    // line is added. The destructor sets it back to null.
    SetExpertJob(Works().GetExpertSide());
    // Each machine code gets its own offset, which keeps the lines of different machines apart, so
    // that a test about something else does not trip over lines that meet.
    for (std::uint8_t code : machines) AddLine(Design(), 0, code, 20.0 * static_cast<double>(code));
    UseMachines(machines);
    Part().FRawMaterialCode = 1;
    // Sheet under film needs no advice on its surface.
    Part().GetRawMaterial()->MaskingFilm = 1;
    // The address is complete because a price validation begins with the ordering expert. One
    // missing piece would stop the validation there, and neither the job's nor the machines'
    // experts would be reached.
    TShippingAddress address;
    address.FirstName = "Ada";
    address.LastName = "Byron";
    address.Email = "ada@example.org";
    address.Phone = "555 0100";
    address.Address1 = "1 Main Street";
    address.City = "Springfield";
    address.State = "IL";
    address.ZipCode = "62701";
    address.Country = "U.S.A.";
    Job().SetShippingAddress(address);
    // The e-mail is held twice, in the shipping address and in the customer's info. A test that
    // changes it to another valid address changes both, as the five-character case does.
    Job().SetCustomerInfo(ciEmail, address.Email);
    TJobSettingsInfo& settings = Job().GetJobSettingsInfo();
    settings.CustomerSOSID = sosFriend;
    // Together with the next line this gives four words, "front panel" and "audio amplifier",
    // which is above the three that the ordering expert wants.
    Job().FFunctionOfPart = "front panel";
    Job().FPartUsedIn = "audio amplifier";
  }
  CJobValidator& Validator() { return *GetJobValidator(Job()); }
  // Counts over the whole test, not over the last validation. After a second unchanged validation
  // "Preparing..." is therefore still expected once.
  int Count(const AnsiString& text) {
    return static_cast<int>(std::count(ProgressTexts.begin(), ProgressTexts.end(), text));
  }

  PunchBehaviour Punch;
  std::vector<AnsiString> ProgressTexts;
  CorrectingDialogs Correcting;

private:
  price_test::TempFolder dir_;
  // Declared after the folder because its initializer asks the folder for a file name, and members
  // are initialised in the order of their declaration.
  TCryptIniFile materials_{dir_.File("materials.dat"), false, price_test::SampleKeys()};
  TValidationServices previousServices_;
};

TEST_F(ValidationTest, AValidJobPassesInEveryModeAndAnAnalysisSaysSo) {
  Start();
  // (A price validation also needs fabricators: see the combination analyzer's tests.)
  for (std::uint8_t mode : {memNormal, mem3DCanBeShown, memAnalyze}) {
    EXPECT_TRUE(Validator().Validate(mode, false)) << int(mode);
    EXPECT_THAT(Messages(Validator().GetErrors()), ElementsAre()) << int(mode);
  }
  // The job points at the validator's own list and not at a copy, so what the job shows as its
  // last errors changes with the next validation.
  EXPECT_EQ(Job().FLastErrors, &Validator().GetErrors());
  EXPECT_TRUE(Validator().Analyze());
  ASSERT_FALSE(Correcting.Messages.empty());
  EXPECT_EQ(Correcting.Messages.back().second, "Design OK - no problems are recognized.");
}

// Breaks the job at one expert after the other to prove the order: ordering, then job, then
// machines. The punch's run counter stays at 0 until the analysis, which shows that the price
// validation really stopped and did not merely hide the later errors.
TEST_F(ValidationTest, PriceStopsAtTheFirstFailingExpertAnalysisRunsThemAll) {
  Start();
  Punch.Message = "The punch cannot make it.";
  Punch.Class = ecWarning;
  // The ordering expert fails first: nothing after it runs.
  Job().FFunctionOfPart.clear();
  EXPECT_FALSE(Validator().Validate(memPrice, true));
  EXPECT_THAT(Messages(Validator().GetErrors()), ElementsAre(HasSubstr("function of part")));
  EXPECT_EQ(Punch.Runs, 0);
  // The job expert fails (no material): the machine experts do not run.
  Job().FFunctionOfPart = "front panel";
  Part().FRawMaterialCode = -1;
  EXPECT_FALSE(Validator().Validate(memPrice, false));
  EXPECT_THAT(Messages(Validator().GetErrors()), ElementsAre(HasSubstr("Material is not specified")));
  EXPECT_EQ(Punch.Runs, 0);
  // An analysis runs every expert and lists what each found.
  Job().FQuantity = 0;
  // Looks for any composite machine other than the punch. With a quantity of 0 such a machine
  // means that just the tool is ordered, which is what brings up the advice about ignored bend
  // lines in the list below.
  for (const TMachineTypeInfo& row : MachineTypeTable())
    if (row.IsComposite() && row.Code != mtPunch) {
      AddLine(Design(), 0, row.Code, 300.0);
      UseMachines({mtPunch, row.Code, mtBending});
      break;
    }
  // The analysis answers true here although an error is among its findings, so the list of
  // messages has to be checked and not the result alone.
  EXPECT_TRUE(Validator().Validate(memAnalyze, false));
  EXPECT_THAT(Messages(Validator().GetErrors()),
              ElementsAre("Error: Material is not specified.\nPlease choose Job | Material.",
                          "Bend lines will be ignored since you are ordering tooling only.", Punch.Message));
  EXPECT_EQ(Punch.Runs, 1);
}

// A plan warning neither fails the validation nor appears among its errors. It goes to a list of
// its own, which ClearPlanWarnings empties.
TEST_F(ValidationTest, PlanWarningsAreListedWithThePlansOnly) {
  Start();
  Punch.Class = ecPlanWarning;
  Punch.Message = "Blank sheets with no machining may not be cost effective.";
  EXPECT_TRUE(Validator().Validate(memNormal, false));
  EXPECT_EQ(Validator().GetErrors().GetCount(), 0);
  EXPECT_THAT(Messages(Validator().GetPlanWarnings()), ElementsAre(Punch.Message));
  Validator().ClearPlanWarnings();
  EXPECT_EQ(Validator().GetPlanWarnings().GetCount(), 0);
}

TEST_F(ValidationTest, AChangedDesignIsPreparedOnceAndItsCleaningLeavesItUnmodified) {
  Start();
  // Start has just drawn lines, which changes the design. The flag is cleared here so that the
  // later check can tell whether the preparation itself marks the design as modified.
  Design().SetUnmodified();
  EXPECT_TRUE(Validator().Validate(memNormal, false));
  EXPECT_EQ(Count("Preparing..."), 1);
  EXPECT_EQ(Count("Validating..."), 1);
  EXPECT_FALSE(Design().IsModified());
  EXPECT_FALSE(Part().IsValidationOutdated());
  // Unchanged: no preparation, and the checks answer from memory.
  EXPECT_TRUE(Validator().Validate(memNormal, false));
  EXPECT_EQ(Count("Preparing..."), 1);
  // The counter is still 1 after two validations, so the second one answered from the remembered
  // results. The outdated flag set below is what makes the check run again.
  EXPECT_EQ(Punch.Runs, 1);
  // An edit makes the design changed again.
  Part().SetValidationOutdated(true);
  EXPECT_TRUE(Validator().Validate(memNormal, false));
  EXPECT_EQ(Count("Preparing..."), 2);
  EXPECT_EQ(Punch.Runs, 2);
}

TEST_F(ValidationTest, ThePreparationClosesGapsOfGroupedOutlinesBelowTheBridge) {
  Start();
  // The limit lies between the second and the third gap: 0.49 is still closed and 0.7 is left
  // open. A change of the bridge's size shows up here first.
  struct Case {
    double gap;
    bool closed;
  } cases[] = {{0.3, true}, {0.49, true}, {0.7, false}};
  std::vector<CGroup*> outlines;
  for (const Case& c : cases) {
    // Gives y = 100, 200 and 300 for outlines 50 high, so they are 50 apart and the closing of one
    // gap cannot catch the line of a neighbour.
    const double y = 100.0 * double(outlines.size() + 1);
    CGroup* outline = Design().GetContainer(0)->AddRectangle(true, false, T2DPoint{0, y}, T2DPoint{100, y + 50});
    outline->SetLineMachineTool(mtPunch);
    // The bottom side stops short of the corner.
    auto* bottom = dynamic_cast<CStraight*>(outline->GetObj(0));
    ASSERT_NE(bottom, nullptr);
    // Shortening the side leaves its end short of the corner by the gap. UpdateCentre has to
    // follow, because the change was written straight into the field and the centre would
    // otherwise belong to the old length.
    bottom->DeltaX -= c.gap;
    bottom->UpdateCentre();
    outline->GetPolygon();
    // Guards the test itself: the outline has to be recognised as open before the validation, or
    // the closed result afterwards would prove nothing. GetPolygon is called just before the flag
    // is read.
    ASSERT_TRUE(outline->FictPolygon) << c.gap;
    outlines.push_back(outline);
  }
  Design().SetUnmodified();
  EXPECT_TRUE(Validator().Validate(memNormal, false));
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    // The polygon is asked for again, since the flag read next has to describe the outline as the
    // validation left it.
    outlines[i]->GetPolygon();
    EXPECT_EQ(!outlines[i]->FictPolygon, cases[i].closed) << cases[i].gap;
  }
  // The repair is the program's own: the design still needs no saving.
  EXPECT_FALSE(Design().IsModified());
}

// The first half repairs the design in the correction, so one correction and two runs are
// expected: a failing one and a passing one. The second half keeps the message, so the error comes
// back in each pass until the limit of passes ends the loop.
TEST_F(ValidationTest, ACorrectionRepeatsThePassAndOnlyThePassWithoutOneStoresTheState) {
  Start();
  Correcting.TakeCorrections = true;
  int corrections = 0;
  Punch.Message = "Lines below machine accuracy.";
  Punch.Correction = [&](TExpertError*) {
    ++corrections;
    Punch.Message.clear();  // the design is repaired
    Part().SetValidationOutdated(true);  // the repair edits the design
    return true;
  };
  EXPECT_TRUE(Validator().Validate(memNormal, false));
  EXPECT_EQ(corrections, 1);
  EXPECT_EQ(Punch.Runs, 2);
  EXPECT_EQ(Count("Preparing..."), 2);  // the corrected design is changed again
  EXPECT_FALSE(Part().IsValidationOutdated());

  // A correction that never repairs anything does not loop for ever; the state stays unstored.
  Part().SetValidationOutdated(true);
  Punch.Message = "Always wrong.";
  Punch.Correction = [&](TExpertError*) {
    ++corrections;
    Part().SetValidationOutdated(true);
    return true;
  };
  corrections = 0;
  EXPECT_FALSE(Validator().Validate(memNormal, false));
  // One correction is offered per pass, so the number of corrections equals the limit. The
  // validation then fails and the part stays outdated, which means nothing of this state is
  // remembered as valid.
  EXPECT_EQ(corrections, CJobValidator::kMaxPasses);
  EXPECT_TRUE(Part().IsValidationOutdated());
}

// A correction's window may change the job and still be turned down (a settings page left for
// another is applied, then the dialog is cancelled): the change marks the validation outdated,
// and the next validation checks the job again instead of repeating the remembered failure.
TEST_F(ValidationTest, AChangeMadeInACorrectionTurnedDownIsSeenByTheNextValidation) {
  Start();
  Correcting.TakeCorrections = true;
  Punch.Message = "Lines below machine accuracy.";
  Punch.Correction = [&](TExpertError*) {
    Punch.Message.clear();
    Part().SetValidationOutdated(true);
    return false;
  };
  // The correction clears the message but answers false, so the pass is not repeated: one run, and
  // the validation fails although the job is already repaired.
  EXPECT_FALSE(Validator().Validate(memNormal, false));
  EXPECT_EQ(Punch.Runs, 1);
  EXPECT_TRUE(Part().IsValidationOutdated()) << "the change outlives the validation that offered the correction";
  EXPECT_TRUE(Validator().Validate(memNormal, false)) << "the repaired job passes";
  EXPECT_EQ(Punch.Runs, 2);
  EXPECT_FALSE(Part().IsValidationOutdated());
  // Nothing changed since: the remembered result stands.
  EXPECT_TRUE(Validator().Validate(memNormal, false));
  EXPECT_EQ(Punch.Runs, 2);
}

// The exception comes from inside the correction, so it needs both a message to report and dialogs
// that take the offer. Analyze then fails, and the exception's text goes to the error report under
// a fixed subject.
TEST_F(ValidationTest, AnExceptionInsideAPassIsReportedAndStopsTheAnalysisSilently) {
  Start();
  std::vector<std::pair<AnsiString, AnsiString>> reports;
  TValidationServices services;
  services.SendErrorReport = [&](CJob&, const AnsiString& subject, const AnsiString& text) {
    reports.push_back({subject, text});
  };
  SetValidationServices(services);
  Punch.Message = "x";
  // The return type has to be written out because the body has no return statement, and a lambda
  // deduced as void would not fit a correction that returns bool.
  Punch.Correction = [](TExpertError*) -> bool { throw Exception("disk full"); };
  Correcting.TakeCorrections = true;
  EXPECT_FALSE(Validator().Analyze());
  EXPECT_THAT(reports, ElementsAre(std::make_pair(AnsiString("Validation error"), AnsiString("disk full"))));
  // The error counts as shown already, which keeps the analysis from putting up another message
  // about it.
  EXPECT_TRUE(Validator().GetErrors().HasShownError());
}

TEST_F(ValidationTest, TheLogEndsWithTheTotalTime) {
  Start();
  std::vector<AnsiString> shown;
  AnsiString caption;
  TValidationServices services;
  services.ShowLines = [&](const AnsiString& c, const std::vector<AnsiString>& lines) {
    caption = c;
    shown = lines;
  };
  SetValidationServices(services);
  Validator().ShowValidationLog(memPrice);
  EXPECT_EQ(caption, "Validation log");
  ASSERT_GE(shown.size(), 2u);
  // The pattern allows 0 to 9 seconds, so the test depends on the format and not on the exact time
  // the validation takes.
  EXPECT_TRUE(std::regex_match(shown.back(), std::regex("Total time: 00:00:0[0-9]"))) << shown.back();
  // The line before the total is blank. The size was asserted to be at least 2 above, so this
  // index cannot run below zero.
  EXPECT_EQ(shown[shown.size() - 2], "");
  EXPECT_EQ(Count("Preparing..."), 1);  // everything prepared afresh
  EXPECT_EQ(Punch.Runs, 1);
}

TEST_F(ValidationTest, TheOrderingFormCountsErrorsAsErrors) {
  Start();
  Punch.Message = "Refused.";
  CJobOrderingChecks checks(Works());
  // The punch's class is still the default ecError, so its one message is counted as an error and
  // not as a warning.
  const TJobMessageCounts refused = checks.GetMessageCounts();
  EXPECT_EQ(refused.Errors, 1);
  EXPECT_EQ(refused.Warnings, 0);
  Punch.Message.clear();
  Part().SetValidationOutdated(true);
  Punch.Class = ecWarning;
  // Drops the remembered results, so that the next call judges the changed customer data and not
  // an earlier answer.
  Validator().GetJobExpert()->ForgetCheckResults();
  AnsiString error;
  EXPECT_TRUE(checks.CheckFeedbackEmail(error));
  Job().SetCustomerInfo(ciEmail, "TEST.ORDER@tessaline.invalid");
  EXPECT_FALSE(checks.CheckFeedbackEmail(error));
  EXPECT_EQ(error, "Wrong email address for feedback.");  // no hint outside a validation
}

// ---------------------------------------------------------------- the ordering expert

TEST_F(ValidationTest, TheOrderingExpertChecksTheCustomersData) {
  // Each case starts from a valid customer and changes one thing. Expected is part of the message;
  // an empty text means that the ordering expert must pass.
  struct Case {
    const char* Name;
    std::function<void(CJob&, TShippingAddress&)> Change;
    const char* Expected;  // a part of the message; empty passes
  };
  const std::vector<Case> cases{
      {"four-character e-mail", [](CJob&, TShippingAddress& a) { a.Email = "a@b."; }, "E-mail address is invalid"},
      {"five-character e-mail", [](CJob& j, TShippingAddress& a) { a.Email = "a@b.c"; j.SetCustomerInfo(ciEmail, a.Email); }, ""},
      {"no state abroad", [](CJob&, TShippingAddress& a) { a.Country = "Canada"; a.State = " "; },
       "Error: Please enter your state or province using Job | Settings | Address."},
      {"no phone", [](CJob&, TShippingAddress& a) { a.Phone.clear(); }, "your phone number"},
      {"test last name", [](CJob&, TShippingAddress& a) { a.LastName = "TESTORDER"; },
       "Wrong last name for feedback. See Job | Settings | Address."},
      {"test city", [](CJob&, TShippingAddress& a) { a.City = "testorder city"; }, "Wrong city name for feedback."},
      {"search engine", [](CJob& j, TShippingAddress&) {
         // The source is typed in mixed case to show that the comparison ignores case, while the
         // message repeats the text just as it was typed. The next case uses the same source ID
         // with another text and passes.
         j.GetJobSettingsInfo().CustomerSOSID = 2;
         j.GetJobSettingsInfo().SourceOfSaleDetail = "gOOgle";
       }, "You have specified that you found us using gOOgle.\n"},
      {"other site", [](CJob& j, TShippingAddress&) {
         j.GetJobSettingsInfo().CustomerSOSID = 2;
         j.GetJobSettingsInfo().SourceOfSaleDetail = "a forum";
       }, ""},
      {"no source", [](CJob& j, TShippingAddress&) { j.GetJobSettingsInfo().CustomerSOSID = sosNotGiven; },
       "how you found us"},
      {"change without summary", [](CJob& j, TShippingAddress&) {
         // A changed order needs a summary of the changes. The order number is filled in, so its
         // absence cannot be the reason for the failure.
         j.GetJobSettingsInfo().OrderType = otChangeInProgress;
         j.GetJobSettingsInfo().OrderID = 7;
         j.GetJobSettingsInfo().MachineIDs = "";
         j.GetJobSettingsInfo().ChangesSummary.clear();
       }, "Summary of changes"},
      {"two words", [](CJob& j, TShippingAddress&) { j.FFunctionOfPart = "panel"; j.FPartUsedIn = "radio"; },
       "description of part in a few"},
      {"three words", [](CJob& j, TShippingAddress&) { j.FFunctionOfPart = "front panel"; j.FPartUsedIn = "radio"; }, ""},
  };
  Start();
  for (const Case& c : cases) {
    // The settings are reset as a whole, because the cases write to different fields and an order
    // type or source left over would spoil the next case.
    Job().GetJobSettingsInfo() = TJobSettingsInfo();
    Job().GetJobSettingsInfo().CustomerSOSID = sosFriend;
    Job().FFunctionOfPart = "front panel";
    Job().FPartUsedIn = "audio amplifier";
    // Starts from the address left by the previous case and sets back the fields that the cases
    // change. A new case that changes another field, such as the first name, has to restore it
    // here as well.
    TShippingAddress address = Job().GetShippingAddress();
    address.Email = "ada@example.org";
    address.LastName = "Byron";
    address.City = "Springfield";
    address.Country = "U.S.A.";
    address.State = "IL";
    address.Phone = "555 0100";
    Job().SetCustomerInfo(ciEmail, address.Email);
    // Change works on the local address and on the job. The address therefore reaches the job
    // afterwards, in the next statement; the other way round the case's changes to it would be
    // lost.
    c.Change(Job(), address);
    Job().SetShippingAddress(address);
    COrderingExpert& expert = Validator().OrderingExpert();
    // The expert is the validator's own and is used for all cases. Without forgetting, it could
    // answer from the results of the case before.
    expert.ForgetCheckResults();
    const bool ok = expert.RunInMode(memPrice);
    if (*c.Expected == '\0') {
      EXPECT_TRUE(ok) << c.Name << ": " << expert.GetExpertError()->FMessage;
    } else {
      EXPECT_FALSE(ok) << c.Name;
      EXPECT_THAT(expert.GetExpertError()->FMessage, HasSubstr(c.Expected)) << c.Name;
    }
  }
}

// Both texts are counted together: "knob" and "radio" make two words and fail, "knob" and "car
// radio" make three and pass. Quotes or an apostrophe before a word do not hide it, and a lone
// dash is no word.
TEST(PartDescription, NeedsThreeWords) {
  EXPECT_FALSE(HasPartDescriptionWords("knob", "radio"));
  EXPECT_TRUE(HasPartDescriptionWords("knob", "car radio"));
  EXPECT_TRUE(HasPartDescriptionWords("\"big\" knob", "'77 radio"));
  EXPECT_FALSE(HasPartDescriptionWords("knob", "  -"));
}

// ---------------------------------------------------------------- the job expert

TEST_F(ValidationTest, OnlyBendLinesAreRefusedInEveryModeButAnalysis) {
  // No other machine is used, so bend lines are all the design has. The job expert refuses it in
  // the three modes, and the machines have no say.
  Start({mtBending});
  for (std::uint8_t mode : {memNormal, memPrice, mem3DCanBeShown}) {
    EXPECT_FALSE(Validator().Validate(mode, false)) << int(mode);
    EXPECT_THAT(Messages(Validator().GetErrors()),
                ElementsAre(HasSubstr("Your design is incomplete because it includes only bend line(s).")))
        << int(mode);
  }
  // A comment line beside them changes nothing.
  AddLine(Design(), 0, mtComment, 50.0);
  UseMachines({mtBending, mtComment});
  EXPECT_FALSE(Validator().Validate(memNormal, false));
  EXPECT_THAT(Messages(Validator().GetErrors()), ElementsAre(HasSubstr("only bend line(s)")));
}

TEST_F(ValidationTest, TheLaserAndTheMillAreNotAllowedTogether) {
  Start({mtLaserCutter, mtMill});
  EXPECT_FALSE(Validator().Validate(memNormal, false));
  const AnsiString laser = Machine(mtLaserCutter).GetName();
  const AnsiString mill = Machine(mtMill).GetName();
  // ElementsAre asks for this one error and no other, with the laser named before the mill.
  EXPECT_THAT(Messages(Validator().GetErrors()),
              ElementsAre("Machines \"" + laser + "\" and \"" + mill + "\" are not allowed in one design."));
}

TEST_F(ValidationTest, AHiddenMachineBesideAnotherIsAPairThatCannotBeCombined) {
  // The router is not offered for new lines, but a design file may hold its lines beside the
  // punch's; no precedence rule relates the two.
  Start({mtPunch, mtRouterCNC});
  // The case rests on the router being hidden. Should it become visible in the table, this stops
  // the test and does not let it check something else.
  ASSERT_FALSE(Machine(mtRouterCNC).VisibleInUI);
  const AnsiString expected = "Error: \"" + Machine(mtRouterCNC).GetName() + "\" and \"" + Machine(mtPunch).GetName() +
                              "\" can't be used in one design.\nConsider removing one machine from your design";
  // The modes that check the sequence (Analyze's own pass only advises).
  for (std::uint8_t mode : {memNormal, memPrice, mem3DCanBeShown}) {
    EXPECT_FALSE(Validator().Validate(mode, false)) << int(mode);
    // Contains and not ElementsAre, because other errors may stand beside this one, and StartsWith
    // because the message goes on after the text given here.
    EXPECT_THAT(Messages(Validator().GetErrors()), Contains(StartsWith(expected))) << int(mode);
  }
}

TEST_F(ValidationTest, TappingOrDieCuttingCannotComeFirst) {
  Start();
  // An expert of the test's own, so that one check can be called directly without a whole
  // validation. With recording switched off the error stays in the expert, where the test reads
  // it, and the validator's lists are left alone.
  CJobExpert expert(Job());
  expert.FDoNotRecordErrors = true;
  for (std::uint8_t code : {mtTap, mtVacMoldDieCut}) {
    // The order of the list is the order of the machines, so the code under test comes first here
    // and second in the passing case at the end.
    UseMachines({code, mtPunch});
    expert.ResetError();
    EXPECT_FALSE(expert.CheckFirstMachine()) << int(code);
    EXPECT_THAT(expert.GetExpertError()->FMessage,
                HasSubstr("Error: " + Machine(code).GetName() + " can't be first in the machine order."))
        << int(code);
  }
  UseMachines({mtPunch, mtTap});
  expert.ResetError();
  EXPECT_TRUE(expert.CheckFirstMachine());
}

TEST_F(ValidationTest, MachineIDsMustNameTheJobsRecords) {
  const int laser = FindMachineType(mtLaserCutter)->MTI;
  const int waterJet = FindMachineType(mtWaterJet)->MTI;
  // Two fabricators: 101 has laser 12 and water jet 14, 102 has laser 21. The part uses the laser,
  // so 12 and 21 are the IDs that can be named, 14 belongs to an unused machine and 99 to none.
  LoadFabricators(fab_test::PriceText()
                      .Fabricator(101, 3)
                      .Fabricator(102, 4)
                      .Machine(12, laser, 101)
                      .Machine(14, waterJet, 101)
                      .Machine(21, laser, 102));
  Start({mtLaserCutter});
  struct Case {
    const char* IDs;
    bool Ok;
  };
  // 14 is a water jet of an active fabricator, which the part does not use.
  for (const Case& c : {Case{"", false}, Case{"12,,21", false}, Case{" 12 , 21 ", true}, Case{"12,99", false},
                        Case{"12,14", false}, Case{"12,", false}}) {
    TJobSettingsInfo& settings = Job().GetJobSettingsInfo();
    settings.OrderType = otPrototype;
    // Blanks around an ID are allowed, as " 12 , 21 " shows. An empty list, an empty place between
    // two commas or after the last one, and one wrong ID beside a right one are refused.
    settings.MachineIDs = c.IDs;
    CJobExpert expert(Job());
    expert.FDoNotRecordErrors = true;
    EXPECT_EQ(expert.CheckOrderOptions(), c.Ok) << c.IDs;
    if (!c.Ok) {
      EXPECT_THAT(expert.GetExpertError()->FMessage, HasSubstr("Please specify relevant Machine IDs")) << c.IDs;
    }
  }
  TJobSettingsInfo& settings = Job().GetJobSettingsInfo();
  // A cancellation asks for the original order instead of machine IDs, and an order number of 0
  // counts as not given.
  settings.OrderType = otCancelInProgress;
  settings.OrderID = 0;
  CJobExpert expert(Job());
  expert.FDoNotRecordErrors = true;
  EXPECT_FALSE(expert.CheckOrderOptions());
  EXPECT_THAT(expert.GetExpertError()->FMessage, HasSubstr("Please specify original order #"));
}

TEST_F(ValidationTest, OnlyTheBackViewIsExaminedForMachinesOfTheTopView) {
  Start();
  CJobExpert expert(Job());
  expert.FDoNotRecordErrors = true;
  // Lines in the views 1 to 4 are accepted; the same line in view 5 fails the check. The error
  // then carries that view and that one line, so that the program can show it.
  for (int view = 1; view <= 4; ++view) AddLine(Design(), view, mtPunch);
  EXPECT_TRUE(expert.CheckBackViewMachines());
  CStraight* back = AddLine(Design(), 5, mtPunch);
  EXPECT_FALSE(expert.CheckBackViewMachines());
  EXPECT_EQ(expert.GetExpertError()->FView, 5);
  EXPECT_EQ(expert.GetExpertError()->GetErrorPrimsCount(), 1);
  EXPECT_EQ(expert.GetExpertError()->GetErrorPrim(0), back);
  // The same drawing passes once the machine is allowed in all views, so it is the machine's
  // setting and not the line that decides.
  Machine<CFabricationMachine>(mtPunch).FAllowedInAllViews = true;
  EXPECT_TRUE(expert.CheckBackViewMachines());
}

TEST_F(ValidationTest, TheChosenFinishesAreCheckedTogether) {
  struct Case {
    // The chosen IDs refer to the fixture's list: 61 powder coat, 62 nickel, 63 anodizing, 98
    // baking. Powder coat is refused with nickel but not with anodizing.
    std::vector<std::int32_t> Chosen;
    bool Tapping;
    bool (CJobExpert::*Check)();
    const char* Expected;  // empty passes
  };
  const std::vector<Case> cases{
      {{61, 62}, false, &CJobExpert::CheckPowderCoatWithOtherCoatings,
       "Finishing: You have specified to powder coat your design in conjunction with Nickel plate. Consider "
       "removing one of the finishing methods using Job | Settings | Finishing."},
      {{61, 63}, false, &CJobExpert::CheckPowderCoatWithOtherCoatings, ""},
      {{61}, true, &CJobExpert::CheckTappedHolesAndPowderCoat, "Your design includes tapped holes and powder coating."},
      {{61}, false, &CJobExpert::CheckTappedHolesAndPowderCoat, ""},
      {{63}, false, &CJobExpert::CheckAnodizeWithoutBaking, "You have specified anodizing for your part."},
      {{63, 98}, false, &CJobExpert::CheckAnodizeWithoutBaking, ""},
      {{98}, false, &CJobExpert::CheckBakingWithoutAnodize, "didn't choose any anodizing"},
      {{98, 63}, false, &CJobExpert::CheckBakingWithoutAnodize, ""},
  };
  Start();
  CJobExpert expert(Job());
  expert.FDoNotRecordErrors = true;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Machine<ChoosingFinisher>(mtFinisher).Chosen = c.Chosen;
    std::vector<std::uint8_t> machines{mtPunch, mtFinisher};
    if (c.Tapping) machines.push_back(mtTap);
    UseMachines(machines);
    expert.ResetError();
    // The check is stored as a pointer to member, so the parentheses around the dereference are
    // needed before the call.
    const bool ok = (expert.*c.Check)();
    EXPECT_EQ(ok, *c.Expected == '\0') << i;
    EXPECT_THAT(expert.GetExpertError()->FMessage, HasSubstr(c.Expected)) << i;
  }
}

TEST_F(ValidationTest, TheAnalysisAdviceOnHolesEdgesAndFinishesRunsInItsOrder) {
  Start();
  CJobExpert expert(Job());
  expert.RegisterAllChecks();
  // The checks as the expert registered them. The position in this list is the order in which they
  // run, so the test can examine the order without provoking any of the errors.
  std::vector<TExpertCheckMethod> registered;
  for (int i = 0; i < expert.GetChecksCount(); ++i) registered.push_back(expert.GetCheck(i)->FMethod);
  std::vector<std::ptrdiff_t> positions;
  // Tapped holes, holes, holes too close, sawed edges, powder coat with other coatings, anodize
  // without baking, buff polish without brushing.
  for (bool (CJobExpert::*check)() :
       {&CJobExpert::CheckTappedHolesAndPowderCoat, &CJobExpert::CheckHolesAndPowderCoat,
        &CJobExpert::CheckHolesTooClose, &CJobExpert::CheckSawedEdges, &CJobExpert::CheckPowderCoatWithOtherCoatings,
        &CJobExpert::CheckAnodizeWithoutBaking, &CJobExpert::CheckBuffPolishWithoutBrushing}) {
    // Finds a check by comparing a method built from the same object and the same member function.
    // With another expert's address it would not be found.
    auto found = std::find(registered.begin(), registered.end(), CheckMethod(&expert, check));
    ASSERT_NE(found, registered.end());
    positions.push_back(found - registered.begin());
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // Looks for two neighbours that are not exactly one apart. Finding none means the seven checks
  // stand directly behind each other, so a check registered between them breaks this test.
  EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end(),
                               [](std::ptrdiff_t a, std::ptrdiff_t b) { return b != a + 1; }),
            positions.end());
}

TEST_F(ValidationTest, PackingDecorationAndAMissingMaterialAreAdvisedInAnAnalysis) {
  Start();
  CJobExpert expert(Job());
  expert.FDoNotRecordErrors = true;
  // Runs one check and returns its message, empty when it passes. The error is reset first, or the
  // text of the check before would be taken for an answer.
  auto run = [&](bool (CJobExpert::*check)()) {
    expert.ResetError();
    (expert.*check)();
    return expert.GetExpertError()->FMessage;
  };
  UseMachines({mtPunch, mtFinisher});
  Job().FPackingType = kWrapStacks;
  EXPECT_EQ(run(&CJobExpert::CheckPacking), "");
  // Anodizing is chosen first, yet the advice must name the powder coat: the message is about the
  // decorative finish and not about the first one in the list.
  Machine<ChoosingFinisher>(mtFinisher).Chosen = {63, 61};
  EXPECT_THAT(run(&CJobExpert::CheckPacking), HasSubstr("Since you specified decorative finishing (Powder Coat)"));
  // Once the job itself is marked decorative, that reason is given in place of the finish,
  // although the powder coat is still chosen.
  Job().AddDecorativeItem(6);
  EXPECT_THAT(run(&CJobExpert::CheckPacking), HasSubstr("Since you specified this is a \"decorative\" job"));
  Job().FPackingType = kWrapEachPart;
  EXPECT_EQ(run(&CJobExpert::CheckPacking), "");
  // Avoiding scratches on a sheet part asks for brushing.
  EXPECT_THAT(run(&CJobExpert::CheckDecorativeBrushing), HasSubstr("it is recommended to add brushing"));
  FinishingMethods.push_back({65, 6, "Brush surface"});
  Machine<ChoosingFinisher>(mtFinisher).Methods = FinishingMethods;
  Machine<ChoosingFinisher>(mtFinisher).Chosen = {65};
  EXPECT_EQ(run(&CJobExpert::CheckDecorativeBrushing), "");
  // Without a material the analysis says so instead of stopping the program.
  Part().FRawMaterialCode = -1;
  EXPECT_EQ(run(&CJobExpert::CheckClearPlasticWithoutFilm), "Error: Material is not specified.\nPlease choose Job | Material.");
  Part().FRawMaterialCode = 1;
  EXPECT_EQ(run(&CJobExpert::CheckClearPlasticWithoutFilm), "");  // aluminium
}

// Whether shapely finds the outlines of the two circles (cx, cy, r) crossing each other.
bool ShapelyCirclesCross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  // Shapely serves as an independent judge. The circles are polygons of 256 segments per quarter,
  // which is ample for the cases here, where the circles clearly cross or clearly do not. The
  // format %.17g passes a double on without loss.
  char command[512];
  std::snprintf(command, sizeof command,
                "/usr/bin/python3 -c \"from shapely.geometry import Point; "
                "a = Point(%.17g, %.17g).buffer(%.17g, 256).exterior; b = Point(%.17g, %.17g).buffer(%.17g, 256).exterior; "
                "print(int(a.crosses(b)))\"",
                a[0], a[1], a[2], b[0], b[1], b[2]);
  FILE* pipe = ::popen(command, "r");
  if (pipe == nullptr) throw Exception("python3 did not start");
  char answer[8] = {};
  const bool read = std::fgets(answer, sizeof answer, pipe) != nullptr;
  ::pclose(pipe);
  // No line on the pipe means that Python or shapely failed. That must throw, because an answer of
  // "not crossing" would let a case pass without having been judged.
  if (!read) throw Exception("shapely gave no answer");
  return answer[0] == '1';
}

TEST_F(ValidationTest, CrossingLinesOfDifferentMachinesAreReportedAtTheirCrossing) {
  struct Case {
    const char* Name;
    std::uint8_t FirstType, SecondType;
    std::array<double, 3> First, Second;
    bool Reported;
  };
  // Two circles of radius 10 cross at a distance of 15 and are 0.5 apart at 20.5. A circle of
  // radius 3 centred 2 from the middle lies wholly inside. Comment lines and lines of one machine
  // may cross, whatever the geometry says.
  const std::vector<Case> cases{
      {"punch and water jet crossing", mtPunch, mtWaterJet, {0, 0, 10}, {15, 0, 10}, true},
      {"two punch lines crossing", mtPunch, mtPunch, {0, 0, 10}, {15, 0, 10}, false},
      {"a hole inside", mtPunch, mtWaterJet, {0, 0, 10}, {2, 0, 3}, false},
      {"a comment crossing", mtComment, mtPunch, {0, 0, 10}, {15, 0, 10}, false},
      {"apart", mtPunch, mtWaterJet, {0, 0, 10}, {20.5, 0, 10}, false},
  };
  Start();
  for (const Case& c : cases) {
    CDrawingContainer* top = Design().GetContainer(0);
    top->ClearAll();
    CCircle* first = top->AddCircle(c.First[0], c.First[1], c.First[2]);
    first->SetLineMachineTool(c.FirstType);
    CCircle* second = top->AddCircle(c.Second[0], c.Second[1], c.Second[2]);
    second->SetLineMachineTool(c.SecondType);
    // Drops the drawings derived from the case before, so that Prepare builds them from the
    // circles just drawn.
    Part().FreeManufacturingDrawings();
    // Shapely knows geometry but no machines, so it is asked just where crossing alone decides the
    // outcome.
    if (c.FirstType != c.SecondType && c.FirstType != mtComment) {
      EXPECT_EQ(ShapelyCirclesCross(c.First, c.Second), c.Reported) << c.Name;
    }
    CJobExpert expert(Job());
    expert.FDoNotRecordErrors = true;
    expert.Prepare();
    expert.ResetError();
    EXPECT_EQ(expert.CheckCrossingLines(), !c.Reported) << c.Name;
    if (!c.Reported) continue;
    const TExpertError& error = *expert.GetExpertError();
    EXPECT_EQ(error.FMessage,
              "Error: Selected lines intersect. If the problem is not visible, zoom in for a close view.\nPlease "
              "revise the design.");
    EXPECT_EQ(error.FView, 0);
    // The circles meet at two points, at x = 7.5 and y = 6.61 above and below the axis, but one
    // point is reported. The distances below hold for either of them: the point lies on both
    // circles.
    ASSERT_EQ(error.GetErrorPointsCount(), 1);
    const T2DPoint at = error.GetErrorPoint(0);
    EXPECT_NEAR(std::hypot(at.x - c.First[0], at.y - c.First[1]), c.First[2], 1e-6) << c.Name;
    EXPECT_NEAR(std::hypot(at.x - c.Second[0], at.y - c.Second[1]), c.Second[2], 1e-6) << c.Name;
    EXPECT_EQ(error.GetErrorPrimsCount(), 2) << c.Name;
  }
}

TEST_F(ValidationTest, OneOutlineCarriesOneMachine) {
  Start();
  CDrawingContainer* side = Design().GetContainer(2);
  CGroup* outline = side->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{10, 5});
  // The tool is set on the items of the group one by one, which is what makes it possible to give
  // one side another machine further down.
  for (int i = 0; i < outline->GetItemsCount(); ++i) outline->GetItem(i)->SetLineMachineTool(mtPunch);
  Part().FreeManufacturingDrawings();
  CJobExpert expert(Job());
  expert.FDoNotRecordErrors = true;
  expert.Prepare();
  EXPECT_TRUE(expert.CheckOneMachinePerLine());
  outline->GetItem(2)->SetLineMachineTool(mtWaterJet);
  Part().FreeManufacturingDrawings();
  // The expert works on drawings derived from the design. After the change they are freed and
  // prepared anew, or the check would still see the outline of a single machine.
  expert.Prepare();
  expert.ResetError();
  EXPECT_FALSE(expert.CheckOneMachinePerLine());
  EXPECT_EQ(expert.GetExpertError()->FMessage,
            "Error: Multiple machines applied to one line is not permitted.\nPlease revise the design.");
  EXPECT_EQ(expert.GetExpertError()->FView, 2);
  EXPECT_EQ(expert.GetExpertError()->GetErrorPrimsCount(), 1);
}

TEST_F(ValidationTest, OpenLinesOfDifferentMachinesMayNotMeet) {
  struct Line {
    double X0, Y0, X1, Y1;
    std::uint8_t Machine;
  };
  struct Case {
    const char* Name;
    std::vector<Line> Lines;
    bool Reported;
  };
  // The two "hair" cases bracket the tolerance: ends off by 0.00005 in x and y count as the same
  // point, ends off by 0.0005 do not. In the first the punch line goes on at the corner and the
  // meeting is allowed; in the second it stops there and is reported.
  const std::vector<Case> cases{
      {"end to end", {{0, 0, 10, 0, mtPunch}, {10, 0, 10, 10, mtLaserCutter}}, true},
      {"end to end, the other way round", {{10, 10, 10, 0, mtLaserCutter}, {10, 0, 0, 0, mtPunch}}, true},
      // Lines crossing in their middles are the crossing check's business.
      {"crossing", {{0, 0, 10, 0, mtPunch}, {5, -5, 5, 5, mtLaserCutter}}, false},
      {"apart", {{0, 0, 10, 0, mtPunch}, {20, 0, 20, 10, mtLaserCutter}}, false},
      {"the same machine", {{0, 0, 10, 0, mtPunch}, {10, 0, 10, 10, mtPunch}}, false},
      // The punch line goes on at the meeting point: its outline may still close.
      {"continued at the point", {{0, 0, 10, 0, mtPunch}, {10, 0, 20, 0, mtPunch}, {10, 0, 10, 10, mtLaserCutter}},
       false},
      // Ends within the tolerance count as one point, also where they lie on either side of a
      // round coordinate.
      {"continued a hair away", {{0, 0, 10, 0, mtPunch}, {9.99995, 0.00005, 9.99995, -10, mtPunch},
                                 {10, 0, 10, 10, mtLaserCutter}},
       false},
      {"continued too far away", {{0, 0, 10, 0, mtPunch}, {9.9995, 0.0005, 9.9995, -10, mtPunch},
                                  {10, 0, 10, 10, mtLaserCutter}},
       true},
      // Many lines of one machine beside the pair that meets.
      {"among others", {{0, 20, 10, 20, mtPunch}, {0, 40, 10, 40, mtPunch}, {0, 0, 10, 0, mtPunch},
                        {0, 60, 10, 60, mtLaserCutter}, {10, 0, 10, 10, mtLaserCutter}},
       true},
  };
  // Starts without lines, since each case draws its own, and names the two machines separately.
  Start({});
  UseMachines({mtPunch, mtLaserCutter});
  CJobExpert expert(Job());
  expert.FDoNotRecordErrors = true;
  for (const Case& c : cases) {
    Design().Clear();
    for (const Line& l : c.Lines)
      Design().GetContainer(0)->AddStraight(l.X0, l.Y0, l.X1, l.Y1)->SetLineMachineTool(l.Machine);
    Part().FreeManufacturingDrawings();
    expert.Prepare();
    expert.ResetError();
    EXPECT_EQ(expert.CheckOneMachinePerLine(), !c.Reported) << c.Name;
    if (c.Reported) {
      EXPECT_EQ(expert.GetExpertError()->FMessage,
                "Error: Selected lines have different machine settings and cannot be used to define a single "
                "region.\nPlease change machine for one of the lines using Line | Machine or delete it.")
          << c.Name;
      // Just the two lines that meet are marked, also in the case with five lines.
      EXPECT_EQ(expert.GetExpertError()->GetErrorPrimsCount(), 2) << c.Name;
    }
  }
}

TEST_F(ValidationTest, ABlankSheetIsAPlanWarning) {
  Start({});
  CDrawingContainer* top = Design().GetContainer(0);
  CGroup* plate = top->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 50});
  for (int i = 0; i < plate->GetItemsCount(); ++i) plate->GetItem(i)->SetLineMachineTool(mtPunch);
  UseMachines({mtPunch});
  // Makes a new expert for every call, so that nothing remembered from the plate without a hole
  // can answer for the plate with one. The result of the check is its message.
  auto check = [&] {
    Part().FreeManufacturingDrawings();
    CJobExpert expert(Job());
    expert.FDoNotRecordErrors = true;
    expert.Prepare();
    expert.CheckBlankSheet();
    return expert.GetExpertError()->FMessage;
  };
  EXPECT_EQ(check(), "Blank sheets with no machining may not be cost effective.");
  top->AddCircle(50, 25, 5)->SetLineMachineTool(mtPunch);
  EXPECT_EQ(check(), "");
}

TEST_F(ValidationTest, APricedDesignAndFinishedToolingAreRefused) {
  Start();
  CJobExpert expert(Job());
  expert.FDoNotRecordErrors = true;
  // A job may be validated while its price calculation is allowed. Switching that off, as for a
  // design priced already, is what makes the check fail.
  EXPECT_TRUE(expert.CheckDesignNotPriced());
  Job().FPriceCalculationAllowed = false;
  EXPECT_FALSE(expert.CheckDesignNotPriced());
  EXPECT_EQ(expert.GetExpertError()->FMessage, "Error: This design is already priced for fabrication.");

  // Starts as mtUndefined and takes the last composite machine of the table that is not the punch.
  // The assertion below stops the test should the table have none.
  std::uint8_t composite = mtUndefined;
  for (const TMachineTypeInfo& row : MachineTypeTable())
    if (row.IsComposite() && row.Code != mtPunch) composite = row.Code;
  ASSERT_NE(composite, mtUndefined);
  struct Case {
    std::int32_t Quantity;
    bool Finisher;
    bool Ok;
  };
  // Only the tool is made when no part is ordered; finishing it is refused.
  for (const Case& c : {Case{0, true, false}, Case{1, true, true}, Case{0, false, true}}) {
    // With a composite machine a quantity of 0 means that the tool alone is made. Finishing is
    // refused just then: a quantity of 1, or no finisher, passes.
    Job().FQuantity = c.Quantity;
    UseMachines(c.Finisher ? std::vector<std::uint8_t>{composite, mtFinisher} : std::vector<std::uint8_t>{composite});
    expert.ResetError();
    EXPECT_EQ(expert.CheckToolingFinishing(), c.Ok) << c.Quantity << c.Finisher;
    EXPECT_EQ(expert.GetExpertError()->FMessage,
              c.Ok ? "" : "Error: Finishing of tooling is not permitted.\nPlease remove finishing machine using Job | "
                          "Settings | Finishing.");
  }
}

TEST_F(ValidationTest, FinishesTheFinisherForbidsTogetherAreNamedInTheirOrder) {
  Start();
  UseMachines({mtPunch, mtFinisher});
  // The pair is given once, as nickel before anodizing. The message still follows the order of the
  // choice, so choosing {63, 61, 62} names the anodizing first.
  Machine<ChoosingFinisher>(mtFinisher).Forbidden = {{62, 63}};
  CJobExpert expert(Job());
  expert.FDoNotRecordErrors = true;
  struct Case {
    std::vector<std::int32_t> Chosen;
    const char* Expected;
  };
  for (const Case& c : {Case{{61, 62}, ""}, Case{{61, 62, 63}, "Error: Using \"Nickel plate\" in conjunction with "
                                                               "\"Anodize clear\" is not allowed.\nPlease remove one "
                                                               "of the finishing methods using Job | Settings | "
                                                               "Finishing."},
                        Case{{63, 61, 62}, "Error: Using \"Anodize clear\" in conjunction with \"Nickel plate\""}}) {
    Machine<ChoosingFinisher>(mtFinisher).Chosen = c.Chosen;
    expert.ResetError();
    EXPECT_EQ(expert.CheckFinishingCombinations(), *c.Expected == '\0') << c.Chosen.size();
    EXPECT_THAT(expert.GetExpertError()->FMessage, HasSubstr(c.Expected)) << c.Chosen.size();
  }
  // Outside an analysis the forbidden pair stops the job.
  Machine<ChoosingFinisher>(mtFinisher).Chosen = {61, 62};
  // Powder coat with nickel is no forbidden pair, so the normal validation passes. This comes
  // first to show that the later failure is due to the third finish.
  EXPECT_TRUE(Validator().Validate(memNormal, false));
  ASSERT_TRUE(Part().UsesMachineType(mtFinisher));
  Machine<ChoosingFinisher>(mtFinisher).Chosen = {61, 62, 63};
  Part().SetValidationOutdated(true);  // as choosing a finish does
  EXPECT_FALSE(Validator().Validate(memNormal, false));
  EXPECT_THAT(Messages(Validator().GetErrors()), ElementsAre(HasSubstr("\"Nickel plate\" in conjunction")));
}

TEST_F(ValidationTest, TheSurfacesOfMilledAndSheetPartsAreAdvisedOn) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Machines;
    std::vector<std::int32_t> Chosen;
    bool (CJobExpert::*Check)();
    const char* Expected;  // empty passes
    // The mill's settings.
    bool AllSurfaces = false, Turned = false, PreCut = false;
    double Finish = 3.2;
    // The material's.
    std::uint8_t Class = 1, Film = 0, PreCutMachined = 0;
    const char* Material = "Aluminium";
  };
  const char* sawed = "After machining, the selected material will have a different quality of machined and not "
                      "machined surfaces.";
  const char* buff = "Since you have selected the Buff polish finish, it is recommended to first apply (in Job | "
                     "Settings | Finishing) Brush surface or Grinding flat surface to remove deep scratches.";
  const char* buffMill = "to remove deep scratches or choose Surface finish of 32 microinches or better";
  const char* marks = "Parts may have significant marks and scratches since no processing of the raw material "
                      "surface has been selected.";
  const char* clear = "The material surface will not remain clear after machining.\nConsider adding Buff polish";
  // Builds the cases about sawed edges, which differ in the machines and in two settings; the
  // other fields keep their defaults. The advice is expected when pre-cut stock meets a mill that
  // leaves the pre-cut surfaces alone.
  auto sawedCase = [](const char* name, std::vector<std::uint8_t> machines, bool preCut, std::uint8_t machined,
                      const char* expected) {
    Case c{name, std::move(machines), {}, &CJobExpert::CheckSawedEdges, expected};
    c.PreCut = preCut;
    c.PreCutMachined = machined;
    return c;
  };
  // Builds the cases with a mill and a finisher. Naming the values here keeps the long lists below
  // to the settings that differ.
  auto millCase = [](const char* name, std::vector<std::int32_t> chosen, bool (CJobExpert::*check)(), double finish,
                     bool all, bool turned, std::uint8_t materialClass, const char* material, const char* expected) {
    Case c{name, {mtMill, mtFinisher}, std::move(chosen), check, expected};
    c.Finish = finish;
    c.AllSurfaces = all;
    c.Turned = turned;
    c.Class = materialClass;
    c.Material = material;
    return c;
  };
  const std::vector<Case> cases{
      sawedCase("pre-cut stock, edges left", {mtMill}, false, 1, sawed),
      sawedCase("pre-cut stock, edges machined", {mtMill}, true, 1, ""),
      sawedCase("stock cut by the mill", {mtMill}, false, 0, ""),
      sawedCase("no mill", {mtPunch}, false, 1, ""),
      {"buff polish alone", {mtPunch, mtFinisher}, {92}, &CJobExpert::CheckBuffPolishWithoutBrushing, buff},
      {"buff polish after brushing", {mtPunch, mtFinisher}, {92, 65}, &CJobExpert::CheckBuffPolishWithoutBrushing, ""},
      {"buff polish after grinding", {mtPunch, mtFinisher}, {66, 92}, &CJobExpert::CheckBuffPolishWithoutBrushing, ""},
      millCase("buff polish on a coarse mill finish", {92}, &CJobExpert::CheckBuffPolishWithoutBrushing, 1.6, false,
               false, 1, "Aluminium", buffMill),
      // 32 microinches is the grade 0.8 micron: as fine as asked.
      millCase("buff polish on a 32 microinch finish", {92}, &CJobExpert::CheckBuffPolishWithoutBrushing, 0.8, false,
               false, 1, "Aluminium", ""),
      {"punched bare sheet", {mtPunch}, {}, &CJobExpert::CheckSurfaceMarks, marks},
      {"lasered bare sheet", {mtLaserCutter}, {}, &CJobExpert::CheckSurfaceMarks, marks},
      {"brushed sheet", {mtPunch, mtFinisher}, {65}, &CJobExpert::CheckSurfaceMarks, ""},
      millCase("milled from stock, raw faces kept", {61}, &CJobExpert::CheckSurfaceMarks, 3.2, false, false, 1,
               "Aluminium", marks),
      millCase("milled on every face", {61}, &CJobExpert::CheckSurfaceMarks, 3.2, true, false, 1, "Aluminium", ""),
      millCase("turned", {61}, &CJobExpert::CheckSurfaceMarks, 3.2, false, true, 1, "Aluminium", ""),
      millCase("clear plastic milled on every face", {61}, &CJobExpert::CheckSurfaceMarks, 3.2, true, false, 2,
               "Acrylic Clear", clear),
      millCase("clear plastic with raw faces", {61}, &CJobExpert::CheckSurfaceMarks, 3.2, false, false, 2,
               "Acrylic Clear", ""),
      millCase("clear plastic polished", {92}, &CJobExpert::CheckSurfaceMarks, 3.2, true, false, 2, "Acrylic Clear",
               ""),
  };
  FinishingMethods.insert(FinishingMethods.end(),
                          {{65, 6, "Brush surface"}, {66, 6, "Grinding flat surface"}, {92, 6, "Buff polish"}});
  Start();
  Machine<ChoosingFinisher>(mtFinisher).Methods = FinishingMethods;
  CJobExpert expert(Job());
  expert.FDoNotRecordErrors = true;
  for (const Case& c : cases) {
    UseMachines(c.Machines);
    Machine<ChoosingFinisher>(mtFinisher).Chosen = c.Chosen;
    auto& mill = Machine<SurfaceMill>(mtMill);
    mill.AllSurfaces = c.AllSurfaces;
    mill.Turned = c.Turned;
    mill.PreCut = c.PreCut;
    mill.FinishMicrons = c.Finish;
    // This is the part's own material, changed in place. The fields are written for every case, so
    // nothing is carried over from the one before.
    TRawMaterial& material = *Part().GetRawMaterial();
    material.Class = c.Class;
    material.Name = c.Material;
    // Film is 0 in all cases and replaces the film that Start puts on the sheet. With film the
    // advice about marks would not be given, and the bare sheets could not be tested.
    material.MaskingFilm = c.Film;
    material.PreCutSurfacesMachined = c.PreCutMachined;
    expert.ResetError();
    EXPECT_EQ((expert.*c.Check)(), *c.Expected == '\0') << c.Name;
    EXPECT_THAT(expert.GetExpertError()->FMessage, HasSubstr(c.Expected)) << c.Name;
    // HasSubstr with an empty text matches any message, so a passing case needs this separate look
    // to prove that nothing was reported.
    if (*c.Expected == '\0') {
      EXPECT_EQ(expert.GetExpertError()->FMessage, "") << c.Name;
    }
  }
}

TEST_F(ValidationTest, HolesInAPowderCoatedPartAreAdvisedToGrow) {
  struct Case {
    const char* Name;
    int View;
    double X;                 // the hole's centre; the plate spans 0..100
    double Height;            // of the hole
    bool NoFaceChanges;
    std::vector<std::int32_t> Chosen;
    bool Reported;
  };
  const std::vector<Case> cases{
      {"a hole through a powder-coated plate", 0, 50.0, 0.0, true, {61}, true},
      {"no powder coat", 0, 50.0, 0.0, true, {62}, false},
      {"a boss with a height of its own", 0, 50.0, 3.0, true, {61}, false},
      {"a circle outside the plate", 0, 150.0, 0.0, true, {61}, false},
      {"a hole in a side view of a machine that keeps its faces", 1, 50.0, 0.0, true, {61}, false},
      {"a hole in a side view of a machine that changes faces", 1, 50.0, 0.0, false, {61}, true},
  };
  for (const Case& c : cases) {
    // The works and the design are built anew for every case, because the machine's FNoFaceChanges
    // and the plates of one case must not reach the next.
    DestroyWorks();
    Design().Clear();
    Start({});
    UseMachines({mtPunch, mtFinisher});
    Machine<ChoosingFinisher>(mtFinisher).Chosen = c.Chosen;
    Machine<CFabricationMachine>(mtPunch).FNoFaceChanges = c.NoFaceChanges;
    for (int view : {0, c.View}) {
      CGroup* plate = Design().GetContainer(view)->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 50});
      plate->SetLineMachineTool(mtPunch);
    }
    CDrawingPrim* hole = Design().GetContainer(c.View)->AddCircle(c.X, 25, 5);
    hole->SetLineMachineTool(mtPunch);
    // A height of 0 makes the circle a hole through the plate; 3.0 gives it a height of its own,
    // so it is a boss and needs no allowance for the coating.
    hole->SetHeight(1, c.Height);
    Part().FreeManufacturingDrawings();
    CJobExpert expert(Job());
    expert.FDoNotRecordErrors = true;
    expert.Prepare();
    EXPECT_EQ(expert.CheckHolesAndPowderCoat(), !c.Reported) << c.Name;
    // The allowance is 0.127 mm, which is 0.005 inch. It is formatted in the same way as in the
    // message, so the test holds whatever the display units are.
    EXPECT_EQ(expert.GetExpertError()->FMessage,
              c.Reported ? "Your design includes hole(s) and powder coating. It is recommended to increase diameters "
                           "of holes by " + FormatLengthInDisplayUnitsDefault(0.127) + "."
                         : AnsiString())
        << c.Name;
  }
}

TEST_F(ValidationTest, ADecorativeJobIsAdvisedOnOxidationFinishAndCoating) {
  const char* storage = "You selected a material that may have oxidized (rusted) in storage.";
  const char* rust = "You have selected a material that will oxidize (rust) after your part is brushed";
  const char* consider = "Since you specified this is a \"decorative\" job consider selecting a mechanical or powder "
                         "coat finish using Job | Settings | Finishing.";
  const char* plated = "Generally the surface of decorative plated parts are first mechanically finished.\nConsider "
                       "adding polishing or brushing before \"Nickel plate\" using Job | Settings | Finishing.";
  const char* coated = "Powder coating includes decorative handling.\nPlease uncheck Job | Settings | General | "
                       "Decorative part.";
  const char* millAdvice = ": Since you specified this is a \"decorative\" job you might want to ";
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Machines;
    std::vector<std::int32_t> Chosen;
    std::uint8_t Group;  // 2 rusts, 8 does not
    bool Decorative;
    std::vector<std::string> Expected;  // the rule's findings in order
    double Finish = 3.2;
    bool AllSurfaces = false;
    std::uint8_t PolishedSides = kFinishTopSide | kFinishBottomSide;
  };
  const char* bothSides = "Generally both sides of decorative plated parts are mechanically finished.\nConsider "
                          "checking ";
  FinishingMethods.insert(FinishingMethods.end(),
                          {{65, 6, "Brush surface"}, {92, 6, "Buff polish"}, {85, 6, "Satin polish"}});
  // Expected lists parts of the advice in the order of the rule, so bare steel gives the storage
  // warning before the one about a finish. An empty list means that the rule stays silent, as for
  // a job that is not decorative.
  const std::vector<Case> cases{
      {"bare steel", {mtPunch}, {}, 2, true, {storage, consider}},
      {"brushed steel", {mtPunch, mtFinisher}, {65}, 2, true, {rust}},
      {"brushed and coated steel", {mtPunch, mtFinisher}, {65, 61}, 2, true, {coated}},
      {"plated aluminium", {mtPunch, mtFinisher}, {62}, 8, true, {plated}},
      {"polished and plated aluminium", {mtPunch, mtFinisher}, {92, 62}, 8, true, {}},
      {"plated, polished on top", {mtPunch, mtFinisher}, {92, 62}, 8, true,
       {"checking Bottom side using Job | Settings | Finishing | Buff polish | Sides to machine."}, 3.2, false,
       kFinishTopSide},
      {"plated, satin polished below", {mtPunch, mtFinisher}, {85, 62}, 8, true,
       {"checking Top side using Job | Settings | Finishing | Satin polish | Sides to machine."}, 3.2, false,
       kFinishBottomSide},
      {"plated, polished on no side", {mtPunch, mtFinisher}, {92, 62}, 8, true, {"checking Top side"}, 3.2, false, 0},
      {"bare steel, not decorative", {mtPunch}, {}, 2, false, {}},
      {"milled coarse, raw faces", {mtMill}, {}, 8, true, {"and set to machine non-essential raw-stock surfaces"}, 3.2},
      {"milled fine, raw faces", {mtMill}, {}, 8, true, {"set to machine non-essential raw-stock surfaces"}, 0.8},
      {"milled coarse, every face", {mtMill}, {}, 8, true, {"choose a surface finish of"}, 3.2, true},
      {"milled fine, every face", {mtMill}, {}, 8, true, {}, 0.8, true},
  };
  Start();
  Machine<ChoosingFinisher>(mtFinisher).Methods = FinishingMethods;
  for (const Case& c : cases) {
    // The finisher has no lines of its own, so it is listed among the machines but nothing is
    // drawn for it.
    for (std::uint8_t code : c.Machines)
      if (code != mtFinisher) AddLine(Design(), 0, code, 40.0 * code);
    UseMachines(c.Machines);
    Machine<ChoosingFinisher>(mtFinisher).Chosen = c.Chosen;
    // Both polishes get the sides of the case, whichever of them is chosen, so the specification
    // is there when the check asks for it.
    for (std::int32_t polish : {85, 92})
      Machine<ChoosingFinisher>(mtFinisher).Specifications[polish].Sides = c.PolishedSides;
    auto& mill = Machine<SurfaceMill>(mtMill);
    mill.FinishMicrons = c.Finish;
    mill.AllSurfaces = c.AllSurfaces;
    TRawMaterial& material = *Part().GetRawMaterial();
    material.Class = 1;
    material.GroupCode = c.Group;
    material.CorrosionRating = "FAIR";
    material.MaskingFilm = 0;
    Job().FDecorativeItemIDs.clear();
    if (c.Decorative) Job().AddDecorativeItem(4);
    // The settings above were written straight into the objects, which tells the validator
    // nothing. Marking the validation outdated makes it check again and not repeat the case
    // before.
    Part().SetValidationOutdated(true);
    Validator().Validate(memAnalyze, false);
    // An analysis may list advice of other rules as well. Only texts that contain one of the known
    // phrases are kept, so that the count below concerns this rule alone.
    std::vector<AnsiString> found;
    for (const AnsiString& text : Messages(Validator().GetErrors()))
      for (const char* prefix : {storage, rust, consider, plated, bothSides, coated, millAdvice})
        if (text.find(prefix) != AnsiString::npos) found.push_back(text);
    // An assertion and not an expectation, because the loop below uses the same index for both
    // lists and would run past the end of the shorter one.
    ASSERT_EQ(found.size(), c.Expected.size()) << c.Name;
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_THAT(found[i], HasSubstr(c.Expected[i])) << c.Name;
    if (c.Machines[0] == mtMill && !found.empty()) {
      const AnsiString name = mill.GetName();
      EXPECT_EQ(found[0].substr(0, name.size() + 1), name + ":") << c.Name;
      EXPECT_THAT(found[0], HasSubstr("Job | Settings | Specifications: " + name + ".")) << c.Name;
      // Separates the two finishes of the cases: 3.2 is coarse and must be told the better grade,
      // while 0.8 already has it.
      if (c.Finish > 1.0) {
        EXPECT_THAT(found[0], HasSubstr("choose a surface finish of " + FormatRoughness(0.8, true))) << c.Name;
      }
    }
    Design().Clear();
  }
}

// Plans whose selected plan is a real one with the cost the test gives.
class CostedPlans : public PlainPlans {
public:
  explicit CostedPlans(CJob& job) : PlainPlans(0), Plan(job.GetMultipleFabsManager()) {}
  // Reports no plan at all when Selected is off, which lets a test take the choice away without
  // touching the plan's costs.
  std::int32_t GetBestPlansCount() override { return Selected ? 1 : 0; }
  CManufacturingPlan* GetBestPlan(std::int32_t) override { return &Plan; }
  bool MatchesStoredPlan(std::int32_t) override { return true; }
  CManufacturingPlan Plan;
  bool Selected = true;
};

TEST_F(ValidationTest, PartsWorthMuchForTheirAreaAreBestWrappedOneByOne) {
  // Points at the plans that the job owns. The factory below fills it in, so it is null until the
  // job has asked for its plans and is good just as long as the job keeps them.
  CostedPlans* plans = nullptr;
  TJobSlots slots = GetJobSlots();
  slots.Plans = [&plans](CJob& job) {
    auto made = std::make_unique<CostedPlans>(job);
    plans = made.get();
    return made;
  };
  // Has to happen before Start, as the slot must hold the test's factory by the time the job makes
  // its plans.
  SetJobSlots(std::move(slots));
  Start({});
  // A plate of 100 x 50 mm of a material without thickness: 2 * 5000 square mm, 15.5 square inches.
  UseMachines({mtLaserCutter});
  Part().SetThickness(2.0);
  CGroup* plate = Design().GetContainer(0)->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 50});
  plate->SetLineMachineTool(mtLaserCutter);
  // Both faces of the 100 x 50 mm plate: 10000 square mm divided by 645.16 gives 15.5 square
  // inches. The assertion below ties this to the part's own figure.
  const double area = 10000.0 / (25.4 * 25.4);
  ASSERT_NEAR(SqMmToSqInch(Part().GetSurfaceArea()), area, 0.01);
  ASSERT_NE(plans, nullptr);
  // The plans must count as current, or the check gives no advice, as the case near the end shows.
  Part().SetPlansOutdated(false);
  Job().FQuantity = 10;
  Job().FPackingType = kWrapStacks;
  CJobExpert expert(Job());
  expert.FDoNotRecordErrors = true;
  // The parts' amount: parts plus overhead less the rounding adjustment.
  auto check = [&](double parts, double overhead, double adjust) {
    TOrderCost& cost = plans->Plan.OrderCost;
    cost.PartsCost = parts;
    cost.OverheadCost = overhead;
    cost.PriceAdjust = adjust;
    cost.ToolingCost = 1000.0;  // never spread over the parts
    expert.ResetError();
    expert.CheckWrappingByValue();
    return expert.GetExpertError()->FMessage;
  };
  const double perPart = GeneralRealConst("MinCostPerPartForIndividualWrappingWarning");
  const double perSquareInch = GeneralRealConst("MinCostPerPartToAreaRatioForIndividualWrappingWarning");
  ASSERT_GT(perSquareInch * area, perPart);  // the ratio is the stricter limit for this plate
  // The limit is a cost per square inch of one part, so it is multiplied by the area and by the
  // quantity of 10. An amount above this value brings the advice.
  const double byArea = perSquareInch * area * 10;  // the amount at which the ratio reaches its limit
  EXPECT_EQ(check(byArea + 5.0, 0.0, 0.0),
            "It is strongly recommended to wrap parts individually for this job to avoid scratches and dents.\nPlease "
            "select in Job | Settings | Packing.");
  // The amount is 10 added and 5 taken off, so 5 above the limit. The next line swaps the two and
  // ends 5 below it, which shows the sign of each part.
  EXPECT_NE(check(byArea, 10.0, 5.0), "");
  EXPECT_EQ(check(byArea, 5.0, 10.0), "");  // below the ratio
  // Above the cost per part but cheap per square inch: the ratio decides.
  EXPECT_EQ(check(byArea - 1.0, 0.0, 0.0), "");
  // Parts wrapped one by one, no parts ordered, or no plan chosen: nothing to advise.
  Job().FPackingType = kWrapEachPart;
  EXPECT_EQ(check(1e6, 0.0, 0.0), "");
  Job().FPackingType = kWrapStacks;
  Job().FQuantity = 0;
  EXPECT_EQ(check(1e6, 0.0, 0.0), "");
  Job().FQuantity = 10;
  Part().SetPlansOutdated(true);  // the plans are of an earlier design
  EXPECT_EQ(check(1e6, 0.0, 0.0), "");
  Part().SetPlansOutdated(false);
  plans->Selected = false;
  EXPECT_EQ(check(1e6, 0.0, 0.0), "");
}

// The validation on the program's editor.
class ValidationOnTheEditor : public ValidationTest {
protected:
  // Built from the inside out: the editor draws on the surface, the adapter wraps the editor, and
  // the works object gets the adapter. The expert side then becomes that of these works, in place
  // of the one Start would install.
  ValidationOnTheEditor() {
    surface.painter = std::make_unique<TRecordingEditorPainter>(state);
    editor = std::make_unique<TTestEditor>(surface);
    adapter = std::make_unique<CEditorWorks>(*editor);
    shop = std::make_unique<CVellworks>(adapter.get(), nullptr, nullptr);
    SetExpertJob(shop->GetExpertSide());
  }
  ~ValidationOnTheEditor() override {
    // The global pointer is cleared before the works it points into are destroyed.
    SetExpertJob(nullptr);
    shop.reset();
  }

  // The order of the members matters: they are destroyed from the last to the first, so the
  // adapter goes before the editor it wraps, and the editor before its surface.
  TItemDrawState state;
  TPlainSurface surface;
  std::unique_ptr<TTestEditor> editor;
  std::unique_ptr<CEditorWorks> adapter;
  std::unique_ptr<CVellworks> shop;
};

TEST_F(ValidationOnTheEditor, TheShownSideViewGetsTheOutlineOfItsOppositeViewOnce) {
  CCollectionDrawingContainer* design = editor->GetOwnDesign();
  CGroup* plate = design->GetContainer(0)->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 50});
  plate->SetLineMachineTool(mtMill);
  // The plate alone does not make the mill one of the part's machines, so it is added here by
  // hand.
  shop->GetJob()->GetPart()->AddMachine(shop->MachineToolByMTT(mtMill), -1, false);
  auto& bottom = dynamic_cast<CMachineDrawingContainer&>(*design->GetContainer(1));
  auto& side = dynamic_cast<CMachineDrawingContainer&>(*design->GetContainer(2));
  CJobValidator validator(*shop->GetJob());
  // The Top view shown: no view imports anything.
  validator.Validate(memNormal, false);
  EXPECT_FALSE(bottom.HasImportedCopies());
  // The import depends on the view the editor shows. With the Bottom view open, the outline drawn
  // on the Top view is copied into it by the next validation.
  editor->SetNewDrawingContainer(&bottom);
  validator.Validate(memNormal, false);
  EXPECT_TRUE(bottom.HasImportedCopies());
  const int items = bottom.GetGraphObjCount();
  EXPECT_GT(items, 0);
  validator.Validate(memNormal, false);
  // A third validation leaves the number of objects as it was, so the copies are not added a
  // second time.
  EXPECT_EQ(bottom.GetGraphObjCount(), items);
  EXPECT_FALSE(side.HasImportedCopies());
}

// The distance shapely finds between the outlines of two axis-parallel rectangles (x0, y0, x1, y1).
double ShapelyDistance(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  // The numbers go out with 17 digits and come back through repr, so the distance keeps its full
  // precision on both ways.
  char command[512];
  std::snprintf(command, sizeof command,
                "/usr/bin/python3 -c \"from shapely.geometry import box; "
                "print(repr(box(%.17g, %.17g, %.17g, %.17g).exterior.distance(box(%.17g, %.17g, %.17g, %.17g).exterior)))\"",
                a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
  FILE* pipe = ::popen(command, "r");
  if (pipe == nullptr) throw Exception("python3 did not start");
  char answer[64] = {};
  const bool read = std::fgets(answer, sizeof answer, pipe) != nullptr;
  ::pclose(pipe);
  if (!read) throw Exception("shapely gave no answer");
  return std::strtod(answer, nullptr);
}

// A milled plate with square pockets, and the regions below a height as mill operation
// planning gives them: visible regions neither the reference nor inside it, that stand in a
// region not lower than they are, below the height.
class HolesTest : public ValidationTest {
protected:
  // Installs a stand-alone collector for the regions below a height and keeps the former one for
  // the destructor. The small tolerance of 1e-9 keeps a region exactly as high as the plate from
  // counting as a hole.
  HolesTest() {
    previous_ = SetRegionsBelowHeightCollector([](CMachineDrawingContainer& view, CDrawingPrim* reference,
                                                  const std::vector<std::uint8_t>& types, double height,
                                                  std::vector<CDrawingPrim*>& regions) {
      for (std::uint8_t type : types)
        for (int i = 0; i < view.GetRegionCount(type); ++i) {
          CDrawingPrim* region = view.GetRegion(type, i);
          CDrawingPrim* around = view.FindEnclosingRegionOfMachines(region, types);
          if (region != reference && !region->Hidden && !view.IsInsideRegion(region, reference) &&
              around != nullptr && region->GetLineHeight() <= around->GetLineHeight() + 1e-9 &&
              region->GetLineHeight() < height - 1e-9)
            regions.push_back(region);
        }
    });
  }
  ~HolesTest() override { SetRegionsBelowHeightCollector(std::move(previous_)); }

  // The plate -10..40 x -10..10 of height 5 and a pocket of side 1 at each x, of the height.
  void Plate(const std::vector<double>& pockets, double pocketHeight = 0.0, std::uint8_t pocketMode = 1) {
    // Starts without lines, so that the plate is the first item of the Top view and the pockets
    // follow it in the given order. The wall measurement relies on these positions.
    Start({});
    UseMachines({mtMill});
    CDrawingContainer* top = Design().GetContainer(0);
    CGroup* plate = top->AddRectangle(true, false, T2DPoint{-10, -10}, T2DPoint{40, 10});
    plate->SetLineMachineTool(mtMill);
    plate->SetHeight(1, 5.0);
    for (double x : pockets) {
      CGroup* pocket = top->AddRectangle(true, false, T2DPoint{x, 0}, T2DPoint{x + 1, 1});
      pocket->SetLineMachineTool(mtMill);
      // Mode 1 takes the height as absolute and mode 2 as relative to the plate. A pocket at -3 in
      // mode 2 is thus the same as one at 2 in mode 1, since the plate is 5 high.
      pocket->SetHeight(pocketMode, pocketHeight);
    }
  }
  // The reports of an analysis.
  std::vector<const TExpertError*> Reports() {
    Validator().Validate(memAnalyze, false);
    // The pointers lead to errors that the validator keeps. They are meant to be used before the
    // next validation, which fills the list anew.
    std::vector<const TExpertError*> reports;
    for (int i = 0; i < Validator().GetErrors().GetCount(); ++i) {
      const TExpertError* error = Validator().GetErrors().GetItem(i);
      if (error->FMessage ==
          "Some holes are too close to each other. The material between such holes may be too weak and may deform "
          "during machining.")
        reports.push_back(error);
    }
    return reports;
  }

private:
  TRegionsBelowHeightCollector previous_;
};

TEST_F(HolesTest, HolesCloserThanATenthAreReportedOncePerPair) {
  struct Case {
    std::vector<double> Pockets;
    double PocketHeight;
    std::size_t Reports;
  };
  // The pockets are 1 wide, so the wall between 0 and 1.09 is 0.09 and too thin, while 1.1 leaves
  // exactly 0.1 and passes. In 0, 1.05, 2.1 both neighbours are 0.05 apart but the outer two 1.1,
  // which makes two reports and not three.
  const std::vector<Case> cases{
      {{0.0, 1.09}, 0.0, 1},         // each sees the other: one report
      {{0.0, 1.1}, 0.0, 0},          // exactly a tenth apart
      {{0.0, 1.05, 2.1}, 0.0, 2},    // three in a row: one report per close pair
      {{2.1, 0.0, 1.05}, 0.0, 2},    // whatever the order of the scan
      {{1.05, 2.1, 0.0}, 0.0, 2},
      {{0.0, 1.09}, 5.0, 0},         // as high as the plate: no hole
      {{0.0, 1.09, 20.0}, 0.0, 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    DestroyWorks();
    Design().Clear();
    Plate(c.Pockets, c.PocketHeight);
    const std::vector<const TExpertError*> reports = Reports();
    EXPECT_EQ(reports.size(), c.Reports) << i;
    for (const TExpertError* report : reports) {
      EXPECT_EQ(report->GetErrorPrimsCount(), 2) << i;
      EXPECT_EQ(report->FErrorClass, ecWarning) << i;
      EXPECT_TRUE(report->FHasView && report->FView == 0) << i;
    }
  }
  // Outside an analysis nothing is said.
  EXPECT_TRUE(Validator().Validate(memNormal, false));
}

TEST_F(HolesTest, AViewIsFlatWhenOnlyItsOutlineStandsOut) {
  struct Case {
    double PocketHeight;
    bool SecondPlate;  // no single outermost region
    bool Flat;
    std::uint8_t Mode = 1;  // 2: relative to the 5 mm plate
    bool Bendable = true;   // a plain recess does not keep the plate from being bent, a boss does
  };
  // A height typed relative to the plate counts as its absolute equal: -3 is the pocket at 2,
  // -5 the cut through it.
  for (const Case& c : {Case{0.0, false, true}, Case{2.0, false, false}, Case{UndefinedHeight, false, true},
                        Case{2.0, true, true}, Case{-3.0, false, false, 2}, Case{-5.0, false, true, 2},
                        Case{7.0, false, false, 1, false}, Case{2.0, false, false, 2, false}}) {
    DestroyWorks();
    Design().Clear();
    // A height of 2 in mode 1 leaves a recess in the 5 mm plate, while 2 in mode 2 is a boss at 7.
    // Both make the view uneven, but only the boss keeps the part from being bent.
    Plate({0.0}, c.PocketHeight, c.Mode);
    if (c.SecondPlate)
      Design().GetContainer(0)->AddRectangle(true, false, T2DPoint{100, 0}, T2DPoint{110, 10})->SetLineMachineTool(mtMill);
    EXPECT_EQ(CJobExpert::IsFlatView(0, mtMill, &Design()), c.Flat) << c.PocketHeight << c.SecondPlate;
    EXPECT_TRUE(CJobExpert::IsFlatView(1, mtMill, &Design()));  // nothing drawn there
    // Bending a milled part asks for the same flat surface, plain recesses allowed, in every
    // mode but an analysis.
    UseMachines({mtMill, mtBending});
    Part().FreeManufacturingDrawings();
    CJobExpert expert(Job());
    expert.FDoNotRecordErrors = true;
    expert.Prepare();
    EXPECT_EQ(expert.CheckBendingOfMilledParts(), c.Bendable) << c.PocketHeight << " mode " << int(c.Mode);
    if (!c.Bendable) {
      EXPECT_EQ(expert.GetExpertError()->FMessage,
                "Error: Bending is allowed for flat milled surface (only simple cutouts or recesses).\nConsider "
                "removing protrusions and special line settings.");
      EXPECT_EQ(expert.GetExpertError()->GetErrorPrimsCount(), 1);
    }
    // Without the bending machine the check has nothing to ask, so the very drawing that was
    // refused above passes.
    UseMachines({mtMill});
    expert.ResetError();
    EXPECT_TRUE(expert.CheckBendingOfMilledParts());
  }
}

TEST_F(HolesTest, BendingLooksAtTheBottomWithTheTopOutlineAndAtTheSidesWithTheirProfiles) {
  // The side views' profile: the part's outline seen from the side, built into the copy asked.
  int built = 0;
  TViewProfileBuilder previous = SetViewProfileBuilder(
      [&built](CCollectionDrawingContainer*, std::uint8_t kind, bool, bool, CDrawingContainer* target, bool) {
        // Only the left view gets a profile, and only when a target is given to draw it into. The
        // other calls are left uncounted, so the counter says whether the left profile was needed.
        if (target == nullptr || kind != vLeft) return;
        ++built;
        CGroup* profile = target->AddRectangle(true, false, T2DPoint{-10, 0}, T2DPoint{10, 5});
        profile->SetLineMachineTool(mtMill);
        profile->SetHeight(1, 5.0);
      });
  struct Case {
    const char* Name;
    std::uint8_t View;
    double Height;  // of the one region drawn in that view
    bool Flat;
  };
  for (const Case& c : {Case{"a boss below", vBottom, 7.0, false}, Case{"a recess below", vBottom, 2.0, true},
                        Case{"a cutout below", vBottom, UndefinedHeight, true},
                        Case{"a rib seen from the left", vLeft, 7.0, false},
                        Case{"a notch seen from the left", vLeft, 2.0, true},
                        Case{"a cutout seen from the left", vLeft, UndefinedHeight, true}}) {
    DestroyWorks();
    Design().Clear();
    Plate({});
    // Alone in its view the region is that view's outline; only the outline of the part
    // around it shows it standing out.
    CGroup* region = Design().GetContainer(c.View)->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{2, 2});
    region->SetLineMachineTool(mtMill);
    region->SetHeight(1, c.Height);
    UseMachines({mtMill, mtBending});
    Part().FreeManufacturingDrawings();
    // Set back for each case, so the comparison below shows that the profile is built for the case
    // in the left view and not for those in the bottom view.
    built = 0;
    CJobExpert expert(Job());
    expert.FDoNotRecordErrors = true;
    expert.Prepare();
    expert.ResetError();
    EXPECT_EQ(expert.CheckBendingOfMilledParts(), c.Flat) << c.Name;
    EXPECT_EQ(built > 0, c.View == vLeft) << c.Name;
    if (!c.Flat) {
      EXPECT_EQ(expert.GetExpertError()->FView, c.View) << c.Name;
      EXPECT_EQ(expert.GetExpertError()->GetErrorPrimsCount(), 1) << c.Name;
    }
    // The view itself keeps what was drawn: the outline went into a copy.
    std::unique_ptr<TListT<CDrawingPrim>> items(Design().GetContainer(c.View)->GetTopLevelItems(true));
    EXPECT_EQ(items->GetCount(), 1) << c.Name;
  }
  // The builder holds a reference to the local counter, so it must be taken out before the test
  // ends.
  SetViewProfileBuilder(std::move(previous));
}

TEST_F(HolesTest, ABrushedMilledPartIsLowAndFlatOnItsBrushedSides) {
  const AnsiString tooHigh = "Error: Part is too high to be machined with Brush surface.\nPlease reduce part height to " +
                             FormatLengthInDisplayUnitsDefault(10.0) + ".";
  const AnsiString heights =
      "Error: Brush surface cannot be used since there are more than two heights of lines in the Top or Bottom view.";
  struct Case {
    const char* Name;
    double Height;                // the part's, mm; the brush reaches 10
    std::vector<double> Pockets;  // on the Top view
    double PocketHeight;
    std::uint8_t Sides;
    double SideProfileWidth;  // a marked profile in the Left view this wide (0: none)
    AnsiString Expected;      // empty: passes
  };
  // The limit of 10 is included: a part of exactly 10 passes and 10.01 is too high. A pocket of
  // height 2 gives the Top view a further level and is refused, unless the brush works on the
  // bottom alone. A cutout adds no level.
  const std::vector<Case> cases{
      {"low and flat", 5.0, {}, 0.0, kFinishTopSide, 0.0, ""},
      {"as high as the brush reaches", 10.0, {}, 0.0, kFinishTopSide, 0.0, ""},
      {"higher", 10.01, {}, 0.0, kFinishTopSide, 0.0, tooHigh},
      {"a cutout through", 5.0, {0.0}, 0.0, kFinishTopSide, 0.0, ""},
      {"a pocket on top", 5.0, {0.0}, 2.0, kFinishTopSide, 0.0, heights},
      {"a pocket on top, brushed below", 5.0, {0.0}, 2.0, kFinishBottomSide, 0.0, ""},
      {"a side profile as long as the part", 5.0, {}, 0.0, kFinishTopSide, 20.0, ""},
      {"a side profile with a step", 5.0, {}, 0.0, kFinishTopSide, 15.0, heights},
  };
  FinishingMethods.push_back({65, 6, "Brush surface"});
  for (const Case& c : cases) {
    DestroyWorks();
    Design().Clear();
    Plate(c.Pockets, c.PocketHeight);
    if (c.SideProfileWidth > 0.0) {
      // The plate runs from -10 to 10 in y, so a profile 20 wide covers the whole part. One of 15
      // leaves a part uncovered, which the check takes for a step.
      CGroup* profile = Design().GetContainer(vLeft)->AddRectangle(true, false, T2DPoint{0, 0},
                                                                  T2DPoint{c.SideProfileWidth, 5});
      profile->SetLineMachineTool(mtMill);
      profile->SetBoundary(true);
    }
    UseMachines({mtMill, mtFinisher});
    auto& finisher = Machine<ChoosingFinisher>(mtFinisher);
    finisher.Methods = FinishingMethods;
    finisher.Chosen = {65};
    // The brush's reach is stored in metres and the part's height is in mm, so 0.01 here is the
    // limit of 10 mm named in the message.
    finisher.Values[65] = 0.01;  // metres
    finisher.Specifications[65].Sides = c.Sides;
    Machine<SurfaceMill>(mtMill).Height = c.Height;
    Part().FreeManufacturingDrawings();
    CJobExpert expert(Job());
    expert.FDoNotRecordErrors = true;
    expert.Prepare();
    expert.ResetError();
    EXPECT_EQ(expert.CheckBrushedSurfaceHeight(), c.Expected.empty()) << c.Name;
    EXPECT_EQ(expert.GetExpertError()->FMessage, c.Expected) << c.Name;
    // Without brushing, or in an analysis, the rule says nothing.
    finisher.Chosen = {61};
    expert.ResetError();
    EXPECT_TRUE(expert.CheckBrushedSurfaceHeight()) << c.Name;
  }
}

TEST_F(HolesTest, TheMeasuredWallAgreesWithShapely) {
  Plate({0.0, 1.09, 2.1});
  CDrawingContainer* top = Design().GetContainer(0);
  std::unique_ptr<TListT<CDrawingPrim>> items(top->GetTopLevelItems(true));
  // The plate comes first and the three pockets follow, which gives the indices 1 to 3 used below.
  ASSERT_EQ(items->GetCount(), 4);
  C2DAnalyzer analyzer;
  // The same squares as the pockets drawn above. The walls are 0.09 between the first two, 0.01
  // between the last two and 1.1 between the outer ones.
  const std::array<double, 4> a{0.0, 0.0, 1.0, 1.0}, b{1.09, 0.0, 2.09, 1.0}, c{2.1, 0.0, 3.1, 1.0};
  EXPECT_NEAR(analyzer.GetMinDistanceBetweenRegions(items->GetItem(1), items->GetItem(2), nullptr),
              ShapelyDistance(a, b), 1e-6);
  EXPECT_NEAR(analyzer.GetMinDistanceBetweenRegions(items->GetItem(2), items->GetItem(3), nullptr),
              ShapelyDistance(b, c), 1e-6);
  EXPECT_NEAR(analyzer.GetMinDistanceBetweenRegions(items->GetItem(1), items->GetItem(3), nullptr),
              ShapelyDistance(a, c), 1e-6);
}

// ---------------------------------------------------------------- the combination analyzer

// The sample price file's fabricators: mills and lasers in the U.S.A., India and China.
class ComboTest : public ValidationTest {
protected:
  ComboTest() {
    // Registers the mill again, over the one of the base fixture, so that mills get the scripted
    // expert. The price file has mill records, which makes these the tests of outcomes that depend
    // on the fabricator.
    RegisterMachineKind(mtMill, [this](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      auto mill = NewMachine<ExpertMill>(owner, mti, Punch);
      SetKindFlags(*mill, mtMill);
      return mill;
    });
    fabricators_ = std::make_unique<CFabricatorsManager>(nullptr, &sample_.store);
    // The program finds the price file and the fabricators through these globals. Both are set
    // before Start creates the works that read them.
    PriceFile = &sample_.store;
    Fabricators = fabricators_.get();
  }
  // The works have to go here and not in the base destructor: the fabricators and the price file
  // are members of this class and are destroyed before the base destructor runs.
  ~ComboTest() override { DestroyWorks(); }
  // The analyzer with only the machine IDs given allowed.
  std::unique_ptr<CComboAnalyzerExpert> Analyzer(const AnsiString& machineIDs) {
    // Manual pricing restricts the records to the IDs given, which lets a test decide which
    // countries offer a process. The mode stays set after the call, so it also affects a
    // validation that follows.
    AppPricingModesManager->SetMode(pmManual);
    AppPricingModesManager->SetMachineIDsToUse(machineIDs);
    auto analyzer = std::make_unique<CComboAnalyzerExpert>(Job());
    analyzer->FDoNotRecordErrors = true;
    return analyzer;
  }
  TManufacturingProcess* ProcessOf(std::uint8_t code) {
    return Part().GetProcesses().FindDizuProcess(&Machine(code));
  }

private:
  shipping_test::StoreWith sample_{shipping_test::SampleIniText()};
  // Declared after the sample because it refers to the sample's store, and for the same reason it
  // is destroyed first.
  std::unique_ptr<CFabricatorsManager> fabricators_;
};

TEST_F(ComboTest, ProcessesOfferedInDifferentCountriesNameTheSecond) {
  Start({mtMill, mtLaserCutter});
  auto analyzer = Analyzer("41,12");  // the mill in Pune, the laser in Chicago
  EXPECT_THAT(analyzer->GetProcessCountries(ProcessOf(mtMill)), ElementsAre("India"));
  EXPECT_THAT(analyzer->GetAllCountries(), ElementsAre("India", "U.S.A."));
  // Each process has a record, so this check passes; it is the next one that fails, because the
  // mill is offered in India alone and the laser in the U.S.A. alone.
  EXPECT_TRUE(analyzer->CheckEveryProcessHasFabricator());
  EXPECT_FALSE(analyzer->CheckCommonCountry());
  EXPECT_EQ(analyzer->GetExpertError()->FMessage,
            "Including " + ProcessOf(mtLaserCutter)->Name +
                " in the requested machine sequence is not currently supported. Please contact " +
                MakerSupportAddress() + ".");
  // With a U.S. mill beside it there is a common country.
  analyzer = Analyzer("41,11,12");
  EXPECT_THAT(analyzer->GetProcessCountries(ProcessOf(mtMill)), ElementsAre("U.S.A.", "India"));
  EXPECT_TRUE(analyzer->CheckCommonCountry());
}

TEST_F(ComboTest, AProcessWithoutUsableRecordFailsWithTheRecordsOwnError) {
  Start({mtMill, mtLaserCutter});
  auto analyzer = Analyzer("11,12");
  std::vector<CSingleFabRecord*> lasers;
  Records().GetSFRsForProcess(ProcessOf(mtLaserCutter), false, lasers, true);
  // Marks the records as refused by hand, as a validation by the machine's expert would. When none
  // is left usable, the analyzer repeats a record's own message instead of a general one.
  for (CSingleFabRecord* record : lasers) {
    record->GetExpertError().Error = true;
    record->GetExpertError().FMessage = "Too large for this laser.";
  }
  EXPECT_FALSE(analyzer->CheckEveryProcessHasFabricator());
  EXPECT_EQ(analyzer->GetExpertError()->FMessage, "Too large for this laser.");
  // One process alone passes the country check while it has a usable record; no process at all
  // passes both.
  Start({mtMill});
  analyzer = Analyzer("11");
  EXPECT_TRUE(analyzer->CheckEveryProcessHasFabricator());
  EXPECT_TRUE(analyzer->CheckCommonCountry());
  // With no machine there is no process to miss a fabricator, so both checks pass on an empty
  // list.
  UseMachines({});
  EXPECT_TRUE(analyzer->CheckEveryProcessHasFabricator());
  EXPECT_TRUE(analyzer->CheckCommonCountry());
}

TEST_F(ComboTest, OutsideAnAnalysisOneFabricatorDependentErrorPerMachineIsListed) {
  Start({mtMill});
  EXPECT_TRUE(Validator().Validate(memPrice, true));
  Punch.Message = "Too hard for this mill.";
  Punch.ReadsFabricator = true;
  Punch.SecondCheck = true;
  std::vector<CSingleFabRecord*> mills;
  Records().GetSFRsForProcess(ProcessOf(mtMill), false, mills, true);
  ASSERT_GT(mills.size(), 1u);
  std::vector<AnsiString> texts, machines;
  for (CSingleFabRecord* record : mills) {
    texts.push_back(record->GetMachineText());
    // A machine listed twice (a mill-turn centre's mill and lathe rows) is one machine.
    if (std::find(machines.begin(), machines.end(), texts.back()) == machines.end()) machines.push_back(texts.back());
  }
  // Gives the machine of each listed error and checks on the way that the error is marked as
  // depending on the fabricator. The order is that of the list, so it can be compared with the
  // order of the records.
  auto listed = [this] {
    std::vector<AnsiString> machines;
    const CExpertErrorsManager& errors = Validator().GetErrors();
    for (int i = 0; i < errors.GetCount(); ++i) {
      EXPECT_TRUE(errors.GetItem(i)->FFabricatorDependent);
      machines.push_back(errors.GetItem(i)->SFR->GetMachineText());
    }
    return machines;
  };
  Part().SetValidationOutdated(true);
  // The checks were registered by the first validation, before SecondCheck was set. They are
  // registered again here, or the second check would not exist.
  Machine(mtMill).GetExpert()->RegisterAllChecks();
  Validator().Validate(memNormal, false);
  EXPECT_EQ(listed(), machines);  // each fabricator machine once, though both checks failed
  Part().SetValidationOutdated(true);
  Validator().Validate(memAnalyze, false);
  // The analysis lists every failure: first the check's error for all records, then the same for
  // the second check. The expected list is therefore the records' texts twice, without removing
  // repeated machines.
  std::vector<AnsiString> twice = texts;
  twice.insert(twice.end(), texts.begin(), texts.end());
  EXPECT_EQ(listed(), twice);
}

// Analyze calls no design OK that every fabricator of a process refuses: the price would find no
// plan. Its normal pass fails with the records' own reason, not a word of the analyzer's.
TEST_F(ComboTest, AnAnalysisIsNotOkWhileEveryFabricatorOfAProcessRefusesTheDesign) {
  Start({mtMill});
  Punch.Message = "Too hard for this mill.";
  Punch.ReadsFabricator = true;
  Part().SetValidationOutdated(true);
  Machine(mtMill).GetExpert()->RegisterAllChecks();
  // The sample has several mills and the scripted check refuses the design for all of them, so no
  // plan could be found and the analysis may not say that the design is OK.
  EXPECT_FALSE(Validator().Analyze());
  ASSERT_FALSE(Correcting.Messages.empty());
  EXPECT_EQ(Correcting.Messages.back().second, "Too hard for this mill.");
  for (int i = 0; i < Validator().GetErrors().GetCount(); ++i)
    EXPECT_EQ(Validator().GetErrors().GetItem(i)->FMessage, "Too hard for this mill.");
  // A design some fabricator makes is OK.
  Punch.Message.clear();
  Part().SetValidationOutdated(true);
  EXPECT_TRUE(Validator().Analyze());
  EXPECT_EQ(Correcting.Messages.back().second, kDesignOkText);
}

// A check whose outcome depends on the fabricator and that repairs the design at the first record
// (the trim line drawn when the user agrees) does not go on to the other records with the
// repaired design: its correction makes the pass run again, where it passes, and nothing of the
// first run stays with a record.
TEST_F(ComboTest, ARepairAtTheFirstRecordRunsThePassAgain) {
  Start({mtMill});
  Punch.Message = "Outermost cutting line must be present.";
  Punch.ReadsFabricator = true;
  int repairs = 0;
  // The repair happens inside the check, after the error has been reported for the first record.
  // Clearing the message makes the repeated pass succeed, and the outdated flag makes it look at
  // the design again.
  Punch.RepairInCheck = [&] {
    ++repairs;
    Punch.Message.clear();
    Part().SetValidationOutdated(true);  // the repair edits the design
    return true;
  };
  Part().SetValidationOutdated(true);
  Machine(mtMill).GetExpert()->RegisterAllChecks();
  EXPECT_TRUE(Validator().Validate(memNormal, false));
  // One repair and not one per record: the loop over the records ends at the first corrected
  // error.
  EXPECT_EQ(repairs, 1);
  EXPECT_EQ(Validator().GetErrors().GetCount(), 0);
  // The price sees the repaired design too: every record is usable.
  EXPECT_TRUE(Validator().Validate(memPrice, false));
  std::vector<CSingleFabRecord*> mills;
  Records().GetSFRsForProcess(ProcessOf(mtMill), false, mills, true);
  for (CSingleFabRecord* record : mills) EXPECT_FALSE(record->GetExpertError().Error) << record->GetMachineText();
}

TEST_F(ComboTest, RecordsThePricingModeRejectsAreMarkedUnlessAllWouldBe) {
  Start({mtMill});
  AppPricingModesManager->SetMode(pmManual);
  AppPricingModesManager->SetMachineIDsToUse("11");
  Validator().Validate(memPrice, false);
  std::vector<CSingleFabRecord*> mills;
  Records().GetSFRsForProcess(ProcessOf(mtMill), false, mills, true);
  ASSERT_GT(mills.size(), 1u);
  for (CSingleFabRecord* record : mills) {
    // Just the record with ID 11 suits the manual mode. The others must carry the mode's message,
    // which is checked together with the flag.
    const bool rejected = record->GetMachineText() != "11";
    EXPECT_EQ(record->GetExpertError().Error, rejected) << record->GetMachineText();
    EXPECT_EQ(record->GetExpertError().FMessage, rejected ? "Machine is not suitable for current pricing mode" : "")
        << record->GetMachineText();
  }
  // No record has this ID, so marking would leave none to price with. In that case the marks are
  // left off all of them.
  AppPricingModesManager->SetMachineIDsToUse("999");
  Part().SetValidationOutdated(true);
  Validator().Validate(memPrice, false);
  for (CSingleFabRecord* record : mills) EXPECT_FALSE(record->GetExpertError().Error) << record->GetMachineText();
}

}  // namespace
TEST_F(ComboTest, PricingNeedsAValidJobThePermissionAndThePlans) {
  Start({mtLaserCutter});
  int calculations = 0;
  bool calculated = true;
  // Replaces the real calculation by one that counts its calls and gives the answer the test
  // wants. The count tells whether a refused job was stopped before the calculation.
  TPlanCalculationRunner previous = SetPlanCalculationRunner([&](CJob&) {
    ++calculations;
    return calculated;
  });
  // Hands over the texts shown since the last call and clears them, so that each step below sees
  // just its own messages.
  auto shown = [&] {
    std::vector<AnsiString> texts;
    for (const auto& [kind, text] : Correcting.Messages) texts.push_back(text);
    Correcting.Messages.clear();
    return texts;
  };
  EXPECT_TRUE(Job().ValidateForPricing(false));
  EXPECT_EQ(calculations, 1);
  EXPECT_THAT(shown(), ElementsAre());
  // A failed plan calculation fails the pricing.
  calculated = false;
  EXPECT_FALSE(Job().ValidateForPricing(false));
  EXPECT_EQ(calculations, 2);
  calculated = true;
  // A cancel order may not be priced: its reason, and no validation error.
  Job().GetJobSettingsInfo().OrderType = otCancelInProgress;
  Job().GetJobSettingsInfo().OrderID = 17;
  Part().SetValidationOutdated(true);
  EXPECT_FALSE(Job().ValidateForPricing(false));
  EXPECT_THAT(shown(), ElementsAre("Price is not calculated due to Job | Settings | Order Options."));
  // The count is the same as before, so a cancelled order stops ahead of the calculation. The
  // validation itself had nothing to complain about.
  EXPECT_EQ(calculations, 2);
  // A job that fails its validation shows its first error and calculates nothing.
  Job().GetJobSettingsInfo().OrderType = otPrototype;
  Job().GetJobSettingsInfo().MachineIDs.clear();
  Part().FRawMaterialCode = -1;
  Part().SetValidationOutdated(true);
  EXPECT_FALSE(Job().ValidateForPricing(false));
  EXPECT_THAT(shown(), Contains(HasSubstr("Please specify relevant Machine IDs")));
  EXPECT_EQ(calculations, 2);
  // The runner refers to local variables of the test, so the former one is put back before they go
  // out of scope.
  SetPlanCalculationRunner(std::move(previous));
}

}  // namespace works_test

namespace works_test {
namespace {

// A failed validation always lists why, also where no expert said anything.
TEST_F(ValidationTest, AFailedPriceValidationAlwaysListsItsReason) {
  Start();
  // The name comes from the part's own process, so the expected message follows whatever the
  // punch's process is called.
  const AnsiString process = Part().GetProcesses().FindDizuProcess(&Machine(mtPunch))->Name;
  const AnsiString notSupported =
      process +
      " is not supported in the current price file. Please update the price file and try again. If still not "
      "supported please select another machine or try again in a few days.";
  // No fabricator makes the punch: the combination analyzer names it.
  EXPECT_FALSE(Validator().Validate(memPrice, false));
  EXPECT_THAT(Messages(Validator().GetErrors()), ElementsAre(notSupported));
  // The same reason reaches the user through the price validation.
  Correcting.Messages.clear();
  EXPECT_FALSE(Job().ValidateForPricing(false));
  ASSERT_FALSE(Correcting.Messages.empty());
  EXPECT_EQ(Correcting.Messages.back().second, notSupported);
  // A machine expert that fails without a word: its process is named, in every mode.
  Punch.FailSilently = true;
  // The expert now returns false without a message. The validator has to supply the reason itself,
  // and even the analysis, which elsewhere answers true with errors listed, fails here.
  for (std::uint8_t mode : {memNormal, memPrice, mem3DCanBeShown, memAnalyze}) {
    EXPECT_FALSE(Validator().Validate(mode, false)) << int(mode);
    EXPECT_THAT(Messages(Validator().GetErrors()), ElementsAre(notSupported)) << int(mode);
  }
}

// The main thread's side of a wait for a worker, counted.
class CountingWait : public WorkerWaitService {
public:
  // The three calls are only counted. Equal numbers of Disabled and Enabled show that the window
  // was freed again, also after an exception.
  void DisableActiveWindow() override { ++Disabled; }
  void EnableActiveWindow() override { ++Enabled; }
  void PumpEvents() override { ++Pumped; }
  int Disabled = 0;
  int Enabled = 0;
  int Pumped = 0;
};

class ValidationThreadTest : public ValidationTest {
protected:
  ValidationThreadTest() {
    SetWorkerWaitService(&Wait);
    SetWorkerThreadsEnabled(true);
  }
  ~ValidationThreadTest() override {
    // The switch is global and some tests turn it off, so it is set back for those that follow.
    // The wait service is taken out here because the body runs before the member Wait is
    // destroyed.
    SetWorkerThreadsEnabled(true);
    SetWorkerWaitService(nullptr);
  }
  CountingWait Wait;
};

// A worker that validates the job.
class ValidatingWorker : public TAdvThread {
public:
  explicit ValidatingWorker(CJob& job) : Job(job) {}
  // Stops and joins the thread in the most derived destructor, while Result and the Execute
  // override still exist. Left to the base class, the thread could still be using them.
  ~ValidatingWorker() override {
    Terminate();
    WaitFor();
  }
  CJob& Job;
  // Written by the worker and read by the test after WaitFor, which makes the access safe without
  // a lock.
  bool Result = false;

protected:
  void Execute() override { Result = Job.Validate(memNormal, false); }
};

TEST_F(ValidationThreadTest, OnTheMainThreadTheValidationRunsOnAWorkerWhileTheWindowWaits) {
  Start();
  Punch.Message = "The punch cannot make it.";
  // Called on the job and not on the validator: it is the job that moves the work to a worker
  // thread.
  EXPECT_FALSE(Job().Validate(memNormal, false));
  // Rules out the default id, which would differ from the main thread as well and let the next
  // check pass although the punch never ran.
  EXPECT_NE(Punch.RanOn, std::thread::id());
  EXPECT_NE(Punch.RanOn, std::this_thread::get_id());
  EXPECT_EQ(Wait.Disabled, 1);
  EXPECT_EQ(Wait.Enabled, 1);
  EXPECT_GE(Wait.Pumped, 1);
  // What the worker found is the job's, and its progress texts reached the main thread.
  EXPECT_THAT(Messages(Validator().GetErrors()), ElementsAre("The punch cannot make it."));
  EXPECT_EQ(Count("Validating..."), 1);
  EXPECT_EQ(CursorsManager().Depth(), 0);
}

TEST_F(ValidationThreadTest, WithThreadsOffOrFromAWorkerTheValidationRunsWhereItIsCalled) {
  Start();
  SetWorkerThreadsEnabled(false);
  EXPECT_TRUE(Job().Validate(memNormal, false));
  // With threads switched off the check runs on the calling thread, and the window is never
  // disabled because nothing has to be waited for.
  EXPECT_EQ(Punch.RanOn, std::this_thread::get_id());
  EXPECT_EQ(Wait.Disabled, 0);
  // A worker that validates does it on itself, the switch on or off.
  for (bool on : {true, false}) {
    SetWorkerThreadsEnabled(on);
    // Without this the worker would get the remembered result, the check would not run, and RanOn
    // would still hold the main thread's id.
    Part().SetValidationOutdated(true);
    ValidatingWorker worker(Job());
    worker.Start();
    worker.WaitFor();
    EXPECT_TRUE(worker.Result);
    EXPECT_NE(Punch.RanOn, std::this_thread::get_id()) << on;
    EXPECT_EQ(Wait.Disabled, 0) << on;
  }
}

TEST_F(ValidationThreadTest, AThrowingValidationFreesTheWaitingMainThread) {
  Start();
  // An exception the validator does not handle itself travels to the caller of the worker.
  Punch.Throw = [] { throw std::runtime_error("out of memory"); };
  // The exception is thrown on the worker and has to arrive on the main thread with its type
  // intact, as if the call had been an ordinary one.
  EXPECT_THROW(Job().Validate(memNormal, false), std::runtime_error);
  EXPECT_NE(Punch.RanOn, std::this_thread::get_id());
  // The hourglass is gone and the window usable again.
  EXPECT_EQ(CursorsManager().Depth(), 0);
  EXPECT_EQ(Wait.Disabled, 1);
  EXPECT_EQ(Wait.Enabled, 1);
  // The next validation runs normally.
  Punch.Throw = nullptr;
  EXPECT_TRUE(Job().Validate(memNormal, false));
}

}  // namespace
}  // namespace works_test

namespace works_test {
namespace {

TEST_F(ValidationTest, CommentAndExportLinesAreNeverValidatedByAMachineExpert) {
  // Their machines' expert allows nothing: run, it would fail the job.
  Start({mtPunch, mtComment, mtExport});
  // Guards the test: if the two machines were not in the part, their experts could not run anyway
  // and the passes below would prove nothing.
  ASSERT_TRUE(Part().UsesMachineType(mtComment) && Part().UsesMachineType(mtExport));
  for (std::uint8_t mode : {memNormal, mem3DCanBeShown, memAnalyze}) {
    EXPECT_TRUE(Validator().Validate(mode, false)) << int(mode);
    EXPECT_THAT(Messages(Validator().GetErrors()), ElementsAre()) << int(mode);
  }
  // The punch did run, so the validations passed because the comment and export machines were left
  // out and not because the machine experts were skipped altogether.
  EXPECT_GT(Punch.Runs, 0);
}

TEST_F(ComboTest, TheFabricatorNotificationLivesForOneValidation) {
  Start({mtMill});
  CFabricatorsManager& fabricators = *Records().GetFabricatorsManager();
  int outside = 0;
  // A callback of the test's own, set from outside. The validation has to put its own in place
  // while it runs and this one back at the end, which the counter shows.
  fabricators.SetOnPropertyAccess([&outside] { ++outside; });
  Punch.ReadsFabricator = true;
  std::vector<CSingleFabRecord*> mills;
  Records().GetSFRsForProcess(ProcessOf(mtMill), false, mills, true);
  ASSERT_FALSE(mills.empty());
  // Also when the validation ends by an exception.
  for (bool throws : {false, true}) {
    // The first round ends normally and the second by an exception, so the former callback has to
    // come back on both ways out.
    Punch.Throw = throws ? std::function<void()>([] { throw std::runtime_error("broken"); }) : std::function<void()>();
    Part().SetValidationOutdated(true);
    outside = 0;
    if (throws)
      EXPECT_THROW(Validator().Validate(memNormal, false), std::runtime_error);
    else
      Validator().Validate(memNormal, false);
    EXPECT_EQ(outside, 0) << throws;  // the validation's own notification was in place
    // A direct read after the validation, outside any check. It must reach the test's callback
    // exactly once.
    mills[0]->GetFabricatorCountryID();
    EXPECT_EQ(outside, 1) << throws;  // and is gone again
  }
  // The callback refers to the local counter, so it is removed before the counter goes out of
  // scope.
  fabricators.SetOnPropertyAccess(nullptr);
}

}  // namespace
}  // namespace works_test
