// The finisher on the works object with a small price file of the test's own: the used methods
// and the part's finishing processes, the sides and the methods' descriptions, the design-file
// block against bytes packed (and a written block read) by python3's struct, the warning about
// stored methods the price file lacks, the fabricators' offers with their defaults and units, the
// specification lines and the purchase-order texts, and the compatibility rules.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/info_rich_text.h"
#include "forming/finisher.h"
#include "forming/finishing_compatibility.h"
#include "foundation/data_table.h"
#include "foundation/material_tables.h"
#include "foundation/price_file_fixture.h"
#include "foundation/streams.h"
#include "jobs/fabricator_properties.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/single_fab_record.h"
#include "jobs/support/fabricator_tables.h"
#include "jobs/support/works_fixture.h"
#include "machines/costing_texts.h"
#include "sheet/support/fixture_bytes.h"

namespace {

using namespace works_test;
using sheet_test::Bytes;

Bytes Fixture(const std::string& name) { return sheet_test::Fixture(name, "forming/finisher_blocks_fixtures.py"); }

// What python3's struct reads of a block the finisher wrote.
std::string ReadByPython(const Bytes& bytes) {
  // Each byte becomes exactly two hex digits, so the script can split the string without
  // separators; `pair` has room for the two digits and the terminating zero. A byte of 5 is sent
  // as "05".
  std::string hex;
  char pair[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  // The block travels as a command-line argument, which hex digits keep free of characters the
  // shell would interpret. Standard error is merged into the output so that a Python traceback
  // ends up in the text of the failed expectation.
  const std::string command =
      "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/forming/finisher_blocks_fixtures.py read " + hex + " 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    // The pipe is read to its end before it is closed, so `out` already holds the script's whole
    // output when a non-zero exit status is reported.
    EXPECT_EQ(pclose(pipe), 0) << out;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // The trailing newline of Python's print is gone by now, so callers can compare with a plain
  // one-line string. If the pipe could not be opened the result is empty and such a comparison
  // fails.
  return out;
}

// Sixteen columns shared by both finishing tables. The rows below list their values in this order
// by position, so a column added or moved here must be added or moved in every row.
const char* const kValueNames =
    "CostPerJob;CostPerPart;PricePerVolume;PriceForArea;CostPerPerimeter;PricePerWeightKg;Min_days;HoursPerDay;"
    "HrsPerJob;SecPerPart;MinPerVolume;MinPerArea;MaxX;MaxY;GenericMin1;GenericMax1";

// The methods: two brushes (20 with sides, 21 an edge), powder coat 50 and 51, a surface brush
// 65 and round corners 93 (limits 0.5 and 1 inch); 20 is offered by most fabricators.
std::string FinishingTable(const std::string& method20Values = "25;2;0;30;0;0;1;8;0.5;60;0;25;1.5;1.2;0.5;1") {
  // The argument replaces the sixteen values of method 20 alone, which lets a test put -1 into the
  // table. The fields before them read, for method 20: type 2, subtype 0, base metal 0, offered by
  // default 1, greatest thickness value 0.15, then the two texts.
  return std::string("[FINISHING_TABLE]\nStructure=FINISHING_TABLECount;Names;Type;FinishSubType;BaseMetalCode;"
                     "DefaultForMostFabs;MaxZ;Features;Appearance;") +
         kValueNames +
         "\n"
         "20=20;Satin brush #4;2;0;0;1;0.15;Hides scratches;Satin;" +
         method20Values +
         "\n"
         "21=21;Straight-line grain;2;1;0;0;0.15;Long grain;Linear grain;30;1.8;0;34;0;0;2;8;0.5;60;0;25;1.5;1.2;0;0\n"
         "50=50;Powder coat gloss;5;0;0;0;0.8;Durable colour;;45;2;0;40;0;0;3;8;1;40;0;15;2.4;1.2;0;0\n"
         "51=51;Powder coat texture;5;0;1;0;0.8;Hides defects;Textured;45;2;0;42;0;0;4;8;1;40;0;15;2.4;1.2;0;0\n"
         "65=65;Surface brush #80;2;0;0;0;0.1;Removes tool marks;Brushed;35;2.5;0;28;0;0;2;8;0.75;90;0;30;1;0.6;0;0\n"
         "93=93;Round corners;6;1;2;0;0.3;Rounded corners;Unchanged;15;0.3;0;0;1.5;0;1;8;0.5;15;0;0;1;0.8;0.5;1\n";
}

// Offers: 101 brushes with its own cost per part (the rest from the table) and coats, 102 coats
// (and brushes by default), 103 (inactive) alone brushes surfaces, 999 is no fabricator, and
// 101 offers a method 77 the table lacks.
std::string PricingTable() {
  // Row 1 gives only CostPerPart (3) and -1 elsewhere, so its other values must come from the
  // methods' table. Row 6 names a method that table lacks but gives every value itself, which is
  // why it loads without an error.
  return std::string("[FINISHING_PRICING]\nStructure=FINISHING_PRICINGCount;Names;FabID;MethodID;") + kValueNames +
         "\n"
         "1=1;A;101;20;-1;3;-1;-1;-1;-1;-1;-1;-1;-1;-1;-1;-1;-1;-1;-1\n"
         "2=2;B;101;50;40;1;0;35;0;0;2;8;1;30;0;10;2;1;0;0\n"
         "3=3;C;102;50;42;1;0;36;0;0;3;8;1;30;0;10;2;1;0;0\n"
         "4=4;D;999;20;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n"
         "5=5;E;103;65;30;2;0;25;0;0;2;8;1;60;0;20;1;1;0;0\n"
         "6=6;F;101;77;10;1;0;5;0;0;1;8;1;10;0;5;1;1;0;0\n";
}

const char* const kColours =
    "[StockPowderCoatColorsTable]\nStructure=StockPowderCoatColorsTableCount;Names;RALCOLOR\n"
    "1=1;Jet black;9005\n2=2;Pure white;9010\n";

// For method 20, which is of type 2, rows 2, 5 and 6 apply. Row 5 has a machining text only and so
// adds nothing to the finishing instructions; the lower-case "finid20" of row 2 shows that letter
// case does not matter.
const char* const kFabInfo =
    "[FinishingFabInfoTable]\nStructure=FinishingFabInfoTableCount;Names;PrimaryMachineID;FinishingObject;"
    "MachiningSectionText;FinishingSectionText\n"
    "1=1;Powder;8;FINTY5;;Mask the threads.\n"
    "2=2;Brush 20;8;finid20;;Brush along the long side.\n"
    "3=3;Group;8;MATGR1;;Never selected.\n"
    "4=4;Set;8;SETID1;;Never selected either.\n"
    "5=5;Empty;8;FINTY2;Machining only.;\n"
    "6=6;Brush type;8;FINTY2;;Brushes go last.\n";

// A laser the fabricators may have: it makes a fabricator a primary one.
class SheetLaser : public TestRun {
public:
  SheetLaser(IMachineOwner& owner, std::int32_t mti) : TestRun(owner, mti, mtLaserCutter) { Sheet = true; }
  bool IsSheetMachineOrMill() override { return true; }
};

// Owns the price file and the fabricators' manager that the global pointers PriceFile and
// Fabricators refer to. The works object is built from them, so a test wanting other tables calls
// UseFinishing first, and any finisher, part or record obtained before that call must be fetched
// again.
class FinisherTest : public WorksTest {
protected:
  FinisherTest() {
    // The kinds are registered before any works object exists, since the machines are created
    // through these factories. The laser's kind gets the class above, so the laser rows of the
    // price file count as sheet machines.
    RegisterMachineKind(mtFinisher, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<CFinisher>(owner, mti);
    });
    RegisterMachineKind(mtLaserCutter, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<SheetLaser>(owner, mti);
    });
    // No compatibility tables are among these sections, so by default the finisher has no rules at
    // all.
    UseFinishing(FinishingTable() + PricingTable() + kColours + kFabInfo);
  }
  ~FinisherTest() override {
    // The order follows the pointers: the works object uses the manager, and the manager holds a
    // pointer into the store, so each goes before what it depends on.
    DestroyWorks();
    fabricators_.reset();
    store_.reset();
  }

