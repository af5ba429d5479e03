// What a new user meets in the running program, worked through the main window as a user works
// it: File | Import of a drawing by its full path typed into the dialog, whose texts (one turned
// and in letters the stroke font lacks), lines and the one it leaves out are all accounted for,
// on the screen and in the status bar; the folding box priced at the sheet it was drawn for and
// a new design drawing with the machine the preferences name, the press brake offered for
// straights only; in de_DE the Price window's figures in one locale, Place Order's plan choice
// showing the plans F9 showed, the chosen one marked, and a purchase order not said to be
// charged to a card; and the 3D preview's size after the OpenGL self-test and its zoom slider.
// Where a fault was seen, a picture of it is checked (and kept beside the log).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSlider>
#include <QTableWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/opengl_panel.h"
#include "foundation/number_text.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/ui/choose_part_material_form.h"
#include "jobs/ui/price_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "ordering/order_payment.h"
#include "ordering/payment.h"
#include "ordering/ui/ordering_form.h"
#include "part3d/ui/opengl_self_test.h"
#include "part3d/ui/render_viewer_form.h"
#include "program/support/dialog_walk.h"
#include "program/support/form_fields.h"
#include "program/support/line_pixels.h"
#include "program/support/ordered_part.h"
#include "program/support/panel_click.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/whole_design.h"
#include "wizards/box_wizard.h"
#include "wizards/ui/folding_box_form.h"

using namespace program_test;

namespace {

// The drawing as a current CAD program writes it (R2018, UTF-8): a line, a line of no length, a
// plain text, a text turned 45 degrees in letters beyond ASCII, far from the rest, and a text of
// two lines followed by its embedded object (a column setup that repeats codes 10, 11, 40 and 71
// with meanings of its own).
void WriteNewUsersDrawing(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n"
         "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n120\n21\n0\n31\n0\n"
         "0\nLINE\n8\n0\n10\n50\n20\n50\n30\n0\n11\n50\n21\n50\n31\n0\n"
         "0\nTEXT\n8\n0\n10\n10\n20\n10\n30\n0\n40\n8\n1\nHELLO 123\n"
         "0\nTEXT\n8\n0\n10\n200\n20\n200\n30\n0\n40\n8\n50\n45\n1\n\xC3\x84\xC3\x96\xC3\x9C \xC3\x9F \xE2\x82\xAC\n"
         "0\nMTEXT\n8\n0\n10\n10\n20\n100\n30\n0\n40\n6\n1\nFirst line\\PSecond line\n"
         "101\nEmbedded Object\n70\n1\n10\n1\n20\n0\n30\n0\n11\n10\n21\n100\n31\n0\n40\n80\n41\n0\n42\n80\n"
         "43\n20\n71\n2\n72\n1\n44\n80\n45\n5\n73\n0\n74\n0\n46\n20\n"
         "0\nENDSEC\n0\nEOF\n";
}

// The pixels that are not paper in the picture's part between two world points of the editor.
int InkBetween(const QImage& picture, double x0, double y0, double x1, double y1) {
  int px0 = 0, py0 = 0, px1 = 0, py1 = 0;
  MainForm->Editor().WorldToClientPixel(x0, y0, px0, py0);
  MainForm->Editor().WorldToClientPixel(x1, y1, px1, py1);
  const QRect box = QRect(QPoint(std::min(px0, px1), std::min(py0, py1)), QPoint(std::max(px0, px1), std::max(py0, py1)))
                        .intersected(picture.rect());
  int ink = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() < 200 || c.green() < 200 || c.blue() < 200) ++ink;
    }
  return ink;
}

void SaveShot(const QImage& picture, const std::string& name) {
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    picture.save(QString::fromStdString(std::string(logs) + "/" + name));
  }
}

}  // namespace

