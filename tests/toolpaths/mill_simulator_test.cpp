// The mill simulator over small hand-made parts whose passes the real sequencer makes: where it
// starts, stepping across faces with the log, the status of each kind of segment, the run
// control on timers stepped by hand (time scales, Go Step, Pause, Stop, Go All to the end with
// the progress), the counts, the rates and depth texts, the tool numbered as the NC program
// loads it, the blank the depth gauge shows, the blank the part is cut from faced down by its
// facing pass, a drilled hole's mark, and that closing leaves nothing of the simulation in the
// design.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "foundation/display_settings_guard.h"
#include "foundation/unit_text.h"
#include "millops/part_outline.h"
#include "toolpaths/support/simulator_fixture.h"

namespace {

using MillSimulatorTest = SimulatorTest<PlainSimPanel>;

// Only the Bottom face (1) has work, so the start and the restart must both find the first face
// with passes instead of taking face 0.
TEST_F(MillSimulatorTest, APartMachinedOnlyFromTheBottomStartsAndRestartsThere) {
  Part(1, {{1}, {2}});
  Start();
  EXPECT_EQ(simulator->GetView(), 1);
  EXPECT_EQ(simulator->GetMachineContainer(), Face(1));
  EXPECT_EQ(machine.Selected, 7) << "the bound machine entry is replayed";
  EXPECT_EQ(panel.SectionFaces, std::vector<int>{1});
  EXPECT_TRUE(simulator->CanGoPriorPass()) << "the first pass of face 1 is not face 0's";
  // Moves off the first pass, so that the restart has something to undo.
  ASSERT_TRUE(simulator->NextPass());
  EXPECT_TRUE(simulator->RestartJob());
  EXPECT_EQ(simulator->GetView(), 1);
  EXPECT_EQ(simulator->GetPassIndex(), 0);
  COperationPass* first = simulator->GetCurrentPass();
  // The call returns true although there is nothing earlier, so the result alone does not tell
  // whether the pass changed; the pointers are compared for that.
  EXPECT_TRUE(simulator->PriorPass());
  EXPECT_EQ(simulator->GetCurrentPass(), first) << "Prior Pass at the job's first pass selects it again";
}

// The build walks every machine entry and leaves the last current; without a bound record the
// simulation replays the machine that was current before, not the last in the list.
TEST_F(MillSimulatorTest, WithoutABoundRecordTheMachineCurrentBeforeIsReplayed) {
  // The wrong outcome would show as 9, the last entry of the list.
  machine.Ids = {7, 9};
  machine.Bound = false;
  Part(0, {{1}});
  Start();
  EXPECT_EQ(machine.Current, 7);
  EXPECT_EQ(machine.Selected, 7);
}

TEST_F(MillSimulatorTest, SteppingPastAFaceSwitchesViewsClearsItsToolpathsAndGoingBackTruncatesTheLog) {
  Part(0, {{1}});
  Part(1, {{2}});
  Start();
  // Toolpath groups are built while toolpaths are shown, and the checks on the group below need
  // one.
  panel.SetShowToolpath(true);
  COperationPass* top = simulator->GetCurrentPass();
  ASSERT_NE(top->ToolpathGroup, nullptr);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Change face to: Top view", "#1-Mill 1"}));
  // With automatic clearing off, a cleared group can only come from the change of face.
  simulator->SetAutoClearToolpath(false);
  ASSERT_TRUE(simulator->NextPass());
  EXPECT_EQ(simulator->GetView(), 1);
  EXPECT_EQ(simulator->GetMachineContainer(), Face(1));
  EXPECT_EQ(top->ToolpathGroup, nullptr) << "changing faces clears the old face's toolpaths anyway";
  // Each face's program loads its own tools from T01: the Bottom face's mill 2 is its first.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Change face to: Top view", "#1-Mill 1", "Change face to: Bottom view",
                                             "#1-Mill 2"}));
  // At the job's last pass the step is refused, and the PriorPass below still starts from that
  // pass.
  EXPECT_FALSE(simulator->HasNextPass());
  EXPECT_FALSE(simulator->NextPass());
  ASSERT_TRUE(simulator->PriorPass());
  EXPECT_EQ(simulator->GetView(), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Change face to: Top view", "#1-Mill 1"}))
      << "the face's earlier entry and all after it are replaced";
}

