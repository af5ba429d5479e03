// Giving lines a machine as the machine chooser does: the machines offered (the export machine
// never, names listed without " Run" and looked up in full), the entry preselected for a
// line's own machine with its error, and OK's assignment: texts switching kind as they enter or
// leave the comment lines, a machine that lost its last line leaving the part, the default
// machine of new lines, one undo step, and nothing undefined ever assigned.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <typeinfo>

#include "common/recording_help.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "foundation/help_topics.h"
#include "foundation/preferences.h"
#include "jobs/machine_assignment.h"
#include "support/works_fixture.h"

using namespace works_test;
using ::testing::Contains;
using ::testing::Not;

namespace {

class MachineAssignment : public WorksTest {
protected:
  MachineAssignment() {
    SetProgramLevel(2);
    Top().UndoEnabled = true;
    // As the program's works object does: the default machine is the type of new lines.
    SetDefaultMachineListener([this](std::uint8_t type) { Works().SetCurrentMachineType(type); });
  }
  ~MachineAssignment() override { SetDefaultMachineListener(nullptr); }
  CMachineDrawingContainer& Top() { return *dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(0)); }
  CGroup* Select(std::initializer_list<CDrawingPrim*> items) {
    CGroup* selection = Top().ftmpGroup.get();
    selection->Clear();
    for (CDrawingPrim* item : items) selection->Insert(item);
    return selection;
  }
  template <class T>
  std::vector<T*> Texts() {
    std::vector<T*> found;
    for (CGraphic* p : *Top().GraphObjList)
      if (typeid(*p) == typeid(T)) found.push_back(static_cast<T*>(p));
    return found;
  }
};

}  // namespace

TEST_F(MachineAssignment, TheOfferListsNamesWithoutRunAndNeverTheExportMachine) {
  CStraight* line = AddLine(Design(), 0, mtLaserCutter);
  CMachineChoice choice(Works());
  choice.Build(line);
  const std::vector<AnsiString> listed = choice.ListedNames();
  ASSERT_EQ(listed.size(), choice.Names().size());
  EXPECT_THAT(choice.Names(), Not(Contains(Machine(mtExport).GetName())));
  EXPECT_THAT(choice.Names(), Contains(Machine(mtComment).GetName()));
  for (const AnsiString& name : listed) EXPECT_EQ(name.find(" Run"), AnsiString::npos) << name;

  // "Punch Fixed Run" is listed as "Punch Fixed" and still found by its full name.
  const int punch = choice.IndexOfType(mtPunch);
  ASSERT_GE(punch, 0);
  EXPECT_EQ(choice.Names()[static_cast<std::size_t>(punch)], "Punch Fixed Run");
  EXPECT_EQ(listed[static_cast<std::size_t>(punch)], "Punch Fixed");
  EXPECT_EQ(choice.TypeAt(punch), mtPunch);
  EXPECT_EQ(choice.TypeAt(-1), kNoMachineChosen);
  EXPECT_EQ(choice.TypeAt(static_cast<int>(listed.size())), kNoMachineChosen);
}

TEST_F(MachineAssignment, TheLinesOwnMachineIsPreselectedOrReplacedWithAnError) {
  struct Case {
    const char* Name;
    int View;
    std::uint8_t Type;
    const char* Error;
    std::uint8_t Preselected;
  };
  const Case cases[] = {
      {"a laser line in the Top view", 0, mtLaserCutter, "", mtLaserCutter},
      {"an export line: the comment lines", 0, mtExport, kMachineNotForModeText, mtComment},
      {"a laser line in a side view: the first machine", 2, mtLaserCutter, kMachineNotForViewText, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CStraight* line = AddLine(Design(), c.View, c.Type);
    CMachineChoice choice(Works());
    choice.Build(line);
    AnsiString error;
    const int index = choice.InitialIndex(error);
    EXPECT_EQ(error, c.Error);
    if (c.Preselected == 255) EXPECT_EQ(index, 0);
    else EXPECT_EQ(choice.TypeAt(index), c.Preselected);
  }
}

TEST_F(MachineAssignment, TextsSwitchKindAsTheyEnterOrLeaveTheCommentLines) {
  COutLineTTFText* outline = Top().AddTTFText(false, false, T2DPoint{12.5, -4.0}, 7.0, 0.0, "Tessa", "", true);
  outline->SetLineMachineTool(mtLaserCutter);
  CStraight* line = AddLine(Design(), 0, mtLaserCutter, 50.0);
  UseMachines({mtLaserCutter});

  ASSERT_TRUE(AssignMachineToSelection(Works(), Select({outline, line}), mtComment));
  ASSERT_TRUE(Texts<COutLineTTFText>().empty());
  const std::vector<CText*> stroke = Texts<CText>();
  ASSERT_EQ(stroke.size(), 1u);
  EXPECT_EQ(stroke[0]->GetText(), "Tessa");
  EXPECT_DOUBLE_EQ(stroke[0]->PositionX, 12.5);
  EXPECT_DOUBLE_EQ(stroke[0]->PositionY, -4.0);
  EXPECT_EQ(stroke[0]->GetLineMachineTool(), mtComment);
  EXPECT_EQ(line->GetLineMachineTool(), mtComment);
  // The last laser line moved off: the laser leaves the part, the comment lines join it.
  EXPECT_FALSE(Part().UsesMachineType(mtLaserCutter));
  EXPECT_TRUE(Part().UsesMachineType(mtComment));
  EXPECT_EQ(Works().CurrentMachineType, mtComment);
  EXPECT_TRUE(Works().IsModified());
  // Both changed lines stay selected.
  EXPECT_EQ(Top().ftmpGroup->GetItemsCount(), 2);

  ASSERT_TRUE(AssignMachineToSelection(Works(), Select({stroke[0]}), mtWaterJet));
  ASSERT_TRUE(Texts<CText>().empty());
  const std::vector<COutLineTTFText*> back = Texts<COutLineTTFText>();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->GetText(), "Tessa");
  EXPECT_DOUBLE_EQ(back[0]->PositionX, 12.5);
  EXPECT_EQ(back[0]->GetLineMachineTool(), mtWaterJet);
  EXPECT_TRUE(Part().UsesMachineType(mtComment)) << "the straight is still a comment line";
  EXPECT_EQ(Works().CurrentMachineType, mtWaterJet);
}