TEST(NewUser, AnImportedDrawingArrivesWholeFromItsTypedPathWithEveryItemAccountedFor) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = ScratchFolder("new-user", "import");
  const std::string drawing = folder + "/Drawing of a new user.dxf";
  WriteNewUsersDrawing(drawing);
  RunProgram([&] {
    // File | Import: the full path typed into the dialog's name field and Return, as a user
    // who has it at hand does; then the units question's OK. Anything else is noted and closed.
    std::vector<std::string> others;
    std::string report;
    ModalSteps steps([&](QWidget* shown) {
      if (auto* dialog = qobject_cast<QFileDialog*>(shown)) {
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr) {
          others.push_back("no name field");
          dialog->reject();
          return;
        }
        name->setFocus();
        name->clear();
        QTest::keyClicks(name, QString::fromStdString(drawing));
        QTest::keyClick(name, Qt::Key_Return);
        // A dialog that refused the name is still up: it is cancelled once its message is gone.
        QTimer::singleShot(500, dialog, [dialog] {
          if (dialog->isVisible()) dialog->reject();
        });
        return;
      }
      if (shown->objectName() == "DxfUnitsForm") {
        shown->findChild<QAbstractButton*>("OKBtn")->click();
        return;
      }
      const std::string texts = WindowTexts(shown);
      if (texts.find("Imported: ") != std::string::npos) report = texts;
      else others.push_back(texts);
      CloseModal(shown);
    });
    MainForm->FindAction("ImportMI")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !report.empty() || !others.empty(); }, 20000));
    EXPECT_TRUE(others.empty()) << ::testing::PrintToString(others);
    ASSERT_FALSE(report.empty()) << "the drawing was imported";

    // Every item accounted for: five made (the line, two texts and the two lines of the third),
    // the line of no length named as left out, the text in letters the stroke font lacks named.
    EXPECT_NE(report.find("Imported: 5 items"), std::string::npos) << report;
    EXPECT_NE(report.find("Skipped: 1 zero-length LINE"), std::string::npos) << report;
    EXPECT_NE(report.find("Texts with characters replaced: 1"), std::string::npos) << report;
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    std::vector<std::string> strings;
    std::map<std::string, CText*> byString;
    CText* turned = nullptr;
    int straights = 0;
    for (int i = 0; i < top->GetGraphObjCount(); ++i) {
      CGraphic* item = top->GetGraphObj(i);
      if (auto* text = dynamic_cast<CText*>(item)) {
        strings.push_back(text->GetText());
        byString[text->GetText()] = text;
        if (std::fabs(text->Angle - M_PI / 4) < 1e-9) turned = text;
      }
      if (dynamic_cast<CStraight*>(item) != nullptr) ++straights;
    }
    EXPECT_EQ(straights, 1);
    std::sort(strings.begin(), strings.end());
    EXPECT_EQ(strings, (std::vector<std::string>{"AEOEUE ss EUR", "First line", "HELLO 123", "Second line"}));
    ASSERT_NE(turned, nullptr) << "the text turned 45 degrees arrived";
    // The two lines hang from the text's top left corner at (10, 100), 6 mm tall and upright, as
    // its own groups say: the embedded object after them changes none of it.
    const std::pair<std::string, double> hanging[] = {{"First line", 94}, {"Second line", 84}};
    for (const auto& [name, y] : hanging) {
      SCOPED_TRACE(name);
      CText* line = byString[name];
      ASSERT_NE(line, nullptr);
      double x0 = 0, y0 = 0;
      line->GetKeyPoint(0, x0, y0);
      EXPECT_NEAR(x0, 10, 1e-9);
      EXPECT_NEAR(y0, y, 1e-9);
      EXPECT_NEAR(line->Height, 6, 1e-9);
      EXPECT_NEAR(line->Angle, 0, 1e-12);
    }

    // The status bar's count (its third panel) is of the lines that came; it said "0 lines", the
    // new design's empty view.
    EXPECT_EQ(MainForm->Status()->PanelText(2), std::to_string(top->GetGraphObjCount()) + " lines");

    // The screenshot: the turned text is drawn where it stands, far from the rest.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    turned->GetBounds(minX, minY, maxX, maxY);
    EXPECT_GT(maxX - minX, 20) << "the text has width";
    // (The grid's dots off: only the drawing's lines count.)
    MainForm->Editor().SetShowGrid(false);
    CEditorPanel& panel = ShowWholeDesign();
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          shot = panel.grabFramebuffer();
          return InkBetween(shot, minX, minY, maxX, maxY) > 40;
        },
        10000))
        << "the turned text is drawn";
    SaveShot(shot, "new-user-imported-drawing.png");
  });
  std::filesystem::remove_all(folder);
}

