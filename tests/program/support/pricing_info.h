// The coordinator's pricing information in the running program, as the tests read it: &Coor |
// Info... opens it for the job's chosen plan (the first plan is chosen when the plan chooser
// asks), and its rows' captions tell what the price was made of.
#pragma once

#include <QAction>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "jobs/job.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/ui/pricing_info_form.h"
#include "pricing/info_collection.h"
#include "program/support/plate_job.h"

namespace program_test {

// The captions of every grid row of the job's pricing information.
inline std::vector<std::string> InfoRowCaptions(const CInfoCollection* info) {
  std::vector<std::string> captions;
  for (std::int32_t i = 0; info != nullptr && i < info->ControlCount(); ++i)
    if (const CInfoGrid* grid = info->GetControl(i)->Grid())
      for (std::int32_t row = 0; row < grid->GetRowCount(); ++row) captions.push_back(grid->GetCell(1, row));
  return captions;
}

// Runs &Coor | Info... and gives the captions of the pricing information's rows; shown says
// whether the window came within the deadline.
inline std::vector<std::string> PricingInfoCaptions(CJob& job, bool& shown) {
  std::vector<std::string> captions;
  shown = false;
  ModalSteps info([&](QWidget* window) {
    if (auto* chooser = qobject_cast<TChooseMfgPlanForm*>(window)) {
      if (chooser->PriceOptionsLV->topLevelItemCount() > 0)
        chooser->PriceOptionsLV->setCurrentItem(chooser->PriceOptionsLV->topLevelItem(0));
      QTimer::singleShot(0, chooser, [chooser] { chooser->OkBtn->click(); });
      return;
    }
    if (qobject_cast<TPricingInfoForm*>(window) != nullptr) {
      shown = true;
      captions = InfoRowCaptions(job.GetInfoCollection());
    }
    CloseModal(window);
  });
  QAction* item = MainForm->FindAction("PricingInfoItem");
  if (item == nullptr) return captions;
  item->trigger();
  (void)QTest::qWaitFor([&] { return shown; }, 60000);
  return captions;
}

}  // namespace program_test
