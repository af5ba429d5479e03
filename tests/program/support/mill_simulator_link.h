// The mill's simulator opened from the pricing information, as a user opens it: the mill's entry
// under "Simulators" and its "Run simulator" link.
#pragma once

#include <QTest>
#include <QTreeWidget>

#include <string>

#include "jobs/ui/pricing_info_form.h"
#include "pricing/ui/info_widgets.h"
#include "toolpaths/mill_simulator.h"
#include "toolpaths/ui/mill_simulator_form.h"

namespace program_test {

// The mill's entry made current, and its link; "" when found, else what is missing.
inline std::string FindRunSimulatorLink(TPricingInfoForm& form, CInfoShortCutLabel*& run) {
  run = nullptr;
  QTreeWidgetItem* mill = nullptr;
  for (QTreeWidgetItem* item : form.TreeView->findItems("Simulators", Qt::MatchRecursive | Qt::MatchExactly))
    for (int i = 0; i < item->childCount(); ++i)
      if (item->child(i)->text(0).contains("Mill")) mill = item->child(i);
  if (mill == nullptr) return "no mill entry under Simulators";
  form.TreeView->setCurrentItem(mill);
  for (CInfoShortCutLabel* label : form.findChildren<CInfoShortCutLabel*>())
    if (label->isVisibleTo(&form) && label->text() == "Run simulator") run = label;
  return run != nullptr ? "" : "no Run simulator link";
}

// Clicks the link: the simulator's panel and the mill's simulator, shown on the window's
// simulator page; "" when shown, else what went wrong.
inline std::string RunMillSimulator(TPricingInfoForm& form, CInfoShortCutLabel& run, TMillSimulatorFrom*& panel,
                                    CMillSimulator*& simulator) {
  QTest::mouseClick(&run, Qt::LeftButton);
  panel = dynamic_cast<TMillSimulatorFrom*>(MillSimulatorFrom(false));
  simulator = dynamic_cast<CMillSimulator*>(form.Simulator());
  if (panel == nullptr || simulator == nullptr || form.SimulatorPage() != panel->MillSimulatorPanel)
    return "the simulator's page is not shown";
  return "";
}

}  // namespace program_test
