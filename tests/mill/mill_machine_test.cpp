// The mill machine on the works object: its settings block (written and read against bytes laid
// out by hand), its named constants and defaults, names, stock and accuracy rules, the rejection
// factor of its sequence, the fabricators' mills and lathes it offers a part to, the stock margins
// of turned and milled parts, the arc census over plain treatment zones and the quenching finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_states.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "foundation/app_info.h"
#include "foundation/progress.h"
#include "foundation/streams.h"
#include "foundation/units.h"
#include "jobs/design_blocks.h"
#include "jobs/machine_facts.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/support/records_fixture.h"
#include "machines/machine_simulator.h"
#include "machines/material_records.h"
#include "machines/support/used_methods.h"
#include "mill/mill.h"
#include "mill/mill_kinds.h"

using namespace works_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the value's own bytes in host order and without padding, so a block built from
// successive calls is packed. The template argument fixes the stored width, which is why calls
// name it explicitly: a bare 1 would go in as an int, not as the 16-bit or one-byte field a layout
// needs.
template <class T>
void Put(Bytes& bytes, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// A mill whose material and part size the test gives.
class GivenMill : public CMill {
public:
  using CMill::CMill;
  TRawMaterial* GetRawMaterial() override { return Material; }
  void GetExtents(double& width, double& length, double& height) override {
    // Until a test sets Sized, the machine measures the part itself; afterwards the three
    // millimetre figures in Size replace that measurement, whatever is drawn.
    if (!Sized) return CMill::GetExtents(width, length, height);
    width = Size[0], length = Size[1], height = Size[2];
  }
  TRawMaterial* Material = nullptr;
  bool Sized = false;
  double Size[3] = {0, 0, 0};
};

// Every constant with all its texts, as the machine registers it.
struct TRegistered {
  AnsiString Group, Caption, Unit, Description;
  double Default = 0;
};
// Keeps two records. Values belongs to this object, takes the constants of every section and
// answers the machine's lookups; All points to the fixture's map and takes only those registered
// while the section is "Mill". The fixture must therefore outlive each object of this class.
class RecordingConstants : public IMachineConstants {
public:
  RecordingConstants(const AnsiString& section, std::map<AnsiString, TRegistered>* all) : Section(section), All(all) {}
  void SetSection(const AnsiString& section) override { Section = section; }
  AnsiString GetSection() override { return Section; }
  void AddConst(const AnsiString& name, const AnsiString& group, const AnsiString& caption, const AnsiString& unit,
                double value, std::uint8_t, const AnsiString& description, bool, bool) override {
    // Keyed by name, so a constant registered twice overwrites itself and the map's size counts
    // distinct names.
    if (Section == "Mill") (*All)[name] = {group, caption, unit, description, value};
    Values[name] = value;
  }
  // An unregistered name throws std::out_of_range instead of quietly reading as zero, so a
  // misspelt constant fails the test that uses it.
  double GetRealConst(const AnsiString& name) override { return Values.at(name); }
  std::int32_t GetIntConst(const AnsiString& name) override { return static_cast<std::int32_t>(Values.at(name)); }
  AnsiString Section;
  std::map<AnsiString, double> Values;
  std::map<AnsiString, TRegistered>* All;
};

// A plain sequence of a given number of NC words.
class WordsSequence : public IMillOperationSequence {
public:
  // The word count is the only figure that matters here; passes, fixtures and timing stay empty,
  // so whatever the mill derives from this sequence comes from the count alone.
  explicit WordsSequence(std::int32_t words) : Words(words) {}
  void Build() override {}
  TMillSequenceTiming CalculateTiming() override { return {}; }
  std::int32_t CountNCWords() override { return Words; }
  int GetPassCount(std::uint8_t) override { return 0; }
  TMillPass GetPass(std::uint8_t, int) override { return {}; }
  void GetFixtures(std::uint8_t, std::vector<TFixtureType>&) override {}
  std::vector<AnsiString> GetRecommendedFixtures() override { return {}; }
  std::int32_t Words;
};

// Plain treatment zones of a region.
class ZoneOperations : public CMachineOperationParams, public IMillRegionOperations {
public:
  int GetZoneCount() override { return static_cast<int>(Zones.size()); }
  TMillZone GetZone(int index) override { return Zones.at(static_cast<std::size_t>(index)); }
  bool IsMachinedInside() override { return Inside; }
  AnsiString GetPlannerError() override { return AnsiString(); }
  std::vector<TMillZone> Zones;
  bool Inside = false;
};
// Holds its operations by value and hands out a pointer to them, so that pointer is good only as
// long as these parameters live.
class ZoneParams : public CMachineParams {
public:
  ZoneParams(std::vector<TMillZone> zones, bool inside) {
    Operations.Zones = std::move(zones);
    Operations.Inside = inside;
  }
  CMachineOperationParams* GetOperationParams() override { return &Operations; }
  ZoneOperations Operations;
};

using QuenchFinisher = UsedMethodsFinisher<MethodsFinisher>;

// Sets up a works whose mill is a GivenMill and whose constants are recorded. Both hooks go in
// before a test first asks for Mill(), because the constants are registered while the machine is
// being made. What the constructor and the tests put into the global factories is taken out again
// in the destructor.
class MillTest : public RecordsTest {
protected:
  MillTest() {
    previousConstants_ = SetMachineConstantsFactory(
        [this](const AnsiString& section) { return std::make_unique<RecordingConstants>(section, &Registered); });
    RegisterMachineKind(mtMill, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<GivenMill>(owner, mti);
    });
  }
  ~MillTest() override {
    // The works go first, while Registered and the installed factories still exist: the constants
    // objects point into Registered, and members are destroyed only after this body has run.
    DestroyWorks();
    SetMillSequenceFactory(nullptr);
    SetPartOuterRegionFinder(nullptr);
    SetMachineConstantsFactory(std::move(previousConstants_));
  }

  GivenMill& Mill() { return Machine<GivenMill>(mtMill); }
  // The cast to a reference throws std::bad_cast if the design's first container is of another
  // type, so no test goes on with a null view.
  CMachineDrawingContainer& Top() { return dynamic_cast<CMachineDrawingContainer&>(*Design().GetContainer(0)); }
  // The turned and milled flags as given, kept until the drawing changes.
  void Classify(bool turned, bool milled) {
    // The flags go in by way of a stored settings block. That block also carries a finish of 1.6,
    // all surfaces on, pre-cut off and manual machining on, so each call resets these four as
    // well; a test that wants other values must set them after calling this.
    Bytes block;
    Put<std::int32_t>(block, kMillSettingsVersion);
    Put<double>(block, 1.6);
    Put<std::int16_t>(block, 1);
    Put<std::uint8_t>(block, 0);
    Put<std::uint8_t>(block, turned ? 1 : 0);
    Put<std::uint8_t>(block, 1);
    Put<std::uint8_t>(block, milled ? 1 : 0);
    TMemoryStream in(block);
    // A trial read into a copy shows that the block is complete before the machine loads it. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    TMillSettings settings = Mill().GetSettings();
    ASSERT_FALSE(ReadMillSettings(in, settings));
    // Through the machine's own reader, behind the fabrication machine's part.
    Bytes whole;
    // The machine base's part comes first in the stream: its version, then the two accuracies.
    // They are written with their present values, so loading leaves them as they were.
    Put<std::int32_t>(whole, 1001);
    Put<double>(whole, Mill().FAccuracy);
    Put<double>(whole, Mill().FFaceChangeAccuracy);
    whole.insert(whole.end(), block.begin(), block.end());
    TMemoryStream stream(whole);
    ASSERT_FALSE(Mill().LoadFromStream(stream));
    // Clearing the turned slot's changed mark comes after the load; it lets the flags just given
    // stand until the drawing changes.
    Part().GetDrawingStates()->SetChanged(kTurnedStateSlot, false);
  }

  std::map<AnsiString, TRegistered> Registered;

private:
  TMachineConstantsFactory previousConstants_;
};