namespace {

// A length as typed into a dialog in the program's locale, marked in millimetres.
QString Millimetres(double mm) { return QString::fromStdString(FormatGeneral(mm)) + "mm"; }

// Tools | Create | Box of 100 x 60 x 30 mm of the sheet, bent with a 2 mm radius or the one the
// wizard offers; false when the box was not drawn.
bool DrawBox(double thickness, bool twoMillimetreRadius = true) {
  CMachineDrawingContainer* top = TopView();
  const int before = top->GetGroupObjCount();
  ModalSteps box([&](QWidget* shown) {
    auto* form = qobject_cast<TFoldingBoxForm*>(shown);
    if (form == nullptr) {
      ADD_FAILURE() << WindowTexts(shown);
      CloseModal(shown);
      return;
    }
    Type(form->LengthEdit, Millimetres(100));
    Type(form->WidthEdit, Millimetres(60));
    Type(form->HeightEdit, Millimetres(30));
    Type(form->ThicknessEdit, Millimetres(thickness));
    if (twoMillimetreRadius)
      form->RadiusCB->setCurrentIndex(form->RadiusCB->findText(QString::fromStdString(FormatLengthDefault(2.0))));
    form->OKBtn->click();
  });
  MainForm->FindAction("FoldingBox1")->trigger();
  return QTest::qWaitFor([&] { return top->GetGroupObjCount() == before + 1; }, 20000);
}

}  // namespace

