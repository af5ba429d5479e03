// Fabrication machines: stock-size and material suitability, accuracy values, the property
// rows of primitives, line styles, extents and shapes, the order of the part's machines, the
// status bar, composites forwarding to their halves, and what lines ask of their machine.
#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "foundation/common.h"
#include "machines/null_machine.h"
#include "support/plain_shop.h"
#include "support/plain_works.h"

namespace {

using PlainNullMachine = PlainKind<CNullMachine>;

// Gives the tests a design of six views, with the first one at hand for drawing. The owner from
// the base fixture points at this design, which is how a machine made with that owner finds its
// lines.
class FabricationMachineTest : public MachinesTest {
protected:
  FabricationMachineTest() {
    RegisterDrawingClasses();
    for (int v = 0; v < 6; ++v) design.AddContainer();
    top = dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0));
    owner.Design = &design;
  }
  // The drawing model reaches machines through one global registration, and a test may register a
  // works object that lives on its own stack. Clearing it here keeps a later test from reaching an
  // object that is gone. The design is a member, so it is destroyed after this body has run.
  ~FabricationMachineTest() override { SetMachineWorks(nullptr); }

  CMachineCollectionDrawingContainer design;
  CMachineDrawingContainer* top = nullptr;
};

// A machine whose part is 3 mm high and whose lines say what they are.
class HeightKind : public PlainRunMachine {
public:
  HeightKind(IMachineOwner& o, std::int32_t mti, TMachineToolTypes code) : PlainRunMachine(o, mti, code) {}
  double GetPartHeight() override { return 3.0; }
  // The text carries the ident of the primitive asked about, so a test can tell exactly which line
  // or group the machine was given.
  AnsiString GetLineKindText(CMachineDrawingPrim* line) override {
    return line == nullptr ? AnsiString("none") : "kind of " + std::to_string(line->GetIdent());
  }
};

class StatusRecorder : public IStatusPanels {
public:
  void SetPanelText(int panel, const AnsiString& text) override { Texts[panel] = text; }
  // A new text for a panel replaces the old one, so a test reads what the panel shows at that
  // moment.
  std::map<int, AnsiString> Texts;
};

TShapedMaterial Stock(double width, double length, double thickness) {
  TShapedMaterial stock;
  stock.Width = width;
  stock.Length = length;
  stock.Thickness = thickness;
  return stock;
}

}  // namespace

TEST_F(FabricationMachineTest, StockBelowTheBoundFabricatorsSmallestSizeIsRefused) {
  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  // The smallest of the three limits is 50, and it alone decides. A stock of 60 x 300 x 50
  // therefore passes although 60 is below the 100 and 50 is below the 200.
  PlainRecord limits(7, {{5, 100}, {6, 200}, {7, 50}});
  PlainSingleFabRecord sfr(&limits, machine.get());
  machine->SetSFR(&sfr);
  struct Case {
    double Width, Length, Thickness;
    bool Accepted;
  } cases[] = {
      {60, 300, 40, false},          // 40 < 50 - 1e-9
      {60, 300, 50, true},           // every size only needs the smallest limit
      {60, 300, 50 - 5e-10, true},   // within the tolerance
      {49.999998, 300, 60, false},
  };
  // The tolerance is tiny: 50 - 5e-10 passes, while a width of 49.999998 is 2e-6 short and fails
  // even though the other two sizes are ample.
  for (const Case& c : cases) {
    TShapedMaterial stock = Stock(c.Width, c.Length, c.Thickness);
    EXPECT_EQ(machine->IsShapedMaterialAcceptable(&stock, true), c.Accepted)
        << c.Width << " x " << c.Length << " x " << c.Thickness;
  }
}

