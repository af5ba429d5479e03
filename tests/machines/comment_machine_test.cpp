// Comment lines: the machine kind and its colours, the parameters' stream (hand-written bytes),
// loading them by class name from a design, their style and text, their removal from working
// copies, and comments to the machinist anywhere in the design.
#include <gtest/gtest.h>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "machines/comment_machine.h"
#include "machines/export_machine.h"
#include "machines/pseudo_machines.h"
#include "support/plain_shop.h"
#include "support/plain_works.h"

namespace {

// All three channels are equal in both constants, so the expectations hold whichever way round
// TColorRef stores red and blue.
constexpr TColorRef kGrey = 0x808080;
constexpr TColorRef kSilver = 0xC0C0C0;

class CommentMachineTest : public MachinesTest {
protected:
  // Both registrations run before a machine or design is used, because views, machines and
  // parameter objects are later made by kind or class name. The six containers give the views 0 to
  // 5 that the tests index.
  CommentMachineTest() {
    RegisterDrawingClasses();
    RegisterPseudoMachineKinds();
    for (int v = 0; v < 6; ++v) design.AddContainer();
    owner.Design = &design;
    comment = NewMachine<CCommentMachine>(owner, -1);
    laser = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
    // AddStraightForMachine is handed a kind, not a machine, so this table is what leads from
    // mtComment to the machine under test.
    works.Machines = {{mtComment, comment.get()}, {mtLaserCutter, laser.get()}};
  }

  // Callers dereference the result at once, so the index must be one of the six views; a container
  // of another class would come back as null from the cast.
  CMachineDrawingContainer* View(int index) {
    return dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(index));
  }
  // A comment line in a view, with its parameters as given.
  CStraight* AddComment(int view, std::uint8_t lineType, bool toMachinist) {
    // The view number also shifts the line: view 2 gets the coordinates 0, 10, 20, 10.
    CStraight* line = View(view)->AddStraightForMachine(mtComment, true, 0, 5.0 * view, 20, 5.0 * view);
    auto* params = dynamic_cast<CCommentParams*>(line->GetMachineParams());
    // ASSERT_NE would not compile here, since it returns without a value from a function that must
    // return a line. The check therefore only records the failure, and the null test below keeps
    // the writes away from a null pointer.
    EXPECT_NE(params, nullptr);
    if (params != nullptr) {
      params->LineType = lineType;
      params->ToMachinist = toMachinist;
    }
    return line;
  }

  CMachineCollectionDrawingContainer design;
  std::unique_ptr<CCommentMachine> comment;
  std::unique_ptr<PlainRunMachine> laser;
  PlainWorks works;
  // Declared after works because it takes its address. Its initializer runs before the
  // constructor's body, so the machines are entered into a table that is already installed.
  ScopedMachineWorks installed{&works};
};

TMemoryStream StreamOf(const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  // Writing leaves the position at the end; without the rewind the reader under test would find
  // nothing left.
  stream.SetPosition(0);
  return stream;
}

// Returns the whole stream from byte 0, whatever the position was, so a surplus byte at either end
// fails a comparison. The stream is left at its end.
std::vector<std::uint8_t> BytesOf(TMemoryStream& stream) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.GetSize()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

}  // namespace

TEST_F(CommentMachineTest, KindNameViewsAndColours) {
  EXPECT_EQ(comment->GetMTT(), mtComment);
  EXPECT_EQ(comment->GetName(), "Comment");
  EXPECT_TRUE(comment->FAllowedInAllViews);
  EXPECT_TRUE(comment->VisibleInUI);
  EXPECT_EQ(owner.Colours.GetColor("Comment to user"), kGrey);
  EXPECT_EQ(owner.Colours.GetColor("Comment to machinist"), kSilver);

  // A colour the user chose stays when another shop's comment machine registers its names.
  owner.Colours.SetColor("Comment to user", 0x00FF00);
  // The returned machine dies at the end of this statement; what counts is its constructor running
  // against the same owner and colour table.
  NewMachine<CCommentMachine>(owner, -1);
  EXPECT_EQ(owner.Colours.GetColor("Comment to user"), 0x00FF00u);

  // The kinds as start-up registers them.
  std::unique_ptr<CMachineTool> made = CreateMachineOfType(mtComment, owner);
  EXPECT_NE(dynamic_cast<CCommentMachine*>(made.get()), nullptr);
  // The temporary owner lives until the whole expression ends, so the raw pointer is still valid
  // when it is compared.
  EXPECT_NE(dynamic_cast<CExportMachine*>(CreateMachineOfType(mtExport, owner).get()), nullptr);
  EXPECT_TRUE(IsComponentClassRegistered("CCommentParams"));

  // Without the machines' panels (no UI library here) the kind has no panel.
  EXPECT_EQ(comment->GetControlsForm(), nullptr);
}

