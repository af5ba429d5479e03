// Job | Model Bends in the running program: a laser plate with two parallel bend lines gets its
// side view drawn below it as comment lines, after the note that the model is approximate, with
// a dashed leader to the first bend line; the model's size agrees with the sheet's middle line
// worked out independently (python3 and shapely), and the screenshot shows it below the part.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "common/python_output.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "forming/bender.h"
#include "foundation/angles.h"
#include "jobs/job.h"
#include "jobs/vellworks.h"
#include "machines/comment_machine.h"
#include "machines/machine_types.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/whole_design.h"

using namespace program_test;

namespace {

constexpr double kThickness = 1.5;

CStraight* BendLine(CMachineDrawingContainer& top, double x0, double y0, double x1, double y1, double angle) {
  CStraight* line = top.AddStraightForMachine(mtBending, true, x0, y0, x1, y1);
  if (CBenderParams* params = BenderParamsOf(line)) params->BendAngle = angle;
  return line;
}

struct TBend {
  double X, Angle;
};

// The model's width and height as the independent check works them out, for bends across a
// plate from xmin to xmax (along the bends' normal).
std::pair<double, double> CheckedSize(const std::string& folder, double xmin, double xmax,
                                      const std::vector<TBend>& bends, double insideRadius) {
  const std::string input = folder + "/bends.json";
  std::ofstream file(input);
  file.imbue(std::locale::classic());  // the file's numbers with "." whatever the user's locale
  file.precision(17);
  file << "{\"thickness\": " << kThickness << ", \"xmin\": " << xmin << ", \"xmax\": " << xmax << ", \"bends\": [";
  for (std::size_t i = 0; i < bends.size(); ++i)
    file << (i > 0 ? ", " : "") << "[" << bends[i].X << ", " << bends[i].Angle << ", " << insideRadius << "]";
  file << "]}";
  file.close();
  std::string answer;
  EXPECT_EQ(RunPythonForOutput(std::string(TESS_SOURCE_DIR) + "/tests/part3d/bend_model_check.py", input, answer), 0)
      << answer;
  std::istringstream checked(answer);
  checked.imbue(std::locale::classic());
  std::pair<double, double> size{-1, -1};
  checked >> size.first >> size.second;
  return size;
}

int InkPixels(const QImage& image, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = std::max(0, y0); y <= std::min(image.height() - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(image.width() - 1, x1); ++x)
      if (image.pixelColor(x, y).lightness() < 200) ++count;
  return count;
}

}  // namespace

