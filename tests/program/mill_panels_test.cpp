// The mill's panels in the running program, walked as a new user would: a plate with a hole;
// Line | Machine (F5) on the hole, "Mill", its "Edge design" page refusing a height above the
// sample shop's largest parts, then made 5 mm deep with three grooves set in the groove dialog;
// Job | Settings shows the mill's specifications page; Job | Analyze (F8) plans the part; View |
// Line Parameters docks the hole's operations with the drill's picture and toolpath drawn in the
// editor in the work colour, "Show toolpath" taking it away and bringing it back, and "Detailed
// Timing..." explaining the drill's times; a pocket planned by the shop's planners shows its
// wall's band in the work colour; a pocket with sharp corners, which gets no toolpath, shows no
// time below zero. A plate of PETG, whose tolerance offers are looser than the tolerance the mill
// started the job with, shows a tolerance in its boxes, never an empty box. Each window's
// picture goes to the test log folder and is checked for what it must show.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/line_parameters_dock.h"
#include "app/status_rules.h"
#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "foundation/angles.h"
#include "foundation/number_text.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/error_form.h"
#include "foundation/unit_text.h"
#include "jobs/job.h"
#include "jobs/job_validator.h"
#include "jobs/part.h"
#include "jobs/ui/choose_machine_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_properties.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "mill/ui/groove_params_form.h"
#include "mill/ui/mill_controls_form.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/ui/mill_operations_panel_form.h"
#include "millops/ui/mill_operations_timing_form.h"
#include "ordering/ui/job_settings_dlg.h"
#include "program/support/form_fields.h"
#include "program/support/line_pixels.h"
#include "program/support/ordered_part.h"
#include "program/support/dialog_walk.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/shop_mill.h"

using namespace program_test;

namespace {

// Cutting moves of a toolpath: 0x800000 as the Windows colour value, navy.
const QColor kToolpathWork(0, 0, 128);

// Pixels of the paper tinted by the colour drawn over it translucently, as a tool's band is: at
// least a tenth of the way from white to the colour.
int CountTinted(const QImage& image, const QColor& colour) {
  return CountLinePixels(image, colour.red(), colour.green(), colour.blue(), 0.1);
}

void SaveShot(const QImage& picture, const std::string& name) {
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    picture.save(QString::fromStdString(std::string(logs) + "/" + name));
  }
}

// Whether the picture holds the window's control with dark text on a light ground.
bool Shows(const QImage& shot, QWidget* window, QWidget* control) {
  return control != nullptr && control->isVisible() && HoldsText(shot, window, control);
}

// The hole planned as the sample catalogue drills it: a drill zone of its own diameter.
TMillPlanningSteps DrillingSteps() {
  const auto nothing = [](CMillOperationAssigner&) { return true; };
  TMillPlanningSteps steps;
  steps.PlanStockFacing = steps.BuildContourZones = steps.BuildVolumeRemovalZones = steps.BuildGrooveZones =
      steps.BuildEdgeEffectZones = steps.BuildHelperDrills = steps.BuildCenteringDrills = steps.ConsolidateTools =
          steps.LayerZones = nothing;
  steps.BuildDrillZones = [](CMillOperationAssigner& assigner) {
    CMachineDrawingContainer* view = assigner.FContainer;
    for (int i = 0; i < view->GetRegionCount(mtMill); ++i) {
      auto* circle = dynamic_cast<CCircle*>(view->GetRegion(mtMill, i));
      // Holes only: a pocket is not drilled.
      if (circle != nullptr && circle->Radius > 3.0) continue;
      CMillOperationParams* ops = circle != nullptr ? CMillOperationAssigner::OperationsOf(circle) : nullptr;
      if (ops == nullptr) continue;
      auto* drill = dynamic_cast<CDrillZone*>(ops->CreateZone(mzDrill));
      ops->InsertZone(drill, -1);
      drill->Diameter = 2 * circle->Radius;
      drill->TopZ = 25.4;
      drill->ZoneHeight = 25.4 - circle->GetLineHeight();
      assigner.ChooseTool(drill, cttDrill, -1, 0, nullptr, kPi / 2, 0, 1, 0, 0, 0, drill->Diameter);
    }
    return true;
  };
  return steps;
}

int RowOf(QListWidget* list, const QString& start) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().startsWith(start)) return i;
  return -1;
}

// Line | Machine on the hole: the lathe refuses OK; "Mill", 5 mm deep, three grooves; OK.
struct TEdgeDesignWalk {
  // Typed in the absolute edit first, with OK: a height above every machine's limit.
  double TooLargeHeight = 0.0;
  std::vector<std::string> Errors;
  std::string Failure = "the machine chooser did not show";
  bool LatheRefused = false;
  int LatheRows = 0;
  bool LineShot = false;
  bool GrooveShot = false;
  QStringList GrooveLines;
};

