// The crossings the snap search offers: which points a pair of lines adds, the selection left
// out, rebuilds only when the drawing changed (by its undo state), one worker at a time over a
// copy of the lines, and the points of a random drawing against shapely's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "drawing/circular.h"
#include "drawing/spline.h"
#include "foundation/adv_thread.h"
#include "foundation/angles.h"
#include "support/command_fixture.h"

namespace {

class Crossings : public CommandTest {
protected:
  // The crossings of the drawing as it is now, every one of them gathered.
  std::vector<T2DPoint> Gathered(bool excludeSelection = false) {
    editor->FIntersectCacheStale = true;
    editor->ReBuildIntersectPointCache(excludeSelection);
    editor->WaitForIntersectPointRebuild();
    return editor->GetIntersectPoints();
  }
  // A grid of long straights: n across and n upright, n x n crossings.
  void Lattice(int n) {
    for (int i = 0; i < n; ++i) {
      Line(-500, i * 3.0, 500, i * 3.0 + 0.5);
      Line(i * 3.0, -500, i * 3.0 + 0.5, 500);
    }
  }
};

TEST_F(Crossings, WhatAPairOfLinesAdds) {
  struct Case {
    const char* what;
    double a[4], b[4];
    std::size_t points;
  } cases[] = {
      {"sharing an end", {0, 0, 10, 0}, {10, 0, 10, 10}, 0},
      {"sharing an end, one reversed", {0, 0, 10, 0}, {10, 10, 10, 0}, 0},
      {"crossing", {0, 0, 10, 10}, {0, 10, 10, 0}, 1},
      {"an end on the other's middle", {0, 0, 10, 0}, {5, 0, 5, 10}, 1},
      {"apart", {0, 0, 10, 0}, {0, 1, 10, 1}, 0},
  };
  for (const Case& c : cases) {
    View().ClearAll();
    Line(c.a[0], c.a[1], c.a[2], c.a[3]);
    Line(c.b[0], c.b[1], c.b[2], c.b[3]);
    EXPECT_EQ(Gathered().size(), c.points) << c.what;
  }
  // A circle through a straight: two points; an arc that only starts where a straight ends: none.
  View().ClearAll();
  Line(-20, 0, 20, 0);
  View().AddCircle(true, T2DPoint{0, 0}, 10);
  View().AddArc(true, T2DPoint{20, 10}, 10, -kPi / 2, kPi / 2);
  const std::vector<T2DPoint> points = Gathered();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(std::fabs(points[0].x), 10.0, 1e-9);
  EXPECT_NEAR(points[0].x + points[1].x, 0.0, 1e-9);
}

TEST_F(Crossings, SelectedLinesCanBeLeftOut) {
  CStraight* selected = Line(0, 0, 10, 10);
  Line(0, 10, 10, 0);
  editor->SelectObjects(selected, zeNone, false);
  EXPECT_EQ(Gathered(true).size(), 0u);
  EXPECT_EQ(Gathered(false).size(), 1u);
}

TEST_F(Crossings, TheCacheIsGatheredAgainOnlyWhenTheDrawingChanged) {
  CStraight* fixed = Line(0, 0, 100, 0);
  CStraight* first = Line(10, -10, 10, 10);
  View().UndoRecordObjAdded(first, true);
  ASSERT_EQ(Gathered().size(), 1u);
  const int threads = RegisteredAdvThreadCount();
  // Nothing changed and nothing marked: no rebuild.
  editor->ReBuildIntersectPointCache(false);
  EXPECT_FALSE(editor->IntersectPointRebuildRunning());
  EXPECT_EQ(RegisteredAdvThreadCount(), threads) << "the finished worker is the only one";

  // Undo and a new step leave the history as long as it was, but the drawing is another: the
  // state of the history tells.
  const int length = View().UndoList->GetCount();
  editor->MakeUndo();
  CStraight* second = Line(20, -10, 20, 10);
  View().UndoRecordObjAdded(second, true);
  ASSERT_EQ(View().UndoList->GetCount(), length);
  editor->ReBuildIntersectPointCache(false);
  editor->WaitForIntersectPointRebuild();
  const std::vector<T2DPoint> points = editor->GetIntersectPoints();
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0].x, 20.0, 1e-9);
  EXPECT_NEAR(points[0].y, fixed->GetStartPoint().y, 1e-9);
}