TEST_F(FabricationMachineTest, WithoutABoundRecordTheSmallestLimitOfAllFabricatorsCounts) {
  // The smallest limit among the enabled fabricators is the 30 of the second one, so a thickness
  // of 29 fails and 30 passes. If the disabled third one counted, its limit of 1 would let the
  // thin stock through as well.
  owner.Fabricators.Add(8, 1, {{5, 100}, {6, 200}, {7, 50}, {11, 0.1}});
  owner.Fabricators.Add(8, 2, {{5, 30}, {6, 200}, {7, 80}, {11, 0.1}});
  owner.Fabricators.Add(8, 3, {{5, 1}, {6, 1}, {7, 1}}, false);  // a disabled fabricator
  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  TShapedMaterial thin = Stock(60, 300, 29);
  TShapedMaterial enough = Stock(60, 300, 30);
  EXPECT_FALSE(machine->IsShapedMaterialAcceptable(&thin, true));
  EXPECT_TRUE(machine->IsShapedMaterialAcceptable(&enough, true));

  // Bound, but asked not to use it: still every fabricator.
  PlainRecord strict(9, {{5, 100}, {6, 100}, {7, 100}});
  PlainSingleFabRecord sfr(&strict, machine.get());
  // The bound record's smallest limit is 100. The same stock, 30 thick, then fails when the second
  // argument asks for the bound record, and still passes against the 30 from the fabricator table
  // when it does not.
  machine->SetSFR(&sfr);
  EXPECT_TRUE(machine->IsShapedMaterialAcceptable(&enough, false));
  EXPECT_FALSE(machine->IsShapedMaterialAcceptable(&enough, true));
  EXPECT_THROW(machine->IsShapedMaterialAcceptable(nullptr, true), EAssertionFailed);
}

TEST_F(FabricationMachineTest, ABoundFabricatorLackingALimitIsAPriceFileError) {
  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  // Code 6 is left out on purpose. The stock would meet the remaining smallest limit of 50, so the
  // exception can come only from the missing entry: a gap in the record is reported, not skipped.
  PlainRecord incomplete(7, {{5, 100}, {7, 50}});
  PlainSingleFabRecord sfr(&incomplete, machine.get());
  machine->SetSFR(&sfr);
  TShapedMaterial stock = Stock(60, 300, 50);
  EXPECT_THROW(machine->IsShapedMaterialAcceptable(&stock, true), EDataInvalid);
}

TEST_F(FabricationMachineTest, PrepareTakesTheLargestAccuraciesOfTheEnabledFabricators) {
  // Code 11 feeds FAccuracy and code 12 FFaceChangeAccuracy. Among the enabled two the largest
  // values are 0.1 and 0.2, and they come from different fabricators, so the two maxima are taken
  // separately. The disabled third would raise both to 5.0.
  owner.Fabricators.Add(1, 1, {{11, 0.05}, {12, 0.2}});
  owner.Fabricators.Add(1, 2, {{11, 0.1}, {12, 0.1}});
  owner.Fabricators.Add(1, 3, {{11, 5.0}, {12, 5.0}}, false);
  // Has face changes, so the second accuracy is filled in too, and scales by ten so that the
  // effect of the adjusting hook is visible in the result.
  struct Milling : PlainRunMachine {
    Milling(IMachineOwner& o, std::int32_t mti) : PlainRunMachine(o, mti, mtMill) { FNoFaceChanges = false; }
    void AdjustAccuracyValue(double& value) override { value *= 10; }
  };
  auto flat = NewMachine<PlainRunMachine>(owner, 1, mtMill);
  EXPECT_DOUBLE_EQ(flat->FAccuracy, 0.1);
  EXPECT_DOUBLE_EQ(flat->FFaceChangeAccuracy, 0.0);  // no face changes: not set
  auto milling = NewMachine<Milling>(owner, 1);
  // The explicit call makes sure the values are taken with Milling's flag and override in place; a
  // virtual call from a base constructor would not reach the override. The result is 0.1 * 10 =
  // 1.0 for the accuracy, while the face change accuracy stays at 0.2, so the hook is not applied
  // to it.
  milling->Prepare();
  EXPECT_DOUBLE_EQ(milling->FAccuracy, 1.0);
  EXPECT_DOUBLE_EQ(milling->FFaceChangeAccuracy, 0.2);

  // The fabricators are still in the table, but with an invalid price file they are not consulted
  // and the accuracy stays at zero.
  owner.PriceFileValid = false;
  auto noFile = NewMachine<PlainRunMachine>(owner, 1, mtMill);
  EXPECT_DOUBLE_EQ(noFile->FAccuracy, 0.0);
}

