// The catalogue's taps: their names, the lists by thread type with their prefilters, the
// searches by field mask (also from two threads at once), the tap tools and the program-wide
// tap-drill lookup.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/thread_spec.h"
#include "support/catalogue_fixture.h"

using mill_test::TapRow;
using mill_test::ToolRow;
using mill_test::ToolsSection;

namespace {

// Checks how catalogue rows become searchable tap entries and how searches pick among them. Most
// tests load tool rows into a library through the fixture, fill a request with the values to look
// for, and let FindTapInfo overwrite it with the matching tap. The request's thread type picks the
// list, the prefilter narrows that list, and the field mask says which request values must match.
// The lists are built on demand and kept, which the build counter makes visible. The drill lookup
// is program-wide state, so the test that replaces it puts the previous one back.
class Taps : public mill_test::CatalogueTest {};

// Fields not passed keep the defaults of CTapInfo. Code among them stays -1 until a search
// succeeds, which the tests use as the sign of no match.
CTapInfo Request(std::uint8_t type, double diameter, double pitch = 0.0, double drill = 0.0) {
  CTapInfo tap;
  tap.Thread.ThreadType = type;
  tap.Thread.NominalDiameter = diameter;
  tap.Thread.Pitch = pitch;
  tap.DrillDiameter = drill;
  return tap;
}

// M6x1 (drill 5.0), M6x0.75 (drill 5.2), 1/4-20 UNC (drill 5.105), M8x1.25 (drill 6.8).
std::string MetricAndInchTaps() {
  ToolRow unc = TapRow(3, "1/4", "U", "0.25", "20", "0.201");
  unc.Abbreviation = "UNC";
  // Sizes are given in inches and come out as rounded millimetres: 0.201 x 25.4 = 5.1054 is kept
  // as 5.105. The pitch of the inch tap stays 20 threads per inch. The two M6 rows differ in pitch
  // and drill, so their order decides which one a search by diameter alone returns.
  return ToolsSection({TapRow(1, "M6", "M", "0.23622", "0.03937008", "0.19685"),
                       TapRow(2, "M6", "M", "0.23622", "0.02952756", "0.20472441"), unc,
                       TapRow(4, "M8", "M", "0.31496", "0.0492126", "0.267717")});
}

}  // namespace

// A metric pitch follows an "x" and loses its conversion remainder, so 1.0000000320 reads "1" and
// 0.3499 reads "0.35". Other types put the threads per inch after a "-". An empty abbreviation
// leaves no trailing space.
TEST(TapDesignation, MetricPitchesAndThreadsPerInch) {
  struct Case {
    std::uint8_t type;
    const char* designation;
    const char* abbreviation;
    double pitch;
    const char* text;
  } cases[] = {
      {kThreadUnified, "1/4", "UNC", 20, "1/4-20 UNC"},
      {kThreadMetric, "M6", "", 1.0000000320, "M6x1"},
      {kThreadMetric, "M10", "", 1.25, "M10x1.25"},
      {kThreadMetric, "M3", "ISO", 0.3499, "M3x0.35 ISO"},
      {kThreadTaperPipe, "1/2", "NPT", 14, "1/2-14 NPT"},
      {kThreadUnified, "1", "UNC", 8, "1-8 UNC"},
  };
  for (const Case& c : cases) {
    CTapInfo tap;
    tap.Thread.ThreadType = c.type;
    tap.Designation = c.designation;
    tap.SystemAbbreviation = c.abbreviation;
    tap.Thread.Pitch = c.pitch;
    EXPECT_EQ(tap.GetDesignation(), c.text);
  }
}

