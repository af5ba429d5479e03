// The mill's words in the running program: selecting a pocket of a milled plate shows its height
// and edges in the status bar; Job | Settings | Summary lists the mill's specification lines
// under its name; priced with a plain sequence standing in for the sequencer, &Coor | Fab Info...
// gives the fabricator the tool counts, the numbered fixtures and the mill's quality notes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "app/status_rules.h"
#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "foundation/ui/string_grid.h"
#include "foundation/unit_text.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "ordering/ui/job_settings_dlg.h"
#include "ordering/ui/js_other_pages.h"
#include "program/support/ordered_part.h"
#include "program/support/dialog_walk.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "program/support/shop_mill.h"

using namespace program_test;

namespace {


// The rows of Job | Settings | Summary as "name: value" (a name alone without its colon).
std::vector<std::string> SummaryRows(std::string& failure) {
  std::vector<std::string> rows;
  failure = WalkJobSettings(
      [&](TJobSettingsDlg& dialog) -> std::string {
        auto* page = dialog.SelectNode(jsnSummary) ? dynamic_cast<TJS_Summary_Panel*>(dialog.GetCurrentPage()) : nullptr;
        if (page == nullptr) return "no summary page";
        for (int row = 1; row < page->SummaryGrid->GetRowCount(); ++row) {
          const std::string name = page->SummaryGrid->GetCell(0, row);
          const std::string value = page->SummaryGrid->GetCell(1, row);
          rows.push_back(value.empty() ? name : name + ": " + value);
        }
        return "";
      },
      false);
  return rows;
}

bool Has(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

}  // namespace

TEST(MillTextsInTheProgram, TheStatusBarTheSummaryAndTheFabricatorInformationSpeakOfTheMill) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CMill* shopMill = ShopMill();
    ASSERT_NE(shopMill, nullptr);
    // A 120 x 80 mm plate, 25.4 mm high, from the sample's 31.75 mm aluminium, with a 20 mm pocket
    // 6 mm over the floor whose top edge is rounded and whose wall has a groove.
    CGroup* plate = MachineRectangle(*top, {0, 0}, {120, 80}, mtMill);
    for (int i = 0; i < plate->GetItemsCount(); ++i) plate->GetItem(i)->SetHeight(1, 25.4);
    CCircle* pocket = top->AddCircleForMachine(mtMill, true, 60, 40, 10);
    pocket->SetHeight(1, 6.0);
    auto* params = dynamic_cast<CMillParams*>(pocket->GetMachineParams());
    ASSERT_NE(params, nullptr);
    params->FNearSide.NearEdgeShape = kNearEdgeRound;
    params->FNearSide.NearEdgeSize = 1.5;
    params->FNearSide.Grooves = {{{2.0, 1.0, 0.5}}};
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 31.75, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    TakeOfferedTolerances(*shopMill);

    // The status bar describes the selected pocket.
    MainForm->Editor().SelectObjects(pocket, zeNone, false);
    const std::string described = FormatLengthDefault(6.0) + " absolute; " + FormatLengthDefault(6.0 - 25.4) +
                                  " relative; " + FormatLengthDefault(1.5) + " Rnd near; 1 groove; ";
    TMainStatusBar* status = MainForm->Status();
    ASSERT_NE(status, nullptr);
    // (The panel's icons of the edges follow the text.)
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->PanelText(kStatusMessagePanel).rfind(described, 0) == 0; }, 10000))
        << "status: " << status->PanelText(kStatusMessagePanel) << "\nexpected: " << described;
    MainForm->Editor().ClearSelection();

    // Job | Settings | Summary lists the mill's lines under its name.
    std::string failure;
    const std::vector<std::string> rows = SummaryRows(failure);
    ASSERT_EQ(failure, "");
    EXPECT_TRUE(Has(rows, shopMill->GetName())) << ::testing::PrintToString(rows);
    EXPECT_TRUE(Has(rows, "Tolerance within one face: " + FormatLengthSignificant(shopMill->FAccuracy, 0)))
        << ::testing::PrintToString(rows);
    EXPECT_TRUE(Has(rows, "Surface finish: " + FormatRoughness(shopMill->GetSurfaceFinish(), true)))
        << ::testing::PrintToString(rows);
    EXPECT_TRUE(Has(rows, "Raw sheet surfaces are to be milled")) << ::testing::PrintToString(rows);
    EXPECT_TRUE(Has(rows, "Allow machining using manual (non-CNC) machine")) << ::testing::PrintToString(rows);

    // Priced from a plain sequence, the purchase order tells the mill's fabricator its tools, its
    // fixtures and what is not acceptable.
    TMillSequenceFactory sequences = SetMillSequenceFactory(
        [](CCollectionDrawingContainer&, CMill&) -> std::unique_ptr<IMillOperationSequence> {
          return std::make_unique<PlateSequence>(
              std::vector<AnsiString>{"Top view: hold side walls with mill vise", "Clamp on the 120 mm sides"});
        });
    TOperationAssignerFactory assigners =
        SetMillOperationAssignerFactory([](CMachineTool& mill) -> std::unique_ptr<IOperationAssigner> {
          return std::make_unique<SequencingAssigner>(dynamic_cast<CMill&>(mill));
        });
    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 60000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    const std::string fabInfo = FabInfoText(60000);
    EXPECT_FALSE(fabInfo.empty());
    SetMillOperationAssignerFactory(std::move(assigners));
    SetMillSequenceFactory(std::move(sequences));
    for (const char* text :
         {"Views used: Top",
          "Cutting tools used: 2, Tool changes per workpiece: 2, Reinstallations of Tools into the tool holder: 2",
          "Top view: hold side walls with mill vise\nClamp on the 120 mm sides", "Mill raw sheet surfaces: Yes",
          "Fused metal chips are unacceptable.\nDents from clamping or otherwise are not acceptable.\n"
          "Do not use: hand tools for chamfers, grinding/sanding for rounding edges or corners, etc."})
      EXPECT_NE(fabInfo.find(text), std::string::npos) << text << "\nin:\n" << fabInfo;
    EXPECT_EQ(fabInfo.find("Tolerance of repositioning to a new face"), std::string::npos) << "one face";
  });
}