TEST_F(FabricationMachineTest, DistinctAccuraciesAreSortedAdjustedAndOncePerValue) {
  owner.Fabricators.Add(1, 1, {{11, 0.1}});
  owner.Fabricators.Add(1, 2, {{11, 0.05}});
  owner.Fabricators.Add(1, 3, {{11, 0.1 + 1e-10}});
  owner.Fabricators.Add(1, 4, {{11, 0.3}}, false);
  auto machine = NewMachine<PlainRunMachine>(owner, 1, mtMill);
  // The 9.0 must be gone afterwards: the method replaces the caller's list and does not append to
  // it. The values 0.1 and 0.1 + 1e-10 count as one, and the 0.3 of the disabled fabricator is
  // left out, which leaves two values in rising order.
  std::vector<double> values{9.0};
  machine->GetDistinctPropertyValues(11, values);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_DOUBLE_EQ(values[0], 0.05);
  EXPECT_DOUBLE_EQ(values[1], 0.1);
}

TEST_F(FabricationMachineTest, EachPrimitiveClassHasItsPropertyRows) {
  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  CStraight straight(nullptr, -1);
  CCircle circle(nullptr, -1);
  CArc arc(nullptr, -1);
  CText text(nullptr, nullptr, -1);
  CSpline spline(nullptr, -1);
  CGroup group(1000001, false, nullptr);
  // The codes are compared in sequence, so a changed order of rows fails the test just as a
  // missing row does.
  struct Case {
    CDrawingPrim* Primitive;
    std::vector<std::int32_t> Codes;
  } cases[] = {
      {&straight, {1, 2, 4, 17, 101}},
      {&circle, {3, 9, 8, 4, 101}},
      {&arc, {3, 9, 5, 6, 4, 101}},
      {&text, {10, 11, 12, 14, 17, 13, 101}},
      {&spline, {4, 101}},
      {&group, {15, 16, 8, 20, 101}},
  };
  for (const Case& c : cases) {
    const TPrimitiveCodes* codes = nullptr;
    machine->GetPrimitiveCodes(c.Primitive, codes);
    ASSERT_NE(codes, nullptr) << c.Primitive->ClassName();
    std::vector<std::int32_t> expected = c.Codes;
    // The table has a fixed length of 20 and its unused places hold zero, so the short list is
    // padded before comparing. This also catches stray codes after the last expected one.
    expected.resize(20, 0);
    EXPECT_EQ(std::vector<std::int32_t>(codes->begin(), codes->end()), expected) << c.Primitive->ClassName();
  }
  const TPrimitiveCodes callers{};
  const TPrimitiveCodes* codes = &callers;
  // For a null primitive the out parameter is left alone: the caller's pointer still refers to its
  // own table.
  machine->GetPrimitiveCodes(nullptr, codes);
  EXPECT_EQ(codes, &callers);
}

TEST_F(FabricationMachineTest, TheAppropriateColumnDecidesWhichMaterialsPass) {
  TRawMaterial plain;  // fails every test
  // Sets whatever the columns below look at: flags for most processes, ratings in words for cold
  // forming and machining, and a tool material for the tool columns. A column added to the loop
  // needs its field filled here, or the first expectation fails for it.
  TRawMaterial able;
  able.ColdFormRating = "good";
  able.MachiningRating = "Excellent";
  able.ThermoFormAppropriate = able.InjectionMoldingAppropriate = able.ExtrudeAppropriate = 1;
  able.LaserCutAppropriate = able.WaterJetAppropriate = able.PunchAppropriate = 1;
  able.PunchToolMaterial = able.ExtrudeToolMaterial = able.InjectionMoldingToolMaterial = "D2";
  able.VacMoldToolMaterial = able.VacMoldDieCutToolMaterial = "D2";
  TRawMaterial poorlyRated;
  poorlyRated.ColdFormRating = "n/a";
  poorlyRated.MachiningRating = "Poor";

  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  for (const char* column :
       {"ColdFormAppropriate", "ThermoFormAppropriate", "ExtrudeAppropriate", "LaserCutAppropriate",
        "WaterJetAppropriate", "PunchAppropriate", "MachineAppropriate", "PunchToolAppropriate",
        "ExtrudeToolAppropriate", "InjectionMoldingAppropriate", "InjectionMoldingToolAppropriate",
        "VacMoldToolAppropriate", "VacMoldDieCutToolAppropriate"}) {
    // The column is switched on the same machine, so the answer must follow the column set last
    // and not one remembered from an earlier round.
    machine->SetAppropriateColumn(column);
    EXPECT_TRUE(machine->IsRawMaterialAppropriate(&able)) << column;
    EXPECT_FALSE(machine->IsRawMaterialAppropriate(&plain)) << column;
  }
  machine->SetAppropriateColumn("MachineAppropriate");
  // Having a rating is not enough: "Poor" is turned down where "Excellent" passed in the loop.
  EXPECT_FALSE(machine->IsRawMaterialAppropriate(&poorlyRated));
  machine->SetAppropriateColumn("");
  EXPECT_TRUE(machine->IsRawMaterialAppropriate(&plain));

  machine->SetAppropriateColumn("BendAppropriate");
  // Caught by hand because the message itself is examined. It must contain the first two
  // comparisons and the last one, so the whole list of accepted columns is in the failed
  // condition. The names appear there in capitals although the columns are set in mixed case, so
  // letter case does not matter.
  try {
    machine->IsRawMaterialAppropriate(&able);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("FN == \"COLDFORMAPPROPRIATE\" || FN == \"THERMOFORMAPPROPRIATE\""),
              AnsiString::npos);
    EXPECT_NE(e.Message().find("FN == \"VACMOLDDIECUTTOOLAPPROPRIATE\""), AnsiString::npos);
  }
}

