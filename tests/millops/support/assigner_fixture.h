// The mill's operation assigner over a catalogue made from price-file text, for the planner's
// tests: an assigner whose mill, part and shop the test gives, and a design of six views whose
// Top view holds mill blocks with the mill's line parameters.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/recording_dialogs.h"
#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "experts/expert_error.h"
#include "foundation/crypt_ini.h"
#include "foundation/message_dialog.h"
#include "foundation/price_file_fixture.h"
#include "foundation/progress.h"
#include "jobs/fabricator_properties.h"
#include "mill/cut_tool_library.h"
#include "mill/mill_params.h"
#include "mill/support/catalogue_fixture.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/support/mill_view.h"

namespace assigner_test {


using mill_test::Section;
using mill_test::ToolRow;
using mill_test::ToolsSection;

// A tool row in millimetres (the table keeps inches).
inline ToolRow Tool(int code, double diameterMm, const std::string& flute = "3", const std::string& type = "0") {
  // Upper and Shank take the cutting diameter's text, so a test that needs a different shank or
  // upper size changes the returned row before passing it to Load.
  ToolRow row;
  row.Code = code;
  row.Name = "Tool " + std::to_string(code);
  // std::to_string keeps six decimals: 12.7 mm becomes 0.500000, but 10 mm becomes 0.393701, which
  // reads back as 10.0000054 mm. Compare diameters from the catalogue with a tolerance.
  row.Diameter = std::to_string(diameterMm / 25.4);
  row.Upper = row.Diameter;
  row.Shank = row.Diameter;
  row.Flute = flute;
  row.Type = type;
  return row;
}

inline std::string Inches(double mm) { return std::to_string(mm / 25.4); }

// An assigner whose mill, part and shop the test gives.
class TestAssigner : public CMillOperationAssigner {
public:
  TestAssigner(const CCutToolLibrary& tools, TCryptIniFile* store, CCollectionDrawingContainer* design)
      : CMillOperationAssigner(tools, store, design) {
    // These two are in millimetres, while Constants holds the same chuck sizes in inches (1.25 and
    // 1.0). A test that changes one side must change the other to keep them in agreement.
    FChuckLength = 1.25 * 25.4;
    FMaxChuckDiameter = 25.4;
  }
  int MillEntryCount() override { return static_cast<int>(Entries.size()); }
  std::int32_t MillEntryId(int index) override { return Entries.at(static_cast<std::size_t>(index)); }
  // An id not in Entries selects entry 0, and of duplicate ids the last one wins. Selected records
  // the id asked for in either case, so it shows the calls in order, not the entries they led to.
  void SelectMillEntry(std::int32_t id) override {
    Current = 0;
    for (std::size_t i = 0; i < Entries.size(); ++i)
      if (Entries[i] == id) Current = static_cast<int>(i);
    Selected.push_back(id);
  }
  std::int32_t CurrentMillEntryId() override { return Entries.empty() ? -1 : Entries[static_cast<std::size_t>(Current)]; }
  int CurrentMillEntryIndex() override { return Current; }
  // The list gets borrowed pointers: Able keeps ownership, so they last only as long as its
  // elements do.
  void ListAbleMachines(std::vector<IMachineProperties*>& machines) override {
    machines.clear();
    for (auto& machine : Able) machines.push_back(machine.get());
  }
  bool IsPartMilled() override { return true; }
  bool IsPartTurned() override { return Turned; }
  bool MillsAllSurfaces() override { return AllSurfaces; }
  bool MachinesPreCutSurfaces() override { return PreCut; }
  // Succeeds even while Stock is still all zeros, so a test that depends on the stock must fill it
  // first.
  bool GetStockSizes(double sizes[3]) override {
    for (int i = 0; i < 3; ++i) sizes[i] = Stock[i];
    return true;
  }
  std::uint8_t LastFaceIndex() override { return LastFace; }
  bool HasRawMaterial() override { return HasMaterial; }
  // Without a material the answer is 200 and Hardness is ignored; the material code below stays 3
  // either way.
  double RawMaterialHardness() override { return HasMaterial ? Hardness : 200.0; }
  std::int32_t RawMaterialCode() override { return 3; }
  // A name missing from the map answers 0 and is not added to it.
  double MillConstant(const char* name) override { return Constants.count(name) ? Constants.at(name) : 0.0; }
  void BuildOperationSequence() override { ++SequenceBuilds; }
  CProgressManager* Progress() override { return &ProgressWindow; }
  bool InDebugMode() override { return Debug; }
  TMillPlanningSteps Steps() override { return PlanSteps; }

  // Adds to Entries and Able together, so that one index means the same machine in both. The
  // machine lives on the heap, so the returned reference survives later calls that make the
  // vectors grow. As Current starts at 0, the first machine added is the current one until another
  // is selected.
  TMachineProperties& AddMachine(std::int32_t id, int atc, int capacity, int flute1 = 1, int flute2 = 3,
                                 double depthLimit = 2.5) {
    Entries.push_back(id);
    Able.push_back(std::make_unique<TMachineProperties>(nullptr));
    TMachineProperties& m = *Able.back();
    m.SetMachID(id);
    m.SetIntProperty(61, atc);
    m.SetIntProperty(62, capacity);
    m.SetIntProperty(63, flute1);
    m.SetIntProperty(64, flute2);
    m.SetFloatProperty(46, depthLimit);
    return m;
  }

