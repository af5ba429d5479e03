// The program started the way main starts it, in the locale its environment names: every number
// the user sees and types follows that one locale (Qt's, the C library's and C++'s alike), while
// what goes into files keeps ".". CTest runs this program under LC_ALL=de_DE.UTF-8 and under a
// locale the system lacks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <string>
#include <vector>

#include "drawing/machine_drawing_container.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/number_text.h"
#include "foundation/registry.h"
#include "foundation/typed_values.h"
#include "foundation/unit_text.h"
#include "foundation/ui/data_table_grid.h"
#include "program_start.h"
#include "regions/updated_region.h"

namespace {

std::string EnvironmentLocale() {
  const char* all = std::getenv("LC_ALL");
  return all != nullptr ? all : "";
}

// Starts the program with the checks as its first work, then ends it.
void RunProgramWith(const std::function<void()>& checks) {
  char name[] = "tessaline";
  char* argv[] = {name, nullptr};
  bool ran = false;
  const int code = RunTessaline(1, argv, [&] {
    checks();
    ran = true;
    QApplication::quit();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ran);
}

char CppDecimalPoint() { return std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(); }

std::string PrintedByC(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A price-file table of four costs shown in a data-table grid that sorts by a header click.
struct CostGrid {
  CostGrid() {
    store.SetText("[M]\nStructure=MCount;Names;Cost\n1=1;a;2.5\n2=2;b;10\n3=3;c;1.5\n4=4;d;1.25\n");
    table.AddField("Cost", dtftFloat, "Cost", "Cost index", true);
    table.Open();
    grid.DTColumns->Add("Names", "Name", "", dtftString, 0);
    grid.DTColumns->Add("Cost", "Cost", "", dtftFloat, 0);
    grid.DataTable = &table;
    grid.SortByClick = true;
    grid.ApplyDTColumns();
    grid.resize(400, 300);
    grid.show();
    grid.FillWithDataTableValues(true);
  }
  ~CostGrid() { store.DiscardChanges(); }
  std::vector<AnsiString> Costs() const {
    std::vector<AnsiString> out;
    for (int r = 1; r < grid.GetRowCount(); ++r) out.push_back(grid.GetCell(1, r));
    return out;
  }
  void ClickCostHeader() {
    QHeaderView* header = grid.Header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
  }
  // Writes a text as a closing in-place editor does.
  void Type(int col, int row, const char* text) {
    grid.Model()->setData(grid.Model()->index(grid.Model()->ViewRowOf(row), col), QString(text), Qt::EditRole);
  }
  AnsiString StoredCost(int record) {
    table.GotoRecord(record);
    return table.GetField("Cost");
  }

  TCryptIniFile store{"/nonexistent/tessaline-test/zov.dat", false};
  TDataTable table{&store, "M"};
  TDataTableGrid grid;
};

}  // namespace

TEST(ProgramStart, NumbersFollowTheEnvironmentsLocaleAndFilesKeepThePoint) {
  if (EnvironmentLocale() != "de_DE.UTF-8") GTEST_SKIP() << "run by CTest under LC_ALL=de_DE.UTF-8";
  RunProgramWith([] {
    // One locale: the C library, C++ and Qt agree.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(PrintedByC(2.5), "2,50");
    EXPECT_EQ(CppDecimalPoint(), ',');
    EXPECT_EQ(QLocale().decimalPoint(), ",");

    // Shown with ",": lengths and plain numbers.
    EXPECT_EQ(FormatLengthInUnit(2.5, 0, true, 1), "2,5 mm");
    EXPECT_EQ(FormatGeneral(1.25), "1,25");
    // Typed with ",": 2,5 is two and a half millimetres, never 25.
    double mm = 0.0;
    ASSERT_TRUE(ParseLengthText("2,5", mm, 0));
    EXPECT_DOUBLE_EQ(mm, 2.5);

    // A grid shows reals with "," and sorts them by their value.
    CostGrid costs;
    EXPECT_EQ(costs.Costs(), (std::vector<AnsiString>{"2,5", "10", "1,5", "1,25"}));
    costs.ClickCostHeader();
    EXPECT_EQ(costs.Costs(), (std::vector<AnsiString>{"1,25", "1,5", "2,5", "10"}));
    // A typed "3,75" is 3.75; the price file keeps it with ".".
    costs.Type(1, 1, "3,75");
    EXPECT_EQ(costs.grid.GetCell(1, 1), "3,75");
    EXPECT_EQ(costs.StoredCost(0), "3.75");

    // Files use "." whatever the locale.
    EXPECT_EQ(PriceFileFloatToStr(2.5), "2.5");
    RegistryTree settings;
    settings["K"]["x"] = TRegValue::FromReal(12.7);
    EXPECT_NE(FormatRegistryText(settings).find("real:12.7\n"), std::string::npos);
  });
}

TEST(ProgramStart, ALocaleTheSystemLacksLeavesTheWholeProgramInC) {
  if (EnvironmentLocale() != "xx_XX.UTF-8") GTEST_SKIP() << "run by CTest under LC_ALL=xx_XX.UTF-8";
  RunProgramWith([] {
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_EQ(CppDecimalPoint(), '.');
    EXPECT_EQ(QLocale().decimalPoint(), ".");
    EXPECT_EQ(FormatLengthInUnit(2.5, 0, true, 1), "2.5 mm");
    double mm = 0.0;
    ASSERT_TRUE(ParseLengthText("2.5", mm, 0));
    EXPECT_DOUBLE_EQ(mm, 2.5);
  });
}

// The hooks the region analysis fills are in place while the program runs, and gone after.
TEST(ProgramStart, RegionAnalysisHooksAreInstalledForTheRun) {
  if (EnvironmentLocale() != "de_DE.UTF-8") GTEST_SKIP() << "one start is enough: the de_DE.UTF-8 run checks it";
  RunProgramWith([] { EXPECT_EQ(GetUpdatedRegionBuilder(), &BuildUpdatedRegionOutline); });
  EXPECT_EQ(GetUpdatedRegionBuilder(), nullptr);
}
