// The editor control without a display: its properties, the views it binds and their own
// settings, invalidation, the view transform, one paint with its grid and drawing order, and
// pictures painted off-screen.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <stdlib.h>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "common/recording_dialogs.h"
#include "foundation/exceptions.h"
#include "foundation/streams.h"
#include "support/editor_fixture.h"

namespace {

using EditorProperties = EditorTest;

// Each case names a setter by member pointer and the value to give it. The limits are strict: with
// Xmax at 420, an Xmin of 420 is refused and 419 is taken.
TEST_F(EditorProperties, DrawingWindowRefusesEmptyOrInvertedValues) {
  struct Case {
    void (C2DEditor::*set)(double);
    double value;
    const char* error;  // null: taken
  };
  // The window starts at 0, 420 x 0, 297.
  const Case cases[] = {
      {&C2DEditor::SetXmin, 420.0, "Xmin >= Xmax"}, {&C2DEditor::SetXmin, 500.0, "Xmin >= Xmax"},
      {&C2DEditor::SetXmax, 0.0, "Xmin >= Xmax"},   {&C2DEditor::SetYmin, 297.0, "Ymin >= Ymax"},
      {&C2DEditor::SetYmax, -1.0, "Ymin >= Ymax"},  {&C2DEditor::SetXmin, 419.0, nullptr},
      {&C2DEditor::SetYmax, 0.5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A new editor for each case, because an accepted value such as Xmin 419 would change the
    // window against which the next case is judged.
    TTestEditor fresh(surface);
    const double before[4] = {fresh.GetXmin(), fresh.GetXmax(), fresh.GetYmin(), fresh.GetYmax()};
    if (c.error != nullptr) {
      try {
        (fresh.*c.set)(c.value);
        // Records the failure and goes on, so the comparison of the window below still runs.
        ADD_FAILURE() << "no exception";
      } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
      // The setter must check before it stores. All four limits are compared, so a refusal that
      // had already moved one of them would show.
      const double after[4] = {fresh.GetXmin(), fresh.GetXmax(), fresh.GetYmin(), fresh.GetYmax()};
      EXPECT_TRUE(std::equal(before, before + 4, after));
    } else {
      EXPECT_NO_THROW((fresh.*c.set)(c.value));
    }
  }
}

TEST_F(EditorProperties, PixelRadiiFromOneToTwoHundred) {
  // The values just outside both ends of the range, and a negative one. Both properties share the
  // same limits, with 1 and 200 themselves allowed.
  for (int value : {0, 201, -5}) {
    EXPECT_THROW(editor->SetSnapRectWidth(value), Exception);
    EXPECT_THROW(editor->SetMaxKeyPointSelectDist(value), Exception);
  }
  // EXPECT_THROW does not show the text, so the call is made once more to read it. That it throws
  // is already settled by the loop above.
  try {
    editor->SetSnapRectWidth(0);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Value must be from 1 to 200.");
  }
  // The default is still in place after the refused values.
  EXPECT_EQ(editor->GetSnapRectWidth(), 10);
  for (int value : {1, 200}) {
    editor->SetSnapRectWidth(value);
    editor->SetMaxKeyPointSelectDist(value);
    EXPECT_EQ(editor->GetSnapRectWidth(), value);
    EXPECT_EQ(editor->GetMaxKeyPointSelectDist(), value);
  }
}

TEST_F(EditorProperties, StepsAndColours) {
  const int requests = surface.PaintRequests;
  // NaN compares false with any number, so a plain test for zero or less would let it through. A
  // grid step of NaN must be ignored like the other two.
  for (double bad : {0.0, -3.0, std::nan("")}) editor->SetGridStep(bad);
  EXPECT_EQ(editor->GetGridStep(), 10.0);
  EXPECT_EQ(surface.PaintRequests, requests) << "an ignored step repaints nothing";
  editor->SetGridStep(5.0);
  EXPECT_EQ(editor->GetGridStep(), 5.0);
  // Nudge steps follow the same rule: a negative value is dropped without an exception and the
  // former step of 1 stays.
  editor->SetXNudgeStep(-1.0);
  EXPECT_EQ(editor->GetXNudgeStep(), 1.0);

  // A system colour (the button face) is stored as its RGB.
  editor->SetBckColor(static_cast<std::int32_t>(0x8000000F));
  EXPECT_EQ(editor->GetBckColor(), 0x00F0F0F0);
  // Answers for index 15 alone and gives 0 for others, so the colour read back proves that the
  // index was cut out of the value correctly.
  SetSystemColourResolver([](int index) { return index == 15 ? 0x00123456 : 0; });
  // Other bits set in the top byte do not matter: this too is read as the system colour with index
  // 15.
  editor->SetBckColor(static_cast<std::int32_t>(0xFF00000F));
  EXPECT_EQ(editor->GetBckColor(), 0x00123456);
  // The resolver is set through a free function and not on the editor, so it would outlive this
  // test and change colours in later ones.
  SetSystemColourResolver(nullptr);
  editor->SetBckColor(0x00FF8000);
  EXPECT_EQ(editor->GetBckColor(), 0x00FF8000);
}

// Brackets nest. The five invalidations inside are only remembered; the first EndUpdate leaves the
// outer bracket open, and the second sends a single paint request.
TEST_F(EditorProperties, UpdateBracketRepaintsOnceAtTheEnd) {
  const int requests = surface.PaintRequests;
  editor->BeginUpdate();
  editor->BeginUpdate();
  for (int i = 0; i < 5; ++i) editor->Invalidate();
  editor->EndUpdate();
  EXPECT_EQ(surface.PaintRequests, requests);
  editor->EndUpdate();
  EXPECT_EQ(surface.PaintRequests, requests + 1);
  // A bracket closed once too often counts as closed.
  editor->EndUpdate();
  // The count stops at 0. If it went to -1, the next BeginUpdate would only bring it back to 0 and
  // its bracket would hold nothing back.
  EXPECT_EQ(editor->GetUpdateCount(), 0);
}

// There is one timer, and a new call replaces its interval even with a shorter one: 500 and then
// 300 leaves 300 and gives one repaint, not two.
TEST_F(EditorProperties, LaterInvalidateRestartsItsWait) {
  const int requests = surface.PaintRequests;
  editor->LaterInvalidate(500);
  editor->LaterInvalidate(300);
  EXPECT_EQ(editor->FLaterInvalidateTimer->GetInterval(), 300u);
  EXPECT_TRUE(editor->FLaterInvalidateTimer->GetEnabled());
  EXPECT_EQ(surface.PaintRequests, requests);
  // The timer is fired by hand, so the test needs no real waiting.
  editor->FLaterInvalidateTimer->Fire();
  editor->FLaterInvalidateTimer->Fire();  // stopped by the first
  EXPECT_EQ(surface.PaintRequests, requests + 1);
}

TEST_F(EditorProperties, ReadOnlyTravelsWithTheDesign) {
  int reads = 0, sets = 0;
  editor->OnReadOnlyNotifyEvent = [&](C2DEditor*) { ++reads; };
  editor->OnSetReadOnlyNotifyEvent = [&](C2DEditor*) { ++sets; };
  EXPECT_FALSE(editor->GetReadOnly());
  // Reading raises the event only when the design is locked. The same getter gives 1 after the
  // lock is set, and the silent getter leaves the count alone.
  EXPECT_EQ(reads, 0);
  editor->SetReadOnly(true);
  EXPECT_TRUE(editor->GetDesign()->Locked);
  EXPECT_TRUE(editor->GetReadOnly());
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(editor->GetReadOnlySilent());
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(sets, 1);
}

// ---------------------------------------------------------------- views

using EditorViews = EditorTest;

TEST_F(EditorViews, EachViewKeepsItsOwnSettings) {
  CCollectionDrawingContainer* design = editor->GetDesign();
  ASSERT_EQ(design->GetCount(), 6);
  struct Settings {
    double zoom, dx, dy, rot, xmax;
    std::int32_t colour;
  };
  // The values differ between the views, with a negative offset and a rotation of 0 among them, so
  // a setting carried over from one view to another would show.
  const Settings wanted[3] = {{2.0, 5, 6, 0.5, 300, 0x000000FF}, {0.5, -7, 8, 0, 420, 0x0000FF00}, {3, 1, 2, 1.0, 100, 0x00FF0000}};
  for (int i = 0; i < 3; ++i) {
    // The first view is bound from the start, and binding a bound view returns false. For i = 0
    // that result is expected, for the others it is an error.
    ASSERT_TRUE(editor->SetNewDrawingContainer(design->GetContainer(i)) || i == 0);
    editor->SetZoom(wanted[i].zoom);
    editor->SetDeltaX(wanted[i].dx);
    editor->SetDeltaY(wanted[i].dy);
    editor->SetzRotation(wanted[i].rot);
    editor->SetXmax(wanted[i].xmax);
    editor->SetBckColor(wanted[i].colour);
  }
  // The first loop ended at view 2, so each step here is a real change of view. View 0 is visited
  // twice to show that reading the settings back does not use them up.
  for (int i : {1, 0, 2, 0}) {
    ASSERT_TRUE(editor->SetNewDrawingContainer(design->GetContainer(i)));
    EXPECT_EQ(editor->GetZoom(), wanted[i].zoom) << i;
    EXPECT_EQ(editor->GetDeltaX(), wanted[i].dx);
    EXPECT_EQ(editor->GetDeltaY(), wanted[i].dy);
    EXPECT_EQ(editor->GetzRotation(), wanted[i].rot);
    EXPECT_EQ(editor->GetXmax(), wanted[i].xmax);
    EXPECT_EQ(editor->GetBckColor(), wanted[i].colour);
  }

  // The settings go into the design file with each view.
  TMemoryStream stream;
  design->SaveToStream(&stream, false);
  // Writing leaves the position at the end of the stream; without going back to the start there
  // would be nothing to read.
  stream.SetPosition(0);
  CMachineCollectionDrawingContainer copy;
  // This load returns a code, with 0 for success, unlike the editor's load functions, which return
  // a bool.
  ASSERT_EQ(copy.LoadFromStream(&stream), 0);
  // Read straight from the containers of a design that has no editor, so the values can only have
  // come through the stream.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.GetContainer(i)->Zoom, wanted[i].zoom);
    EXPECT_EQ(copy.GetContainer(i)->zRotation, wanted[i].rot);
    EXPECT_EQ(copy.GetContainer(i)->BckColor, wanted[i].colour);
  }
}

TEST_F(EditorViews, ABoundViewAndAnotherEditorsViewAreRefused) {
  CDrawingContainer* bound = editor->GetCurrDrawingContainer();
  editor->SetZoom(4.0);
  EXPECT_FALSE(editor->SetNewDrawingContainer(bound));
  // The editor keeps the settings of the bound view itself and writes them to the view when it
  // changes views. The zoom of 4 is therefore not yet in the container.
  EXPECT_EQ(bound->Zoom, kZoomNotFitted) << "the refused call stored nothing";
  // Declared before the editor that uses it. Locals are destroyed in reverse order, so the surface
  // is still there when the editor goes.
  TPlainSurface otherSurface;
  otherSurface.painter = std::make_unique<TRecordingEditorPainter>(state);
  TTestEditor other(otherSurface);
  EXPECT_FALSE(editor->SetNewDrawingContainer(other.GetCurrDrawingContainer()));
  EXPECT_EQ(editor->GetCurrDrawingContainer(), bound);
  EXPECT_EQ(bound->GetEditor(), editor.get());
}

TEST_F(EditorViews, TheEditorOwnsOnlyTheDesignItMade) {
  int changes = 0;
  editor->OnChangeUndoRedoListEvent = [&](C2DEditor*) { ++changes; };
  auto design = std::make_unique<CMachineCollectionDrawingContainer>();
  design->AddContainer();
  CDrawingContainer* view = design->GetContainer(0);
  {
    TPlainSurface otherSurface;
    otherSurface.painter = std::make_unique<TRecordingEditorPainter>(state);
    auto other = std::make_unique<TTestEditor>(otherSurface);
    ASSERT_TRUE(other->SetNewDrawingContainer(view));
    // Destroyed here, while its surface still exists. The view belongs to the design made by the
    // test, so the editor must let go of it and not delete it.
    other.reset();
    // The view survives the editor and is free for another.
    EXPECT_EQ(view->GetEditor(), nullptr);
  }
  ASSERT_TRUE(editor->SetNewDrawingContainer(view));
  // The view tells its editor when its undo lists changed.
  view->OnChange(view);
  EXPECT_EQ(changes, 1);
  // A view that goes away is forgotten.
  design.reset();
  EXPECT_EQ(editor->GetCurrDrawingContainer(), nullptr);
}

TEST_F(EditorViews, LoadingShowsTheTopViewAndAFailedLoadChangesNothing) {
  RecordingDialogs dialogs;
  // Messages raised during the test go to this recorder instead of a real dialog.
  SetMessageDialogService(&dialogs);
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char tmpl[] = "/tmp/tess_editor_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string file = std::string(tmpl) + "/design.zov";
  View().AddStraight(true, T2DPoint{0, 0}, T2DPoint{5, 5});
  editor->SetZoom(3.0);
  // The view has been bound all along, so its zoom of 3 is held by the editor. Saving has to bring
  // it into the file, or the check after the load fails.
  ASSERT_TRUE(editor->SaveDrawing(file));
  // Moves away from the Top view, so that the successful load has to change the view and the
  // failed one has something to leave alone.
  ASSERT_TRUE(editor->SetNewDrawingContainer(editor->GetDesign()->GetContainer(2)));

  int changes = 0, loads = 0;
  editor->OnDrawingChange = [&](C2DEditor*) { ++changes; };
  editor->OnLoadDrawing = [&](C2DEditor*) { ++loads; };
  CDrawingContainer* before = editor->GetCurrDrawingContainer();
  EXPECT_FALSE(editor->LoadDrawing(std::string(tmpl) + "/none.zov", false));
  EXPECT_EQ(editor->GetCurrDrawingContainer(), before);
  // Both counters only go up, so a sum of 0 means that neither event came.
  EXPECT_EQ(changes + loads, 0);

  ASSERT_TRUE(editor->LoadDrawing(file, false));
  // The design is asked for again after the load and not taken from a pointer kept from before it.
  EXPECT_EQ(editor->GetCurrDrawingContainer(), editor->GetDesign()->GetContainer(0));
  EXPECT_EQ(View().GetGraphObjCount(), 1);
  EXPECT_EQ(editor->GetZoom(), 3.0) << "the Top view's own settings";
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(loads, 1);
  std::filesystem::remove_all(tmpl);
  // The service holds the address of a local object, so it must be cleared before that object goes
  // out of scope.
  SetMessageDialogService(nullptr);
}

TEST_F(EditorViews, JoinedPrimitivesByTheirEnds) {
  CStraight* a = View().AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  // Starts 0.00005 above the end of the first line, inside the tolerance of 0.0001, so the two
  // still count as joined.
  CStraight* b = View().AddStraight(true, T2DPoint{10, 0.00005}, T2DPoint{10, 10});
  CStraight* c = View().AddStraight(true, T2DPoint{20, 0}, T2DPoint{10, 0});
  View().AddCircle(true, T2DPoint{10, 0}, 5.0);  // a circle has no ends
  T2DPoint far;
  // The third line meets this point as well, but the second is found first. The far point is the
  // end of the found line that is away from the joint, here (10, 10).
  EXPECT_EQ(editor->FindJoinedPrimitive(a, 10, 0, far, false), b);
  EXPECT_EQ(far.x, 10.0);
  EXPECT_EQ(far.y, 10.0);
  // Works from the other side too: the first line touches the point with its end, so its start at
  // x = 0 is the far point.
  EXPECT_EQ(editor->FindJoinedPrimitive(b, 10, 0, far, false), a);
  EXPECT_EQ(far.x, 0.0);
  // b in a group is passed over when asked.
  CGraphic* group[2] = {b, c};
  View().NewGroupFromItems(group, 2);
  // With both other lines in the group, only the circle is left, so the result is null.
  EXPECT_EQ(editor->FindJoinedPrimitive(a, 10, 0, far, true), nullptr);
  // The point lies 0.0002 from the ends in x. The flag for passing over grouped items is off here,
  // so the null comes from the distance alone.
  EXPECT_EQ(editor->FindJoinedPrimitive(a, 10.0002, 0, far, false), nullptr) << "0.0001 in each coordinate";
}

// ---------------------------------------------------------------- transform

using EditorTransform = EditorTest;

TEST_F(EditorTransform, TrueSizeAt96DpiAboutTheCentre) {
  TrueSize();
  int x = 0, y = 0;
  editor->retcurrentWinXY(0, 0, x, y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  double wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0, z = 0;
  const int viewport[4] = {0, 0, 800, 600};
  ProjectPoint(0, 0, 0.95, editor->GetModelMatrix(), editor->GetProjMatrix(), viewport, wx0, wy0, z);
  ProjectPoint(1, 0, 0.95, editor->GetModelMatrix(), editor->GetProjMatrix(), viewport, wx1, wy1, z);
  // Two points 1 mm apart are projected with the same matrices, and the difference of their x
  // values is the scale, 96 / 25.4 = 3.78. The pixel size below is its inverse, 0.265 mm.
  EXPECT_NEAR(wx1 - wx0, 96 / 25.4, 1e-9) << "1 mm is 3.78 pixels";
  EXPECT_NEAR(editor->GetPixelSize(), 25.4 / 96, 1e-12);

  // Window pixels and world points convert back and forth within a pixel.
  editor->SetzRotation(0.7);
  editor->SetDeltaX(12.5);
  editor->SetMirrorX(true);
  for (auto [px, py] : {std::pair{10, 20}, std::pair{799, 0}, std::pair{400, 300}}) {
    double wx = 0, wy = 0;
    editor->retcurrentXY(px, py, wx, wy);
    editor->retcurrentWinXY(wx, wy, x, y);
    // The window coordinates are whole numbers, so rounding may shift the result by up to a pixel.
    EXPECT_NEAR(x, px, 1);
    // The two functions count y from opposite edges: retcurrentXY takes it from the top,
    // retcurrentWinXY gives it from the bottom. Pixel y = 20 comes back as about 580.
    EXPECT_NEAR(600 - y, py, 1);
  }
}

TEST_F(EditorTransform, ANewViewIsFittedOnItsFirstPaint) {
  CStraight* s = View().AddStraight(true, T2DPoint{100, 100}, T2DPoint{200, 150});
  ASSERT_NE(s, nullptr);
  // This special zoom marks a view that has never been shown. The first paint replaces it with a
  // zoom that fits the contents.
  EXPECT_EQ(editor->GetZoom(), kZoomNotFitted);
  editor->Paint();
  EXPECT_NE(editor->GetZoom(), kZoomNotFitted);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  editor->RetWindowMinMax(minX, minY, maxX, maxY);
  EXPECT_LT(minX, 100);
  EXPECT_GT(maxX, 200);
  // The width limits: 1/30 of the extent on each side, 2 % free of the window.
  EXPECT_NEAR((maxX - minX) * 0.96, 100 + 2 * 100 / 30.0, 1e-6);
  // The automatic fit is no step of the user's, so it leaves nothing to go back to in the zoom
  // history.
  EXPECT_EQ(editor->GetZoomHistoryCount(), 0);
}

TEST_F(EditorTransform, ViewsFittedWhenNothingOfThemIsVisible) {
  editor->SetAutoZoomOnFirstRender = true;
  CDrawingContainer* second = editor->GetDesign()->GetContainer(1);
  second->AddStraight(true, T2DPoint{1000, 1000}, T2DPoint{1010, 1000});
  // An ordinary zoom, so the view does not count as unfitted. The fit must come from the automatic
  // zoom setting, since the item at 1000 lies outside this view.
  second->Zoom = 1.0;
  second->DeltaX = second->DeltaY = 0.0;
  ASSERT_TRUE(editor->SetNewDrawingContainer(second));
  editor->Paint();
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  editor->RetWindowMinMax(minX, minY, maxX, maxY);
  EXPECT_TRUE(minX < 1000 && maxX > 1010 && minY < 1000 && maxY > 1000) << minX << " " << maxX;
  // Only once: a later paint keeps a view the user moved away.
  editor->SetDeltaX(0);
  editor->SetDeltaY(0);
  editor->Paint();
  editor->RetWindowMinMax(minX, minY, maxX, maxY);
  EXPECT_GT(minX, -1000);
  EXPECT_LT(maxX, 1000);
}

// ---------------------------------------------------------------- painting

using EditorPaint = EditorTest;

// Counts the grid nodes in a recorded paint. They may be spread over several shapes of the Points
// kind, so the points are added up and not the shapes.
int PointsOf(const TRecordingEditorPainter& p) {
  int n = 0;
  for (const auto& s : p.Shapes)
    if (s.Primitive == TPaintPrimitive::Points) n += static_cast<int>(s.Points.size());
  return n;
}

TEST_F(EditorPaint, GridByThePixelSize) {
  editor->SetShowGrid(true);
  editor->SetFullGrid(true);
  struct Case {
    double pixelSize;
    int pointSize;  // 0: no grid
  };
  // Step 10: at 4 units a pixel a third of the step is below one pixel; at 1 the step is 10
  // pixels; at 0.2 it is 50 pixels.
  for (const Case& c : {Case{4.0, 0}, Case{1.0, 1}, Case{0.2, 2}}) {
    SCOPED_TRACE(c.pixelSize);
    // The pixel size is 1 / (zoom x pixels per mm), solved here for the zoom. At 96 dpi a pixel
    // size of 0.2 needs a zoom of about 1.32.
    editor->SetZoom(1.0 / (c.pixelSize * editor->GetPixelsPerMM()));
    editor->SetDeltaX(0);
    editor->SetDeltaY(0);
    PaintAgain();
    // Confirms the scale first, so that a wrong zoom is not mistaken for a fault of the grid.
    EXPECT_NEAR(editor->GetPixelSize(), c.pixelSize, 1e-9);
    if (c.pointSize == 0) {
      EXPECT_EQ(PointsOf(Painter()), 0);
    } else {
      EXPECT_GT(PointsOf(Painter()), 0);
      EXPECT_EQ(Painter().PointSize, static_cast<float>(c.pointSize));
      for (const auto& s : Painter().Shapes)
        for (const auto& p : s.Points) {
          // std::remainder gives the signed distance to the nearest multiple of 10. A point at
          // 9.9999999999 is then close to 0, where fmod would give nearly 10.
          EXPECT_NEAR(std::remainder(p[0], 10.0), 0.0, 1e-9);
          EXPECT_NEAR(std::remainder(p[1], 10.0), 0.0, 1e-9);
        }
    }
  }
  editor->SetShowGrid(false);
  PaintAgain();
  EXPECT_EQ(PointsOf(Painter()), 0);
}

TEST_F(EditorPaint, BoundedGridListsAreCachedUpToThirty) {
  editor->SetShowGrid(true);
  editor->SetGridStep(10.0);
  editor->SetZoom(1.0);
  // Brings the middle of the drawing window, about (210, 150), to the origin of the view.
  editor->SetDeltaX(-210);
  editor->SetDeltaY(-150);
  PaintAgain();
  ASSERT_EQ(Painter().ListsBuilt.size(), 1u);
  const std::uint32_t first = Painter().ListsBuilt[0];
  // 43 x 30 points of the drawing window 0..420 x 0..297.
  EXPECT_EQ(PointsOf(Painter()), 43 * 30);
  PaintAgain();
  EXPECT_TRUE(Painter().ListsBuilt.empty());
  // The second paint calls the stored list by its number and builds none.
  EXPECT_EQ(Painter().ListsCalled, (std::vector<std::uint32_t>{first}));

  editor->SetXmin(10.0);
  PaintAgain();
  EXPECT_EQ(Painter().ListsBuilt.size(), 1u) << "a changed window builds a list";
  // Lists are found by the values they were built for and not by being the latest, so going back
  // to an earlier window finds the first list again.
  editor->SetXmin(0.0);
  PaintAgain();
  EXPECT_TRUE(Painter().ListsBuilt.empty()) << "and changing it back finds the cached one";
  EXPECT_EQ(Painter().ListsCalled, (std::vector<std::uint32_t>{first}));

  // Two lists so far; 28 more windows fill the cache.
  for (int i = 1; i <= 28; ++i) {
    // Each pass gives a right edge not used before, 421 to 448, so each adds one list: 2 + 28 =
    // 30, still within the limit.
    editor->SetXmax(420.0 + i);
    PaintAgain();
  }
  EXPECT_EQ(editor->FGridLists.size(), 30u);
  EXPECT_EQ(Painter().LiveLists.size(), 30u);
  editor->SetXmax(500.0);
  PaintAgain();
  EXPECT_EQ(editor->FGridLists.size(), 1u) << "the 31st list starts the cache afresh";
  // The painter's lists must be deleted together with the entries. If the cache were merely
  // emptied, 31 lists would stay alive in the painter.
  EXPECT_EQ(Painter().LiveLists.size(), 1u);
}

TEST_F(EditorPaint, BackgroundCullingAndSelectedOnTop) {
  editor->SetBckColor(0x00336699);
  TrueSize();
  CStraight* inside = View().AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  CStraight* selected = View().AddStraight(true, T2DPoint{0, 5}, T2DPoint{10, 5});
  CStraight* outside = View().AddStraight(true, T2DPoint{5000, 0}, T2DPoint{5010, 0});
  // A spline far out whose inner control point lies just inside the window edge.
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  editor->RetWindowMinMax(minX, minY, maxX, maxY);
  // The curve itself stays 40 mm right of the window.
  const T2DPoint ctrl[4] = {{maxX + 50, 0}, {maxX - 0.1, 0}, {maxX + 200, 0}, {maxX + 300, 0}};
  CSpline* spline = View().AddSpline(true, ctrl);
  double sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
  spline->GetBounds(sx0, sy0, sx1, sy1);
  // Makes sure of the setup: the curve itself is well outside the window, so drawing it can only
  // be due to its control point.
  ASSERT_GT(sx0, maxX + 30);
  View().SelectItem(selected);
  int paints = 0;
  editor->OnPaint = [&](C2DEditor*) { ++paints; };
  PaintAgain();
  EXPECT_EQ(paints, 1);
  // Red is the lowest byte of the colour, so 0x00336699 gives red 0x99 and blue 0x33.
  EXPECT_NEAR(Painter().ClearColour[0], 0x99 / 255.0, 1e-12);
  EXPECT_NEAR(Painter().ClearColour[2], 0x33 / 255.0, 1e-12);
  // Lines are drawn in list order with the selected one last.
  std::vector<double> ys;
  for (const auto& s : Painter().Shapes)
    if (s.Primitive == TPaintPrimitive::Lines) ys.push_back(s.Points[0][1]);
  ASSERT_EQ(ys.size(), 2u) << "the straight far outside is not drawn";
  EXPECT_EQ(ys[0], 0.0);
  EXPECT_EQ(ys[1], 5.0);
  bool splineDrawn = false;
  for (const auto& s : Painter().Shapes)
    if (s.Primitive == TPaintPrimitive::LineStrip && s.Points.size() >= 4 && s.Points[0][0] > maxX) splineDrawn = true;
  // Culling goes by the control points, not by the exact curve. A spline may thus be drawn without
  // being visible, but one that reaches the window is not lost.
  EXPECT_TRUE(splineDrawn);
  (void)inside;
  (void)outside;
  (void)spline;
}

TEST_F(EditorPaint, APaintSkippedWhileAnotherThreadHoldsTheLockComesAgain) {
  TrueSize();
  View().AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  std::mutex m;
  std::condition_variable cv;
  bool held = false, release = false;
  // The lock is recursive, so holding it on the test's own thread would not stop the paint. It
  // takes a second thread to make it busy.
  std::thread holder([&] {
    std::lock_guard<std::recursive_mutex> lock(editor->RenderLock());
    std::unique_lock<std::mutex> l(m);
    held = true;
    cv.notify_all();
    cv.wait(l, [&] { return release; });
  });
  {
    // Waits until the thread really has the lock; otherwise the paint could get there first. The
    // condition covers a notice that came before the wait began.
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return held; });
  }
  // The paint must return at once without the lock. If it waited, the test would hang, because the
  // release comes only after it.
  PaintAgain();
  EXPECT_TRUE(Painter().Shapes.empty()) << "nothing drawn";
  EXPECT_TRUE(editor->FRetryPaintTimer->GetEnabled()) << "the paint is tried again";
  {
    std::lock_guard<std::mutex> l(m);
    release = true;
  }
  cv.notify_all();
  // Once the thread has ended the lock is free again, and the retry can be checked without a race.
  holder.join();
  const int requests = surface.PaintRequests;
  // The retry timer does not paint by itself: it asks for a new paint and stops, so one skipped
  // paint leads to one request.
  editor->FRetryPaintTimer->Fire();
  EXPECT_EQ(surface.PaintRequests, requests + 1);
  EXPECT_FALSE(editor->FRetryPaintTimer->GetEnabled());
}

