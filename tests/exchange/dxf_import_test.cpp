// The import as File | Import runs it: the units asked (preselected from $INSUNITS, else the
// display unit; the gap and the texts remembered), a cancelled or refused import that changes
// nothing, the drawing made whole in a view (groups kept), and the report.
#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <memory>
#include <string>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "exchange/dxf_import.h"
#include "foundation/registry_manager.h"
#include "foundation/units.h"
#include "support/dxf_fixtures.h"

using dxf_test::Entities;
using dxf_test::Header;
using dxf_test::Lines;

namespace {

// Answers the units question as told and keeps what it was shown.
class TRecordingQuestion : public IDxfUnitsQuestion {
public:
  bool Ask(const TDxfFileUnits& units, TDxfImportChoice& choice) override {
    ++Asked;
    Units = units;
    Shown = choice;
    if (Answer) choice = *Answer;
    return !Cancel;
  }
  int Asked = 0;
  TDxfFileUnits Units;
  TDxfImportChoice Shown;
  std::unique_ptr<TDxfImportChoice> Answer;
  bool Cancel = false;
};

class DxfImport : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    previous_ = SetDxfUnitsQuestion(&question);
    CRegistryManager settings(kAppSettingsKey, true);
    settings.DeleteValue(kDxfGapSetting);
    settings.DeleteValue(kDxfTextsSetting);
  }
  void TearDown() override {
    SetDxfUnitsQuestion(previous_);
    SetCurrentLengthUnit(0);
  }

  TRecordingQuestion question;

private:
  IDxfUnitsQuestion* previous_ = nullptr;
};

// A drawing in the units: a 10 x 10 square (two straights of it in a block) and a circle.
std::string Square(int insUnits) {
  return Header(insUnits) +
         Lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "HALF", "10", "0", "20", "0", "0", "LINE", "10", "0",
                "20", "0", "11", "10", "21", "0", "0", "LINE", "10", "10", "20", "0", "11", "10", "21", "10", "0",
                "ENDBLK", "0", "ENDSEC"}) +
         Entities(Lines({"0", "INSERT", "2", "HALF", "10", "0", "20", "0", "0", "LINE", "10", "10", "20", "10", "11",
                         "0", "21", "10", "0", "LINE", "10", "0", "20", "10", "11", "0", "21", "0", "0", "CIRCLE", "10",
                         "5", "20", "5", "40", "2", "0", "HATCH"}));
}

double Width(CDrawingContainer& view) {
  double x0, y0, x1, y1;
  view.GetDrawingExtent(x0, y0, x1, y1);
  return x1 - x0;
}

TEST_F(DxfImport, TheUnitsComeFromTheHeaderElseFromTheDisplayUnit) {
  struct TCase {
    int InsUnits;
    int DisplayUnit;
    bool Inches;
    double Width;  // of the square, mm, when the preselection is taken
  } cases[] = {
      {1, 0, true, 254.0},   {4, 1, false, 10.0},   {5, 0, false, 100.0}, {6, 0, false, 10000.0},
      {2, 0, true, 3048.0},  {9, 0, true, 0.254},   {0, 0, false, 10.0},  {0, 1, true, 254.0},
      {-1, 1, true, 254.0},  {20, 0, false, 10.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "$INSUNITS " << c.InsUnits << ", display unit " << c.DisplayUnit);
    SetCurrentLengthUnit(c.DisplayUnit);
    const std::string file =
        dxf_test::WriteFile("units.dxf", c.InsUnits >= 0 ? Square(c.InsUnits) : Square(0).substr(Header(0).size()));
    CMachineDrawingContainer view(nullptr);
    CImportFromDXFManager import(file);
    ASSERT_TRUE(import.AskUnits(view)) << import.ErrorText();
    EXPECT_EQ(question.Shown.Inches, c.Inches);
    EXPECT_NEAR(Width(view), c.Width, 1e-9 * c.Width);
  }
  // Centimetres read as inches when the user says so: the file's factor goes with its unit.
  EXPECT_DOUBLE_EQ(DxfScale(DxfFileUnits(5), true), 25.4);
  EXPECT_DOUBLE_EQ(DxfScale(DxfFileUnits(5), false), 10.0);
  EXPECT_DOUBLE_EQ(DxfScale(DxfFileUnits(2), true), 304.8);
  EXPECT_DOUBLE_EQ(DxfScale(DxfFileUnits(0), true), 25.4);
}