  // The price file: fabricators 101 (active, laser), 102 (active, laser), 103 (inactive,
  // laser), 202 (active, no sheet machine) and the finishing tables given. Before the works
  // object is made.
  void UseFinishing(const std::string& finishing) {
    // The old works object was built on the old tables, so it goes before they are replaced.
    DestroyWorks();
    fab_test::PriceText text;
    text.Fabricator(101, 3).Fabricator(102, 4).Fabricator(103, 2).Fabricator(202, 3);
    const std::map<int, std::string> sizes{{11, "0.1"}, {12, "0.1"}};
    // Fabricator 202 gets no machine row. It is active but not a primary fabricator, so method 20
    // is not offered there by default.
    text.Machine(11, 8, 101, sizes).Machine(12, 8, 102, sizes).Machine(13, 8, 103, sizes);
    fabricators_.reset();
    // The line break between the two texts makes the first finishing section header start on a
    // line of its own.
    store_ = std::make_unique<fab_test::Store>(text.Text() + "\n" + finishing);
    fabricators_ = std::make_unique<CFabricatorsManager>(nullptr, &store_->store, nullptr);
    // Both globals are set before the test first asks for the works object, which reads the offers
    // while it is being made.
    Fabricators = fabricators_.get();
    PriceFile = &store_->store;
  }

  CFinisher& Finisher() { return Machine<CFinisher>(mtFinisher); }

  // The names of the part's used processes.
  std::vector<std::string> UsedProcesses() {
    std::vector<std::string> names;
    CManufacturingProcessesManager& processes = Part().GetProcesses();
    for (int i = 0; i < processes.GetUsedProcessesCount(); ++i) names.push_back(processes.GetUsedProcess(i)->Name);
    return names;
  }
  std::vector<std::string> Warnings() {
    std::vector<std::string> texts;
    // The recorded dialogs are pairs of kind and text in the order shown. They pile up over a
    // test, so a test that checks a second warning clears them first.
    for (const auto& [kind, text] : Dialogs.Messages)
      if (kind == mkWarning) texts.push_back(text);
    return texts;
  }
  // The finisher bound to the offer of the fabricator and method, with its process.
  void Bind(std::int32_t fabID, std::int32_t methodID) {
    // Both the record and the process are set, because the finisher's lines draw on the offer as
    // well as on the method being performed. The first offer that fits both numbers is taken.
    CMultipleFabsManager& records = *Job().GetMultipleFabsManager();
    for (int i = 0; i < records.GetSFRsCount(); ++i) {
      CSingleFabRecord* record = records.GetSFR(i);
      TFinPricingRecord* offer = record->GetFinishingOffer();
      // Records of other machines have no finishing offer, so the null test has to come before the
      // fields are read.
      if (offer == nullptr || offer->FabID != fabID || offer->MethodID != methodID) continue;
      Finisher().SetSFR(record);
      Finisher().SetMfgProcess(Part().GetProcesses().FindFinishingProcess(methodID));
      return;
    }
    // This failure does not stop the test: the finisher keeps its earlier binding, and the
    // expectations that follow may fail as a consequence.
    ADD_FAILURE() << "no offer of " << methodID << " at " << fabID;
  }
  std::vector<std::string> Lines(std::uint8_t purpose) {
    std::vector<TMachineSpecification> lines;
    Finisher().GetSpecifications(lines, purpose);
    std::vector<std::string> texts;
    // A line of kind 1 is shown by its name and the mark " [1]", without its value; the rest
    // appear as "name: value". The expected lists therefore check the kind too.
    for (const TMachineSpecification& line : lines)
      texts.push_back(line.Kind == 1 ? line.Name + " [1]" : line.Name + ": " + line.Value);
    return texts;
  }
  Bytes Saved() {
    TMemoryStream stream;
    Finisher().SaveToStream(stream);
    // The bytes are copied out because the stream's memory goes with the stream at the end of the
    // function.
    return Bytes(stream.Memory(), stream.Memory() + stream.GetSize());
  }
  // Loads the bytes; the stop flag.
  bool Load(const Bytes& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // Writing leaves the position at the end of the stream, so it is set back before the finisher
    // reads.
    stream.SetPosition(0);
    const bool stop = Finisher().LoadFromStream(stream);
    // Checked on every load: a reader that stopped early, for instance at a method it does not
    // know, would leave the next block of a design file to be read from the wrong place.
    EXPECT_EQ(stream.GetPosition(), stream.GetSize()) << "the whole block is read";
    return stop;
  }
  // The list as pairs of method number and sides, in the finisher's own order. The sides are cast
  // to int so that they compare with plain braced numbers.
  std::vector<std::pair<int, int>> Used() {
    std::vector<std::pair<int, int>> used;
    for (int i = 0; i < Finisher().GetUsedMethodsCount(); ++i)
      used.push_back({Finisher().GetUsedMethod(i).MethodID, static_cast<int>(Finisher().GetUsedMethod(i).Sides)});
    return used;
  }

private:
  // Declared before the manager that points into it, so the store is destroyed last even without
  // the explicit resets.
  std::unique_ptr<fab_test::Store> store_;
  std::unique_ptr<CFabricatorsManager> fabricators_;
};