// Walks one pass from its first segment to its last, checking at each the status text and, at the
// tool change, both the skipped and the full time.
TEST_F(MillSimulatorTest, EverySegmentKindShowsItsStatusAndSkippedToolChangesStillCountWhole) {
  Part(0, {{1}});
  Start();
  panel.SetShowToolpath(true);
  COperationPass* pass = simulator->GetCurrentPass();
  ASSERT_GT(pass->GetSegmentCount(), 3);
  std::map<std::string, int> seen;
  double toolChangeMs = 0;
  for (int i = 0; i < pass->GetSegmentCount(); ++i) {
    const CToolpathSegment* s = pass->GetSegment(i);
    // The order of the questions matters: a rapid move along Z counts as positioning, not as Z
    // cutting, because Rapid is asked first.
    const char* expected = s->Kind == kSegmentToolChange ? "TOOL CHANGING"
                           : s->Rapid                    ? "TOOL POSITIONING"
                           : s->Kind == kSegmentZ        ? "Z-CUTTING"
                                                         : "X-Y CUTTING";
    if (s->Kind == kSegmentToolChange) {
      // The full time is read before skipping is turned on, and skipping is turned off again so
      // that the walk goes on with full times.
      toolChangeMs = simulator->GetSegmentDurationMs();
      panel.SetSkipToolChanges(true);
      EXPECT_EQ(simulator->GetSegmentDurationMs(), kSkippedToolChangeMs);
      panel.SetSkipToolChanges(false);
    }
    simulator->AnimateSegment(0.5);
    // An XY segment without a line of its own is left out of the status check.
    if (s->Kind != kSegmentXY || s->Primitive != nullptr) {
      EXPECT_EQ(panel.Texts.Status, expected) << i;
      ++seen[expected];
    }
    const bool moved = simulator->NextSegment();
    // After the last segment there is nowhere to go within the pass, so the result is checked only
    // before it.
    if (i + 1 < pass->GetSegmentCount()) {
      ASSERT_TRUE(moved);
      if (s->Kind == kSegmentToolChange) {
        // Skipping is on while the elapsed time is read, which shows that a change already done
        // keeps its full time. The time is in seconds, hence the 1000, and equals the change alone
        // because nothing comes before it in the pass.
        panel.SetSkipToolChanges(true);
        EXPECT_NEAR(simulator->GetPassElapsedTime() * 1000, toolChangeMs, 1e-6) << "counted with its full time";
        panel.SetSkipToolChanges(false);
      }
    }
  }
  // All four texts must have turned up; otherwise a pass lacking some kind of segment would let
  // the loop succeed without testing it.
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_GT(toolChangeMs, kSkippedToolChangeMs);
  simulator->ClearToolpaths();
  EXPECT_EQ(pass->ToolpathGroup, nullptr);
  // An empty status is shown as IDLE.
  panel.ShowStatus("");
  EXPECT_EQ(panel.Texts.Status, "IDLE");
}

TEST(MillSimulatorTiming, ScalesAndTheShortestInterval) {
  const double scales[] = {0.5, 1, 2, 4, 8, 16};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(SimulatorTimeScale(i), scales[i]) << i;
  // The interval is the time divided by the scale, cut to whole milliseconds, but a quotient of 10
  // or less becomes 20. So 160 / 16 = 10 gives 20, while 170 / 16 = 10.625 gives 10.
  struct TCase {
    double Ms, Scale;
    int Interval;
  } cases[] = {{1000, 0.5, 2000}, {1600, 16, 100}, {160, 16, 20}, {170, 16, 10}, {0, 1, 20}, {10, 1, 20},
               {10.5, 1, 10}};
  for (const TCase& c : cases) EXPECT_EQ(SegmentTimerInterval(c.Ms, c.Scale), c.Interval) << c.Ms << " at " << c.Scale;
}