void WalkEdgeDesign(TEdgeDesignWalk& walk) {
  ModalSteps steps([&walk](QWidget* shown) {
    if (auto* error = qobject_cast<TErrorForm*>(shown)) {
      walk.Errors.push_back(error->SummaryMemo->toPlainText().toStdString());
      CloseModal(shown);
      return;
    }
    if (auto* grooves = qobject_cast<TGrooveParamsForm*>(shown)) {
      // Three narrow grooves within the hole's 5 mm wall (mm, typed in the display unit).
      const double rows[][3] = {{0.5, 0.5, 0.3}, {1.5, 0.5, 0.3}, {2.5, 0.5, 0.3}};
      const auto text = [](double mm) { return QString::fromStdString(FormatLengthInDisplayUnitsDefault(mm)); };
      for (const auto& row : rows) {
        Type(grooves->TopDepthEdit, text(row[0]));
        Type(grooves->WidthEdit, text(row[1]));
        Type(grooves->HorizDepthEdit, text(row[2]));
        grooves->AddGrooveBtn->click();
      }
      QApplication::processEvents();
      const QImage shot = grooves->grab().toImage();
      SaveShot(shot, "mill-groove-dialog.png");
      for (int i = 0; i < grooves->GroovesLB->count(); ++i) walk.GrooveLines << grooves->GroovesLB->item(i)->text();
      walk.GrooveShot = Shows(shot, grooves, grooves->GroovesLB) && Shows(shot, grooves, grooves->TopDepthEdit);
      QTimer::singleShot(0, grooves, [grooves] { grooves->OkBtn->click(); });
      return;
    }
    auto* form = qobject_cast<TChooseMachineToolForm*>(shown);
    if (form == nullptr) {
      walk.Failure = "unexpected window " + WindowTexts(shown);
      CloseModal(shown);
      return;
    }
    for (int i = 0; i < form->AllMachinesLB->count(); ++i)
      if (form->AllMachinesLB->item(i)->text() == "Lathe") ++walk.LatheRows;
    const int lathe = RowOf(form->AllMachinesLB, "Lathe");
    if (lathe >= 0) {
      form->AllMachinesLB->setCurrentRow(lathe);
      walk.LatheRefused = !form->OKBtn->isEnabled();
    }
    const int mill = RowOf(form->AllMachinesLB, "Mill");
    if (mill < 0) {
      walk.Failure = "the mill is not offered";
      CloseModal(shown);
      return;
    }
    form->AllMachinesLB->setCurrentRow(mill);
    auto* relative = form->findChild<QLineEdit*>("HeightFromOuterRegionEdit");
    auto* grooves = form->findChild<QCheckBox*>("GroovesCB");
    auto* parameters = form->findChild<QPushButton*>("GroovesParametersBtn");
    if (relative == nullptr || grooves == nullptr || parameters == nullptr || !relative->isVisible()) {
      walk.Failure = "the Edge design page is not in the chooser";
      CloseModal(shown);
      return;
    }
    auto* absolute = form->findChild<QLineEdit*>("HeightFromMilltableEdit");
    Type(absolute, QString::fromStdString(FormatLengthInDisplayUnitsDefault(walk.TooLargeHeight)));
    walk.Failure.clear();
    QTimer::singleShot(0, form, [form, parameters, relative, absolute, grooves, &walk] {
      // Refused with its message (which the step above closes); the chooser stays open.
      form->OKBtn->click();
      if (!form->isVisible()) {
        walk.Failure = "the chooser closed on a height above the machines' limits";
        return;
      }
      Type(relative, QString::fromStdString(FormatLengthInDisplayUnitsDefault(-5.0)));
      grooves->click();
      QApplication::processEvents();
      const QImage shot = form->grab().toImage();
      SaveShot(shot, "mill-edge-design-line.png");
      walk.LineShot = Shows(shot, form, relative) && Shows(shot, form, absolute);
      parameters->click();
      form->OKBtn->click();
    });
  });
  MainForm->FindAction("LineMachineMI")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !steps.Titles.empty() && QApplication::activeModalWidget() == nullptr; },
                              20000));
}

