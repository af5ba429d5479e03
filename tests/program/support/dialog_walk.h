// The dialogs a user walks in the running program, Job | Settings and Line | Machine: the dialog
// opens, the step looks at and changes it, OK closes it. Every kind's tests walk them; one walk
// keeps their waits and their handling of an unexpected window alike.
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

#include "jobs/ui/choose_machine_form.h"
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

// Triggers the main window's action and hands the dialog of type TDialog it opens to the step,
// which answers "" when all it checked held, else what did not. After a step that held OK closes
// the dialog (or Cancel, when the walk only looks); after one that did not it is closed
// unchanged. Answers the step's answer, or what else went wrong ("<what> did not show", another
// window, a dialog that stays open).
template <class TDialog>
std::string WalkDialog(const char* action, const std::string& what, const std::function<std::string(TDialog&)>& step,
                       bool keep = true) {
  std::string failure = what + " did not show";
  ModalSteps steps([&](QWidget* shown) {
    auto* dialog = qobject_cast<TDialog*>(shown);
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
  MainForm->FindAction(action)->trigger();
  if (!QTest::qWaitFor([&] { return !steps.Titles.empty() && QApplication::activeModalWidget() == nullptr; }, 15000))
    return what + " did not close within 15 s (" + failure + ")";
  return failure;
}

// Job | Settings.
inline std::string WalkJobSettings(const std::function<std::string(TJobSettingsDlg&)>& step, bool keep = true) {
  return WalkDialog<TJobSettingsDlg>("Settings1", "Job | Settings", step, keep);
}

// Line | Machine (F5) on the selected lines.
inline std::string WalkMachineChooser(const std::function<std::string(TChooseMachineToolForm&)>& step,
                                      bool keep = true) {
  return WalkDialog<TChooseMachineToolForm>("LineMachineMI", "the machine chooser", step, keep);
}

}  // namespace program_test
