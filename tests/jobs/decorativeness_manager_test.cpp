// The decorative options: loading from the price file's table, the boxes laid out by a plain
// toolkit, the coupling of uniform finish (4) and avoid dents (6), and the job's choice through
// the boxes (item 5 only for bent parts, Cancel keeps everything).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "jobs/decorativeness_manager.h"
#include "jobs/design_blocks.h"
#include "jobs/support/fabricator_tables.h"
#include "jobs/support/works_fixture.h"

using namespace works_test;

namespace {

// A control of the plain toolkit: what the manager set, and a height per kind.
struct PlainControl {
  // Keep the order of the fields: the create calls and the Panel fixtures fill them by position.
  bool IsLabel = false;
  AnsiString Text;
  bool Checked = false;
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Records controls in memory in place of real widgets. A control reference is the address of a
// PlainControl, and Controls owns the ones created here; freeing one empties its slot but does not
// shorten the vector.
class PlainToolkit : public IDecorativeToolkit {
public:
  TControlRef CreateLabel(TControlRef, const AnsiString& text, int left, int top) override {
    // A label has a fixed width of 300, while its height comes from LabelHeight so that a test can
    // check how the layout follows it.
    return Make({true, text, false, left, top, 300, LabelHeight});
  }
  TControlRef CreateCheckBox(TControlRef, const AnsiString& caption, bool checked, int left, int top,
                             int width) override {
    return Make({false, caption, checked, left, top, width, BoxHeight});
  }
  int GetHeight(TControlRef control) override { return Of(control).Height; }
  int GetWidth(TControlRef control) override { return Of(control).Width; }
  void SetHeight(TControlRef control, int height) override { Of(control).Height = height; }
  bool IsChecked(TControlRef box) override { return Of(box).Checked; }
  void SetChecked(TControlRef box, bool checked) override { Of(box).Checked = checked; }
  void FreeControl(TControlRef control) override {
    // Counts calls, even when the reference matches no slot; Live() tells what really remains.
    ++Freed;
    for (auto& made : Controls)
      if (made.get() == control) made.reset();
  }

  // The cast is unchecked. The group panel passes through here too, although the toolkit did not
  // create it, so it must also be a PlainControl.
  static PlainControl& Of(TControlRef control) { return *static_cast<PlainControl*>(control); }
  TControlRef Make(PlainControl control) {
    // Each control has its own heap allocation, so references already handed out stay valid when
    // the vector grows.
    Controls.push_back(std::make_unique<PlainControl>(control));
    return Controls.back().get();
  }
  int Live() const {
    int n = 0;
    for (const auto& made : Controls) n += made != nullptr;
    return n;
  }

  // Read when a control is created; a later change does not resize existing controls.
  int LabelHeight = 17, BoxHeight = 21;
  int Freed = 0;
  std::vector<std::unique_ptr<PlainControl>> Controls;
};

// The table as the price file writes it: code, name, surcharge.
std::string DecorativeTable(const std::vector<std::tuple<int, std::string, std::string>>& rows) {
  // Builds the section header, the column names, the row count and then rows numbered from 1. The
  // first item of kItems becomes "1=2;Deburr all edges;3".
  std::string text = "[DecorativeItemsTable]\nStructure=DecorativeItemsTableCount;Names;SurchargePercent\n";
  text += "DecorativeItemsTableCount=" + std::to_string(rows.size()) + "\n";
  int n = 0;
  for (const auto& [code, name, percent] : rows)
    text += std::to_string(++n) + "=" + std::to_string(code) + ";" + name + ";" + percent + "\n";
  return text;
}

// Tests address these both by position (0 to 3) and by id (2, 4, 5, 6). Id 3 is absent on purpose
// and serves as the unknown option.
const std::vector<std::tuple<int, std::string, std::string>> kItems = {
    {2, "Deburr all edges", "3"},
    {4, "Uniform finish", "7.5"},
    {5, "No marks at bends", "4"},
    {6, "Avoid or remove all scratches and dents", "10"}};

// Installs the recording toolkit for one test and puts the previous one back. Managers are locals
// of the test body, so they are destroyed, and free their boxes, before the destructor here runs.
class DecorativeTest : public ::testing::Test {
protected:
  DecorativeTest() { previous_ = SetDecorativeToolkit(&Toolkit); }
  ~DecorativeTest() override { SetDecorativeToolkit(previous_); }