TEST_F(FabricationMachineTest, LinesTakeTheMachinesColourLighterWhenAuxiliary) {
  // The entry is found by the machine's name, which for machine type 8 is "Laser Cut".
  owner.Colours.AddColor("Laser Cut", 0x00000080, 0x00000080);
  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  EXPECT_EQ(machine->GetColor(), 0x00000080u);

  // Without a line the machine answers with its plain style: its own colour, full opacity and no
  // width.
  const TDrawAttributes none = machine->GetLineStyle(nullptr);
  EXPECT_EQ(none.LineStyle, 1);
  EXPECT_EQ(none.Colour, 0x00000080u);
  EXPECT_DOUBLE_EQ(none.Width, 0.0);
  EXPECT_FLOAT_EQ(none.Alpha, 1.0f);
  EXPECT_EQ(none.RoundCaps, 1);
  EXPECT_EQ(none.ThinLine, 1);

  struct Case {
    std::int32_t LinkIdent;
    bool Auxiliary, Linked, Lighter;
  } cases[] = {{-1, false, false, false}, {-1, true, false, false}, {-1, true, true, true}, {12, false, false, true}};
  // An auxiliary line is drawn lighter only when it is also linked, while a line with a link
  // ident, here 12, is lighter without either flag. The ident -1 stands for no link.
  for (const Case& c : cases) {
    CStraight line(nullptr, -1);
    line.DrawAttributes.LineStyle = 2;
    line.DrawAttributes.Width = 0.4;
    line.DrawAttributes.Alpha = 0.5f;
    line.DrawAttributes.ThinLine = 0;
    // Set so that the check after the call means something: asking for the style clears the flag
    // on the line itself, so GetLineStyle changes its argument.
    line.Styled = true;
    line.LinkIdent = c.LinkIdent;
    line.Auxiliary = c.Auxiliary;
    line.Linked = c.Linked;
    // The result mixes two sources. Width and opacity are the line's own 0.4 and 0.5, whereas the
    // line style 2 and the thin-line value 0 are overruled by 1 and the colour comes from the
    // machine.
    const TDrawAttributes style = machine->GetLineStyle(&line);
    EXPECT_EQ(style.LineStyle, 1);
    EXPECT_EQ(style.Colour, c.Lighter ? ShadeColor(0x00000080, 176) : 0x00000080u) << c.LinkIdent;
    EXPECT_DOUBLE_EQ(style.Width, 0.4);
    EXPECT_FLOAT_EQ(style.Alpha, 0.5f);
    EXPECT_EQ(style.ThinLine, 1);
    EXPECT_FALSE(line.Styled);
  }

  // Without an entry in the colour table the lines are black.
  auto unnamed = NewMachine<PlainRunMachine>(owner, 25, mtWaterJet);
  EXPECT_EQ(unnamed->GetColor(), 0u);
}

TEST_F(FabricationMachineTest, ApplyLineStylesRecoloursTheMachinesRegionsOnly) {
  owner.Colours.AddColor("Laser Cut", 0x000000FF, 0x000000FF);
  auto machine = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  CCircle* own = top->AddCircleForMachine(mtLaserCutter, true, 0, 0, 5);
  CCircle* other = top->AddCircleForMachine(mtWaterJet, true, 20, 0, 5);
  // A colour that neither machine would give, so that any recolouring of the foreign circle shows
  // up.
  other->DrawAttributes.Colour = 0x00123456;
  machine->ApplyLineStyles(top);
  EXPECT_EQ(own->DrawAttributes.Colour, 0x000000FFu);
  EXPECT_EQ(other->DrawAttributes.Colour, 0x00123456u);
}

