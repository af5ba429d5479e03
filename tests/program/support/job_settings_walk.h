// Job | Settings as a user walks it in the running program: the dialog opens, the step looks at
// and changes its pages, OK closes it. Several kinds' tests walk it; one walk keeps their waits
// and their handling of an unexpected window alike.
#pragma once

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ordering/ui/job_settings_dlg.h"
#include "program/support/plate_job.h"

namespace program_test {

// Shows the machine's specifications page; false when the dialog has none for it.
inline bool SelectSpecificationsPage(TJobSettingsDlg& dialog, std::uint8_t machine) {
  const bool selected = dialog.SelectNode(static_cast<int>(jsnSpecsBase) + static_cast<int>(machine));
  QApplication::processEvents();
  return selected;
}

// Whether a group box with exactly this title shows on the dialog's current page.
inline bool ShowsGroupBox(TJobSettingsDlg& dialog, const char* title) {
  for (QGroupBox* box : dialog.findChildren<QGroupBox*>())
    if (box->isVisibleTo(&dialog) && box->title() == title) return true;
  return false;
}

// Every node's text in the dialog's tree, depth first.
inline std::vector<std::string> JobSettingsNodes(TJobSettingsDlg& dialog) {
  std::vector<std::string> nodes;
  for (int i = 0; i < dialog.TreeView->topLevelItemCount(); ++i) CollectTexts(dialog.TreeView->topLevelItem(i), nodes);
  return nodes;
}

// Opens Job | Settings and hands the dialog to the step, which answers "" when all it checked
// held, else what did not. After a step that held OK closes the dialog (or Cancel, when the walk
// only looks); after one that did not it is closed unchanged. Answers the step's answer, or what
// else went wrong.
inline std::string WalkJobSettings(const std::function<std::string(TJobSettingsDlg&)>& step, bool keep = true) {
  std::string failure = "Job | Settings did not show";
  ModalSteps settings([&](QWidget* shown) {
    auto* dialog = qobject_cast<TJobSettingsDlg*>(shown);
    if (dialog == nullptr) {
      failure = "unexpected window " + WindowTexts(shown);
      CloseModal(shown);
      return;
    }
    failure = step(*dialog);
    // OK only once the step's own changes have run their course.
    if (failure.empty() && keep) QTimer::singleShot(0, dialog, [dialog] { dialog->OKBtn->click(); });
    else CloseModal(shown);
  });
  MainForm->FindAction("Settings1")->trigger();
  if (!QTest::qWaitFor([&] { return !settings.Titles.empty() && QApplication::activeModalWidget() == nullptr; },
                       15000))
    return "Job | Settings did not close within 15 s (" + failure + ")";
  return failure;
}

}  // namespace program_test
