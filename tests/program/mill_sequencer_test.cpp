// The mill's sequencer in the running program: start-up installs it, so the sample milled
// design's Price (F9) times its machining and Coor | Fab Info... recommends its fixtures; the NC
// code view over the main window shows a face's program for another machine without changing
// the mill's, and the file it saves is a program LinuxCNC's rs274 reads.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/collection.h"
#include "editor/editor_control.h"
#include "jobs/vellworks.h"
#include "mill/mill.h"
#include "mill/ui/mill_nc_code_view.h"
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

    // Coor | Fab Info...: the recommended fixtures.
    const std::string fabInfo = FabInfoText(120000);
    EXPECT_NE(fabInfo.find("Recommended workholding fixtures:"), std::string::npos) << fabInfo;
    EXPECT_NE(fabInfo.find("Jig 1: Hold side walls with mill vise. Single station. For Top"), std::string::npos)
        << fabInfo;

    // The NC code view: Bottom (no program), then Top on another machine, generated and saved.
    const std::int32_t current = mill->GetMachineId();
    std::int32_t other = current;
    for (int i = 0; i < mill->GetMachineIdCount(); ++i)
      if (mill->GetMachineIdAt(i) != current) other = mill->GetMachineIdAt(i);
    const std::string folder = std::string(std::getenv("TEST_TMPDIR") != nullptr ? std::getenv("TEST_TMPDIR") : "/tmp");
    const std::string saved = folder + "/sequencer_view_saved.nc";
    std::filesystem::remove(saved);
    std::string bottomText = "unset", topText, proposed;
    ModalSteps steps([&](QWidget* shown) {
      if (auto* dialog = qobject_cast<QFileDialog*>(shown)) {
        proposed = dialog->selectedFiles().isEmpty() ? "" : dialog->selectedFiles().front().toStdString();
        dialog->selectFile(QString::fromStdString(saved));
        static_cast<QDialog*>(dialog)->accept();
        return;
      }
      auto* view = qobject_cast<TMillNCCodeViewForm*>(shown);
      if (view == nullptr) {
        CloseModal(shown);
        return;
      }
      view->ViewCombo->setCurrentText("Bottom");
      view->GenerateBtn->click();
      bottomText = view->NCCodeMemo->toPlainText().toStdString();
      view->ViewCombo->setCurrentText("Top");
      view->MachineIDCombo->setCurrentText(QString::number(other));
      view->GenerateBtn->click();
      topText = view->NCCodeMemo->toPlainText().toStdString();
      view->SaveToFileBtn->click();
      view->OKBtn->click();
    });
    ShowMillNCCodeView(MainForm, *mill, MainForm->DesignFileName());
    EXPECT_TRUE(bottomText.empty()) << "the sample is milled from the Top only";
    ASSERT_FALSE(topText.empty());
    EXPECT_EQ(mill->GetMachineId(), current) << "the view leaves the mill's machine as it was";
    const std::filesystem::path design(MainForm->DesignFileName());
    EXPECT_EQ(std::filesystem::path(proposed).filename().string(),
              design.stem().string() + "_FAB" + std::to_string(other) + "_Top.nc");
    std::ifstream file(saved);
    ASSERT_TRUE(file.good()) << saved;
    std::vector<std::string> program;
    std::string text;
    for (std::string line; std::getline(file, line);) {
      program.push_back(line);
      text += (text.empty() ? "" : "\n") + line;
    }
    EXPECT_EQ(text, topText) << "the file is the text shown";

    // rs274 reads the saved program; the passes of the machine it was written for build their
    // toolpaths again to say where each block must end.
    if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
    mill->SelectMachineId(other);
    COperationSequence* top = sequencer->GetFaceSequence(0);
    ASSERT_NE(top, nullptr);
    std::vector<COperationPass*> passes;
    for (int i = 0; i < top->GetPassCount(); ++i) {
      top->GetPass(i)->BuildToolpath(TopView());
      passes.push_back(top->GetPass(i));
    }
    rs274_check::TRewrites rewrites;
    const int blocks = rs274_check::CheckProgram(program, passes, top->Origin, rewrites);
    EXPECT_GT(blocks, 10);
    top->ClearToolpaths();
    mill->SelectMachineId(current);
  });
}