TEST_F(EditorPaint, SnapMarkWhileDrawingOnly) {
  TrueSize();
  // Sets the state of a found snap point directly, without mouse moves, with the last position on
  // the point itself.
  editor->FSnapEnabled = true;
  editor->FSnapPointFound = true;
  editor->FSnapPoint = T2DPoint{3, 4};
  editor->FLastSnapPos = T2DPoint{3, 4};
  // Recognises the mark in the recorded shapes as a closed loop with full blue and no red.
  auto blueSquares = [&] {
    int n = 0;
    for (const auto& s : Painter().Shapes)
      if (s.Primitive == TPaintPrimitive::LineLoop && s.Colour[2] == 1.0 && s.Colour[0] == 0.0) ++n;
    return n;
  };
  PaintAgain();
  EXPECT_EQ(blueSquares(), 0) << "select mode without a drag";
  // Writes the field instead of calling SetCurrentEditorMode, so the cursor and the events of a
  // mode change stay out of this test.
  editor->FCurrentEditorMode = edStraight;
  PaintAgain();
  ASSERT_EQ(blueSquares(), 1);
  // Ten pixels wide, with the cross of snap kind 0.
  for (const auto& s : Painter().Shapes)
    if (s.Primitive == TPaintPrimitive::LineLoop && s.Colour[2] == 1.0) {
      // The mark keeps its size on screen, so its side in drawing units follows the pixel size:
      // about 2.65 mm at true size.
      EXPECT_NEAR(s.Points[1][0] - s.Points[0][0], 10 * editor->GetPixelSize(), 1e-9);
    }
  editor->FCurrentEditorMode = edSelect;
}

