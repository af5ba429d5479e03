// The machines' property panels: Esc undo on the container panels' own edits, the modified test
// of the specifications, the combos fed from the fabricators' properties, panels made by the
// kinds through the registered classes, hosts borrowing a container and giving it back, and the
// comment panel's line settings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include "drawing/straight.h"
#include "foundation/display_settings_guard.h"
#include "foundation/number_text.h"
#include "machines/comment_machine.h"
#include "machines/costing_texts.h"
#include "machines/export_machine.h"
#include "machines/ui/comment_controls_form.h"
#include "machines/ui/common_controls_form.h"
#include "machines/ui/export_controls_form.h"
#include "machines/ui/machines_ui.h"
#include "machines/ui/radio_group.h"
#include "support/plain_shop.h"

// Readable combo items in failure messages.
void PrintTo(const QList<QString>& items, std::ostream* os) { *os << items.join(" | ").toStdString(); }

namespace {

// A panel with edits at every depth: on the line-settings container, in a group box on it, and
// one to four levels inside the specifications container.
class SamplePanel : public TControlsForm {
public:
  SamplePanel() {
    auto* layout = new QVBoxLayout(this);
    Above = new QLabel("above", this);
    Run = new QWidget(this);
    Specs = new QWidget(this);
    Below = new QLabel("below", this);
    for (QWidget* w : {static_cast<QWidget*>(Above), Run, Specs, static_cast<QWidget*>(Below)}) layout->addWidget(w);

    auto* runLayout = new QVBoxLayout(Run);
    Direct = new QLineEdit("10", Run);
    auto* box = new QGroupBox("Box", Run);
    Nested = new QLineEdit("20", box);
    runLayout->addWidget(Direct);
    runLayout->addWidget(box);

    new QVBoxLayout(Specs);
    Level1 = new QLineEdit("1", Specs);
    auto* panel = new QFrame(Specs);
    Level2 = new QLineEdit("2", panel);
    auto* group = new QGroupBox(panel);
    Level3 = new QLineEdit("3", group);
    auto* inner = new QGroupBox(group);
    Level4 = new QLineEdit("4", inner);
    Combo = new QComboBox(Specs);
    Combo->setEditable(true);
  }
  void InitPanels() override {
    TControlsForm::InitPanels();
    RunMachineControlsPanel = Run;
    SpecificationsPanel = Specs;
  }

  QLabel* Above;
  QLabel* Below;
  QWidget* Run;
  QWidget* Specs;
  QLineEdit* Direct;
  QLineEdit* Nested;
  QLineEdit* Level1;
  QLineEdit* Level2;
  QLineEdit* Level3;
  QLineEdit* Level4;
  QComboBox* Combo;
};

// Counts the key presses that reach a widget.
class KeyCounter : public QObject {
public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) ++Escapes;
    return false;
  }
  int Escapes = 0;
};

QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

QString Local(const std::string& text) {
  std::string local = text;
  for (char& c : local)
    if (c == '.') c = CurrentNumberSeparators().decimal;
  return QString::fromStdString(local);
}

// A machine kind that gives its panel class and one specification line with a control.
class SpecsKind : public PlainRunMachine {
public:
  SpecsKind(IMachineOwner& owner, std::int32_t mti, TControlRef control) : PlainRunMachine(owner, mti, mtLaserCutter), Control(control) {
    FControlsFormClass = [] { return NewControlsForm<SamplePanel>(); };
  }
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t) override {
    TMachineSpecification line;
    line.Assign("Sheet curvature", "2 radius meters", 0, AnsiString());
    line.Control = Control;
    lines.push_back(line);
  }
  TControlRef Control;
};

class ControlsFormTest : public MachinesTest {
protected:
  std::unique_ptr<SamplePanel> panel{NewControlsForm<SamplePanel>()};
  DisplaySettingsGuard display;
};

}  // namespace