TEST_F(MillSimulatorTest, GoStepPlaysOneSegmentWithTheToolAndStopsOnTheNext) {
  Part(0, {{1}});
  Start();
  // Item 0 is half speed, so the timer's interval is twice the segment's duration.
  panel.SetTimeScaleItem(0);
  panel.NextSegmentBtnClick();
  EXPECT_TRUE(panel.ShowToolpath);
  ASSERT_NE(simulator->GetToolCircle(), nullptr);
  EXPECT_EQ(panel.Timers.Interval, SegmentTimerInterval(simulator->GetSegmentDurationMs(), 0.5));
  EXPECT_FALSE(panel.States.StopEnabled) << "stepping is not running";
  PlaySegment();
  EXPECT_EQ(simulator->GetSegmentIndex(), 1);
  EXPECT_FALSE(panel.Timers.SegmentRunning);
  EXPECT_FALSE(panel.Running);
  EXPECT_TRUE(panel.States.NextSegmentEnabled);
  // One start in all: the segment after the played one is made current but its timer is not
  // started.
  EXPECT_EQ(panel.Timers.SegmentStarts, 1);
}

TEST_F(MillSimulatorTest, PauseResumesTheSegmentFromItsStartAndStopSkipsItUnanimated) {
  Part(0, {{1}});
  Start();
  panel.RunSimulationBtnClick();
  EXPECT_EQ(panel.Texts.RunCaption, "Pause");
  EXPECT_TRUE(panel.States.StopEnabled);
  EXPECT_TRUE(panel.States.SkipStepVisible);
  // Lets some of the segment pass before the pause; otherwise an elapsed time of zero after
  // resuming would prove nothing.
  panel.Timers.Now += kAnimationTickMs;
  panel.RunSimulationBtnClick();
  EXPECT_EQ(panel.Texts.RunCaption, "Go All");
  EXPECT_FALSE(panel.Timers.SegmentRunning);
  EXPECT_TRUE(panel.States.StopEnabled) << "paused is still running";
  // The clock runs on through the pause, and none of this time may count for the segment.
  panel.Timers.Now += 5000;
  panel.RunSimulationBtnClick();
  EXPECT_EQ(panel.Texts.RunCaption, "Pause");
  EXPECT_EQ(panel.Timers.SegmentElapsedMs(), 0.0);
  // Read after resuming, so that the step of one segment below is the work of Stop alone.
  const int segment = simulator->GetSegmentIndex();
  panel.StopBtnClick();
  EXPECT_EQ(simulator->GetSegmentIndex(), segment + 1);
  EXPECT_FALSE(simulator->IsAnimating());
  EXPECT_EQ(simulator->GetToolCircle(), nullptr) << "the next segment starts without the tool";
  EXPECT_FALSE(panel.Running);
  EXPECT_EQ(panel.Texts.RunCaption, "Go All");
}

