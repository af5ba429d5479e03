// The job-settings dialog focuses the control a job command named, once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/appearance_manager.h"
#include "app/ui/active_control.h"

namespace {

// Checks that ActivateControl moves a dialog's focus to the widget named in the global
// ZOVAppearenceManager and empties that name whether or not the focus moved. The fixture shows
// three named edits and creates the manager; each test then sets a focus, stores a name, activates
// and reads the dialog's focus widget. The destructor destroys the manager, so no name is carried
// into the next test.
class ActiveControlTest : public ::testing::Test {
protected:
  ActiveControlTest() {
    auto* layout = new QVBoxLayout(&dialog);
    for (const char* name : {"FirstNameEdit", "EmailEdit", "FaxEdit"}) {
      auto* edit = new QLineEdit(&dialog);
      edit->setObjectName(name);
      layout->addWidget(edit);
    }
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    CreateAppearenceManager(nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  ~ActiveControlTest() override { DestroyAppearenceManager(); }
  QWidget* Edit(const char* name) { return dialog.findChild<QWidget*>(name); }

  QDialog dialog;
};

}  // namespace

TEST_F(ActiveControlTest, TheNamedControlTakesTheFocusOnce) {
  Edit("FirstNameEdit")->setFocus();
  ZOVAppearenceManager->SetActiveControlName("EmailEdit");
  ActivateControl(&dialog);
  EXPECT_EQ(dialog.focusWidget(), Edit("EmailEdit"));
  EXPECT_TRUE(ZOVAppearenceManager->ActiveControlName.empty());

  // The name was used up: a second activation leaves the focus where the user put it.
  Edit("FaxEdit")->setFocus();
  ActivateControl(&dialog);
  EXPECT_EQ(dialog.focusWidget(), Edit("FaxEdit"));
}

TEST_F(ActiveControlTest, AControlThatCannotTakeTheFocusIsPassedOver) {
  Edit("FirstNameEdit")->setFocus();
  Edit("EmailEdit")->setEnabled(false);
  // The first name belongs to a disabled edit, the second to no widget; both must leave the focus
  // alone and still be used up.
  for (const char* name : {"EmailEdit", "NoSuchEdit"}) {
    ZOVAppearenceManager->SetActiveControlName(name);
    ActivateControl(&dialog);
    EXPECT_EQ(dialog.focusWidget(), Edit("FirstNameEdit")) << name;
    EXPECT_TRUE(ZOVAppearenceManager->ActiveControlName.empty()) << name;
  }
}