TEST_F(ControlsFormTest, EscUndoesOnlyEditsLyingOnAContainer) {
  KeyCounter counter;
  panel->Run->installEventFilter(&counter);
  QTest::keyClicks(panel->Direct, "5");
  ASSERT_EQ(panel->Direct->text(), "105");
  QTest::keyClick(panel->Direct, Qt::Key_Escape);
  EXPECT_EQ(panel->Direct->text(), "10");
  EXPECT_EQ(counter.Escapes, 1);  // the key goes on to the host as it came

  QTest::keyClicks(panel->Nested, "5");
  QTest::keyClick(panel->Nested, Qt::Key_Escape);
  EXPECT_EQ(panel->Nested->text(), "205");

  QTest::keyClicks(panel->Level1, "9");
  QTest::keyClick(panel->Level1, Qt::Key_Escape);
  EXPECT_EQ(panel->Level1->text(), "1");
  QTest::keyClicks(panel->Level2, "9");
  QTest::keyClick(panel->Level2, Qt::Key_Escape);
  EXPECT_EQ(panel->Level2->text(), "29");
}

TEST_F(ControlsFormTest, SpecificationsAreModifiedByEditsThreeLevelsDeepOrTheFlag) {
  struct Case {
    const char* Name;
    QLineEdit* Edit;
    bool Flag;
    bool Expected;
  };
  const Case cases[] = {
      {"nothing changed", nullptr, false, false},
      {"a control's handler", nullptr, true, true},
      {"an edit on the panel", panel->Level1, false, true},
      {"an edit in a frame", panel->Level2, false, true},
      {"an edit in a group box in the frame", panel->Level3, false, true},
      {"an edit one level deeper", panel->Level4, false, false},
      {"a combo's own text", panel->Combo->lineEdit(), false, false},
  };
  for (const Case& c : cases) {
    for (QLineEdit* edit : panel->findChildren<QLineEdit*>()) edit->setModified(false);
    panel->SpecsChanged = c.Flag;
    if (c.Edit != nullptr) c.Edit->setModified(true);
    EXPECT_EQ(panel->SpecsModified(), c.Expected) << c.Name;
  }
}

TEST_F(ControlsFormTest, AccuracyCombosHoldEachOfferedValueOnce) {
  owner.Fabricators.Add(8, 1, {{11, 0.1}, {12, 0.3}});
  owner.Fabricators.Add(8, 2, {{11, 0.05}, {12, 0.3 + 1e-12}});
  owner.Fabricators.Add(8, 3, {{11, 0.1 + 1e-12}, {12, 0.3}});
  owner.Fabricators.Add(8, 4, {{11, 0.2}, {12, 0.4}}, false);  // disabled
  auto laser = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  panel->SetOwnerMachine(laser.get());
  CurrentLengthUnit = 0;

  for (const char* locale : kTestLocales) {
    ScopedProcessLocale scoped(locale);
    QComboBox combo;
    std::vector<double> values{9.0};
    panel->FillAccuracyCombo(&combo, values);
    ASSERT_EQ(values.size(), 2u) << locale;
    EXPECT_DOUBLE_EQ(values[0], 0.05);
    EXPECT_DOUBLE_EQ(values[1], 0.1);
    EXPECT_EQ(Items(&combo), (QStringList{Local("0.05 mm"), Local("0.1 mm")})) << locale;
    EXPECT_FALSE(IsComboSorted(&combo));

    panel->FillRemountAccuracyCombo(&combo, values);
    EXPECT_EQ(Items(&combo), QStringList{Local("0.3 mm")}) << locale;
  }

  // An owner that is no fabrication machine offers nothing.
  auto finisher = NewMachine<PlainFinisher>(owner, 6, mtFinisher);
  panel->SetOwnerMachine(finisher.get());
  QComboBox combo;
  combo.addItems({"old", "items"});
  std::vector<double> values{0.1};
  panel->FillAccuracyCombo(&combo, values);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(combo.count(), 0);
}