// ---------------------------------------------------------------- the settings block

TEST_F(MillTest, TheSettingsBlockIsWrittenInItsVersion1004Layout) {
  // The two accuracies differ from each other and the flags are mixed, so fields written in the
  // wrong order would show. Turned and milled are not set here: a mill on an empty drawing writes
  // them as 0 and 1.
  GivenMill& mill = Mill();
  mill.SetSurfaceFinish(3.2);
  mill.SetMachineAllSurfaces(false);
  mill.SetMachinePreCutSurfaces(true);
  mill.SetAllowManualMachine(false);
  mill.FAccuracy = 0.025;
  mill.FFaceChangeAccuracy = 0.05;
  TMemoryStream out;
  mill.SaveToStream(out);

  Bytes expected;
  Put<std::int32_t>(expected, 1001);  // the machine base
  Put<double>(expected, 0.025);
  Put<double>(expected, 0.05);
  Put<std::int32_t>(expected, 1004);
  Put<double>(expected, 3.2);
  Put<std::int16_t>(expected, 0);
  // Four single bytes close the block after the 16-bit surfaces flag, 38 bytes in all: 20 for the
  // machine base, then 4 + 8 + 2 + 4 for the mill.
  for (std::uint8_t b : {1, 0, 0, 1}) Put<std::uint8_t>(expected, b);  // pre-cut, turned, manual, milled
  EXPECT_EQ(out.TakeBytes(), expected);
}

TEST_F(MillTest, StoredBlocksOfEveryVersionReadTheirFieldsAndSnapTheFinish) {
  struct Case {
    std::int32_t FirstWord;  // the version, or the start of the oldest layout's double
    double Finish;
    double ReadFinish;
    bool Versioned;
    int FieldsStored;  // int16 and bytes after the double
    TMillSettings Expected;
  };
  // The sevens are a marker that no block below stores, so a field still at 7 was left alone by
  // the reader.
  const TMillSettings kept{0.0, 7, 7, 7, 7, 7};
  // Each version stores a prefix of the same field order: 1000 ends after the surfaces flag, 1002
  // after turned, 1004 after milled. In the 999 and 1005 rows the number is only a label for
  // messages, since the block then holds nothing but the double. The finish inside Expected is not
  // compared; ReadFinish is.
  const Case cases[] = {
      {1004, 1.5, 1.6, true, 5, {0, 0, 1, 1, 0, 0}},
      {1004, 0.0, 0.0, true, 5, {0, 0, 1, 1, 0, 0}},
      {1004, 20.0, 20.0, true, 5, {0, 0, 1, 1, 0, 0}},
      {1002, 0.8, 0.8, true, 3, {0, 0, 1, 1, 7, 7}},
      {1000, 3.2, 3.2, true, 1, {0, 0, 7, 7, 7, 7}},
      {999, 6.3, 6.3, false, 0, kept},
      {1005, 6.3, 6.3, false, 0, kept},
  };
  for (const Case& c : cases) {
    Bytes block;
    if (c.Versioned) Put<std::int32_t>(block, c.FirstWord);
    Put<double>(block, c.Finish);
    if (c.FieldsStored >= 1) Put<std::int16_t>(block, 0);
    // Pre-cut and turned are stored as 1, manual and milled as 0. With the surfaces flag also 0,
    // every stored value differs from the marker 7.
    for (int i = 1; i < c.FieldsStored; ++i) Put<std::uint8_t>(block, i <= 2 ? 1 : 0);
    TMillSettings settings = kept;
    TMemoryStream in(block);
    EXPECT_FALSE(ReadMillSettings(in, settings)) << c.FirstWord;
    EXPECT_NEAR(settings.SurfaceFinish, c.ReadFinish, 1e-9) << c.FirstWord << " " << c.Finish;
    EXPECT_EQ(settings.MachineAllSurfaces, c.Expected.MachineAllSurfaces) << c.FirstWord;
    EXPECT_EQ(settings.MachinePreCutSurfaces, c.Expected.MachinePreCutSurfaces) << c.FirstWord;
    EXPECT_EQ(settings.Turned, c.Expected.Turned) << c.FirstWord;
    EXPECT_EQ(settings.AllowManualMachine, c.Expected.AllowManualMachine) << c.FirstWord;
    EXPECT_EQ(settings.Milled, c.Expected.Milled) << c.FirstWord;
    // Nothing may be left over. For the two blocks without a version, this means the reader went
    // back over the four bytes it had tried as a version and took all eight as the double.
    EXPECT_EQ(in.Remaining(), 0) << c.FirstWord;
  }
}

