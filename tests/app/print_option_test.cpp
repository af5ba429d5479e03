// The printout on a recording canvas: the mapping to device pixels (mirrored in the Bottom
// view), dashes made by hand, what prints nothing, the scale line, the margin check and the
// stored settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/support/print_fixture.h"
#include "drawing/abstract_drawing_prim.h"
#include "drawing/machine_services.h"
#include "drawing/straight.h"
#include "foundation/registry_manager.h"

namespace {

// 254 dpi: ten device pixels a millimetre; the page box makes the preview's scale 1.
constexpr int kDpi = 254;
constexpr int kPageW = 2100, kPageH = 2970;

struct PrintTest : ::testing::Test {
  PrintTest() {
    run.Options.SetPreviewBoxWidth(kPageW);
    run.Options.SetPreviewBoxHeight(kPageH);
  }
  RecordingCanvas& Print() { return run.Run(kDpi, kPageW, kPageH); }
  PrintRun run;
};

TEST_F(PrintTest, LinesMapToTenPixelsAMillimetreWithTheDrawingsTopAtTheUpperMargin) {
  run.Lines.Rectangle(0, 0, 100, 50);
  run.Lines.Circle(20, 25, 10);
  const RecordingCanvas& canvas = Print();
  EXPECT_DOUBLE_EQ(run.Options.Scale, 1.0);
  ASSERT_EQ(canvas.Count("Polyline"), 4);
  // The bottom edge (0,0)-(100,0): end point first.
  EXPECT_EQ(canvas.Calls[0].V, (std::vector<int>{1000, 500, 0, 500}));
  ASSERT_EQ(canvas.Count("Ellipse"), 1);
  EXPECT_EQ(canvas.Calls[4].V, (std::vector<int>{100, 150, 300, 350}));
}

TEST_F(PrintTest, TheBottomViewIsMirroredLeftToRight) {
  run.Lines.view.ViewKind = vBottom;
  run.Lines.Rectangle(0, 0, 100, 50);
  run.Lines.Circle(20, 25, 10);
  run.Lines.Draw(60, 25).Arc(70, 25, 3.14159265358979 / 2);  // a quarter below (70, 25)
  const RecordingCanvas& canvas = Print();
  ASSERT_EQ(canvas.Count("Ellipse"), 1);
  EXPECT_EQ(canvas.Calls[4].V, (std::vector<int>{700, 150, 900, 350}));
  // The arc's box mirrored about the drawing's middle, its ends exchanged so that it still runs
  // counter-clockwise on the page.
  const RecordingCanvas::Call& arc = canvas.Calls[5];
  ASSERT_EQ(arc.Kind, "Arc");
  EXPECT_EQ(arc.V[0], 200);
  EXPECT_EQ(arc.V[2], 400);
}

TEST_F(PrintTest, DashedStraightsAreCutIntoDashesOfATenthOfAnInch) {
  // The dash is 25 px at 254 dpi; a line under two dashes is left out.
  const struct {
    double Length;  // mm
    int Dashes;
  } cases[] = {{4.9, 0}, {5.0, 1}, {10.0, 2}, {30.0, 6}};
  for (const auto& c : cases) {
    PrintRun local;
    local.Options.SetPreviewBoxWidth(kPageW);
    local.Options.SetPreviewBoxHeight(kPageH);
    // A frame gives the page an extent; its lines are solid.
    local.Lines.Rectangle(0, 0, 100, 50);
    CStraight* dashed = local.Lines.view.AddStraightForMachine(kLaser, true, 10, 20, 10 + c.Length, 20);
    TDrawAttributes attributes = *dashed->GetDrawAttributes();
    attributes.LineStyle = 2;
    dashed->SetDrawAttributes(attributes);
    const RecordingCanvas& canvas = local.Run(kDpi, kPageW, kPageH);
    EXPECT_EQ(canvas.Count("Line"), c.Dashes) << c.Length;
    EXPECT_EQ(canvas.Count("Polyline"), 4) << c.Length;
    if (c.Dashes == 2) {
      // Pieces 0 and 2 of four, from the end point (drawn first) towards the start.
      EXPECT_EQ(canvas.Calls[4].V, (std::vector<int>{200, 300, 175, 300}));
      EXPECT_EQ(canvas.Calls[5].V, (std::vector<int>{150, 300, 125, 300}));
    }
  }
}

TEST_F(PrintTest, NothingPrintsWithoutAnExtentOrAUsableArea) {
  // One horizontal straight has no height.
  run.Lines.view.AddStraightForMachine(kLaser, true, 0, 10, 80, 10);
  EXPECT_TRUE(Print().Calls.empty());
  EXPECT_TRUE(run.Options.Empty);

  // Margins that leave no room: nothing, and no scale of an earlier run used.
  PrintRun crowded;
  crowded.Options.SetPreviewBoxWidth(kPageW);
  crowded.Options.SetPreviewBoxHeight(kPageH);
  crowded.Lines.Rectangle(0, 0, 100, 50);
  crowded.Options.HeaderPresent = true;
  crowded.Options.LeftMargin = 105;
  crowded.Options.RightMargin = 105;
  crowded.Options.Scale = 123.0;
  EXPECT_TRUE(crowded.Run(kDpi, kPageW, kPageH).Calls.empty());
  EXPECT_TRUE(crowded.Options.Empty);
  EXPECT_TRUE(crowded.Dialogs.Messages.empty());
}

TEST_F(PrintTest, AGridStepBelowOnePixelDrawsNoGrid) {
  run.Lines.Rectangle(0, 0, 100, 50);
  run.Options.PrintGrid = true;
  run.Options.SetPrintedView(&run.Lines.view, 0.0);
  EXPECT_EQ(Print().Count("Rect"), 0);
  EXPECT_EQ(run.Canvas->Count("Polyline"), 4);
  // A 10 mm grid: columns and rows one step beyond the drawing, ends included.
  run.Options.SetPrintedView(&run.Lines.view, 10.0);
  EXPECT_EQ(Print().Count("Rect"), 13 * 8);
}

TEST_F(PrintTest, CommentLinesPrintOnlyWhenAsked) {
  run.Lines.Rectangle(0, 0, 100, 50);
  run.Lines.view.AddStraightForMachine(mttComment, true, 10, 10, 90, 40);
  EXPECT_EQ(Print().Count("Polyline"), 4);
  run.Options.PrintComment = true;
  EXPECT_EQ(Print().Count("Polyline"), 5);
}

TEST_F(PrintTest, TextsPrintAsTheLinesTheyAreMadeOf) {
  run.Lines.Rectangle(0, 0, 100, 50);
  ASSERT_NE(run.Lines.view.AddText(false, false, {10, 10}, 10.0, "HI", nullptr, true), nullptr);
  const RecordingCanvas& canvas = Print();
  EXPECT_TRUE(run.Dialogs.Messages.empty());
  EXPECT_GT(canvas.Count("Polyline"), 4);
}

TEST(PrintScaleText, OneToTheInverseOfTheScale) {
  const struct {
    double Scale;
    bool ToPrinter;
    const char* Text;
  } cases[] = {
      {0.5, true, "Actual size is 1:2"},
      {2.0, true, "Actual size is 1:0.50"},
      {0.3, true, "Actual size is 1:3.33"},
      {1.0, true, "Actual size is 1:1"},
      // The preview's page is 1/32 smaller than the paper.
      {1.0, false, "Actual size is 1:0.97"},
  };
  for (const auto& c : cases) {
    CPrintOption options;
    options.Scale = c.Scale;
    options.ToPrinter = c.ToPrinter;
    EXPECT_EQ(options.ScaleText(), c.Text) << c.Scale;
  }
}

TEST(PrintMargins, TooSmallAndTooLargeMarginsAreCorrectedWithOneMessage) {
  const struct {
    const char *Left, *Right, *Upper, *Lower;
    float L, R, U, D;
    const char* Message;
  } cases[] = {
      {"5", "5", "5", "5", 7.62f, 7.62f, 7.62f, 7.62f, "Margin settings are too small. Please reduce the values."},
      {"200", "10", "10", "10", 168.0f, 10.0f, 10.0f, 10.0f, "Margin settings are too large. Please reduce the values."},
      // Small wins over large; the right margin is checked against the corrected left one.
      {"200", "5", "x", "10", 168.0f, 7.62f, 7.62f, 10.0f, "Margin settings are too small. Please reduce the values."},
      {"120", "120", "10", "10", 120.0f, 72.0f, 10.0f, 10.0f, "Margin settings are too large. Please reduce the values."},
      {"10", "20", "30", "40", 10.0f, 20.0f, 30.0f, 40.0f, nullptr},
  };
  for (const auto& c : cases) {
    RecordingDialogs dialogs;
    SetMessageDialogService(&dialogs);
    CPrintOption options;
    options.Portrait = true;
    options.ApplyMargins(c.Left, c.Right, c.Upper, c.Lower, true);
    SetMessageDialogService(nullptr);
    EXPECT_FLOAT_EQ(options.LeftMargin, c.L) << c.Left;
    EXPECT_FLOAT_EQ(options.RightMargin, c.R) << c.Left;
    EXPECT_FLOAT_EQ(options.UpperMargin, c.U) << c.Left;
    EXPECT_FLOAT_EQ(options.LowerMargin, c.D) << c.Left;
    if (c.Message == nullptr) {
      EXPECT_TRUE(dialogs.Messages.empty());
    } else {
      ASSERT_EQ(dialogs.Messages.size(), 1u) << c.Left;
      EXPECT_EQ(dialogs.Messages[0].second, c.Message);
    }
  }
}

TEST(PrintSettings, StoredUnderTheirOwnNamesAndCheckedOnLoading) {
  CPrintOption options;
  options.LowerMargin = 12.9f;
  options.PaperWidth = 215.9f;
  options.PrintToFile = true;
  options.NumCopies = 3;
  options.SaveSettings();
  const AnsiString key = AnsiString(kApplicationRootKey) + "\\PrintDrawingForm\\";
  {
    CRegistryManager registry(key, false);
    ASSERT_TRUE(registry.FOpened);
    EXPECT_EQ(registry.ReadInteger("LowertMargin"), 12);
    EXPECT_FALSE(registry.ValueExists("LowerMargin"));
    EXPECT_EQ(registry.ReadInteger("Width"), 215);
    EXPECT_TRUE(registry.ReadBool("PrintToFile"));
    registry.WriteInteger("Width", 420);
    registry.WriteInteger("Height", 0);
  }
  CPrintOption loaded;
  loaded.LoadSettings();
  EXPECT_FLOAT_EQ(loaded.PaperWidth, 210.0f);
  EXPECT_FLOAT_EQ(loaded.PaperHeight, 297.0f);
  EXPECT_FLOAT_EQ(loaded.LowerMargin, 12.0f);
  EXPECT_TRUE(loaded.PrintToFile);
  EXPECT_EQ(loaded.NumCopies, 3);
  // A value of the wrong type ends the reading; what came before it stays.
  {
    CRegistryManager registry(key, false);
    registry.WriteString("PaperSize", "A4");
    registry.WriteInteger("TileOverlap", 7);
  }
  CPrintOption partly;
  partly.LoadSettings();
  EXPECT_EQ(partly.TileOverlap, 7);
  EXPECT_EQ(partly.NumCopies, 1);
}

TEST(PrintZoom, NoZoomOfZeroOrBelow) {
  CPrintOption options;
  EXPECT_TRUE(options.SetZoom(1.5f));
  EXPECT_FALSE(options.SetZoom(0.0f));
  EXPECT_FALSE(options.SetZoom(-1.0f));
  EXPECT_FLOAT_EQ(options.Zoom, 1.5f);
}

}  // namespace
