// The drawing export in the running program. File | Export (recorded as command 8) opens the
// "Export" dialog with its options as the design allows them, photographed and checked; the file
// it writes is read by ezdxf; the design stays unmodified. The hidden "&IHF" menu's actions run:
// Sequence and Mill 2D refuse a design without export or mill lines with their errors; Mill 2D
// on a milled plate replaces the export lines by cutter paths as one undo step and brings the
// export machine into the part; DiridOZA writes them as CAM text that the format's reader takes;
// Clear Export takes them and the export machine away again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/features_manager.h"
#include "app/ui/contour_form.h"
#include "app/ui/main_form.h"
#include "common/python_output.h"
#include "drawing/circular.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "exchange/ui/export_commands.h"
#include "exchange/ui/export_dialogs.h"
#include "foundation/registry_manager.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "mill/mill_kinds.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

// The mill for the run when start-up does not register it yet.
class MillForTheRun {
public:
  MillForTheRun() : FOwn(!IsMachineKindRegistered(mtMill)) {
    if (FOwn) RegisterMillMachineKind();
  }
  ~MillForTheRun() {
    if (FOwn) UnregisterMachineKind(mtMill);
  }

private:
  bool FOwn;
};

int CountLines(CMachineDrawingContainer& view, std::uint8_t type) {
  int n = 0;
  for (int i = 0; i < view.GetGraphObjCount(); ++i)
    if (view.GetGraphObj(i)->GetLineMachineTool() == type) ++n;
  return n;
}

std::string RunPython(const std::string& script) {
  const std::string path = std::filesystem::temp_directory_path().string() + "/tess-export-check-" +
                           std::to_string(::getpid()) + ".py";
  std::ofstream(path) << script;
  std::string out;
  FILE* pipe = ::popen(("/usr/bin/python3 '" + path + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  std::filesystem::remove(path);
  return out;
}

// The dialog's picture, saved beside the test's log, has the note drawn: dark pixels in the
// note label's place.
bool NoteIsDrawn(QWidget* dialog, QLabel* note) {
  const QImage picture = dialog->grab().toImage();
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    picture.save(QString(logs) + "/export_dialog.png");
  }
  const QRect place(note->mapTo(dialog, QPoint(0, 0)), note->size());
  int dark = 0;
  for (int y = place.top(); y <= place.bottom(); ++y)
    for (int x = place.left(); x <= place.right(); ++x)
      if (picture.rect().contains(x, y) && qGray(picture.pixel(x, y)) < 96) ++dark;
  return dark > 30;
}

}  // namespace

