// A mold's simulation in the running program, as the tests run it: &Coor | Info... for the
// first plan, the mold's entry under "Simulators", its "Run simulator" link. The mill simulates
// the mold while the mold is lent to it.
#pragma once

#include <QAction>
#include <QApplication>
#include <QString>
#include <QTest>
#include <QTreeWidget>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/ui/main_form.h"
#include "jobs/ui/pricing_info_form.h"
#include "pricing/ui/info_widgets.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "toolpaths/mill_simulator.h"
#include "toolpaths/operation_sequencer.h"

namespace program_test {

struct TMoldSimulation {
  // Empty when the simulation ran and showed the mill's passes; else what went wrong.
  std::string Problem = "the pricing information did not show";
  int Passes = 0;
};

// Runs the simulator of the pricing information's entry whose text holds `entry`; `lent` tells
// whether the mold is lent to the mill now (it must be while the simulation runs). The window
// is saved as `shot` in the test's log folder.
inline TMoldSimulation RunMoldSimulator(const QString& entry, const std::function<bool()>& lent, const char* shot) {
  TMoldSimulation result;
  ModalSteps steps([&](QWidget* shown) {
    if (ChooseFirstPlan(shown)) return;
    auto* form = qobject_cast<TPricingInfoForm*>(shown);
    if (form == nullptr) {
      result.Problem = "unexpected window " + WindowTexts(shown);
      CloseModal(shown);
      return;
    }
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItem* item : form->TreeView->findItems("Simulators", Qt::MatchRecursive | Qt::MatchExactly))
      for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0).contains(entry)) found = item->child(i);
    CInfoShortCutLabel* run = nullptr;
    if (found != nullptr) {
      form->TreeView->setCurrentItem(found);
      for (CInfoShortCutLabel* label : form->findChildren<CInfoShortCutLabel*>())
        if (label->isVisibleTo(form) && label->text() == "Run simulator") run = label;
    }
    if (run == nullptr) {
      result.Problem = "no Run simulator link of " + entry.toStdString();
      CloseModal(form);
      return;
    }
    QTest::mouseClick(run, Qt::LeftButton);
    const bool running = form->Simulator() != nullptr;
    auto* mill = dynamic_cast<CMillSimulator*>(form->Simulator());
    if (running != lent()) {
      result.Problem = "the mold's loan does not follow the simulation";
    } else if (mill == nullptr || mill->GetSequencer() == nullptr || mill->GetCurrentPass() == nullptr) {
      // The mill plans the mold for its type with the mold shop's machines: passes to show.
      result.Problem = "the mold's simulation shows no passes";
    } else {
      result.Problem.clear();
      for (std::uint8_t face = 0; face < 6; ++face) result.Passes += mill->GetSequencer()->GetPassCount(face);
      if (const char* logs = std::getenv("TEST_LOG_DIR")) form->grab().save(QString(logs) + "/" + shot);
    }
    CloseModal(form);
  });
  MainForm->FindAction("PricingInfoItem")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !steps.Titles.empty() && QApplication::activeModalWidget() == nullptr; },
                              60000));
  return result;
}

}  // namespace program_test
