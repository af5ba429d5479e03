// The finisher in the running program: Job | Settings | Finishing lists the sample price file's
// methods with those the part's aluminium forbids in grey (the page photographed), two chosen
// methods with the brush's sides and the powder-coat colour become the part's finishing
// processes and come back when the design is opened again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "forming/finisher.h"
#include "foundation/ui/string_grid.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/single_fab_record.h"
#include "jobs/ui/incompatible_machines_form.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "ordering/ui/job_settings_dlg.h"
#include "ordering/ui/js_finishing_page.h"
#include "program/support/ordered_part.h"
#include "program/support/dialog_walk.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

// The grid's row of a method name; -1 when it is not listed.
int RowOf(CCADStringGrid& grid, const std::string& name) {
  for (int r = 1; r < grid.GetRowCount(); ++r)
    if (grid.GetCell(1, r) == name) return r;
  return -1;
}

// The darkest grey of the method name's text in a picture of the dialog, the row scrolled into
// view first; -1 when the row cannot be seen.
int DarkestInCell(CCADStringGrid& grid, int row, QWidget& dialog, const QString& file) {
  const QModelIndex index = grid.Model()->index(grid.Model()->ViewRowOf(row), 1);
  grid.scrollTo(index);
  QCoreApplication::processEvents();
  const QImage image = dialog.grab().toImage();
  image.save(file);
  const QRect cell = grid.visualRect(index).adjusted(2, 2, -2, -2);
  if (!grid.viewport()->rect().contains(cell)) return -1;
  const QRect rect(grid.viewport()->mapTo(&dialog, cell.topLeft()), cell.size());
  int darkest = 255;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.rect().contains(x, y)) darkest = std::min(darkest, qGray(image.pixel(x, y)));
  return darkest;
}