TEST_F(MillTest, AnOldestBlockWhoseDoubleBeginsWith999IsReadFromItsStart) {
  // A double of about 2 microns whose low word is 999: read as the oldest layout, the stream
  // steps back and reads only the double (snapped to 63 microinches, 1.6 microns).
  Bytes block;
  // On a little-endian machine the first word is the low half of the double. The high word alone
  // makes 2.0, and the 999 adds 999 times 2 to the power -51, far too little to change the grade
  // it snaps to.
  Put<std::int32_t>(block, 999);
  Put<std::int32_t>(block, 0x40000000);
  TMillSettings settings{0.0, 7, 7, 7, 7, 7};
  TMemoryStream in(block);
  EXPECT_FALSE(ReadMillSettings(in, settings));
  EXPECT_NEAR(settings.SurfaceFinish, 1.6, 1e-12);
  EXPECT_EQ(settings.MachineAllSurfaces, 7);
  EXPECT_EQ(in.Remaining(), 0);
}

TEST_F(MillTest, ABlockCutShortStopsTheMachinesAndKeepsTheFieldsNotRead) {
  Bytes block;
  Put<std::int32_t>(block, 1004);
  Put<double>(block, 3.2);
  Put<std::int16_t>(block, 0);
  // The surfaces flag starts at 1 so that the stored 0 is seen to arrive, while the fives mark the
  // four bytes missing from the end of the block.
  TMillSettings settings{0.0, 1, 5, 5, 5, 5};
  TMemoryStream in(block);
  // True reports the short read. The fields before the cut have already been stored by then, so a
  // caller gets a mix of new and old settings rather than an untouched record.
  EXPECT_TRUE(ReadMillSettings(in, settings));
  EXPECT_NEAR(settings.SurfaceFinish, 3.2, 1e-9);
  EXPECT_EQ(settings.MachineAllSurfaces, 0);
  EXPECT_EQ(settings.MachinePreCutSurfaces, 5);
}

TEST_F(MillTest, APartBlockListingTheMillOpensInAShopWithoutOne) {
  // The mill's whole block as another shop wrote it, then the part block's fields.
  Bytes block;
  Put<std::int32_t>(block, kPartBlockVersion);
  // One machine is listed: its type byte, then its whole block with no length in front. A shop
  // that cannot read the mill's block therefore cannot find where the part block's own fields go
  // on.
  Put<std::int32_t>(block, 1);
  Put<std::uint8_t>(block, mtMill);
  Put<std::int32_t>(block, 1001);
  Put<double>(block, 0.02);
  Put<double>(block, 0.04);
  Put<std::int32_t>(block, 1004);
  Put<double>(block, 1.6);
  Put<std::int16_t>(block, 1);
  for (int i = 0; i < 4; ++i) Put<std::uint8_t>(block, 1);
  Put<std::int32_t>(block, 91);
  Put<double>(block, 12.7);
  Put<double>(block, 0.1);
  Put<std::uint8_t>(block, 0);
  // Without the kind, no mill can be made to read its own block. The first pass has no block
  // reader either and must report 1; the second registers one and must get through to the last
  // byte.
  UnregisterMachineKind(mtMill);
  for (const bool reader : {false, true}) {
    if (reader) RegisterMillBlockReader();
    TMemoryStream in(block);
    EXPECT_EQ(Part().ReadPartBlock(in), reader ? 0 : 1);
    if (reader) {
      EXPECT_EQ(in.Remaining(), 0);
    }
  }
  // The skipper sits in a global registry that the fixture does not clean up, so it is taken out
  // here to keep later tests free of it.
  UnregisterMachineBlockSkipper(mtMill);
}

// ---------------------------------------------------------------- constants, defaults, names

TEST_F(MillTest, TheMillRegistersItsFortyOneConstantsVerbatim) {
  // Called only for its effect: making the machine registers the constants that the checks below
  // read.
  Mill();
  // The forty of its own and the automatic tool change its treatment zones time.
  EXPECT_EQ(Registered.size(), 41u);
  EXPECT_EQ(Registered.at("OperationToolChangeTime").Group, "Time");
  EXPECT_EQ(Registered.at("OperationToolChangeTime").Unit, "Iron/Mach-sec");
  const TRegistered& plastics = Registered.at("AccAdjustFoPlastics");
  EXPECT_EQ(plastics.Caption, "V1 Accuracy adjustment for plastics");
  EXPECT_EQ(plastics.Unit, "in");
  // The unit is inches: 0.002 in is 0.0508 mm, the amount by which the tolerance test further down
  // finds the limit for plastics widened.
  EXPECT_EQ(plastics.Default, 0.002);
  EXPECT_EQ(Registered.at("MinTimeToSimualateCutting").Group, "Time");
  EXPECT_EQ(Registered.at("TypeOfDriveCode").Description,
            "Used in machining power calculations. See Params | Feed | Speed corrections | Machining power "
            "adjustments | Drive type factors");
  // Fixture classes 0 to 3 are fixed in seconds, 4 and 5 in minutes.
  EXPECT_EQ(Registered.at("TimeToFixInFixture3").Unit, "Mach-sec");
  EXPECT_EQ(Registered.at("TimeToFixInFixture4").Unit, "Mach-min");
  EXPECT_EQ(Registered.at("TimeToFixInFixture4").Default, 240);
  EXPECT_EQ(Registered.at("MaximalSpindleSpeed").Default, 6114);
  EXPECT_EQ(Mill().FConstantsSection, "Mill");
}