// ---------------------------------------------------------------- used methods and processes

TEST_F(FinisherTest, EveryMethodOfTheTableIsAProcessInTableOrder) {
  std::vector<std::string> names;
  for (int i = 0; i < Part().GetProcesses().GetMfgProcessesCount(); ++i) {
    TManufacturingProcess* process = Part().GetProcesses().GetMfgProcess(i);
    // The part's list may hold processes of other machines too, so only those tied to this
    // finisher are collected. They exist before any method is used: the finisher offers one for
    // each row of the table.
    if (process->MT == &Finisher()) names.push_back(process->Name);
  }
  // A name is put together from the machine's name, the word for the method's type and the
  // method's own name: type 2 gives "Brush", 5 "Powder coat" and 6 "Mechanical".
  EXPECT_EQ(names, (std::vector<std::string>{"Finish: Brush - Satin brush #4", "Finish: Brush - Straight-line grain",
                                             "Finish: Powder coat - Powder coat gloss",
                                             "Finish: Powder coat - Powder coat texture",
                                             "Finish: Brush - Surface brush #80", "Finish: Mechanical - Round corners"}));
  EXPECT_EQ(Finisher().GetName(), "Finish");
  EXPECT_EQ(Finisher().GetMTI(), 6);
  EXPECT_TRUE(Finisher().FNotMainMachine);
}

TEST_F(FinisherTest, AddingRemovingAndClearingUpdateThePartOnlyWhenTheyChangeOrAreAskedTo) {
  Finisher().AddUsedMethod(50, true);
  // The result is the method's index in the used list, which keeps the order of adding: 50 took
  // index 0, so 20 gets 1 although it comes first in the table.
  EXPECT_EQ(Finisher().AddUsedMethod(20, true), 1);
  EXPECT_EQ(UsedProcesses(), (std::vector<std::string>{"Finish: Powder coat - Powder coat gloss",
                                                       "Finish: Brush - Satin brush #4"}));
  Finisher().SetUsedMethodSides(1, 2);

  // Adding a used method again: its index, its sides kept, the part not updated.
  Part().RemoveFinishers();
  // The part has just lost its finishing processes while the finisher kept its list, so an update
  // would show as processes coming back. The entry keeps sides 2, set above, and the 3 passed here
  // is ignored.
  EXPECT_EQ(Finisher().AddUsedMethodSpecs({20, 3}, true), 1);
  EXPECT_EQ(Used(), (std::vector<std::pair<int, int>>{{50, 0}, {20, 2}}));
  EXPECT_TRUE(UsedProcesses().empty());

  // Removing a method that is not used: nothing changes, nothing updated.
  Finisher().RemoveUsedMethod(65, true);
  EXPECT_TRUE(UsedProcesses().empty());
  EXPECT_EQ(Finisher().GetUsedMethodsCount(), 2);

  // Removing a used one with update: the others keep their order and processes.
  Finisher().RemoveUsedMethod(50, true);
  // The update rebuilds the part's processes from the finisher's list. Method 20 is back although
  // RemoveFinishers had taken it from the part and nobody added it again.
  EXPECT_EQ(UsedProcesses(), (std::vector<std::string>{"Finish: Brush - Satin brush #4"}));

  // Clearing with update updates even a list that is empty already: a stale process goes.
  Finisher().ClearUsedMethods(false);
  // These two are added to the part directly, so the finisher's list stays empty while the part
  // holds two of its processes.
  Part().GetProcesses().AddFinishingProcess(50);
  Part().GetProcesses().AddFinishingProcess(20);
  Finisher().ClearUsedMethods(true);
  EXPECT_TRUE(UsedProcesses().empty()) << "every finisher process of the unused finisher goes";
}

TEST_F(FinisherTest, SidesTextsAndTheFirstUnprocessedSide) {
  struct Case {
    // A bit mask: 1 is the top, 2 the bottom, and 3 both.
    std::uint32_t Sides;
    const char* Text;
    int Count;
    // The first side still free, the top being asked first: sides 0 gives the top, 1 gives the
    // bottom, and 3 leaves none, which is vUndefined.
    TViewEnum Unprocessed;
  } cases[] = {{0, "", 0, vTop}, {1, "Top", 1, vBottom}, {2, "Bottom", 1, vTop}, {3, "Top, Bottom", 2, vUndefined}};
  for (const Case& c : cases) {
    TFinishingProcessCustomSpecifications entry{20, c.Sides};
    EXPECT_EQ(entry.GetSidesText(), c.Text) << c.Sides;
    EXPECT_EQ(entry.GetSidesCount(), c.Count) << c.Sides;
    EXPECT_EQ(entry.GetUnprocessedView(), c.Unprocessed) << c.Sides;
  }
  EXPECT_EQ(static_cast<int>(vUndefined), 255);
}