TEST(BendModelInTheProgram, TwoParallelBendsDrawOneModelBelowThePartWithADashedLeader) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  const std::string folder = ScratchFolder("bend-model", "two-bends");
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, {0, 0}, {100, 40}, mtLaserCutter);
    CStraight* first = BendLine(*top, 10, 0, 10, 40, kPi / 2);
    CStraight* second = BendLine(*top, 30, 0, 30, 40, kPi / 2);
    ASSERT_NE(BenderParamsOf(first), nullptr);
    ASSERT_NE(BenderParamsOf(second), nullptr);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, kThickness, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    // As a line's machine change brings the menus up to date.
    MainForm->UpdateMachineMenus();
    auto* bender = dynamic_cast<CBender*>(Vellworks->MachineToolByMTT(mtBending));
    ASSERT_NE(bender, nullptr);
    const int groupsBefore = top->GetGroupObjCount();
    const int linesBefore = top->GetGraphObjCount();

    // Job | Model Bends: the note first, then the model selected.
    QAction* command = MainForm->FindAction("Modelbends1");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled()) << "enabled with the press brake";
    std::vector<std::string> notes;
    {
      ModalSteps answers([&](QWidget* shown) {
        notes.push_back(WindowTexts(shown));
        CloseModal(shown);
      });
      MainForm->Editor().ClearSelection();
      command->trigger();
    }
    ASSERT_EQ(notes.size(), 1u) << ::testing::PrintToString(notes);
    EXPECT_NE(notes[0].find("This feature creates an approximate model of bends. Due to limitations of the model and "
                            "variations in bend tooling, there will be some variation from the model."),
              std::string::npos)
        << notes[0];
    CGroup* selection = MainForm->Editor().GetSelectionGroup();
    ASSERT_EQ(selection->GetGroupCount(), 1) << "the model is selected";
    CGroup* model = selection->GetSubGroup(0);
    EXPECT_EQ(top->GetGroupObjCount(), groupsBefore + 1) << "one model for one direction";
    for (int i = 0; i < model->GetItemsCount(); ++i)
      EXPECT_EQ(model->GetItem(i)->GetLineMachineTool(), mtComment) << "drawn as comment lines";

    // Its size is the sheet's cross-section: a U of flanges 10 and 70 on a 20 mm web, folded
    // with the bender's inside radius.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    model->GetBounds(minX, minY, maxX, maxY);
    const auto [width, height] = CheckedSize(folder, 0, 100, {{10, kPi / 2}, {30, kPi / 2}}, bender->FBendRadius);
    EXPECT_NEAR(maxX - minX, width, 0.01);
    EXPECT_NEAR(maxY - minY, height, 0.01);
    // 30 below the drawing, mirrored: the long flange runs right from the part's left edge.
    EXPECT_NEAR(minY, -30 - kThickness / 2, 0.01);
    EXPECT_LT(maxY, 0);
    EXPECT_NEAR(maxX, 60, 0.01);

    // The dashed leader from the first bend line's middle to the model.
    CStraight* leader = nullptr;
    for (int i = linesBefore; i < top->GetGraphObjCount(); ++i) {
      auto* line = dynamic_cast<CStraight*>(top->GetGraphObj(i));
      if (line != nullptr && line->GetGroup() == nullptr) leader = line;
    }
    ASSERT_NE(leader, nullptr);
    EXPECT_NEAR(leader->GetStartPoint().x, 10, 1e-9);
    EXPECT_NEAR(leader->GetStartPoint().y, 20, 1e-9);
    auto* params = dynamic_cast<CCommentParams*>(leader->GetMachineParams());
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->LineType, CCommentParams::kDashed);
    double x = 0, y = 0;
    ASSERT_TRUE(CGraphic::GetEndPointXY(dynamic_cast<CGraphic*>(model->GetItem(0)), 0, x, y));
    EXPECT_NEAR(leader->GetEndPoint().x, x, 1e-9);
    EXPECT_NEAR(leader->GetEndPoint().y, y, 1e-9);

    // The screenshot: the model's lines below the part, where nothing was drawn before.
    MainForm->Editor().ClearSelection();
    CEditorPanel& panel = ShowWholeDesign();
    int left = 0, bottom = 0, right = 0, topEdge = 0;
    MainForm->Editor().WorldToClientPixel(minX, minY, left, bottom);
    MainForm->Editor().WorldToClientPixel(maxX, maxY, right, topEdge);
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          shot = panel.grabFramebuffer();
          return InkPixels(shot, left, topEdge, right, bottom) > 100;
        },
        10000))
        << "the model is drawn in its box";
    if (const char* logs = std::getenv("TEST_LOG_DIR")) shot.save(QString::fromStdString(std::string(logs) + "/bend-model.png"));
    // Below the part's lower edge on the screen.
    int partX = 0, partBottom = 0;
    MainForm->Editor().WorldToClientPixel(0, 0, partX, partBottom);
    EXPECT_GT(topEdge, partBottom);
  });
}

namespace {

struct TDrawnModels {
  int Models = 0;
  double Width = 0, Height = 0;  // of the model left selected
};

// Job | Model Bends with the line selected (none: nothing selected), its note closed.
TDrawnModels ModelBends(CMachineDrawingContainer& top, CStraight* selected) {
  TDrawnModels drawn;
  const int before = top.GetGroupObjCount();
  C2DEditor& editor = MainForm->Editor();
  editor.ClearSelection();
  if (selected != nullptr) {
    TListT<CDrawingPrim> one;
    one.Add(selected);
    editor.SelectObjects(&one, zeNone, false);
  }
  {
    ModalSteps answers(CloseModal);
    MainForm->FindAction("Modelbends1")->trigger();
  }
  drawn.Models = top.GetGroupObjCount() - before;
  CGroup* selection = editor.GetSelectionGroup();
  if (selection->GetGroupCount() == 1) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    selection->GetSubGroup(0)->GetBounds(minX, minY, maxX, maxY);
    drawn.Width = maxX - minX;
    drawn.Height = maxY - minY;
  }
  return drawn;
}

}  // namespace