// A copy of the design whose powder coat (method 50) became method 12, which the price file
// lacks: the finisher's block "1001, 1007, 2 methods: 20 sides 3, 50 sides 0" is found and patched.
bool WriteWithUnknownMethod(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string block("\xe9\x03\0\0\xef\x03\0\0\x02\0\0\0\x14\0\0\0\x03\0\0\0\x32\0\0\0", 24);
  const std::size_t at = bytes.find(block);
  if (at == std::string::npos) return false;
  bytes[at + 20] = 12;
  std::ofstream out(to, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

std::vector<std::string> FinishingProcesses(CPart& part) {
  std::vector<std::string> names;
  for (int i = 0; i < part.GetProcesses().GetUsedProcessesCount(); ++i) {
    TManufacturingProcess* process = part.GetProcesses().GetUsedProcess(i);
    if (process->MT != nullptr && process->MT->GetMTT() == mtFinisher) names.push_back(process->Name);
  }
  return names;
}

}  // namespace

TEST(FinisherInTheProgram, TheFinishingPageListsTheSampleMethodsAndTheChoiceTravelsInTheDesign) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  const std::string path = ScratchFolder("finisher", "page") + "/finished.zov";
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, {0, 0}, {100, 60}, mtLaserCutter);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 1);  // aluminium
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    auto* finisher = dynamic_cast<CFinisher*>(Vellworks->MachineToolByMTT(mtFinisher));
    ASSERT_NE(finisher, nullptr) << "the start-up registers the finisher";

    std::vector<std::string> rows;
    int satinInk = -1, zincInk = -1;
    std::string compatibility;
    const std::string failure = WalkJobSettings([&](TJobSettingsDlg& dialog) -> std::string {
      TJS_Finishing_Panel* page = dialog.FinishingPage();
      if (!dialog.SelectNode(jsnFinishing) || page == nullptr || !page->HasMethods())
        return "the Finishing page shows no methods";
      CCADStringGrid& grid = *page->FinishingPropSG;
      for (int r = 1; r < grid.GetRowCount(); ++r) rows.push_back(grid.GetCell(0, r) + " / " + grid.GetCell(1, r));
      const int satin = RowOf(grid, "Satin brush #4");
      const int zinc = RowOf(grid, "Zinc clear");
      const int powder = RowOf(grid, "Powder coat gloss");
      if (satin < 0 || zinc < 0 || powder < 0)
        return "a sample method is missing";
      // The page as the user sees it, kept beside the test's log.
      grid.SetRow(powder);
      const char* folder = std::getenv("TEST_LOG_DIR");
      const QString pictures = QString(folder != nullptr ? folder : "/tmp") + "/finishing_page";
      for (int r = 1; r < grid.GetRowCount(); ++r)
        if (CFinishingMethodObject* object = page->RowMethodObject(r))
          compatibility += grid.GetCell(1, r) + (object->Compatible ? "+ " : "- ");
      satinInk = DarkestInCell(grid, satin, dialog, pictures + "_satin.png");
      zincInk = DarkestInCell(grid, zinc, dialog, pictures + "_zinc.png");

      // Satin brush on both sides, and powder coat in RAL 9005.
      grid.SetRow(satin);
      page->FinishingPropSGDblClick();
      if (!page->BottomCheckBox->isVisibleTo(page))
        return "no sides for the brush";
      page->BottomCheckBox->click();
      grid.SetRow(powder);
      page->FinishingPropSGDblClick();
      page->ColorNumberCombo->setEditText("9005");
      return "";
    });
    ASSERT_EQ(failure, "");
    // The sample's methods by type, then name; zinc (a steel finish) is grey on aluminium.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Brush / Satin brush #4"), rows.end()) << ::testing::PrintToString(rows);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Powder coat / Glossy"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Heat treatment / Quench and temper"), rows.end());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "Plating Rack / Chromate conversion"), rows.end())
        << "only an inactive fabricator offers it";
    EXPECT_GE(satinInk, 0);
    EXPECT_LT(satinInk, 90) << "an allowed method is written dark";
    EXPECT_GT(zincInk, 100) << "a forbidden one is grey: " << compatibility;
    EXPECT_LT(zincInk, 250) << "but written";

    ASSERT_EQ(finisher->GetUsedMethodsCount(), 2);
    EXPECT_EQ(finisher->GetUsedMethod(0).MethodID, 20);
    EXPECT_EQ(finisher->GetUsedMethod(0).Sides, 3u);
    EXPECT_EQ(finisher->GetUsedMethod(1).MethodID, 50);
    EXPECT_EQ(finisher->FPowderCoatColor, "9005");
    EXPECT_EQ(FinishingProcesses(*job.GetPart()),
              (std::vector<std::string>{"Finish: Brush - Satin brush #4", "Finish: Powder coat - Powder coat gloss"}));
    ASSERT_TRUE(MainForm->SaveDesignTo(false, path));
  });

  // Opened again: the methods, the brush's sides and the colour are the design's.
  RunProgram(
      [&] {
        ASSERT_EQ(MainForm->DesignFileName(), path);
        auto* finisher = dynamic_cast<CFinisher*>(Vellworks->MachineToolByMTT(mtFinisher));
        ASSERT_NE(finisher, nullptr);
        ASSERT_EQ(finisher->GetUsedMethodsCount(), 2);
        EXPECT_EQ(finisher->GetUsedMethod(0).MethodID, 20);
        EXPECT_EQ(finisher->GetUsedMethod(0).Sides, 3u);
        EXPECT_EQ(finisher->GetUsedMethod(1).MethodID, 50);
        EXPECT_EQ(finisher->FPowderCoatColor, "9005");
        EXPECT_TRUE(finisher->GetUnsupportedMethodIDs().empty());
        EXPECT_EQ(FinishingProcesses(*Vellworks->GetJob()->GetPart()),
                  (std::vector<std::string>{"Finish: Brush - Satin brush #4", "Finish: Powder coat - Powder coat gloss"}));
        EXPECT_EQ(finisher->GetSelectedMethodText(1), "Powder coat - Powder coat gloss, Color: RAL 9005 (Top, Bottom)");

        // A design with a method the price file lacks: one warning after opening, the method gone.
        const std::string unknown = path.substr(0, path.rfind('/')) + "/unknown.zov";
        ASSERT_TRUE(WriteWithUnknownMethod(path, unknown));
        std::vector<std::string> shown;
        {
          ModalSteps answers([&](QWidget* window) {
            shown.push_back(WindowTexts(window));
            CloseModal(window);
          });
          ASSERT_TRUE(MainForm->OpenDesignFile(unknown));
          EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 5000));
        }
        ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
        EXPECT_NE(shown[0].find("Warning: method with code: 12 is not currently supported."), std::string::npos)
            << shown[0];
        ASSERT_EQ(finisher->GetUsedMethodsCount(), 1) << finisher->GetUsedMethod(0).MethodID << " "
                                                      << finisher->GetUsedMethod(1).MethodID;
        EXPECT_EQ(finisher->GetUsedMethod(0).MethodID, 20);
        EXPECT_TRUE(finisher->GetUnsupportedMethodIDs().empty()) << "shown once, then forgotten";
        MainForm->Works()->SetModified(false);
      },
      {path});
}

