// Tools | Create | Box in the running program on the X screen of the test: the wizard shows the
// part's thickness and the press brake's radius, is filled as a user fills it (sizes marked in
// millimetres while the program shows inches, the decimal comma of de_DE) and photographed; OK
// draws the flat pattern selected, as one undo step, in the laser's red and the bender's green
// (photographed), gives the part the laser and the press brake with the chosen radius and the job
// the box's thickness; the folded part measures the box's outside sizes; Job | Analyze (F8) finds
// no error; a flange too short and a box too small are refused with their messages, and Cancel,
// like them, changes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "experts/expert_error.h"
#include "forming/bender.h"
#include "forming/bender_expert.h"
#include "foundation/common.h"
#include "foundation/number_text.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "editor/ui/opengl_panel.h"
#include "part3d/ui/render_viewer_form.h"
#include "machines/machine_types.h"
#include "program/support/line_pixels.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/form_fields.h"
#include "program/support/run_program.h"
#include "program/support/whole_design.h"
#include "wizards/box_wizard.h"
#include "wizards/ui/folding_box_form.h"

using namespace program_test;

namespace {

QString Mm(double value) { return QString::fromStdString(FormatGeneral(value)) + "mm"; }

// What one run of the wizard saw and did.
struct TBoxRun {
  std::vector<std::string> Windows;  // the class of every modal window, in order
  std::vector<std::string> Messages;  // the texts of the message boxes
  std::string Length;                 // the length field as the wizard opened
  std::string Thickness;              // the thickness field as the wizard opened
  std::string Radius;                 // the radius shown as the wizard opened
  bool FormShows = false;
};

// Tools | Create | Box with the sizes typed (in millimetres) and the radius chosen; OK, or Cancel
// when cancel is set. Any other window (a message) is noted with its texts and closed, and the
// wizard then cancelled.
TBoxRun RunBoxWizard(double l, double w, double h, double t, double r, bool cancel = false,
                     const std::string& shot = "") {
  TBoxRun run;
  ModalSteps steps([&](QWidget* shown) {
    run.Windows.push_back(shown->metaObject()->className());
    if (qobject_cast<TFoldingBoxForm*>(shown) == nullptr) {
      run.Messages.push_back(WindowTexts(shown));
      CloseModal(shown);
      // The wizard stays open after a refusal: it is cancelled once the message is gone.
      QTimer::singleShot(100, qApp, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
          if (auto* open = qobject_cast<TFoldingBoxForm*>(window); open != nullptr && open->isVisible()) open->reject();
      });
      return;
    }
    auto* form = qobject_cast<TFoldingBoxForm*>(shown);
    run.Length = form->LengthEdit->text().toStdString();
    run.Thickness = form->ThicknessEdit->text().toStdString();
    run.Radius = form->RadiusCB->currentText().toStdString();
    if (cancel) return form->CancelBtn->click();
    Type(form->LengthEdit, Mm(l));
    Type(form->WidthEdit, Mm(w));
    Type(form->HeightEdit, Mm(h));
    Type(form->ThicknessEdit, Mm(t));
    form->RadiusCB->setCurrentIndex(form->RadiusCB->findText(QString::fromStdString(FormatLengthDefault(r))));
    QTest::qWait(100);
    const QImage picture = form->grab().toImage();
    run.FormShows = HoldsText(picture, form, form->LengthEdit) && HoldsText(picture, form, form->HeightEdit) &&
                    HoldsText(picture, form, form->ThicknessEdit) && HoldsText(picture, form, form->RadiusCB) &&
                    HoldsText(picture, form, form->OKBtn);
    if (const char* logs = std::getenv("TEST_LOG_DIR"); logs != nullptr && !shot.empty()) {
      std::filesystem::create_directories(logs);
      picture.save(QString::fromStdString(std::string(logs) + "/" + shot));
    }
    form->OKBtn->click();
  });
  MainForm->FindAction("FoldingBox1")->trigger();
  const bool closed = QTest::qWaitFor(
      [&] {
        if (run.Windows.empty()) return false;
        for (QWidget* window : QApplication::topLevelWidgets())
          if (window->isVisible() && window->isModal()) return false;
        return true;
      },
      20000);
  EXPECT_TRUE(closed) << "the wizard closes";
  return run;
}