TEST_F(MillSimulatorTest, GoAllRunsToTheEndCountingEveryPassAndAPassWithoutAToolShowsNone) {
  Part(0, {{1, 2}, {3}});
  Start();
  CMillOperationSequencer* sequencer = simulator->GetSequencer();
  ASSERT_EQ(sequencer->GetFaceSequence(0)->GetPassCount(), 3);
  // The third pass takes the first pass's tool again.
  sequencer->GetFaceSequence(0)->GetPass(2)->ToolCode = sequencer->GetFaceSequence(0)->GetPass(0)->ToolCode;
  ASSERT_NE(simulator->TakeControlPanel(), nullptr);
  EXPECT_EQ(panel.Texts.ToolChanges, "3 times") << "a pass that keeps the tool counts too";
  EXPECT_EQ(panel.Texts.TotalTools, "2 pcs.");
  // 1491 W is 2 hp at 745.7 W each, rounded.
  EXPECT_EQ(panel.Texts.MaxSpindlePower, "1491W");
  EXPECT_EQ(panel.Texts.MachineID, "Machine ID: 7");
  EXPECT_FALSE(panel.States.DetailsEnabled);

  // A code of -1 means no tool: the pass still counts as a change but adds nothing to the tools,
  // which stay at the two of the first passes. InitJobInfo has to run again for the texts to
  // follow.
  sequencer->GetFaceSequence(0)->GetPass(2)->ToolCode = -1;
  panel.InitJobInfo();
  EXPECT_EQ(panel.Texts.ToolChanges, "3 times");
  EXPECT_EQ(panel.Texts.TotalTools, "2 pcs.");

  panel.SetTimeScaleItem(5);
  panel.RunSimulationBtnClick();
  EXPECT_TRUE(panel.States.DetailsEnabled);
  // The limit turns a run that does not end into a failure of the check after the loop instead of
  // a hang.
  int guard = 0;
  while (panel.Running && ++guard < 10000) {
    PlaySegment();
    EXPECT_LE(panel.Texts.Progress, 100);
  }
  EXPECT_FALSE(panel.Running);
  // Comparing the whole list also shows that the message came once and that no other came with it.
  EXPECT_EQ(messages.Shown, std::vector<AnsiString>{"Job simulation completed."});
  EXPECT_EQ(panel.Texts.RunCaption, "Go All");
  EXPECT_FALSE(simulator->IsAnimating());
  EXPECT_EQ(Log().back(), "#-1-NONE");
  // An elapsed time far beyond the job's total is held at 100 percent.
  panel.ShowElapsed(1e6);
  EXPECT_EQ(panel.Texts.Percent, "100.00%");
  EXPECT_EQ(panel.Texts.Progress, 100);
}

TEST_F(MillSimulatorTest, ClosingLeavesNoToolTraceMarkerOrToolpathInTheDesign) {
  Part(0, {{1}});
  Part(1, {{2}});
  // Counted before the simulation starts, as the number the faces must come back to.
  const int before = Face(0)->GetGraphObjCount() + Face(1)->GetGraphObjCount();
  // Making the parts may have marked the face as modified; clearing the mark here lets the later
  // check speak of the simulation alone.
  Face(0)->SetUnmodified();
  bool ended = false;
  std::uint8_t endedType = 0;
  // The callback is global and holds references to this test's locals, so the previous one is put
  // back before they go out of scope.
  const TSimulationEndCallback previous = SetSimulationEndCallback([&](std::uint8_t type) {
    ended = true;
    endedType = type;
  });
  Start();
  simulator->OwnerType = 7;
  EXPECT_NE(simulator->GetMarkerGroup(), nullptr);
  panel.AutoClearToolpathCheckClick(false);
  panel.SetShowToolpath(true);
  // The trace checked below is drawn for a cutting move in the plane with a line of its own, so
  // the walk goes on to the first such segment.
  while (simulator->GetCurrentSegment()->Kind != kSegmentXY || simulator->GetCurrentSegment()->Primitive == nullptr)
    ASSERT_TRUE(simulator->NextSegment());
  panel.NextSegmentBtnClick();
  // The timers are stepped by hand: the clock moves on by one tick, and then the tick's handler is
  // called.
  panel.Timers.Now += kAnimationTickMs;
  panel.AnimationTimerTimer();
  ASSERT_NE(simulator->GetTracePrim(), nullptr);
  ASSERT_NE(simulator->GetToolCircle(), nullptr);
  // Lines must be there now, or finding none after Stop would show nothing.
  EXPECT_GT(DisplayLines(), 0);
  EXPECT_FALSE(Face(0)->IsModified()) << "the simulation's lines are no change of the design";
  simulator->Stop();
  SetSimulationEndCallback(previous);
  EXPECT_EQ(DisplayLines(), 0);
  EXPECT_EQ(Face(0)->GetGraphObjCount() + Face(1)->GetGraphObjCount(), before);
  EXPECT_EQ(simulator->GetSequencer(), nullptr);
  EXPECT_TRUE(ended);
  EXPECT_EQ(endedType, 7);
  EXPECT_FALSE(panel.ShowToolpath);
}

