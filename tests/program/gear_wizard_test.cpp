// Tools | Create | Gear in the running program on the X screen of the test: the wizard filled as
// a user fills it (in the test's locale, a decimal comma in de_DE), its screenshot, the gear in
// the editor's picture beside the plate already drawn, one Undo taking it all away, the design
// saved and opened again unchanged, Cancel adding nothing, and the lock question coming first on
// a locked design.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/ui/main_form.h"
#include "common/python_output.h"
#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "exchange/dxf_export.h"
#include "foundation/number_text.h"
#include "foundation/registry_manager.h"
#include "foundation/user_data.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "program/support/form_fields.h"
#include "program/support/run_program.h"
#include "wizards/ui/gears_settings_form.h"

using program_test::RunProgram;
using program_test::HoldsText;
using program_test::Type;

namespace {

void GearPlainStart() {
  std::filesystem::current_path(std::filesystem::canonical("/proc/self/exe").parent_path().parent_path());
  CRegistryManager settings(kAppSettingsKey, true);
  settings.WriteBool("ShowMessageAtStartUp", false);
  settings.WriteBool("ReadLastEditedStarting", false);
  std::filesystem::remove(UserDataFile("autosave"));
  CRegistryManager(kApplicationRootKey, true).DeleteKey(kGearWizardKey);
}

// Every window that shows modally: its class, then the step (which answers it).
class GearModalWatch : public QObject {
public:
  explicit GearModalWatch(std::function<void(QWidget*)> step) : step_(std::move(step)) { qApp->installEventFilter(this); }
  ~GearModalWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && window != nullptr && window->isWindow() &&
        window->windowModality() != Qt::NonModal) {
      QPointer<QWidget> shown = window;
      QTimer::singleShot(0, this, [this, shown] {
        if (shown == nullptr || !shown->isVisible()) return;
        Shown.push_back(shown->metaObject()->className());
        step_(shown);
      });
    }
    return false;
  }
  std::vector<std::string> Shown;

private:
  std::function<void(QWidget*)> step_;
};

// The dark pixels of the editor's picture within a few pixels of a drawing point.
int DarkNear(const QImage& picture, double x, double y, int reach) {
  C2DEditor& editor = MainForm->Editor();
  int px = 0, py = 0;
  editor.retcurrentWinXY(x, y, px, py);
  const int cy = picture.height() - 1 - py;
  int dark = 0;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx)
      if (picture.valid(px + dx, cy + dy) && qGray(picture.pixel(px + dx, cy + dy)) < 160) ++dark;
  return dark;
}

struct TItemShape {
  std::string Kind;
  double MinX, MinY, MaxX, MaxY;
};
std::vector<TItemShape> Shapes(CDrawingContainer* view) {
  std::vector<TItemShape> shapes;
  for (int i = 0; i < view->GetGraphObjCount(); ++i) {
    CGraphic* item = view->GetGraphObj(i);
    TItemShape s{typeid(*item).name(), 0, 0, 0, 0};
    item->GetBounds(s.MinX, s.MinY, s.MaxX, s.MaxY);
    shapes.push_back(s);
  }
  return shapes;
}

}  // namespace

