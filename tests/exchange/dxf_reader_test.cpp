// The DXF reader on files written by hand from the format's definition: what it keeps of each
// entity, what it reads past, and the damaged files it refuses with the reason and the line.
#include <gtest/gtest.h>

#include <string>

#include "exchange/dxf_reader.h"
#include "support/dxf_fixtures.h"

using dxf_test::Entities;
using dxf_test::Header;
using dxf_test::Lines;

namespace {

TEST(DxfReader, KeepsTheEntitiesOfModelSpaceWithTheirPoints) {
  const std::string file =
      Header(4, "AC1032") +
      Entities(Lines({"0", "LINE", "5", "1F", "8", "0", "10", "1.5", "20", "-2", "30", "7", "11", "4e1", "21", "+6", "31", "0",
                      // Paper space and invisible entities are not the model's.
                      "0", "LINE", "67", "1", "10", "0", "20", "0", "11", "1", "21", "1",
                      "0", "CIRCLE", "60", "1", "10", "0", "20", "0", "40", "3",
                      "0", "ARC", "10", "5", "20", "6", "30", "0", "40", "2", "50", "30", "51", "120", "210", "0", "220",
                      "0", "230", "-1",
                      "0", "LWPOLYLINE", "90", "3", "70", "1", "38", "2", "10", "0", "20", "0", "42", "0.5", "10", "10",
                      "20", "0", "10", "10", "20", "5",
                      "0", "POLYLINE", "66", "1", "10", "0", "20", "0", "30", "1", "70", "0",
                      "0", "VERTEX", "10", "1", "20", "2", "42", "-1",
                      "0", "VERTEX", "10", "3", "20", "4",
                      "0", "SEQEND",
                      "0", "MTEXT", "10", "1", "20", "1", "40", "2.5", "3", "first piece, ", "1", "last piece", "71", "5",
                      "0", "HATCH", "10", "0", "20", "0",
                      "0", "HATCH", "999", "a comment", "2", "SOLID"}));
  const TDxfDrawing d = ReadDxf(file);
  EXPECT_EQ(d.Header.InsUnits, 4);
  EXPECT_EQ(d.Header.Version, "AC1032");
  EXPECT_TRUE(d.Header.Utf8);
  ASSERT_EQ(d.ModelSpace.size(), 7u);

  const TDxfEntity& line = d.ModelSpace[0];
  EXPECT_EQ(line.Kind, TDxfKind::Line);
  EXPECT_EQ(line.P0.x, 1.5);
  EXPECT_EQ(line.P0.y, -2.0);
  EXPECT_EQ(line.P0.z, 7.0);
  EXPECT_EQ(line.P1.x, 40.0);
  EXPECT_EQ(line.P1.y, 6.0);
  EXPECT_EQ(line.Line, 19u);  // the line of its "0"

  const TDxfEntity& arc = d.ModelSpace[1];
  EXPECT_EQ(arc.Kind, TDxfKind::Arc);
  EXPECT_EQ(arc.V[0], 2.0);
  EXPECT_EQ(arc.V[1], 30.0);
  EXPECT_EQ(arc.V[2], 120.0);
  EXPECT_EQ(arc.Normal.z, -1.0);

  const TDxfPolyline& lw = d.Polylines[static_cast<std::size_t>(d.ModelSpace[2].Data)];
  EXPECT_TRUE(lw.Closed);
  EXPECT_FALSE(lw.Is3D);
  ASSERT_EQ(lw.Vertices.size(), 3u);
  EXPECT_EQ(lw.Vertices[0].Bulge, 0.5);
  EXPECT_EQ(lw.Vertices[2].y, 5.0);
  EXPECT_EQ(lw.Vertices[1].z, 2.0);  // the elevation

  EXPECT_EQ(d.ModelSpace[3].Kind, TDxfKind::Polyline);
  const TDxfPolyline& old = d.Polylines[static_cast<std::size_t>(d.ModelSpace[3].Data)];
  ASSERT_EQ(old.Vertices.size(), 2u);
  EXPECT_EQ(old.Vertices[0].Bulge, -1.0);
  EXPECT_EQ(old.Vertices[1].x, 3.0);
  EXPECT_EQ(old.Vertices[1].z, 1.0);

  const TDxfEntity& mtext = d.ModelSpace[4];
  EXPECT_EQ(mtext.Kind, TDxfKind::MText);
  EXPECT_EQ(d.Texts[static_cast<std::size_t>(mtext.Data)].Raw, "first piece, last piece");
  EXPECT_EQ(d.Texts[static_cast<std::size_t>(mtext.Data)].Attachment, 5);

  EXPECT_EQ(d.ModelSpace[5].Kind, TDxfKind::Skipped);
  EXPECT_EQ(d.SkippedNames, std::vector<std::string>{"HATCH"});
}

TEST(DxfReader, ReadsBlocksSplinesAndInsertionsWithWindowsLineEnds) {
  const std::string file =
      Lines({"0", "SECTION", "2", "BLOCKS",
             "0", "BLOCK", "2", "bolt", "70", "0", "10", "1", "20", "2", "30", "0",
             "0", "CIRCLE", "10", "1", "20", "2", "40", "5",
             "0", "ENDBLK",
             "0", "ENDSEC",
             "0", "SECTION", "2", "ENTITIES",
             "0", "INSERT", "2", "Bolt", "10", "100", "20", "50", "41", "2", "42", "2", "50", "30", "70", "3", "71", "2",
             "44", "10", "45", "20",
             "0", "SPLINE", "70", "8", "71", "3", "72", "8", "73", "4", "74", "0",
             "40", "0", "40", "0", "40", "0", "40", "0", "40", "1", "40", "1", "40", "1", "40", "1",
             "10", "0", "20", "0", "10", "1", "20", "2", "10", "3", "20", "2", "10", "4", "20", "0",
             "0", "ENDSEC"},
            "\r\n");
  // Without the EOF marker: every section was closed.
  const TDxfDrawing d = ReadDxf(file);
  ASSERT_EQ(d.Blocks.size(), 1u);
  EXPECT_EQ(d.Blocks[0].Name, "BOLT");
  EXPECT_EQ(d.Blocks[0].Base.y, 2.0);
  ASSERT_EQ(d.Blocks[0].Entities.size(), 1u);
  ASSERT_EQ(d.ModelSpace.size(), 2u);
  const TDxfInsert& ins = d.Inserts[static_cast<std::size_t>(d.ModelSpace[0].Data)];
  EXPECT_EQ(ins.Block, "BOLT");
  EXPECT_EQ(ins.Columns, 3);
  EXPECT_EQ(ins.Rows, 2);
  EXPECT_EQ(ins.Rotation, 30.0);
  const TDxfSpline& s = d.Splines[static_cast<std::size_t>(d.ModelSpace[1].Data)];
  EXPECT_EQ(s.Degree, 3);
  EXPECT_EQ(s.Knots.size(), 8u);
  ASSERT_EQ(s.ControlPoints.size(), 4u);
  EXPECT_EQ(s.ControlPoints[2].x, 3.0);
}

TEST(DxfReader, RefusesDamagedFilesWithTheReasonAndTheLine) {
  const std::string lwpolyline = Entities(Lines({"0", "LWPOLYLINE", "90", "5", "10", "0", "20", "0", "10", "1", "20", "1"}));
  const std::string spline = Entities(Lines({"0", "SPLINE", "71", "1", "72", "6", "73", "2", "40", "0", "40", "0", "40",
                                             "1", "40", "1", "10", "0", "20", "0", "10", "1", "20", "1"}));
  struct TCase {
    const char* Name;
    std::string File;
    std::string Reason;
    std::int64_t Line;
  } cases[] = {
      {"letters for a group code", Entities(Lines({"0", "LINE", "x10", "1"})), "Bad group code \"x10\".", 7},
      {"a group code out of range", Entities(Lines({"0", "LINE", "1072", "1"})), "Bad group code \"1072\".", 7},
      {"a file cut between code and value", Lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10"}),
       "The file ends inside the drawing.", 7},
      {"a section never closed", Lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "10", "1"}),
       "The file ends inside the drawing.", 7},
      {"a section closed by the end marker", Lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "0", "EOF"}),
       "The file ends inside the drawing.", 7},
      {"not a number", Entities(Lines({"0", "LINE", "10", "1,5"})), "The value \"1,5\" of group code 10 is not a number.", 8},
      {"NaN", Entities(Lines({"0", "CIRCLE", "40", "nan"})), "The value \"nan\" of group code 40 is not a finite number.", 8},
      {"infinity", Entities(Lines({"0", "LINE", "11", "1e999"})), "is not a finite number.", 8},
      {"a flag that is no whole number", Entities(Lines({"0", "LWPOLYLINE", "70", "1.5"})),
       "The value \"1.5\" of group code 70 is not a whole number.", 8},
      {"more vertices announced than given", lwpolyline, "The polyline announces 5 vertices but holds 2.", 5},
      {"more knots announced than given", spline, "The spline announces 6 knots but holds 4.", 5},
      {"more control points announced", Entities(Lines({"0", "SPLINE", "73", "9", "10", "0", "20", "0"})),
       "The spline announces 9 control points but holds 1.", 5},
      {"no sections at all", "", "The file holds no drawing.", 0},
      {"text that is no DXF", "Hello\nworld\n", "Bad group code \"Hello\".", 1},
      {"a group before any section", Lines({"2", "ENTITIES"}), "A section was expected", 1},
      {"a binary file", "AutoCAD Binary DXF\r\n\x1a" + std::string(3, '\0'), kBinaryDxfText, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      ReadDxf(c.File);
      ADD_FAILURE() << "read";
    } catch (const EDxfError& e) {
      EXPECT_NE(e.Reason().find(c.Reason), std::string::npos) << e.Reason();
      EXPECT_EQ(e.Line(), c.Line);
    }
  }
}

TEST(DxfReader, ReadsAFileFromDiskAndRefusesOneThatIsMissing) {
  const std::string path = dxf_test::WriteFile("reader-disk.dxf", Entities(Lines({"0", "LINE", "10", "0", "11", "1"})));
  EXPECT_EQ(ReadDxfFile(path).ModelSpace.size(), 1u);
  try {
    ReadDxfFile(path + ".missing");
    FAIL() << "read a missing file";
  } catch (const EDxfError& e) {
    EXPECT_EQ(e.Reason(), "The file cannot be read.");
    EXPECT_EQ(e.Line(), 0);
  }
}

}  // namespace
