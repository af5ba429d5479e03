// The program started the way main starts it, in the locale its environment names: every number
// the user sees and types follows that one locale (Qt's, the C library's and C++'s alike), while
// what goes into files keeps ".". CTest runs this program under LC_ALL=de_DE.UTF-8 and under a
// locale the system lacks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTest>

#include <QMainWindow>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <typeinfo>

#include <stdlib.h>
#include <locale>
#include <string>
#include <vector>

#include "app/appearance_manager.h"
#include "app/features_manager.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "drawing/machine_services.h"
#include "drawing/text_objects.h"
#include "editor/primitives_converter.h"
#include "editor/support/design_bytes.h"
#include "editor/ui/editor_panel.h"
#include "editor/editor_control.h"
#include "experts/expert_error.h"
#include "foundation/crypt_ini.h"
#include "program/support/run_program.h"
#include "foundation/data_table.h"
#include "foundation/number_text.h"
#include "jobs/decorativeness_manager.h"
#include "jobs/design_blocks.h"
#include "jobs/job_slots.h"
#include "jobs/support/block_bytes.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "foundation/typed_values.h"
#include "foundation/unit_text.h"
#include "foundation/user_data.h"
#include "foundation/ui/data_table_grid.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "machines/null_machine.h"
#include "program_start.h"
#include "regions/updated_region.h"