TEST_F(FabricationMachineTest, ExtentsComeFromTheTopViewAndHoldStillWhileCached) {
  auto machine = NewMachine<HeightKind>(owner, 8, mtLaserCutter);
  top->AddCircleForMachine(mtLaserCutter, true, 0, 0, 10);
  top->AddCircleForMachine(mtWaterJet, true, 100, 0, 40);  // another machine's lines
  double w, l, h;
  // The water jet circle reaches from x = 60 to 140. If it counted, the width would be 150 and not
  // the 20 of the laser circle's diameter.
  machine->GetExtents(w, l, h);
  // The circle's outline is measured on its polygon.
  EXPECT_NEAR(w, 20, 0.05);
  EXPECT_NEAR(l, 20, 0.05);
  EXPECT_DOUBLE_EQ(h, 3.0);
  EXPECT_TRUE(machine->HasLines());

  // The brackets nest. After two begins and one end the width is still 20 despite the new line
  // from -50 to 50; the second end releases the cache, and the next call measures 100. An
  // unmatched begin would keep stale extents.
  machine->BeginExtentsCache();
  machine->BeginExtentsCache();
  top->AddStraightForMachine(mtLaserCutter, true, -50, 0, 50, 0);
  machine->EndExtentsCache();
  machine->GetExtents(w, l, h);
  EXPECT_NEAR(w, 20, 0.05);  // still held by the outer bracket
  machine->EndExtentsCache();
  machine->GetExtents(w, l, h);
  EXPECT_NEAR(w, 100, 0.05);

  CMaterialShape block;
  machine->GetPartBlockShape(block);
  EXPECT_EQ(block.Quantity, 1);
  // Extents are in millimetres and shapes in inches, hence the division by 25.4; the height of 3
  // becomes about 0.118. The flat shape differs in having no thickness.
  EXPECT_NEAR(block.X, w / 25.4, 1e-12);
  EXPECT_NEAR(block.Z, 3 / 25.4, 1e-12);
  CMaterialShape flat;
  machine->GetPartFlatShape(flat);
  EXPECT_DOUBLE_EQ(flat.Z, 0.0);
  CMaterialShape stock;
  machine->GetStockShape(stock);
  EXPECT_DOUBLE_EQ(stock.X, block.X);

  auto idle = NewMachine<PlainRunMachine>(owner, 23, mtCNCPunch);
  EXPECT_FALSE(idle->HasLines());
}

TEST_F(FabricationMachineTest, ADesignCopyGivesTheFirstRegionThePartHeight) {
  auto machine = NewMachine<HeightKind>(owner, 8, mtLaserCutter);
  CCircle* first = top->AddCircleForMachine(mtLaserCutter, true, 0, 0, 10);
  CCircle* second = top->AddCircleForMachine(mtLaserCutter, true, 30, 0, 2);
  CCircle* foreign = top->AddCircleForMachine(mtWaterJet, true, 60, 0, 2);
  foreign->SetHeight(1, 7.0);
  machine->ProcessDesignCopy(&design);
  ASSERT_EQ(top->GetRegionCount(mtLaserCutter), 2);
  // The test does not rely on the order in which the container lists its regions. Whichever circle
  // is region 0 must get the height 3 and the other one 0, so the second expectation below is the
  // complement of the first. The water jet circle keeps its 7.
  const double firstHeight = top->GetRegion(mtLaserCutter, 0) == first ? 3.0 : 0.0;
  EXPECT_DOUBLE_EQ(first->GetHeightValue(), firstHeight);
  EXPECT_DOUBLE_EQ(second->GetHeightValue(), 3.0 - firstHeight);
  EXPECT_EQ(first->GetHeightMode(), 1);
  EXPECT_DOUBLE_EQ(foreign->GetHeightValue(), 7.0);
}