TEST_F(EditorPaint, NoContextDrawsNothingButStillReportsThePaint) {
  surface.ContextWorks = false;
  int paints = 0;
  editor->OnPaint = [&](C2DEditor*) { ++paints; };
  PaintAgain();
  EXPECT_TRUE(Painter().Shapes.empty());
  EXPECT_EQ(paints, 1);
  // The paint counts as done although nothing could be drawn, so no request is left open.
  EXPECT_FALSE(editor->IsRepaintPending());
}

TEST_F(EditorPaint, CountOfVisibleThings) {
  TrueSize();
  View().AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  View().AddStraight(true, T2DPoint{0, 5}, T2DPoint{10, 5});
  View().AddStraight(true, T2DPoint{9000, 0}, T2DPoint{9010, 0});
  EXPECT_EQ(editor->GetCountVisibleObjectOnTheWindow(true), 2);
  surface.ContextWorks = false;
  // -1 says that the count could not be made, which callers must keep apart from 0 for an empty
  // window.
  EXPECT_EQ(editor->GetCountVisibleObjectOnTheWindow(true), -1);
}

TEST_F(EditorPaint, TextOverlaysCutAndAligned) {
  TrueSize();
  // Drawing outside a paint needs the context to be current, so the overlays stand between
  // BeginGLWork and EndGLWork.
  ASSERT_NE(editor->BeginGLWork(), nullptr);
  // "I" of the Roman font: one stroke at x 10.86 font units, advance 21.3; at height 100 the
  // string of ten is 213 wide: centred in 300 it starts 43.5 in.
  editor->DrawTextA(5, 7, 100, AnsiString(10, 'I'), 0x000000FF, 300, taCenter);
  ASSERT_EQ(Painter().Shapes.size(), 10u);
  // Half of the free width, (300 - 213) / 2 = 43.5, plus x = 5 and the stroke's own 10.86 puts the
  // first stroke at 59.36.
  EXPECT_NEAR(Painter().Shapes[0].Points[0][0], 5 + 43.5 + 10.86, 1e-3);
  EXPECT_NEAR(Painter().Shapes[0].Points[1][1], 7, 1e-3);
  EXPECT_EQ(Painter().Shapes[0].Colour[0], 1.0);
  // Clears the record, so that Shapes[0] below belongs to the next call.
  Painter().Forget();
  editor->DrawTextA(5, 7, 100, AnsiString(10, 'I'), 0, 300, taRightJustify);
  // Aligned right, the whole free width of 87 comes before the text: 5 + 87 + 10.86 = 102.86.
  EXPECT_NEAR(Painter().Shapes[0].Points[0][0], 5 + 300 - 213 + 10.86, 1e-3);
  // A text of 300 characters draws its first 255.
  Painter().Forget();
  editor->DrawTextA(0, 0, 10, AnsiString(300, 'I'), 0, -1, taCenter);
  // Each letter is a single stroke, so the number of shapes is the number of characters drawn.
  EXPECT_EQ(Painter().Shapes.size(), 255u);
  EXPECT_NEAR(Painter().Shapes[0].Points[0][0], 1.086, 1e-4) << "width -1: at x";
  editor->EndGLWork();
}

