// The CAM text export: the records of straights, arcs and circles in the order given and in
// their cutting direction, against a file written by hand from docs/cam-format.md; every file
// also read by the format's own reader in python3 (tests/exchange/cam_reader.py); a spline's
// records joining up end to end within 0.001 mm of the curve; the view export without comment
// lines; and a failed write that leaves the older file as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "exchange/cam_export.h"
#include "machines/machine_types.h"
#include "support/dxf_fixtures.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the independent reader makes of the file; fails the test when it refuses it.
std::vector<std::string> Read(const std::string& path) {
  std::string out;
  const int status = RunPythonForOutput(std::string(TESS_SOURCE_DIR) + "/tests/exchange/cam_reader.py", path, out);
  EXPECT_EQ(status, 0) << "the reader refused the file (its reason is on standard error)";
  std::vector<std::string> records;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) records.push_back(line);
  return records;
}

class CamExport : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }
  std::string Path(const std::string& name) { return dxf_test::ScratchFolder() + name; }
  CMachineDrawingContainer view{nullptr};
};

TEST_F(CamExport, LinesAreWrittenInTheGivenOrderAndTheirCuttingDirection) {
  CStraight* first = view.AddStraightForMachine(mtExport, true, 0, 0, 100, 0);
  CArc* corner = view.AddArcForMachine(mtExport, true, 100, 10, 10, 3 * M_PI / 2, M_PI / 2);
  CStraight* back = view.AddStraightForMachine(mtExport, true, 0, 20, 110, 20);
  back->Reverse();
  CArc* turned = view.AddArcForMachine(mtExport, true, 0, 10, 10, M_PI / 2, M_PI);
  turned->Reverse();
  CCircle* hole = view.AddCircleForMachine(mtExport, true, 50, 10, 2.5);
  const std::vector<CDrawingPrim*> order = {hole, first, corner, back, turned};
  const std::string path = Path("order.cam");
  CCAMExportManager writer(path);
  ASSERT_TRUE(writer.ExportPrimitives(order)) << writer.ErrorText();
  // Written by hand: the header, then the circle, the straight, the arc counter-clockwise from
  // 270 degrees, the reversed straight from its end, the reversed arc clockwise from 270.
  EXPECT_EQ(ReadAll(path),
            "DIRIDOZA 1\n"
            "C 50 10 2.5\n"
            "L 0 0 100 0\n"
            "A 100 10 10 270 90\n"
            "L 110 20 0 20\n"
            "A 0 10 10 270 -180\n");
  const std::vector<std::string> records = Read(path);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0], "C 50.000000 10.000000 2.500000");
  EXPECT_EQ(records[2], "A 100.000000 10.000000 10.000000 270.000000 90.000000 100.000000 0.000000 110.000000 10.000000");
  // The turned arc starts at the bottom and ends at the top, clockwise round the left.
  EXPECT_EQ(records[4], "A 0.000000 10.000000 10.000000 270.000000 -180.000000 -0.000000 0.000000 0.000000 20.000000");
}

TEST_F(CamExport, ASplineBecomesRecordsJoinedEndToEndAlongTheCurve) {
  for (const bool reversed : {false, true}) {
    view.ClearAll();
    const T2DPoint points[4] = {{0, 0}, {30, 60}, {70, -60}, {100, 0}};
    CSpline* spline = view.AddSpline(true, points);
    spline->SetLineMachineTool(mtExport);
    if (reversed) spline->Reverse();
    const std::string path = Path("spline.cam");
    CCAMExportManager writer(path);
    ASSERT_TRUE(writer.ExportPrimitives({spline}));
    const std::vector<std::string> records = Read(path);
    ASSERT_GT(records.size(), 2u);
    // Each record starts where the one before ended, from the curve's start (or its end).
    std::vector<double> prevEnd;
    T2DPoint start{}, end{};
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::vector<double> v = dxf_test::Numbers(records[i].substr(2));
      std::vector<double> from, to;
      if (records[i][0] == 'L') {
        from = {v[0], v[1]};
        to = {v[2], v[3]};
      } else {
        ASSERT_EQ(records[i][0], 'A');
        from = {v[5], v[6]};
        to = {v[7], v[8]};
      }
      if (i == 0) start = {from[0], from[1]};
      if (!prevEnd.empty()) {
        EXPECT_NEAR(from[0], prevEnd[0], 1e-5) << records[i];
        EXPECT_NEAR(from[1], prevEnd[1], 1e-5) << records[i];
      }
      prevEnd = to;
      end = {to[0], to[1]};
    }
    EXPECT_NEAR(start.x, reversed ? 100 : 0, 1e-6);
    EXPECT_NEAR(end.x, reversed ? 0 : 100, 1e-6);
    EXPECT_NEAR(end.y, 0, 1e-6);
  }
}

TEST_F(CamExport, TheViewIsWrittenWithoutCommentLines) {
  view.AddStraightForMachine(mtMill, true, 0, 0, 10, 0);
  CText* note = view.AddText(false, false, {0, 5}, 3.0, "A", nullptr, true);
  note->SetLineMachineTool(mtComment);
  view.AddCircleForMachine(mtExport, true, 5, 5, 1);
  const std::string path = Path("view.cam");
  CCAMExportManager writer(path);
  ASSERT_TRUE(writer.ExportContainer(view, false));
  EXPECT_EQ(ReadAll(path), "DIRIDOZA 1\nL 0 0 10 0\nC 5 5 1\n");
  // With the comment lines the text's pen strokes follow as straights.
  ASSERT_TRUE(writer.ExportContainer(view, true));
  const std::vector<std::string> records = Read(path);
  ASSERT_GT(records.size(), 3u);
  for (std::size_t i = 1; i + 1 < records.size(); ++i) EXPECT_EQ(records[i][0], 'L') << records[i];
}

TEST_F(CamExport, AFailedWriteKeepsTheOlderFile) {
  view.AddStraightForMachine(mtExport, true, 0, 0, 10, 0);
  const std::string folder = Path("locked_cam");
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/old.cam";
  std::ofstream(path) << "DIRIDOZA 1\nC 1 1 1\n";
  // A temporary file that cannot be made beside the file: a folder of that name is in the way.
  std::filesystem::create_directories(path + ".tmp~/x");
  CCAMExportManager writer(path);
  EXPECT_FALSE(writer.ExportContainer(view, false));
  EXPECT_FALSE(writer.ErrorText().empty());
  EXPECT_EQ(ReadAll(path), "DIRIDOZA 1\nC 1 1 1\n");
  std::filesystem::remove_all(folder);
}

}  // namespace