TEST_F(MillTest, SettingsDefaultToAllSurfacesPreCutFromTheMaterialAndManualAllowed) {
  TRawMaterial sawed;
  sawed.PreCutSurfacesMachined = 1;
  GivenMill& mill = Mill();
  EXPECT_EQ(mill.GetSurfaceFinish(), 0.0) << "no price file: no default finish";
  mill.Material = &sawed;
  // Both switches are turned off first, so that finding them on after Prepare proves that it
  // restores the defaults and does not merely leave fresh values alone. Pre-cut takes its value
  // from the material, which must be set before Prepare runs.
  mill.SetMachineAllSurfaces(false);
  mill.SetAllowManualMachine(false);
  mill.Prepare();
  EXPECT_EQ(mill.GetSettings().MachineAllSurfaces, 1);
  EXPECT_TRUE(mill.GetMachinePreCutSurfaces());
  EXPECT_TRUE(mill.GetAllowManualMachine());
  EXPECT_TRUE(mill.IsSheetMachineOrMill());
  EXPECT_FALSE(mill.IsSheetMachine());
}

TEST_F(MillTest, WithAPriceFileTheFinishIsThe63MicroinchGrade) {
  fab_test::Store store(fab_test::PriceText().Fabricator(101, 3).Text());
  // Set before the first call of Mill(), so that the default finish is chosen with a price file
  // present.
  PriceFile = &store.store;
  EXPECT_NEAR(Mill().GetSurfaceFinish(), 1.6, 1e-12);
  // The works are destroyed while the local store still exists; the fixture's own destructor would
  // run only after the store had gone.
  DestroyWorks();
}

TEST_F(MillTest, TheProcessIsNamedByWhetherThePartIsTurnedAndMilled) {
  struct Case {
    bool Turned, Milled;
    const char* Name;
    const char* Participle;
  } const cases[] = {{true, true, "Lathe + Milling", "Turned and milled"},
                     {true, false, "Lathe", "Turned"},
                     {false, true, "Milling", "Milled"},
                     {false, false, "Milling", "Milled"}};
  // With neither flag set the process still reads as milling, so a part not yet classified has a
  // usable name.
  for (const Case& c : cases) {
    Classify(c.Turned, c.Milled);
    EXPECT_EQ(Mill().GetProcessName(), c.Name);
    EXPECT_EQ(Mill().GetProcessParticiple(), c.Participle);
  }
}

TEST_F(MillTest, OnlyRectangularStockIsAccepted) {
  TShapedMaterial stock;
  // All three sizes are equal and stay the same for every kind, so the shape kind alone decides;
  // only kind 2 passes.
  stock.Width = stock.Length = stock.Thickness = 10;
  for (std::uint8_t kind : {1, 2, 3, 4}) {
    stock.ShapeKind = kind;
    EXPECT_EQ(Mill().IsShapedMaterialAcceptable(&stock, false), kind == 2) << int(kind);
  }
}

TEST_F(MillTest, PlasticsAreHeldToALooserToleranceWithinAFace) {
  TRawMaterial plastic, metal;
  plastic.Class = 2;
  metal.Class = 1;
  for (TRawMaterial* material : {&plastic, &metal}) {
    Mill().Material = material;
    double limit = 0.1;
    Mill().AdjustAccuracyValue(limit);
    // The limit is changed in place. For plastic, 0.1 mm grows by 0.002 in, or 0.0508 mm, to
    // 0.1508 mm; for metal it stays as passed in.
    EXPECT_NEAR(limit, material == &plastic ? 0.1508 : 0.1, 1e-12);
  }
}

TEST_F(MillTest, TheRejectionFactorGrowsWithTheNCWordsBetween1And3) {
  EXPECT_EQ(Mill().GetRejectionMultiplier(), 1.0) << "no sequence";
  // The factory captures this by reference, so each build below makes a new sequence with the
  // count of the current case.
  std::int32_t words = 0;
  SetMillSequenceFactory([&words](CCollectionDrawingContainer&, CMill&) { return std::make_unique<WordsSequence>(words); });
  // The factor is an exponential held between 1 and 3. At 1114 words the formula gives just under
  // 1 and is raised to 1, at 5000 it gives about 1.686, and at 9286 just over 3, which is cut to
  // 3; the two outer cases lie well beyond the limits.
  const std::pair<std::int32_t, double> cases[] = {
      {0, 1.0}, {1114, 1.0}, {5000, std::exp(5000 * 0.00013445122) * 0.86084584}, {9286, 3.0}, {20000, 3.0}};
  for (const auto& [count, factor] : cases) {
    words = count;
    ASSERT_NE(Mill().BuildOperationSequence(Design()), nullptr);
    EXPECT_NEAR(Mill().GetRejectionMultiplier(), factor, 1e-9) << count;
  }
}

// A sequence that notes the progress window's comment at its two steps ("hidden" while the
// window is hidden).
class CaptionSequence : public WordsSequence {
public:
  // Seen gets one entry from each of the two steps, so its order also proves that the mill builds
  // before it calculates the timing.
  explicit CaptionSequence(CProgressManager& progress) : WordsSequence(0), Progress(progress) {}
  void Build() override { Seen.push_back(Comment()); }
  TMillSequenceTiming CalculateTiming() override {
    Seen.push_back(Comment());
    return {};
  }
  AnsiString Comment() {
    // A missing window, or one of another type, makes the cast null and counts as hidden, so the
    // sequence can run whether or not the window was ever created.
    auto* window = dynamic_cast<HeadlessProgressWindow*>(Progress.Window());
    return window != nullptr && window->IsVisible() ? window->Comment : AnsiString("hidden");
  }
  CProgressManager& Progress;
  std::vector<AnsiString> Seen;
};

TEST_F(MillTest, BuildingTheSequenceNamesItsTwoStepsOnlyWhileTheProgressShows) {
  CProgressManager& progress = *Mill().GetOwner().GetPartProgress();
  CaptionSequence* made = nullptr;
  SetMillSequenceFactory([&](CCollectionDrawingContainer&, CMill&) -> std::unique_ptr<IMillOperationSequence> {
    auto sequence = std::make_unique<CaptionSequence>(progress);
    // A plain pointer is kept because ownership passes to the mill with the return. It stays good
    // only while the mill holds that sequence, and each build replaces it.
    made = sequence.get();
    return sequence;
  });
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "progress shown" : "progress hidden");
    if (shown) progress.Show("Pricing...");
    else progress.Hide();
    ASSERT_NE(Mill().BuildOperationSequence(Design()), nullptr);
    ASSERT_NE(made, nullptr);
    const std::vector<AnsiString> expected =
        shown ? std::vector<AnsiString>{"Optimizing operations...", "Calculating operations timing..."}
              : std::vector<AnsiString>{"hidden", "hidden"};
    EXPECT_EQ(made->Seen, expected);
    EXPECT_EQ(progress.IsVisible(), shown) << "a hidden window stays hidden";
  }
  progress.Hide();
}