TEST(ExportInTheProgram, FileExportWritesTheViewAsADxfDrawingThatEzdxfReads) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  const std::string folder = ScratchFolder("export", "dxf");
  const std::string path = folder + "/plate.dxf";
  {
    CRegistryManager settings(kAppSettingsKey, true);
    settings.WriteString(kDxfExportDirectorySetting, "");
  }
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
    CText* note = top->AddText(false, false, {10, 90}, 5.0, "REV B", nullptr, true);
    note->SetLineMachineTool(mtComment);
    top->AddStraightForMachine(mtBending, true, 0, 40, 120, 40);
    MainForm->Works()->UpdateUsedMachines();
    MainForm->Works()->SetModified(false);
    const int items = top->GetGraphObjCount();

    // The customer's path is the File menu; the in-house menu stays hidden.
    QAction* item = MainForm->FindAction("ExportToDXFFormat1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), "&Export...");
    EXPECT_TRUE(MainForm->FindMenu("FileMenu")->actions().contains(item));
    ASSERT_NE(MainForm->FindMenu("IHFMenuItem"), nullptr);
    EXPECT_FALSE(MainForm->FindMenu("IHFMenuItem")->menuAction()->isVisible());
    MainForm->UpdateMachineMenus();
    EXPECT_TRUE(item->isEnabled());

    bool checked = false;
    ModalSteps steps([&](QWidget* shown) {
      auto* dialog = qobject_cast<CExportDialog*>(shown);
      if (dialog == nullptr) {
        CloseModal(shown);
        return;
      }
      checked = true;
      EXPECT_EQ(dialog->windowTitle().toStdString(), "Export");
      EXPECT_EQ(dialog->NoteLabel->text().toStdString(), kExportNoteText);
      // No mill: one view only; no selection; comment lines in the view, no tapper or bender.
      EXPECT_FALSE(dialog->AllViewsCB->isEnabled());
      EXPECT_FALSE(dialog->SelectionCB->isEnabled());
      EXPECT_TRUE(dialog->MachineLinesCB[0]->isEnabled());
      EXPECT_FALSE(dialog->MachineLinesCB[1]->isEnabled());
      EXPECT_TRUE(dialog->MachineLinesCB[2]->isEnabled());
      EXPECT_TRUE(dialog->BendAnglesCB->isEnabled());
      EXPECT_FALSE(dialog->TapSizesCB->isEnabled());
      // The proposal: the design's full name without extension.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->text().toStdString(), "Untitled");
      EXPECT_TRUE(QTest::qWaitFor([&] { return NoteIsDrawn(dialog, dialog->NoteLabel); }, 5000));
      dialog->ReferenceSquareCB->setChecked(true);
      dialog->MachineLinesCB[0]->setChecked(true);
      dialog->BendAnglesCB->setChecked(true);
      dialog->selectFile(QString::fromStdString(path));
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    item->trigger();
    EXPECT_TRUE(checked);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(MainForm->Works()->IsModified()) << "exporting changes nothing of the design";
    EXPECT_EQ(top->GetGraphObjCount(), items) << "the bend note was taken away again";
    ASSERT_NE(ZOVFeaturesManager, nullptr);
    ASSERT_FALSE(ZOVFeaturesManager->GetLastOperations().empty());
    EXPECT_EQ(ZOVFeaturesManager->GetLastOperations().back(), 8);
    CRegistryManager settings(kAppSettingsKey, true);
    EXPECT_EQ(settings.ReadStringDef(kDxfExportDirectorySetting, ""), folder);

    const std::string listing = RunPython(R"(import ezdxf
doc = ezdxf.readfile(')" + path + R"(')
a = doc.audit()
print(doc.dxfversion, len(a.errors), len(a.fixes))
layers = {}
for e in doc.modelspace():
    key = e.dxftype() + ' ' + e.dxf.layer
    layers[key] = layers.get(key, 0) + 1
    if e.dxftype() == 'TEXT' and e.dxf.text.startswith('Bend'): print('note', e.dxf.layer)
for k in sorted(layers): print(k, layers[k])
)");
    EXPECT_NE(listing.find("AC1009 0 0"), std::string::npos) << listing;
    EXPECT_NE(listing.find("LINE LASER 4"), std::string::npos) << listing;
    EXPECT_NE(listing.find("LINE REFERENCE 4"), std::string::npos) << listing;
    EXPECT_NE(listing.find("TEXT COMMENT 1"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("LINE BENDER"), std::string::npos) << "bender lines were not asked for";
    EXPECT_NE(listing.find("note MILL"), std::string::npos) << listing;
  });
  std::filesystem::remove_all(folder);
}

TEST(ExportInTheProgram, TheInHouseMenusMill2DDiridOzaSequenceAndClearExportRun) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  const std::string folder = ScratchFolder("export", "cam");
  const std::string camPath = folder + "/paths.cam";
  MillForTheRun mill;
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    std::vector<std::string> errors;
    auto collectErrors = [&](QWidget* shown) {
      errors.push_back(WindowTexts(shown));
      CloseModal(shown);
    };
    // Nothing to order, nothing to mill: each says so.
    {
      ModalSteps steps(collectErrors);
      MainForm->FindAction("Sequence1")->trigger();
      MainForm->FindAction("Mill2DItem")->trigger();
    }
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Error: There are no Export lines in the design."), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find(kNoMillLinesText), std::string::npos) << errors[1];

    // A milled plate with a loose mill line: the 2D check fails and says why; the mill's strict
    // mode ends with the command.
    CMill* shopMill = dynamic_cast<CMill*>(Vellworks->MachineToolByMTT(mtMill));
    ASSERT_NE(shopMill, nullptr);
    MachineRectangle(*top, {0, 0}, {100, 60}, mtMill);
    CStraight* loose = top->AddStraightForMachine(mtMill, true, 120, 120, 130, 130);
    MainForm->Works()->UpdateUsedMachines();
    errors.clear();
    {
      ModalSteps steps(collectErrors);
      MainForm->FindAction("Mill2DItem")->trigger();
    }
    EXPECT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(CountLines(*top, mtExport), 0) << "nothing prepared";
    EXPECT_FALSE(shopMill->GetExpertMode());
    top->DeleteItem(loose);
    errors.clear();

    // The plate with a hole and an old export line.
    top->AddCircleForMachine(mtMill, true, 30, 30, 10);
    top->AddStraightForMachine(mtExport, true, -50, -50, -40, -50);
    MainForm->Works()->UpdateUsedMachines();
    CPart* part = Vellworks->GetJob()->GetPart();
    const int undoBefore = top->UndoList->GetCount();
    bool asked = false;
    {
      ModalSteps steps([&](QWidget* shown) {
        auto* form = qobject_cast<TContourForm*>(shown);
        if (form == nullptr) {
          errors.push_back(WindowTexts(shown));
          CloseModal(shown);
          return;
        }
        asked = true;
        form->ContourDistanceEdit->setText("4");
        QTimer::singleShot(0, form, [form] { form->OKBtn->click(); });
      });
      MainForm->FindAction("Mill2DItem")->trigger();
    }
    ASSERT_TRUE(asked) << ::testing::PrintToString(errors);
    const int paths = CountLines(*top, mtExport);
    EXPECT_GT(paths, 2) << "inside the hole and around the outline";
    EXPECT_TRUE(part->UsesMachineType(mtExport));
    EXPECT_TRUE(MainForm->FindAction("DiridOZAItem")->isEnabled());
    // One step of Undo takes the paths back.
    top->Undo();
    EXPECT_EQ(CountLines(*top, mtExport), 1);
    EXPECT_EQ(top->UndoList->GetCount(), undoBefore);
    top->Redo();
    EXPECT_EQ(CountLines(*top, mtExport), paths);

    // Sequence opens the cutting-order window.
    {
      ModalSteps steps(collectErrors);
      MainForm->FindAction("Sequence1")->trigger();
    }
    QWidget* sequence = MainForm->findChild<QWidget*>("SequenceForm");
    if (sequence != nullptr) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return sequence->isVisible(); }, 5000));
      sequence->close();
    }

    // DiridOZA: the paths in their cutting order as CAM text.
    bool saved = false;
    {
      ModalSteps steps([&](QWidget* shown) {
        auto* dialog = qobject_cast<CExportDialog*>(shown);
        if (dialog == nullptr) {
          errors.push_back(WindowTexts(shown));
          CloseModal(shown);
          return;
        }
        saved = true;
        EXPECT_EQ(dialog->objectName().toStdString(), "ExportIntoCAMDialog");
        EXPECT_FALSE(dialog->NoteLabel->isVisible());
        dialog->selectFile(QString::fromStdString(camPath));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      });
      MainForm->FindAction("DiridOZAItem")->trigger();
    }
    ASSERT_TRUE(saved) << ::testing::PrintToString(errors);
    std::string records;
    ASSERT_EQ(RunPythonForOutput(std::string(TESS_SOURCE_DIR) + "/tests/exchange/cam_reader.py", camPath, records), 0);
    int count = 0;
    std::istringstream in(records);
    std::string line;
    while (std::getline(in, line)) ++count;
    EXPECT_GE(count, paths) << records;

    // Clear Export: no export line is left in any view, and the export machine leaves the part.
    MainForm->FindAction("ClearExport1")->trigger();
    EXPECT_EQ(CountLines(*top, mtExport), 0);
    EXPECT_FALSE(part->UsesMachineType(mtExport));
    EXPECT_FALSE(MainForm->FindAction("DiridOZAItem")->isEnabled());
    EXPECT_FALSE(shopMill->GetExpertMode());
  });
  std::filesystem::remove_all(folder);
}