namespace {

std::string EnvironmentLocale() {
  const char* all = std::getenv("LC_ALL");
  return all != nullptr ? all : "";
}

using program_test::PlainStart;

// Starts the program (with a design to open, when given) with the checks as its first work, then
// ends it.
void RunProgramWith(const std::function<void()>& checks, const std::string& design = {}, bool plain = true) {
  if (plain) PlainStart();
  program_test::SelfTestPassed();
  char name[] = "tessaline";
  std::string path = design;
  char* argv[] = {name, path.empty() ? nullptr : path.data(), nullptr};
  bool ran = false;
  const int code = RunTessaline(path.empty() ? 1 : 2, argv, [&] {
    checks();
    ran = true;
    QApplication::quit();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ran);
}

char CppDecimalPoint() { return std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(); }

std::string PrintedByC(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A price-file table of four costs shown in a data-table grid that sorts by a header click.
struct CostGrid {
  CostGrid() {
    store.SetText("[M]\nStructure=MCount;Names;Cost\n1=1;a;2.5\n2=2;b;10\n3=3;c;1.5\n4=4;d;1.25\n");
    table.AddField("Cost", dtftFloat, "Cost", "Cost index", true);
    table.Open();
    grid.DTColumns->Add("Names", "Name", "", dtftString, 0);
    grid.DTColumns->Add("Cost", "Cost", "", dtftFloat, 0);
    grid.DataTable = &table;
    grid.SortByClick = true;
    grid.ApplyDTColumns();
    grid.resize(400, 300);
    grid.show();
    grid.FillWithDataTableValues(true);
  }
  ~CostGrid() { store.DiscardChanges(); }
  std::vector<AnsiString> Costs() const {
    std::vector<AnsiString> out;
    for (int r = 1; r < grid.GetRowCount(); ++r) out.push_back(grid.GetCell(1, r));
    return out;
  }
  void ClickCostHeader() {
    QHeaderView* header = grid.Header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
  }
  // Writes a text as a closing in-place editor does.
  void Type(int col, int row, const char* text) {
    grid.Model()->setData(grid.Model()->index(grid.Model()->ViewRowOf(row), col), QString(text), Qt::EditRole);
  }
  AnsiString StoredCost(int record) {
    table.GotoRecord(record);
    return table.GetField("Cost");
  }

  TCryptIniFile store{"/nonexistent/tessaline-test/zov.dat", false};
  TDataTable table{&store, "M"};
  TDataTableGrid grid;
};

}  // namespace

TEST(ProgramStart, NumbersFollowTheEnvironmentsLocaleAndFilesKeepThePoint) {
  if (EnvironmentLocale() != "de_DE.UTF-8") GTEST_SKIP() << "run by CTest under LC_ALL=de_DE.UTF-8";
  RunProgramWith([] {
    // One locale: the C library, C++ and Qt agree.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(PrintedByC(2.5), "2,50");
    EXPECT_EQ(CppDecimalPoint(), ',');
    EXPECT_EQ(QLocale().decimalPoint(), ",");

    // Shown with ",": lengths and plain numbers.
    EXPECT_EQ(FormatLengthInUnit(2.5, 0, true, 1), "2,5 mm");
    EXPECT_EQ(FormatGeneral(1.25), "1,25");
    // Typed with ",": 2,5 is two and a half millimetres, never 25.
    double mm = 0.0;
    ASSERT_TRUE(ParseLengthText("2,5", mm, 0));
    EXPECT_DOUBLE_EQ(mm, 2.5);

    // A grid shows reals with "," and sorts them by their value.
    CostGrid costs;
    EXPECT_EQ(costs.Costs(), (std::vector<AnsiString>{"2,5", "10", "1,5", "1,25"}));
    costs.ClickCostHeader();
    EXPECT_EQ(costs.Costs(), (std::vector<AnsiString>{"1,25", "1,5", "2,5", "10"}));
    // A typed "3,75" is 3.75; the price file keeps it with ".".
    costs.Type(1, 1, "3,75");
    EXPECT_EQ(costs.grid.GetCell(1, 1), "3,75");
    EXPECT_EQ(costs.StoredCost(0), "3.75");

    // Files use "." whatever the locale.
    EXPECT_EQ(PriceFileFloatToStr(2.5), "2.5");
    RegistryTree settings;
    settings["K"]["x"] = TRegValue::FromReal(12.7);
    EXPECT_NE(FormatRegistryText(settings).find("real:12.7\n"), std::string::npos);
  });
}

TEST(ProgramStart, ALocaleTheSystemLacksLeavesTheWholeProgramInC) {
  if (EnvironmentLocale() != "xx_XX.UTF-8") GTEST_SKIP() << "run by CTest under LC_ALL=xx_XX.UTF-8";
  RunProgramWith([] {
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_EQ(CppDecimalPoint(), '.');
    EXPECT_EQ(QLocale().decimalPoint(), ".");
    EXPECT_EQ(FormatLengthInUnit(2.5, 0, true, 1), "2.5 mm");
    double mm = 0.0;
    ASSERT_TRUE(ParseLengthText("2.5", mm, 0));
    EXPECT_DOUBLE_EQ(mm, 2.5);
  });
}

TEST(ProgramStart, TheCommandTableAndTheExpertsAreInstalled) {
  if (EnvironmentLocale() != "de_DE.UTF-8") GTEST_SKIP() << "one start is enough: the de_DE.UTF-8 run checks it";
  RunProgramWith([] {
    ASSERT_NE(ZOVAppearenceManager, nullptr);
    ASSERT_NE(ZOVFeaturesManager, nullptr);
    C2DEditor* editor = ZOVAppearenceManager->Editor;
    ASSERT_NE(editor, nullptr);
    // A command the window performs itself only has a name in the table (refused), one outside
    // the table is not found; the handlers are installed (an empty view has nothing to select).
    EXPECT_EQ(RunFeature(1), 4);
    EXPECT_EQ(RunFeature(2), 1);
    TAppFeature divide;
    ASSERT_TRUE(ZOVFeaturesManager->FindFeature(22, divide));
    EXPECT_TRUE(static_cast<bool>(divide.RunFunction));
    // An expert error brings its view on screen.
    ZOVAppearenceManager->ShowView(vBack);
    auto* shown = dynamic_cast<CMachineDrawingContainer*>(editor->GetCurrDrawingContainer());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetViewKind(), vBack);
    // Operation parameters carry the experts' error record; null machines get their expert.
    CMachineOperationParams params;
    EXPECT_NE(dynamic_cast<TExpertError*>(params.ExpertError.get()), nullptr);
    TExpertFactory allowing = SetAllAllowingExpertFactory(nullptr);
    EXPECT_TRUE(static_cast<bool>(allowing));
    SetAllAllowingExpertFactory(allowing);
  });
  EXPECT_EQ(ZOVAppearenceManager, nullptr);
  EXPECT_EQ(ZOVFeaturesManager, nullptr);
}

// The hooks the region analysis fills are in place while the program runs, and gone after.
TEST(ProgramStart, RegionAnalysisHooksAreInstalledForTheRun) {
  if (EnvironmentLocale() != "de_DE.UTF-8") GTEST_SKIP() << "one start is enough: the de_DE.UTF-8 run checks it";
  RunProgramWith([] { EXPECT_EQ(GetUpdatedRegionBuilder(), &BuildUpdatedRegionOutline); });
  EXPECT_EQ(GetUpdatedRegionBuilder(), nullptr);
}

TEST(ProgramStart, TheWorksObjectLivesWithTheMainWindowAndOpensTheDesignNamed) {
  if (EnvironmentLocale() != "de_DE.UTF-8") GTEST_SKIP() << "one start is enough: the de_DE.UTF-8 run checks it";
  // A design of one line, as its drawing section alone.
  char folder[] = "/tmp/tess-start-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/bracket.zov";
  RegisterDrawingClasses();
  {
    CMachineCollectionDrawingContainer design;
    for (int i = 0; i < 6; ++i) design.AddContainer();
    design.GetContainer(0)->AddStraight(0, 0, 25, 0);
    ASSERT_TRUE(design.SaveToFile(path));
  }
  RunProgramWith(
      [] {
        ASSERT_NE(Vellworks, nullptr);
        EXPECT_EQ(GetMachineWorks(), Vellworks);
        EXPECT_NE(Vellworks->MachineToolByMTT(mtComment), nullptr);
        EXPECT_NE(Vellworks->MachineToolByMTT(mtExport), nullptr);
        EXPECT_EQ(GetProgramLevel(), 2);
        EXPECT_EQ(Vellworks->GetJob()->GetQuantity(), 1);
        EXPECT_EQ(Vellworks->GetDesign()->GetContainer(0)->GetGraphObjCount(), 1);
        EXPECT_FALSE(Vellworks->IsModified());
        // The price file's decorative options, with the widgets the General page shows them by.
        IDecorativeItems* decorative = Vellworks->GetDecorativeItems();
        ASSERT_NE(decorative, nullptr);
        EXPECT_GE(decorative->GetCount(), 3);
        EXPECT_NE(decorative->FindItem(kUniformFinishItem), nullptr);
        EXPECT_NE(decorative->FindItem(kAvoidDentsItem), nullptr);
        EXPECT_NE(GetDecorativeToolkit(), nullptr);
      },
      path);
  EXPECT_EQ(Vellworks, nullptr);
  EXPECT_EQ(GetDecorativeToolkit(), nullptr);
  EXPECT_EQ(GetMachineWorks(), nullptr);
  EXPECT_EQ(GetProgramLevel(), 1);
  std::filesystem::remove_all(folder);
}

// A design file with its part and job blocks opens with the job they hold, through the blocks the
// start-up installs for the run (and takes away after it).
TEST(ProgramStart, TheBlocksAfterTheDrawingSectionAreRead) {
  if (EnvironmentLocale() != "de_DE.UTF-8") GTEST_SKIP() << "one start is enough: the de_DE.UTF-8 run checks it";
  char folder[] = "/tmp/tess-start-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/bracket.zov";
  RegisterDrawingClasses();
  {
    CMachineCollectionDrawingContainer design;
    for (int i = 0; i < 6; ++i) design.AddContainer();
    design.GetContainer(0)->AddStraight(0, 0, 25, 0);
    TMemoryStream file;
    design.SaveToStream(&file, true);
    // The part block of 1003 without machines, then a job block of 1016 with an empty plan:
    // quantity 250, packed in bulk, the customer's first name "Ann".
    block_test::Bytes blocks;
    blocks.I32(1003).I32(0).I32(-1).F64(1.5).F64(10.0).U8(0);
    blocks.I32(1016).I32(1007).I32(0).F64(0.0).I32(0).I32(0).I32(250).I32(0).F64(0.0).U8(0);
    blocks.U8(0).I32(0).Str("").Str("").Str("").Str("").Str("").Str("").F64(0.0).U8(0).Str("").Str("");
    blocks.U8(0).Str("").U8(0).U8(0).U8(0).Str("").Str("").Str("").Str("").U8(1).U8(2);
    blocks.Text("CUSTOMERINFOIDENTIFIER\r\nAnn\r\n");
    file.WriteBuffer(blocks.data.data(), static_cast<std::int32_t>(blocks.Size()));
    file.SaveToFile(path);
  }
  RunProgramWith(
      [] {
        ASSERT_NE(Vellworks, nullptr);
        CJob& job = *Vellworks->GetJob();
        EXPECT_NE(job.GetBlocks(), nullptr);
        EXPECT_EQ(job.GetQuantity(), 250);
        EXPECT_EQ(job.GetPackingType(), 2);
        EXPECT_EQ(job.GetCustomerInfo(1), "Ann");
        EXPECT_DOUBLE_EQ(job.GetPart()->GetThickness(), 1.5);
        EXPECT_EQ(Vellworks->GetDesign()->GetContainer(0)->GetGraphObjCount(), 1);
      },
      path);
  EXPECT_FALSE(GetJobSlots().Blocks);
  std::filesystem::remove_all(folder);
}

// The editor of the program's main window.
C2DEditor* MainEditor() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<QMainWindow*>(w))
      // The editor sits between its rulers.
      if (auto* panel = window->findChild<CEditorPanel*>()) return &panel->Editor();
  return nullptr;
}