TEST_F(Taps, RowsBecomeTapsOfTheirThreadTypeAndEqualRowsOneEntry) {
  // Differs from row 1 in code and name only, and neither counts when entries are compared.
  ToolRow copy = TapRow(2, "M6 copy", "M", "0.23622", "0.03937008", "0.19685");
  ToolRow special = TapRow(3, "M6", "M", "0.23622", "0.03937008", "0.19685");
  // The surcharge is what marks the tap as a special order and keeps it apart from the otherwise
  // equal row 1.
  special.Surcharge = "15";
  ToolRow odd = TapRow(4, "#10", "X", "0.19", "24", "0.1495");
  ToolRow unlettered = TapRow(5, "M5", "", "0.19685", "0.0314961", "0.16535");
  ToolRow pipe = TapRow(6, "1/8", "T", "0.405", "27", "0.339");
  pipe.Abbreviation = "NPT";
  ToolRow notATap = TapRow(7, "M4", "M", "0.15748", "0.0275591", "0.12992");
  notATap.Type = "5";
  CCutToolLibrary& library =
      Load(ToolsSection({TapRow(1, "M6", "M", "0.23622", "0.03937008", "0.19685"), copy, special, odd,
                         unlettered, pipe, notATap}));

  // The copy is no entry of its own: the first row's name and code win; the special order is.
  CTapInfo found = Request(kThreadMetric, 6.0);
  std::int32_t index = -1;
  // The arguments after the mask are the prefilter's value and the prefilter's field;
  // kTapAllFields with 0 keeps the whole list.
  ASSERT_TRUE(library.FindTapInfo(found, kTapFieldDiameter, 0, kTapAllFields, &index));
  EXPECT_EQ(found.Code, 1);
  EXPECT_EQ(found.GetDesignation(), "M6x1");
  EXPECT_DOUBLE_EQ(found.DrillDiameter, 5.0);
  EXPECT_DOUBLE_EQ(found.Length, 12.7);
  EXPECT_FALSE(found.SpecialOrder);
  EXPECT_EQ(index, 0);
  CTapInfo specialOne = Request(kThreadMetric, 6.0);
  specialOne.SpecialOrder = true;
  ASSERT_TRUE(library.FindTapInfo(specialOne, kTapFieldDiameter | kTapFieldSpecialOrder, 0, kTapAllFields, &index));
  EXPECT_EQ(specialOne.Code, 3);
  // Index 1 directly after row 1 shows that the copy took no place in the list.
  EXPECT_EQ(index, 1);

  // An unknown letter makes an inch tap; a tap without a letter and a drill are no taps.
  CTapInfo inch = Request(kThreadUnified, 4.826);
  ASSERT_TRUE(library.FindTapInfo(inch, kTapFieldDiameter | kTapFieldThreadType, 0, kTapAllFields));
  EXPECT_EQ(inch.GetDesignation(), "#10-24");
  CTapInfo none = Request(kThreadMetric, 5.0);
  EXPECT_FALSE(library.FindTapInfo(none, kTapFieldDiameter, 0, kTapAllFields));
  none = Request(kThreadMetric, 4.0);
  EXPECT_FALSE(library.FindTapInfo(none, kTapFieldDiameter, 0, kTapAllFields));
  CTapInfo taper = Request(kThreadTaperPipe, 0.0);
  // A mask of 0 compares no field, so the diameter 0.0 is ignored and the first tap of the taper
  // pipe list is the answer.
  ASSERT_TRUE(library.FindTapInfo(taper, 0, 0, kTapAllFields));
  EXPECT_EQ(taper.GetDesignation(), "1/8-27 NPT");
  // Thread types without a list.
  for (std::uint8_t type : {3, 4, 9}) {
    CTapInfo other = Request(type, 6.0);
    EXPECT_FALSE(library.FindTapInfo(other, 0, 0, kTapAllFields)) << int(type);
    EXPECT_EQ(other.Code, -1);
  }
}

TEST_F(Taps, MasksChooseTheFieldsAndTheFirstMatchInCatalogueOrderWins) {
  CCutToolLibrary& library = Load(MetricAndInchTaps());
  struct Case {
    const char* name;
    CTapInfo request;
    std::int32_t mask;
    // The same -1 is what a failed search must leave in the request's Code.
    std::int32_t code;  // -1: none
  } cases[] = {
      {"diameter only: the first M6", Request(kThreadMetric, 6.0, 0.75), kTapFieldDiameter, 1},
      {"diameter and pitch", Request(kThreadMetric, 6.0, 0.75), kTapFieldDiameter | kTapFieldPitch, 2},
      {"pitch within 0.0001", Request(kThreadMetric, 6.0, 0.75009), kTapFieldPitch, 2},
      {"pitch off by 0.0002", Request(kThreadMetric, 6.0, 0.7502), kTapFieldPitch, -1},
      {"diameter within 0.01", Request(kThreadMetric, 7.991, 0), kTapFieldDiameter, 4},
      {"diameter 0.02 off", Request(kThreadMetric, 7.98, 0), kTapFieldDiameter, -1},
      {"drill diameter", Request(kThreadMetric, 0, 0, 5.2), kTapFieldDrillDiameter, 2},
      {"the inch list", Request(kThreadUnified, 6.35, 20), kTapFieldDiameter | kTapFieldPitch, 3},
      {"length", Request(kThreadMetric, 0, 0), kTapFieldLength, -1},
  };
  for (Case& c : cases) {
    // A match overwrites the tap passed in, so the search gets a copy and the case keeps its
    // request.
    CTapInfo tap = c.request;
    EXPECT_EQ(library.FindTapInfo(tap, c.mask, 0, kTapAllFields), c.code >= 0) << c.name;
    EXPECT_EQ(tap.Code, c.code) << c.name;
  }
}