// Job | Settings on the mill's specifications page.
std::string ShowMillSpecifications(bool& shotHoldsTolerance) {
  return WalkJobSettings(
      [&](TJobSettingsDlg& dialog) -> std::string {
        const bool selected = SelectSpecificationsPage(dialog, mtMill);
        auto* tolerance = dialog.findChild<QWidget*>("AccuracyForOneViewCombo");
        if (!selected || tolerance == nullptr || !tolerance->isVisibleTo(&dialog))
          return "the mill's specifications page is missing";
        const QImage shot = dialog.grab().toImage();
        SaveShot(shot, "mill-edge-design-specifications.png");
        shotHoldsTolerance = HoldsText(shot, &dialog, tolerance);
        // Every text of the page wrapped whole and every box as high as it needs: the page scrolls
        // rather than cut the texts after a line or draw the surface finish's controls over
        // each other.
        QWidget* area = dialog.findChild<QWidget*>("SpecsArea");
        if (area == nullptr) return "no specifications area";
        for (QLabel* label : area->findChildren<QLabel*>())
          if (label->wordWrap() && label->isVisibleTo(&dialog) && label->height() < label->heightForWidth(label->width()))
            return "a text cut: " + label->text().left(60).toStdString();
        for (QComboBox* combo : area->findChildren<QComboBox*>())
          if (combo->isVisibleTo(&dialog) && combo->height() < combo->sizeHint().height())
            return "a squashed box: " + combo->objectName().toStdString();
        return "";
      },
      false);
}

// Line | Machine (F5) on the line, selected first: "Mill", the text typed into the height edit
// named, OK. What went wrong, or "".
std::string TypeMillHeight(CDrawingPrim* line, const char* editName, double mm) {
  MainForm->Editor().ClearSelection();
  MainForm->Editor().SelectObjects(line, zeNone, false);
  std::string failure = "the machine chooser did not show";
  ModalSteps steps([&](QWidget* shown) {
    auto* form = qobject_cast<TChooseMachineToolForm*>(shown);
    if (form == nullptr) {
      failure = "unexpected window " + WindowTexts(shown);
      CloseModal(shown);
      return;
    }
    const int mill = RowOf(form->AllMachinesLB, "Mill");
    if (mill >= 0) form->AllMachinesLB->setCurrentRow(mill);
    auto* edit = form->findChild<QLineEdit*>(editName);
    if (mill < 0 || edit == nullptr || !edit->isVisible()) {
      failure = std::string("no mill or no visible ") + editName;
      CloseModal(shown);
      return;
    }
    Type(edit, QString::fromStdString(FormatLengthInDisplayUnitsDefault(mm)));
    failure.clear();
    QTimer::singleShot(0, form, [form] { form->OKBtn->click(); });
  });
  MainForm->FindAction("LineMachineMI")->trigger();
  if (!QTest::qWaitFor([&] { return !steps.Titles.empty() && QApplication::activeModalWidget() == nullptr; }, 20000))
    return "the chooser stayed open";
  return failure;
}

// Job | Analyze (F8): the texts of every window it showed, each closed.
std::vector<std::string> AnalyzeWindows() {
  std::vector<std::string> texts;
  ModalSteps answers([&](QWidget* shown) {
    if (auto* form = qobject_cast<TErrorForm*>(shown)) texts.push_back(form->SummaryMemo->toPlainText().toStdString());
    else if (auto* box = qobject_cast<QMessageBox*>(shown)) texts.push_back(box->text().toStdString());
    else texts.push_back(WindowTexts(shown));
    CloseModal(shown);
  });
  MainForm->FindAction("Analyze1")->trigger();
  (void)QTest::qWaitFor([&] { return !texts.empty() && QApplication::activeModalWidget() == nullptr; }, 60000);
  return texts;
}

}  // namespace