TEST_F(FinisherTest, DescriptionsNameTheSidesOrThePowderCoatColour) {
  Finisher().AddUsedMethod(20, true);
  Finisher().AddUsedMethod(21, true);
  Finisher().AddUsedMethod(50, true);
  Finisher().FPowderCoatColor = "9005";
  std::vector<std::string> texts;
  for (int i = 0; i < Finisher().GetSelectedMethodsCount(); ++i) texts.push_back(Finisher().GetSelectedMethodText(i));
  // Method 20 was added with sides 0, so its brackets are empty. Method 21 is an edge method and
  // gets no brackets. The powder coat shows the finisher's own powder sides, initially both,
  // rather than the sides of its list entry.
  EXPECT_EQ(texts, (std::vector<std::string>{"Brush - Satin brush #4 ()", "Brush - Straight-line grain",
                                             "Powder coat - Powder coat gloss, Color: RAL 9005 (Top, Bottom)"}));
  Finisher().SetUsedMethodSides(0, 3);
  // Powder coat sides are a setting of the finisher, so changing this one field alters the
  // description at index 2, while method 20 has its sides in its list entry at index 0.
  Finisher().FPowderCoatSides = 2;
  EXPECT_EQ(Finisher().GetSelectedMethodText(0), "Brush - Satin brush #4 (Top, Bottom)");
  EXPECT_EQ(Finisher().GetSelectedMethodText(2), "Powder coat - Powder coat gloss, Color: RAL 9005 (Bottom)");
  EXPECT_TRUE(Finisher().IsEdgeMethod(21));
  EXPECT_FALSE(Finisher().HasSelectableSides(21));
  EXPECT_TRUE(Finisher().UsesMethodWithSides());
  // The result is the method's number, not its index in the list, which would be 2 here.
  EXPECT_EQ(Finisher().FindUsedMethodOfType(5), 50);
  EXPECT_DOUBLE_EQ(Finisher().GetMethodMaxZ(20), 0.15);
}

// ---------------------------------------------------------------- the design-file block

TEST_F(FinisherTest, TheBlockIsWrittenAsVersion1007WithEachMethodsSides) {
  // Neither call updates the part, as the block is made from the finisher's own list and settings.
  Finisher().AddUsedMethodSpecs({20, 3}, false);
  Finisher().AddUsedMethod(50, false);
  Finisher().FPowderCoatColor = "9005";
  Finisher().FCornerRoundingRadius = 1.5;
  const Bytes saved = Saved();
  EXPECT_EQ(saved, Fixture("v1007"));
  // The second check does not depend on the stored fixture. "50:0" is the list entry of the powder
  // coat, and the later "sides 3" is the finisher's powder setting, which this test never sets.
  EXPECT_EQ(ReadByPython(saved), "base 1001 version 1007 methods 20:3 50:0 color 9005 sides 3 radius 1.5");

  // The list and the colour are emptied so that the values found after loading can only have come
  // from the block.
  Finisher().ClearUsedMethods(false);
  Finisher().FPowderCoatColor.clear();
  EXPECT_FALSE(Load(Fixture("v1007")));
  EXPECT_EQ(Used(), (std::vector<std::pair<int, int>>{{20, 3}, {50, 0}}));
  EXPECT_EQ(Finisher().FPowderCoatColor, "9005");
  EXPECT_EQ(Finisher().FPowderCoatSides, 3u);
  EXPECT_DOUBLE_EQ(Finisher().FCornerRoundingRadius, 1.5);
}

TEST_F(FinisherTest, OlderBlocksReadAsTheirVersionsWroteThem) {
  struct Case {
    const char* Name;
    std::vector<std::pair<int, int>> Used;
    const char* Color;
    std::uint32_t PowderSides;
    double Radius;
  } cases[] = {
      // One sides value for every method with sides; powder coat keeps 0.
      {"v1006", {{20, 2}, {50, 0}}, "7035", 1, 0.25},
      // The colour, the powder sides and the radius keep what they were.
      {"v1003", {{20, 2}, {50, 0}, {65, 2}}, "red", 2, 4.0},
      // A method the table lacks, added unchecked, ends the list there.
      {"v1002", {{20, 1}}, "red", 2, 4.0},
      // Version 1001's single method is not read.
      {"v1001", {{20, 1}}, "red", 2, 4.0},
      {"unversioned", {{20, 0}}, "red", 2, 4.0},
      {"unversioned-none", {}, "red", 2, 4.0},
  };
  for (const Case& c : cases) {
    // Each block must replace the used methods, not add to them: 93 is put in before every load
    // and appears in none of the expected lists.
    Finisher().AddUsedMethod(93, false);
    // The three settings get known values before every load, so a version without these fields is
    // seen to leave them alone: version 1006 brings 7035, 1 and 0.25, the others end with red, 2
    // and 4.0.
    Finisher().FPowderCoatColor = "red";
    Finisher().FPowderCoatSides = 2;
    Finisher().FCornerRoundingRadius = 4.0;
    EXPECT_FALSE(Load(Fixture(c.Name))) << c.Name;
    EXPECT_EQ(Used(), c.Used) << c.Name;
    EXPECT_EQ(Finisher().FPowderCoatColor, c.Color) << c.Name;
    EXPECT_EQ(Finisher().FPowderCoatSides, c.PowderSides) << c.Name;
    EXPECT_DOUBLE_EQ(Finisher().FCornerRoundingRadius, c.Radius) << c.Name;
    // None of these blocks reports a missing method, not even version 1002, whose list names one
    // the table lacks; the block of version 1005 further down does report them.
    EXPECT_TRUE(Finisher().GetUnsupportedMethodIDs().empty()) << c.Name;
  }
}