TEST_F(Taps, PrefiltersKeepTapsOfTheDrillAndAreBuiltOncePerChoice) {
  ToolRow far = TapRow(1, "M6", "M", "0.23622", "0.03937008", "0.1976378");  // drill 5.02
  ToolRow near = TapRow(2, "M6", "M", "0.23622", "0.02952756", "0.19704724");  // drill 5.005
  CCutToolLibrary& library = Load(ToolsSection({far, near, TapRow(3, "M8", "M", "0.31496", "0.0492126", "0.267717")}));
  // Loading alone builds no list; the first search does.
  EXPECT_EQ(library.GetTapListBuilds(), 0);

  CTapInfo any = Request(kThreadMetric, 0);
  // The prefilter allows a small difference: 5.005 is kept for a 5.0 drill, while 5.02 is dropped
  // although its row comes first.
  ASSERT_TRUE(library.FindTapInfo(any, 0, 5.0, kTapFieldDrillDiameter));
  EXPECT_EQ(any.Code, 2);
  EXPECT_DOUBLE_EQ(any.DrillDiameter, 5.005);
  any = Request(kThreadMetric, 8.0);
  // The M8 tap exists, but its 6.8 drill keeps it out of this list. The search reuses the list, so
  // the count stays at 1.
  EXPECT_FALSE(library.FindTapInfo(any, kTapFieldDiameter, 5.0, kTapFieldDrillDiameter));
  EXPECT_EQ(library.GetTapListBuilds(), 1);

  any = Request(kThreadMetric, 0);
  ASSERT_TRUE(library.FindTapInfo(any, 0, 0, kTapAllFields));
  EXPECT_EQ(any.Code, 1);
  // The search before it already built this choice, so neither this call nor the next search adds
  // to the count.
  library.FillTapInfos(kTapAllFields, 0);
  ASSERT_TRUE(library.FindTapInfo(any, 0, 0, kTapAllFields));
  EXPECT_EQ(library.GetTapListBuilds(), 2);
  // Another value of the same prefilter, and a prefilter that selects nothing.
  library.FillTapInfos(kTapFieldDrillDiameter, 6.8);
  // The last match overwrote the request, so it is made afresh before each check of Code.
  any = Request(kThreadMetric, 0);
  ASSERT_TRUE(library.FindTapInfo(any, 0, 6.8, kTapFieldDrillDiameter));
  EXPECT_EQ(any.Code, 3);
  EXPECT_EQ(library.GetTapListBuilds(), 3);
  any = Request(kThreadMetric, 0);
  EXPECT_FALSE(library.FindTapInfo(any, 0, 0, kTapFieldDiameter));
  // An empty result is still a build of its own.
  EXPECT_EQ(library.GetTapListBuilds(), 4);
}

TEST_F(Taps, TapsAddedToTheListsAreFoundOnceEach) {
  CCutToolLibrary& library = Load(MetricAndInchTaps());
  // Builds the lists first, with the same prefilter as the search below, so the taps are added to
  // the lists which that search reads.
  library.FillTapInfos(kTapAllFields, 0);
  CTapInfo custom = Request(kThreadTaperPipe, 10.287, 27, 8.6);
  custom.Code = 50;
  library.AddTapInfo(custom);
  custom.Code = 51;
  library.AddTapInfo(custom);  // equal on every field: not added
  // One differing field is enough for a new entry, even though diameter, pitch and drill are the
  // same.
  custom.Thread.LastFlag = 0;
  custom.Code = 52;
  library.AddTapInfo(custom);
  std::int32_t index = -1;
  CTapInfo found = Request(kThreadTaperPipe, 10.287);
  found.Thread.LastFlag = 0;
  ASSERT_TRUE(library.FindTapInfo(found, kTapFieldDiameter | kTapFieldLastFlag, 0, kTapAllFields, &index));
  EXPECT_EQ(found.Code, 52);
  // Code 50 is at 0 and 52 at 1; had 51 been added as well, this would be 2.
  EXPECT_EQ(index, 1);
}