  std::unique_ptr<CDecorativenessManager> Load(const std::vector<std::tuple<int, std::string, std::string>>& rows) {
    // The fixture keeps the store so that it outlives the returned manager. A second Load replaces
    // it, so be done with the earlier manager first.
    store_ = std::make_unique<fab_test::Store>(DecorativeTable(rows));
    return std::make_unique<CDecorativenessManager>(&store_->store);
  }
  // The box of an item; fails the test when it has none.
  PlainControl& Box(CDecorativenessManager& manager, int id) {
    TDecorativeItem* item = manager.FindItem(id);
    EXPECT_NE(item, nullptr);
    EXPECT_NE(item->CheckBox, nullptr);
    return PlainToolkit::Of(item->CheckBox);
  }
  // The customer clicks the box: it toggles, then the manager hears of it.
  void Click(CDecorativenessManager& manager, int id) {
    TDecorativeItem* item = manager.FindItem(id);
    PlainToolkit::Of(item->CheckBox).Checked = !PlainToolkit::Of(item->CheckBox).Checked;
    // The manager is given only the control, so it has to find the item behind it and read the new
    // state through the toolkit.
    manager.CheckBoxClicked(item->CheckBox);
  }
  // Lists the items in table order, which is also the order of the boxes from the top.
  std::vector<TDecorativeItem*> All(CDecorativenessManager& manager) {
    std::vector<TDecorativeItem*> items;
    for (int i = 0; i < manager.GetItemsCount(); ++i) items.push_back(manager.GetItemAt(i));
    return items;
  }

