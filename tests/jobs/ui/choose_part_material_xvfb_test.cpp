// The material chooser on small material tables: materials the part's process cannot use and
// thicknesses its machine refuses are grey (seen in a picture of the dialog), suitable
// thicknesses bold; the four checks before OK in their order; what OK, Cancel and a hidden
// tolerance return; rows that keep their own material and thickness through sorting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <vector>

#include "foundation/material_tables.h"
#include "foundation/registry_manager.h"
#include "jobs/support/works_fixture.h"
#include "jobs/material_choice.h"
#include "jobs/ui/choose_part_material_form.h"
#include "machines/material_records.h"
#include "machines/support/material_tables.h"
#include "machines/machine_types.h"

using namespace works_test;

namespace {

// A laser that takes stock up to 6.35 mm thick.
class ThinLaser : public TestRun {
public:
  using TestRun::TestRun;
  bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool) override { return material->Thickness <= 6.35; }
};

class MaterialChooser : public WorksTest {
protected:
  MaterialChooser() {
    UnregisterMachineKind(mtLaserCutter);
    RegisterMachineKind(mtLaserCutter, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      auto laser = NewMachine<ThinLaser>(owner, mti, mtLaserCutter);
      laser->Sheet = true;
      laser->FAppropriateColumn = "LaserCutAppropriate";
      return laser;
    });
    // Two aluminium records of one name, an acrylic the laser may not cut (flag 17 clear).
    store.SetText(MaterialGroupsSection() + "[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n" +
                  RawRow(1, 1, "Aluminium", {{17, "1"}}) + "\n" + RawRow(2, 3, "Acrylic", {{17, "0"}}) + "\n" +
                  RawRow(3, 5, "Aluminium", {{17, "1"}}) + "\n" +
                  "[SHAPED_MATERIALS_TABLE]\n"
                  "Structure=SHAPED_MATERIALS_TABLECount;Names;RawMaterialCode;Height;Price\n"
                  "1=10;Plate;1;3;4\n2=11;Plate;1;6.35;4\n3=12;Plate;1;10;4\n"
                  "[MATERIAL_TOLERANCES]\n"
                  "Structure=MATERIAL_TOLERANCESCount;Names;Tolerance;CostDiscount\n"
                  "1=1;Standard;0;0\n2=2;Commercial;5;2.5\n3=3;Loose;10;4\n");
    CreateMaterialTables(store);
    UseMachines({mtLaserCutter});
    CRegistryManager(kDlgPositionsKey, true).DeleteKey("ChoosePartMaterialForm");
  }
  ~MaterialChooser() override {
    DestroyWorks();
    FreeMaterialTables();
    store.DiscardChanges();
  }
  // Runs the dialog; the steps run inside it and end it (a failed step cancels it).
  bool Execute(TChoosePartMaterialForm& form, std::function<void()> steps) {
    QTimer::singleShot(0, qApp, [&form, steps = std::move(steps)] {
      steps();
      if (form.isVisible()) form.reject();
    });
    return form.Execute(code, thickness, grain, tolerance);
  }
  static int RowOfThickness(TChoosePartMaterialForm& form, double t) {
    for (int r = 1; r < form.ShapedMaterialsSG->rowCount(); ++r)
      if (form.GetThicknessOfRow(r) == t) return r;
    return -1;
  }
  int RowOf(QTableWidget* grid, const QString& text, int skip = 0) {
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->item(r, 0) != nullptr && grid->item(r, 0)->text() == text && skip-- == 0) return r;
    return -1;
  }

  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  std::int32_t code = 1;
  double thickness = 6.35;
  std::uint8_t grain = 0;
  double tolerance = 5;
};

// The mean grey of the text in a cell's rectangle of a picture of the grid.
int DarkestInCell(const QImage& shot, QTableWidget* grid, int row) {
  const QRect cell = grid->visualItemRect(grid->item(row, 0));
  const QPoint origin = grid->viewport()->mapTo(grid->window(), QPoint(0, 0));
  int darkest = 255;
  for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
    for (int x = cell.left() + 2; x < cell.left() + 60; ++x) {
      const QPoint p = origin + QPoint(x, y);
      if (shot.valid(p)) darkest = std::min(darkest, qGray(shot.pixel(p)));
    }
  return darkest;
}

