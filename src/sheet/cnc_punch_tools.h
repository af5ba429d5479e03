// The catalogue of turret-punch tools the fabricators' CNC punches carry, read once from the
// price file's table "CNCPunchToolsTable": round tools (type 2, X the diameter) and rectangular
// tools (type 1, X the long side, Y the short side), sizes in inches. It answers which round
// tool punches a hole, which nibbles a curve, which rectangular tool fits a cutout or shaves an
// edge, and which tools are the smallest.
//
// Every search walks the tools in table order, converts each size to millimetres rounded to 4
// decimals before comparing, and keeps the tie-breaks its comment states: callers rely on the
// first (or last) match in table order. The catalogue is small and never changes after loading,
// so the validation and price threads may search it at the same time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types.h"

class TCryptIniFile;

inline constexpr const char* kCNCPunchToolsTable = "CNCPunchToolsTable";

// The tool kinds of the table's "Type" column; other values load but no search returns them.
inline constexpr std::int32_t kRectangularPunchTool = 1;
inline constexpr std::int32_t kRoundPunchTool = 2;

struct TCNCPunchTool {
  std::int32_t Type = 0;
  double X = 0.0;  // inches: the long side, or the diameter
  double Y = 0.0;  // inches: the short side (read by no search of a round tool)
};

// A tool's long and short size in millimetres, rounded to 4 decimals as every search compares.
double PunchToolLength(const TCNCPunchTool& tool);
double PunchToolWidth(const TCNCPunchTool& tool);
// The length one stroke of the tool cuts (mm): the perimeter of a rectangle, the circumference
// of a round tool.
double PunchToolPerimeter(const TCNCPunchTool& tool);

class CCNCPunchToolsLibrary {
public:
  // The table of the store; a store without it gives an empty catalogue. A damaged table is the
  // price file's error (EDataInvalid).
  explicit CCNCPunchToolsLibrary(TCryptIniFile& store);
  // The tools given, loaded as the table's rows are.
  explicit CCNCPunchToolsLibrary(const std::vector<TCNCPunchTool>& tools);

  int GetCount() const { return static_cast<int>(FList.size()); }
  // An index outside the catalogue is an internal error.
  TCNCPunchTool* GetTool(int index) const;

  // The round tool with the smallest stored diameter (the first of equals); null without round
  // tools.
  TCNCPunchTool* GetSmallestRoundTool() const;
  // The smallest round tool, or the price file's error of a catalogue without round tools.
  TCNCPunchTool* RequireSmallestRoundTool() const;
  bool HasRoundTool() const { return GetSmallestRoundTool() != nullptr; }
  // The round tool whose diameter is nearest to the diameter (the first of equals).
  TCNCPunchTool* FindClosestRoundTool(double diameter) const;
  // The smallest round tool not smaller than the diameter (0.0001 mm to spare, the first of
  // tools within 0.0001 of each other), and the largest strictly smaller one (the first of
  // equals; tools of diameter 0 never).
  TCNCPunchTool* FindCeilRoundTool(double diameter) const { return FindRoundTool(1, diameter); }
  TCNCPunchTool* FindFloorRoundTool(double diameter) const { return FindRoundTool(0, diameter); }
  TCNCPunchTool* FindRoundTool(int mode, double diameter) const;
  // The rectangular tool that fits an a x b opening leaving the least shortfall along both
  // sides (the first of equals).
  TCNCPunchTool* FindRectToolInside(double a, double b) const;
  // The rectangular tool with the smallest short side at least the width; of equal short sides
  // the longest, the first of equals.
  TCNCPunchTool* FindSmallestRectTool(double width) const;
  // For an edge between two convex corners: among the tools no wider than the length, the last
  // one not strictly smaller in both sizes than the one kept.
  TCNCPunchTool* FindRectToolNotWiderThan(double length) const;
  // For an edge ending at a reflex corner: the shortest tool longer than the length, else the
  // longest shorter one.
  TCNCPunchTool* FindRectToolNearLength(double length) const;

private:
  void Append(TCNCPunchTool tool);

  std::vector<std::unique_ptr<TCNCPunchTool>> FList;
};

// "Rect <D> x <W>" or "Round D=<D>" in the current display unit; empty for another type.
AnsiString GetPunchToolName(const TCNCPunchTool& tool);