// A design of an older version named on the command line is updated as it opens, and the line
// commands' conversion into splines is in place while the program runs.
TEST(ProgramStart, AnOldDesignNamedOnTheCommandLineIsUpdated) {
  if (EnvironmentLocale() != "de_DE.UTF-8") GTEST_SKIP() << "one start is enough: the de_DE.UTF-8 run checks it";
  design_bytes::TView left;
  left.OutlineText(1, 12.5, -3, 7, 0, "Abc", 14);
  char folder[] = "/tmp/tess-old-design-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/part.zov";
  const std::vector<std::uint8_t> bytes = design_bytes::Section(27, {design_bytes::TView{}, design_bytes::TView{}, left});
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  RunProgramWith(
      [] {
        EXPECT_EQ(GetSplineConversion(), &EditorSplineConversion());
        C2DEditor* editor = MainEditor();
        ASSERT_NE(editor, nullptr);
        CDrawingContainer* view = editor->GetDesign()->GetContainer(2);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetGraphObjCount(), 1);
        CGraphic* text = view->GetGraphObj(0);
        EXPECT_EQ(typeid(*text), typeid(CText));
        EXPECT_EQ(static_cast<CText*>(text)->GetText(), "Abc");
        EXPECT_EQ(text->GetLineMachineTool(), 14);
        EXPECT_EQ(editor->GetCurrDrawingContainer(), editor->GetDesign()->GetContainer(0));
      },
      path);
  EXPECT_EQ(GetSplineConversion(), nullptr);
  std::filesystem::remove_all(folder);
}