namespace {

// The pixels of a grid cell that stand out from the cell's own background (its most common
// colour) in a picture of the window, the row scrolled into view first: the text drawn there,
// on a selected row as on a plain one. -1 when the cell cannot be seen.
int TextPixelsInCell(CCADStringGrid& grid, int row, int col, QWidget& window, const QString& file) {
  const QModelIndex index = grid.Model()->index(grid.Model()->ViewRowOf(row), col);
  grid.scrollTo(index);
  QCoreApplication::processEvents();
  const QImage image = window.grab().toImage();
  image.save(file);
  const QRect cell = grid.visualRect(index).adjusted(2, 2, -2, -2);
  if (!grid.viewport()->rect().contains(cell)) return -1;
  const QRect rect(grid.viewport()->mapTo(&window, cell.topLeft()), cell.size());
  std::map<QRgb, int> counts;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.rect().contains(x, y)) ++counts[image.pixel(x, y)];
  if (counts.empty()) return -1;
  QRgb background = counts.begin()->first;
  for (const auto& [colour, count] : counts)
    if (count > counts[background]) background = colour;
  int text = 0;
  for (const auto& [colour, count] : counts) {
    const int difference = std::abs(qRed(colour) - qRed(background)) + std::abs(qGreen(colour) - qGreen(background)) +
                           std::abs(qBlue(colour) - qBlue(background));
    if (difference > 150) text += count;
  }
  return text;
}

// A window's grid rows (cells joined by " | "), and the text pixels of the message cell of the
// first row holding the text, in a picture of the window kept beside the test's log.
struct TGridWindow {
  std::string Title;
  std::vector<std::string> Rows;
  int TextPixels = -1;
};

TGridWindow ReadGridWindow(TAnalyzeAndPriceIncompatibleForm& form, const std::string& text, const QString& picture) {
  TGridWindow seen;
  seen.Title = form.windowTitle().toStdString();
  CCADStringGrid& grid = *form.InCompatibleMachinesSG;
  int found = -1;
  for (int r = 1; r < grid.GetRowCount(); ++r) {
    std::string row;
    for (int c = 0; c < grid.GetColCount(); ++c) row += (c == 0 ? "" : " | ") + grid.GetCell(c, r);
    if (found < 0 && row.find(text) != std::string::npos) found = r;
    seen.Rows.push_back(row);
  }
  form.grab().toImage().save(picture);
  if (found > 0) seen.TextPixels = TextPixelsInCell(grid, found, 1, form, picture);
  return seen;
}

QString LogPicture(const char* name) {
  const char* folder = std::getenv("TEST_LOG_DIR");
  return QString(folder != nullptr ? folder : "/tmp") + "/" + name;
}

}  // namespace