TEST_F(MaterialChooser, GreyMaterialsAndSizesBoldSizesAndWhatOkReturns) {
  TChoosePartMaterialForm form(nullptr, Job());
  QImage shot;
  int acrylic = -1, aluminium = -1, thick = -1, thin = -1;
  const bool ok = Execute(form, [&] {
    QTableWidget* raws = form.RawMaterialsSG;
    QTableWidget* sizes = form.ShapedMaterialsSG;
    acrylic = RowOf(raws, "Acrylic");
    aluminium = raws->currentRow();
    thin = RowOfThickness(form, 3);
    thick = RowOfThickness(form, 10);
    ASSERT_GE(acrylic, 0);
    ASSERT_GE(thick, 0);
    EXPECT_EQ(form.GetSelectedMaterialCode(), 1);
    EXPECT_EQ(form.GetThicknessOfRow(sizes->currentRow()), 6.35);
    EXPECT_TRUE(form.ToleranceCombo->isVisible());
    EXPECT_EQ(form.ToleranceCombo->currentIndex(), 1);  // 5 %
    EXPECT_TRUE(sizes->item(thin, 0)->font().bold());
    EXPECT_FALSE(sizes->item(thick, 0)->font().bold());
    form.ToleranceCombo->setCurrentIndex(2);
    form.VerticallyRB->setChecked(true);
    raws->clearSelection();
    sizes->clearSelection();
    shot = form.grab().toImage();
    form.OKBtn->click();
  });
  ASSERT_TRUE(ok);
  // The picture: the material the laser refuses and the empty row in grey, the others black;
  // the refused 10 mm grey beside the black sizes.
  QTableWidget* raws = form.RawMaterialsSG;
  QTableWidget* sizes = form.ShapedMaterialsSG;
  EXPECT_LT(DarkestInCell(shot, raws, aluminium), 60);
  EXPECT_GT(DarkestInCell(shot, raws, acrylic), 90);
  EXPECT_LT(DarkestInCell(shot, sizes, thin), 60);
  EXPECT_GT(DarkestInCell(shot, sizes, thick), 90);
  EXPECT_EQ(code, 1);
  EXPECT_DOUBLE_EQ(thickness, 6.35);
  EXPECT_EQ(grain, 1);
  EXPECT_DOUBLE_EQ(tolerance, 10.0);
}