// ---------------------------------------------------------------- off-screen pictures

using EditorPicture = EditorTest;

TEST_F(EditorPicture, WholeDesignWithoutGridOrMarksAndTheViewUnchanged) {
  // The grid, the selection and the snap mark are all switched on first; without them, their
  // absence from the picture would prove nothing.
  editor->SetShowGrid(true);
  TrueSize();
  CStraight* a = View().AddStraight(true, T2DPoint{0, 0}, T2DPoint{100, 0});
  View().AddStraight(true, T2DPoint{0, 0}, T2DPoint{0, 50});
  View().SelectItem(a);
  // Two zoom steps put two entries into the history, which must neither grow nor shrink through
  // the picture's own fit.
  editor->ZoomIn(0.75);
  editor->ZoomIn(0.75);
  // A snap mark on screen does not go into the picture.
  editor->FCurrentEditorMode = edStraight;
  editor->FSnapEnabled = editor->FSnapPointFound = true;
  editor->FLastSnapPos = editor->FSnapPoint = T2DPoint{50, 0};
  const double zoom = editor->GetZoom(), dx = editor->GetDeltaX(), dy = editor->GetDeltaY();
  ASSERT_EQ(editor->GetZoomHistoryCount(), 2);
  Painter().Forget();
  editor->PaintOffscreen(250, 250, DBL_MAX, 0, 0, 0);
  // Drawn at the picture's size, the whole design in view.
  EXPECT_EQ(Painter().Viewport[2], 250);
  EXPECT_EQ(PointsOf(Painter()), 0) << "no grid";
  EXPECT_TRUE(Painter().HandleSquares().empty()) << "no selection marks";
  // The drawing holds nothing but two straights, so a closed loop in the picture could only be a
  // mark.
  for (const auto& shape : Painter().Shapes) EXPECT_NE(shape.Primitive, TPaintPrimitive::LineLoop) << "no snap mark";
  int lines = 0;
  for (const auto& s : Painter().Shapes) {
    if (s.Primitive != TPaintPrimitive::Lines) continue;
    ++lines;
    for (const auto& p : s.Points) {
      double x = 0, y = 0;
      // Converts each point with the transform recorded for the picture. Ends inside 0 to 250 show
      // that the view was fitted to the design and not taken over from the screen.
      Painter().ToPixel(p, x, y);
      EXPECT_TRUE(x >= 0 && x <= 250 && y >= 0 && y <= 250) << x << "," << y;
    }
  }
  EXPECT_EQ(lines, 2);
  // Everything as it was.
  EXPECT_EQ(editor->GetZoom(), zoom);
  EXPECT_EQ(editor->GetDeltaX(), dx);
  EXPECT_EQ(editor->GetDeltaY(), dy);
  EXPECT_EQ(editor->GetZoomHistoryCount(), 2);
  EXPECT_EQ(editor->GetSelectionGroup()->GetItemsCount(), 1);
  EXPECT_FALSE(editor->IsOffscreen());
  EXPECT_TRUE(editor->DrawState().SelectionMarks);
  editor->FCurrentEditorMode = edSelect;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  editor->RetWindowMinMax(minX, minY, maxX, maxY);
  // The window spans 800 pixels times the pixel size. With the transform of the 250 pixel picture
  // left in place, the span would differ.
  EXPECT_NEAR(maxX - minX, 800 * editor->GetPixelSize(), 1e-6) << "the window's transform is back";
}

TEST_F(EditorPicture, AnEmptyViewShowsItsDrawingWindow) {
  Painter().Forget();
  // The drawing window 0..420 x 0..297 at 250 x 250: the width limits, 2 % free on each side.
  editor->PaintOffscreen(250, 250, DBL_MAX, 0, 0, 0);
  TRecordingEditorPainter& p = Painter();
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  p.ToPixel({0, 0}, x0, y0);
  p.ToPixel({420, 297}, x1, y1);
  // The width of 420 takes 96 % of 250 pixels, from 5 to 245. At that scale the height of 297
  // needs about 170 pixels, so it fits and is centred at 125.
  EXPECT_NEAR(x0, 250 * 0.02, 0.01);
  EXPECT_NEAR(x1, 250 * 0.98, 0.01);
  EXPECT_NEAR((y0 + y1) / 2, 125, 0.01);
}

}  // namespace