// Edge finishes in microinches snapped to the roughness grades: one item per text, sorted as
// texts.
TEST_F(ControlsFormTest, EdgeFinishesAreSnappedToGradesOnePerText) {
  const double finishes[] = {32, 33, 63, 125, 480, 16};
  for (int i = 0; i < 6; ++i) owner.Fabricators.Add(8, i, {{11, 0.1}, {34, finishes[i]}});
  owner.Fabricators.Add(8, 9, {{11, 0.1}, {34, 250}}, false);  // disabled: 6.3 microns never shows
  auto laser = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  panel->SetOwnerMachine(laser.get());

  struct Case {
    int Unit;
    bool ShowUnits;
    QStringList Expected;
  };
  const Case cases[] = {
      {0, true, {"0.400 microns", "0.800 microns", "1.600 microns", "12.500 microns", "3.200 microns"}},
      {0, false, {"0.400", "0.800", "1.600", "12.500", "3.200"}},
      {1, true, {"125 microinches", "16 microinches", "32 microinches", "492 microinches", "63 microinches"}},
  };
  for (const char* locale : kTestLocales) {
    ScopedProcessLocale scoped(locale);
    for (const Case& c : cases) {
      CurrentLengthUnit = static_cast<std::uint8_t>(c.Unit);
      ShowUnitsSetting = c.ShowUnits;
      QComboBox combo;
      combo.addItem("old");
      panel->FillEdgeFinishCombo(&combo);
      QStringList expected;
      for (const QString& text : c.Expected) expected << Local(text.toStdString());
      EXPECT_EQ(Items(&combo), expected) << locale << " unit " << c.Unit;
      EXPECT_TRUE(IsComboSorted(&combo));
    }
  }
}

// A host borrows a container into its own area and gives it back to its place.
TEST_F(ControlsFormTest, HostsBorrowAContainerAndGiveItBack) {
  QWidget host;
  auto* area = new QWidget(&host);
  {
    TPanelLoan loan;
    EXPECT_EQ(loan.Borrow(ControlWidget(panel->GetSpecificationsPanel()), area), panel.get());
    EXPECT_EQ(panel->Specs->parentWidget(), area);
    EXPECT_EQ(area->layout()->indexOf(panel->Specs), 0);
    EXPECT_EQ(FindOwningControlsForm(panel->Level3), nullptr);  // the chain now leads to the host
    EXPECT_EQ(loan.Form(), panel.get());

    // Lending the line settings gives the specifications back first.
    loan.Borrow(panel->Run, area);
    EXPECT_EQ(panel->Specs->parentWidget(), panel.get());
    EXPECT_EQ(panel->Run->parentWidget(), area);
    EXPECT_EQ(panel->layout()->indexOf(panel->Specs), 1);  // right after "above" while Run is lent
    EXPECT_EQ(area->layout()->count(), 1);
  }
  EXPECT_EQ(panel->Run->parentWidget(), panel.get());
  EXPECT_EQ(panel->layout()->indexOf(panel->Run), 1);
  EXPECT_EQ(panel->layout()->indexOf(panel->Below), 3);
  EXPECT_EQ(FindOwningControlsForm(panel->Level3), panel.get());
  EXPECT_EQ(FindOwningControlsForm(&host), nullptr);
}