// A pocket by relative depth, as a new user makes it: a block of 80 x 50 mm made Mill with
// Absolute 20 in Line | Machine, a round pocket inside it given Relative -6 there (or Absolute
// 14), a circle inside that at Relative +4. Either way the status bar reads the pocket as 14 mm
// high (no "thru"), and Job | Analyze finds the design OK, with no line inside a hole. (Round:
// a rectangle's inner corners are too sharp for any mill, which Analyze says first.)
TEST(MillPanelsInTheProgram, APocketTypedByRelativeDepthIsThePocketOfItsAbsoluteHeight) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  // Millimetres, as the user typed them.
  CRegistryManager(kAppSettingsKey, true).WriteInteger("Metric Length System", 0);
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 25.4, 1);
    const struct {
      const char* Edit;
      double Typed;
    } ways[] = {{"HeightFromOuterRegionEdit", -6.0}, {"HeightFromMilltableEdit", 14.0}};
    std::vector<std::string> analyzed[2];
    for (int way = 0; way < 2; ++way) {
      SCOPED_TRACE(ways[way].Edit);
      CGroup* block = top->AddRectangle(true, false, {0, 0}, {80, 50});
      CCircle* pocket = top->AddCircle(true, T2DPoint{40, 25}, 20);
      CCircle* island = top->AddCircle(true, T2DPoint{35, 25}, 6);
      ASSERT_EQ(TypeMillHeight(block, "HeightFromMilltableEdit", 20.0), "");
      ASSERT_EQ(TypeMillHeight(pocket, ways[way].Edit, ways[way].Typed), "");
      ASSERT_EQ(pocket->GetLineMachineTool(), mtMill);
      EXPECT_NEAR(pocket->GetLineHeight(), 14.0, 1e-9);

      // The status bar reads the selected pocket's heights, not "thru".
      MainForm->Editor().ClearSelection();
      MainForm->Editor().SelectObjects(pocket, zeNone, false);
      const std::string described = FormatLengthDefault(14.0) + " absolute; " + FormatLengthDefault(-6.0) + " relative";
      TMainStatusBar* status = MainForm->Status();
      // (The panel's icons of the edges follow the text.)
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return status->PanelText(kStatusMessagePanel).rfind(described, 0) == 0; }, 10000))
          << "status: " << status->PanelText(kStatusMessagePanel) << "\nexpected: " << described;
      if (way == 0) {
        QApplication::processEvents();
        const QImage shot = status->grab().toImage();
        SaveShot(shot, "mill-relative-pocket-status.png");
        int left = 0;
        for (int i = 0; i < kStatusMessagePanel; ++i) left += status->PanelWidth(i);
        // The text's width: "thru" would be a fraction of it.
        const int textWidth = status->fontMetrics().horizontalAdvance(QString::fromStdString(described));
        int darkest = -1;
        for (int x = left; x < left + status->PanelWidth(kStatusMessagePanel) && x < shot.width(); ++x)
          for (int y = 0; y < shot.height(); ++y)
            if (qGray(shot.pixel(x, y)) < 96) darkest = std::max(darkest, x);
        EXPECT_GT(darkest - left, textWidth * 3 / 4) << "the panel shows the heights' text across its width";
      }

      ASSERT_EQ(TypeMillHeight(island, "HeightFromOuterRegionEdit", 4.0), "");
      EXPECT_NEAR(island->GetLineHeight(), 18.0, 1e-9);
      // (The machine chooser already put the mill to use.)
      (void)MainForm->Works()->UpdateUsedMachines();
      ASSERT_NE(ShopMill(), nullptr);
      TakeOfferedTolerances(*ShopMill());
      job.GetPart()->SetAllOutdated(true);
      analyzed[way] = AnalyzeWindows();
      for (const std::string& text : analyzed[way])
        EXPECT_EQ(text.find("Lines are found inside holes or cutouts"), std::string::npos) << text;
      MainForm->Editor().ClearSelection();
      top->DeleteItem(island);
      top->DeleteItem(pocket);
      top->DeleteRegionGroup(block);
    }
    EXPECT_EQ(analyzed[0], analyzed[1]) << "a relative depth is judged as its absolute equal";
    EXPECT_EQ(analyzed[1], std::vector<std::string>{kDesignOkText});
    MainForm->Works()->SetModified(false);
  });
  CRegistryManager(kAppSettingsKey, true).DeleteValue("Metric Length System");
}