TEST_F(MillSimulatorTest, TheToolIsNumberedAsTheNCProgramLoadsIt) {
  // Catalogue codes 7 and 3: the program numbers its tools 1, 2 in its own tool list.
  Part(0, {{7}, {3}});
  Start();
  panel.SetShowToolpath(true);
  int passes = 0, renumbered = 0;
  // The body runs for the current pass before the step to the next, so the first pass is included
  // and the loop ends when NextPass refuses.
  for (bool more = true; more; more = simulator->NextPass()) {
    COperationPass* pass = simulator->GetCurrentPass();
    // The tool change is read from the third line of the pass's program, so at least three are
    // needed.
    ASSERT_GE(pass->NCLines.size(), 3u);
    int t = -1;
    ASSERT_EQ(std::sscanf(pass->NCLines[2].c_str(), "M06T%d", &t), 1) << pass->NCLines[2];
    while (simulator->GetCurrentSegment()->Zone == nullptr) ASSERT_TRUE(simulator->NextSegment());
    const std::string name = "Mill " + std::to_string(pass->ToolCode);
    // The number comes from the program's line but the name from the catalogue code: the pass with
    // code 7 is the program's first and reads "(#1) Mill 7 ".
    EXPECT_EQ(panel.Texts.Tool.Name, "(#" + std::to_string(t) + ") " + name + " ");
    EXPECT_EQ(Log().back(), "#" + std::to_string(t) + "-" + name) << "the log's pass entry";
    ++passes;
    // Without a pass whose two numbers differ, the comparisons above could not tell one from the
    // other.
    renumbered += t != pass->ToolCode ? 1 : 0;
  }
  EXPECT_EQ(passes, 2);
  EXPECT_GT(renumbered, 0) << "a catalogue code is not the program's number";
}

TEST_F(MillSimulatorTest, TheDepthGaugeShowsTheBlankTheTopAndBottomFacesAreCutFrom) {
  // Plates 20 high on the Top, Bottom and Front faces.
  Part(0, {{1}});
  Part(1, {{2}});
  Part(4, {{3}});
  // One simulator for every run, as the mill keeps one: a mold names itself before its run.
  struct TCase {
    // On the Top and Bottom faces the expected top is the larger of this and the part's 20, unless
    // a mold is run; the Front stays at 20.
    double Thickness;
    std::uint8_t Mold;
    double Top, Bottom, Front;
    const char* Why;
  } const cases[] = {
      {25.4, 0, 25.4, 25.4, 20, "a 25.4 mm blank; a side face does not look down its thickness"},
      {0, 0, 20, 20, 20, "no material chosen: the part's own top"},
      {12, 0, 20, 20, 20, "a sheet thinner than the part never lowers its top"},
      {25.4, 7, 20, 20, 20, "a mold lent to the mill is cut from a block of its own"},
      {25.4, 0, 25.4, 25.4, 20, "after the mold's run the mill's own part again"},
  };
  simulator = std::make_unique<CMillSimulator>(mill, machine);
  for (const TCase& c : cases) {
    owner_.Thickness = c.Thickness;
    // Set only for a mold. The case after it leaves the simulator untouched, so it also checks
    // that the mold's type does not outlast its own run.
    if (c.Mold != 0) simulator->OwnerType = c.Mold;
    simulator->Start(&design);
    std::map<int, double> tops;
    for (bool more = true; more; more = simulator->NextPass()) {
      const int face = simulator->GetView();
      tops[face] = simulator->GetStockTopZ();
      EXPECT_DOUBLE_EQ(simulator->GetTopZ(), 20) << face << ": the part's top stays the depth's reference";
      EXPECT_DOUBLE_EQ(panel.FStockTopZ, tops[face]) << face;
      EXPECT_EQ(panel.Texts.GaugeTop, FormatLengthSnappedTrimmed(tops[face], true)) << face;
      // The range of the gauge ends a fixed margin above the stock's top, not above the part's.
      EXPECT_EQ(panel.Texts.TopZ, FormatLengthSnappedTrimmed(tops[face] + kZRangeMargin, true)) << face;
    }
    // The map holds just the faces visited, so the comparison also shows that these three faces,
    // and no others, were gone through.
    EXPECT_EQ(tops, (std::map<int, double>{{0, c.Top}, {1, c.Bottom}, {4, c.Front}})) << c.Why;
    simulator->Stop();
  }
}

