// The coordinator's pricing information in the running program, as the tests read it: &Coor |
// Info... opens it for the job's chosen plan (the first plan is chosen when the plan chooser
// asks), and its rows' captions tell what the price was made of.
#pragma once

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/main_form.h"
#include "jobs/job.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/ui/pricing_info_form.h"
#include "pricing/info_collection.h"
#include "program/support/plate_job.h"

namespace program_test {

// Answers the plan chooser with its first plan; false for any other window.
inline bool ChooseFirstPlan(QWidget* shown) {
  auto* plans = qobject_cast<TChooseMfgPlanForm*>(shown);
  if (plans == nullptr) return false;
  if (plans->PriceOptionsLV->topLevelItemCount() > 0)
    plans->PriceOptionsLV->setCurrentItem(plans->PriceOptionsLV->topLevelItem(0));
  QTimer::singleShot(0, plans, [plans] { plans->OkBtn->click(); });
  return true;
}

// Runs &Coor | Fab Info... for the first plan and gives the texts of the windows it showed
// (empty when none came within the deadline).
inline std::string FabInfoText(int deadlineMs = 30000) {
  std::string fabInfo;
  ModalSteps window([&fabInfo](QWidget* shown) {
    if (ChooseFirstPlan(shown)) return;
    fabInfo += WindowTexts(shown);
    CloseModal(shown);
  });
  QAction* item = MainForm->FindAction("FabInfoMI");
  if (item == nullptr) return fabInfo;
  item->trigger();
  (void)QTest::qWaitFor([&] { return !fabInfo.empty(); }, deadlineMs);
  return fabInfo;
}

// The captions of every grid row of the job's pricing information.
inline std::vector<std::string> InfoRowCaptions(const CInfoCollection* info) {
  std::vector<std::string> captions;
  for (std::int32_t i = 0; info != nullptr && i < info->ControlCount(); ++i)
    if (const CInfoGrid* grid = info->GetControl(i)->Grid())
      for (std::int32_t row = 0; row < grid->GetRowCount(); ++row) captions.push_back(grid->GetCell(1, row));
  return captions;
}

// Runs &Coor | Info...: the plan chooser answered by choose (with its first plan unless another
// answer is given; choose tells whether the window was the chooser), the pricing information
// window handed to seen, any other window closed. Whether the pricing information came within
// the deadline.
inline bool ShowPricingInfo(const std::function<void(TPricingInfoForm* form)>& seen,
                            const std::function<bool(QWidget*)>& choose = ChooseFirstPlan, int deadlineMs = 60000) {
  bool shown = false;
  ModalSteps info([&](QWidget* window) {
    if (choose(window)) return;
    if (auto* form = qobject_cast<TPricingInfoForm*>(window)) {
      shown = true;
      seen(form);
    }
    CloseModal(window);
  });
  QAction* item = MainForm->FindAction("PricingInfoItem");
  if (item == nullptr) return false;
  item->trigger();
  (void)QTest::qWaitFor([&] { return shown; }, deadlineMs);
  return shown;
}

// Runs &Coor | Info... and gives the captions of the pricing information's rows; shown says
// whether the window came within the deadline.
inline std::vector<std::string> PricingInfoCaptions(CJob& job, bool& shown) {
  std::vector<std::string> captions;
  shown = ShowPricingInfo([&](TPricingInfoForm*) { captions = InfoRowCaptions(job.GetInfoCollection()); });
  return captions;
}

// A step for ModalSteps over &Coor | Info...: the plan chooser answered with its first plan, the
// pricing information window given to the step, any other window's texts noted and the window
// closed.
inline std::function<void(QWidget*)> OnPricingInfo(std::vector<std::string>& others,
                                                   std::function<void(TPricingInfoForm* form)> step) {
  return [&others, step = std::move(step)](QWidget* shown) {
    if (ChooseFirstPlan(shown)) return;
    auto* form = qobject_cast<TPricingInfoForm*>(shown);
    if (form == nullptr) {
      others.push_back(WindowTexts(shown));
      CloseModal(shown);
      return;
    }
    step(form);
  };
}

}  // namespace program_test