TEST(MillPanelsInTheProgram, ANewUserShapesAHoleAnalyzesAndReadsItsDrillingInTheDock) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MillPlate(*top, 25.4);
    // The hole is drawn as any new line is, for the default machine.
    CCircle* hole = top->AddCircleForMachine(mtCNCPunch, true, 60, 40, 2.5);
    ASSERT_NE(hole, nullptr);
    // A round pocket beside it, its wall planned at the end.
    CCircle* pocket = top->AddCircleForMachine(mtMill, true, 95, 40, 12);
    ASSERT_NE(pocket, nullptr);
    pocket->SetHeight(1, 15.4);
    CJob& job = *Vellworks->GetJob();
    CMill* mill = MillTheDrawnPart(job, 31.75);
    ASSERT_NE(mill, nullptr);

    // Line | Machine: the mill; a height above the shop's largest parts refused; 5 mm deep, three
    // grooves.
    double limits[3];
    for (int i = 0; i < 3; ++i) limits[i] = mill->GetPropertiesManager().GetMaxValue(8 + i, false);
    const double smallest = *std::min_element(std::begin(limits), std::end(limits));
    ASSERT_GT(smallest, 0.0) << "the sample price file gives the fabricators' largest parts";
    MainForm->Editor().SelectObjects(hole, zeNone, false);
    TEdgeDesignWalk walk;
    walk.TooLargeHeight = *std::max_element(std::begin(limits), std::end(limits)) + 100.0;
    WalkEdgeDesign(walk);
    ASSERT_EQ(walk.Failure, "");
    const std::string tooLarge = "Error: You specified a height that is too large (" +
                                 FormatLengthInDisplayUnitsDefault(walk.TooLargeHeight) +
                                 ") for this machine.\nPlease reduce to " +
                                 FormatLengthInDisplayUnitsDefault(smallest) + ".";
    ASSERT_EQ(walk.Errors.size(), 1u) << ::testing::PrintToString(walk.Errors);
    EXPECT_EQ(walk.Errors[0], tooLarge);
    EXPECT_TRUE(walk.LatheRefused) << "the lathe is offered and its OK is off";
    EXPECT_EQ(walk.LatheRows, 1) << "one lathe in the shop";
    EXPECT_TRUE(walk.LineShot) << "the Edge design page shows its heights";
    EXPECT_TRUE(walk.GrooveShot) << "the groove dialog shows its grooves";
    ASSERT_EQ(walk.GrooveLines.size(), 3);
    EXPECT_TRUE(walk.GrooveLines[0].startsWith("1 - ")) << walk.GrooveLines[0].toStdString();
    EXPECT_TRUE(walk.GrooveLines[2].startsWith("3 - ")) << walk.GrooveLines[2].toStdString();
    ASSERT_EQ(hole->GetLineMachineTool(), mtMill);
    std::uint8_t mode = 0;
    double value = 0.0;
    hole->GetHeight(mode, value);
    EXPECT_EQ(mode, 2);
    EXPECT_NEAR(value, -5.0, 0.01) << "as typed in the display unit";
    EXPECT_NEAR(hole->GetLineHeight(), 20.4, 0.01);
    auto* params = dynamic_cast<CMillParams*>(hole->GetMachineParams());
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->FNearSide.Grooves.size(), 3u);

    // Job | Settings: the mill's specifications.
    bool specsShot = false;
    EXPECT_EQ(ShowMillSpecifications(specsShot), "");
    EXPECT_TRUE(specsShot) << "the specifications page shows the tolerance";

    // Job | Analyze plans the hole's drilling.
    const TMillPlanningSteps previous = SetMillPlanningSteps(DrillingSteps());
    const std::vector<std::string> notices = AnalyzeNotices();
    SetMillPlanningSteps(previous);
    CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(hole);
    ASSERT_NE(ops, nullptr);
    ASSERT_EQ(ops->GetZoneCount(), 1) << ::testing::PrintToString(notices);
    ASSERT_TRUE(ops->GetZoneAt(0)->HasTool()) << ops->GetPlannerError();

    // View | Line Parameters, the hole selected: its operations with the drill's toolpath.
    QAction* dockItem = MainForm->FindAction("LineParametersMI");
    ASSERT_NE(dockItem, nullptr);
    EXPECT_EQ(dockItem->text(), "Line &Parameters");
    dockItem->trigger();
    TLineParametersDock* dock = MainForm->LineParameters();
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->isVisible(); }, 5000));
    MainForm->Editor().ClearSelection();
    MainForm->Editor().SelectObjects(hole, zeNone, false);
    MainForm->RefreshLineParameters();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->OperationsPanel() != nullptr; }, 5000));
    auto* panel = dock->OperationsPanel()->findChild<QTreeWidget*>("OperationsTree");
    auto* form = qobject_cast<TMillOperationsPanelForm*>(dock->OperationsPanel()->parentWidget());
    // The panel lent to the dock belongs to the one operations form, a window of no parent.
    for (QWidget* widget : QApplication::allWidgets())
      if (form == nullptr) form = qobject_cast<TMillOperationsPanelForm*>(widget);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->topLevelItemCount(), 1);
    QTreeWidgetItem* drill = panel->topLevelItem(0);
    EXPECT_TRUE(drill->text(0).startsWith("Drill")) << drill->text(0).toStdString();
    ASSERT_EQ(drill->childCount(), 3);
    EXPECT_EQ(drill->child(0)->text(0), "Timing");
    EXPECT_EQ(drill->child(1)->text(0), "Tooling");
    EXPECT_EQ(drill->child(2)->text(0), "Misc");
    CBaseTreatmentZone* zone = ops->GetZoneAt(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zone->Toolpath != nullptr; }, 5000)) << "the toolpath is drawn";
    // The drill's picture, and only it, with its hint.
    ASSERT_NE(form, nullptr);
    int pictures = 0;
    for (QLabel* picture : form->ToolPictures()) pictures += picture != nullptr && picture->isVisibleTo(form) ? 1 : 0;
    EXPECT_EQ(pictures, 1);
    EXPECT_TRUE(form->imDrill->isVisibleTo(form));
    EXPECT_EQ(form->imDrill->toolTip(), "Creates round holes with conical bottom");
    // The drill's cutting moves at the hole in the work colour. Analyze sequenced the zone into
    // its face's passes, which bring the tool to the hole: a sequenced zone draws no approach of
    // its own (that would be a band in the slew colour, 0x00FFFF, yellow).
    EXPECT_TRUE(zone->IsSequenced()) << "Analyze sequences the planned zones";
    MainForm->Editor().ZoomToFitScreen();
    MainForm->Editor().ForcedInvalidate();
    const std::vector<int> colours = WaitForLineColours(*MainForm->EditorPanel(), {kToolpathWork, QColor(255, 255, 0)},
                                                        0, "mill-dock-toolpath-editor.png");
    EXPECT_GT(colours[0], 0) << "cutting moves in the work colour";
    EXPECT_EQ(colours[1], 0) << "no approach band for a sequenced zone";
    QApplication::processEvents();
    SaveShot(MainForm->grab().toImage(), "mill-dock-hole.png");
    EXPECT_TRUE(HoldsText(MainForm->grab().toImage(), MainForm, panel)) << "the dock shows the operations";

    auto* show = dock->OperationsPanel()->findChild<QCheckBox*>("ToolpathVisibleCheck");
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), "Show toolpath");
    show->click();
    EXPECT_EQ(zone->Toolpath, nullptr) << "unchecked, the toolpath is gone";
    show->click();
    EXPECT_NE(zone->Toolpath, nullptr) << "checked again, it is built again";

    // "Detailed Timing...": the slew and working explanations and their total.
    QStringList lines;
    bool timingShot = false;
    {
      ModalSteps timing([&](QWidget* shown) {
        if (auto* window = qobject_cast<TMillOperationsTimingForm*>(shown)) {
          lines = window->Memo->toPlainText().split('\n');
          QApplication::processEvents();
          const QImage shot = window->grab().toImage();
          SaveShot(shot, "mill-operation-timing.png");
          timingShot = window->windowTitle() == "Mill operation detailed timing" && !shot.isNull();
        }
        CloseModal(shown);
      });
      auto* button = dock->OperationsPanel()->findChild<QPushButton*>("TimingBtn");
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(), "Detailed Timing...");
      button->click();
    }
    EXPECT_TRUE(timingShot);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.back().startsWith("Total operation time (Idle Time + Work Time) = ")) << lines.back().toStdString();

    // Price plans again: the dock's zone and toolpath are let go before the plan comes back.
    job.GetPart()->SetAllOutdated(true);
    SetMillPlanningSteps(DrillingSteps());
    AnalyzeNotices();
    SetMillPlanningSteps(previous);
    ASSERT_EQ(ops->GetZoneCount(), 1);
    // The plan shown again once its line is selected.
    MainForm->Editor().ClearSelection();
    MainForm->Editor().SelectObjects(hole, zeNone, false);
    MainForm->RefreshLineParameters();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ops->GetZoneAt(0)->Toolpath != nullptr; }, 5000))
        << "the dock shows the new plan's toolpath; panel " << (dock->OperationsPanel() != nullptr) << ", tool "
        << ops->GetZoneAt(0)->Tool.Code << ", error " << ops->GetPlannerError() << ", check "
        << show->isChecked();
    // The pocket planned by the shop's planners: its wall's contour (roughed or finished) drawn as
    // a band of the tool's width in the work colour.
    {
      const TMillPlanningSteps installed = GetMillPlanningSteps();
      TMillPlanningSteps steps = installed;
      const auto nothing = [](CMillOperationAssigner&) { return true; };
      for (TMillPlanningSteps::TStep* step :
           {&steps.PlanStockFacing, &steps.BuildDrillZones, &steps.BuildContourZones, &steps.BuildVolumeRemovalZones,
            &steps.BuildGrooveZones, &steps.BuildEdgeEffectZones, &steps.BuildHelperDrills,
            &steps.BuildCenteringDrills, &steps.ConsolidateTools, &steps.LayerZones})
        if (!*step) *step = nothing;
      // The hole's grooves are too deep for its 5 mm for the shop's planners: taken away.
      params->FNearSide.Grooves.clear();
      job.GetPart()->SetAllOutdated(true);
      SetMillPlanningSteps(steps);
      const std::vector<std::string> planned = AnalyzeNotices();
      SetMillPlanningSteps(installed);
      CMillOperationParams* pocketOps = CMillOperationAssigner::OperationsOf(pocket);
      ASSERT_NE(pocketOps, nullptr);
      int wall = -1;
      for (int z = 0; z < pocketOps->GetZoneCount() && wall < 0; ++z)
        if (const AnsiString name = pocketOps->GetZoneAt(z)->GetName();
            (name.rfind("Inner contour", 0) == 0 || name.rfind("Inner wall finish", 0) == 0) &&
            pocketOps->GetZoneAt(z)->HasTool())
          wall = z;
      std::vector<std::string> names;
      for (int z = 0; z < pocketOps->GetZoneCount(); ++z)
        names.push_back(pocketOps->GetZoneAt(z)->GetName() + (pocketOps->GetZoneAt(z)->HasTool() ? "" : " (no tool)"));
      ASSERT_GE(wall, 0) << ::testing::PrintToString(planned) << ::testing::PrintToString(names);
      MainForm->Editor().ClearSelection();
      MainForm->Editor().SelectObjects(pocket, zeNone, false);
      MainForm->RefreshLineParameters();
      ASSERT_TRUE(QTest::qWaitFor([&] { return panel->topLevelItemCount() > wall; }, 5000));
      ASSERT_TRUE(show->isChecked());
      // Started by hand: showing a toolpath stops them.
      form->ToolpathTimer->start(1000);
      form->ToolMoveTimer->start(1000);
      panel->setCurrentItem(panel->topLevelItem(wall)->child(1));
      CBaseTreatmentZone* contour = pocketOps->GetZoneAt(wall);
      ASSERT_TRUE(QTest::qWaitFor([&] { return contour->Toolpath != nullptr; }, 5000));
      EXPECT_FALSE(form->ToolpathTimer->isActive());
      EXPECT_FALSE(form->ToolMoveTimer->isActive());
      EXPECT_TRUE(form->imEndMill->isVisibleTo(form)) << "a wall is cut by an end mill";
      MainForm->Editor().ZoomToFitScreen();
      MainForm->Editor().ForcedInvalidate();
      int shown = 0;
      QImage picture;
      (void)QTest::qWaitFor(
          [&] {
            picture = MainForm->EditorPanel()->grabFramebuffer();
            shown = CountTinted(picture, kToolpathWork);
            return shown > 400;
          },
          10000);
      SaveShot(picture, "mill-dock-wall-toolpath.png");
      show->click();
      ASSERT_EQ(contour->Toolpath, nullptr);
      MainForm->Editor().ForcedInvalidate();
      int hidden = 0;
      (void)QTest::qWaitFor(
          [&] {
            hidden = CountTinted(MainForm->EditorPanel()->grabFramebuffer(), kToolpathWork);
            return shown - hidden > 400;
          },
          5000);
      EXPECT_GT(shown - hidden, 400) << "the wall's band in the work colour: " << shown << " shown, " << hidden
                                     << " without the toolpath";
      show->click();
      ASSERT_TRUE(QTest::qWaitFor([&] { return contour->Toolpath != nullptr; }, 5000));
    }

    dockItem->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dock->isVisible(); }, 5000));
    EXPECT_EQ(ops->GetZoneAt(0)->Toolpath, nullptr) << "a closed dock leaves no toolpath";
    for (int z = 0; z < CMillOperationAssigner::OperationsOf(pocket)->GetZoneCount(); ++z)
      EXPECT_EQ(CMillOperationAssigner::OperationsOf(pocket)->GetZoneAt(z)->Toolpath, nullptr) << z;
  });
}