TEST_F(Crossings, ARequestStopsTheRunningWorkerAndNeverTwoRun) {
  Lattice(60);  // 3,600 crossings among 120 lines
  const int threads = RegisteredAdvThreadCount();
  for (int i = 0; i < 5; ++i) {
    editor->FIntersectCacheStale = true;
    editor->ReBuildIntersectPointCache(false);
    EXPECT_LE(RegisteredAdvThreadCount(), threads + 1);
  }
  editor->WaitForIntersectPointRebuild();
  EXPECT_EQ(editor->GetFCurrentIntersectPointCacheSize(), 3600) << "the last request ran to its end";
  EXPECT_EQ(RegisteredAdvThreadCount(), threads + 1);
}

TEST_F(Crossings, TheWorkerGathersFromACopyNotFromTheViewBeingEdited) {
  Lattice(120);
  const std::size_t all = Gathered().size();
  ASSERT_EQ(all, 120u * 120u);
  editor->FIntersectCacheStale = true;
  editor->ReBuildIntersectPointCache(false);
  // The user goes on while the worker runs: the lines it started with are gone from the view.
  View().ClearAll();
  editor->WaitForIntersectPointRebuild();
  EXPECT_EQ(editor->GetIntersectPoints().size(), all);
  EXPECT_EQ(Gathered().size(), 0u) << "the next request sees the cleared view";
}

TEST_F(Crossings, ARandomDrawingsCrossingsAgreeWithShapely) {
  std::mt19937 random(24);
  std::uniform_real_distribution<double> coordinate(0.0, 100.0), radius(3.0, 30.0), angle(0.0, kTwoPi);
  std::ostringstream lines;
  for (int i = 0; i < 40; ++i) {
    const double x0 = coordinate(random), y0 = coordinate(random), x1 = coordinate(random), y1 = coordinate(random);
    Line(x0, y0, x1, y1);
    lines << "S " << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1 << '\n';
  }
  for (int i = 0; i < 8; ++i) {
    const double cx = coordinate(random), cy = coordinate(random), r = radius(random);
    View().AddCircle(true, T2DPoint{cx, cy}, r);
    lines << "C " << cx << ' ' << cy << ' ' << r << '\n';
  }
  for (int i = 0; i < 8; ++i) {
    const double cx = coordinate(random), cy = coordinate(random), r = radius(random);
    const double start = angle(random), sweep = 0.3 + 5.5 * coordinate(random) / 100.0;
    CArc* arc = View().AddArc(true, T2DPoint{cx, cy}, r, start, sweep);
    lines << "A " << cx << ' ' << cy << ' ' << r << ' ' << arc->StartAngle << ' ' << arc->DeltaAngle << '\n';
  }
  const std::vector<T2DPoint> ours = Gathered();

  char dir[] = "/tmp/tess-crossings-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string input = std::string(dir) + "/lines.txt";
  {
    std::ofstream out(input);
    out.precision(17);
    out << lines.str();
  }
  const std::string command = std::string("/usr/bin/python3 '") + TESS_SOURCE_DIR +
                              "/tests/editor/intersect_points_check.py' '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<T2DPoint> theirs;
  double x = 0, y = 0;
  while (std::fscanf(pipe, "%lf %lf", &x, &y) == 2) theirs.push_back(T2DPoint{x, y});
  const int status = pclose(pipe);
  std::remove(input.c_str());
  rmdir(dir);
  ASSERT_EQ(status, 0);
  ASSERT_GT(theirs.size(), 50u);

  // Each point of one set has a point of the other nearby (the curves of the check are polylines).
  auto covered = [](const std::vector<T2DPoint>& set, const T2DPoint& p) {
    for (const T2DPoint& q : set)
      if (std::hypot(q.x - p.x, q.y - p.y) < 1e-3) return true;
    return false;
  };
  EXPECT_EQ(ours.size(), theirs.size());
  for (const T2DPoint& p : ours) EXPECT_TRUE(covered(theirs, p)) << "ours " << p.x << " " << p.y;
  for (const T2DPoint& p : theirs) EXPECT_TRUE(covered(ours, p)) << "shapely's " << p.x << " " << p.y;
}

}  // namespace
