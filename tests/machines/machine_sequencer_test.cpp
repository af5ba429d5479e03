// The order of a part's processes: the precedence table between machine kinds, the full rule
// with finishing methods, the sort of the part's processes with comment and export lines put
// last, and the finisher's used methods following their processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "machines/comment_machine.h"
#include "machines/export_machine.h"
#include "machines/finishing_methods.h"
#include "machines/machine_sequencer.h"
#include "support/plain_shop.h"
#include "support/used_methods.h"

namespace {

// A finisher with a table of methods (identifier -> type); its used methods are below.
class FinisherMethodsKind : public PlainKind<CMachineTool>, public IFinisherMethods {
public:
  FinisherMethodsKind(IMachineOwner& owner, std::int32_t mti) : PlainKind<CMachineTool>(owner, mti, mtFinisher) {}

  std::uint8_t GetMethodType(std::int32_t id) override {
    auto it = Methods.find(id);
    ZASSERT_TEXT(it != Methods.end(), "FinProcessID != NULL");
    return it->second.Type;
  }
  bool IsMethodOfType2Or6(std::int32_t id) override {
    const std::uint8_t type = GetMethodType(id);
    return type == 2 || type == 6;
  }
  int GetPricingRecordsCount() override { return 0; }
  TFinPricingRecord* GetPricingRecord(int) override {
    ZASSERT_TEXT(false, "_Index >= 0 && _Index < FPricingRecordsList->Count");
    return nullptr;
  }

  std::map<std::int32_t, TFinishingMethod> Methods;
};

// The finisher with its used methods; it takes part in a part while it has used methods.
using FinisherKind = UsedMethodsFinisher<FinisherMethodsKind>;

// A shop with a machine of every kind of the type table, and a part whose processes a test
// lists; each process's machine gets a line in the design so that it counts as used.
class SequencerTest : public MachinesTest {
protected:
  SequencerTest() {
    RegisterDrawingClasses();
    for (int v = 0; v < 6; ++v) design.AddContainer();
    top = dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0));
    owner.Design = &design;
    for (const TMachineTypeInfo& row : MachineTypeTable()) {
      std::unique_ptr<CMachineTool> machine;
      if (row.Code == mtComment)
        machine = NewMachine<CCommentMachine>(owner, -1);
      else if (row.Code == mtExport)
        machine = NewMachine<CExportMachine>(owner, -1);
      else if (row.Code == mtFinisher)
        machine = NewMachine<FinisherKind>(owner, row.MTI);
      else
        machine = NewMachine<PlainRunMachine>(owner, row.MTI, row.Code);
      owner.Shop[row.Code] = machine.get();
      shop.push_back(std::move(machine));
    }
    finisher = dynamic_cast<FinisherKind*>(owner.Shop[mtFinisher]);
    finisher->Methods = {{10, {10, 2, "Deburr"}},     {20, {20, 6, "Grain"}},  {30, {30, 1, "Paint"}},
                         {40, {40, 4, "Silk screen"}}, {92, {92, 2, "Passivate"}}};
  }

  void Use(std::uint8_t code) {
    if (code != mtFinisher) top->AddStraightForMachine(code, true, 0, 10.0 * code, 10, 10.0 * code);
    owner.AddUsedProcess(owner.Shop[code], -1);
  }
  void Use(const std::vector<std::uint8_t>& codes) {
    for (std::uint8_t code : codes) Use(code);
  }
  // A finisher process with its method, which the finisher uses.
  void Finish(std::int32_t method, std::uint32_t option = 0) {
    auto process = std::make_unique<TManufacturingProcess>();
    process->MT = finisher;
    process->Name = finisher->GetName();
    process->FinProcessID = &finisher->Methods.at(method);
    owner.InsertUsedProcess(owner.AddCatalogueProcess(std::move(process)), -1);
    finisher->Used.push_back({method, option});
  }

  // The processes as "6" for a kind or "F30" for a finisher process with its method.
  std::vector<std::string> Order() {
    std::vector<std::string> order;
    for (const auto& process : owner.Processes) {
      if (process->MT == finisher && process->FinProcessID != nullptr)
        order.push_back("F" + std::to_string(process->FinProcessID->ID));
      else
        order.push_back(std::to_string(process->MT->GetMTT()));
    }
    return order;
  }
  std::vector<std::int32_t> UsedMethods() {
    std::vector<std::int32_t> methods;
    for (const auto& entry : finisher->Used) methods.push_back(entry.MethodID);
    return methods;
  }
  TManufacturingProcess* Process(int index) { return owner.Processes.at(static_cast<std::size_t>(index)); }

  CMachineCollectionDrawingContainer design;
  CMachineDrawingContainer* top = nullptr;
  std::vector<std::unique_ptr<CMachineTool>> shop;
  FinisherKind* finisher = nullptr;
};