// A pocket with sharp corners cannot be machined as drawn: its operations keep their tools but
// get no toolpath. View | Line Parameters shows their times as 0 (they were below zero, timed from
// the mark of a length never measured), the line's times are the sum of its operations', and
// "Detailed Timing..." says why.
TEST(MillPanelsInTheProgram, ASharpCorneredPocketsTimesAreNeverBelowZeroAndAddUp) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MillPlate(*top, 20);
    CGroup* pocket = top->AddRectangle(true, false, {30, 20}, {90, 60});
    pocket->SetLineMachineTool(mtMill);
    for (int i = 0; i < pocket->GetItemsCount(); ++i) pocket->GetItem(i)->SetHeight(1, 10);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 25.4, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CMill* mill = ShopMill();
    ASSERT_NE(mill, nullptr);
    TakeOfferedTolerances(*mill);
    const std::vector<std::string> notices = AnalyzeNotices();
    CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(pocket);
    ASSERT_NE(ops, nullptr);
    ASSERT_NE(ops->GetPlannerError(), "") << "the sharp corners leave the pocket without a toolpath";
    int tooled = 0;
    for (int i = 0; i < ops->GetZoneCount(); ++i) tooled += ops->GetZoneAt(i)->HasTool() ? 1 : 0;
    ASSERT_GT(tooled, 0) << ::testing::PrintToString(notices);

    QAction* dockItem = MainForm->FindAction("LineParametersMI");
    ASSERT_NE(dockItem, nullptr);
    dockItem->trigger();
    TLineParametersDock* dock = MainForm->LineParameters();
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->isVisible(); }, 5000));
    MainForm->Editor().ClearSelection();
    MainForm->Editor().SelectObjects(pocket, zeNone, false);
    MainForm->RefreshLineParameters();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->OperationsPanel() != nullptr; }, 5000));
    QWidget* panel = dock->OperationsPanel();
    auto* tree = panel->findChild<QTreeWidget*>("OperationsTree");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == ops->GetZoneCount(); }, 5000));
    const auto label = [&](const char* name) {
      auto* found = panel->findChild<QLabel*>(name);
      return found != nullptr ? found->text().toStdString() : std::string("(no ") + name + ")";
    };
    const auto seconds = [](double s) { return FormatDurationHours(s / 3600.0); };

    // Each operation's times, and the line's as their sums.
    double work = 0.0, slew = 0.0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      tree->setCurrentItem(tree->topLevelItem(i));
      CBaseTreatmentZone* zone = ops->GetZoneAt(i);
      SCOPED_TRACE(zone->GetName());
      EXPECT_GE(zone->GetWorkingTime(), 0.0);
      EXPECT_GE(zone->GetSlewTime(), 0.0);
      EXPECT_EQ(label("OperationWorkTimeLabel"), seconds(zone->GetWorkingTime()));
      EXPECT_EQ(label("OperationSlewTimeLabel"), seconds(zone->GetSlewTime()));
      EXPECT_NE(label("OperationWorkTimeLabel").rfind('-', 0), 0u);
      EXPECT_NE(label("OperationSlewTimeLabel").rfind('-', 0), 0u);
      work += zone->GetWorkingTime();
      slew += zone->GetSlewTime();
    }
    EXPECT_EQ(label("LineWorkTimeLabel"), seconds(work));
    EXPECT_EQ(label("LineSlewTimeLabel"), seconds(slew));
    EXPECT_NE(label("LineWorkTimeLabel").rfind('-', 0), 0u);
    EXPECT_NE(label("LineSlewTimeLabel").rfind('-', 0), 0u);

    // The picture of the operations panel holds the timing figures (the panel itself: on a small
    // screen the dock shows its lower part only when scrolled).
    tree->setCurrentItem(tree->topLevelItem(0));
    QApplication::processEvents();
    const QImage shot = panel->grab().toImage();
    SaveShot(shot, "mill-dock-sharp-pocket-timing.png");
    for (const char* name : {"LineWorkTimeLabel", "LineSlewTimeLabel", "OperationWorkTimeLabel", "OperationSlewTimeLabel"})
      EXPECT_TRUE(Shows(shot, panel, panel->findChild<QLabel*>(name))) << name;

    // "Detailed Timing..." for the first operation with a tool says why there is no time.
    int first = 0;
    while (first < ops->GetZoneCount() && !ops->GetZoneAt(first)->HasTool()) ++first;
    tree->setCurrentItem(tree->topLevelItem(first));
    QString memo;
    {
      ModalSteps timing([&](QWidget* shown) {
        if (auto* window = qobject_cast<TMillOperationsTimingForm*>(shown)) memo = window->Memo->toPlainText();
        CloseModal(shown);
      });
      panel->findChild<QPushButton*>("TimingBtn")->click();
    }
    const std::string name = ops->GetZoneAt(first)->GetName();
    EXPECT_NE(memo.toStdString().find("The selected line cannot be machined as designed, so operation " + name +
                                      " has no toolpath: the slew time cannot be calculated."),
              std::string::npos)
        << memo.toStdString();
    EXPECT_TRUE(memo.endsWith("Total operation time (Idle Time + Work Time) = " + QString::fromStdString(seconds(0.0))))
        << memo.toStdString();

    dockItem->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dock->isVisible(); }, 5000));
  });
}