// A simulator that notes its stops.
class NotingSimulator : public CMachineSimulator {
public:
  using CMachineSimulator::CMachineSimulator;
  // Preparation is left empty because these tests only bind and stop the simulator. Stop must
  // still go on to the base class, which releases the bound drawing; counting alone would leave
  // GetCollection() pointing at it.
  void Prepare() override {}
  void Stop() override {
    ++Stops;
    CMachineSimulator::Stop();
  }
  int Stops = 0;
};

// The part frees its working copies when the design changes; the mill's sequence holds the
// copy's regions and its simulator may be bound to the copy, so neither may outlive it.
TEST_F(MillTest, FreeingThePartsCopiesDropsTheSequenceAndStopsTheSimulatorBoundToThem) {
  NotingSimulator* simulator = nullptr;
  // Must be installed before Mill() is first called, since the simulator is made along with the
  // mill; the check for null below would fail otherwise. The former factory is kept because the
  // fixture's destructor does not restore this one.
  const TMillSimulatorFactory previousSimulators = SetMillSimulatorFactory([&simulator](CMill& mill) {
    auto made = std::make_unique<NotingSimulator>(mill);
    simulator = made.get();
    return made;
  });
  // 20000 words give a rejection factor of 3, so a sequence still held is easily told from none,
  // which gives 1.
  SetMillSequenceFactory([](CCollectionDrawingContainer&, CMill&) { return std::make_unique<WordsSequence>(20000); });
  GivenMill& mill = Mill();
  ASSERT_NE(simulator, nullptr);

  using TCopyOf = CCollectionDrawingContainer* (CPart::*)();
  const std::pair<const char*, TCopyOf> copies[] = {{"manufacturing copy", &CPart::GetManufacturingDrawing},
                                                    {"validation copy", &CPart::GetValidationDrawing}};
  int stops = 0;
  for (const auto& [name, copyOf] : copies) {
    SCOPED_TRACE(name);
    // Planned, simulated, the design changes: the copy goes, and with it the sequence.
    CCollectionDrawingContainer* copy = (Part().*copyOf)();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(mill.BuildOperationSequence(*copy), nullptr);
    simulator->Start(copy);
    Part().FreeManufacturingDrawings();
    EXPECT_EQ(mill.GetSequence(), nullptr) << "no sequence over a freed copy";
    EXPECT_EQ(mill.GetRejectionMultiplier(), 1.0);
    // The expected count runs on over both copies: the first round must bring it to 1 and the
    // second to 2, one stop for each freed copy that the simulator was bound to.
    EXPECT_EQ(simulator->Stops, ++stops);
    EXPECT_EQ(simulator->GetCollection(), nullptr);

    // Planned again on the new copy, all works as before.
    CCollectionDrawingContainer* again = (Part().*copyOf)();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(mill.BuildOperationSequence(*again), nullptr);
    EXPECT_EQ(mill.GetRejectionMultiplier(), 3.0);
    // This time the simulator was not started on the new copy, so only the sequence has to go.
    Part().FreeManufacturingDrawings();
    EXPECT_EQ(mill.GetSequence(), nullptr);
    EXPECT_EQ(simulator->Stops, stops) << "a simulator bound to nothing is not stopped";
  }

  // A sequence of another design, and a simulator bound to it, outlive the part's copies.
  ASSERT_NE(Part().GetManufacturingDrawing(), nullptr);
  // The manufacturing copy exists, so there is something to free, but sequence and simulator both
  // belong to the design itself. Freeing must compare the drawing they are bound to and not drop
  // them blindly.
  ASSERT_NE(mill.BuildOperationSequence(Design()), nullptr);
  simulator->Start(&Design());
  Part().FreeManufacturingDrawings();
  EXPECT_NE(mill.GetSequence(), nullptr);
  EXPECT_EQ(simulator->Stops, stops);
  EXPECT_EQ(simulator->GetCollection(), &Design());
  // Unbinds the simulator from the design before the fixture destroys the works.
  simulator->Stop();
  SetMillSimulatorFactory(previousSimulators);
}

// ---------------------------------------------------------------- machine entries

TEST_F(MillTest, TurnedPartsGoToLathesMilledPartsToMillsAndBothToAMillThatIsAlsoALathe) {
  // Fabricator 101: mill 11, lathe 12, and machine 13 listed both as a mill and as a lathe.
  LoadFabricators(fab_test::PriceText()
                      .Fabricator(101, 3)
                      .Machine(11, 1, 101)
                      .Machine(12, 24, 101)
                      .Machine(13, 1, 101)
                      .Machine(13, 24, 101));
  UseMachines({mtMill});
  // The part needs a line for the mill, or it would have no milling process to look up below.
  AddLine(Design(), 0, mtMill);
  TManufacturingProcess* process = Part().GetProcesses().FindProcessByMachineType(1);
  ASSERT_NE(process, nullptr);
  std::vector<CSingleFabRecord*> records;
  // Four records come back for three machines, because machine 13 has one row as a mill and
  // another as a lathe.
  Records().GetSFRsForProcess(process, true, records, false);
  ASSERT_EQ(records.size(), 4u);

  // A part that needs both gets only machine 13, and by its mill row, not its lathe row. Machine
  // 11 drops out because it cannot turn, and machine 12 because it cannot mill.
  struct Case {
    bool Turned, Milled;
    std::vector<AnsiString> Offered;  // "id" or "id lathe"
  } const cases[] = {{true, false, {"12 lathe", "13 lathe"}},
                     {false, true, {"11", "13"}},
                     {true, true, {"13"}}};
  for (const Case& c : cases) {
    Classify(c.Turned, c.Milled);
    std::vector<AnsiString> offered;
    for (CSingleFabRecord* record : records)
      if (Mill().IsMachineOfSFR(record, process, true))
        offered.push_back(std::to_string(record->MachineProperties->GetMachID()) +
                          (record->MachineProperties->IsLathe() ? " lathe" : ""));
    // Sorted so that the comparison does not depend on the order in which the records were
    // returned.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, c.Offered) << c.Turned << c.Milled;
  }

  // The entries: a lathe row is a mill entry with its lathe flag; an unknown ID selects entry 0.
  Classify(false, true);
  Mill().RebuildMachineEntries();
  EXPECT_EQ(Mill().GetMachineIdCount(), 2);
  // Selecting returns the entry's index, not the ID: a milled part has entries 11 and 13, so 13 is
  // at index 1.
  EXPECT_EQ(Mill().SelectMachineId(13), 1);
  EXPECT_EQ(Mill().GetMachineId(), 13);
  EXPECT_EQ(Mill().SelectMachineId(4711), 0);
  EXPECT_EQ(Mill().GetMachineId(), Mill().GetMachineIdAt(0));
  EXPECT_THROW(Mill().GetMachineEntry(-1), Exception);
}