// The folds of the press brake and the holes of the tapper go onto an outline another machine
// makes: giving a line one of them leaves the machine of new lines (and the stored default) as
// the last outline machine left it.
TEST_F(MachineAssignment, FoldsAndTappedHolesLeaveTheMachineOfNewLinesAsItWas) {
  CPreferences preferences;
  CPreferences* before = GlobalPreferences;
  GlobalPreferences = &preferences;
  CStraight* line = AddLine(Design(), 0, mtLaserCutter);
  struct TCase {
    std::uint8_t Given;
    std::uint8_t NewLines;
  };
  for (const TCase& c : {TCase{mtWaterJet, mtWaterJet}, TCase{mtBending, mtWaterJet}, TCase{mtLaserCutter, mtLaserCutter},
                         TCase{mtBending, mtLaserCutter}}) {
    SCOPED_TRACE(static_cast<int>(c.Given));
    ASSERT_TRUE(AssignMachineToSelection(Works(), Select({line}), c.Given));
    EXPECT_EQ(line->GetLineMachineTool(), c.Given);
    EXPECT_EQ(Works().CurrentMachineType, c.NewLines);
    EXPECT_EQ(preferences.FDefaultMachine, c.NewLines);
  }
  EXPECT_FALSE(IsMachineOfNewLines(mtTap));
  EXPECT_TRUE(IsMachineOfNewLines(mtComment));
  GlobalPreferences = before;
}

TEST_F(MachineAssignment, OneUndoStepGivesEveryLineItsMachineBack) {
  CStraight* a = AddLine(Design(), 0, mtLaserCutter);
  CStraight* b = AddLine(Design(), 0, mtWaterJet, 20.0);
  COutLineTTFText* text = Top().AddTTFText(false, false, T2DPoint{0, 30}, 5.0, 0.0, "T", "", true);
  text->SetLineMachineTool(mtLaserCutter);
  const int before = Top().UndoList->GetCount();
  ASSERT_TRUE(AssignMachineToSelection(Works(), Select({a, b, text}), mtComment));
  ASSERT_EQ(Texts<CText>().size(), 1u);

  Top().Undo();
  EXPECT_EQ(Top().UndoList->GetCount(), before);
  EXPECT_EQ(a->GetLineMachineTool(), mtLaserCutter);
  EXPECT_EQ(b->GetLineMachineTool(), mtWaterJet);
  EXPECT_TRUE(Texts<CText>().empty());
  ASSERT_EQ(Texts<COutLineTTFText>().size(), 1u);
  EXPECT_EQ(Texts<COutLineTTFText>()[0]->GetLineMachineTool(), mtLaserCutter);
}

TEST_F(MachineAssignment, NothingUndefinedIsEverAssigned) {
  CStraight* line = AddLine(Design(), 0, mtLaserCutter);
  Works().SetModified(false);
  for (std::uint8_t type : {kNoMachineChosen, std::uint8_t{4}, std::uint8_t{mtFinisher}}) {
    EXPECT_FALSE(AssignMachineToSelection(Works(), Select({line}), type)) << int(type);
    EXPECT_EQ(line->GetLineMachineTool(), mtLaserCutter);
  }
  EXPECT_FALSE(Works().IsModified());
}

TEST_F(MachineAssignment, MachineDescriptionsOpenTheKindsTopic) {
  THelp help;
  IHelpTopics* before = SetHelpTopics(&help);
  ShowMachineHelpTopic(Works(), Machine(mtLaserCutter).GetName());
  ShowMachineHelpTopic(Works(), Machine(mtComment).GetName());
  ShowMachineHelpTopic(Works(), "No such machine");
  SetHelpTopics(before);
  EXPECT_EQ(help.Topics, (std::vector<AnsiString>{"05 Machines/2 Fabrication/07 Laser Cut.htm",
                                                  "09 Miscellaneous/03 Comment lines.htm", "No such machine.htm"}));
}

TEST_F(MachineAssignment, AnEmptyOfferSelectsNothingInsteadOfFailing) {
  // Below the level every machine needs, nothing is offered: the line's machine is missing and
  // the first entry does not exist.
  SetProgramLevel(0);
  CStraight* line = AddLine(Design(), 2, mtLaserCutter);
  CMachineChoice choice(Works());
  choice.Build(line);
  ASSERT_TRUE(choice.Names().empty());
  AnsiString error;
  EXPECT_EQ(choice.InitialIndex(error), -1);
  EXPECT_EQ(error, kMachineNotForViewText);
  EXPECT_EQ(choice.TypeAt(choice.InitialIndex(error)), kNoMachineChosen);
}