TEST(NewUser, TheBoxIsPricedAtItsSheetAndANewDesignDrawsWithThePreferencesMachine) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  CRegistryManager(kApplicationRootKey, true).DeleteKey(kBoxWizardKey);
  RunProgram([&] {
    CJob& job = *Vellworks->GetJob();
    CPart& part = *job.GetPart();
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // The job as the plate before it left it: aluminium of 6.35 mm.
    GiveJobCustomerAndMaterial(job, 6.35, 1);

    // Tools | Create | Box: 100 x 60 x 30 of the 1.5 mm sheet, bent with the radius the wizard
    // offers (the press brake's 1.5 mm: too small for 6.35 mm, which wants one above 1.588 mm).
    ASSERT_TRUE(DrawBox(1.5, false));
    EXPECT_EQ(part.GetThickness(), 1.5) << "the part is the box's sheet";

    // Job | Price (F9): plans for the box as drawn, none refused for the radius of a thicker sheet.
    MainForm->Editor().ClearSelection();
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 60000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    for (const std::vector<std::string>& row : priced.Rows) EXPECT_EQ(row[3], "") << ::testing::PrintToString(row);
    for (const std::string& other : priced.Others) EXPECT_EQ(other.find("Bend radius too small"), std::string::npos) << other;

    // A fold looked at in Line | Machine and taken with OK, as the box's user does to see its angle.
    CDrawingPrim* fold = nullptr;
    for (int i = 0; i < top->GetGraphObjCount() && fold == nullptr; ++i)
      if (top->GetGraphObj(i)->GetLineMachineTool() == mtBending) fold = top->GetGraphObj(i);
    ASSERT_NE(fold, nullptr);
    MainForm->Editor().SelectObjects(fold, zeNone, false);
    EXPECT_EQ(WalkMachineChooser([](TChooseMachineToolForm& form) -> std::string {
                const QList<QListWidgetItem*> bend = form.AllMachinesLB->findItems("Bend", Qt::MatchExactly);
                if (bend.isEmpty()) return "Bend is not offered for the fold";
                form.AllMachinesLB->setCurrentItem(bend.front());
                return "";
              }),
              "");
    EXPECT_EQ(fold->GetLineMachineTool(), mtBending);

    // File | New, and a rectangle and a circle drawn with the mouse: the CNC punch's, the machine
    // the preferences name, in its black; not the press brake's green.
    {
      ModalSteps no([](QWidget* shown) {
        if (auto* question = qobject_cast<QMessageBox*>(shown); question != nullptr && question->button(QMessageBox::No))
          question->button(QMessageBox::No)->click();
        else
          CloseModal(shown);
      });
      MainForm->FindAction("NewMI")->trigger();
    }
    top = TopView();
    ASSERT_EQ(top->GetGraphObjCount(), 0);
    QWidget* panel = MainForm->EditorPanel();
    MainForm->FindAction("RectButton")->trigger();
    ClickAt(panel, QPoint(100, 150));
    ClickAt(panel, QPoint(300, 250));
    MainForm->FindAction("CircleButton")->trigger();
    ClickAt(panel, QPoint(450, 200));
    ClickAt(panel, QPoint(500, 200));
    MainForm->SetSelectMode();
    CGroup* rectangle = top->GetGroupObjCount() > 0 ? top->GetGroupObj(0) : nullptr;
    ASSERT_NE(rectangle, nullptr) << "the rectangle was drawn";
    CCircle* circle = nullptr;
    for (int i = 0; i < top->GetGraphObjCount(); ++i)
      if (auto* found = dynamic_cast<CCircle*>(top->GetGraphObj(i))) circle = found;
    ASSERT_NE(circle, nullptr) << "the circle was drawn";
    for (int i = 0; i < rectangle->GetItemsCount(); ++i)
      EXPECT_EQ(rectangle->GetItem(i)->GetLineMachineTool(), mtCNCPunch) << "side " << i;
    EXPECT_EQ(circle->GetLineMachineTool(), mtCNCPunch);
    MainForm->Editor().ClearSelection();
    const std::vector<int> colours =
        WaitForLineColours(ShowWholeDesign(), {QColor(0, 0, 0), QColor(0, 128, 0)}, 0, "new-user-new-design.png");
    EXPECT_GT(colours[0], 200) << "drawn in the CNC punch's black";
    EXPECT_EQ(colours[1], 0) << "nothing in the press brake's green";

    // Line | Machine offers the press brake for a straight, never for the circle.
    const std::vector<std::string> forCircle = MachinesOffered(circle);
    EXPECT_FALSE(forCircle.empty());
    EXPECT_EQ(std::count(forCircle.begin(), forCircle.end(), "Bend"), 0) << ::testing::PrintToString(forCircle);
    MainForm->FindAction("LineButton")->trigger();
    ClickAt(panel, QPoint(100, 100));
    ClickAt(panel, QPoint(300, 100));
    MainForm->SetSelectMode();
    CStraight* straight = nullptr;
    for (int i = 0; i < top->GetGraphObjCount(); ++i)
      if (auto* found = dynamic_cast<CStraight*>(top->GetGraphObj(i)); found != nullptr && found->GetGroup() != rectangle)
        straight = found;
    ASSERT_NE(straight, nullptr) << top->GetGraphObjCount() << " items, panel " << panel->width() << " x " << panel->height();
    const std::vector<std::string> forStraight = MachinesOffered(straight);
    EXPECT_EQ(std::count(forStraight.begin(), forStraight.end(), "Bend"), 1) << ::testing::PrintToString(forStraight);
  });
}

namespace {

// Whether the label, as painted on the screen, shows the text: its ink is that of a label of its
// font, size and alignment painted with the text.
bool PaintsText(QLabel* label, const QString& text) {
  QLabel twin;
  twin.setFont(label->font());
  twin.setAlignment(label->alignment());
  twin.setMargin(label->margin());
  twin.setIndent(label->indent());
  twin.setContentsMargins(label->contentsMargins());
  twin.setText(text);
  twin.setFixedSize(label->size());
  const auto ink = [](const QImage& picture) {
    std::vector<bool> dark;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) dark.push_back(qGray(picture.pixel(x, y)) < 128);
    return dark;
  };
  const std::vector<bool> shown = ink(label->grab().toImage()), expected = ink(twin.grab().toImage());
  return std::count(shown.begin(), shown.end(), true) > 10 && shown == expected;
}