// The blank, 120 x 100 x 30 round the 100 x 80 plates 20 high: the Top face's first pass faces its
// 10 mm excess off, so the Bottom face finds none left. The stock spreads over the blank's
// footprint and stands on its bottom; its top comes down to the plate's once the facing is done.
TEST_F(MillSimulatorTest, TheBlanksTopStandsUntilItsFacingPassAndItsFootprintIsTheStock) {
  Part(0, {{1}});
  Part(1, {{2}});
  CDrawingPrim* plate = FindPartOuterRegion(Face(0), {kMill});
  ASSERT_NE(plate, nullptr);
  // A cast to a reference throws if the operations are of another type, so the test stops here
  // instead of going on with a null pointer.
  PassOperations& ops = *dynamic_cast<PassOperations*>(CMillOperationAssigner::OperationsOf(plate));
  // The facing zone is added by hand to the plate's own operations: tool 9, a face mill 50 across,
  // taking 10 mm down from 30.
  auto& face = Add<HandZone<CPlainSurfaceZone>>(ops, ToolOf(9, 50, cttFaceMill), 30, 10);
  face.Tool.Name = "Mill 9";
  // Feeds are looked up by tool code, so this key has to match the code of the zone's tool.
  ops.Feeds[9] = {Feed, 1500, 0.5};
  // The passes run from -35 to 135, a tool's radius of 25 beyond the blank's edges at -10 and 110.
  // The link between them is coloured as a slew, not as a cut.
  face.Lines = {{'S', -35, 0, 135, 0}, {'S', 135, 0, 135, 40, 0, kZoneSlewColor}, {'S', 135, 40, -35, 40}};
  machine.Blank = {120, 100, 30};
  Start();
  // A list in the order of the passes, not a map by face: the Top face appears twice, with 30
  // before its facing and 20 after.
  std::vector<std::pair<int, double>> tops;
  for (bool more = true; more; more = simulator->NextPass()) {
    tops.emplace_back(simulator->GetView(), simulator->GetStockTopZ());
    double minX = 0, minY = 0, maxX = 0, maxY = 0, bottom = 0;
    ASSERT_TRUE(simulator->GetStockExtent(minX, minY, maxX, maxY, bottom));
    // The blank is centred on the plate: (120 - 100) / 2 and (100 - 80) / 2 both leave 10 on each
    // side.
    EXPECT_NEAR(minX, -10, 1e-9);
    EXPECT_NEAR(minY, -10, 1e-9);
    EXPECT_NEAR(maxX, 110, 1e-9);
    EXPECT_NEAR(maxY, 90, 1e-9);
    // Seen from the Bottom face the plate's top is at 20, and 30 mm of blank below that reach down
    // to -10.
    EXPECT_NEAR(bottom, simulator->GetView() == 0 ? 0 : -10, 1e-9) << simulator->GetView();
  }
  EXPECT_EQ(tops, (std::vector<std::pair<int, double>>{{0, 30}, {0, 20}, {1, 20}}));
  simulator->Stop();
}

