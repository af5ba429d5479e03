// The machine chooser on a screen 1000 pixels high (the offscreen platform's screen is set to
// 1280 x 1000 for this file): a line-settings panel taller than the screen, as the mill's is
// on a low one, scrolls inside the dialog, and the dialog opens wholly on the screen, also where
// it was last moved down to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "common/dialog_screens.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/registry_manager.h"
#include "jobs/support/works_fixture.h"
#include "jobs/ui/choose_machine_form.h"

using namespace works_test;

namespace {

// A line-settings panel 1,100 pixels high with a label at its foot.
class TallPanel : public TControlsForm {
public:
  TallPanel() {
    auto* container = new QWidget(this);
    container->setObjectName("TallRunPanel");
    auto* layout = new QVBoxLayout(container);
    layout->addWidget(new QLabel("Edge quality", container));
    layout->addSpacing(1000);
    Foot = new QLabel("Last setting", container);
    layout->addWidget(Foot);
    container->setMinimumHeight(1100);
    auto* form = new QVBoxLayout(this);
    form->addWidget(container);
    Container = container;
  }
  void InitPanels() override { RunMachineControlsPanel = Container; }
  QWidget* Container = nullptr;
  QLabel* Foot = nullptr;
};

class LowScreenChooser : public WorksTest {
protected:
  LowScreenChooser() {
    SetProgramLevel(2);
    CRegistryManager(kDlgPositionsKey, true).DeleteKey("ChooseMachineToolForm");
    panel = NewControlsForm<TallPanel>();
    Machine<TestRun>(mtWaterJet).SetControlsForm([this] { return panel; });
  }
  ~LowScreenChooser() override { delete panel; }
  CGroup* Select(CDrawingPrim* item) {
    auto& top = *dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(0));
    CGroup* selection = top.ftmpGroup.get();
    selection->Clear();
    selection->Insert(item);
    return selection;
  }
  TallPanel* panel = nullptr;
};

// What must hold for the open dialog; "" when it all does.
std::string FitsTheScreen(TChooseMachineToolForm& form) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  if (screen.height() != 1000) return "the screen is not 1000 pixels high";
  if (!screen.contains(form.frameGeometry())) return "the dialog lies outside the screen";
  if (!form.OKBtn->isVisible() || !screen.contains(form.OKBtn->mapToGlobal(form.OKBtn->rect().bottomRight())))
    return "OK is off the screen";
  if (!form.isAncestorOf(form.PanelScrollArea) || !form.PanelScrollArea->isAncestorOf(form.PanelScrollArea->widget()))
    return "no panel area";
  return "";
}

}  // namespace

TEST_F(LowScreenChooser, ATallPanelScrollsAndTheDialogStaysOnTheScreen) {
  CStraight* line = AddLine(Design(), 0, mtWaterJet);
  TChooseMachineToolForm form(nullptr, Works());
  std::string failure = "the chooser did not show";
  WhileOpen([&] {
    failure = FitsTheScreen(form);
    EXPECT_TRUE(form.isAncestorOf(panel->Container)) << "the panel is borrowed";
    QScrollBar* bar = form.PanelScrollArea->verticalScrollBar();
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible()) << "the panel scrolls";
    EXPECT_GT(bar->maximum(), 0);
    // The dialog takes the screen's height it needs, not a sliver of it.
    EXPECT_GT(form.frameGeometry().height(), 800);
    const QImage top = form.grab().toImage();
    EXPECT_TRUE(ShowsText(top, &form, form.OKBtn));
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(ShowsText(form.grab().toImage(), &form, panel->Foot)) << "the panel's foot scrolls into view";
    form.reject();
  });
  form.ChooseMachine(Select(line));
  EXPECT_EQ(failure, "");
}

// Moved down and closed, it reopens as low as still fits, not partly below the screen.
TEST_F(LowScreenChooser, ADialogMovedDownReopensOnTheScreen) {
  CStraight* line = AddLine(Design(), 0, mtWaterJet);
  {
    TChooseMachineToolForm form(nullptr, Works());
    WhileOpen([&] {
      form.move(form.x(), 600);
      QApplication::processEvents();
      form.reject();
    });
    form.ChooseMachine(Select(line));
  }
  TChooseMachineToolForm again(nullptr, Works());
  std::string failure = "the chooser did not show";
  WhileOpen([&] {
    failure = FitsTheScreen(again);
    again.reject();
  });
  again.ChooseMachine(Select(line));
  EXPECT_EQ(failure, "");
}