TEST_F(Taps, TheTapToolOfAThread) {
  CCutToolLibrary& library = Load(MetricAndInchTaps());
  ctCutToolParams tool;
  // Without a type the unified taps are searched.
  EXPECT_FALSE(library.FindTapTool(tool, 6.0));
  // 6.35 mm is the 1/4 inch tap; the 6.0 above fails because the metric list is not consulted.
  ASSERT_TRUE(library.FindTapTool(tool, 6.35));
  EXPECT_EQ(tool.Code, 3);
  EXPECT_EQ(tool.ToolType, cttTap);
  ASSERT_TRUE(library.FindTapTool(tool, 6.0, kThreadMetric));
  EXPECT_EQ(tool.Code, 1);
  ASSERT_TRUE(library.FindTapTool(tool, 6.0, kThreadMetric, 0.75));
  EXPECT_EQ(tool.Code, 2);
  // The tool carries the tap's drill diameter in this field.
  EXPECT_DOUBLE_EQ(tool.AddDimension2, 5.2);
  // A marker value: a failed search must leave the tool as it was.
  tool.Code = 99;
  EXPECT_FALSE(library.FindTapTool(tool, 6.0, kThreadMetric, 0.5));
  EXPECT_EQ(tool.Code, 99);
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(Taps, TheTapDrillLookupAnswersFromTheCatalogue) {
  Load(MetricAndInchTaps());
  // Ownership moves out of the fixture, whose Library is empty from here on.
  std::shared_ptr<CCutToolLibrary> shared(std::move(Library));
  const TTapDrillLookup previous = SetTapDrillLookup(MakeTapDrillLookup(shared));
  struct Case {
    TThreadSpec thread;
    double drill;
  } cases[] = {
      {{kThreadMetric, 6.0, 1.0, 1}, 5.0},
      {{kThreadMetric, 6.0, 0.75, 1}, 5.2},
      {{kThreadUnified, 6.35, 20, 1}, 5.105},
      {{kThreadMetric, 8.0, 1.25, 0}, 6.8},       // the fourth field is not compared
      {{kThreadMetric, 8.0, 1.0, 1}, 0.85 * 8},   // no tap of that pitch
      {{kThreadUnified, 6.0, 1.0, 1}, 0.85 * 6},  // nor of that type
      {{kThreadMetric, 12.0, 1.75, 1}, 0.85 * 12},
  };
  // Where no tap matches type, diameter and pitch, the answer is 0.85 of the diameter, so 12.0
  // gives 10.2. The tight tolerance holds because the catalogue's drill diameters are already
  // rounded.
  for (const Case& c : cases) EXPECT_NEAR(GetTapDrillDiameter(c.thread), c.drill, 1e-12) << c.thread.NominalDiameter;
  // Without this, later tests in the same process would still be answered from this catalogue.
  SetTapDrillLookup(previous);
}

// Each search brings its own mask: two threads searching one catalogue with different masks
// never see each other's.
TEST_F(Taps, TwoThreadsSearchWithTheirOwnMasks) {
  CCutToolLibrary& library = Load(MetricAndInchTaps());
  // Both threads count into it, hence atomic; it is read only after both joins.
  std::atomic<int> wrong{0};
  auto search = [&](double pitch, std::int32_t mask, std::int32_t code) {
    for (int i = 0; i < 3000; ++i) {
      CTapInfo tap = Request(kThreadMetric, 6.0, pitch);
      if (!library.FindTapInfo(tap, mask, 0, kTapAllFields) || tap.Code != code) ++wrong;
    }
  };
  // Both threads ask for pitch 0.75, but only this one compares it and must get tap 2. The other
  // must get tap 1, so a mask leaking either way counts as wrong.
  std::thread first(search, 0.75, kTapFieldDiameter | kTapFieldPitch, 2);
  std::thread second(search, 0.75, kTapFieldDiameter, 1);
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
  // No list exists when the threads start, so they may both ask for the first build; it must still
  // happen once.
  EXPECT_EQ(library.GetTapListBuilds(), 1);
}
