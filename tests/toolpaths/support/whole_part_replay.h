// The replay of a whole part's saved program (support/whole_part_check.h tells the faults it
// finds): rs274 runs the file as saved, the stock of support/stock_check.h replays its moves with
// every tool's real shape. The tests' whole-part check and the program's own planning both hand
// their programs to it.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/command_output.h"
#include "drawing/machine_drawing_container.h"
#include "mill/cut_tool_library.h"
#include "mill/mill_services.h"
#include "millops/part_outline.h"
#include "toolpaths/operation_pass.h"
#include "toolpaths/operation_sequence.h"
#include "toolpaths/support/rs274_check.h"
#include "toolpaths/support/stock_check.h"

namespace whole_part {

// What rs274 made of a saved program: its moves in the drawing's coordinates, the blocks of its
// tool changes (with the tool), and where it stopped.
struct TRun {
  std::vector<stock_check::TMove> Moves;
  std::vector<std::pair<int, int>> Changes;  // block, tool
  std::vector<int> CutsAfterChange;          // cutting moves after each change, before the next
  std::string Error;
  bool Ended = false;
};

// rs274 run on the file in the folder, its moves shifted by the face's origin. The canonical
// moves are the tool tip's in the program's coordinates: a tool length offset (G43) rs274 reports
// on its own line and does not add to them.
inline TRun RunSaved(const std::filesystem::path& folder, const std::string& file, double x0, double y0, double z0,
                     double referenceZ = stock_check::kReferenceZ) {
  TRun run;
  stock_check::WriteReferencePoint(folder, referenceZ);
  const std::string output = stock_check::Rs274Output(folder, file);
  // The tool by its number (T word) as selected: CHANGE_TOOL names the tool table's entry.
  static const std::regex select(R"(^\s*\d+ N(\d+)\s+SELECT_TOOL\((\d+)\))");
  static const std::regex change(R"(^\s*\d+ N(\d+)\s+CHANGE_TOOL\((\d+)\))");
  stock_check::TCanonicalMoveReader moves(x0, y0, z0);
  int tool = 0, selected = 0;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    std::optional<stock_check::TMove> move;
    if (moves.Read(line, tool, move)) {
      if (!move) continue;
      if (!move->Rapid && !run.CutsAfterChange.empty()) ++run.CutsAfterChange.back();
      run.Moves.push_back(*move);
    } else if (std::regex_search(line, m, select)) {
      selected = std::stoi(m[2].str());
    } else if (std::regex_search(line, m, change)) {
      tool = selected;
      run.Changes.emplace_back(std::stoi(m[1].str()), tool);
      run.CutsAfterChange.push_back(0);
    } else if (line.find("PROGRAM_END") != std::string::npos) {
      run.Ended = true;
    } else {
      rs274_check::NoteMessage(line, run.Error);
    }
  }
  return run;
}

// What became of one part.
struct TOutcome {
  std::vector<std::string> Refusals;                        // the planner's messages
  std::vector<std::pair<std::string, std::string>> Faults;  // kind, what and where
  bool Checked = false;

  void Fault(const std::string& kind, std::string detail) {
    std::replace(detail.begin(), detail.end(), '\n', ' ');
    std::replace(detail.begin(), detail.end(), '\t', ' ');
    Faults.emplace_back(kind, detail);
  }
  std::string Serialize() const {
    std::string text = Checked ? "C\n" : "";
    for (std::string r : Refusals) {
      std::replace(r.begin(), r.end(), '\n', ' ');
      text += "R\t" + r + "\n";
    }
    for (const auto& [kind, detail] : Faults) text += "F\t" + kind + "\t" + detail + "\n";
    return text;
  }
  static TOutcome Parse(const std::string& text) {
    TOutcome outcome;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      if (line == "C")
        outcome.Checked = true;
      else if (line.rfind("R\t", 0) == 0)
        outcome.Refusals.push_back(line.substr(2));
      else if (line.rfind("F\t", 0) == 0) {
        const std::size_t tab = line.find('\t', 2);
        if (tab != std::string::npos) outcome.Faults.emplace_back(line.substr(2, tab - 2), line.substr(tab + 1));
      }
    }
    return outcome;
  }
};

// A planner's message with its numbers as "#", so that messages of one kind count together.
inline std::string MessageKind(const std::string& message) {
  static const std::regex number(R"(-?\d+([.,]\d+)?)");
  std::string kind = std::regex_replace(message, number, "#");
  kind.erase(kind.find_last_not_of(" \n") + 1);
  return kind;
}

inline int EnvironmentNumber(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : otherwise;
}