// A length as the wizard's fields show it in the display unit.
std::string Shown(double mm) {
  return FormatGeneral(RoundTo(mm / (LengthUnitIndex(CurrentLengthUnit) == 1 ? 25.4 : 1.0), 6));
}

int LinesOf(CMachineDrawingContainer& top) { return top.GetGraphObjCount() + top.GetGroupObjCount(); }

}  // namespace

TEST(BoxWizardInTheProgram, ToolsCreateBoxDrawsAPatternThatFoldsToTheBoxAndPassesTheAnalysis) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  CRegistryManager(kApplicationRootKey, true).DeleteKey(kBoxWizardKey);
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CJob& job = *Vellworks->GetJob();
    CPart& part = *job.GetPart();
    auto* bender = dynamic_cast<CBender*>(Vellworks->MachineToolByMTT(mtBending));
    ASSERT_NE(bender, nullptr);
    // 1.5 mm aluminium of the sample price file, bendable and cut by its lasers.
    GiveJobCustomerAndMaterial(job, 1.5, 1);

    // Cancel: nothing drawn, nothing set; the wizard showed the part's thickness and the press
    // brake's radius.
    const TBoxRun cancelled = RunBoxWizard(100, 60, 30, 1.5, 2, true);
    EXPECT_EQ(cancelled.Windows, std::vector<std::string>{"TFoldingBoxForm"});
    EXPECT_EQ(cancelled.Thickness, Shown(1.5));
    EXPECT_EQ(cancelled.Radius, FormatLengthDefault(kDefaultBendRadius));
    EXPECT_EQ(LinesOf(*top), 0);
    EXPECT_EQ(job.FFoldingBoxThickness, 0.0);
    EXPECT_EQ(bender->FBendRadius, kDefaultBendRadius);

    // 100 x 60 x 30 of 1.5 mm sheet, bent with a 2 mm radius.
    const TBoxRun made = RunBoxWizard(100, 60, 30, 1.5, 2, false, "box-wizard-form.png");
    EXPECT_EQ(made.Windows, std::vector<std::string>{"TFoldingBoxForm"}) << ::testing::PrintToString(made.Messages);
    EXPECT_TRUE(made.FormShows) << "the wizard's screenshot shows its values and buttons";
    ASSERT_EQ(top->GetGroupObjCount(), 1);
    CGroup* outline = top->GetGroupObj(0);
    EXPECT_EQ(outline->GetLineMachineTool(), mtLaserCutter);
    std::vector<CStraight*> bends;
    for (int i = 0; i < top->GetGraphObjCount(); ++i)
      if (top->GetGraphObj(i)->GetLineMachineTool() == mtBending) bends.push_back(dynamic_cast<CStraight*>(top->GetGraphObj(i)));
    ASSERT_EQ(bends.size(), 4u);
    for (CStraight* bend : bends) {
      ASSERT_NE(bend, nullptr);
      const CBenderParams* params = BenderParamsOf(bend);
      ASSERT_NE(params, nullptr);
      EXPECT_NEAR(params->BendAngle, std::numbers::pi / 2, 1e-12);
    }
    EXPECT_EQ(MainForm->Editor().GetSelectionGroup()->GetItemsCount(), outline->GetItemsCount() + 4)
        << "the outline and the bend lines selected";
    EXPECT_EQ(bender->FBendRadius, 2.0);
    EXPECT_EQ(job.FFoldingBoxThickness, 1.5);
    EXPECT_TRUE(part.UsesMachineType(mtLaserCutter));
    EXPECT_TRUE(part.UsesMachineType(mtBending));
    EXPECT_FALSE(BendCorrectionWithoutAsking.load());

    // The folded part measures the box.
    part.SetAllOutdated(true);
    TPartProperties facts;
    part.ComputeProperties(nullptr, facts, false, false);
    EXPECT_NEAR(facts.ModelExtent[0], 100, 0.05);
    EXPECT_NEAR(facts.ModelExtent[1], 60, 0.05);
    EXPECT_NEAR(facts.ModelExtent[2], 30, 0.05);

    // The 3D tool button: the folded box in the preview, the part's colour in the middle of the
    // black background, as high as wide from the top (a 100 x 60 box seen from above).
    MainForm->findChild<QAction*>("PreviewNew3DBtn")->trigger();
    TRenderViewerForm* preview = nullptr;
    QImage folded;
    const auto box = [&] {
      int left = folded.width(), right = -1, top = folded.height(), bottom = -1;
      for (int y = 0; y < folded.height(); ++y)
        for (int x = 0; x < folded.width(); ++x)
          if (qGray(folded.pixel(x, y)) > 24)
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    };
    const bool shown = QTest::qWaitFor(
        [&] {
          preview = OpenPreview3D();
          if (preview == nullptr || !preview->isVisible() || !preview->ModelReady()) return false;
          folded = preview->Panel()->grabFramebuffer();
          const QRect b = box();
          return b.isValid() && b.width() > 40 && qGray(folded.pixel(b.center())) > 24;
        },
        60000);
    if (const char* logs = std::getenv("TEST_LOG_DIR"); logs != nullptr && !folded.isNull()) {
      std::filesystem::create_directories(logs);
      folded.save(QString::fromStdString(std::string(logs) + "/box-wizard-preview.png"));
    }
    ASSERT_TRUE(shown) << "the preview shows the folded box";
    EXPECT_TRUE(qGray(folded.pixel(2, 2)) <= 24) << "black around the part";
    const QRect seen = box();
    EXPECT_NEAR(static_cast<double>(seen.width()) / seen.height(), 100.0 / 60.0, 0.12);
    preview->close();

    // The screenshot of the flat pattern: the laser's outline and the bender's lines.
    MainForm->Editor().ClearSelection();
    const std::vector<int> colours =
        WaitForLineColours(ShowWholeDesign(), {QColor(128, 0, 0), QColor(0, 128, 0)}, 200, "box-wizard-pattern.png");
    EXPECT_GT(colours[0], 200) << "the laser's outline is drawn";
    EXPECT_GT(colours[1], 200) << "the bend lines are drawn";

    // Job | Analyze (F8): no error.
    std::vector<std::string> errors, all;
    {
      ModalSteps answers([&](QWidget* shown) { CloseModal(shown); });
      MainForm->FindAction("Analyze1")->trigger();
    }
    ASSERT_NE(job.FLastErrors, nullptr);
    for (int i = 0; i < job.FLastErrors->GetCount(); ++i) {
      const TExpertError* error = job.FLastErrors->GetItem(i);
      all.push_back(error->FMessage);
      if (error->FErrorClass == ecError || error->FErrorClass == ecErrorNotCountedAsFailedMachine)
        errors.push_back(error->FMessage);
    }
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(all);
    EXPECT_FALSE(BendCorrectionWithoutAsking.load());

    // Refused: a flange below three thicknesses, a base too small for two 10 mm radii.
    const int lines = LinesOf(*top);
    const TBoxRun low = RunBoxWizard(100, 60, 5, 1.5, 2);
    EXPECT_EQ(low.Length, Shown(100)) << "the last box's length comes back";
    EXPECT_EQ(low.Radius, FormatLengthDefault(2.0)) << "the press brake's radius";
    ASSERT_EQ(low.Messages.size(), 1u);
    const std::string height = FormatMessageText(kBoxHeightError, TrimZeroDecimals(FormatLengthInCurrentUnits(6.0, true)));
    EXPECT_NE(low.Messages[0].find(height), std::string::npos) << low.Messages[0];
    const TBoxRun small = RunBoxWizard(20, 60, 30, 1.5, 10);
    ASSERT_EQ(small.Messages.size(), 1u);
    EXPECT_NE(small.Messages[0].find(kBoxTooSmallError), std::string::npos) << small.Messages[0];
    EXPECT_EQ(LinesOf(*top), lines) << "nothing drawn";
    EXPECT_EQ(bender->FBendRadius, 2.0) << "the radius as it was";
    EXPECT_EQ(job.FFoldingBoxThickness, 1.5);

    // A part without a material thickness: the wizard offers the last box's.
    part.SetThickness(0.0);
    const TBoxRun without = RunBoxWizard(100, 60, 30, 1.5, 2, true);
    EXPECT_EQ(without.Thickness, Shown(1.5));
    part.SetThickness(1.5);
    EXPECT_EQ(LinesOf(*top), lines) << "Cancel draws nothing";

    // One Undo takes the whole box away.
    MainForm->FindAction("UndoMI")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return LinesOf(*top) == 0; }, 5000)) << "one Undo takes the whole box";
  });
}