// The mill takes its tolerances when the job starts, with the material of then; a plastic's
// offers are looser (the sample adds AccAdjustFoPlastics). A PETG plate's specifications page
// shows the offer nearest to the mill's tolerance, which OK then stores, not an empty box.
TEST(MillPanelsInTheProgram, APlasticPlatesTolerancesShowAnOfferNotAnEmptyBox) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MillPlate(*top, 20);
    CMill* mill = MillTheDrawnPart(*Vellworks->GetJob(), 25.4);
    ASSERT_NE(mill, nullptr);
    GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 25.4, 6);  // PETG
    std::vector<std::string> items;
    std::string oneFace, remount;
    bool pictured = false;
    ASSERT_EQ(WalkJobSettings([&](TJobSettingsDlg& dialog) -> std::string {
                if (!SelectSpecificationsPage(dialog, mtMill)) return "no page of the mill";
                auto* first = dialog.findChild<QComboBox*>("AccuracyForOneViewCombo");
                auto* second = dialog.findChild<QComboBox*>("AccuracyForRemountCombo");
                if (first == nullptr || second == nullptr) return "the page lacks its tolerances";
                for (int i = 0; i < first->count(); ++i) items.push_back(first->itemText(i).toStdString());
                oneFace = first->currentText().toStdString();
                remount = second->currentText().toStdString();
                const QImage shot = dialog.grab().toImage();
                SaveShot(shot, "mill-plastic-tolerances.png");
                pictured = HoldsText(shot, &dialog, first);
                return "";
              }),
              "");
    EXPECT_FALSE(items.empty());
    EXPECT_NE(std::find(items.begin(), items.end(), oneFace), items.end()) << oneFace;
    EXPECT_FALSE(remount.empty());
    EXPECT_TRUE(pictured) << "the box shows its tolerance";
    // OK stored what the page showed.
    std::vector<double> offered;
    mill->GetDistinctPropertyValues(11, offered);
    bool stored = false;
    for (double value : offered) stored = stored || std::fabs(value - mill->FAccuracy) < 1e-9;
    EXPECT_TRUE(stored) << mill->FAccuracy;
    MainForm->Works()->SetModified(false);
  });
}