std::vector<std::uint8_t> AllCodes() {
  std::vector<std::uint8_t> codes;
  for (const TMachineTypeInfo& row : MachineTypeTable()) codes.push_back(row.Code);
  return codes;
}

}  // namespace

// Every pair of kinds of the shop: a kind follows another exactly when the table lists it, or
// when either is a null machine.
TEST_F(SequencerTest, PrecedenceTableBetweenKinds) {
  CShopManager rules(owner);
  rules.Fill();
  const std::map<std::uint8_t, std::vector<std::uint8_t>> table = {
      {mtTap, {1, 16, 5, 18, 19, 0}},
      {mtBending, {0, 1, 16, 5, 10, 18, 19}},
      {mtVacMoldDieCut, {7}},
      {mtFinisher, {0, 1, 5, 16, 10, 18, 19}},
  };
  for (std::uint8_t kind = 0; kind < kSequencedTypesCount; ++kind) {
    auto row = table.find(kind);
    const std::vector<std::uint8_t> expected = row == table.end() ? std::vector<std::uint8_t>{} : row->second;
    const std::size_t count = static_cast<std::size_t>(rules.GetAfterCount()[kind]);
    const auto& list = rules.GetAfterList()[kind];
    EXPECT_EQ(std::vector<std::uint8_t>(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count)), expected)
        << "kind " << int(kind);
  }
  for (std::uint8_t kind : AllCodes())
    for (std::uint8_t other : AllCodes()) {
      auto row = table.find(kind);
      const bool listed = row != table.end() && std::count(row->second.begin(), row->second.end(), other) > 0;
      const bool pseudo = kind == mtComment || kind == mtExport || other == mtComment || other == mtExport;
      EXPECT_EQ(rules.MustComeAfter(kind, other), listed || pseudo) << int(kind) << " after " << int(other);
    }

  // Filling again gives the same table, not a longer one.
  rules.Fill();
  EXPECT_EQ(rules.GetAfterCount()[mtBending], 7);
}

TEST_F(SequencerTest, RelatedKindsAreThoseAKindMustFollow) {
  CShopManager rules(owner);
  rules.Fill();
  using Codes = std::vector<std::uint8_t>;
  EXPECT_EQ(rules.GetRelatedMachineTypes(mtLaserCutter), (Codes{14, 15}));
  EXPECT_EQ(rules.GetRelatedMachineTypes(mtLathe), (Codes{14, 15}));
  EXPECT_EQ(rules.GetRelatedMachineTypes(mtTap), (Codes{0, 1, 5, 14, 15, 16, 18, 19}));
  EXPECT_EQ(rules.GetRelatedMachineTypes(mtVacMoldDieCut), (Codes{7, 14, 15}));
  EXPECT_EQ(rules.GetRelatedMachineTypes(mtComment), AllCodes());

  // A code without a machine in the shop is neither listed nor allowed as an argument.
  owner.Shop.erase(mtVacMold);
  EXPECT_EQ(rules.GetRelatedMachineTypes(mtVacMoldDieCut), (Codes{14, 15}));
  EXPECT_THROW(rules.MustComeAfter(mtVacMoldDieCut, mtVacMold), EAssertionFailed);
  EXPECT_THROW(rules.MustComeAfter(9, mtLaserCutter), EAssertionFailed);
}

