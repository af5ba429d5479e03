// The machine chooser, the cut-order window and the special-material request on a screen:
// driven with QTest while open, photographed and checked for what they show, the cut-order
// marker photographed in an editor, and dialogs that reopen where they were moved to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <GL/gl.h>

#include <cmath>
#include <functional>

#include "common/recording_help.h"
#include "common/dialog_screens.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/text_objects.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/support/editor_window.h"
#include "foundation/help_topics.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "jobs/ui/choose_machine_form.h"
#include "jobs/ui/request_material_form.h"
#include "jobs/ui/sequence_form.h"
#include "machines/cut_order_steps.h"
#include "machines/export_machine.h"
#include "jobs/support/works_fixture.h"

using namespace works_test;

namespace {

// Screen pixels for one millimetre at 96 dots per inch and zoom 1, about 3.78. The marker test
// uses it to find a drawing point on the screen.
constexpr double kPixelsPerMM = 96.0 / 25.4;

// A line-settings panel that can refuse OK, for the machine a test gives it to.
class RefusingPanel : public TControlsForm {
public:
  // The visible part is a container of its own inside the form, because the chooser takes only
  // that container and later puts it back.
  RefusingPanel() {
    auto* container = new QWidget(this);
    container->setObjectName("RefusingRunPanel");
    auto* layout = new QVBoxLayout(container);
    layout->addWidget(new QLabel("Edge quality", container));
    auto* form = new QVBoxLayout(this);
    form->addWidget(container);
    Container = container;
  }
  // Publishes the container as the panel for line settings, which is how the chooser gets at it.
  void InitPanels() override { RunMachineControlsPanel = Container; }
  void LoadLineParams(CMachineDrawingPrim*, CMachineParams*) override { ++Loads; }
  void SaveLineParams(CMachineDrawingPrim*, CMachineParams*) override { ++Saves; }
  // Decides whether OK goes through. It starts as true, so a test has to clear Invalid before the
  // chooser will close with OK.
  bool LineParamsInvalid() override { return Invalid; }
  QWidget* Container = nullptr;
  bool Invalid = true;
  int Loads = 0, Saves = 0;
};

QStringList Items(QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

// Gives the dialog tests recorded help, a listener that makes a chosen machine the current one,
// undo on the top view and no stored window places.
class JobDialogs : public WorksTest {
protected:
  JobDialogs() {
    // The level decides which machines are offered. At level 0 the list is empty, as a test below
    // shows.
    SetProgramLevel(2);
    SetHelpTopics(&help);
    // The listener refers to this fixture, so the destructor removes it.
    SetDefaultMachineListener([this](std::uint8_t type) { Works().SetCurrentMachineType(type); });
    // The chooser test takes its assignment back with Undo, so the top view has to record its
    // steps.
    Top().UndoEnabled = true;
    CRegistryManager settings(kDlgPositionsKey, true);
    for (const char* form : {"ChooseMachineToolForm", "RequestMaterialForm", "SequenceForm"})
      settings.DeleteKey(form);
  }
  ~JobDialogs() override {
    // The window clears this global when it frees itself, and deleting null does nothing. A window
    // left open by a failed test is destroyed here, before the objects it works on.
    delete SequenceForm;
    SetDefaultMachineListener(nullptr);
    SetHelpTopics(nullptr);
  }
  CMachineDrawingContainer& Top() { return *dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(0)); }
  // Refills the view's own temporary group and returns it. The view owns the group and there is
  // only one, so a second call replaces the first selection.
  CGroup* Select(std::initializer_list<CDrawingPrim*> items) {
    CGroup* selection = Top().ftmpGroup.get();
    selection->Clear();
    for (CDrawingPrim* item : items) selection->Insert(item);
    return selection;
  }
  THelp help;
};

// Matches the whole text, so "Punch Fixed" does not find "Punch Fixed Run". The result is null
// when the list has no such entry.
QListWidgetItem* ItemNamed(QListWidget* list, const char* name) {
  const auto found = list->findItems(name, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.first();
}

void ClickItem(QListWidget* list, const char* name) {
  QListWidgetItem* item = ItemNamed(list, name);
  ASSERT_NE(item, nullptr) << name;
  // An entry outside the visible part has a rectangle outside the viewport, and a click there
  // would miss it. Scrolling has to come before the rectangle is read.
  list->scrollToItem(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

}  // namespace

TEST_F(JobDialogs, TheChooserListsTheOfferAndShowsWhatEachMachineNeeds) {
  CStraight* line = AddLine(Design(), 0, mtLaserCutter);
  UseMachines({mtLaserCutter});
  TChooseMachineToolForm form(nullptr, Works());
  bool ran = false;
  // The steps are only handed over here. They run once ChooseMachine opens the dialog further
  // down, and the flag proves that they did.
  WhileOpen([&] {
    ran = true;
    EXPECT_EQ(form.windowTitle(), "Select machine and parameters to fabricate current line");
    const QStringList items = Items(form.AllMachinesLB);
    EXPECT_TRUE(items.contains("Punch Fixed")) << "listed without \" Run\"";
    EXPECT_FALSE(items.contains("Punch Fixed Run"));
    EXPECT_FALSE(items.contains(QString::fromStdString(Machine(mtExport).GetName())));
    EXPECT_EQ(form.AllMachinesLB->currentItem()->text().toStdString(), Machine(mtLaserCutter).GetName());
    EXPECT_TRUE(form.OKBtn->isEnabled());
    // A sheet machine without settings.
    EXPECT_TRUE(form.Label1->isVisible());
    EXPECT_EQ(form.Label1->text(), "No settings are needed for this machine. ");
    EXPECT_TRUE(form.SheetMachinesLabel->isVisible());
    EXPECT_EQ(form.SheetMachinesLabel->text(), "Set thickness of part in Job | Material.");
    const QImage shot = form.grab().toImage();
    EXPECT_TRUE(ShowsText(shot, &form, form.AllMachinesLB));
    EXPECT_TRUE(ShowsText(shot, &form, form.Label1));

    // The list shows the name without its ending, yet the choice must still lead back to the right
    // machine type.
    ClickItem(form.AllMachinesLB, "Punch Fixed");
    EXPECT_EQ(form.ChosenMachineType(), mtPunch) << "found by its full name";
    EXPECT_EQ(form.lbMachineSpecialsNote->text(), kPunchToolingNoteText);
    EXPECT_TRUE(form.SheetMachinesLabel->isVisible());

    // The lathe stays in the list so that its help can be read, but choosing it disables OK.
    ClickItem(form.AllMachinesLB, Machine(mtLathe).GetName().c_str());
    EXPECT_FALSE(form.OKBtn->isEnabled()) << "the lathe cannot be given to lines";
    EXPECT_FALSE(form.SheetMachinesLabel->isVisible());
    EXPECT_TRUE(form.lbMachineSpecialsNote->text().isEmpty());

    // Clicked while the lathe is still selected, which is why the lathe's page is the one topic
    // expected below.
    QTest::mouseClick(form.MoreInfoBtn, Qt::LeftButton);
    ClickItem(form.AllMachinesLB, Machine(mtWaterJet).GetName().c_str());
    QTest::mouseClick(form.OKBtn, Qt::LeftButton);
  });
  // Opens the dialog and blocks until the steps have clicked OK. True means that the new machine
  // was assigned.
  ASSERT_TRUE(form.ChooseMachine(Select({line})));
  ASSERT_TRUE(ran);
  EXPECT_EQ(line->GetLineMachineTool(), mtWaterJet);
  // The machine's last line has moved to another one, so the part must drop the laser and take up
  // the water jet.
  EXPECT_FALSE(Part().UsesMachineType(mtLaserCutter)) << "the last laser line moved off";
  EXPECT_TRUE(Part().UsesMachineType(mtWaterJet));
  EXPECT_EQ(Works().CurrentMachineType, mtWaterJet) << "the choice is the default machine";
  EXPECT_EQ(help.Topics, (std::vector<AnsiString>{"05 Machines/2 Fabrication/08 Lathe.htm"}));
  EXPECT_GE(help.Closed, 1);

  // One undo step gives the line its machine back.
  Top().Undo();
  EXPECT_EQ(line->GetLineMachineTool(), mtLaserCutter);
}

// Export lines are not offered in the list, so the chooser falls back to the comment lines and
// says so in one message. Escape must still leave the line on its export machine.
TEST_F(JobDialogs, AnExportLinePreselectsTheCommentLinesAndCancelChangesNothing) {
  CStraight* line = AddLine(Design(), 0, mtExport);
  TChooseMachineToolForm form(nullptr, Works());
  WhileOpen([&] {
    EXPECT_EQ(form.ChosenMachineType(), mtComment);
    EXPECT_EQ(form.AllMachinesLB->currentItem()->text().toStdString(), Machine(mtComment).GetName());
    QTest::keyClick(&form, Qt::Key_Escape);
  });
  EXPECT_FALSE(form.ChooseMachine(Select({line})));
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].second, kMachineNotForModeText);
  EXPECT_EQ(line->GetLineMachineTool(), mtExport);
}

TEST_F(JobDialogs, WithNothingOfferedOKIsDisabled) {
  SetProgramLevel(0);  // below every machine's level
  CStraight* line = AddLine(Design(), 0, mtLaserCutter);
  TChooseMachineToolForm form(nullptr, Works());
  WhileOpen([&] {
    EXPECT_EQ(form.AllMachinesLB->count(), 0);
    EXPECT_FALSE(form.OKBtn->isEnabled());
    EXPECT_FALSE(form.MoreInfoBtn->isEnabled());
    EXPECT_EQ(form.ChosenMachineType(), kNoMachineChosen);
    // Calling accept directly goes round the disabled button, so ChooseMachine itself has to
    // refuse when no machine is chosen.
    form.accept();  // even an OK that gets through assigns nothing
  });
  EXPECT_FALSE(form.ChooseMachine(Select({line})));
  EXPECT_EQ(line->GetLineMachineTool(), mtLaserCutter);
}

TEST_F(JobDialogs, IncompleteLineSettingsKeepTheChooserOpenAndThePanelGoesBack) {
  RefusingPanel* panel = NewControlsForm<RefusingPanel>();
  // The water jet now hands out this panel, and the line below is already on that machine, so the
  // chooser shows the panel as soon as it opens.
  Machine<TestRun>(mtWaterJet).SetControlsForm([panel] { return panel; });
  CStraight* line = AddLine(Design(), 0, mtWaterJet);
  {
    TChooseMachineToolForm form(nullptr, Works());
    WhileOpen([&] {
      EXPECT_FALSE(form.Label1->isVisible());
      EXPECT_TRUE(form.isAncestorOf(panel->Container)) << "the panel is borrowed";
      EXPECT_TRUE(ShowsText(form.grab().toImage(), &form, panel->Container));
      // The first OK meets Invalid as true and must leave the window open with the panel in it.
      // Only the second one, after Invalid is cleared, closes it.
      QTest::mouseClick(form.OKBtn, Qt::LeftButton);
      EXPECT_TRUE(form.isVisible()) << "the panel refused OK";
      EXPECT_TRUE(form.isAncestorOf(panel->Container));
      panel->Invalid = false;
      QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(form.ChooseMachine(Select({line})));
    // The container must be a child of its own form again, or it would be destroyed together with
    // the chooser.
    EXPECT_EQ(panel->Container->parentWidget(), panel) << "back in its form on close";
    // OK was clicked twice but the settings were saved once, so the refused click stored nothing.
    EXPECT_EQ(panel->Saves, 1);

    // Cancel gives it back too, and the next show starts from the line's machine again.
    WhileOpen([&] {
      EXPECT_TRUE(form.isAncestorOf(panel->Container));
      QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    });
    EXPECT_FALSE(form.ChooseMachine(Select({line})));
    EXPECT_EQ(panel->Container->parentWidget(), panel);
  }
  // The chooser's block has ended by now and the container is back, so deleting the form destroys
  // both exactly once.
  delete panel;
}

TEST_F(JobDialogs, AMovedDialogReopensWhereItWas) {
  CStraight* line = AddLine(Design(), 0, mtLaserCutter);
  QPoint moved;
  {
    TChooseMachineToolForm form(nullptr, Works());
    WhileOpen([&] {
      form.move(form.pos() + QPoint(-60, 40));
      // Moving a window takes effect through the window system, so the test waits and then reads
      // the position the window really got.
      QTest::qWait(50);
      moved = form.pos();
      QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    });
    form.ChooseMachine(Select({line}));
  }
  // The first dialog has been destroyed at this point, so the place can only come from what was
  // stored.
  TChooseMachineToolForm again(nullptr, Works());
  QPoint reopened;
  WhileOpen([&] {
    reopened = again.pos();
    again.reject();
  });
  again.ChooseMachine(Select({line}));
  EXPECT_EQ(reopened, moved);
}

TEST_F(JobDialogs, TheRequestIsStoredOnlyOnOK) {
  TRequestMaterialInfo stored{"Brass C360, from the usual mill", true};
  Job().SetRequestMaterialInfo(stored);
  // Builds a new form for each run, so that nothing typed in one run can show up in the next. The
  // result is that of the dialog: true for OK, false for Cancel and Esc.
  auto open = [&](const std::function<void(TRequestMaterialForm&)>& steps) {
    TRequestMaterialForm form(nullptr);
    WhileOpen([&] { steps(form); });
    return form.RequestMaterial(Job(), "Aluminum 6061-T6");
  };
  // Cancel and Esc keep the job's request, whatever was typed.
  for (int way = 0; way < 2; ++way) {
    // The first pass leaves with the Cancel button and the second with Esc. Both change the text
    // and the tick first, so a form that wrote to the job while typing would be caught.
    EXPECT_FALSE(open([&](TRequestMaterialForm& form) {
      EXPECT_EQ(form.MaterialDescriptionMemo->toPlainText().toStdString(), stored.Description);
      EXPECT_TRUE(form.UseRequestedMaterialCB->isChecked());
      form.MaterialDescriptionMemo->setPlainText("changed");
      form.UseRequestedMaterialCB->setChecked(false);
      if (way == 0) QTest::mouseClick(form.CancelButton, Qt::LeftButton);
      else QTest::keyClick(&form, Qt::Key_Escape);
    }));
    EXPECT_EQ(Job().GetRequestMaterialInfo().Description, stored.Description);
    EXPECT_TRUE(Job().GetRequestMaterialInfo().UseInDesign);
  }
  EXPECT_TRUE(open([&](TRequestMaterialForm& form) {
    EXPECT_EQ(form.SimilarMaterialLabel->text(),
              "You are specifying that the requested material is similar to Aluminum 6061-T6");
    const QImage shot = form.grab().toImage();
    EXPECT_TRUE(ShowsText(shot, &form, form.SimilarMaterialLabel));
    EXPECT_TRUE(ShowsText(shot, &form, form.Memo));
    EXPECT_TRUE(form.Memo->toPlainText().contains("are comitting to place your order"));
    form.MaterialDescriptionMemo->setPlainText("Bronze 932\nbearing grade");
    // The click is aimed 8 pixels from the left, on the box itself. The middle of a wide check box
    // can lie beyond its text, where a click has no effect.
    QTest::mouseClick(form.UseRequestedMaterialCB, Qt::LeftButton, {},
                      QPoint(8, form.UseRequestedMaterialCB->height() / 2));
    QTest::keyClick(&form, Qt::Key_F1);
    QTest::mouseClick(form.ButtonOk, Qt::LeftButton);
  }));
  EXPECT_EQ(Job().GetRequestMaterialInfo().Description, "Bronze 932\nbearing grade");
  // The stored request had the box ticked, so the single click must have turned it off.
  EXPECT_FALSE(Job().GetRequestMaterialInfo().UseInDesign);
  EXPECT_EQ(help.Topics, (std::vector<AnsiString>{"03 Creating parts/05 Material.htm"}));
}

namespace {

// The main window's marker as the editor draws it: a filled red disc of radius five screen
// pixels at the point, drawn after the items.
class EditorMarker : public ISequenceMarker {
public:
  explicit EditorMarker(CEditorPanel& panel) : panel_(panel) {
    // The editor calls this after its items are drawn, so the marker lies on top. The function
    // refers to this object, so the destructor has to take it out again.
    panel_.Editor().OnOpenGLRenderScene = [this](C2DEditor* editor) {
      if (!shown_) return;
      // Five pixels are converted into drawing units at the current zoom, which keeps the disc the
      // same size on the screen.
      const double r = 5.0 * editor->GetPixelSize();
      glColor3ub(255, 0, 0);
      glBegin(GL_TRIANGLE_FAN);
      glVertex2d(x_, y_);
      // Runs to 32 inclusive: the last point falls on the first one again and closes the fan into
      // a full disc.
      for (int i = 0; i <= 32; ++i)
        glVertex2d(x_ + r * std::cos(i * 2 * M_PI / 32), y_ + r * std::sin(i * 2 * M_PI / 32));
      glEnd();
    };
  }
  ~EditorMarker() override { panel_.Editor().OnOpenGLRenderScene = nullptr; }
  // Only stores the point and asks for a repaint. The disc appears when the editor next draws its
  // scene.
  void ShowSequenceMarker(double x, double y) override {
    x_ = x;
    y_ = y;
    shown_ = true;
    panel_.update();
  }
  void HideSequenceMarker() override {
    shown_ = false;
    panel_.update();
  }

private:
  CEditorPanel& panel_;
  double x_ = 0.0, y_ = 0.0;
  bool shown_ = false;
};

// Allows some deviation from pure red, so that a slightly blended pixel still counts while white,
// black and grey do not.
bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }

}  // namespace

TEST_F(JobDialogs, TheCutOrderWindowStepsWithTheMarkerInTheEditor) {
  EditorWindow window;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  CEditorPanel* panel = window.Panel;
  C2DEditor& editor = panel->Editor();
  editor.SetNewDrawingContainer(&Top());
  // With zoom 1 and no shift the origin lies in the middle of the panel, so expected pixels can be
  // worked out from there.
  editor.SetZoom(1.0);
  editor.SetDeltaX(0.0);
  editor.SetDeltaY(0.0);
  // Declared after the window, so it is destroyed first and can still reach the panel to remove
  // its hook.
  EditorMarker marker(*panel);
  ISequenceMarker* before = SetSequenceMarker(&marker);

  // A rectangle at positions 0 to 3 from the origin, then a straight to the right.
  for (auto [x0, y0, x1, y1] : {std::array<double, 4>{0, 0, 20, 0}, {20, 0, 20, 20}, {20, 20, 0, 20}, {0, 20, 0, 0},
                                {30, 0, 40, 0}})
    Top().AddStraightForMachine(mtExport, true, x0, y0, x1, y1);
  // This line belongs to another machine, so the stepping must pass it by. The export lines keep
  // positions 0 to 4.
  Top().AddStraightForMachine(mtLaserCutter, true, -30, -10, -20, -10);

  TSequenceForm* form = ShowSequenceForm(&window, Works(), &Top());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form, SequenceForm);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  EXPECT_EQ(form->windowTitle(), "Sequence");
  const QImage shot = form->grab().toImage();
  for (QPushButton* b : {form->FirstBtn, form->NextBtn, form->AutoSeqBtn, form->SwapEndsBtn})
    EXPECT_TRUE(ShowsText(shot, form, b)) << b->text().toStdString();

  // The marker at the first line's cut start: the origin, the middle of the panel.
  auto frame = [&] {
    panel->update();
    QTest::qWait(50);
    return panel->grabFramebuffer();
  };
  const int cx = panel->width() / 2, cy = panel->height() / 2;
  QImage picture = frame();
  EXPECT_TRUE(Red(picture.pixel(cx, cy)));
  // The disc reaches 5 pixels from its middle: 3 to the right is still red, 8 to the right no
  // longer is.
  EXPECT_TRUE(Red(picture.pixel(cx + 3, cy)));
  EXPECT_FALSE(Red(picture.pixel(cx + 8, cy))) << "a disc of five pixels";

  QTest::mouseClick(form->NextBtn, Qt::LeftButton);  // to the rectangle's exit, still the origin
  // One click goes past the sides in between to position 3, the rectangle's last line, which ends
  // where the first one began.
  EXPECT_EQ(form->Steps().Current(), 3);
  EXPECT_TRUE(form->Steps().ShowingExit());
  QTest::mouseClick(form->NextBtn, Qt::LeftButton);  // into the straight at (30, 0)
  EXPECT_EQ(form->Steps().Current(), 4);
  picture = frame();
  // 30 mm times 3.78 is about 113.4, so the marker is expected 113 pixels to the right of the
  // middle.
  const int sx = cx + static_cast<int>(std::lround(30 * kPixelsPerMM));
  EXPECT_TRUE(Red(picture.pixel(sx, cy)));
  // The old place must be clear again, so the marker has moved and was not drawn a second time.
  EXPECT_FALSE(Red(picture.pixel(cx, cy)));

  // Every export line deleted meanwhile: the buttons give up instead of failing.
  while (Top().CountLinesOfMachine(mtExport) > 0) Top().DeleteItem(Top().GetLineOfMachine(mtExport, 0));
  // The steps still stand on a line that is gone. The click must notice this and disable the
  // buttons.
  QTest::mouseClick(form->NextBtn, Qt::LeftButton);
  EXPECT_FALSE(form->NextBtn->isEnabled());
  EXPECT_FALSE(form->AutoSeqBtn->isEnabled());

  // Moved, closed (the marker goes) and opened again where it was.
  form->move(form->pos() + QPoint(50, 30));
  QTest::qWait(50);
  const QPoint moved = form->pos();
  form->close();
  // The wait lets the event loop finish the closing, after which the global pointer must be null.
  QTest::qWait(50);
  EXPECT_EQ(SequenceForm, nullptr) << "it frees itself";
  picture = frame();
  EXPECT_FALSE(Red(picture.pixel(sx, cy)));
  // All export lines were deleted above and the window does not open without one, so a new line is
  // added first.
  Top().AddStraightForMachine(mtExport, true, 0, 0, 10, 0);
  ASSERT_NE(ShowSequenceForm(&window, Works(), &Top()), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(SequenceForm));
  EXPECT_EQ(SequenceForm->pos(), moved);
  SequenceForm->close();
  QTest::qWait(20);

  // A view without export lines is refused.
  Dialogs.Messages.clear();
  // Container 1 has no export lines, so the call must return null and tell the user once. The
  // messages were cleared just before, so the count covers this call alone.
  EXPECT_EQ(ShowSequenceForm(&window, Works(), dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(1))),
            nullptr);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].second, kNoExportLinesText);
  // The earlier marker goes back before the local one is destroyed, so the global pointer does not
  // outlive its object.
  SetSequenceMarker(before);
  // The view belongs to the design, so the editor lets go of it before its window is destroyed.
  editor.SetNewDrawingContainer(nullptr);
}