TEST_F(MillSimulatorTest, ADrilledHoleLeavesItsDiscOnceTheDrillHasCutIt) {
  Part(0, {});
  CCircle* hole = Face(0)->AddCircleForMachine(kMill, true, 60, 50, 1.5);
  hole->SetHeight(1, 0);
  PassOperations& ops = OnLine(hole);
  // The feed's key is the code of the drill added on the next line.
  ops.Feeds[21] = {4, 1500, 0.5};
  Add<CDrillZone>(ops, ToolOf(21, 3, cttDrill), 20, 20);
  Start();
  panel.SetShowToolpath(true);
  COperationPass* pass = simulator->GetCurrentPass();
  ASSERT_NE(pass, nullptr);
  ASSERT_NE(pass->ToolpathGroup, nullptr);
  // The hole's disc among the pass's toolpath lines (built again, it is another line).
  const auto findDisc = [&]() -> CGraphic* {
    // The disc is searched for by its centre at (60, 50) instead of being remembered, because
    // building the toolpath again replaces the object and leaves old pointers useless.
    for (int i = 0; pass->ToolpathGroup != nullptr && i < pass->ToolpathGroup->GetItemsCount(); ++i)
      if (auto* circle = dynamic_cast<CCircle*>(pass->ToolpathGroup->GetItem(i));
          circle != nullptr && std::fabs(circle->PositionX - 60) < 1e-9 && std::fabs(circle->PositionY - 50) < 1e-9)
        return circle;
    return nullptr;
  };
  CGraphic* disc = findDisc();
  ASSERT_NE(disc, nullptr);
  EXPECT_TRUE(disc->Hidden) << "no mark before the drill is in";
  // The first feed down from the hole's top into the metal, then the segment after it.
  const auto cutting = [](const CToolpathSegment* s) {
    // A feed move down that starts no higher than the zone's top; the small slack admits a start
    // exactly at the top. Approach moves above the hole and rapid moves do not count.
    return s->Kind == kSegmentZ && !s->Rapid && s->Zone != nullptr && s->ZFrom <= s->Zone->TopZ + 1e-9 &&
           s->ZTo < s->ZFrom;
  };
  while (!cutting(simulator->GetCurrentSegment())) ASSERT_TRUE(simulator->NextSegment());
  EXPECT_TRUE(disc->Hidden) << "the drill is still going in";
  ASSERT_TRUE(simulator->NextSegment());
  EXPECT_FALSE(disc->Hidden) << "the hole the drill has cut";

  // On past the cycle, then Stop and Go Step: the pass's toolpath is built again, and the hole
  // stays drilled, as does every line the tool has left.
  while (pass->GetSegment(simulator->GetSegmentIndex() - 1)->Primitive == disc) ASSERT_TRUE(simulator->NextSegment());
  panel.StopBtnClick();
  // Read after Stop, which may itself move on by a segment; Go Step must then play this segment
  // without moving first.
  const int at = simulator->GetSegmentIndex();
  panel.NextSegmentBtnClick();
  ASSERT_EQ(simulator->GetSegmentIndex(), at);
  disc = findDisc();
  ASSERT_NE(disc, nullptr);
  EXPECT_FALSE(disc->Hidden) << "the hole drilled before the toolpath was built again";
  // Segments without a line have nothing to show; each other one before the current segment must
  // be visible again after the rebuild.
  for (int i = 0; i < at; ++i) {
    CGraphic* line = pass->GetSegment(i)->Primitive;
    EXPECT_TRUE(line == nullptr || !line->Hidden) << "segment " << i << " of " << at << " is behind the tool";
  }
}

