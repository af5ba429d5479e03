// The spur gear's outline against an independent checker (numpy and shapely, written from the
// textbook rules): flanks on the involute within 0.001 mm, a closed valid outline that matches a
// dense reference gear, the symmetry of one pitch, z tips and teeth pi m / 2 thick on the pitch
// circle; base circles above and below the root, module and diametral pitch, all three pressure
// angles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/python_output.h"
#include "foundation/angles.h"
#include "wizards/gear_geometry.h"

namespace {

struct TGearCase {
  const char* Name;
  double Module;  // 0: from the diametral pitch
  double Pitch;
  int Teeth;
  double PressureAngle;  // degrees
};

// The table: small and large tooth counts, a pitch in teeth per inch, every angle, a
// base circle above the root (few teeth) and below it (many).
const TGearCase kGears[] = {
    {"m1_z12_20", 1.0, 0, 12, 20.0},   {"m2.5_z40_20", 2.5, 0, 40, 20.0}, {"dp10_z24_14.5", 0, 10.0, 24, 14.5},
    {"m0.5_z100_25", 0.5, 0, 100, 25.0}, {"m5_z6_20", 5.0, 0, 6, 20.0},   {"m2_z60_20", 2.0, 0, 60, 20.0},
};

TGearData GearOf(const TGearCase& c) {
  TGearData gear;
  gear.Module = c.Module > 0 ? c.Module : ModuleFromDiametralPitch(c.Pitch);
  gear.Teeth = c.Teeth;
  gear.PressureAngle = c.PressureAngle * kPi / 180.0;
  return gear;
}

void WriteGear(std::ostream& out, const std::string& name, const TGearData& gear, const std::vector<TGearPiece>& pieces) {
  out.precision(17);
  out << "GEAR " << name << ' ' << gear.Module << ' ' << gear.Teeth << ' ' << gear.PressureAngle * 180.0 / kPi << '\n';
  for (const TGearPiece& p : pieces) {
    switch (p.Kind) {
      case TGearPiece::Flank:
        out << 'F';
        for (const T2DPoint& q : p.Points) out << ' ' << q.x << ' ' << q.y;
        break;
      case TGearPiece::Radial:
        out << "L " << p.Points[0].x << ' ' << p.Points[0].y << ' ' << p.Points[1].x << ' ' << p.Points[1].y;
        break;
      default: out << "A " << p.Radius << ' ' << p.StartAngle << ' ' << p.Sweep; break;
    }
    out << '\n';
  }
  out << "END\n";
}

int CountKind(const std::vector<TGearPiece>& pieces, TGearPiece::TKind kind) {
  int n = 0;
  for (const TGearPiece& p : pieces) n += p.Kind == kind ? 1 : 0;
  return n;
}

}  // namespace

TEST(GearGeometry, TheCirclesFollowFromModuleTeethAndPressureAngle) {
  // A pitch of 10 teeth per inch is a module of 2.54 mm.
  EXPECT_DOUBLE_EQ(ModuleFromDiametralPitch(10.0), 2.54);
  const TGearCircles c = GearCircles(GearOf({"", 2.0, 0, 30, 20.0}));
  EXPECT_DOUBLE_EQ(c.Pitch, 60.0);
  EXPECT_DOUBLE_EQ(c.Tip, 64.0);
  EXPECT_DOUBLE_EQ(c.Root, 55.0);
  EXPECT_NEAR(c.Base, 56.381557247154539, 1e-12);
}

TEST(GearGeometry, OutlinesPassTheIndependentChecker) {
  const std::string input = std::filesystem::temp_directory_path() / ("gear_outlines_" + std::to_string(::getpid()) + ".txt");
  {
    std::ofstream out(input);
    for (const TGearCase& c : kGears) WriteGear(out, c.Name, GearOf(c), GearOutline(GearOf(c)));
  }
  std::string answer;
  const int status = RunPythonForOutput(std::string(TESS_SOURCE_DIR) + "/tests/wizards/gear_outline_check.py", input, answer);
  std::filesystem::remove(input);
  ASSERT_EQ(status, 0) << answer;
  for (const TGearCase& c : kGears)
    EXPECT_NE(answer.find(std::string("OK ") + c.Name + "\n"), std::string::npos) << c.Name << ":\n" << answer;
}

TEST(GearGeometry, EveryToothHasItsFlanksTipAndRootAndARadialOnlyWhereTheBaseIsAboveTheRoot) {
  for (const TGearCase& c : kGears) {
    const TGearData gear = GearOf(c);
    const std::vector<TGearPiece> pieces = GearOutline(gear);
    const TGearCircles circles = GearCircles(gear);
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CountKind(pieces, TGearPiece::TipArc), c.Teeth);
    EXPECT_EQ(CountKind(pieces, TGearPiece::RootArc), c.Teeth);
    EXPECT_EQ(CountKind(pieces, TGearPiece::Radial), circles.Base > circles.Root ? 2 * c.Teeth : 0);
    const int flanks = CountKind(pieces, TGearPiece::Flank);
    EXPECT_EQ(flanks % (2 * c.Teeth), 0);
    // A flank needs only a few pieces: a fit that halved without end would flood the drawing.
    EXPECT_LE(flanks / (2 * c.Teeth), 8);
    for (const TGearPiece& p : pieces) {
      if (p.Kind == TGearPiece::TipArc) {
        EXPECT_GT(p.Sweep, 0.0) << "a pointed tooth";
      }
      if (p.Kind == TGearPiece::RootArc) {
        EXPECT_GT(p.Sweep, 0.0) << "flanks of neighbouring teeth cross";
      }
    }
  }
}

TEST(GearGeometry, TheMostAndFewestTeethAtEveryAngleGiveRealTeeth) {
  for (int teeth : {kFewestGearTeeth, kMostGearTeeth})
    for (double angle : {14.5, 20.0, 25.0}) {
      const TGearData gear = GearOf({"", 1.0, 0, teeth, angle});
      SCOPED_TRACE(std::to_string(teeth) + " teeth at " + std::to_string(angle));
      EXPECT_GT(ToothHalfAngle(gear, GearCircles(gear).Tip / 2.0), 0.0);
      const std::vector<TGearPiece> pieces = GearOutline(gear);
      for (const TGearPiece& p : pieces) {
        if (p.Kind == TGearPiece::TipArc || p.Kind == TGearPiece::RootArc) {
          EXPECT_GT(p.Sweep, 0.0);
        }
      }
    }
}
