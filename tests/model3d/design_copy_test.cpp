// Copies of a design for the 3D builders: comment and export lines taken out through their
// top-level groups, texts traced into lines, and the design itself left as it was.
#include <memory>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "drawing/straight.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "foundation/streams.h"
#include "model3d/design_copy.h"

namespace {

class DesignCopy : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    for (int i = 0; i < 6; ++i) design.AddContainer();
  }
  void TearDown() override { design.Clear(); }
  CMachineDrawingContainer& View(CCollectionDrawingContainer& d, int i) { return *GetMachineView(d, i); }
  CMachineDrawingContainer& View(int i) { return View(design, i); }

  CGroup* Rect(int view, double x0, double y0, double x1, double y1, std::uint8_t type) {
    CGroup* g = View(view).AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(type);
    return g;
  }
  CStraight* Line(int view, double x0, double y0, double x1, double y1, std::uint8_t type) {
    CStraight* s = View(view).AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    s->SetLineMachineTool(type);
    return s;
  }
  CText* Text(int view, const char* text, std::uint8_t type) {
    CText* t = View(view).AddText(false, false, T2DPoint{10, 10}, 5, text, &RomanStrokeFont, true);
    t->SetLineMachineTool(type);
    return t;
  }
  static int CountOfClass(CDrawingContainer& view, const std::type_info& type) {
    int n = 0;
    for (int i = 0; i < view.GetGraphObjCount(); ++i) n += typeid(*view.GetGraphObj(i)) == type ? 1 : 0;
    return n;
  }
  std::vector<std::uint8_t> Saved(CCollectionDrawingContainer& d) {
    TMemoryStream out;
    d.SaveToStream(&out, false);
    return out.Bytes();
  }

  CMachineCollectionDrawingContainer design;
};

TEST_F(DesignCopy, CommentAndExportLinesOnlyGiveEmptyViewsAndTheDesignKeepsThem) {
  Rect(vTop, 0, 0, 50, 30, mttComment);
  Line(vTop, 0, 40, 50, 40, mttExport);
  Line(vLeft, 0, 0, 10, 10, mttComment);
  Rect(vFront, 0, 0, 10, 10, mttExport);
  const std::vector<std::uint8_t> before = Saved(design);

  CContainersConverter converter;
  EXPECT_TRUE(converter.RemoveCommentLines);
  std::unique_ptr<CCollectionDrawingContainer> copy(converter.Convert(&design, true));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), &design);
  ASSERT_EQ(copy->GetCount(), 6);
  EXPECT_STREQ(copy->ClassName(), design.ClassName());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(copy->GetContainer(i)->GetGraphObjCount(), 0) << i;
    EXPECT_EQ(copy->GetContainer(i)->GetGroupObjCount(), 0) << i;
  }
  EXPECT_EQ(Saved(design), before);
  EXPECT_EQ(View(vTop).GetGraphObjCount(), 5);
}

// The top-level group decides for its members: a comment group takes its members along except a
// locked one, which stays detached; a comment line inside a mill group stays with the group. The
// lock is no part of the design file, so the removal is shown in place, as the profile builders
// run it on copies of their own.
TEST_F(DesignCopy, ACommentGroupGoesWithItsMembersButLeavesItsLockedLineDetached) {
  CGroup* comment = Rect(vTop, 0, 0, 50, 30, mttComment);
  CGraphic* locked = dynamic_cast<CGraphic*>(comment->GetItem(2));
  ASSERT_NE(locked, nullptr);
  locked->Linked = true;
  CGroup* mill = Rect(vTop, 60, 0, 90, 30, mttMill);
  CDrawingPrim* nested = mill->GetItem(1);
  nested->MachineType = mttComment;  // a member of another kind than its group
  CGroup* exportGroup = Rect(vTop, 0, 40, 10, 50, mttExport);
  Line(vTop, 0, 60, 10, 60, mttExport);
  ASSERT_EQ(View(vTop).GetGraphObjCount(), 13);
  const std::int32_t commentIdent = comment->GetIdent(), exportIdent = exportGroup->GetIdent();

  RemoveCommentAndExportLinesFromView(&View(vTop));
  CMachineDrawingContainer& top = View(vTop);
  EXPECT_EQ(top.FindGroupByIdent(commentIdent), nullptr);
  EXPECT_EQ(top.FindGroupByIdent(exportIdent), nullptr);
  ASSERT_TRUE(top.Contains(locked));
  EXPECT_EQ(locked->GetGroup(), nullptr);
  ASSERT_EQ(top.GetGroupObjCount(), 1);
  EXPECT_EQ(top.GetGroupObj(0), mill);
  EXPECT_EQ(nested->GetGroup(), mill);
  // The four mill lines and the locked one.
  EXPECT_EQ(top.GetGraphObjCount(), 5);
}