TEST_F(FinisherTest, ABlockAboveVersion1007IsADesignOfANewerVersion) {
  Finisher().AddUsedMethod(20, false);
  TMemoryStream stream;
  const Bytes bytes = Fixture("v1008");
  stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  stream.SetPosition(0);
  // Read on its own the block raises an exception, since fields added by a later version could not
  // be told from the data that follows.
  EXPECT_THROW(Finisher().LoadFromStream(stream), ENewerMachineBlock);

  TMemoryStream part;
  const Bytes block = Fixture("part-v1008");
  part.WriteBuffer(block.data(), static_cast<std::int32_t>(block.size()));
  part.SetPosition(0);
  // Through the part the same condition comes back as result code 3 instead of an exception; 0 is
  // the code of a block read in full.
  EXPECT_EQ(Part().ReadPartBlock(part), 3);
}

TEST_F(FinisherTest, ThePartBlockHoldsTheFinishersSettingsOnceForAllItsProcesses) {
  Finisher().AddUsedMethodSpecs({20, 1}, true);
  Finisher().AddUsedMethod(50, true);
  // Two processes count as two here although both belong to the one finisher. The block written
  // below must nevertheless hold a single record, or the settings would be stored twice.
  ASSERT_EQ(Part().GetMachinesCount(), 2);
  TMemoryStream stream;
  Part().WritePartBlock(stream);
  // The first four bytes of the part's block are skipped; the number of machine records follows,
  // and then the kind of the first machine as one byte.
  stream.SetPosition(4);
  EXPECT_EQ(stream.ReadValue<std::int32_t>(), 1) << "one machine record";
  EXPECT_EQ(stream.ReadValue<std::uint8_t>(), mtFinisher);
  // Clearing with update empties the part as well, so the processes checked at the end can only
  // have been restored by reading the block.
  Finisher().ClearUsedMethods(true);
  stream.SetPosition(0);
  EXPECT_EQ(Part().ReadPartBlock(stream), 0);
  EXPECT_EQ(Used(), (std::vector<std::pair<int, int>>{{20, 1}, {50, 0}}));
  EXPECT_EQ(UsedProcesses(), (std::vector<std::string>{"Finish: Brush - Satin brush #4",
                                                       "Finish: Powder coat - Powder coat gloss"}));
}

TEST_F(FinisherTest, MethodsThePriceFileLacksAreWarnedAboutOnceEachAfterOpening) {
  EXPECT_FALSE(Load(Fixture("v1005-missing")));
  EXPECT_EQ(Used(), (std::vector<std::pair<int, int>>{{20, 0}}));
  // The numbers the table lacks are kept apart from the used methods, in the order of the block,
  // so the list of used methods holds only ones the finisher knows.
  EXPECT_EQ(Finisher().GetUnsupportedMethodIDs(), (std::vector<std::int32_t>{12, 14}));
  Finisher().ShowUnsupportedFinishingMethods();
  Finisher().ShowUnsupportedFinishingMethods();
  // The second call adds no message. The text is compared letter for letter, and its wording
  // differs between one code and several.
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"Warning: methods with codes: 12, 14 is not currently supported."}));

  Dialogs.Messages.clear();
  const Bytes single = Fixture("v1005-missing");
  // Method 14 of the block becomes 20, which the table has: only 12 is missing.
  Bytes one = single;
  for (std::size_t i = 0; i + 4 <= one.size(); ++i)
    if (one[i] == 14 && one[i + 1] == 0 && one[i + 2] == 0 && one[i + 3] == 0) one[i] = 20;
  // A new load starts the list of missing methods afresh: 14 is no longer named, and 12 is warned
  // about again although it was named before.
  EXPECT_FALSE(Load(one));
  Finisher().ShowUnsupportedFinishingMethods();
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"Warning: method with code: 12 is not currently supported."}));
}

// ---------------------------------------------------------------- the offers

TEST_F(FinisherTest, OffersTakeTheTablesValuesForMinusOneAndDefaultsGoToPrimaryFabricatorsWithoutARow) {
  std::vector<std::string> offers;
  for (int i = 0; i < Finisher().GetPricingRecordsCount(); ++i) {
    TFinPricingRecord* offer = Finisher().GetPricingRecord(i);
    // The offers come first in the order of the price rows, with the row of 999 dropped, and the
    // default offers follow. Fabricator 101 already has a row for method 20 and so gets no second
    // one. The row of inactive 103 stays in the list.
    offers.push_back(std::to_string(offer->FabID) + "/" + std::to_string(offer->MethodID));
  }
  // 999 is no fabricator; 102 brushes by default; 103 is inactive and 202 has no sheet cutter.
  EXPECT_EQ(offers, (std::vector<std::string>{"101/20", "101/50", "102/50", "103/65", "101/77", "102/20"}));

  TFinPricingRecord* own = Finisher().GetPricingRecord(0);
  EXPECT_DOUBLE_EQ(own->CostPerJob, 25.0) << "-1 takes the table's value";
  EXPECT_DOUBLE_EQ(own->CostPerPart, 3.0);
  // The size limits keep the table's unit: 1.5 stays 1.5. Only the generic limits are converted,
  // 0.5 * 25.4 = 12.7 and 1 * 25.4 = 25.4.
  EXPECT_DOUBLE_EQ(own->MaxX, 1.5);
  EXPECT_DOUBLE_EQ(own->GenericMin1, 12.7) << "0.5 inch from the table, in millimetres";
  EXPECT_DOUBLE_EQ(own->GenericMax1, 25.4);
  EXPECT_EQ(own->FinProcessID, Finisher().FindMethod(20));
  // The last offer is the one made by default for 102. It has no price row behind it, so its
  // values are the table's, with the generic limits converted in the same way.
  TFinPricingRecord* byDefault = Finisher().GetPricingRecord(5);
  EXPECT_DOUBLE_EQ(byDefault->CostPerPart, 2.0);
  EXPECT_DOUBLE_EQ(byDefault->GenericMin1, 12.7);
  EXPECT_EQ(Finisher().GetPricingRecord(4)->FinProcessID, nullptr) << "77 is no method of the table";

  // Method 65 is offered only by an inactive fabricator.
  EXPECT_TRUE(Finisher().IsMethodOffered(20));
  EXPECT_FALSE(Finisher().IsMethodOffered(65));
  // Method 93 is in the table, but no row offers it and it is not marked as offered by default.
  EXPECT_FALSE(Finisher().IsMethodOffered(93));
}