// The cell of a list as the window's picture shows it: how many of its pixels stand out from its
// ground (its commonest colour), which is given back.
int CellInk(const QImage& picture, QWidget* window, QTreeWidget* list, int row, int column, QColor& ground) {
  const QRect cell = list->visualRect(list->model()->index(row, column)).adjusted(2, 2, -2, -2);
  const QRect area(list->viewport()->mapTo(window, cell.topLeft()), cell.size());
  std::map<QRgb, int> colours;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (picture.valid(x, y)) ++colours[picture.pixel(x, y)];
  if (colours.empty()) return 0;
  const QRgb common = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                        return a.second < b.second;
                      })->first;
  ground = QColor(common);
  int ink = 0;
  for (const auto& [colour, count] : colours)
    if (std::abs(qGray(colour) - qGray(common)) > 80) ink += count;
  return ink;
}

// Every row's texts of a plan list.
std::vector<std::vector<std::string>> RowTexts(QTreeWidget* list) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    std::vector<std::string> row;
    for (int c = 0; c < list->columnCount(); ++c) row.push_back(list->topLevelItem(i)->text(c).toStdString());
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

// In de_DE: the Price window's list and cost lines in one locale; Place Order on the box offers
// the plans F9 showed, the cheapest first, and a purchase order is not charged to a card.
TEST(NewUser, TheBoxIsOrderedFromThePlansF9ShowedAndPaidAsChosen) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  CRegistryManager(kApplicationRootKey, true).DeleteKey(kBoxWizardKey);
  // Offline: the price file is not fetched before ordering; the wizard asks for its version.
  CRegistryManager(kAppSettingsKey, true).WriteBool("Direct price file updating", false);
  const std::string folder = ScratchFolder("new-user", "order");
  RunProgram([&] {
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 1);
    job.SetCustomerInfo(ciEmail, "ada@example.org");
    ASSERT_TRUE(DrawBox(1.5));
    MainForm->Editor().ClearSelection();

    // Job | Price (F9): the rows, and the total of the first, cheapest, plan as painted.
    std::vector<std::vector<std::string>> shownByF9;
    std::string total, firstPrice;
    bool totalReadsAsRow = false;
    {
      ModalSteps price([&](QWidget* shown) {
        if (auto* window = qobject_cast<TAnalyzeAndPriceForm*>(shown)) {
          shownByF9 = RowTexts(window->PriceOptionsLV);
          if (!shownByF9.empty()) {
            window->PriceOptionsLV->setCurrentItem(window->PriceOptionsLV->topLevelItem(0));
            QApplication::processEvents();
            total = window->FinalCostLabel->text().toStdString();
            firstPrice = shownByF9[0][0];
            totalReadsAsRow = PaintsText(window->FinalCostLabel, QString::fromStdString(firstPrice));
            SaveShot(window->grab().toImage(), "new-user-price-window.png");
            // The cheapest plan taken with OK, as the user who then orders it does.
            window->OkBtn->click();
            return;
          }
        }
        CloseModal(shown);
      });
      MainForm->FindAction("AnalyzeMI")->trigger();
      ASSERT_TRUE(QTest::qWaitFor([&] { return !shownByF9.empty(); }, 60000)) << ::testing::PrintToString(price.Titles);
    }
    // A box of a few hundred dollars: the list and the total read alike, decimal comma and all.
    EXPECT_NE(firstPrice.find(','), std::string::npos) << firstPrice;
    EXPECT_EQ(total, firstPrice) << "no thousands to group";
    EXPECT_TRUE(totalReadsAsRow) << total << " painted as the row's " << firstPrice;

    // Saved under a name, to be ordered; paid by purchase order.
    const std::string design = folder + "/box.zov";
    {
      ModalSteps save([&](QWidget* shown) {
        if (auto* dialog = qobject_cast<QFileDialog*>(shown)) {
          dialog->selectFile(QString::fromStdString(design));
          static_cast<QDialog*>(dialog)->accept();
          return;
        }
        CloseModal(shown);
      });
      ASSERT_TRUE(MainForm->SaveDesignAs());
    }
    // What the order form asks of every order.
    job.GetJobSettingsInfo().CustomerSOSID = sosFriend;
    job.FFunctionOfPart = "folding box";
    job.FPartUsedIn = "parts kit of a workshop";
    TOrderPayment payment;
    payment.Type = ptPurchaseOrder;
    payment.PONumber = "PO-2214";
    GetJobPaymentManager(job)->GetJobPayment() = payment;

    // Order | Place Order: the plans offered are F9's without its error rows, the cheapest first
    // (photographed); the first chosen. The wizard's summary is read, then it is cancelled.
    std::vector<std::vector<std::string>> offered;
    std::vector<bool> pricesShown;
    bool firstRowMarked = false;
    std::string notice;
    std::vector<std::string> others;
    bool wizardShown = false;
    ModalSteps order([&](QWidget* shown) {
      if (auto* chooser = qobject_cast<TChooseMfgPlanForm*>(shown)) {
        offered = RowTexts(chooser->PriceOptionsLV);
        // The photograph: every row shows its price; the job's plan, the cheapest, is marked.
        const QImage picture = chooser->grab().toImage();
        SaveShot(picture, "new-user-plan-choice.png");
        for (int row = 0; row < chooser->PriceOptionsLV->topLevelItemCount(); ++row) {
          QColor ground;
          pricesShown.push_back(CellInk(picture, chooser, chooser->PriceOptionsLV, row, 0, ground) > 15);
          if (row == 0) firstRowMarked = ground == chooser->PriceOptionsLV->palette().color(QPalette::Active, QPalette::Highlight);
        }
        if (chooser->PriceOptionsLV->topLevelItemCount() > 0)
          chooser->PriceOptionsLV->setCurrentItem(chooser->PriceOptionsLV->topLevelItem(0));
        chooser->OkBtn->click();
        return;
      }
      if (auto* wizard = qobject_cast<TOrderingForm*>(shown)) {
        if (wizard->CurrentPage() == 7) {
          wizard->CBSamePriceFileVersions->setChecked(true);
          wizard->NextButton->click();
        }
        wizardShown = true;
        notice = wizard->Label14->text().toStdString();
        SaveShot(wizard->grab().toImage(), "new-user-order-summary.png");
        wizard->CancelButton->click();
        return;
      }
      others.push_back(WindowTexts(shown));
      CloseModal(shown);
    });
    MainForm->FindAction("OrderMI")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizardShown; }, 60000)) << ::testing::PrintToString(others);
    std::vector<std::vector<std::string>> withoutErrors;
    for (const std::vector<std::string>& row : shownByF9)
      if (row[0] != " - ") withoutErrors.push_back(row);
    EXPECT_EQ(offered, withoutErrors);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered[0][0], firstPrice);
    EXPECT_EQ(pricesShown, std::vector<bool>(offered.size(), true)) << "no row shows empty";
    EXPECT_TRUE(firstRowMarked) << "the plan taken in the Price window is the one marked";
    EXPECT_EQ(notice,
              "When you place the order, you will receive a confirmation email and your purchase order PO-2214 will be "
              "invoiced to manufacture and deliver your order. In case of any difficulty please email us at");
    EXPECT_EQ(notice.find("credit card"), std::string::npos);
  });
  std::filesystem::remove_all(folder);
}