  PlainToolkit Toolkit;
  // The width of 400 leads to boxes 300 wide, and the height of 20 is too small for any layout, so
  // the group has to grow.
  PlainControl Panel{false, "Decorative", false, 0, 0, 400, 20};
  ScopedThrowingAssertions assertions;

private:
  std::unique_ptr<fab_test::Store> store_;
  IDecorativeToolkit* previous_ = nullptr;
};

TEST_F(DecorativeTest, LoadsTheTableInOrderWithItsSurcharges) {
  auto manager = Load(kItems);
  ASSERT_EQ(manager->GetItemsCount(), 4);
  const std::vector<std::pair<int, double>> expected = {{2, 3.0}, {4, 7.5}, {5, 4.0}, {6, 10.0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(manager->GetItemAt(i)->ID, expected[i].first);
    EXPECT_DOUBLE_EQ(manager->GetItemAt(i)->SurchargePercent, expected[i].second);
    EXPECT_FALSE(manager->GetItemAt(i)->Checked);
    EXPECT_EQ(manager->GetItemAt(i)->CheckBox, nullptr);
  }
  EXPECT_EQ(manager->GetItemAt(3)->Caption, "Avoid or remove all scratches and dents");
  // An unknown id is an ordinary answer of null, whereas a position outside 0 to count - 1 is a
  // caller's error and throws.
  EXPECT_EQ(manager->FindItem(3), nullptr);
  EXPECT_THROW(manager->GetItemAt(4), EAssertionFailed);
  EXPECT_THROW(manager->GetItemAt(-1), EAssertionFailed);

  // Without a valid price file there is nothing to choose and no box to show.
  CDecorativenessManager empty(nullptr);
  EXPECT_EQ(empty.GetItemsCount(), 0);
  empty.CreateCheckBoxes(&Panel, {}, false);
  EXPECT_EQ(Toolkit.Live(), 0);
}

TEST_F(DecorativeTest, BoxesStackFromTheTopAndTheGroupFitsThem) {
  auto manager = Load(kItems);
  struct Case {
    bool hint;
    int labelHeight, boxHeight;
  };
  // The panel keeps its height between cases. The expected 127, 147 and 148 therefore also show
  // that the height is set from the contents and not added to.
  for (const Case& c : {Case{false, 17, 21}, Case{true, 17, 21}, Case{true, 30, 18}}) {
    SCOPED_TRACE(c.hint);
    Toolkit.LabelHeight = c.labelHeight;
    Toolkit.BoxHeight = c.boxHeight;
    // Boxes take their initial state from the items, so this must come before they are created.
    manager->GetItemAt(1)->Checked = true;
    manager->CreateCheckBoxes(&Panel, All(*manager), c.hint);
    // The boxes start at 38, or below the hint when there is one: 38 + 17 + 3 = 58 in the second
    // case and 38 + 30 + 3 = 71 in the third.
    const int first = 38 + (c.hint ? c.labelHeight + 3 : 0);
    for (int i = 0; i < 4; ++i) {
      const PlainControl& box = PlainToolkit::Of(manager->GetItemAt(i)->CheckBox);
      EXPECT_EQ(box.Top, first + i * c.boxHeight);
      EXPECT_EQ(box.Left, 10);
      EXPECT_EQ(box.Width, 300);  // the group's width less 100
      EXPECT_EQ(box.Text, manager->GetItemAt(i)->Caption);
      EXPECT_EQ(box.Checked, i == 1);
    }
    EXPECT_EQ(Panel.Height, first + 4 * c.boxHeight + 5);
    if (c.hint) {
      ASSERT_NE(manager->GetHintLabel(), nullptr);
      const PlainControl& label = PlainToolkit::Of(manager->GetHintLabel());
      EXPECT_EQ(label.Text, "To improve finish uncheck Specifications: Mill 3-Axis CNC | \"Allow machining using "
                            "manual (non-CNC) machine\"");
      EXPECT_EQ(label.Top, 38);
    } else {
      EXPECT_EQ(manager->GetHintLabel(), nullptr);
    }
    // False discards the states of the boxes; the controls, hint label included, are freed either
    // way.
    manager->DestroyCheckBoxes(false);
    EXPECT_EQ(Toolkit.Live(), 0);
    EXPECT_EQ(manager->GetHintLabel(), nullptr);
  }
}

TEST_F(DecorativeTest, UniformFinishAndAvoidDentsGoTogether) {
  auto manager = Load(kItems);
  // Start state of 2, 4, 5, 6; the click; the end state.
  struct Case {
    const char* name;
    std::vector<bool> start;
    int click;
    std::vector<bool> end;
  };
  // The rule behind the cases is that uniform finish implies avoid dents. Checking 4 therefore
  // pulls 6 in and unchecking 6 drops 4, while the two opposite clicks keep the rule by themselves
  // and change nothing else.
  const std::vector<Case> cases = {
      {"checking uniform finish checks avoid dents", {false, false, false, false}, 4, {false, true, false, true}},
      {"unchecking avoid dents unchecks uniform finish", {false, true, false, true}, 6, {false, false, false, false}},
      {"unchecking uniform finish keeps avoid dents", {false, true, false, true}, 4, {false, false, false, true}},
      {"checking avoid dents leaves uniform finish", {false, false, false, false}, 6, {false, false, false, true}},
      {"other boxes couple nothing", {false, false, false, true}, 2, {true, false, false, true}},
      {"nor does the bent-part box", {false, true, false, true}, 5, {false, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 4; ++i) manager->GetItemAt(i)->Checked = c.start[i];
    manager->CreateCheckBoxes(&Panel, All(*manager), false);
    Click(*manager, c.click);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PlainToolkit::Of(manager->GetItemAt(i)->CheckBox).Checked, c.end[i]) << i;
    // The items learn the boxes only when the page is accepted.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->GetItemAt(i)->Checked, c.start[i]);
    // True copies the states of the boxes to the items before the next case sets its own start.
    manager->DestroyCheckBoxes(true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->GetItemAt(i)->Checked, c.end[i]);
  }
  // A box the manager did not make is nobody's.
  PlainControl stranger;
  manager->CheckBoxClicked(&stranger);
  // Items without a box hold a null CheckBox, so a null reference must not be taken for a match
  // with one of them.
  manager->CheckBoxClicked(nullptr);
}

TEST_F(DecorativeTest, APartnerMissingFromThePriceFileCouplesNothing) {
  // Without avoid dents, checking uniform finish; without uniform finish, unchecking avoid dents.
  for (int missing : {6, 4}) {
    SCOPED_TRACE(missing);
    std::vector<std::tuple<int, std::string, std::string>> rows;
    for (const auto& row : kItems)
      if (std::get<0>(row) != missing) rows.push_back(row);
    auto manager = Load(rows);
    const int clicked = missing == 6 ? 4 : 6;
    // Sets the state from which the click would trigger the coupling: 4 starts unchecked and gets
    // checked, 6 starts checked and gets unchecked.
    manager->FindItem(clicked)->Checked = clicked == 6;
    manager->CreateCheckBoxes(&Panel, All(*manager), false);
    // The lookup of the partner finds nothing here, so the manager has to cope with a null item.
    EXPECT_NO_THROW(Click(*manager, clicked));
    EXPECT_EQ(Box(*manager, clicked).Checked, clicked == 4);
    manager->DestroyCheckBoxes(false);
  }
}

TEST_F(DecorativeTest, ShowingAgainReplacesTheBoxesAndTheManagerFreesWhatIsShown) {
  auto manager = Load(kItems);
  manager->CreateCheckBoxes(&Panel, All(*manager), true);
  manager->CreateCheckBoxes(&Panel, All(*manager), true);
  // Four boxes and the hint label; had the first set been kept there would be ten.
  EXPECT_EQ(Toolkit.Live(), 5);
  // Destroying the manager with the page still open must free the controls, without a call to
  // DestroyCheckBoxes.
  manager.reset();
  EXPECT_EQ(Toolkit.Live(), 0);
}

// The job's side through the real manager installed as the works object's decorative items.
class JobDecorativeTest : public WorksTest {
protected:
  JobDecorativeTest() : store_(DecorativeTable(kItems)) {
    previousToolkit_ = SetDecorativeToolkit(&Toolkit);
    InstallDecorativeItemsSlot(&store_.store);
  }
  ~JobDecorativeTest() override { SetDecorativeToolkit(previousToolkit_); }

  // The cast to a reference throws std::bad_cast if the slot holds some other implementation, so a
  // wrong set-up fails at once.
  CDecorativenessManager& Manager() { return dynamic_cast<CDecorativenessManager&>(*Works().GetDecorativeItems()); }
  // An item counts as shown while it has a box, so this relies on the manager clearing CheckBox
  // when boxes go away.
  std::vector<int> Shown() {
    std::vector<int> ids;
    for (int i = 0; i < Manager().GetItemsCount(); ++i)
      if (Manager().GetItemAt(i)->CheckBox != nullptr) ids.push_back(Manager().GetItemAt(i)->ID);
    return ids;
  }
  // Returns a copy, which later changes to the job do not affect.
  std::vector<int> Chosen() { return Job().FDecorativeItemIDs; }
  // Changes the box without telling the manager, so the coupling of 4 and 6 does not run and a
  // test must set each box itself.
  void SetBox(int id, bool checked) { PlainToolkit::Of(Manager().FindItem(id)->CheckBox).Checked = checked; }

  PlainToolkit Toolkit;
  PlainControl Panel{false, "Decorative", false, 0, 0, 400, 20};

private:
  fab_test::Store store_;
  IDecorativeToolkit* previousToolkit_ = nullptr;
};

TEST_F(JobDecorativeTest, TheBentPartOptionNeedsTheBender) {
  AddLine(Design(), 0, mtLaserCutter);
  UseMachines({mtLaserCutter});
  Job().AddDecorativeItem(5);
  Job().AddDecorativeItem(4);
  Job().FillDecorativeItemsControl(&Panel);
  EXPECT_EQ(Shown(), (std::vector<int>{2, 4, 6}));
  EXPECT_TRUE(PlainToolkit::Of(Manager().FindItem(4)->CheckBox).Checked);
  Job().ApplyDecorativeItemsControl(true);
  // Item 5 had no box: saving drops it.
  EXPECT_EQ(Chosen(), (std::vector<int>{4}));

  UseMachines({mtLaserCutter, mtBending});
  Job().FillDecorativeItemsControl(&Panel);
  EXPECT_EQ(Shown(), (std::vector<int>{2, 4, 5, 6}));
  // Only 5 is set by hand; 4 is in the saved result because the refilled page starts from the
  // job's earlier choice.
  SetBox(5, true);
  Job().ApplyDecorativeItemsControl(true);
  EXPECT_EQ(Chosen(), (std::vector<int>{4, 5}));
  EXPECT_EQ(Toolkit.Live(), 0);
}

TEST_F(JobDecorativeTest, CancelChangesNothingAndUncheckingAllEndsTheDecorativeJob) {
  UseMachines({mtLaserCutter});
  Job().AddDecorativeItem(4);
  Job().AddDecorativeItem(6);
  Job().FillDecorativeItemsControl(&Panel);
  SetBox(4, false);
  SetBox(2, true);
  Job().ApplyDecorativeItemsControl(false);
  EXPECT_EQ(Chosen(), (std::vector<int>{4, 6}));
  // Filling the page had copied the job's choice into the items, and cancelling leaves that copy
  // alone too: 4 stays on and 2 off.
  EXPECT_TRUE(Manager().FindItem(4)->Checked);
  EXPECT_FALSE(Manager().FindItem(2)->Checked);
  EXPECT_EQ(Toolkit.Live(), 0);

  Job().FillDecorativeItemsControl(&Panel);
  SetBox(4, false);
  // Clearing 4 alone would leave 6 chosen and the job still decorative.
  SetBox(6, false);
  Job().ApplyDecorativeItemsControl(true);
  EXPECT_TRUE(Chosen().empty());
  EXPECT_FALSE(Job().IsDecorativeJob());
}

TEST_F(JobDecorativeTest, TheDesignKeepsTheChoiceWhileThePriceFileOffersIt) {
  InstallDesignFileBlocks();
  UseMachines({mtLaserCutter});
  Job().AddDecorativeItem(4);
  Job().AddDecorativeItem(6);
  Job().AddDecorativeItem(3);  // not an option of the price file
  EXPECT_EQ(Chosen(), (std::vector<int>{4, 6}));
  TMemoryStream written;
  Job().GetBlocks()->Write(written);
  // The bytes are taken out of the stream so that both passes can read the same design after the
  // job that wrote it is gone.
  const std::vector<std::uint8_t> bytes = written.TakeBytes();
  // The valid case has to come first: the second pass replaces the installed slot with an empty
  // one, and nothing puts the store back.
  for (bool validPriceFile : {true, false}) {
    SCOPED_TRACE(validPriceFile);
    // Starts each pass with a new job. In the old one 4 and 6 would still be chosen, and the read
    // would prove nothing.
    DestroyWorks();
    if (!validPriceFile) InstallDecorativeItemsSlot(nullptr);
    UseMachines({mtLaserCutter});
    TMemoryStream stream(bytes);
    // The read reports success in both passes; losing the options does not make the design
    // unreadable.
    EXPECT_EQ(Job().GetBlocks()->Read(stream), 0);
    // Without a valid price file there are no options, so the design's choice is dropped.
    EXPECT_EQ(Chosen(), validPriceFile ? (std::vector<int>{4, 6}) : std::vector<int>{});
  }
  DestroyWorks();
  RemoveDesignFileBlocks();
}

// A price file whose table of options cannot be read: the error is shown and the works object is
// made with the rest of the price file, without options.
class UnreadableOptionsTest : public WorksTest {
protected:
  // The structure line lacks the SurchargePercent column, and the row accordingly has two fields
  // where a full table has three.
  UnreadableOptionsTest() : store_("[DecorativeItemsTable]\nStructure=DecorativeItemsTableCount;Names\n1=4;Uniform finish\n") {
    InstallDecorativeItemsSlot(&store_.store);
  }
  fab_test::Store store_;
};

TEST_F(UnreadableOptionsTest, TheJobGoesOnWithoutOptions) {
  // The slot still yields an object, with a count of zero, so callers need no separate case for a
  // missing manager.
  ASSERT_NE(Works().GetDecorativeItems(), nullptr);
  EXPECT_EQ(Works().GetDecorativeItems()->GetCount(), 0);
  // Exactly one dialog is expected; the assertion also guards the indexing below.
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_NE(Dialogs.Messages[0].second.find("Your pricing file is out of date"), std::string::npos)
      << Dialogs.Messages[0].second;
}

TEST_F(JobDecorativeTest, TheHintShowsForAMillThatMayMachineByHand) {
  AddLine(Design(), 0, mtMill);
  UseMachines({mtMill});
  // The flag is changed on the machine between two fills of the same job, so the hint must be
  // decided anew each time the page is filled.
  Machine<TestMill>(mtMill).Manual = true;
  Job().FillDecorativeItemsControl(&Panel);
  EXPECT_NE(Manager().GetHintLabel(), nullptr);
  Job().ApplyDecorativeItemsControl(false);
  Machine<TestMill>(mtMill).Manual = false;
  Job().FillDecorativeItemsControl(&Panel);
  EXPECT_EQ(Manager().GetHintLabel(), nullptr);
  Job().ApplyDecorativeItemsControl(false);
}

}  // namespace