TEST_F(FinisherTest, OffersAreRecordsNamedByFabricatorAndMethodAndAFabricatorMustOfferEveryChosenMethod) {
  CMultipleFabsManager& records = *Job().GetMultipleFabsManager();
  std::vector<std::string> texts;
  for (int i = 0; i < records.GetSFRsCount(); ++i)
    if (records.GetSFR(i)->GetFinishingOffer() != nullptr) texts.push_back(records.GetSFR(i)->GetMachineText());
  // One record for each offer, in the order of the offers, including those of an inactive
  // fabricator and of a method the table lacks.
  EXPECT_EQ(texts, (std::vector<std::string>{"F101-20", "F101-50", "F102-50", "F103-65", "F101-77", "F102-20"}));

  TFabricatorProperties* fab101 = Fabricators->FabricatorByID(101);
  TFabricatorProperties* fab102 = Fabricators->FabricatorByID(102);
  TFabricatorProperties* fab103 = Fabricators->FabricatorByID(103);
  EXPECT_TRUE(Finisher().IsFabricatorAcceptable(fab103)) << "with no method every fabricator offers the finisher";
  Finisher().AddUsedMethod(20, true);
  Finisher().AddUsedMethod(50, true);
  EXPECT_TRUE(Finisher().IsFabricatorAcceptable(fab101));
  // Fabricator 102 coats by its price row and brushes by its default offer, and both kinds count
  // alike.
  EXPECT_TRUE(Finisher().IsFabricatorAcceptable(fab102));
  EXPECT_FALSE(Finisher().IsFabricatorAcceptable(fab103));
  Finisher().AddUsedMethod(65, true);
  // One missing method is enough to refuse a fabricator: 101 still offers 20 and 50 but has no
  // offer for 65.
  EXPECT_FALSE(Finisher().IsFabricatorAcceptable(fab101)) << "101 does not brush surfaces";

  // A record performs the process of its offer's method only.
  TManufacturingProcess* brushing = Part().GetProcesses().FindFinishingProcess(20);
  TManufacturingProcess* coating = Part().GetProcesses().FindFinishingProcess(50);
  // The first record with an offer is F101-20, so it fits the brushing process and not the coating
  // one, though both belong to the same finisher.
  CSingleFabRecord* first = nullptr;
  for (int i = 0; i < records.GetSFRsCount() && first == nullptr; ++i)
    if (records.GetSFR(i)->GetFinishingOffer() != nullptr) first = records.GetSFR(i);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(Finisher().IsMachineOfSFR(first, brushing, true));
  EXPECT_FALSE(Finisher().IsMachineOfSFR(first, coating, true));
  EXPECT_FALSE(Finisher().AreProcessesEqual(brushing, coating));
  EXPECT_TRUE(Finisher().AreProcessesEqual(brushing, brushing));
}

TEST_F(FinisherTest, AMissingValueThatNoRecordCanGiveIsThePriceFilesError) {
  struct Case {
    const char* Name;
    // In the first case row 1 gives 101 its own CostPerPart, so the -1 is met only by the default
    // offer made for 102, which has no other source. In the second, row 7 leaves CostPerJob at -1
    // for method 12, and there is no table row to take it from.
    std::string Finishing;
    const char* Message;
  } cases[] = {
      {"-1 in the table of a default method",
       FinishingTable("25;-1;0;30;0;0;1;8;0.5;60;0;25;1.5;1.2;0.5;1") + PricingTable(),
       "The price file's FINISHING_TABLE gives no value of \"CostPerPart\" for finishing method 20."},
      {"-1 for a method the table lacks",
       FinishingTable() + PricingTable() + "7=7;G;102;12;-1;1;0;5;0;0;1;8;1;10;0;5;1;1;0;0\n",
       "The price file's FINISHING_PRICING offers finishing method 12, which FINISHING_TABLE lacks."},
  };
  for (const Case& c : cases) {
    UseFinishing(c.Finishing);
    // The error is raised when the works object is made from the tables, so UseFinishing stays
    // outside the captured call.
    EXPECT_EQ(fab_test::DataInvalidText([&] { Works(); }), c.Message) << c.Name;
  }
}

// ---------------------------------------------------------------- texts for the fabricator

TEST_F(FinisherTest, SpecificationLinesByPurpose) {
  Finisher().AddUsedMethodSpecs({20, 1}, true);
  Finisher().AddUsedMethod(50, true);
  Finisher().FPowderCoatColor = "9005";
  Bind(101, 20);
  EXPECT_EQ(Lines(spPricingInfo),
            (std::vector<std::string>{"Sides to process: Top", "Features: Hides scratches", "Appearance: Satin"}));
  // The plan export leaves out the appearance, and the specifications panel below gets no lines at
  // all.
  EXPECT_EQ(Lines(spPlanExport), (std::vector<std::string>{"Sides to process: Top", "Features: Hides scratches"}));
  EXPECT_TRUE(Lines(spSpecsPanel).empty());
  Bind(101, 50);
  // The colour line comes first and only for the powder coat. Its sides are the finisher's powder
  // sides, and no appearance line follows because method 50 has an empty appearance in the table.
  EXPECT_EQ(Lines(spFabricatorInfo), (std::vector<std::string>{"Color: RAL 9005", "Sides to process: Top, Bottom",
                                                               "Features: Durable colour"}));

  // A milled part is brushed all over: no sides.
  Bind(101, 20);
  UseMachines({mtMill, mtFinisher});
  EXPECT_EQ(Lines(spPricingInfo), (std::vector<std::string>{"Features: Hides scratches", "Appearance: Satin"}));
}