TEST_F(SequencerTest, SortedProcessesFollowTheRulesAndKeepTheirOrderOtherwise) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Used;
    std::vector<std::string> Expected;
  };
  const Case cases[] = {
      {"cut before bent", {6, 5}, {"5", "6"}},
      {"tapped between cutting and bending", {6, 10, 5}, {"5", "10", "6"}},
      {"molded before die cut", {8, 7}, {"7", "8"}},
      {"milled and punched, then tapped, then bent", {10, 0, 6, 1}, {"0", "1", "10", "6"}},
      {"no rule between them", {21, 17, 2, 20}, {"21", "17", "2", "20"}},
      {"comment, then export, last", {15, 14, 18, 6}, {"18", "6", "14", "15"}},
      {"export alone", {15, 16}, {"16", "15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    owner.Processes.clear();
    for (int v = 0; v < 6; ++v) design.GetContainer(v)->ClearAll();
    Use(c.Used);
    CMachineSequencer(owner).SortProcesses();
    EXPECT_EQ(Order(), c.Expected);
  }
}

TEST_F(SequencerTest, ProcessesWithoutLinesAreDropped) {
  Use({mtBending, mtLaserCutter});
  owner.AddUsedProcess(owner.Shop[mtWaterJet], 0);  // no water-jet line in the design
  owner.AddUsedProcess(owner.Shop[mtComment], -1);  // nor a comment line
  CMachineSequencer(owner).SortProcesses();
  EXPECT_EQ(Order(), (std::vector<std::string>{"5", "6"}));
}

// Early finishes (types 2 and 6) before the bend by identifier, 92 after them and after the
// bend; then the other finishes by identifier. The finisher's methods follow, options kept.
TEST_F(SequencerTest, FinishesAmongThemselvesAndAroundTheBend) {
  Use(mtBending);
  Finish(92, 9200);
  Finish(40, 4000);
  Finish(30, 3000);
  Finish(20, 2000);
  Finish(10, 1000);
  Use(mtLaserCutter);

  CMachineSequencer(owner).SortProcesses();
  EXPECT_EQ(Order(), (std::vector<std::string>{"5", "F10", "F20", "6", "F92", "F30", "F40"}));
  EXPECT_EQ(UsedMethods(), (std::vector<std::int32_t>{10, 20, 92, 30, 40}));
  for (const auto& entry : finisher->Used) EXPECT_EQ(entry.Sides, static_cast<std::uint32_t>(entry.MethodID * 100));
  EXPECT_EQ(finisher->ChangeMarks, 0);  // reordering does not mark the part changed
}

TEST_F(SequencerTest, FullRuleBetweenFinishesAndTheBend) {
  Use(mtBending);
  Finish(10);
  Finish(92);
  Finish(30);
  TManufacturingProcess* bend = Process(0);
  TManufacturingProcess* early = Process(1);
  TManufacturingProcess* last = Process(2);
  TManufacturingProcess* late = Process(3);
  CShopManager rules(owner);
  rules.Fill();
  struct Case {
    TManufacturingProcess* Process;
    TManufacturingProcess* Previous;
    bool Expected;
  };
  const Case cases[] = {
      {bend, early, true},   {early, bend, false}, {bend, last, false}, {last, bend, true},
      {bend, late, false},   {late, bend, true},   {last, early, true}, {early, last, false},
      {late, last, true},    {last, late, false},  {late, early, true}, {early, late, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(rules.MustPrecede(cases[i].Process, cases[i].Previous), cases[i].Expected) << "case " << i;
}

TEST_F(SequencerTest, BrokenFinisherDataAreInternalErrors) {
  Use(mtBending);
  owner.AddUsedProcess(finisher, -1);  // a finisher process without a method
  finisher->Used.push_back({30, 0});
  CShopManager rules(owner);
  rules.Fill();
  try {
    rules.MustPrecede(Process(0), Process(1));
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(AnsiString(e.what()).find("PrevFinProcessID != NULL"), AnsiString::npos) << e.what();
  }

  // A finishing process whose method the finisher does not use.
  owner.Processes.pop_back();
  finisher->Used.clear();
  Finish(30);
  finisher->Used = {{10, 0}};
  try {
    CMachineSequencer(owner).AlignFinisherMethods();
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(AnsiString(e.what()).find("bFound"), AnsiString::npos) << e.what();
  }
}

TEST_F(SequencerTest, AShopWithoutFinisherHasNoMethodsToAlign) {
  Use({mtBending, mtLaserCutter});
  owner.Shop.erase(mtFinisher);
  CMachineSequencer(owner).SortProcesses();
  EXPECT_EQ(Order(), (std::vector<std::string>{"5", "6"}));
}