TEST_F(FabricationMachineTest, OrderOfThePartsMachinesSkipsNullMachines) {
  auto comment = NewMachine<PlainNullMachine>(owner, -1, mtComment);
  auto laser = NewMachine<PlainRunMachine>(owner, 8, mtLaserCutter);
  auto exportLines = NewMachine<PlainNullMachine>(owner, -1, mtExport);
  auto bender = NewMachine<PlainRunMachine>(owner, 10, mtBending);
  auto finisher = NewMachine<PlainFinisher>(owner, 6, mtFinisher);

  // A part made up of null machines has no first machine at all, and a machine outside the part is
  // not first either.
  owner.SetPartMachines({comment.get(), exportLines.get()});
  EXPECT_FALSE(laser->IsFirstMachine());
  EXPECT_FALSE(comment->IsFirstMachine());

  // The comment machine stands in front, yet the laser cutter counts as first because null
  // machines are passed over.
  owner.SetPartMachines({comment.get(), laser.get(), exportLines.get(), finisher.get(), bender.get()});
  EXPECT_TRUE(laser->IsFirstMachine());
  EXPECT_FALSE(bender->IsFirstMachine());
  EXPECT_EQ(laser->GetPreviousMachine(), nullptr);  // only a null machine before it
  EXPECT_EQ(bender->GetPreviousMachine(), laser.get());  // the finisher is no fabrication machine
  EXPECT_EQ(comment->GetPreviousMachine(), nullptr);
  // Looking forward is not the mirror of looking back: the next machine may be a null machine, so
  // the export lines are returned here, although the bender's previous machine skipped both them
  // and the finisher.
  EXPECT_EQ(laser->GetNextMachine(), exportLines.get());
  EXPECT_EQ(bender->GetNextMachine(), nullptr);
  EXPECT_EQ(NewMachine<PlainRunMachine>(owner, 19, mtTap)->GetNextMachine(), nullptr);  // not in the part
}

TEST_F(FabricationMachineTest, HalvesOfTheFirstCompositeAreFirst) {
  auto comment = NewMachine<PlainNullMachine>(owner, -1, mtComment);
  auto punch = NewMachine<PlainComposite>(owner, 3, mtPunch);
  auto bender = NewMachine<PlainRunMachine>(owner, 10, mtBending);
  owner.SetPartMachines({comment.get(), punch.get(), bender.get()});
  // A half is not in the part's list itself; it answers through its composite, which is the first
  // machine after the comment. Both halves therefore count as first.
  EXPECT_TRUE(punch->Run().IsFirstMachine());
  EXPECT_TRUE(punch->Tool().IsFirstMachine());
  // Neighbours are given as the composite and not as one of its halves.
  EXPECT_EQ(bender->GetPreviousMachine(), punch.get());
  EXPECT_EQ(punch->Run().GetNextMachine(), bender.get());
  EXPECT_EQ(punch->Tool().GetNextMachine(), nullptr);  // the tool half stands outside the order

  // With the order turned round the run half is no longer first, and its previous machine is again
  // looked up from the composite's place.
  owner.SetPartMachines({bender.get(), punch.get()});
  EXPECT_FALSE(punch->Run().IsFirstMachine());
  EXPECT_EQ(punch->Run().GetPreviousMachine(), bender.get());
}

TEST_F(FabricationMachineTest, AddToPartRefusesASecondMachineOfACode) {
  // Counts the notices of a changed material, which shows whether the part took the machine in and
  // told it so.
  struct Counting : PlainRunMachine {
    using PlainRunMachine::PlainRunMachine;
    void MaterialChanged() override { ++Changes; }
    int Changes = 0;
  };
  auto laser = NewMachine<Counting>(owner, 8, mtLaserCutter);
  auto otherLaser = NewMachine<Counting>(owner, 8, mtLaserCutter);
  auto punch = NewMachine<PlainComposite>(owner, 3, mtPunch);
  EXPECT_TRUE(laser->AddToPart());
  EXPECT_EQ(laser->Changes, 1);  // the part told it (OnAddedToPart)
  // Refused because of the equal machine code, although it is a different object. The count of
  // zero shows that a refused machine is not notified.
  EXPECT_FALSE(otherLaser->AddToPart());
  EXPECT_EQ(otherLaser->Changes, 0);
  EXPECT_TRUE(punch->AddToPart());
  EXPECT_FALSE(punch->Run().AddToPart());  // its code is the composite's
  EXPECT_EQ(owner.PartMachines(), (std::vector<CMachineTool*>{laser.get(), punch.get()}));
}