// The rows of dark pixels in a cell of a picture of the grid: from the first to the last.
int InkHeightInCell(const QImage& shot, QTableWidget* grid, int row, int column) {
  const QRect cell = grid->visualItemRect(grid->item(row, column));
  const QPoint origin = grid->viewport()->mapTo(grid->window(), QPoint(0, 0));
  int top = -1, bottom = -1;
  for (int y = cell.top() + 1; y < cell.bottom(); ++y)
    for (int x = cell.left() + 1; x < cell.right(); ++x) {
      const QPoint p = origin + QPoint(x, y);
      if (shot.valid(p) && qGray(shot.pixel(p)) < 128) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  return top < 0 ? 0 : bottom - top + 1;
}

TEST_F(MaterialChooser, ACostWiderThanItsColumnStaysOnOneLine) {
  // "5.400000" in the 64 pixels of the Cost column: never "5." over "400000".
  TChoosePartMaterialForm form(nullptr, Job());
  QImage shot;
  int row = -1;
  Execute(form, [&] {
    QTableWidget* raws = form.RawMaterialsSG;
    row = RowOf(raws, "Aluminium", 1);  // in black, not the current row
    ASSERT_GE(row, 0);
    raws->item(row, 2)->setText(QLocale().toString(5.4, 'f', 6));
    raws->clearSelection();
    shot = form.grab().toImage();
    form.reject();
  });
  ASSERT_GE(row, 0);
  EXPECT_GT(InkHeightInCell(shot, form.RawMaterialsSG, row, 2), 0);
  EXPECT_LE(InkHeightInCell(shot, form.RawMaterialsSG, row, 2), form.RawMaterialsSG->fontMetrics().height());
}

// The grid offers only the properties the price file gives for some material, each under a
// header read whole: a column blank or n/a for every row is hidden, a shown one as wide as its
// header.
TEST_F(MaterialChooser, EmptyPropertiesAreHiddenAndHeadersReadWhole) {
  TChoosePartMaterialForm form(nullptr, Job());
  std::vector<int> hidden, cut;
  int shown = 0;
  Execute(form, [&] {
    QTableWidget* raws = form.RawMaterialsSG;
    for (int c = 0; c < raws->columnCount(); ++c) {
      bool any = false;
      for (int r = 1; r < raws->rowCount(); ++r)
        any = any || (!raws->item(r, c)->text().isEmpty() && raws->item(r, c)->text() != kUnknownPropertyText);
      if (raws->isColumnHidden(c)) {
        hidden.push_back(c);
        EXPECT_FALSE(any) << "column " << c << " holds values";
        continue;
      }
      ++shown;
      if (c > 0) {
        EXPECT_TRUE(any) << kMaterialColumns[c].Header << " is shown empty";
      }
      if (raws->columnWidth(c) < raws->horizontalHeader()->sectionSizeHint(c)) cut.push_back(c);
    }
    form.reject();
  });
  EXPECT_FALSE(hidden.empty()) << "the small table leaves properties empty";
  EXPECT_GT(shown, 1);
  EXPECT_EQ(cut, std::vector<int>{}) << "headers cut";
}

TEST_F(MaterialChooser, TheFourChecksBeforeOkInTheirOrder) {
  TChoosePartMaterialForm form(nullptr, Job());
  const bool ok = Execute(form, [&] {
    QTableWidget* raws = form.RawMaterialsSG;
    QTableWidget* sizes = form.ShapedMaterialsSG;
    const struct {
      const char* Material;  // nullptr: the empty row
      double Size;           // 0: the empty row
      const char* Warning;
    } cases[] = {
        {nullptr, 0, "Please select a material type in the left grid."},
        {"Acrylic", 0, "Please select a material compatible with your design in the grid."},
        {"Aluminium", 0, "Please select raw material size in the right grid."},
        {"Aluminium", 10, "The chosen raw material size is not appropriate."},
    };
    for (const auto& c : cases) {
      raws->setCurrentCell(c.Material != nullptr ? RowOf(raws, c.Material) : RowOf(raws, ""), 0);
      sizes->setCurrentCell(c.Size != 0 ? RowOfThickness(form, c.Size) : RowOf(sizes, ""), 0);
      Dialogs.Messages.clear();
      form.OKBtn->click();
      ASSERT_EQ(Dialogs.Messages.size(), 1u) << c.Warning;
      EXPECT_EQ(Dialogs.Messages[0].second, c.Warning);
      EXPECT_TRUE(form.isVisible());
    }
    form.reject();
  });
  // Cancel leaves the four values as they were.
  EXPECT_FALSE(ok);
  EXPECT_EQ(code, 1);
  EXPECT_DOUBLE_EQ(thickness, 6.35);
  EXPECT_EQ(grain, 0);
  EXPECT_DOUBLE_EQ(tolerance, 5.0);
}

TEST_F(MaterialChooser, RowsKeepTheirOwnMaterialAndThicknessWhenSorted) {
  TChoosePartMaterialForm form(nullptr, Job());
  Execute(form, [&] {
    QTableWidget* raws = form.RawMaterialsSG;
    QTableWidget* sizes = form.ShapedMaterialsSG;
    // Two materials of one name are two rows of their own.
    const int first = RowOf(raws, "Aluminium"), second = RowOf(raws, "Aluminium", 1);
    ASSERT_GE(second, 0);
    EXPECT_NE(form.GetRawMaterialOfRow(first)->Code, form.GetRawMaterialOfRow(second)->Code);
    sizes->sortItems(0, Qt::DescendingOrder);
    for (int r = 0; r < sizes->rowCount(); ++r) {
      const QString text = sizes->item(r, 0)->text();
      EXPECT_NEAR(form.GetThicknessOfRow(r), text.isEmpty() ? 0.0 : QLocale().toDouble(text), 1e-3) << r;
    }
    form.reject();
  });
}

TEST_F(MaterialChooser, AHiddenToleranceReturnsNone) {
  Machine(mtLaserCutter).FCheckStandardThickness = false;
  TChoosePartMaterialForm form(nullptr, Job());
  ASSERT_TRUE(Execute(form, [&] {
    EXPECT_FALSE(form.ToleranceCombo->isVisible());
    form.OKBtn->click();
  }));
  EXPECT_DOUBLE_EQ(tolerance, 0.0);
}

TEST(MaterialTolerances, TheItemPreselected) {
  const struct {
    std::vector<double> Tolerances;
    double Tolerance;
    int Index;
  } cases[] = {
      {{0, 5, 10}, 10, 2},
      {{0, 5, 5}, 5, 2},   // the last equal record
      {{0, 5, 10}, 7, 1},  // none equal: the second item
      {{5}, 7, 0},         // a list of one takes its only item
      {{}, 7, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CPartMaterialChoice::PreselectTolerance(c.Tolerances, c.Tolerance), c.Index) << c.Tolerance;
}

}  // namespace