TEST(FinisherInTheProgram, PowderCoatIsCheckedForItsColourPricedAtTheOffersAndAnalyzedForItsSheen) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    // A 100 x 60 mm laser plate of 1.5 mm aluminium, glossy powder coat without a colour.
    MachineRectangle(*top, {0, 0}, {100, 60}, mtLaserCutter);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    auto* finisher = dynamic_cast<CFinisher*>(Vellworks->MachineToolByMTT(mtFinisher));
    ASSERT_NE(finisher, nullptr);
    finisher->AddUsedMethod(82, true);
    finisher->FPowderCoatColor.clear();
    ASSERT_EQ(FinishingProcesses(*job.GetPart()), std::vector<std::string>{"Finish: Powder coat - Glossy"});
    job.GetPart()->SetAllOutdated(true);
    QAction* price = MainForm->FindAction("AnalyzeMI");
    ASSERT_NE(price, nullptr);

    // Job | Price (F9): every offer of the coat fails for the colour. The notice names it, and the
    // Price window's Machines button lists it with the offers.
    std::vector<TGridWindow> machines;
    std::vector<std::string> others;
    std::string machinesButton;
    bool priceShown = false;
    {
      ModalSteps answers([&](QWidget* shown) {
        if (auto* form = qobject_cast<TAnalyzeAndPriceIncompatibleForm*>(shown)) {
          machines.push_back(ReadGridWindow(*form, "The color of the Powder Coat", LogPicture("finishing_colour_machines.png")));
        } else if (auto* window = qobject_cast<TAnalyzeAndPriceForm*>(shown)) {
          priceShown = true;
          machinesButton = window->MachinesBtn->text().toStdString();
          if (window->MachinesBtn->isEnabled()) {
            // The click runs the machines window to its end; then the Price window goes.
            QTimer::singleShot(0, window, [window] {
              window->MachinesBtn->click();
              window->close();
            });
            return;
          }
        } else {
          others.push_back(WindowTexts(shown));
        }
        CloseModal(shown);
      });
      price->trigger();
      EXPECT_TRUE(QTest::qWaitFor([&] { return priceShown && QApplication::activeModalWidget() == nullptr; }, 60000))
          << ::testing::PrintToString(others);
    }
    EXPECT_EQ(machinesButton, "2 Machines") << "the coat's two offers failed";
    bool noticed = false;
    for (const std::string& text : others)
      if (text.find("Error: The color of the Powder Coat is not specified.") != std::string::npos) noticed = true;
    EXPECT_TRUE(noticed) << ::testing::PrintToString(others);
    ASSERT_EQ(machines.size(), 1u) << ::testing::PrintToString(others);
    const TGridWindow& colour = machines[0];
    EXPECT_NE(colour.Title.find("incompatible"), std::string::npos) << colour.Title;
    bool colourRow = false;
    for (const std::string& row : colour.Rows)
      if (row.find("F101-82") != std::string::npos &&
          row.find("The color of the Powder Coat is not specified.") != std::string::npos &&
          row.find("Please choose a color in Job | Settings | Finishing.") != std::string::npos)
        colourRow = true;
    EXPECT_TRUE(colourRow) << ::testing::PrintToString(colour.Rows);
    EXPECT_GT(colour.TextPixels, 100) << "the reason is written in the picture";

    // In RAL 9005 the plans carry the coat at the fabricators that offer it, as "Cost of finishing".
    finisher->FPowderCoatColor = "9005";
    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(price, 60000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    std::set<std::string> offers;
    std::set<std::string> components;
    for (CManufacturingPlan* plan : priced.Plans) {
      ASSERT_NE(plan, nullptr);
      bool finished = false;
      for (std::int32_t k = 0; k < plan->GetSFRsCount(); ++k) {
        CSingleFabRecord* record = plan->GetSFR(k);
        if (record->GetMachineTool() != finisher) continue;
        finished = true;
        offers.insert(record->GetMachineText());
        for (std::int32_t c = 0; c < record->GetPriceComponentsCount(); ++c)
          components.insert(record->GetPriceComponent(c).Caption);
        EXPECT_GT(record->PriceComponentsManager.GetTotal(), 0.0) << record->GetMachineText();
      }
      EXPECT_TRUE(finished) << "every plan finishes the part";
    }
    for (const std::string& offer : offers)
      EXPECT_TRUE(offer == "F101-82" || offer == "F301-82") << offer;
    EXPECT_FALSE(offers.empty());
    EXPECT_EQ(components, std::set<std::string>{"Cost of finishing"});
    // &Coor | Info...: the finishing rows of the breakdown.
    bool shown = false;
    const std::vector<std::string> captions = PricingInfoCaptions(job, shown);
    EXPECT_TRUE(shown);
    for (const char* caption : {"Cost per job", "Cost per part", "Part cost total"})
      EXPECT_NE(std::find(captions.begin(), captions.end(), caption), captions.end())
          << caption << " in " << ::testing::PrintToString(captions);

    // Job | Analyze (F8): the sheen and the contact under "Warnings".
    std::vector<TGridWindow> warnings;
    {
      ModalSteps answers([&](QWidget* shown) {
        if (auto* form = qobject_cast<TAnalyzeAndPriceIncompatibleForm*>(shown))
          warnings.push_back(ReadGridWindow(*form, "Glossy powder coating", LogPicture("finishing_warnings.png")));
        else
          others.push_back(WindowTexts(shown));
        CloseModal(shown);
      });
      MainForm->FindAction("Analyze1")->trigger();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !warnings.empty(); }, 60000)) << ::testing::PrintToString(others);
      EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 10000));
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Title, "Warnings");
    const std::string gloss =
        "You specified a Glossy powder coating. Consider using Textured which is less susceptible to imperfections.";
    bool glossRow = false, contactRow = false;
    for (const std::string& row : warnings[0].Rows) {
      if (row.find(gloss) != std::string::npos) glossRow = true;
      if (row.find("requires an electrical contact") != std::string::npos) contactRow = true;
    }
    EXPECT_TRUE(glossRow) << ::testing::PrintToString(warnings[0].Rows);
    EXPECT_TRUE(contactRow) << "the plate has no hole";
    EXPECT_GT(warnings[0].TextPixels, 100) << "the notice is written in the picture";
  });
}