TEST_F(FabricationMachineTest, CompositesForwardToTheirHalves) {
  CompanionLog runLog, toolLog;
  auto punch = NewMachine<PlainComposite>(owner, 3, mtPunch);
  punch->Run().WithCompanions(runLog);
  punch->Tool().WithCompanions(toolLog);

  // One request makes a calculator in both halves but returns the run half's. The expert below is
  // handled differently: it comes from the run half and none is made for the tool half.
  IMachinePriceCalculator* calculator = punch->GetPriceCalculator();
  EXPECT_EQ(calculator, punch->Run().GetPriceCalculator());
  EXPECT_EQ(runLog.CalculatorsMade, 1);
  EXPECT_EQ(toolLog.CalculatorsMade, 1);  // the tool half holds its own afterwards
  EXPECT_EQ(punch->GetExpert(), punch->Run().GetExpert());
  EXPECT_EQ(toolLog.ExpertsMade, 0);

  // Mode changes must reach both halves, since each answers Is2DMode for itself.
  punch->Set2DMode(true);
  EXPECT_TRUE(punch->Run().Is2DMode());
  EXPECT_TRUE(punch->Tool().Is2DMode());

  CStraight line(nullptr, -1);
  const TPrimitiveCodes* codes = nullptr;
  punch->GetPrimitiveCodes(&line, codes);
  ASSERT_NE(codes, nullptr);
  // Code 1 is the first row for a straight, the same as a plain run machine gives.
  EXPECT_EQ((*codes)[0], 1);
  EXPECT_TRUE(punch->MakesTappableHoles());

  punch->Tool().FToolID = "T-1";
  // The quantity has to survive Prepare, which reaches the tool half through the composite.
  punch->Tool().FToolQuantity = 4;
  punch->Prepare();
  EXPECT_EQ(punch->Tool().FToolID, "");
  EXPECT_EQ(punch->Tool().FToolQuantity, 4);
}

TEST_F(FabricationMachineTest, StatusBarShowsTheMachineAndTheSelectionsKind) {
  auto machine = NewMachine<HeightKind>(owner, 8, mtLaserCutter);
  CStraight* a = top->AddStraightForMachine(mtLaserCutter, true, 0, 0, 10, 0);
  CStraight* b = top->AddStraightForMachine(mtLaserCutter, true, 10, 0, 10, 10);
  CStraight* c = top->AddStraightForMachine(mtLaserCutter, true, 0, 5, 0, 10);
  StatusRecorder bar;

  // A reference to the view's own selection group, so the calls that select and clear below change
  // what ShowStatus is given without fetching it again.
  CGroup& selection = *top->ftmpGroup;
  top->SelectItem(a);
  machine->ShowStatus(bar, &selection);
  EXPECT_EQ(bar.Texts[0], "Laser Cut");
  EXPECT_EQ(bar.Texts[1], "kind of " + std::to_string(a->GetIdent()));

  top->ClearSelection();
  CGraphic* pair[2] = {b, c};
  // Selecting one group that holds two lines makes the group itself the item described: the status
  // carries the ident of inner, not that of b or c.
  CGroup* inner = top->NewGroupFromItems(pair, 2);
  top->SelectItem(inner);
  machine->ShowStatus(bar, &selection);
  EXPECT_EQ(bar.Texts[1], "kind of " + std::to_string(inner->GetIdent()));

  CGraphic* single[1] = {a};
  // The selection is not cleared before this, so it now holds two groups, inner and the new one
  // around a.
  top->SelectItem(top->NewGroupFromItems(single, 1));
  machine->ShowStatus(bar, &selection);
  EXPECT_EQ(bar.Texts[1], "");
  top->ClearSelection();
}