TEST_F(FinisherTest, TheHelpPictureLineIsOnlyForMethod65InTheFabricatorInformation) {
  // The default price file offers method 65 only at the inactive 103, so a seventh row adds an
  // offer at 101 to bind to.
  UseFinishing(FinishingTable() + PricingTable() + "7=7;G;101;65;30;2;0;25;0;0;2;8;1;60;0;20;1;1;0;0\n");
  Finisher().AddUsedMethodSpecs({65, 2}, true);
  Bind(101, 65);
  EXPECT_EQ(Lines(spFabricatorInfo),
            (std::vector<std::string>{"Sides to process: Bottom", "Features: Removes tool marks", "Appearance: Brushed",
                                      std::string(kFinishPictureHelpText) + " [1]"}));
  // Three lines are left, as the help picture is the only one that depends on this purpose.
  EXPECT_EQ(Lines(spPricingInfo).size(), 3u);
}

// The composer's view as the fabricator information gets it.
class ViewComposer : public IFabInfoComposer {
public:
  // The composer registers itself globally for its own lifetime. `View` is already constructed
  // when this body runs and still exists when the destructor unregisters, so the global pointer
  // never leads to a destroyed view.
  ViewComposer() { SetFabInfoComposer(this); }
  ~ViewComposer() override { SetFabInfoComposer(nullptr); }
  CInfoRE& GetInfoRE() override { return View; }
  // Lines sent this way are dropped, so Lines() shows only what was written to the view itself.
  std::int32_t AddLine(const AnsiString&, const AnsiString&, std::int32_t, double) override { return 0; }
  bool AddComponentLine(const AnsiString&, std::int32_t, std::int32_t*, bool, double) override { return true; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < View.GetLineCount(); ++i) lines.push_back(View.GetLine(i));
    return lines;
  }
  CInfoLineBuffer View;
};

TEST_F(FinisherTest, FabricatorInstructionsAddTheTextsOfTheMethodsTypeOrIdentifierOnly) {
  Finisher().AddUsedMethodSpecs({20, 3}, true);
  Bind(101, 20);
  ViewComposer composer;
  Finisher().WriteFabInstructions(composer.View);
  // The process name and the specification lines come first, then the finishing texts of the
  // matching rows in table order: row 2 by method number, row 6 by type. Row 5 matches the type
  // too, but its finishing text is empty and adds no blank line.
  EXPECT_EQ(composer.Lines(),
            (std::vector<std::string>{"Finish: Brush - Satin brush #4", "Sides to process: Top, Bottom",
                                      "Features: Hides scratches", "Appearance: Satin", "Brush along the long side.",
                                      "Brushes go last."}));
  // All six rows are kept, also those that no method selects; the selection happens when the
  // instructions are written.
  ASSERT_EQ(Finisher().GetFabInfoRecords().size(), 6u);
  EXPECT_EQ(Finisher().GetFabInfoRecords()[4].MachiningSectionText, "Machining only.");
  EXPECT_EQ(Finisher().GetFabInfoRecords()[1].ObjectRef, (TFinishingObjectRef{fokMethod, 20}));
}

// ---------------------------------------------------------------- compatibility rules

