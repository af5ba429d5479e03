// The mill's sequencer in the running program: start-up installs it, so the sample milled
// design's Price (F9) times its machining and Coor | Fab Info... recommends its fixtures; the NC
// code view over the main window shows a face's program for each machine in turn without
// changing the mill's, the file it saves is a
// program LinuxCNC's rs274 reads, and a price after the view (and after Fab Info) prices every
// plan as before; once the design changes the view shows the new design's program, or none
// when the mill cannot plan it.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "editor/editor_control.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "mill/mill.h"
#include "mill/ui/mill_nc_code_view.h"
#include "program/support/nc_code_view_save.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "program/support/sample_milled_job.h"
#include "program/support/shop_mill.h"
#include "toolpaths/operation_sequencer.h"
#include "toolpaths/support/rs274_check.h"

using namespace program_test;

TEST(MillSequencerInTheProgram, PriceTimesTheSampleFabInfoHoldsItAndTheNCViewSavesAProgramRs274Reads) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    ASSERT_EQ(OpenSampleMilledJob(), "");
    CMill* mill = ShopMill();
    ASSERT_NE(mill, nullptr);

    // Price (F9): every plan priced, the mill's sequence timed.
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    for (const std::vector<std::string>& row : priced.Rows)
      EXPECT_EQ(row[3].find("no operation sequence"), std::string::npos) << row[3];
    auto* sequencer = dynamic_cast<CMillOperationSequencer*>(mill->GetSequence());
    ASSERT_NE(sequencer, nullptr) << "start-up installs the sequencer";
    ASSERT_GT(sequencer->GetPassCount(0), 0);
    double total = 0;
    for (int i = 0; i < sequencer->GetPassCount(0); ++i) total += sequencer->GetPass(0, i).Timing.Total;
    EXPECT_GT(total, 0.0) << "the Top face's passes are timed";

    // The price's rows: the mill's faces, set up and removed by the faces' machining times.
    bool shown = false;
    const std::vector<std::string> captions = PricingInfoCaptions(*Vellworks->GetJob(), shown);
    ASSERT_TRUE(shown);
    const auto hasCaption = [&](const std::string& start) {
      return std::any_of(captions.begin(), captions.end(),
                         [&](const std::string& caption) { return caption.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(hasCaption("Part faces setup/remove time on mill")) << ::testing::PrintToString(captions);

    // Coor | Fab Info...: the recommended fixtures. The sample's plate has two rows of drilled
    // holes through it, seen from its centre far more than a right angle apart: it is bolted down
    // through them, beside the clamps its clamping allowance asks for (a plain block without holes
    // gets the vise, the sequencer's unit test shows). The Bottom face only faces the bar's excess
    // off: the Top's clamps hold it too.
    // The pricing information above priced the chosen plan afresh: the plan search's price of
    // every plan stands (the first price of a search once left out the setup of the machined
    // face, which every later price and the fresh one counted).
    ASSERT_TRUE(mill->NeedsClampingSurcharge());
    const TPricedPlans beforeFabInfo = PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
    ASSERT_FALSE(beforeFabInfo.Rows.empty()) << ::testing::PrintToString(beforeFabInfo.Others);
    EXPECT_EQ(beforeFabInfo.Rows, priced.Rows) << "a fresh price of the chosen plan differs from the plan search's";
    const std::string fabInfo = FabInfoText(120000);
    EXPECT_NE(fabInfo.find("Recommended workholding fixtures:\n"
                           "Jig 1: Hold top surface with downward-force clamps. Single station. For Top, Bottom view.\n"
                           "Jig 2: Hold using through holes. Single station. For Top view."),
              std::string::npos)
        << fabInfo;

    // The price as it stands before the view: Fab Info leaves the job as it found it, so every
    // plan is priced as before it.
    const TPricedPlans beforeView = PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
    ASSERT_FALSE(beforeView.Rows.empty()) << ::testing::PrintToString(beforeView.Others);
    EXPECT_EQ(beforeView.Rows, beforeFabInfo.Rows) << "Fab Info changed the plans";
    EXPECT_EQ(beforeView.Plans, beforeFabInfo.Plans) << "Fab Info made the plans outdated";

    // The NC code view: Bottom (no program), then Top on another machine, generated and saved.
    const std::int32_t current = mill->GetMachineId();
    std::int32_t other = current;
    for (int i = 0; i < mill->GetMachineIdCount(); ++i)
      if (mill->GetMachineIdAt(i) != current) other = mill->GetMachineIdAt(i);
    const std::string folder = std::string(std::getenv("TEST_TMPDIR") != nullptr ? std::getenv("TEST_TMPDIR") : "/tmp");
    std::string bottomText = "unset", topText;
    std::map<std::int32_t, std::string> topTexts;
    const TSavedNCProgram saved =
        SaveFromNCCodeView(*mill, folder, "sequencer_view_saved.nc", [&](TMillNCCodeViewForm& view) {
          view.ViewCombo->setCurrentText("Bottom");
          view.GenerateBtn->click();
          bottomText = view.NCCodeMemo->toPlainText().toStdString();
          // The other machine's Top program, then every machine's in turn (a machine whose passes
          // no price timed has them built in the part's drawing the mill sequenced), then the
          // other's again to save.
          view.ViewCombo->setCurrentText("Top");
          std::vector<std::int32_t> order{other};
          for (int i = 0; i < mill->GetMachineIdCount(); ++i)
            if (mill->GetMachineIdAt(i) != other) order.push_back(mill->GetMachineIdAt(i));
          for (std::int32_t id : order) {
            view.MachineIDCombo->setCurrentText(QString::number(id));
            view.GenerateBtn->click();
            topTexts[id] = view.NCCodeMemo->toPlainText().toStdString();
          }
          view.MachineIDCombo->setCurrentText(QString::number(other));
          view.GenerateBtn->click();
          topText = view.NCCodeMemo->toPlainText().toStdString();
          view.SaveToFileBtn->click();
          view.OKBtn->click();
        });
    // The sample is milled from the Top; the Bottom only faces its share of the bar's excess off.
    EXPECT_NE(bottomText.find(" FACE MILL "), std::string::npos) << bottomText;
    std::size_t changes = 0;
    for (std::size_t at = bottomText.find(" M06T"); at != std::string::npos; at = bottomText.find(" M06T", at + 1)) ++changes;
    EXPECT_EQ(changes, 1u) << bottomText;
    ASSERT_FALSE(topText.empty());
    for (const auto& [id, text] : topTexts) {
      EXPECT_NE(text.find("(Fabricator ID = " + std::to_string(id) + ")"), std::string::npos) << id;
      EXPECT_NE(text.find(" M02"), std::string::npos) << "machine " << id << "'s Top program is whole";
    }
    EXPECT_EQ(mill->GetMachineId(), current) << "the view leaves the mill's machine as it was";
    const std::filesystem::path design(MainForm->DesignFileName());
    EXPECT_EQ(std::filesystem::path(saved.Proposed).filename().string(),
              design.stem().string() + "_FAB" + std::to_string(other) + "_Top.nc");
    ASSERT_TRUE(saved.Written) << folder << "/sequencer_view_saved.nc " << saved.Answered << " "
                               << ::testing::PrintToString(saved.Titles);
    const std::vector<std::string>& program = saved.Lines;
    std::string text;
    for (const std::string& line : program) text += (text.empty() ? "" : "\n") + line;
    EXPECT_EQ(text, topText) << "the file is the text shown";
    // (The first line holds the time of writing.)
    const auto body = [](const std::string& program) { return program.substr(program.find('\n') + 1); };
    EXPECT_EQ(body(topTexts[other]), body(topText)) << "generating again gives the same program";

    // Price (F9) once more after the view: the mill sequences and times its machines anew in the
    // part's drawing, every plan priced as before.
    const TPricedPlans again = PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
    EXPECT_EQ(again.Rows, beforeView.Rows) << ::testing::PrintToString(again.Others);
    // rs274 reads the saved file as it stands to its end.
    if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
    std::string readable;
    for (const std::string& line : program) readable += line + "\n";
    const rs274_check::TInterpreted run = rs274_check::Run(readable, rs274_check::ToolTableOf(program));
    EXPECT_TRUE(run.Error.empty()) << run.Error;
    EXPECT_TRUE(run.Ended);
    EXPECT_GT(run.Ends.size(), 10u);
    // The numbers are written with a period whatever the user's locale (this run's is German).
    for (const std::string& line : program) {
      const bool block = line.rfind("N", 0) == 0;
      EXPECT_TRUE(!block || line.find(',') == std::string::npos) << line;
    }

    // The design changes after the view generated its programs (a blind hole made deeper): the
    // price frees the part's drawing the mill sequenced and the view drew toolpaths in, the mill
    // plans the new design, and the view opened again shows the new design's program.
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CDrawingPrim* blind = nullptr;
    for (int i = 0; i < top->GetRegionCount(mtMill) && blind == nullptr; ++i) {
      CDrawingPrim* region = top->GetRegion(mtMill, i);
      double radius = 0;
      T2DPoint centre{0, 0};
      auto* line = dynamic_cast<CMachineDrawingPrim*>(region);
      if (line != nullptr && region->GetCircle(radius, centre) && std::fabs(radius - 3.4) < 1e-6 &&
          std::fabs(line->GetLineHeight() - 15.0) < 1e-6)
        blind = region;
    }
    ASSERT_NE(blind, nullptr) << "the sample's blind 6.8 mm holes stand 15 mm high";
    dynamic_cast<CMachineDrawingPrim*>(blind)->SetHeight(1, 10.0);
    // As the line's panel does after an edit: every result of the part is outdated.
    MainForm->Works()->SetModified(true);
    ASSERT_TRUE(Vellworks->GetJob()->GetPart()->IsValidationOutdated()) << "the design changed";
    const TPricedPlans changed = PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
    ASSERT_FALSE(changed.Rows.empty()) << ::testing::PrintToString(changed.Others);
    std::string changedTop = "unset";
    ModalSteps reopened([&](QWidget* shown) {
      auto* view = qobject_cast<TMillNCCodeViewForm*>(shown);
      if (view == nullptr) {
        CloseModal(shown);
        return;
      }
      view->ViewCombo->setCurrentText("Top");
      view->MachineIDCombo->setCurrentText(QString::number(current));
      view->GenerateBtn->click();
      changedTop = view->NCCodeMemo->toPlainText().toStdString();
      view->OKBtn->click();
    });
    ShowMillNCCodeView(MainForm, *mill, MainForm->DesignFileName());
    ASSERT_NE(changedTop, "unset") << "the view opened again";
    EXPECT_NE(changedTop.find(" M02"), std::string::npos) << "the new design's Top program is whole";
    EXPECT_NE(body(changedTop), body(topTexts[current])) << "no stale program of the design before";

    // A design the mill cannot plan (a 0.4 mm hole no tool drills): the price frees the drawing
    // the last sequence was built in and builds none, so the view has no program to show.
    CCircle* tiny = top->AddCircleForMachine(mtMill, true, 205, 148, 0.2);
    ASSERT_NE(tiny, nullptr);
    tiny->SetHeight(1, 15.0);
    MainForm->Works()->SetModified(true);
    ASSERT_TRUE(Vellworks->GetJob()->GetPart()->IsValidationOutdated()) << "the design changed";
    PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
    EXPECT_EQ(mill->GetSequence(), nullptr) << "no sequence of a design the mill cannot plan";
    std::string unplannedTop = "unset";
    ModalSteps unplanned([&](QWidget* shown) {
      auto* view = qobject_cast<TMillNCCodeViewForm*>(shown);
      if (view == nullptr) {
        CloseModal(shown);
        return;
      }
      view->ViewCombo->setCurrentText("Top");
      view->GenerateBtn->click();
      unplannedTop = view->NCCodeMemo->toPlainText().toStdString();
      view->OKBtn->click();
    });
    ShowMillNCCodeView(MainForm, *mill, MainForm->DesignFileName());
    EXPECT_TRUE(unplannedTop.empty()) << "a stale program of a freed drawing: " << unplannedTop.substr(0, 200);
  });
}
