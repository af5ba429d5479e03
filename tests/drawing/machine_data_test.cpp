// Machine data of lines with a works object installed: default types and parameters, type
// changes, comment-line records and the machine property text.
#include <memory>

#include <gtest/gtest.h>

#include "drawing/drawing_classes.h"
#include "drawing/straight.h"
#include "support/test_view.h"

namespace {

// Checks how a line gets, replaces and reports its machine parameters, using stub machines.
// TestWorks hands out two TestMachine objects by type, 5 as the current machine and mttComment for
// comment lines, and the machine found for a line's type creates its parameter object. The Created
// counters and the CommentParams class show which machine made it. Tests that need machines
// install the works before they make a line; the others run with none installed.
class CommentParams : public CMachineParams {
public:
  // Same name as the base class, so the name cannot tell the two apart; the tests use dynamic_cast
  // instead.
  const char* ClassName() const override { return "CMachineParams"; }
};

class TestMachine : public CLineMachine {
public:
  explicit TestMachine(std::uint8_t type) : Type(type) {}
  AnsiString GetDisplayName() override { return Type == mttComment ? "Comment" : "Laser"; }
  CMachineParams* CreateDefaultLineParams() override {
    ++Created;
    return Type == mttComment ? new CommentParams : new CMachineParams;
  }
  bool IsFabricationMachine() override { return Type != mttComment; }
  TColorRef GetColor() override { return 0; }
  AnsiString GetLineDescription(CMachineDrawingPrim*) override { return "cut"; }
  CLineMachine* GetToolMachine() override { return nullptr; }
  std::uint8_t Type;
  int Created = 0;
};

class TestWorks : public CMachineWorks {
public:
  std::uint8_t GetCurrentMachineType() override { return 5; }
  int GetMachineCount() override { return 2; }
  CLineMachine* MachineToolByMTT(std::uint8_t type) override {
    if (type == 5) return &Laser;
    if (type == mttComment) return &Comment;
    // Types other than the two stubs have no machine, so callers get null.
    return nullptr;
  }
  AnsiString VolumeToText(double) override { return "volume"; }
  TestMachine Laser{5};
  TestMachine Comment{mttComment};
};

// Declare it first in a test: locals are destroyed in reverse order, so lines and views go while
// the works is still installed. The destructor body runs before Works is destroyed, so no pointer
// to a dead object stays installed.
struct WorksInstalled {
  WorksInstalled() { SetMachineWorks(&Works); }
  ~WorksInstalled() { SetMachineWorks(nullptr); }
  TestWorks Works;
};

}  // namespace

TEST(MachineData, NewLinesTakeTheCurrentMachineAndItsParameters) {
  WorksInstalled installed;
  TestView view;
  CStraight line(&view, 1);
  EXPECT_EQ(line.GetLineMachineTool(), 5);
  EXPECT_EQ(installed.Works.Laser.Created, 1);
  EXPECT_EQ(line.GetMachineParams()->OwnerLine, &line);
  EXPECT_EQ(line.GetPropertyText(101, ""), "Laser cut");

  // Setting the type the line already has must keep the same parameter object, or settings made on
  // it would be lost.
  CMachineParams* before = line.GetMachineParams();
  line.SetLineMachineTool(5);
  EXPECT_EQ(line.GetMachineParams(), before);

  // Read after the call that changed nothing, so exactly one notification is expected from the
  // real change.
  const int changes = view.TypeChanges;
  line.SetLineMachineTool(mttComment);
  EXPECT_NE(line.GetMachineParams(), before);
  EXPECT_EQ(view.TypeChanges, changes + 1);
  // The stub's description is "cut" for this machine too, so the bare name shows that comment
  // lines leave it out.
  EXPECT_EQ(line.GetPropertyText(101, ""), "Comment");
}

TEST(MachineData, UndefinedTypeHasNoMachineText) {
  CStraight line(nullptr, -1);
  EXPECT_EQ(line.GetLineMachineTool(), mttUndefined);
  EXPECT_EQ(line.GetPropertyText(101, ""), "Undefined");
  EXPECT_EQ(line.GetPropertyText(8, ""), "Undefined");  // not closed: no area
  EXPECT_EQ(line.GetLineHeight(), 0.0);
  line.SetHeight(2, 1.0);  // relative, but no enclosing region
  EXPECT_EQ(line.GetLineHeight(), UndefinedHeight);
}

TEST(MachineData, Marker1003CommentLinesGetFreshCommentParameters) {
  RegisterDrawingClasses();
  WorksInstalled installed;
  TestView view;
  ByteBuilder b;
  b.Component("CStraight").I32(1).F64(0).F64(0).F64(0).F64(0).F64(0.05).U32(0).U8(0);
  // The record names the plain CMachineParams class but carries the comment type, so the object it
  // describes is not the one the line may end up with.
  b.I32(1003).F64(0).U8(1).Component("CMachineParams").U8(mttComment).I32(-1).U8(0).U8(0).U8(0);
  b.F64(1).F64(0);
  TMemoryStream in(b.Bytes);
  auto line = ReadComponentAs<CStraight>(in);
  line->SetParent(&view);
  // Read just before loading, so parameters created earlier do not count.
  const int created = installed.Works.Comment.Created;
  line->LoadFromStream(&in);
  EXPECT_EQ(line->GetLineMachineTool(), mttComment);
  EXPECT_EQ(installed.Works.Comment.Created, created + 1);
  EXPECT_NE(dynamic_cast<CommentParams*>(line->GetMachineParams()), nullptr);
}

TEST(MachineData, ReplacingParametersHandsTheOldObjectBackOrFreesIt) {
  CStraight line(nullptr, -1);
  CMachineParams* first = line.GetMachineParams();
  ASSERT_NE(first, nullptr);
  // With false the caller receives the old object and must free it, hence the unique_ptr.
  std::unique_ptr<CMachineParams> old(line.ReplaceMachineParams(new CMachineParams, false));
  EXPECT_EQ(old.get(), first);
  EXPECT_EQ(old->OwnerLine, nullptr);
  CMachineParams* second = line.GetMachineParams();
  EXPECT_EQ(second->OwnerLine, &line);
  // The line's own object again: kept, not freed.
  EXPECT_EQ(line.ReplaceMachineParams(second, true), nullptr);
  EXPECT_EQ(line.GetMachineParams(), second);
  EXPECT_EQ(second->OwnerLine, &line);
  auto* third = new CMachineParams;
  // With true the old object is freed and null comes back, so second must not be used after this
  // call.
  EXPECT_EQ(line.ReplaceMachineParams(third, true), nullptr);
  EXPECT_EQ(line.GetMachineParams(), third);
  EXPECT_EQ(third->OwnerLine, &line);
}