TEST(BendModelInTheProgram, DirectionsCollinearLinesHemsAndTheSelectedLine) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  const std::string folder = ScratchFolder("bend-model", "cases");
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, kThickness, 1);
    auto* bender = dynamic_cast<CBender*>(Vellworks->MachineToolByMTT(mtBending));
    ASSERT_NE(bender, nullptr);
    const double radius = bender->FBendRadius;
    const auto fresh = [&] {
      MainForm->Editor().ClearSelection();
      top->ClearAll();
    };
    // As a line's machine change brings the machines and menus up to date.
    const auto ready = [&] {
      MainForm->Works()->UpdateUsedMachines();
      MainForm->UpdateMachineMenus();
    };

    // A box corner: bends in two directions give a model each.
    fresh();
    MachineRectangle(*top, {0, 0}, {60, 60}, mtLaserCutter);
    BendLine(*top, 10, 0, 10, 60, kPi / 2);
    BendLine(*top, 0, 50, 60, 50, kPi / 2);
    ready();
    TDrawnModels drawn = ModelBends(*top, nullptr);
    EXPECT_EQ(drawn.Models, 2);
    auto size = CheckedSize(folder, 0, 60, {{10, kPi / 2}}, radius);
    EXPECT_NEAR(drawn.Width, size.first, 0.01);
    EXPECT_NEAR(drawn.Height, size.second, 0.01);

    // A bend drawn as two lines on one line counts once.
    fresh();
    MachineRectangle(*top, {0, 0}, {100, 40}, mtLaserCutter);
    BendLine(*top, 10, 0, 10, 20, kPi / 2);
    BendLine(*top, 10, 20, 10, 40, kPi / 2);
    BendLine(*top, 30, 0, 30, 40, kPi / 2);
    ready();
    drawn = ModelBends(*top, nullptr);
    EXPECT_EQ(drawn.Models, 1);
    size = CheckedSize(folder, 0, 100, {{10, kPi / 2}, {30, kPi / 2}}, radius);
    EXPECT_NEAR(drawn.Width, size.first, 0.01);
    EXPECT_NEAR(drawn.Height, size.second, 0.01);

    // A hem: the sheet turned back over its inside diameter.
    fresh();
    MachineRectangle(*top, {0, 0}, {100, 40}, mtLaserCutter);
    BendLine(*top, 10, 0, 10, 40, kPi);
    ready();
    drawn = ModelBends(*top, nullptr);
    EXPECT_EQ(drawn.Models, 1);
    size = CheckedSize(folder, 0, 100, {{10, kPi}}, radius);
    EXPECT_NEAR(drawn.Width, size.first, 0.01);
    EXPECT_NEAR(drawn.Height, size.second, 0.01);

    // Two parts: one model each, or only the selected line's part.
    fresh();
    MachineRectangle(*top, {0, 0}, {100, 40}, mtLaserCutter);
    MachineRectangle(*top, {150, 0}, {250, 40}, mtLaserCutter);
    BendLine(*top, 10, 0, 10, 40, kPi / 2);
    CStraight* second = BendLine(*top, 200, 0, 200, 40, -kPi / 2);
    ready();
    EXPECT_EQ(ModelBends(*top, nullptr).Models, 2);
    drawn = ModelBends(*top, second);
    EXPECT_EQ(drawn.Models, 1);
    size = CheckedSize(folder, 150, 250, {{200, -kPi / 2}}, radius);
    EXPECT_NEAR(drawn.Width, size.first, 0.01);
    EXPECT_NEAR(drawn.Height, size.second, 0.01);
  });
}