// Where the blank the price charges for stands round the part, from what the program says of it:
// on its size nearest at or above the part's height, across the view centred on the outline's
// box (its other sizes, the later along x unless only the other way round both cover the part), its top as far above the program's zero as the
// program's ";STOCK/BLOCK" says, within what the blank leaves above the part. A program that
// states another blank, or none, is a "stock header" fault; the stock then stands on the part's
// bottom.
struct TReplayStock {
  stock_check::TBox Box;
  double Top = 0;
};
inline TReplayStock PlaceReplayStock(const std::vector<std::string>& program, const TMillBlank& blank, double x0,
                                     double y0, double x1, double y1, const TFacePoint& origin, TOutcome& outcome) {
  TReplayStock stock;
  // The blank stands on the size nearest at or above the part's height (the thickness first of
  // equal ones): a bar nearly square across may stand on its width, the other size then across.
  const double height = origin.Z;
  const double sizes[3] = {blank.Z, blank.Y, blank.X};
  int depth = -1;
  for (int i = 0; i < 3; ++i)
    if (sizes[i] >= height - 1e-6 && (depth < 0 || sizes[i] < sizes[depth])) depth = i;
  if (depth < 0) depth = 0;
  double across[2];
  for (int i = 2, k = 0; i >= 0; --i)
    if (i != depth) across[k++] = sizes[i];
  const double standing = sizes[depth];
  double alongX = across[0], alongY = across[1];
  const auto covers = [](double size, double side) { return size >= side - 1e-6; };
  if (!(covers(alongX, x1 - x0) && covers(alongY, y1 - y0)) && covers(alongY, x1 - x0) && covers(alongX, y1 - y0))
    std::swap(alongX, alongY);
  const double growX = std::max(0.0, alongX - (x1 - x0)) / 2, growY = std::max(0.0, alongY - (y1 - y0)) / 2;
  stock.Box = {x0 - growX, y0 - growY, x1 + growX, y1 + growY};
  const double excess = standing - origin.Z;
  stock.Top = standing;
  double size[3], corner[3];
  // The two decimals of the program, and a hair more.
  constexpr double kStated = 0.0051;
  char expected[200];
  std::snprintf(expected, sizeof expected, "%.2f x %.2f x %.2f with its corner at %.2f, %.2f and its top 0 to %.2f "
                "above the zero", alongX, alongY, standing, stock.Box.MinX - origin.X, stock.Box.MinY - origin.Y,
                excess);
  if (!stock_check::ReadStockBlock(program, size, corner)) {
    outcome.Fault("stock header", std::string("no ;STOCK/BLOCK line; the blank is ") + expected);
    return stock;
  }
  const bool same = std::fabs(size[0] - alongX) <= kStated && std::fabs(size[1] - alongY) <= kStated &&
                    std::fabs(size[2] - standing) <= kStated &&
                    std::fabs(corner[0] - (stock.Box.MinX - origin.X)) <= kStated &&
                    std::fabs(corner[1] - (stock.Box.MinY - origin.Y)) <= kStated && corner[2] >= -kStated &&
                    corner[2] <= excess + kStated;
  if (!same) {
    char stated[160];
    std::snprintf(stated, sizeof stated, "%.2f x %.2f x %.2f at %.2f, %.2f, %.2f", size[0], size[1], size[2], corner[0],
                  corner[1], corner[2]);
    outcome.Fault("stock header", std::string("the program states ") + stated + "; the blank is " + expected);
    return stock;
  }
  stock.Top = origin.Z + std::clamp(corner[2], 0.0, std::max(0.0, excess));
  return stock;
}