TEST(MillSimulatorTexts, RatesLoadColoursDepthAndSections) {
  HandTimers timers;
  // The two overrides do nothing and are there so that the panel's core can be created without a
  // form.
  class Panel : public CMillSimulatorPanelCore {
  public:
    using CMillSimulatorPanelCore::CMillSimulatorPanelCore;
    TControlRef GetSimulatorPanel() override { return nullptr; }
    void DockOperationsList(IMachineControlsForm*) override {}
  } panel(timers);
  // With 10 hp as the limit the cases stand at 70, 90, 95 and 0 percent of it, and the colour
  // follows that share. The watts are the horsepower times 745.7, rounded: 9.5 gives 7084.
  panel.FMaxSpindlePowerHp = 10;
  struct TCase {
    double Power;
    TColorRef Colour;
    const char* Watts;
  } cases[] = {{7, kLoadHighlight, "5220 W"}, {9, kLoadDarkRed, "6711 W"}, {9.5, kLoadRed, "7084 W"}, {0, kLoadHighlight, "0 W"}};
  for (const TCase& c : cases) {
    panel.ShowRates("DOC- ", c.Power, 12.4, 1499.6);
    EXPECT_EQ(panel.Texts.PowerColour, c.Colour) << c.Power;
    EXPECT_EQ(panel.Texts.Power, c.Watts);
  }
  EXPECT_EQ(panel.Texts.Speed, "1500 RPM");
  EXPECT_EQ(panel.Texts.SpecialCondition, "DOC- ");
  // The feed in the unit the user works in.
  {
    // The unit is a global setting, and the guard puts it back at the end of the block.
    DisplaySettingsGuard settings;
    // The conversion comes before the rounding: 12.4 x 25.4 = 314.96 gives 315, where a feed
    // already rounded to 12 would give 305.
    for (const auto& [unit, feed] : {std::pair{1, "12 IPM"}, std::pair{0, "315 mm/min"}}) {
      SetCurrentLengthUnit(unit);
      panel.ShowRates("", 1, 12.4, 1499.6);
      EXPECT_EQ(panel.Texts.Feed, feed) << unit;
    }
  }

  EXPECT_EQ(DepthOfCut(15, 20, 25), 0.0) << "above the part";
  // The depth is counted from the lower of the zone's top and the part's: 15 - 12 = 3 here, and 20
  // - 12 = 8 in the next line, where the zone starts above the part. It does not go below 0.
  EXPECT_EQ(DepthOfCut(15, 20, 12), 3.0);
  EXPECT_EQ(DepthOfCut(25, 20, 12), 8.0);
  panel.FPartTopZ = 20;
  panel.ShowPosition(1, 2, 12, kSimulatorUnset);
  EXPECT_EQ(panel.Texts.DOC, "") << "no zone top, no depth";
  // An unset coordinate blanks its own text only; the depth is still shown.
  panel.ShowPosition(kSimulatorUnset, 2, 12, 15);
  EXPECT_EQ(panel.Texts.PositionX, "");
  EXPECT_NE(panel.Texts.DOC, "");

  const TSectionViews bottom = SectionViewsOfFace(1);
  EXPECT_EQ(bottom.AAView, 5);
  EXPECT_EQ(bottom.BBView, 2);
  EXPECT_DOUBLE_EQ(bottom.AAAngle, kPi);
  EXPECT_DOUBLE_EQ(bottom.BBAngle, kPi);
  EXPECT_TRUE(IsMirroredSectionView(bottom.AAView));
  EXPECT_TRUE(IsMirroredSectionView(bottom.BBView));
  EXPECT_FALSE(IsMirroredSectionView(SectionViewsOfFace(0).AAView));
}

TEST(MillSimulatorTexts, ToolGroupByToolKind) {
  // No tool and a tool with code -1 both hide the whole group.
  EXPECT_FALSE(MakeSimulatorToolTexts(nullptr, false, 1).Visible);
  ctCutToolParams tool;
  tool.Code = -1;
  EXPECT_FALSE(MakeSimulatorToolTexts(&tool, false, 1).Visible);
  tool.Code = 4;
  tool.Name = "Rounder";
  tool.ToolType = cttRoundingMill;
  tool.ToolSubType = 'V';
  tool.AddDimension = 3;
  // Catalogue code 4, loaded as the program's second tool (T02).
  TSimulatorToolTexts t = MakeSimulatorToolTexts(&tool, true, 2);
  EXPECT_EQ(t.Picture, 9);
  EXPECT_EQ(t.Name, "(#2) Rounder ");
  EXPECT_EQ(t.Mounting, "Premounted");
  EXPECT_EQ(t.Subtype, "Convex mill");
  EXPECT_TRUE(t.RadiusRowVisible);
  tool.ToolType = cttAngularMill;
  tool.Angle = 95;
  EXPECT_EQ(MakeSimulatorToolTexts(&tool, false, 1).Picture, 10);
  tool.ToolType = cttFaceMill;
  // The additional dimension is still 3 from before, so it is the kind of tool, not the value,
  // that hides the row.
  EXPECT_FALSE(MakeSimulatorToolTexts(&tool, false, 1).RadiusRowVisible);
  tool.ToolType = cttTap;
  tool.ToolSubType = 'U';
  tool.AddDimension = 13;
  t = MakeSimulatorToolTexts(&tool, false, 1);
  // For a tap the same row and field carry the thread, so the label changes with the kind of tool
  // while the number keeps its two decimals.
  EXPECT_EQ(t.RadiusValue, "13.00");
  EXPECT_EQ(t.RadiusLabel, "Threads per inch");
}

}  // namespace
