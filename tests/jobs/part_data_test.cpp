// The record of one fabricated piece: its own design copy, or the part's design for the whole
// part, and which of them its first view comes from.
#include <gtest/gtest.h>

#include "drawing/collection.h"
#include "experts/part_data.h"
#include "jobs/support/works_fixture.h"

using namespace works_test;

namespace {

// A design copy that tells when it is freed.
class WatchedDesign : public CMachineCollectionDrawingContainer {
public:
  explicit WatchedDesign(bool& freed) : Freed(freed) {
    for (int i = 0; i < 6; ++i) AddContainer();
  }
  ~WatchedDesign() override { Freed = true; }
  bool& Freed;
};

TEST_F(WorksTest, AWholePartRecordUsesThePartsTopView) {
  TPartData whole(Part().GetDesign());
  EXPECT_EQ(whole.GetDesign(), nullptr);
  EXPECT_EQ(whole.GetFirstView(), Design().GetContainer(0));
  whole.Clear();
  EXPECT_EQ(whole.GetFirstView(), Design().GetContainer(0));
}

TEST_F(WorksTest, APiecesRecordOwnsItsDesignCopyAndFreesOnlyThat) {
  bool freed = false;
  {
    TPartData piece(Part().GetDesign());
    auto copy = std::make_unique<WatchedDesign>(freed);
    CDrawingContainer* top = copy->GetContainer(0);
    piece.SetDesign(std::move(copy));
    EXPECT_EQ(piece.GetFirstView(), top);
  }
  EXPECT_TRUE(freed);
  EXPECT_EQ(Design().GetCount(), 6);

  // Clearing makes it a record of the whole part again and frees the copy at once.
  freed = false;
  TPartData piece(Part().GetDesign());
  piece.SetDesign(std::make_unique<WatchedDesign>(freed));
  piece.Clear();
  EXPECT_TRUE(freed);
  EXPECT_EQ(piece.GetDesign(), nullptr);
  EXPECT_EQ(piece.GetFirstView(), Design().GetContainer(0));
}

}  // namespace