// A machine milled by the mill (a mold) lends itself to it: while lent, the mill plans with that
// machine's fabricator machines. Handed back, the mill keeps those entries until its own next
// assignment: the lines just planned keep one zone list per entry, and a different number of
// entries would empty their lists at the next reading, so the lent machine's expert and price
// would find its lines unplanned. A laser stands in for the lending machine.
TEST_F(MillTest, HandedBackTheMillKeepsTheLoansEntriesUntilItsOwnNextAssignment) {
  LoadFabricators(
      fab_test::PriceText().Fabricator(101, 3).Machine(11, 1, 101).Machine(13, 1, 101).Machine(21, 8, 101));
  UseMachines({mtMill, mtLaserCutter});
  AddLine(Design(), 0, mtMill);
  Classify(false, true);
  GivenMill& mill = Mill();
  mill.RebuildMachineEntries();
  ASSERT_EQ(mill.GetMachineIdCount(), 2);
  TManufacturingProcess* ownProcess = mill.EntriesProcess();
  TManufacturingProcess* lending = Part().GetProcesses().FindProcessByMachineType(Laser().GetMTI());
  ASSERT_NE(lending, nullptr);
  ASSERT_NE(lending, ownProcess);

  // A copy of the mill's own state, kept to hand back later. The loan changes its process, machine
  // type and machine ID, and leaves the rest as it was.
  const CMill::TLentState own = mill.GetLentState();
  CMill::TLentState lent = own;
  lent.Process = lending;
  lent.MTI = Laser().GetMTI();
  lent.MachineId = 21;
  // Taking on another process rebuilds the entries at once: the mill's two machines give way to
  // the one that serves the laser's type.
  mill.SetLentState(lent);
  ASSERT_EQ(mill.GetMachineIdCount(), 1) << "the lent machine's fabricator machines";
  EXPECT_EQ(mill.GetMachineIdAt(0), 21);

  mill.SetLentState(own);
  EXPECT_EQ(mill.EntriesProcess(), ownProcess) << "the mill's own process for its next planning";
  EXPECT_EQ(mill.GetMachineId(), own.MachineId);
  EXPECT_EQ(mill.GetMachineIdCount(), 1) << "the entries the lent machine's lines were planned with";
  EXPECT_EQ(mill.GetMachineIdAt(0), 21);

  // Its own planning takes its own machines again.
  mill.AssignOperations(mtMill);
  EXPECT_EQ(mill.GetMachineIdCount(), 2);
}

TEST_F(MillTest, WithoutEntriesOrABoundRecordSelectingAMachineIsAPlainError) {
  GivenMill& mill = Mill();
  EXPECT_EQ(mill.GetMachineIdCount(), 0);
  EXPECT_EQ(mill.GetMachineIndex(), -1);
  try {
    // With no entries there is no entry 0 to fall back on, so the selection must throw. The
    // assertion type is caught first because the general handler would otherwise take it too and
    // hide an internal error.
    mill.SelectMachineId(11);
    FAIL() << "selected a machine of none";
  } catch (const EAssertionFailed&) {
    FAIL() << "an internal error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "No fabricator machine can mill or turn this part.");
  }
  // Index -1 stands for the currently selected entry. With none selected the answer is a plain
  // false, not an exception.
  EXPECT_FALSE(mill.UsesPartBlankFinish(-1));
}

TEST_F(MillTest, TheStockIsWithinTheMillsLimitsOnAnEntryWithItsSwitchUpToTenInches) {
  // Mill 11 has the stock size limit switch (property 67), mill 13 has not.
  LoadFabricators(
      fab_test::PriceText().Fabricator(101, 3).Machine(11, 1, 101, {{67, "1"}}).Machine(13, 1, 101, {{67, "0"}}));
  UseMachines({mtMill});
  AddLine(Design(), 0, mtMill);
  GivenMill& mill = Mill();
  TRawMaterial material;
  mill.Material = &material;
  mill.Sized = true;
  Classify(false, true);
  mill.RebuildMachineEntries();
  ASSERT_EQ(mill.GetMachineIdCount(), 2);
  struct Case {
    double Length;
    std::int32_t Machine;
    bool Turned, Within;
  };
  // The length gains 2 mm for finishing and half an inch for clamping before it is compared. So
  // 230 mm is 9.06 + 0.08 + 0.5, about 9.63 in, and passes; 250 mm comes to about 10.42 in and
  // fails, although the bare part is under ten inches.
  const Case cases[] = {
      {200, 11, false, true},
      {230, 11, false, true},   // 9.6 in of stock with its margins
      {250, 11, false, false},  // 10.4 in of stock
      {200, 13, false, false},  // no switch
      {200, 11, true, false},   // a turned part
  };
  for (const Case& c : cases) {
    mill.Size[0] = c.Length, mill.Size[1] = 20, mill.Size[2] = 10;
    Classify(c.Turned, true);
    mill.SelectMachineId(c.Machine);
    EXPECT_EQ(mill.IsStockWithinLimits(-1), c.Within) << c.Length << " on " << c.Machine;
  }
  // Only indexes 0 and 1 exist here; an index past the end answers false, unlike GetMachineEntry,
  // which throws on a negative one.
  EXPECT_FALSE(mill.IsStockWithinLimits(5)) << "no such entry";
}