TEST_F(CommentMachineTest, ParametersAreWrittenAsVersion1002) {
  CCommentParams params;
  params.LineType = 2;
  params.ToMachinist = true;
  TMemoryStream stream;
  params.SaveToStream(&stream);
  // The version comes first as four bytes, lowest first: 1002 is 0x03EA, hence EA 03 00 00. The
  // line type and the addressee follow in one byte each.
  EXPECT_EQ(BytesOf(stream), (std::vector<std::uint8_t>{0xEA, 0x03, 0x00, 0x00, 0x02, 0x01}));
}

// Hand-written parameter streams, followed by a byte of the next reader (0x77).
TEST_F(CommentMachineTest, ParametersReadEachVersionAndLeaveUnknownBytesUnread) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    std::uint8_t LineType;
    bool ToMachinist;
    std::int64_t Position;
  };
  // Position counts the bytes consumed: 4 + 1 + 1 = 6 for 1002 and 4 + 1 = 5 for 1001, which has
  // no addressee byte. With an unknown number, such as 0x04D2 = 1234, the position is back at 0,
  // so the four bytes already looked at are given back to the next reader. An addressee byte of 5
  // reads as true.
  const Case cases[] = {
      {"1002 dashed to the machinist", {0xEA, 0x03, 0x00, 0x00, 0x02, 0x01, 0x77}, 2, true, 6},
      {"1002 solid to the customer", {0xEA, 0x03, 0x00, 0x00, 0x01, 0x00, 0x77}, 1, false, 6},
      {"1002 with a line type of its own", {0xEA, 0x03, 0x00, 0x00, 0x07, 0x05, 0x77}, 7, true, 6},
      {"1001 line type only", {0xE9, 0x03, 0x00, 0x00, 0x02, 0x77}, 2, false, 5},
      {"no version: nothing read", {0xD2, 0x04, 0x00, 0x00, 0x02, 0x01, 0x77}, 1, false, 0},
      {"the next reader's 1003", {0xEB, 0x03, 0x00, 0x00, 0x77}, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream stream = StreamOf(c.Bytes);
    // A new object for each case, so the fields a stream doesn't supply show their initial values,
    // 1 and false, and not those of the case before.
    CCommentParams params;
    params.LoadFromStream(&stream);
    EXPECT_EQ(params.LineType, c.LineType);
    EXPECT_EQ(params.ToMachinist, c.ToMachinist);
    EXPECT_EQ(stream.GetPosition(), c.Position);
  }
}

TEST_F(CommentMachineTest, AssignCopiesOnlyFromCommentParameters) {
  CCommentParams source;
  source.LineType = 2;
  source.ToMachinist = true;
  CCommentParams target;
  target.Assign(&source);
  EXPECT_EQ(target.LineType, 2);
  EXPECT_TRUE(target.ToMachinist);
  EXPECT_TRUE(target.IsFlaggedComment());

  CMachineParams other;
  // Parameters of another class and a null source are both accepted and change nothing, so the
  // line type is still 2 afterwards.
  target.Assign(&other);
  target.Assign(nullptr);
  EXPECT_EQ(target.LineType, 2);

  target.SetDefaults();
  EXPECT_EQ(target.LineType, 1);
  EXPECT_TRUE(target.ToMachinist);  // the addressee is no default to reset
  EXPECT_FALSE(other.IsFlaggedComment());
}

// The component stream of a parameter object, written by hand: signature, class name, empty
// component name, the ends of the property and child lists, then the object's own data.
TEST_F(CommentMachineTest, ParametersAreCreatedByClassName) {
  // The last byte, 14, is the length of the class name that follows without a terminator. With 4
  // signature bytes, 3 zeros and 6 bytes of data the stream is 28 bytes long, and all of them must
  // be consumed.
  std::vector<std::uint8_t> bytes = {'T', 'P', 'F', '0', 14};
  for (char c : std::string("CCommentParams")) bytes.push_back(static_cast<std::uint8_t>(c));
  for (std::uint8_t b : {0x00, 0x00, 0x00, 0xEA, 0x03, 0x00, 0x00, 0x02, 0x01}) bytes.push_back(b);
  TMemoryStream stream = StreamOf(bytes);
  // The caller asks for the base class; the name in the stream decides which class is built, and
  // the cast below proves it.
  std::unique_ptr<CMachineParams> params = ReadComponentAs<CMachineParams>(stream);
  auto* typed = dynamic_cast<CCommentParams*>(params.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->LineType, 2);
  EXPECT_TRUE(typed->ToMachinist);
  EXPECT_EQ(stream.GetPosition(), static_cast<std::int64_t>(bytes.size()));
}