TEST(FinishingObjectTest, ObjectTextsParseByTheirFirstFiveLetters) {
  struct Case {
    const char* Text;
    // The first five letters choose the kind in either letter case, and the whole remainder must
    // be a number, otherwise it is -1: "SETID4x" gives -1, not 4. An unknown prefix still yields
    // its number, and a text without anything after the prefix has no kind.
    TFinishingObjectRef Object;
  } cases[] = {
      {"FINID12", {fokMethod, 12}}, {"finid12", {fokMethod, 12}},  {"FINID", {fokNone, -1}},
      {"FINIDx", {fokMethod, -1}},  {"ABCDE5", {fokNone, 5}},       {"", {fokNone, -1}},
      {"FINTY5", {fokFinishingType, 5}}, {"MatId3", {fokMaterial, 3}}, {"MATGR2", {fokMaterialGroup, 2}},
      {"BSMET1", {fokBaseMetal, 1}}, {"SETID4", {fokSet, 4}},       {"SETID4x", {fokSet, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(CFinishingCompatibilityManager::ParseObject(c.Text), c.Object) << c.Text;
}

class CompatibilityTest : public FinisherTest {
protected:
  // Rules on groups and single materials need the material tables, which come from a sample store
  // separate from the test's own price file.
  CompatibilityTest() { CreateMaterialTables(SampleStore()); }
  ~CompatibilityTest() override { FreeMaterialTables(); }

  static TCryptIniFile& SampleStore() {
    // Opened once and shared by all tests of this class. Being static, it outlives the material
    // tables each test creates from it.
    static TCryptIniFile store{price_test::SampleFolder() + "/zov.dat", false, price_test::SampleKeys()};
    store.FReadOnly = true;
    return store;
  }

  // A manager over rules "Object1;Object2;Relation;Condition", sets "code;name" and set entries
  // "SetID;Object".
  std::unique_ptr<CFinishingCompatibilityManager> Rules(const std::vector<std::string>& rules,
                                                        const std::vector<std::string>& entries = {}) {
    // Row numbers are made here, so the first rule "FINTY5;FINTY5;;" becomes
    // "1=1;Rule;FINTY5;FINTY5;;". Only set 1 has a row in the sets table; entries may still name
    // other numbers.
    std::string text = "[FinishingCompatibilityTable]\nStructure=FinishingCompatibilityTableCount;Names;Object1;Object2;"
                       "Relation;Condition\n";
    for (std::size_t i = 0; i < rules.size(); ++i)
      text += std::to_string(i + 1) + "=" + std::to_string(i + 1) + ";Rule;" + rules[i] + "\n";
    text += "[FinishingCompatibilitySetsTable]\nStructure=FinishingCompatibilitySetsTableCount;Names\n1=1;First\n";
    text += "[FinishingCompatibilitySetEntriesTable]\nStructure=FinishingCompatibilitySetEntriesTableCount;Names;"
            "SetID;Object\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
      text += std::to_string(i + 1) + "=" + std::to_string(i + 1) + ";Entry;" + entries[i] + "\n";
    // The manager receives a pointer into this store, so the store is a member. Another call
    // replaces it, after which a manager from an earlier call must not be used.
    rules_ = std::make_unique<fab_test::Store>(text);
    return std::make_unique<CFinishingCompatibilityManager>(Finisher(), &rules_->store);
  }

  std::unique_ptr<fab_test::Store> rules_;
};

TEST_F(CompatibilityTest, ATypeRuleForbidsTwoMethodsOfThatTypeEitherWay) {
  auto rules = Rules({"FINTY5;FINTY5;;"});
  EXPECT_FALSE(rules->AreMethodsCompatible(50, 51));
  EXPECT_FALSE(rules->AreMethodsCompatible(51, 50));
  // The rule needs a method of type 5 on both of its sides, and 20 is of type 2. The next pair
  // shares a type, but no rule names that type.
  EXPECT_TRUE(rules->AreMethodsCompatible(50, 20));
  EXPECT_TRUE(rules->AreMethodsCompatible(20, 65));
}

TEST_F(CompatibilityTest, MaterialRulesBySetsGroupsAndSingleMaterials) {
  // Sample materials: 1 aluminium (group 1), 2 stainless steel (group 2), 91 tool steel (group 6).
  struct Case {
    const char* Name;
    // The method and the material may stand on either side of a rule: some cases name the material
    // first, others the method.
    std::vector<std::string> Rules;
    // Set members are looked at one level deep: with "1;SETID2" and "2;MATGR6", material 91 of
    // group 6 is not found through set 1, so the method stays allowed.
    std::vector<std::string> Entries;
    std::int32_t Material;
    std::int32_t Method;
    // Any rule that matches forbids, even one whose relation reads "Allows", and without a
    // matching rule the method is compatible.
    bool Compatible;
  } cases[] = {
      {"a group rule", {"FINID20;MATGR1;Excludes;"}, {}, 1, 20, false},
      {"another group", {"FINID20;MATGR1;Excludes;"}, {}, 2, 20, true},
      {"the material itself", {"MATID91;FINID20;;"}, {}, 91, 20, false},
      {"another material of its group", {"MATID2;FINID20;;"}, {}, 91, 20, true},
      {"a set member", {"FINID20;SETID1;;"}, {"1;MATGR6", "1;MATGR2"}, 91, 20, false},
      {"a set without members", {"FINID20;SETID1;;"}, {}, 91, 20, true},
      {"a set inside a set", {"FINID20;SETID1;;"}, {"1;SETID2", "2;MATGR6"}, 91, 20, true},
      {"a base metal", {"BSMET1;MATGR6;;"}, {}, 91, 51, false},
      {"a base metal on a group, named first", {"BSMET2;MATGR1;;"}, {}, 1, 93, false},
      {"a type", {"FINTY2;MATID1;;"}, {}, 1, 65, false},
      {"relation and condition are notes", {"FINID20;MATGR1;Allows;Never"}, {}, 1, 20, false},
      {"empty rules", {}, {}, 1, 20, true},
  };
  for (const Case& c : cases) {
    auto rules = Rules(c.Rules, c.Entries);
    // The manager is made over this finisher and takes the material from its part, so the code is
    // set before the question is asked.
    Part().FRawMaterialCode = c.Material;
    // A code the sample tables lack would leave the part without a material, and the expectation
    // below would no longer test the rule.
    ASSERT_NE(Part().GetRawMaterial(), nullptr) << c.Name;
    EXPECT_EQ(rules->IsMethodCompatibleWithMaterial(c.Method), c.Compatible) << c.Name;
  }
}

TEST_F(CompatibilityTest, AMethodTheTableLacksMatchesOnlyItsOwnIdentifier) {
  EXPECT_FALSE(Rules({"FINID12;FINID20;;"})->AreMethodsCompatible(12, 20));
  // The type and the base metal of method 12 are unknown, so rules on them do not match. In
  // particular it is not treated as base metal 0, while 65, whose row does say 0, is refused by
  // the same rule.
  EXPECT_TRUE(Rules({"FINTY2;FINID20;;"})->AreMethodsCompatible(12, 20));
  EXPECT_TRUE(Rules({"BSMET0;FINID20;;"})->AreMethodsCompatible(12, 20));
  EXPECT_FALSE(Rules({"BSMET0;FINID20;;"})->AreMethodsCompatible(65, 20));
}

TEST_F(CompatibilityTest, TheFinisherAsksItsOwnRulesAndWithoutRulesAllowsEverything) {
  EXPECT_TRUE(Finisher().AreMethodsCompatible(50, 51));
  Part().FRawMaterialCode = 1;
  EXPECT_TRUE(Finisher().IsMethodCompatible(20));
  UseFinishing(FinishingTable() + PricingTable() +
               "[FinishingCompatibilityTable]\nStructure=FinishingCompatibilityTableCount;Names;Object1;Object2;"
               "Relation;Condition\n1=1;Powder;FINTY5;FINTY5;;\n2=2;Brush;FINID20;MATGR1;;\n");
  EXPECT_FALSE(Finisher().AreMethodsCompatible(50, 51));
  // UseFinishing destroyed the earlier works object together with its part, so the material has to
  // be set again on the new one.
  Part().FRawMaterialCode = 1;
  EXPECT_FALSE(Finisher().IsMethodCompatible(20));
  // Method 65 is of the same type as 20, but the second rule names only the identifier 20, so on
  // the same material it stays allowed.
  EXPECT_TRUE(Finisher().IsMethodCompatible(65));
}

}  // namespace
