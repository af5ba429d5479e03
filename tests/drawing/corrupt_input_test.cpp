// Damaged design files: a realistic six-view design is saved, then cut short, overwritten byte
// by byte and given absurd counts; every variant must either load or be refused with our own
// exception, and a refused one leaves the open design exactly as it was. Run in the
// sanitizer build this also proves that no variant reads out of bounds, leaks or hits
// undefined behaviour.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_group.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "foundation/assertion.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every kind of item the drawing section holds, in every view: nested groups, loose items,
// machine types, heights and both kinds of text.
void FillDesign(CCollectionDrawingContainer& design) {
  for (int v = 0; v < 6; ++v) {
    CDrawingContainer* view = design.AddContainer();
    const double o = v * 3.0;
    CStraight* a = view->AddStraight(true, T2DPoint{o, 0}, T2DPoint{o + 10, 0});
    CStraight* b = view->AddStraight(true, T2DPoint{o + 10, 0}, T2DPoint{o + 10, 5});
    CArc* arc = view->AddArc(true, T2DPoint{o + 5, 5}, 5.0, 0.0, 3.14159265358979);
    CCircle* hole = view->AddCircle(true, T2DPoint{o + 4, 2}, 1.0 + v * 0.25);
    const T2DPoint pts[4] = {{o, 20}, {o + 3, 25}, {o + 6, 15}, {o + 9, 20}};
    CSpline* spline = view->AddSpline(true, pts);
    CText* stroke = view->AddText(false, false, T2DPoint{o, 30}, 5.0, "Part " + std::to_string(v), &RomanStrokeFont, true);
    auto* ttf = new COutLineTTFText(view, "DejaVu Sans", view->NextObjIdent++);
    view->GraphObjList->Add(ttf);
    ttf->Height = 8;
    ttf->PositionX = o;
    ttf->PositionY = 40;
    ttf->SetText("Ag");
    view->AddCircle(true, T2DPoint{o + 30, 30}, 2.0);  // loose, ungrouped

    CGraphic* outline[3] = {a, b, arc};
    CGroup* inner = view->NewGroupFromItems(outline, 3);
    inner->SetLineMachineTool(static_cast<std::uint8_t>(1 + v % 3));
    inner->SetHeight(1, 2.0 + v);
    CGraphic* extras[2] = {hole, spline};
    CGroup* other = view->NewGroupFromItems(extras, 2);
    other->SetLineMachineTool(3);
    other->SetHeight(1, 1.5);
    CGroup* outer = view->NewGroup(true);
    view->AddGroupObj(outer);
    outer->InsertGroup(inner);
    outer->InsertGroup(other);
    stroke->SetLineMachineTool(2);
    stroke->SetHeight(1, 0.5);
    ttf->SetLineMachineTool(2);
    ttf->SetHeight(1, 0.75);
  }
  design.PreviewScale = 1.25f;
  design.Locked = false;
}

Bytes Save(CCollectionDrawingContainer& design) {
  TMemoryStream out;
  design.SaveToStream(&out, false);
  return out.Bytes();
}

// The variants of one valid section: every cut (at a stride), single bytes overwritten, and
// int32 fields replaced with counts no file could hold. Fixed seed, so every run is the same.
std::vector<Bytes> Mutations(const Bytes& good, std::uint32_t seed, int cuts, int flips, int counts) {
  std::vector<Bytes> out;
  std::mt19937 rng(seed);
  const std::size_t stride = std::max<std::size_t>(1, good.size() / static_cast<std::size_t>(cuts));
  for (std::size_t n = 0; n < good.size(); n += stride) out.emplace_back(good.begin(), good.begin() + n);
  for (int i = 0; i < flips; ++i) {
    Bytes b = good;
    const int changes = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < changes; ++k) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    out.push_back(std::move(b));
  }
  const std::int32_t huge[] = {INT32_MAX, INT32_MIN, -1, -2, 0x10000000, 0x00FFFFFF, 65536, 1000001};
  for (int i = 0; i < counts; ++i) {
    Bytes b = good;
    const std::size_t at = rng() % (b.size() - 4);
    const std::int32_t v = huge[rng() % std::size(huge)];
    std::memcpy(b.data() + at, &v, 4);
    out.push_back(std::move(b));
  }
  return out;
}

class CorruptDesignTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    InitOutlineFonts();
  }

  // Feeds every variant to a design that already holds the valid one.
  template <typename Collection>
  void Feed(const std::vector<Bytes>& variants) {
    ScopedThrowingAssertions asserts;
    int loaded = 0, refused = 0;
    for (std::size_t i = 0; i < variants.size(); ++i) {
      Collection design;
      FillDesign(design);
      const Bytes before = Save(design);
      TMemoryStream in(variants[i]);
      try {
        design.LoadDesignFromStream(&in);
        ++loaded;
        // Whatever was read must also stand being written and read again.
        const Bytes again = Save(design);
        Collection copy;
        TMemoryStream back(again);
        copy.LoadDesignFromStream(&back);
      } catch (const EAssertionFailed& e) {
        ADD_FAILURE() << "variant " << i << ": failed check " << e.Message();
      } catch (const Exception& e) {
        ++refused;
        EXPECT_FALSE(e.Message().empty());
        if (Save(design) != before) ADD_FAILURE() << "variant " << i << " changed the open design: " << e.Message();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "variant " << i << ": foreign exception " << e.what();
      }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
  }
};

TEST_F(CorruptDesignTest, RealisticDesignRoundTrips) {
  CMachineCollectionDrawingContainer design;
  FillDesign(design);
  const Bytes good = Save(design);
  CMachineCollectionDrawingContainer loaded;
  TMemoryStream in(good);
  ASSERT_EQ(loaded.LoadDesignFromStream(&in), 0);
  EXPECT_EQ(in.GetPosition(), static_cast<std::int64_t>(good.size()));
  ASSERT_EQ(loaded.GetCount(), 6);
  for (int v = 0; v < 6; ++v) {
    EXPECT_EQ(loaded.GetContainer(v)->GetGraphObjCount(), 8);
    EXPECT_EQ(loaded.GetContainer(v)->GetGroupObjCount(), 3);
  }
  EXPECT_EQ(Save(loaded), good);
}

TEST_F(CorruptDesignTest, DamagedMachineDesignsLoadOrAreRefused) {
  CMachineCollectionDrawingContainer design;
  FillDesign(design);
  Feed<CMachineCollectionDrawingContainer>(Mutations(Save(design), 20240611u, 400, 600, 400));
}

// Plain views go through the conversion to machine views after the read.
TEST_F(CorruptDesignTest, DamagedPlainDesignsLoadOrAreRefused) {
  CCollectionDrawingContainer design;
  FillDesign(design);
  Feed<CMachineCollectionDrawingContainer>(Mutations(Save(design), 77u, 150, 250, 200));
}

// The oldest layouts take other branches in the item records.
TEST_F(CorruptDesignTest, DamagedOldVersionDesignsLoadOrAreRefused) {
  CCollectionDrawingContainer design;
  FillDesign(design);
  Bytes good = Save(design);
  std::vector<Bytes> variants;
  for (const char* digits : {"23", "17", "12"}) {
    Bytes b = good;
    b[5] = static_cast<std::uint8_t>(digits[0]);
    b[6] = static_cast<std::uint8_t>(digits[1]);
    for (Bytes& m : Mutations(b, 5u, 60, 80, 60)) variants.push_back(std::move(m));
  }
  ScopedThrowingAssertions asserts;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    CMachineCollectionDrawingContainer target;
    TMemoryStream in(variants[i]);
    try {
      target.LoadDesignFromStream(&in);
    } catch (const EAssertionFailed& e) {
      ADD_FAILURE() << "variant " << i << ": failed check " << e.Message();
    } catch (const Exception&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "variant " << i << ": foreign exception " << e.what();
    }
  }
}

// One view record read on its own, as a view copy does.
TEST_F(CorruptDesignTest, DamagedSelectionRecordsLoadOrAreRefused) {
  CMachineCollectionDrawingContainer design;
  FillDesign(design);
  CDrawingContainer* view = design.GetContainer(0);
  TMemoryStream out;
  view->SaveViewToStream(&out, false);
  const Bytes good = out.Bytes();
  ScopedThrowingAssertions asserts;
  for (const Bytes& b : Mutations(good, 99u, 150, 300, 200)) {
    CMachineCollectionDrawingContainer target;
    FillDesign(target);
    TMemoryStream in(b);
    try {
      target.GetContainer(1)->LoadViewFromStream(&in, &target);
    } catch (const EAssertionFailed& e) {
      ADD_FAILURE() << "failed check " << e.Message();
    } catch (const Exception&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "foreign exception " << e.what();
    }
  }
}

}  // namespace