// ---------------------------------------------------------------- stock

TEST_F(MillTest, ATurnedPartNeedsTheNextStandardBarStrictlyAboveItsSizeWithAllowance) {
  // The allowance is 2.5 mm in inches, about 0.098. A 20 mm part needs 0.787 + 0.098 = 0.886 in
  // and gets the 0.9375 bar. The second case comes to exactly 1.0 and must go up to 1.125, since a
  // bar of equal size is not enough. At 6.2 the size with its allowance comes back as it is.
  const double allowance = 2.5 * 0.03937007874;
  const std::pair<double, double> cases[] = {
      {MmToInch(20.0), 0.9375}, {1.0 - allowance, 1.125}, {1.4 - allowance, 1.625}, {6.2 - allowance, 6.2}};
  for (const auto& [size, bar] : cases) EXPECT_NEAR(CMill::GetBarDiameter(size), bar, 1e-9) << size;

  Classify(true, false);
  // The shape goes in with millimetres and comes out in inches. Both cross sizes become the bar's
  // diameter, and only the length gets the saw cut.
  CMaterialShape stock;
  Mill().AdjustStockShape(stock, CMaterialShape(0, 20.0, 20.0, 50.0, 1));
  EXPECT_NEAR(stock.X, 0.9375, 1e-9);
  EXPECT_NEAR(stock.Y, 0.9375, 1e-9);
  EXPECT_NEAR(stock.Z, MmToInch(52.0), 1e-9) << "one saw cut (2 mm) longer";
}

TEST_F(MillTest, APlateGetsClampingStockOnBothSizesUnlessHardAndModestlySlender) {
  // A 200 x 20 x 10 mm plate whose outline is as high as the plate.
  CGroup* outline = Top().AddRectangle(true, false, {0, 0}, {200, 20});
  outline->SetLineMachineTool(mtMill);
  outline->SetHeight(1, 10.0);
  // Names the rectangle as the part's outer region without a search. The finder is global and
  // holds a pointer into this drawing; the fixture's destructor clears it.
  SetPartOuterRegionFinder([outline](CMachineDrawingContainer&, const std::vector<std::uint8_t>&) {
    return static_cast<CDrawingPrim*>(outline);
  });
  TRawMaterial material;
  GivenMill& mill = Mill();
  mill.Material = &material;
  mill.Sized = true;
  mill.Size[0] = 200, mill.Size[1] = 20, mill.Size[2] = 10;
  // Must come before all-surfaces machining is switched off further down, because the block loaded
  // here switches it on.
  Classify(false, true);
  ASSERT_EQ(mill.GetOuterContourShape(), 0);

  // Both are totals for a size, not per side. The 200 mm length becomes 202 mm plus 0.5 in, about
  // 8.45 in. The 20 mm width becomes 22 mm, about 0.87 in, and gets the extra half inch only with
  // the softer material; the length keeps it at either hardness.
  const double finish = MmToInch(2.0), clamping = 0.5;
  for (const double hardness : {100.0, 150.0}) {
    material.Hardness = hardness;
    CMaterialShape stock;
    mill.AdjustStockShape(stock, CMaterialShape(0, 200.0, 20.0, 10.0, 1));
    EXPECT_NEAR(stock.X, MmToInch(200.0) + finish + clamping, 1e-9) << hardness;
    EXPECT_NEAR(stock.Y, MmToInch(20.0) + finish + (hardness < 120 ? clamping : 0.0), 1e-9) << hardness;
    // Thickness is checked as a range because its margin depends on how far the plate may bend; it
    // stays between 2 and 4 mm.
    const double flatness = InchToMm(stock.Z) - 10.0;
    EXPECT_GE(flatness, 2.0) << hardness;
    EXPECT_LE(flatness, 4.0) << hardness;
  }

  // Without machining the raw surfaces, no margins at all.
  mill.SetMachineAllSurfaces(false);
  CMaterialShape bare;
  mill.AdjustStockShape(bare, CMaterialShape(0, 200.0, 20.0, 10.0, 1));
  EXPECT_NEAR(bare.X, MmToInch(200.0), 1e-12);
  EXPECT_NEAR(bare.Z, MmToInch(10.0), 1e-12);
}

TEST_F(MillTest, TheFlatnessMarginIsTwoMillimetresForAFlatPartAndStaysFiniteWhenTheBendEqualsTheSize) {
  TRawMaterial material;
  GivenMill& mill = Mill();
  mill.Material = &material;
  mill.Sized = true;
  Classify(false, true);
  // Read from the registered constants rather than written as a number, so that the second size
  // always hits the exact value at which the divisor becomes zero.
  const double curvature = RealConstant("CurvatureCoef");
  // t = 0: exactly 2 mm; c = big: the far term would divide by zero.
  const std::vector<std::array<double, 3>> sizes = {{100, 50, 0}, {curvature, 10, 1.0}};
  for (const auto& size : sizes) {
    mill.Size[0] = size[0], mill.Size[1] = size[1], mill.Size[2] = size[2];
    CMaterialShape stock;
    mill.AdjustStockShape(stock, CMaterialShape(0, size[0], size[1], size[2], 1));
    // The stock comes back in inches, so it is converted before the part's own thickness is taken
    // off.
    const double margin = InchToMm(stock.Z) - size[2];
    EXPECT_TRUE(std::isfinite(margin)) << size[0];
    if (size[2] == 0) {
      EXPECT_NEAR(margin, 2.0, 1e-9);
    }
    EXPECT_LE(margin, 4.0 + 1e-12);
  }
}

// ---------------------------------------------------------------- the arc census