TEST_F(CommentMachineTest, DesignsKeepTheirCommentsParameters) {
  // The flagged comment lies in view 2 and an unflagged one in view 0, so the search at the end
  // has to look beyond the first view.
  AddComment(2, 2, true);
  AddComment(0, 1, false);
  TMemoryStream stream;
  design.SaveToStream(&stream, false);
  stream.SetPosition(0);

  SetMachineWorks(nullptr);  // the loaded lines take the parameters the file names, no machine's
  CMachineCollectionDrawingContainer loaded;
  ASSERT_EQ(loaded.LoadFromStream(&stream), 0);
  auto* side = dynamic_cast<CMachineDrawingContainer*>(loaded.GetContainer(2));
  ASSERT_NE(side, nullptr);
  ASSERT_EQ(side->CountLinesOfMachine(mtComment), 1);
  auto* params = dynamic_cast<CCommentParams*>(side->GetLineOfMachine(mtComment, 0)->GetMachineParams());
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->LineType, 2);
  EXPECT_TRUE(params->ToMachinist);
  EXPECT_TRUE(loaded.HasFlaggedCommentItem());
}

TEST_F(CommentMachineTest, LinesAreStyledAndNamedByTheirParameters) {
  struct Case {
    std::uint8_t LineType;
    bool ToMachinist;
    std::uint8_t Dash;
    TColorRef Colour;
    const char* Kind;
  };
  // The addressee alone decides colour and text, and the line type alone decides the dash: 2 gives
  // 2, while 0, 1 and 7 all give 1.
  const Case cases[] = {
      {1, false, 1, kGrey, "User"},
      {2, false, 2, kGrey, "User"},
      {2, true, 2, kSilver, "Comment to machinist"},
      {1, true, 1, kSilver, "Comment to machinist"},
      {0, false, 1, kGrey, "User"},  // a stored value of its own draws solid, never invisible
      {7, true, 1, kSilver, "Comment to machinist"},
  };
  for (const Case& c : cases) {
    CStraight* line = AddComment(0, c.LineType, c.ToMachinist);
    const TDrawAttributes style = comment->GetLineStyle(line);
    EXPECT_EQ(style.LineStyle, c.Dash) << int(c.LineType);
    EXPECT_EQ(style.Colour, c.Colour) << int(c.LineType);
    EXPECT_EQ(comment->GetLineKindText(line), c.Kind);
  }

  // The colours follow the table as the user sets it.
  owner.Colours.SetColor("Comment to machinist", 0x0000FF);
  // The machine was built before the colour changed, so this fails if it keeps a copy of the
  // colours from its construction.
  EXPECT_EQ(comment->GetLineStyle(AddComment(1, 2, true)).Colour, 0x0000FFu);
}

TEST_F(CommentMachineTest, WorkingCopiesLoseEveryCommentLine) {
  // Two comments in each view catch a removal that stops at the first match or skips a line after
  // deleting its neighbour. Even views also hold one addressed to the machinist, as both kinds
  // must go.
  for (int v = 0; v < 6; ++v) {
    AddComment(v, 1, v % 2 == 0);
    AddComment(v, 2, false);
  }
  // A straight line and a circle of another machine show that removal goes by machine kind and not
  // by shape or view.
  View(0)->AddStraightForMachine(mtLaserCutter, true, 0, 50, 10, 50);
  View(3)->AddCircleForMachine(mtLaserCutter, true, 0, 0, 5);
  comment->ProcessDesignCopy(&design);
  for (int v = 0; v < 6; ++v) EXPECT_EQ(View(v)->CountLinesOfMachine(mtComment), 0) << v;
  EXPECT_EQ(View(0)->CountLinesOfMachine(mtLaserCutter), 1);
  EXPECT_EQ(View(3)->CountLinesOfMachine(mtLaserCutter), 1);
}

TEST_F(CommentMachineTest, OneCommentToTheMachinistAnywhereCounts) {
  EXPECT_FALSE(CCommentMachine::HasCommentsToMachinist(*comment, &design));
  // Comments to the customer in all six views must not count; a single one to the machinist in
  // view 4 then turns the answer. A null design answers false.
  for (int v = 0; v < 6; ++v) AddComment(v, 1, false);
  EXPECT_FALSE(CCommentMachine::HasCommentsToMachinist(*comment, &design));
  AddComment(4, 2, true);
  EXPECT_TRUE(CCommentMachine::HasCommentsToMachinist(*comment, &design));
  EXPECT_FALSE(CCommentMachine::HasCommentsToMachinist(*comment, nullptr));
}