TEST(GearWizardInTheProgram, ToolsCreateGearDrawsAGearBesideTheDrawingThatUndoSaveAndLockTreatAsOne) {
  const char* all = std::getenv("LC_ALL");
  if (all == nullptr || std::string(all) != "de_DE.UTF-8") GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  GearPlainStart();
  const std::string folder =
      std::filesystem::temp_directory_path().string() + "/tess-gear-" + std::to_string(::getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  RunProgram([&] {
    C2DEditor& editor = MainForm->Editor();
    CDrawingContainer* top = editor.GetCurrDrawingContainer();
    // Gears are milled: new lines are the mill's, as once Line | Machine chose it.
    Vellworks->SetCurrentMachineType(mtMill);
    // A plate over the origin: the gear must go beside it.
    top->AddRectangle(true, false, T2DPoint{-10, -10}, T2DPoint{100, 60});
    const QString comma = QString::fromStdString(FormatGeneral(2.5));  // "2,5" in de_DE
    bool formShows = false;
    enum { Fill, CancelIt, CloseIt } answer = Fill;
    GearModalWatch watch([&](QWidget* modal) {
      auto* form = qobject_cast<TGearsSettingsForm*>(modal);
      if (form == nullptr && answer == Fill) {
        // A message the gear should not have raised: closed, and the wizard with it, so that the
        // test fails on what it awaited instead of waiting for ever.
        QTimer::singleShot(0, modal, [modal] { modal->close(); });
        QTimer::singleShot(200, qApp, [] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* open = qobject_cast<TGearsSettingsForm*>(w); open != nullptr && open->isVisible()) open->reject();
        });
        return;
      }
      if (form == nullptr || answer == CloseIt) return QTimer::singleShot(0, modal, [modal] { modal->close(); });
      if (answer == CancelIt) return form->CancelBtn->click();
      Type(form->ModuleEdit, comma);
      Type(form->TeethEdit, "40");
      Type(form->BoreEdit, "20mm");  // marked: the program shows inches
      QTest::qWait(100);
      const QImage shot = form->grab().toImage();
      formShows = HoldsText(shot, form, form->ModuleEdit) && HoldsText(shot, form, form->TeethEdit) &&
                  HoldsText(shot, form, form->BoreEdit) && HoldsText(shot, form, form->PressureAngleCB) &&
                  HoldsText(shot, form, form->OKBtn);
      form->OKBtn->click();
    });
    MainForm->FindAction("Gear1")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->GetGroupObjCount() == 2; }, 20000)) << "no gear drawn";
    EXPECT_EQ(watch.Shown, std::vector<std::string>{"TGearsSettingsForm"});
    EXPECT_TRUE(formShows) << "the wizard's screenshot shows its values and buttons";
    CGroup* gear = top->GetGroupObj(1);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    gear->GetBounds(minX, minY, maxX, maxY);
    EXPECT_NEAR(minX, 105.0, 1e-6) << "5 beyond the plate";
    EXPECT_NEAR(maxX - minX, 105.0, 1e-6) << "tip diameter 2.5 x 42";
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    EXPECT_NEAR(cy, 0.0, 1e-6);
    EXPECT_EQ(editor.GetSelectionGroup()->GetItemsCount(), gear->GetItemsCount() + 1) << "the outline and the bore selected";
    CCircle* bore = dynamic_cast<CCircle*>(top->GetGraphObj(top->GetGraphObjCount() - 1));
    ASSERT_NE(bore, nullptr);
    EXPECT_NEAR(bore->PositionX, cx, 1e-6);
    EXPECT_EQ(bore->Radius, 10.0);

    // The editor's picture: the first tooth's tip on the right, the bore, nothing at the centre.
    editor.ClearSelection();
    editor.ZoomToFitScreen();
    QImage picture;
    const bool tipDrawn = QTest::qWaitFor(
        [&] {
          picture = MainForm->EditorPanel()->grabFramebuffer();
          return DarkNear(picture, cx + 52.5, 0, 2) > 0;
        },
        20000);
    if (const char* logs = std::getenv("TEST_LOG_DIR")) {
      std::filesystem::create_directories(logs);
      picture.save(QString::fromStdString(std::string(logs) + "/gear.png"));
    }
    ASSERT_TRUE(tipDrawn) << "the gear's first tip is not drawn";
    EXPECT_GT(DarkNear(picture, cx + 10, 0, 2), 0) << "the bore";
    EXPECT_GT(DarkNear(picture, cx - 52.5, 0, 2), 0) << "the tip across";
    EXPECT_LT(DarkNear(picture, cx, 0, 3), 4) << "the centre is open (a grid dot at most)";
    EXPECT_GT(DarkNear(picture, 100, 25, 2), 0) << "the plate stays where it was";

    // Saved and opened again: the same lines in the same places.
    const std::vector<TItemShape> drawn = Shapes(top);
    const std::string path = folder + "/gear.zov";
    MainForm->SetDesignFileName(path);
    ASSERT_TRUE(MainForm->SaveDesign());
    ASSERT_TRUE(MainForm->OpenDesignFile(path));
    top = editor.GetCurrDrawingContainer();
    const std::vector<TItemShape> read = Shapes(top);
    ASSERT_EQ(read.size(), drawn.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].Kind, drawn[i].Kind) << i;
      EXPECT_NEAR(read[i].MinX, drawn[i].MinX, 1e-9) << i;
      EXPECT_NEAR(read[i].MaxY, drawn[i].MaxY, 1e-9) << i;
    }
    EXPECT_EQ(top->GetGroupObjCount(), 2);

    // Exported as DXF R12 (in millimetres), ezdxf reads the gear back as one closed outline
    // beside the plate, with its bore.
    const std::string dxf = folder + "/gear.dxf";
    {
      CExportToDXFManager writer(dxf);
      writer.SetInches(false);
      ASSERT_TRUE(writer.ExportContainer(*top, false)) << writer.ErrorText();
    }
    const std::string check = folder + "/gear_check.py";
    {
      std::ofstream script(check);
      script << R"(import sys
import ezdxf
from shapely.geometry import LineString, Point
from shapely.ops import polygonize, unary_union
doc = ezdxf.readfile(sys.argv[1])
pieces, circles = [], []
for e in doc.modelspace():
    kind = e.dxftype()
    if kind == 'LINE':
        pieces.append([tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2]])
    elif kind == 'ARC':
        pieces.append([tuple(p)[:2] for p in e.flattening(0.0005)])
    elif kind == 'CIRCLE':
        circles.append((e.dxf.center[0], e.dxf.center[1], e.dxf.radius))