// The face's program as the NC code view saves it (each line and a line end), run by rs274 with
// a tool table of the sequence's tools from the library and replayed on the stock of the view's
// part: its faults into the outcome (the kinds the head of whole_part_check.h tells). The stock is
// the blank the price charges for (PlaceReplayStock), or, when none is given, a block as high as
// the part 3 mm beyond its outline. name, when not empty, names the program kept under
// WHOLE_PART_DUMP.
inline void ReplayProgram(const std::vector<std::string>& program, COperationSequence& sequence,
                          const CCutToolLibrary& library, CMachineDrawingContainer& top, const std::string& name,
                          TOutcome& outcome, const TMillBlank& blank = {}) {
  // Saved as the NC code view saves it: the lines it shows, each with a line end.
  const std::string made = rs274_check::ScratchFolder("tess_whole");
  if (made.empty()) {
    outcome.Fault("rs274 refused", "no scratch folder for the saved program");
    return;
  }
  const std::filesystem::path folder(made);
  std::string text;
  for (const std::string& line : program) text += (text.empty() ? "" : "\n") + line;
  {
    std::ofstream saved(folder / "program.nc");
    std::istringstream shown(text);
    for (std::string line; std::getline(shown, line);) saved << line << "\n";
  }
  if (const char* dump = std::getenv("WHOLE_PART_DUMP"); dump != nullptr && !name.empty())
    std::filesystem::copy_file(folder / "program.nc", std::filesystem::path(dump) / (name + ".nc"),
                               std::filesystem::copy_options::overwrite_existing);

  // The face's tools: the table rs274 reads (the catalogue's diameter and length of each tool
  // number) and the shapes the replay cuts with.
  std::map<int, stock_check::TTool> tools;
  std::map<int, ctCutToolParams> numbered;
  {
    for (int p = 0; p < sequence.GetPassCount(); ++p) {
      const std::int32_t code = sequence.GetPass(p)->ToolCode;
      const int number = sequence.IndexOfTool(code) + 1;
      numbered[number] = library.GetToolParams(code);
      tools[number] = stock_check::RealToolOf(numbered[number]);
    }
    // rs274 reads its tool table in inches whatever units the program selects: a length in
    // millimetres would put the tool's tip 25 times its length below the reference point.
    const auto inches = [](double mm) {
      char value[32];
      const auto end = std::to_chars(value, value + sizeof value, mm / 25.4, std::chars_format::fixed, 6).ptr;
      return std::string(value, end);
    };
    std::ofstream table(folder / "tools.tbl");
    for (const auto& [number, params] : numbered)
      table << "T" << number << " P" << number << " D" << inches(params.Diameter) << " Z"
            << inches(params.OverallLength) << " ;" << tools[number].Name << "\n";
  }
  // The machine's reference point above the face by more than the longest tool: a tool still
  // offset by its length when it returns there (its G49 comes after the G28) stays above the part.
  double longest = 0;
  for (const auto& [number, params] : numbered) longest = std::max(longest, params.OverallLength);
  const double reference = stock_check::kReferenceZ + longest;
  const TFacePoint origin = sequence.Origin;
  TRun run = RunSaved(folder, "program.nc", origin.X, origin.Y, origin.Z, reference);
  if (!run.Ended || !run.Error.empty()) {
    outcome.Fault("rs274 refused", run.Error.empty() ? "stopped before the program's end" : run.Error);
    // Read on as the writer means its program: the header's comments out, G86 as G01.
    std::ofstream mended(folder / "mended.nc");
    std::istringstream shown(text);
    bool header = true;
    for (std::string line; std::getline(shown, line);) {
      if (header && !line.empty() && line[0] == 'O') header = false;
      if (header) continue;
      for (std::size_t at = line.find("G86"); at != std::string::npos; at = line.find("G86", at))
        line.replace(at, 3, "G01");
      mended << line << "\n";
    }
    mended.close();
    run = RunSaved(folder, "mended.nc", origin.X, origin.Y, origin.Z, reference);
    if (!run.Ended || !run.Error.empty()) {
      outcome.Fault("rs274 stopped", run.Error.empty() ? "stopped before the program's end" : run.Error);
      std::filesystem::remove_all(folder);
      return;
    }
  }
  std::filesystem::remove_all(folder);
  const auto block = [&](int number) {
    char head[8];
    std::snprintf(head, sizeof head, "N%04d ", number);
    for (const std::string& line : program)
      if (line.rfind(head, 0) == 0) return line;
    return std::string();
  };

  for (std::size_t k = 0; k < run.Changes.size(); ++k)
    if (run.CutsAfterChange[k] == 0) {
      const auto found = tools.find(run.Changes[k].second);
      outcome.Fault("empty pass", "`" + block(run.Changes[k].first) + "` (" +
                                      (found != tools.end() ? found->second.Name : std::string("?")) +
                                      ") and no cutting move before the next tool change");
    }

  CDrawingPrim* outline = FindPartOuterRegion(&top, {0});
  if (outline == nullptr) {
    outcome.Fault("no program", "no part outline");
    return;
  }
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  outline->GetBounds(x0, y0, x1, y1);
  TReplayStock blankStock;
  if (blank.IsKnown()) blankStock = PlaceReplayStock(program, blank, x0, y0, x1, y1, origin, outcome);
  const stock_check::TBox& box = blankStock.Box;
  const stock_check::CGrid grid = blank.IsKnown() ? stock_check::CGrid(std::min(x0, box.MinX) - 3, std::min(y0, box.MinY) - 3,
                                                                       std::max(x1, box.MaxX) + 3, std::max(y1, box.MaxY) + 3)
                                                  : stock_check::CGrid(x0 - 3, y0 - 3, x1 + 3, y1 + 3);
  const stock_check::TPart part = stock_check::PartOf(top, grid);
  stock_check::CStock stock = blank.IsKnown() ? stock_check::CStock(grid, part, blankStock.Top, box)
                                              : stock_check::CStock(grid, part, origin.Z);
  const stock_check::TReport report = stock.Replay(run.Moves, tools);
  const auto where = [&](const stock_check::TFinding& f) { return f.Text() + ": `" + block(f.Block) + "`"; };
  // WHOLE_PART_PROBE="x0,y0,x1,y1": the stock and the part along that line at the end, every
  // cell, to look at a finding.
  if (const char* probe = std::getenv("WHOLE_PART_PROBE"); probe != nullptr) {
    double a = 0, b = 0, c = 0, e = 0;
    if (std::sscanf(probe, "%lf,%lf,%lf,%lf", &a, &b, &c, &e) == 4) {
      const int steps = std::max(1, static_cast<int>(std::hypot(c - a, e - b) / stock_check::kCell));
      for (int k = 0; k <= steps; ++k) {
        const int i = grid.I(a + (c - a) * k / steps), j = grid.J(b + (e - b) * k / steps);
        if (i < 0 || j < 0 || i >= grid.Nx || j >= grid.Ny) continue;
        const std::size_t at = grid.At(i, j);
        std::fprintf(stderr, "probe (%.2f, %.2f): stock %.3f part %.3f\n", grid.Cx(i), grid.Cy(j), stock.H[at],
                     part.Top[at] == stock_check::kAir ? -1.0 : part.Top[at]);
      }
    }
  }
  if (report.RapidIntoMetal.Depth > stock_check::kTolerance)
    outcome.Fault("rapid into metal", where(report.RapidIntoMetal));
  if (report.RapidNearMetal.Depth > stock_check::kTolerance)
    outcome.Fault("rapid near metal", where(report.RapidNearMetal));
  if (report.IdleSpot.Count > 0) outcome.Fault("idle spot", where(report.IdleSpot));
  if (report.CutIntoPart.Depth > stock_check::kTolerance)
    outcome.Fault("cut into the part", where(report.CutIntoPart));
  if (report.LooseCore.Depth > stock_check::kTolerance)
    outcome.Fault("over a loose core", where(report.LooseCore));

  // Under the part's bottom (height 0). A pilot drill may go as deep as the point of the drill
  // that follows it on its axis.
  {
    std::map<std::pair<long, long>, double> points;
    const auto axis = [](const stock_check::TMove& m) {
      return std::pair<long, long>(std::lround(m.X1 * 100), std::lround(m.Y1 * 100));
    };
    for (const stock_check::TMove& m : run.Moves)
      if (const auto found = tools.find(m.Tool);
          found != tools.end() && found->second.Kind == stock_check::TTool::kDrill)
        points[axis(m)] = std::max(points[axis(m)], found->second.Tip);
    stock_check::TFinding below;
    for (const stock_check::TMove& m : run.Moves) {
      const auto found = tools.find(m.Tool);
      if (found == tools.end()) continue;
      const stock_check::TTool& tool = found->second;
      const double allowed = tool.Kind == stock_check::TTool::kDrill                  ? points[axis(m)]
                             : tool.EndMill || tool.Kind == stock_check::TTool::kFlat ? 0.5
                                                                                      : 0.0;
      const double z = std::min(m.Z0, m.Z1);
      if (-z - allowed > stock_check::kTolerance) {
        ++below.Count;
        below.Take(-z - allowed, m.Block, m.X1, m.Y1, tool.Name);
      }
    }
    if (below.Count > 0)
      outcome.Fault("below the part", below.Text() + " beyond its allowance: `" + block(below.Block) + "`");
  }

  double widest = 0, smallestMill = DBL_MAX, smallestFlat = DBL_MAX, smallestOpener = DBL_MAX;
  for (const auto& [number, tool] : tools) {
    widest = std::max(widest, tool.Reach());
    if (tool.EndMill && tool.Radius < smallestMill) {
      smallestMill = tool.Radius;
      smallestFlat = tool.Radius - tool.Edge;
    }
    if (tool.EndMill || tool.Drill) smallestOpener = std::min(smallestOpener, tool.Radius);
  }
  stock_check::TReport left;
  stock.CheckEnd(widest + 0.2, left);
  if (smallestMill < DBL_MAX) stock.CheckEndWhereFits(smallestMill, left, smallestFlat);
  if (left.LeftStanding.Depth > stock_check::kTolerance) outcome.Fault("left standing", left.LeftStanding.Text());
  stock_check::TReport holes;
  if (smallestOpener < DBL_MAX) stock.CheckHolesOpen(smallestOpener, holes);
  if (holes.LeftStanding.Depth > stock_check::kTolerance)
    outcome.Fault("left in a through hole", holes.LeftStanding.Text());
  // Out of the blank at its drawn size: nothing of the blank stands against the part's outline.
  stock_check::TReport free;
  if (blank.IsKnown() && smallestMill < DBL_MAX) stock.CheckCutFree(smallestMill, 1.0, free);
  if (free.LeftStanding.Depth > stock_check::kTolerance) outcome.Fault("left round the outline", free.LeftStanding.Text());
}

}  // namespace whole_part