namespace {

// The box of the pixels of the preview's picture that are not its black background (the model).
QRect ModelBox(const QImage& picture) {
  int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qGray(picture.pixel(x, y)) > 24)
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The preview once it shows a model, or null when none came in time.
TRenderViewerForm* PreviewShowingTheModel(QImage& picture) {
  TRenderViewerForm* preview = nullptr;
  const bool shown = QTest::qWaitFor(
      [&] {
        preview = OpenPreview3D();
        if (preview == nullptr || !preview->isVisible() || !preview->ModelReady()) return false;
        picture = preview->Panel()->grabFramebuffer();
        return ModelBox(picture).width() > 20;
      },
      60000);
  return shown ? preview : nullptr;
}

// The zoom slider's handle, in the slider's pixels.
QRect ZoomHandle(QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.upsideDown = slider->invertedAppearance() != (slider->orientation() == Qt::Vertical);
  option.subControls = QStyle::SC_SliderHandle;
  return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

// The handle dragged by dy pixels, as the mouse drags it.
void DragZoomHandle(QSlider* slider, int dy) {
  const QPoint from = ZoomHandle(slider).center();
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
  for (int step = 1; step <= 5; ++step) {
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, dy * step / 5)),
                     slider->mapToGlobal(QPointF(from + QPoint(0, dy * step / 5))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
  }
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, dy));
}

}  // namespace