  std::vector<std::int32_t> Entries;
  std::vector<std::unique_ptr<TMachineProperties>> Able;
  std::vector<std::int32_t> Selected;
  int Current = 0;
  bool Turned = false;
  bool AllSurfaces = false;
  bool PreCut = false;
  double Stock[3] = {0, 0, 0};  // inches: thickness, then along y and x
  std::uint8_t LastFace = 0;
  bool HasMaterial = true;
  double Hardness = 100.0;
  bool Debug = false;
  int SequenceBuilds = 0;
  std::map<std::string, double> Constants{{"ChuckLength", 1.25}, {"MaxChuckDiameter", 1.0},
                                          {"ToolHolderCapacity", 16}};
  CProgressManager ProgressWindow;
  TMillPlanningSteps PlanSteps;
};

// A part of aluminium (Brinell 95) milled with the price file's own mill constants and the
// planning steps start-up installs.
class AluminiumAssigner : public TestAssigner {
public:
  AluminiumAssigner(const CCutToolLibrary& tools, TCryptIniFile* store, CCollectionDrawingContainer* design)
      : TestAssigner(tools, store, design), Store(*store) {
    Hardness = 95;
  }
  // Looked up in the store at each call, in place of the Constants map; a missing key gives 0.
  double MillConstant(const char* name) override { return Store.ReadReal("Mill", name, 0.0); }
  TMillPlanningSteps Steps() override { return GetMillPlanningSteps(); }
  TCryptIniFile& Store;
};

class AssignerTest : public ::testing::Test {
protected:
  AssignerTest() {
    SetMessageDialogService(&Dialogs);
    RegisterDrawingClasses();
    RegisterMachineParamClasses();
    RegisterMillParamsClass();
    InstallMillOperationParams();
    for (int i = 0; i < 6; ++i) Design.AddContainer();
  }
  // The assigner refers to the library, the store and the design, so it goes first. The design is
  // emptied while the mill's operation parameters are still installed, and the dialog service is
  // unset before the Dialogs member it points to is destroyed.
  ~AssignerTest() override {
    Assigner.reset();
    Library.reset();
    Design.Clear();
    RemoveMillOperationParams();
    store.DiscardChanges();
    SetMessageDialogService(nullptr);
  }

  // Replaces the catalogue and the assigner, so references from an earlier call dangle and its
  // machines and settings are lost, while lines already drawn in Design stay. The text in more
  // follows the tools section directly and so has to open a section of its own.
  TestAssigner& Load(const std::vector<ToolRow>& tools, const std::string& more = "") {
    Assigner.reset();
    Library.reset();
    store.SetText(ToolsSection(tools) + more);
    Library = std::make_unique<CCutToolLibrary>(store);
    Assigner = std::make_unique<TestAssigner>(*Library, &store, &Design);
    Assigner->FContainer = Top();
    return *Assigner;
  }

  CMachineDrawingContainer* Top() { return GetMachineView(Design, 0); }

  // A mill region of the Top view with the mill's line parameters.
  CGroup* Block(double x0, double y0, double x1, double y1, double height) {
    CGroup* g = Top()->AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(kMill);
    g->SetHeight(1, height);
    // A group's parameters are its first member's.
    g->GetObj(0)->ReplaceMachineParams(new CMillParams(), true);
    return g;
  }
  static CMillOperationParams* Ops(CDrawingPrim* line) { return CMillOperationAssigner::OperationsOf(line); }
  // The line must already have operations. An empty answer means no error object of this class,
  // one whose Error is not set, or an error without text.
  static AnsiString ErrorOf(CDrawingPrim* line) {
    auto* error = dynamic_cast<TExpertError*>(Ops(line)->ExpertError.get());
    return error != nullptr && error->Error ? error->FMessage : AnsiString();
  }

  // A zone of the kind on a free-standing operation set.
  CBaseTreatmentZone* FreeZone(std::uint8_t kind) {
    // Every zone made in a test joins the same FreeOps, apart from the operations of any drawn
    // line.
    CBaseTreatmentZone* zone = FreeOps.CreateZone(kind);
    FreeOps.InsertZone(zone, -1);
    return zone;
  }
  // Needs a Load before it, since Assigner is null until then. The side angle is in radians, a
  // right angle by default.
  bool Choose(CBaseTreatmentZone* zone, std::uint8_t type, double maxDiameter, double sideAngle = kPi / 2,
              double addDimension = 0, std::uint8_t exact = 0, const char* subtypes = nullptr, double depth = 10) {
    return Assigner->ChooseTool(zone, type, -1, depth, subtypes, sideAngle, addDimension, exact, 0, 0, 0, maxDiameter);
  }
  // Copies bytes up to the first one of 4 or more, which must exist to end the reading: 2, 0, 3,
  // 255 gives {2, 0, 3}. Null gives an empty list.
  static std::vector<int> Order(const std::uint8_t* order) {
    std::vector<int> bytes;
    for (; order != nullptr && *order < 4; ++order) bytes.push_back(*order);
    return bytes;
  }

  RecordingDialogs Dialogs;
  // Declared before the store, whose file lies in this folder, so that the folder is destroyed
  // after it.
  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  std::unique_ptr<CCutToolLibrary> Library;
  CMachineCollectionDrawingContainer Design;
  std::unique_ptr<TestAssigner> Assigner;
  CMillOperationParams FreeOps;
};

}  // namespace assigner_test