# Ends written within 0.001 mm of each other are one point of the outline.
ends = []
def snapped(p):
    for q in ends:
        if abs(p[0] - q[0]) <= 0.001 and abs(p[1] - q[1]) <= 0.001:
            return q
    ends.append(p)
    return p
lines = [LineString([snapped(piece[0])] + piece[1:-1] + [snapped(piece[-1])]) for piece in pieces]
everything = unary_union(lines)
outlines = [p for p in polygonize(everything) if p.bounds[0] > 100]
print('version', doc.dxfversion)
print('gear outlines', len(outlines))
for o in outlines:
    print('gear valid', o.is_valid, 'width %.2f height %.2f' % (o.bounds[2] - o.bounds[0], o.bounds[3] - o.bounds[1]))
for x, y, r in circles:
    inside = any(o.contains(Point(x, y)) for o in outlines)
    print('bore r %.4f inside %s' % (r, inside))
)";
    }
    std::string ezdxfSays;
    ASSERT_EQ(RunPythonForOutput(check, dxf, ezdxfSays), 0) << ezdxfSays;
    EXPECT_NE(ezdxfSays.find("version AC1009"), std::string::npos) << ezdxfSays;
    EXPECT_NE(ezdxfSays.find("gear outlines 1\n"), std::string::npos) << ezdxfSays;
    EXPECT_NE(ezdxfSays.find("gear valid True width 105.00"), std::string::npos) << ezdxfSays;
    EXPECT_NE(ezdxfSays.find("bore r 10.0000 inside True"), std::string::npos) << ezdxfSays;

    // Another gear, taken away again by one Undo.
    const int lines = top->GetGraphObjCount();
    MainForm->FindAction("Gear1")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->GetGroupObjCount() == 3; }, 20000));
    MainForm->FindAction("UndoMI")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return top->GetGraphObjCount() == lines; }, 5000)) << "one Undo takes the whole gear";
    EXPECT_EQ(top->GetGroupObjCount(), 2);

    // Cancel adds nothing.
    answer = CancelIt;
    const std::size_t shown = watch.Shown.size();
    MainForm->FindAction("Gear1")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.Shown.size() > shown; }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(top->GetGraphObjCount(), lines);

    // On a locked design the lock question comes first; refused, no wizard.
    answer = CloseIt;
    editor.SetReadOnly(true);
    const std::size_t asked = watch.Shown.size();
    MainForm->FindAction("Gear1")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.Shown.size() > asked; }, 10000));
    QTest::qWait(300);
    EXPECT_NE(watch.Shown[asked], "TGearsSettingsForm") << "the lock question first";
    EXPECT_EQ(watch.Shown.size(), asked + 1) << "no wizard after the question was refused";
    EXPECT_TRUE(editor.GetReadOnly());
    EXPECT_EQ(top->GetGraphObjCount(), lines);
    editor.SetReadOnly(false);
    MainForm->Works()->SetModified(false);
  });
  std::filesystem::remove_all(folder);
}