// The OpenGL self-test's preview, laid over its small wizard, leaves the program's preview its
// size no more: the preview opens large, later at the size it was left; and its zoom slider zooms
// in when moved up, as the label above it reads, and out when moved down.
TEST(NewUser, ThePreviewOpensAtAUsableSizeAndItsZoomSliderMovesAsItsLabelSays) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  CRegistryManager(kApplicationRootKey, true).DeleteKey(kBoxWizardKey);
  CRegistryManager(kApplicationRootKey, true).DeleteKey(AnsiString(kDlgPositionsKey) + "\\RenderViewerForm");
  RunProgram([&] {
    // Help | Self Test...: Next, Next (the wizard's own preview), Done.
    bool wizardPreviewShown = false;
    {
      ModalSteps selfTest([&](QWidget* shown) {
        auto* wizard = qobject_cast<TTestOGL*>(shown);
        if (wizard == nullptr) {
          CloseModal(shown);
          return;
        }
        wizard->NextBtn()->click();
        wizard->NextBtn()->click();
        wizardPreviewShown = QTest::qWaitFor([&] { return wizard->Preview() != nullptr && wizard->Preview()->isVisible(); }, 20000);
        wizard->NextBtn()->click();
      });
      MainForm->FindAction("Selftest1")->trigger();
      ASSERT_TRUE(QTest::qWaitFor([&] { return !selfTest.Titles.empty(); }, 20000));
    }
    EXPECT_TRUE(wizardPreviewShown);

    GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 1.5, 1);
    ASSERT_TRUE(DrawBox(1.5));
    MainForm->Editor().ClearSelection();
    MainForm->findChild<QAction*>("PreviewNew3DBtn")->trigger();
    QImage picture;
    TRenderViewerForm* preview = PreviewShowingTheModel(picture);
    ASSERT_NE(preview, nullptr) << "the preview shows the box";
    SaveShot(preview->grab().toImage(), "new-user-preview.png");
    EXPECT_GE(preview->width(), kPreviewMinimumWidth);
    EXPECT_GE(preview->height(), kPreviewMinimumHeight);
    EXPECT_GT(preview->width(), kTestOGLWidth) << "not the self-test's window";

    // Zoom: the handle moved up brings the box nearer, moved down takes it away; the keypad's
    // plus moves the handle up.
    QSlider* zoom = preview->ZoomSlider();
    ASSERT_NE(zoom, nullptr);
    const int start = ModelBox(picture).width();
    const auto widthAfter = [&](int dy) {
      DragZoomHandle(zoom, dy);
      QImage after;
      int width = 0;
      (void)QTest::qWaitFor(
          [&] {
            after = preview->Panel()->grabFramebuffer();
            width = ModelBox(after).width();
            return width != start;
          },
          5000);
      return width;
    };
    const int handleTop = ZoomHandle(zoom).top();
    const int nearer = widthAfter(-60);
    EXPECT_GT(nearer, start) << "moved up, the slider zooms in";
    EXPECT_LT(ZoomHandle(zoom).top(), handleTop);
    const int before = nearer;
    DragZoomHandle(zoom, 120);
    QImage far;
    (void)QTest::qWaitFor(
        [&] {
          far = preview->Panel()->grabFramebuffer();
          return ModelBox(far).width() < before;
        },
        5000);
    SaveShot(far, "new-user-preview-zoomed-out.png");
    EXPECT_LT(ModelBox(far).width(), before) << "moved down, the slider zooms out";
    const int down = ZoomHandle(zoom).top();
    QTest::keyClick(preview, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_LT(ZoomHandle(zoom).top(), down) << "the keypad's plus zooms in: the handle goes up";

    // Left at another size, it opens at that size again.
    preview->showNormal();
    preview->resize(700, 520);
    QApplication::processEvents();
    const QSize left = preview->size();
    preview->close();
    ASSERT_TRUE(QTest::qWaitFor([] { return OpenPreview3D() == nullptr; }, 10000));
    MainForm->findChild<QAction*>("PreviewNew3DBtn")->trigger();
    preview = PreviewShowingTheModel(picture);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->size(), left);
    preview->close();
  });
}

