// Thread specifications and the edge records of milled lines: how high the material stands at a
// line, the shape of its near and far edges, the side-wall angle, grooves and, for a threaded
// hole, the thread.
#pragma once

#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "foundation/types.h"

struct TThreadSpec {
  std::uint8_t ThreadType = 0;  // thread standard code, as the tap records use it
  double NominalDiameter = 0.0;
  double Pitch = 0.0;
  std::uint8_t LastFlag = 1;
};

struct TGrooveParameters {
  double Values[3] = {0.0, 0.0, 0.0};
  bool operator==(const TGrooveParameters&) const = default;
};

// The object that contains an edge record: it reports the height of its line when it has one.
class IMillEdgeOwner {
public:
  virtual ~IMillEdgeOwner() = default;
  virtual bool GetLineHeight(double& height) const = 0;
};

enum : std::uint8_t { kNearEdgeStraight = 0, kNearEdgeRound = 1, kNearEdgeChamfer = 2 };
enum : std::uint8_t { kFarEdgeStraight = 0, kFarEdgeRound = 1 };

struct TMillEdgeParams {
  TThreadSpec Thread;
  IMillEdgeOwner* Owner = nullptr;  // not owned
  double Height = 0.0;              // mm
  std::uint8_t NearEdgeShape = kNearEdgeStraight;
  double NearEdgeSize = 0.0;        // round radius or chamfer distance, mm
  double ChamferAngle = std::numbers::pi / 4;
  std::uint8_t FarEdgeShape = kFarEdgeStraight;
  double FarEdgeRadius = 0.0;       // mm
  double SideWallAngle = std::numbers::pi / 2;  // pi/2 is a vertical wall
  std::vector<TGrooveParameters> Grooves;
  std::uint8_t WallFlag = 1;
  bool Threaded = false;
  bool HeightLinked = false;

  // A plain vertical edge; thread, height, chamfer angle, owner and link stay.
  void Reset();
  // Copies the shape, grooves and flags of the source; its thread, height and link only when
  // the source is threaded (the height resolved through the source's owner when linked).
  void Set(const TMillEdgeParams& source);
  bool IsPlain() const;
  // Compares the shape, grooves and wall flag; thread, height, owner and the two link flags
  // are not compared.
  bool Equals(std::uint8_t nearEdgeShape, double nearEdgeSize, double chamferAngle,
              std::uint8_t farEdgeShape, double farEdgeRadius, double sideWallAngle,
              const std::vector<TGrooveParameters>& grooves, std::uint8_t wallFlag) const;
  double GetHeight() const;
};

// The mill's tap library: true and the drill diameter when a tap matches the thread (type
// equal, nominal diameter within 0.01, pitch within 0.0001). The mill installs it.
using TTapDrillLookup = std::function<bool(const TThreadSpec& thread, double& drillDiameter)>;
TTapDrillLookup SetTapDrillLookup(TTapDrillLookup lookup);
// The tap's drill diameter, or 0.85 x the nominal diameter without a matching tap.
double GetTapDrillDiameter(const TThreadSpec& thread);
