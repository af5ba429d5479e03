// What the program tests of the machine kinds share: their usual start, the steps that answer
// modal windows, a scratch folder, the design's top view, the stand-ins for the finisher and for
// the part's solid (both come with later subsystems), machine rectangles and the machines Line |
// Machine offers.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "foundation/ui/error_form.h"
#include "experts/expert_error.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/ui/choose_machine_form.h"
#include "jobs/ui/price_form.h"
#include "jobs/part_solids.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_types.h"
#include "program/support/run_program.h"

namespace program_test {

// A fresh folder of the test's own under the temporary folder.
inline std::string ScratchFolder(const std::string& kind, const std::string& name) {
  const std::string folder = std::filesystem::temp_directory_path().string() + "/tess-" + kind + "-" +
                             std::to_string(::getpid()) + "-" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Every modal window that shows goes to the step, once it is up.
class ModalSteps : public QObject {
public:
  explicit ModalSteps(std::function<void(QWidget*)> step) : step_(std::move(step)) { qApp->installEventFilter(this); }
  ~ModalSteps() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && window != nullptr && window->isWindow() &&
        window->windowModality() != Qt::NonModal) {
      QPointer<QWidget> shown = window;
      QTimer::singleShot(0, this, [this, shown] {
        if (shown != nullptr && shown->isVisible()) {
          Titles.push_back(shown->windowTitle().toStdString());
          step_(shown);
        }
      });
    }
    return false;
  }
  std::vector<std::string> Titles;

private:
  std::function<void(QWidget*)> step_;
};

inline void CloseModal(QWidget* modal) {
  QTimer::singleShot(0, modal, [modal] { modal->close(); });
}

// Job | Analyze (F8): the texts of the notices it showed, each closed.
inline std::vector<std::string> AnalyzeNotices() {
  std::vector<std::string> notices;
  ModalSteps answers([&](QWidget* shown) {
    if (auto* form = qobject_cast<TErrorForm*>(shown)) notices.push_back(form->SummaryMemo->toPlainText().toStdString());
    CloseModal(shown);
  });
  MainForm->FindAction("Analyze1")->trigger();
  return notices;
}

// A step for ModalSteps that notes each question's text and answers it with the button; a box
// without that button and any other window are closed.
inline std::function<void(QWidget*)> AnswerQuestions(std::vector<std::string>& questions,
                                                     QMessageBox::StandardButton answer = QMessageBox::Yes) {
  return [&questions, answer](QWidget* shown) {
    if (auto* box = qobject_cast<QMessageBox*>(shown)) {
      questions.push_back(box->text().toStdString());
      if (QAbstractButton* button = box->button(answer)) {
        button->click();
        return;
      }
    }
    CloseModal(shown);
  };
}

inline CMachineDrawingContainer* TopView() {
  return dynamic_cast<CMachineDrawingContainer*>(MainForm->Editor().GetDesign()->GetContainer(0));
}

// A test's usual start: the program from the build folder with the plain settings, the checks
// run as its first work on the design's top view (the test fails without one).
inline void RunOnTopView(const std::function<void(CMachineDrawingContainer* top)>& checks) {
  ToBuildFolder();
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    checks(top);
  });
}

inline CGroup* MachineRectangle(CMachineDrawingContainer& top, T2DPoint a, T2DPoint b, std::uint8_t code) {
  CGroup* group = top.AddRectangle(true, false, a, b);
  group->SetLineMachineTool(code);
  return group;
}

// The part's solid as a plate of x by y by z mm from the origin, holding the given volume: what a
// bent part's model will measure, which this build does not make yet.
class PlateSolid : public IPartSolid {
public:
  PlateSolid(double x, double y, double z, double volume) : x_(x), y_(y), z_(z), volume_(volume) {}
  void ApplyPendingTransformations() override {}
  double GetVolume() override { return volume_; }
  double GetSurfaceArea() override { return 2 * (x_ * y_ + x_ * z_ + y_ * z_); }
  void GetBounds(double minimum[3], double maximum[3]) override {
    minimum[0] = minimum[1] = minimum[2] = 0.0;
    maximum[0] = x_;
    maximum[1] = y_;
    maximum[2] = z_;
  }
  void GetCenterOfMass(double center[3]) override {
    center[0] = x_ / 2;
    center[1] = y_ / 2;
    center[2] = z_ / 2;
  }
  double GetFacingFacesArea() override { return 0.0; }

private:
  double x_, y_, z_, volume_;
};

// Every text of a tree, depth first.
inline void CollectTexts(QTreeWidgetItem* item, std::vector<std::string>& texts) {
  texts.push_back(item->text(0).toStdString());
  for (int i = 0; i < item->childCount(); ++i) CollectTexts(item->child(i), texts);
}

// A window's title and the texts of its labels and text boxes.
inline std::string WindowTexts(QWidget* window) {
  std::string all = window->windowTitle().toStdString() + ":";
  for (QLabel* label : window->findChildren<QLabel*>()) all += " | " + label->text().toStdString();
  for (QTextEdit* edit : window->findChildren<QTextEdit*>()) all += " | " + edit->toPlainText().toStdString();
  for (QPlainTextEdit* edit : window->findChildren<QPlainTextEdit*>()) all += " | " + edit->toPlainText().toStdString();
  return all;
}

// What Job | Price (F9) showed: each plan's row (price, days, machines, and the plan's problem or
// "" for none) with its plan, and the texts of any other modal window, which is closed.
struct TPricedPlans {
  std::vector<std::vector<std::string>> Rows;
  std::vector<CManufacturingPlan*> Plans;
  std::vector<std::string> Others;
};

inline TPricedPlans PriceThePart(QAction* price, int timeoutMs = 30000) {
  TPricedPlans seen;
  ModalSteps answers([&](QWidget* shown) {
    auto* window = qobject_cast<TAnalyzeAndPriceForm*>(shown);
    if (window == nullptr) {
      seen.Others.push_back(WindowTexts(shown));
      CloseModal(shown);
      return;
    }
    for (int i = 0; i < window->PriceOptionsLV->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = window->PriceOptionsLV->topLevelItem(i);
      CManufacturingPlan* plan = window->PlanOfRow(i);
      seen.Plans.push_back(plan);
      const TExpertError* problem = plan != nullptr ? plan->GetExpertError() : nullptr;
      seen.Rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString(),
                           problem != nullptr && problem->Error ? std::string(problem->FMessage) : std::string()});
    }
    CloseModal(shown);
  });
  price->trigger();
  // The caller checks what came: rows, other windows, or nothing in time.
  (void)QTest::qWaitFor([&] { return !seen.Rows.empty() || !seen.Others.empty(); }, timeoutMs);
  return seen;
}

// Line | Machine on the line, selected first: the names of the machines the chooser offers (it
// is closed without a choice).
inline std::vector<std::string> MachinesOffered(CDrawingPrim* line) {
  MainForm->Editor().SelectObjects(line, zeNone, false);
  std::vector<std::string> offered;
  ModalSteps chooser([&offered](QWidget* shown) {
    if (auto* form = qobject_cast<TChooseMachineToolForm*>(shown))
      for (int i = 0; i < form->AllMachinesLB->count(); ++i)
        offered.push_back(form->AllMachinesLB->item(i)->text().toStdString());
    CloseModal(shown);
  });
  MainForm->FindAction("LineMachineMI")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !chooser.Titles.empty(); }, 5000)) << "the machine chooser shows";
  return offered;
}

}  // namespace program_test