// Job | Material on a new laser plate with the sample price file: every property column shown
// holds a value for some material (those the price file gives no material, blank or n/a, are not
// offered), and every column is as wide as its header and its values, read whole in a picture of
// the dialog.
TEST(NewUserOnScreen, TheMaterialDialogShowsOnlyPropertiesItHasUnderHeadersReadWhole) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, T2DPoint(0, 0), T2DPoint(120, 80), mtLaserCutter);
    MainForm->Works()->UpdateUsedMachines();
    std::vector<std::string> empty, cut, shownHeaders;
    int hidden = 0;
    bool pictured = false;
    {
      ModalSteps steps([&](QWidget* shown) {
        auto* form = qobject_cast<TChoosePartMaterialForm*>(shown);
        if (form != nullptr) {
          QTableWidget* grid = form->RawMaterialsSG;
          for (int c = 0; c < grid->columnCount(); ++c) {
            const std::string header = grid->horizontalHeaderItem(c)->text().toStdString();
            if (grid->isColumnHidden(c)) {
              ++hidden;
              continue;
            }
            shownHeaders.push_back(header);
            bool any = false;
            for (int r = 0; r < grid->rowCount(); ++r)
              any = any || (grid->item(r, c) != nullptr && !grid->item(r, c)->text().isEmpty() &&
                            grid->item(r, c)->text() != "n/a");
            if (!any) empty.push_back(header);
            // Fitted to its header and values, the column grows no wider than it is.
            const int width = grid->columnWidth(c);
            grid->resizeColumnToContents(c);
            if (std::max(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) > width) cut.push_back(header);
            grid->setColumnWidth(c, width);
          }
          const QImage shot = form->grab().toImage();
          if (const char* logs = std::getenv("TEST_LOG_DIR")) {
            std::filesystem::create_directories(logs);
            shot.save(QString::fromStdString(std::string(logs) + "/new-user-material-dialog.png"));
          }
          pictured = HoldsText(shot, form, grid);
        }
        CloseModal(shown);
      });
      QAction* material = MainForm->FindAction("Material1");
      ASSERT_NE(material, nullptr) << "Job | Material";
      material->trigger();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !steps.Titles.empty() && QApplication::activeModalWidget() == nullptr; },
                                  10000));
    }
    EXPECT_GT(shownHeaders.size(), 1u);
    EXPECT_GT(hidden, 0) << "the sample leaves some properties empty";
    EXPECT_EQ(empty, std::vector<std::string>{}) << "columns shown empty";
    EXPECT_EQ(cut, std::vector<std::string>{}) << "headers cut";
    EXPECT_TRUE(pictured);
    MainForm->Works()->SetModified(false);
  });
}