// The kinds name their panel classes; the machines' UI registers them, owns the panels made
// and installs the shared specification controls.
TEST_F(ControlsFormTest, KindsGetTheirPanelsFromTheRegisteredClasses) {
  auto comment = NewMachine<CCommentMachine>(owner, -1);
  EXPECT_EQ(comment->GetControlsForm(), nullptr);  // nothing registered yet
  QPointer<TControlsForm> made;
  {
    MachinesUi ui;
    EXPECT_EQ(GetCommonSpecControls(), &ui.CommonControls());
    auto* form = dynamic_cast<TCommentMachineControlsForm*>(comment->GetControlsForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->FOwnerMachine, comment.get());
    EXPECT_EQ(comment->GetControlsForm(), form);  // made once
    EXPECT_EQ(form->GetRunMachineControlsPanel(), form->NullControlsPanel);
    EXPECT_EQ(form->GetSpecificationsPanel(), nullptr);
    EXPECT_EQ(form->windowTitle(), "Null Machine Controls");
    EXPECT_EQ(form->DescriptionLabel->text().toStdString(), kCommentDescriptionText);
    EXPECT_TRUE(form->MachinistCommentsLabel->text().contains("* With arrow pointing to a hole, \"Diam 1.002 +/- .001\""));

    auto exportLines = NewMachine<CExportMachine>(owner, -1);
    auto* exportForm = dynamic_cast<TExportMachineControlsForm*>(exportLines->GetControlsForm());
    ASSERT_NE(exportForm, nullptr);
    EXPECT_EQ(ControlWidget(exportForm->GetRunMachineControlsPanel()), exportForm->NullControlsPanel);
    EXPECT_EQ(exportForm->Label1->text().toStdString(), kExportDescriptionText);
    EXPECT_EQ(exportForm->Label1->parentWidget(), exportForm->NullControlsPanel);
    EXPECT_EQ(ui.Panels().size(), 2u);
    made = form;

    TCommonControlsForm& common = ui.CommonControls();
    EXPECT_EQ(common.windowTitle(), "Set Line type");
    common.SetSheetCurvatureValue("3 radius meters");
    EXPECT_EQ(common.LabelSheetCurvatureValue->text(), "3 radius meters");
    EXPECT_EQ(common.MemoSheetCurvatureToolTip->toPlainText(), "Maximum curvature of sheet as radius of the corresponding arc. ");
    EXPECT_EQ(common.PanelSheetCurvature->height(), 65);

    // A machine's specifications panel collects the controls of its specification lines.
    auto laser = NewMachine<SpecsKind>(owner, 8, common.GetSheetCurvaturePanel());
    QWidget* specs = ControlWidget(laser->GetSpecificationsPanel());
    auto* sample = dynamic_cast<SamplePanel*>(laser->GetControlsForm());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(specs, sample->Specs);
    EXPECT_EQ(common.PanelSheetCurvature->parentWidget(), sample->Specs);
    EXPECT_GE(sample->Specs->layout()->indexOf(common.PanelSheetCurvature), 0);
    // The shared panel goes back to its form before the sample panel is freed.
    common.SpecsPanel->layout()->addWidget(common.PanelSheetCurvature);
    delete sample;
  }
  EXPECT_TRUE(made.isNull());  // the panels go with the machines' UI
  EXPECT_EQ(GetCommonSpecControls(), nullptr);
  EXPECT_EQ(ControlsFormClass("TCommentMachineControlsForm")(), nullptr) << "and their classes with them";
  EXPECT_EQ(ControlsFormClass("TExportMachineControlsForm")(), nullptr);
}

TEST_F(ControlsFormTest, CommentPanelShowsAndKeepsTheLinesSettings) {
  std::unique_ptr<TCommentMachineControlsForm> form{NewControlsForm<TCommentMachineControlsForm>()};
  CStraight line(nullptr, -1);
  CCommentParams stored;
  stored.LineType = 2;
  stored.ToMachinist = true;
  form->LoadLineParams(&line, &stored);
  EXPECT_EQ(form->LineTypeRG->ItemIndex(), 1);
  EXPECT_TRUE(form->CommentsToMachinistRB->isChecked());
  EXPECT_FALSE(form->CommentsToMyselfRB->isChecked());

  // A line type of its own shows as "Solid" and stays until the user picks one.
  CCommentParams own;
  own.LineType = 7;
  form->LoadLineParams(&line, &own);
  EXPECT_EQ(form->LineTypeRG->ItemIndex(), 0);
  EXPECT_TRUE(form->CommentsToMyselfRB->isChecked());
  CCommentParams saved;
  saved.ToMachinist = true;
  form->SaveLineParams(&line, &saved);
  EXPECT_EQ(saved.LineType, 7);
  EXPECT_FALSE(saved.ToMachinist);

  form->LineTypeRG->Button(1)->click();
  form->CommentsToMachinistRB->click();
  form->SaveLineParams(&line, &saved);
  EXPECT_EQ(saved.LineType, 2);
  EXPECT_TRUE(saved.ToMachinist);
  form->LineTypeRG->Button(0)->click();
  form->CommentsToMyselfRB->click();
  form->CommentsToMyselfRB->click();  // a second click keeps the choice
  EXPECT_FALSE(form->CommentsToMachinistRB->isChecked());
  form->SaveLineParams(&line, &saved);
  EXPECT_EQ(saved.LineType, 1);
  EXPECT_FALSE(saved.ToMachinist);

  // Parameters of another kind are left alone.
  CMachineParams other;
  form->SaveLineParams(&line, &other);
  form->SaveLineParams(&line, nullptr);
}