TEST_F(DxfImport, TheGapAndTheTextsAreRememberedAndCancelChangesNothing) {
  const std::string file = dxf_test::WriteFile("remember.dxf", Square(4));
  CMachineDrawingContainer view(nullptr);
  view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 1});
  {
    question.Cancel = true;
    CImportFromDXFManager import(file);
    EXPECT_FALSE(import.AskUnits(view));
    EXPECT_TRUE(import.Cancelled());
    EXPECT_TRUE(import.ErrorText().empty());
    EXPECT_EQ(question.Shown.GapTolerance, 0.05);
    EXPECT_TRUE(question.Shown.ImportTexts);
    EXPECT_EQ(view.GetGraphObjCount(), 1);
    // Cancel remembers nothing.
    EXPECT_FALSE(CRegistryManager(kAppSettingsKey, true).ValueExists(kDxfGapSetting));
  }
  question.Cancel = false;
  question.Answer = std::make_unique<TDxfImportChoice>();
  question.Answer->GapTolerance = 0.2;
  question.Answer->ImportTexts = false;
  {
    CImportFromDXFManager import(file);
    ASSERT_TRUE(import.AskUnits(view));
  }
  question.Answer.reset();
  CMachineDrawingContainer again(nullptr);
  CImportFromDXFManager import(file);
  ASSERT_TRUE(import.AskUnits(again));
  EXPECT_EQ(question.Shown.GapTolerance, 0.2);
  EXPECT_FALSE(question.Shown.ImportTexts);
  EXPECT_EQ(question.Asked, 3);
}

TEST_F(DxfImport, ARefusedFileLeavesTheViewAsItWas) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Error;
  } cases[] = {
      {"a cut file", Square(4).substr(0, 200), "The file ends inside the drawing.\nFile line: "},
      {"a binary file", "AutoCAD Binary DXF\r\n\x1a" + std::string(4, '\0'), "Binary DXF is not supported. Save the drawing as ASCII DXF."},
      {"a group code of letters", Entities(Lines({"0", "LINE", "1O", "0"})), "Bad group code \"1O\".\nFile line: 7"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CMachineDrawingContainer view(nullptr);
    view.AddCircle(true, T2DPoint{3, 4}, 5);
    CImportFromDXFManager import(dxf_test::WriteFile("refused.dxf", c.Bytes));
    EXPECT_FALSE(import.AskUnits(view));
    EXPECT_FALSE(import.Cancelled());
    EXPECT_EQ(import.ErrorText().rfind(c.Error, 0), 0u) << import.ErrorText();
    ASSERT_EQ(view.GetGraphObjCount(), 1);
    EXPECT_NE(dynamic_cast<CCircle*>(view.GetGraphObj(0)), nullptr);
    // The file's units are never asked for a file that could not be read.
    EXPECT_EQ(question.Asked, 0);
  }
}

TEST_F(DxfImport, TheShellsImportMakesTheNewDesignOnlyForADrawingReadWhole) {
  int made = 0;
  CMachineDrawingContainer design(nullptr);
  design.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 1});
  auto newDesign = [&]() -> CDrawingContainer& {
    ++made;
    design.ClearAll();
    return design;
  };
  const TDrawingImport refused = ImportDxfDrawing(dxf_test::WriteFile("shell-refused.dxf", "0\nSECTION\n"), newDesign);
  EXPECT_EQ(refused.Outcome, TDrawingImport::Refused);
  EXPECT_EQ(refused.Reason, "The file ends inside the drawing.\nFile line: 1");
  question.Cancel = true;
  const std::string file = dxf_test::WriteFile("shell.dxf", Square(4));
  EXPECT_EQ(ImportDxfDrawing(file, newDesign).Outcome, TDrawingImport::Cancelled);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(design.GetGraphObjCount(), 1);

  question.Cancel = false;
  const TDrawingImport imported = ImportDxfDrawing(file, newDesign);
  EXPECT_EQ(imported.Outcome, TDrawingImport::Imported);
  EXPECT_EQ(made, 1);
  // Four straights (two of them the block's, grouped) and the circle.
  ASSERT_EQ(design.GetGraphObjCount(), 5);
  ASSERT_EQ(design.GetGroupObjCount(), 1);
  EXPECT_EQ(design.GetGroupObj(0)->GetItemsCount(), 2);
  EXPECT_EQ(imported.Report, "Imported: 5 items\nSkipped: 1 HATCH\nGaps closed: 0\nOpen ends left: 0");
}

TEST(DxfImportReport, ListsWhatWasImportedAndLeftOut) {
  TDxfImportSummary s;
  s.Items = 1234;
  s.Skipped = {{"DIMENSION", 2}, {"HATCH", 3}};
  s.TextsLeftOut = 5;
  s.TextsReplaced = 1;
  s.GapsClosed = 12;
  s.OpenEndsLeft = 2;
  EXPECT_EQ(FormatDxfImportReport(s),
            "Imported: 1,234 items\nSkipped: 3 HATCH, 2 DIMENSION\nTexts left out: 5\nTexts with characters replaced: "
            "1\nGaps closed: 12\nOpen ends left: 2");
  s = TDxfImportSummary();
  s.Items = 1;
  EXPECT_EQ(FormatDxfImportReport(s), "Imported: 1 item\nGaps closed: 0\nOpen ends left: 0");
  // A file of many kinds names the commonest.
  for (int i = 0; i < 10; ++i) s.Skipped["KIND" + std::to_string(i)] = 10 - i;
  EXPECT_NE(FormatDxfImportReport(s).find("8 KIND2, 7 KIND3, 6 KIND4, 5 KIND5, 4 KIND6, 3 KIND7, 3 others"), std::string::npos);
}

}  // namespace