TEST_F(MillTest, ArcsAreCountedAsRotaryAdjustedOrToolMade) {
  auto drill10 = [](bool inside) {
    return new ZoneParams({{mzDrill, 7, 10.0, 0.0, kMillToolAssigned, {}}}, inside);
  };
  // The drill zone makes 10 mm holes. Radius 5 is that very diameter and counts as made by the
  // tool; radii 6 and 7 give 12 and 14 mm, two different diameters to adjust to. The last circle
  // is machined from outside and counts as rotary, not among the three circles and arcs.
  struct Hole {
    double Radius;
    bool Inside;
  } const holes[] = {{5.0, true}, {6.0, true}, {7.0, true}, {30.0, false}};
  std::vector<CCircle*> circles;
  for (std::size_t i = 0; i < std::size(holes); ++i) {
    CCircle* circle = Top().AddCircleForMachine(mtMill, true, 100.0 * i, 0, holes[i].Radius);
    // The centres are 100 mm apart, so even the circle of radius 30 touches no other and each
    // circle remains a line of its own.
    circle->ReplaceMachineParams(drill10(holes[i].Inside), true);
    circles.push_back(circle);
  }
  CDrawingPrim* last = nullptr;
  const CMill::TArcCensus census = Mill().CountArcs(&last);
  EXPECT_EQ(census.Rotary, 1);
  EXPECT_EQ(census.CirclesAndArcs, 3);
  EXPECT_EQ(census.ToolMade, 1) << "the 10 mm hole is the drill's";
  EXPECT_EQ(census.AdjustedDiameters, 2);
  EXPECT_EQ(last, circles.back());
}

TEST_F(MillTest, TheRoundEndsOfASlotAreToolMadeInAPocketAndRotaryOnAnIsland) {
  // Slots 30 mm long between the centres of their 10 mm round ends, each a region of two
  // straights and two half arcs whose centres lie inside it.
  auto slot = [this](double x0, bool inside, double contourTool) {
    // The members follow each other end to end: along the bottom, round the right end from -90
    // degrees through 180, back along the top, then round the left end. The arcs have radius 5,
    // which matches the 10 mm between the straights.
    CGraphic* members[] = {Top().AddStraightForMachine(mtMill, true, x0, 0, x0 + 30, 0),
                           Top().AddArcForMachine(mtMill, true, x0 + 30, 5, 5, -M_PI / 2, M_PI),
                           Top().AddStraightForMachine(mtMill, true, x0 + 30, 10, x0, 10),
                           Top().AddArcForMachine(mtMill, true, x0, 5, 5, M_PI / 2, M_PI)};
    CGroup* group = Top().NewGroupFromItems(members, 4);
    group->SetLineMachineTool(mtMill);
    // A group's parameters are its first member's.
    group->GetItem(0)->ReplaceMachineParams(
        new ZoneParams({{mzInnerContour, 3, contourTool, 0.0, kMillToolAssigned, {}}}, inside), true);
    return group;
  };
  struct Case {
    bool Inside;
    double ContourTool;
    int Rotary, Arcs, ToolMade, Adjusted;
  } const cases[] = {{true, 10.0, 0, 2, 2, 0}, {true, 6.0, 0, 2, 0, 1}, {false, 10.0, 2, 0, 0, 0}};
  // A 10 mm tool fits the ends of radius 5, so both arcs are tool-made. With a 6 mm tool neither
  // is, yet they share one diameter and need only one adjustment. On an island both ends are
  // rotary and nothing else is counted.
  for (const Case& c : cases) {
    // The census goes over the whole drawing, so the previous case's slot must go or its arcs
    // would be added to this one's.
    Design().GetContainer(0)->ClearAll();
    CGroup* region = slot(0, c.Inside, c.ContourTool);
    CDrawingPrim* last = nullptr;
    const CMill::TArcCensus census = Mill().CountArcs(&last);
    EXPECT_EQ(census.Rotary, c.Rotary) << c.Inside << c.ContourTool;
    EXPECT_EQ(census.CirclesAndArcs, c.Arcs) << c.Inside << c.ContourTool;
    EXPECT_EQ(census.ToolMade, c.ToolMade) << c.Inside << c.ContourTool;
    EXPECT_EQ(census.AdjustedDiameters, c.Adjusted) << c.Inside << c.ContourTool;
    // The census reports the line that holds the last rotary arc, which is the group and not the
    // arc inside it, and leaves the pointer null if there was none.
    EXPECT_EQ(last, c.Rotary > 0 ? region : nullptr);
  }
}

// ---------------------------------------------------------------- quenching

TEST_F(MillTest, QuenchingMaterialAddsTheQuenchingFinishAndOtherMaterialRemovesIt) {
  RegisterMachineKind(mtFinisher, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<QuenchFinisher>(owner, mti);
  });
  TRawMaterial quenched, plain;
  quenched.NeedsQuenching = 1;
  // Fetched before the mill updates, so that the finisher exists when the mill looks for one to
  // give the method to.
  auto& finisher = Machine<QuenchFinisher>(mtFinisher);
  GivenMill& mill = Mill();
  mill.Material = &quenched;
  // Run twice on purpose: the second update finds the method already there and must neither add it
  // again nor mark another change.
  mill.UpdateDerivedData();
  mill.UpdateDerivedData();
  ASSERT_EQ(finisher.Used.size(), 1u);
  EXPECT_EQ(finisher.Used[0].MethodID, 113);
  EXPECT_EQ(finisher.ChangeMarks, 1) << "added once, marked once";
  mill.Material = &plain;
  mill.UpdateDerivedData();
  EXPECT_TRUE(finisher.Used.empty());
  EXPECT_EQ(finisher.ChangeMarks, 2);
}

TEST_F(MillTest, AShopWithoutAFinisherSkipsQuenching) {
  // With the kind gone the mill finds no finisher to give the method to, and the update must
  // simply pass that step over.
  UnregisterMachineKind(mtFinisher);
  TRawMaterial quenched;
  quenched.NeedsQuenching = 1;
  Mill().Material = &quenched;
  EXPECT_NO_THROW(Mill().UpdateDerivedData());
}

}  // namespace
