/*
 * Resets, copies and compares the edge records of milled lines, and finds the drill diameter for a
 * thread. A record's height may come from its owner, so Set reads it through GetHeight. The tap
 * lookup is shared by the whole process, and its setter and reader take the same mutex.
 */
#include "foundation/thread_spec.h"

#include <cmath>
#include <mutex>

namespace {
std::mutex lookupMutex;
TTapDrillLookup& tapLookup() {
  static TTapDrillLookup lookup;
  return lookup;
}
double round2(double x) { return std::floor(x * 100.0 + 0.5) / 100.0; }
}  // namespace

void TMillEdgeParams::Reset() {
  NearEdgeShape = kNearEdgeStraight;
  NearEdgeSize = 0.0;
  FarEdgeShape = kFarEdgeStraight;
  FarEdgeRadius = 0.0;
  SideWallAngle = std::numbers::pi / 2;
  WallFlag = 0;
  Threaded = false;
  Grooves.clear();
}

void TMillEdgeParams::Set(const TMillEdgeParams& source) {
  NearEdgeShape = source.NearEdgeShape;
  NearEdgeSize = source.NearEdgeSize;
  ChamferAngle = source.ChamferAngle;
  FarEdgeShape = source.FarEdgeShape;
  FarEdgeRadius = source.FarEdgeRadius;
  SideWallAngle = source.SideWallAngle;
  if (&source != this) Grooves = source.Grooves;
  WallFlag = source.WallFlag;
  Threaded = source.Threaded;
  if (!source.Threaded) return;
  Thread = source.Thread;
  // Owner is not copied, so a linked copy asks its own owner and falls back to this number.
  Height = source.GetHeight();
  HeightLinked = source.HeightLinked;
}

bool TMillEdgeParams::IsPlain() const {
  // Rounding turns pi/2 into 1.57, so wall angles from 1.565 to just under 1.575 pass as vertical.
  return NearEdgeShape == kNearEdgeStraight && FarEdgeShape == kFarEdgeStraight &&
         std::fabs(round2(SideWallAngle) - round2(std::numbers::pi / 2)) <= 0.0001 && !Threaded &&
         Grooves.empty();
}

bool TMillEdgeParams::Equals(std::uint8_t nearEdgeShape, double nearEdgeSize, double chamferAngle,
                             std::uint8_t farEdgeShape, double farEdgeRadius, double sideWallAngle,
                             const std::vector<TGrooveParameters>& grooves,
                             std::uint8_t wallFlag) const {
  // Doubles must match exactly here, without the rounding of IsPlain.
  return NearEdgeShape == nearEdgeShape && NearEdgeSize == nearEdgeSize &&
         ChamferAngle == chamferAngle && FarEdgeShape == farEdgeShape &&
         FarEdgeRadius == farEdgeRadius && SideWallAngle == sideWallAngle && Grooves == grooves &&
         WallFlag == wallFlag;
}

double TMillEdgeParams::GetHeight() const {
  double lineHeight = 0.0;
  if (HeightLinked && Owner && Owner->GetLineHeight(lineHeight)) return lineHeight;
  return Height;
}

TTapDrillLookup SetTapDrillLookup(TTapDrillLookup lookup) {
  std::lock_guard<std::mutex> lock(lookupMutex);
  TTapDrillLookup previous = std::move(tapLookup());
  tapLookup() = std::move(lookup);
  return previous;
}

double GetTapDrillDiameter(const TThreadSpec& thread) {
  // Copied under the lock but called after its release, so a lookup may itself call
  // SetTapDrillLookup without deadlock.
  TTapDrillLookup lookup;
  {
    std::lock_guard<std::mutex> lock(lookupMutex);
    lookup = tapLookup();
  }
  double drill = 0.0;
  if (lookup && lookup(thread, drill)) return drill;
  // A nominal diameter of 10 gives 8.5.
  return 0.85 * thread.NominalDiameter;
}