// The drawing model reaches machines as CLineMachine: names, parameters, descriptions, tool
// halves, and whether a machine shapes the part in depth.
TEST_F(FabricationMachineTest, LinesAskTheirMachineThroughTheDrawingModel) {
  // A type of its own under the base's class name, so the dynamic_cast below can prove that a
  // line's parameters came from the Molding override.
  struct OwnParams : CMachineParams {
    const char* ClassName() const override { return "CMachineParams"; }
  };
  struct Molding : HeightKind {
    // A part that is not flat is what makes this machine work in depth; the laser cutter keeps the
    // default and does not.
    Molding(IMachineOwner& o, std::int32_t mti) : HeightKind(o, mti, mtInjectionMolding) { FFlatPart = false; }
    std::unique_ptr<CMachineParams> CreateLineParams() override { return std::make_unique<OwnParams>(); }
  };
  auto molding = NewMachine<Molding>(owner, 16);
  auto laser = NewMachine<HeightKind>(owner, 8, mtLaserCutter);
  auto comment = NewMachine<PlainNullMachine>(owner, -1, mtComment);
  auto punch = NewMachine<PlainComposite>(owner, 3, mtPunch);
  auto finisher = NewMachine<PlainFinisher>(owner, 6, mtFinisher);
  PlainWorks works;
  // Lines know their machine by its code, and this table turns the code into the object that
  // answers for them.
  works.Machines = {{mtInjectionMolding, molding.get()}, {mtLaserCutter, laser.get()}, {mtComment, comment.get()},
                    {mtPunch, punch.get()}, {mtFinisher, finisher.get()}};
  // Registered before anything is drawn, because a new line gets its parameters from its machine.
  SetMachineWorks(&works);

  CStraight* cut = top->AddStraightForMachine(mtLaserCutter, true, 0, 0, 10, 0);
  // Row 101 joins the machine's name and its text for this very line.
  EXPECT_EQ(cut->GetPropertyText(101, ""), "Laser Cut kind of " + std::to_string(cut->GetIdent()));
  top->AddStraightForMachine(mtComment, true, 0, 9, 10, 9);
  EXPECT_EQ(top->GetViewMachineTool(), mtMill);  // no machine works in depth: the default
  CStraight* molded = top->AddStraightForMachine(mtInjectionMolding, true, 0, 5, 10, 5);
  EXPECT_NE(dynamic_cast<OwnParams*>(molded->GetMachineParams()), nullptr);
  // The view's machine changes from the default as soon as it holds a line whose machine works in
  // depth. The laser and comment lines drawn earlier had no such effect.
  EXPECT_EQ(top->GetViewMachineTool(), mtInjectionMolding);

  EXPECT_EQ(punch->GetToolMachine(), &punch->Tool());
  EXPECT_EQ(laser->GetToolMachine(), nullptr);
  EXPECT_FALSE(laser->WorksInDepth());
  EXPECT_TRUE(molding->WorksInDepth());
  EXPECT_FALSE(comment->WorksInDepth());
  EXPECT_FALSE(finisher->IsFabricationMachine());
  // The finisher is no fabrication machine but still supplies parameters for lines. The caller
  // owns the returned object, so it is held in a unique_ptr.
  std::unique_ptr<CMachineParams> finisherParams(finisher->CreateDefaultLineParams());
  EXPECT_NE(finisherParams, nullptr);
}

namespace {

// A kind that registers its colour the way the machine kinds do, in its constructor.
class ColouredKind : public PlainRunMachine {
public:
  ColouredKind(IMachineOwner& o, std::int32_t mti, TMachineToolTypes code, const char* item = nullptr)
      : PlainRunMachine(o, mti, code) {
    // The base constructor has already run here, so FName is set and can serve as the name when no
    // other item is given.
    RegisterColor(item != nullptr ? AnsiString(item) : FName);
  }
};

}  // namespace

TEST_F(FabricationMachineTest, KindsRegisterTheirDefaultColourOnce) {
  // Making the machine is enough to put its entry in the colour table. The value 128 is a dark
  // red, held both as the colour in use and as the default.
  auto laser = NewMachine<ColouredKind>(owner, 8, mtLaserCutter);
  ASSERT_EQ(owner.Colours.GetCount(), 1);
  EXPECT_EQ(owner.Colours.GetItem(0), (TMachineColorItem{"Laser Cut", 128, 128}));
  EXPECT_EQ(laser->GetColor(), 128u);
  // The user's colour stays when another machine of the name is made.
  owner.Colours.SetColor("Laser Cut", 0x00123456);
  // Registering a name that is already in the table neither adds a second entry nor puts the
  // default back.
  auto again = NewMachine<ColouredKind>(owner, 8, mtLaserCutter);
  EXPECT_EQ(owner.Colours.GetCount(), 1);
  EXPECT_EQ(again->GetColor(), 0x00123456u);
  // The machine is destroyed at the end of this statement, but its colour stays in the owner's
  // table. The expected value has 192 in all three colour bytes, a light grey.
  NewMachine<ColouredKind>(owner, 25, mtWaterJet, "Comment to machinist");
  EXPECT_EQ(owner.Colours.GetColor("Comment to machinist"), 192u + 256 * 192 + 65536 * 192);
  // A name without a default colour is the program's fault.
  EXPECT_THROW(NewMachine<ColouredKind>(owner, 21, mtWaterJet), EAssertionFailed);
}