// The options in their order: comment lines first, texts second, so a text on a comment line is
// deleted and never traced.
TEST_F(DesignCopy, OptionSetsTraceTextsAndRemoveCommentLinesInTheirOrder) {
  Text(vTop, "AB", mttMill);
  Text(vTop, "C", mttComment);
  Line(vTop, 0, 0, 10, 0, mttComment);
  Line(vTop, 0, 5, 10, 5, mttExport);
  Line(vTop, 0, 9, 10, 9, mttMill);

  struct Case {
    const char* name;
    const TContainersConvertOptions& options;
    int texts;
    bool commentsKept;
    bool traced;
  };
  const Case cases[] = {
      {"none", ConvertOptionsNone, 2, true, false},
      {"texts", ConvertOptionsTexts, 0, true, true},
      {"comment lines", ConvertOptionsCommentLines, 1, false, false},
      {"all", ConvertOptionsAll, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CCollectionDrawingContainer> copy(MakeConvertedCopy(&design, c.options));
    ASSERT_NE(copy, nullptr);
    CDrawingContainer& top = *copy->GetContainer(vTop);
    EXPECT_EQ(CountOfClass(top, typeid(CText)), c.texts);
    int comments = 0, exports = 0, straights = 0;
    for (int i = 0; i < top.GetGraphObjCount(); ++i) {
      CGraphic* p = top.GetGraphObj(i);
      if (typeid(*p) != typeid(CStraight)) continue;
      ++straights;
      comments += p->GetLineMachineTool() == mttComment ? 1 : 0;
      exports += p->GetLineMachineTool() == mttExport ? 1 : 0;
    }
    EXPECT_EQ(exports, c.commentsKept ? 1 : 0);
    EXPECT_EQ(comments > 0, c.commentsKept);
    // Traced lettering adds straights beyond the three drawn ones.
    const int drawn = c.commentsKept ? 3 : 1;
    if (c.traced) EXPECT_GT(straights, drawn);
    else EXPECT_EQ(straights, drawn);
  }
  EXPECT_EQ(CountOfClass(View(vTop), typeid(CText)), 2);
}

TEST_F(DesignCopy, TwoCopiesAreIndependentAndNothingGivesNothing) {
  Rect(vTop, 0, 0, 50, 30, mttMill);
  CContainersConverter converter;
  std::unique_ptr<CCollectionDrawingContainer> first(converter.Convert(&design, true));
  std::unique_ptr<CCollectionDrawingContainer> second(converter.Convert(&design, true));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const std::vector<std::uint8_t> bytes = Saved(*second);
  first.reset();
  EXPECT_EQ(Saved(*second), bytes);
  EXPECT_EQ(second->GetContainer(vTop)->GetGraphObjCount(), 4);

  EXPECT_EQ(converter.Convert(nullptr, true), nullptr);
  EXPECT_EQ(MakeConvertedCopy(nullptr, ConvertOptionsAll), nullptr);
  RemoveCommentAndExportLines(nullptr);
  RemoveCommentAndExportLinesFromView(nullptr);
}

}  // namespace
