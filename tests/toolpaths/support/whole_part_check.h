// The whole-part stock check: each seeded random part of support/whole_part_designs.h is drawn,
// planned with the planning steps and toolpath geometry start-up installs and sequenced by the
// mill's sequencer (as support/stock_check_fixture.h does), its Top face's program taken as the
// NC code view takes it (the sequencer's GetNCProgram) and saved as the view saves it (each line
// and a line end), then run by LinuxCNC's rs274 exactly as saved, with a tool table of the face's
// tools from the catalogue, and replayed on the stock heightfield of support/stock_check.h with
// every tool's real shape (RealToolOf). Each part runs in a child process of its own, so that a
// crash or a hang is one failed part. A part fails for any of these kinds:
// - "crash": the child died of a signal (the planner, the sequencer or the writer crashed);
//   "hang": it ran past its time; "exception": planning or sequencing threw;
// - "no program": planned without an error but no program was written;
// - "rs274 refused": rs274 stopped on the program as saved (its message); the part is then
//   still replayed from the program with its header's comments left out and G86 read as G01
//   (what the program's writer means by them), so its other faults are still seen;
//   "rs274 stopped": rs274 stopped even then;
// - "empty pass": a tool change with no cutting move before the next (or the end);
// - "rapid into metal": a rapid move touched metal still standing (0.01 mm, with any part of the
//   tool);
// - "cut into the part": a cutting move entered the finished part by more than 0.01 mm (the
//   design's heights, a drill-shaped hole as deep as its drill's tip, the hollows of grooves);
// - "below the part": a tool's tip went under the part's bottom farther than it may break
//   through: a drill by its point's length (a pilot by the point of the drill that follows it on
//   its axis), an end or face mill (or a reamer or tap) by 0.5 mm, any other tool not at all
//   (0.01 mm more for the program's two decimals);
// - "left standing": metal left more than 0.01 mm above the part where the face's widest tool
//   fits between the walls, or on a floor or top where its smallest end mill fits;
// - "left in a through hole": metal left above the part's bottom in a through hole where the
//   face's smallest end mill or drill fits.
// A part the planner refuses (an error on any line) is counted with its message, not checked.
// The heightfield's cells are 0.1 mm: a tool's reach is tested at the cells' centres, exactly
// (each cell's distance from the move), with the tolerance, and sideways half a hundredth more for
// the program's two decimals (a hundredth more on an arc written with R, whose centre moves with
// the R word's rounding too; see stock_check.h); height differences are exact (the cells hold
// floats). What is left is tested where a tool's disc fits half a cell's diagonal clear of the
// higher metal, so a wall's own cells never count as left, and a freed core (cut round down
// through the bottom) is a piece of its own, not metal left. Tool shapes: flat end and face mills,
// bull-nose corners (subtype D), drills with the point of their catalogue angle (120 degrees when
// none), a centering drill's pointed pilot under its countersink cone, the grooving disc with its
// thickness and neck.
//
// Environment: WHOLE_PART_SEED=<n> checks only that seed, printing its design and every finding
// in full; WHOLE_PART_DUMP=<folder> keeps each checked part's saved program there
// (part_<seed>.nc) with its description (part_<seed>.txt), and every part's outcome, a line each
// (outcomes_<first seed>.tsv); WHOLE_PART_TIMEOUT=<s> a part's time
// (default 180); WHOLE_PART_JOBS=<n> (1 to 3) parts checked side by side (default 1);
// WHOLE_PART_IN_PROCESS=1 with WHOLE_PART_SEED checks the part in the test's own process (for a
// debugger).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/command_output.h"
#include "toolpaths/support/stock_check_fixture.h"
#include "toolpaths/support/whole_part_designs.h"

namespace whole_part {

// The sequencer's machine for a part of the given size.
class CPartMachine : public SampleSequencerMachine {
 public:
  CPartMachine(TCryptIniFile& store, const CCutToolLibrary& tools, double x, double y, double z)
      : SampleSequencerMachine(store, tools, {9}), X(x), Y(y), Z(z) {}
  void GetPartSize(double& x, double& y, double& z) override {
    x = X;
    y = Y;
    z = Z;
  }
  double X, Y, Z;
};

// What rs274 made of a saved program: its moves in the drawing's coordinates, the blocks of its
// tool changes (with the tool), and where it stopped.
struct TRun {
  std::vector<stock_check::TMove> Moves;
  std::vector<std::pair<int, int>> Changes;  // block, tool
  std::vector<int> CutsAfterChange;          // cutting moves after each change, before the next
  std::string Error;
  bool Ended = false;
};

inline std::string ScratchFolder() {
  const char* scratch = std::getenv("TEST_TMPDIR");
  std::string pattern = std::string(scratch != nullptr ? scratch : "/tmp") + "/tess_whole_XXXXXX";
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

// rs274 run on the file in the folder, its moves shifted by the face's origin. The canonical
// moves are the tool tip's in the program's coordinates: a tool length offset (G43) rs274 reports
// on its own line and does not add to them.
inline TRun RunSaved(const std::filesystem::path& folder, const std::string& file, double x0, double y0, double z0) {
  TRun run;
  {
    // rs274 reads its parameters in inches: the reference point high above the face.
    std::ofstream vars(folder / "program.var");
    char line[64];
    std::snprintf(line, sizeof line, "5161 %.6f\n5162 %.6f\n5163 %.6f\n", -1.0, -1.0, stock_check::kReferenceZ / 25.4);
    vars << line;
  }
  const int lock = ::open("/tmp/tessaline-tests-rs274.lock", O_RDWR | O_CREAT, 0666);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  // In the folder, by the files' names: rs274 cuts a long parameter file name short.
  const std::string output =
      CommandOutput("cd '" + folder.string() + "' && rs274 -t tools.tbl -v program.var -g '" + file + "' 2>&1");
  if (lock >= 0) ::close(lock);
  static const std::regex move(R"(^\s*\d+ N(\d+)\s+(STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED)\(([^)]*)\))");
  // The tool by its number (T word) as selected: CHANGE_TOOL names the tool table's entry.
  static const std::regex select(R"(^\s*\d+ N(\d+)\s+SELECT_TOOL\((\d+)\))");
  static const std::regex change(R"(^\s*\d+ N(\d+)\s+CHANGE_TOOL\((\d+)\))");
  static const std::regex quiet(R"(^\s*\d+ N)");
  double x = 0, y = 0, z = 0;
  int tool = 0, selected = 0;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, move)) {
      const std::vector<double> v = rs274_check::CanonicalArguments(m[3].str());
      stock_check::TMove mv;
      mv.Block = std::stoi(m[1].str());
      mv.Tool = tool;
      mv.X0 = x, mv.Y0 = y, mv.Z0 = z;
      if (m[2] == "ARC_FEED" && v.size() >= 6) {
        mv.Arc = true;
        mv.X1 = v[0] + x0, mv.Y1 = v[1] + y0, mv.CX = v[2] + x0, mv.CY = v[3] + y0;
        mv.Turn = static_cast<int>(v[4]);
        mv.Z1 = v[5] + z0;
      } else if (v.size() >= 3) {
        mv.Rapid = m[2] == "STRAIGHT_TRAVERSE";
        mv.X1 = v[0] + x0, mv.Y1 = v[1] + y0, mv.Z1 = v[2] + z0;
      } else {
        continue;
      }
      x = mv.X1, y = mv.Y1, z = mv.Z1;
      if (!mv.Rapid && !run.CutsAfterChange.empty()) ++run.CutsAfterChange.back();
      run.Moves.push_back(mv);
    } else if (std::regex_search(line, m, select)) {
      selected = std::stoi(m[2].str());
    } else if (std::regex_search(line, m, change)) {
      tool = selected;
      run.Changes.emplace_back(std::stoi(m[1].str()), tool);
      run.CutsAfterChange.push_back(0);
    } else if (line.find("PROGRAM_END") != std::string::npos) {
      run.Ended = true;
    } else if (!std::regex_search(line, quiet) && line != "executing") {
      if (run.Error.empty())
        run.Error = line;
      else if (run.Error.find('\n') == std::string::npos)
        run.Error += "\n" + line;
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

class WholePartCheck : public stock_check_test::StockCheck {
 protected:
  // A part drawn in the Top view: its description; size its width, length and height.
  using TDrawPart = std::function<std::vector<std::string>(TDraw& draw, double size[3])>;

  static TDrawPart Seeded(std::uint32_t seed) {
    return [seed](TDraw& draw, double size[3]) {
      CWholePartGenerator generator(draw, seed);
      std::vector<std::string> lines = generator.Draw();
      size[0] = generator.Width, size[1] = generator.Length, size[2] = generator.Height;
      return lines;
    };
  }

  // Draws, plans, sequences, saves, runs and replays one part, in this process (the seed names
  // its files).
  TOutcome CheckPart(std::uint32_t seed, const TDrawPart& drawPart, std::vector<std::string>& description) {
    TOutcome outcome;
    Design.Clear();
    for (int i = 0; i < 6; ++i) Design.AddContainer();
    TDraw draw = Draw();
    double size[3] = {0, 0, 0};
    description = drawPart(draw, size);
    const char* dump = std::getenv("WHOLE_PART_DUMP");
    if (dump != nullptr) {
      std::filesystem::create_directories(dump);
      std::ofstream lines(std::filesystem::path(dump) / ("part_" + std::to_string(seed) + ".txt"));
      for (const std::string& line : description) lines << line << "\n";
    }

    stock_check_test::AluminiumAssigner planner(*Library, &Price, &Design);
    planner.AddMachine(9, 1, 8, 1, 3, 2.5);
    planner.Assign(0);
    CMachineDrawingContainer& top = *Top();
    for (int i = 0; i < top.GetRegionCount(0); ++i)
      if (CMillOperationParams* ops = Ops(top.GetRegion(0, i)); ops != nullptr && !ops->GetPlannerError().empty())
        outcome.Refusals.push_back(ops->GetPlannerError());
    if (outcome.Refusals.empty() && planner.FErrorReported) outcome.Refusals.push_back("an error reported on no line");
    if (!outcome.Refusals.empty()) return outcome;

    CPartMachine machine(Price, *Library, size[0], size[1], size[2]);
    CMillOperationSequencer sequencer(&Design, machine);
    sequencer.Build();
    const std::unique_ptr<std::vector<AnsiString>> program = sequencer.GetNCProgram(0);
    COperationSequence* sequence = sequencer.GetFaceSequence(0);
    outcome.Checked = true;
    if (program == nullptr || sequence == nullptr || program->empty()) {
      outcome.Fault("no program", "planned without an error, no program for the Top face");
      return outcome;
    }

    // Saved as the NC code view saves it: the lines it shows, each with a line end.
    const std::filesystem::path folder = ScratchFolder();
    std::string text;
    for (const std::string& line : *program) text += (text.empty() ? "" : "\n") + line;
    {
      std::ofstream saved(folder / "program.nc");
      std::istringstream shown(text);
      for (std::string line; std::getline(shown, line);) saved << line << "\n";
    }
    if (dump != nullptr)
      std::filesystem::copy_file(folder / "program.nc",
                                 std::filesystem::path(dump) / ("part_" + std::to_string(seed) + ".nc"),
                                 std::filesystem::copy_options::overwrite_existing);

    // The face's tools: the table rs274 reads (the catalogue's diameter and length of each tool
    // number) and the shapes the replay cuts with.
    std::map<int, stock_check::TTool> tools;
    {
      std::map<int, ctCutToolParams> numbered;
      for (int p = 0; p < sequence->GetPassCount(); ++p) {
        const std::int32_t code = sequence->GetPass(p)->ToolCode;
        const int number = sequence->IndexOfTool(code) + 1;
        numbered[number] = Library->GetToolParams(code);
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
    const TFacePoint origin = sequence->Origin;
    TRun run = RunSaved(folder, "program.nc", origin.X, origin.Y, origin.Z);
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
      run = RunSaved(folder, "mended.nc", origin.X, origin.Y, origin.Z);
      if (!run.Ended || !run.Error.empty()) {
        outcome.Fault("rs274 stopped", run.Error.empty() ? "stopped before the program's end" : run.Error);
        std::filesystem::remove_all(folder);
        return outcome;
      }
    }
    std::filesystem::remove_all(folder);
    const auto block = [&](int number) {
      char head[8];
      std::snprintf(head, sizeof head, "N%04d ", number);
      for (const std::string& line : *program)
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
      return outcome;
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    outline->GetBounds(x0, y0, x1, y1);
    const stock_check::CGrid grid(x0 - 3, y0 - 3, x1 + 3, y1 + 3);
    const stock_check::TPart part = stock_check::PartOf(top, grid);
    stock_check::CStock stock(grid, part, origin.Z);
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
    if (report.CutIntoPart.Depth > stock_check::kTolerance)
      outcome.Fault("cut into the part", where(report.CutIntoPart));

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
    return outcome;
  }

  // The part in a child process: its outcome, or a crash, a hang or an exception.
  struct TChild {
    pid_t Pid = -1;
    int Fd = -1;
    std::uint32_t Seed = 0;
    std::string Text;
    std::chrono::steady_clock::time_point Start;
  };

  TChild Start(std::uint32_t seed, const TDrawPart& drawPart) {
    TChild child;
    child.Seed = seed;
    int fds[2];
    if (::pipe(fds) != 0) return child;
    std::fflush(stdout);
    std::fflush(stderr);
    child.Pid = ::fork();
    if (child.Pid == 0) {
      ::close(fds[0]);
      std::string text;
      try {
        std::vector<std::string> description;
        text = CheckPart(seed, drawPart, description).Serialize();
      } catch (const std::exception& e) {
        text = "C\nF\texception\t" + std::string(e.what()) + "\n";
      } catch (...) {
        text = "C\nF\texception\tnot a std::exception\n";
      }
      for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fds[1], text.data() + at, text.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    child.Fd = fds[0];
    child.Start = std::chrono::steady_clock::now();
    return child;
  }

  TOutcome Finish(TChild& child, bool timedOut) {
    if (timedOut) ::kill(child.Pid, SIGKILL);
    int status = 0;
    ::waitpid(child.Pid, &status, 0);
    ::close(child.Fd);
    TOutcome outcome = TOutcome::Parse(child.Text);
    if (timedOut) {
      outcome.Checked = true;
      outcome.Fault("hang", "no answer in " + std::to_string(EnvironmentNumber("WHOLE_PART_TIMEOUT", 180)) + " s");
    } else if (WIFSIGNALED(status)) {
      outcome.Checked = true;
      outcome.Fault("crash", std::string("signal ") + std::to_string(WTERMSIG(status)) + " (" +
                                 strsignal(WTERMSIG(status)) + ")");
    } else if (child.Text.empty()) {
      outcome.Checked = true;
      outcome.Fault("crash", "the child ended (status " + std::to_string(WEXITSTATUS(status)) + ") without an answer");
    }
    return outcome;
  }

  // One part drawn by the caller, in a child process: its outcome.
  TOutcome CheckOne(const TDrawPart& drawPart) {
    TChild child = Start(0, drawPart);
    if (child.Pid < 0) return {};
    const int timeout = EnvironmentNumber("WHOLE_PART_TIMEOUT", 180);
    for (;;) {
      pollfd poll{child.Fd, POLLIN, 0};
      ::poll(&poll, 1, 200);
      if (poll.revents != 0) {
        char buffer[4096];
        const ssize_t n = ::read(child.Fd, buffer, sizeof buffer);
        if (n > 0)
          child.Text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
          return Finish(child, false);
      }
      if (std::chrono::steady_clock::now() - child.Start > std::chrono::seconds(timeout)) return Finish(child, true);
    }
  }

  // The parts of the seeds first to first + count - 1, each in its own child, a few side by side;
  // prints the summary and fails for each kind of fault found, naming the seeds.
  void CheckSeeds(std::uint32_t first, std::uint32_t count) {
    if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
    if (const char* only = std::getenv("WHOLE_PART_SEED"); only != nullptr && *only != '\0') {
      const std::uint32_t seed = static_cast<std::uint32_t>(std::strtoul(only, nullptr, 10));
      if (seed < first || seed >= first + count) GTEST_SKIP() << "seed " << seed << " is not among this test's";
      first = seed;
      count = 1;
    }
    if (count == 1 && EnvironmentNumber("WHOLE_PART_IN_PROCESS", 0) != 0) {
      // Under a debugger: the part in this process.
      std::vector<std::string> description;
      std::map<std::uint32_t, TOutcome> outcomes{{first, CheckPart(first, Seeded(first), description)}};
      Summarize(first, count, outcomes);
      return;
    }
    const int timeout = EnvironmentNumber("WHOLE_PART_TIMEOUT", 180);
    const std::size_t jobs = static_cast<std::size_t>(std::clamp(EnvironmentNumber("WHOLE_PART_JOBS", 1), 1, 3));
    std::map<std::uint32_t, TOutcome> outcomes;
    std::vector<TChild> running;
    std::uint32_t next = first;
    while (next < first + count || !running.empty()) {
      while (running.size() < jobs && next < first + count) {
        TChild child = Start(next, Seeded(next));
        ++next;
        if (child.Pid < 0) {
          ADD_FAILURE() << "no child for seed " << child.Seed;
          continue;
        }
        running.push_back(child);
      }
      std::vector<pollfd> polls;
      for (const TChild& child : running) polls.push_back({child.Fd, POLLIN, 0});
      ::poll(polls.data(), polls.size(), 200);
      for (std::size_t k = 0; k < running.size();) {
        TChild& child = running[k];
        bool done = false;
        if (polls[k].revents != 0) {
          char buffer[4096];
          const ssize_t n = ::read(child.Fd, buffer, sizeof buffer);
          if (n > 0)
            child.Text.append(buffer, static_cast<std::size_t>(n));
          else if (n == 0 || errno != EINTR)
            done = true;
        }
        const bool late = std::chrono::steady_clock::now() - child.Start > std::chrono::seconds(timeout);
        if (done || late) {
          outcomes[child.Seed] = Finish(child, !done && late);
          running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
          polls.erase(polls.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
          ++k;
        }
      }
    }
    Summarize(first, count, outcomes);
  }

  void Summarize(std::uint32_t first, std::uint32_t count, const std::map<std::uint32_t, TOutcome>& outcomes) {
    std::map<std::string, int> refusals;
    std::map<std::string, std::string> refusalExample;
    std::map<std::string, std::vector<std::uint32_t>> seedsOf;
    std::map<std::string, std::string> exampleOf;
    int refused = 0, checked = 0, failed = 0;
    for (const auto& [seed, outcome] : outcomes) {
      if (!outcome.Refusals.empty()) {
        ++refused;
        std::set<std::string> kinds;
        for (const std::string& r : outcome.Refusals) kinds.insert(MessageKind(r));
        for (const std::string& k : kinds) {
          ++refusals[k];
          refusalExample.emplace(k, std::to_string(seed));
        }
      }
      if (outcome.Checked) ++checked;
      if (!outcome.Faults.empty()) ++failed;
      std::set<std::string> kinds;
      for (const auto& [kind, detail] : outcome.Faults)
        if (kinds.insert(kind).second) {
          seedsOf[kind].push_back(seed);
          exampleOf.emplace(kind, "seed " + std::to_string(seed) + ": " + detail);
        }
    }
    // Every part's outcome, a line each, beside the dumped programs.
    if (const char* dump = std::getenv("WHOLE_PART_DUMP"); dump != nullptr) {
      std::filesystem::create_directories(dump);
      std::ofstream table(std::filesystem::path(dump) / ("outcomes_" + std::to_string(first) + ".tsv"));
      for (const auto& [seed, outcome] : outcomes) {
        for (const std::string& r : outcome.Refusals) table << seed << "\trefused\t" << r << "\n";
        for (const auto& [kind, detail] : outcome.Faults) table << seed << "\t" << kind << "\t" << detail << "\n";
        if (outcome.Refusals.empty() && outcome.Faults.empty()) table << seed << "\tsound\t\n";
      }
    }
    std::printf("whole parts of seeds %u to %u: %zu generated, %d refused by the planner, %d checked, %d failed\n",
                first, first + count - 1, outcomes.size(), refused, checked, failed);
    for (const auto& [message, n] : refusals)
      std::printf("  refused %d x (e.g. seed %s): %s\n", n, refusalExample[message].c_str(), message.c_str());
    for (const auto& [kind, seeds] : seedsOf) {
      std::string list;
      for (std::uint32_t s : seeds) list += " " + std::to_string(s);
      std::printf("  failed %zu x %s:%s\n    e.g. %s\n", seeds.size(), kind.c_str(), list.c_str(),
                  exampleOf[kind].c_str());
    }
    if (count == 1 && !outcomes.empty()) {
      Design.Clear();
      for (int i = 0; i < 6; ++i) Design.AddContainer();
      TDraw draw = Draw();
      CWholePartGenerator generator(draw, first);
      for (const std::string& line : generator.Draw()) std::printf("  | %s\n", line.c_str());
      const TOutcome& outcome = outcomes.begin()->second;
      for (const std::string& r : outcome.Refusals) std::printf("  planner: %s\n", r.c_str());
      for (const auto& [kind, detail] : outcome.Faults) std::printf("  %s: %s\n", kind.c_str(), detail.c_str());
    }
    std::fflush(stdout);
    for (const auto& [kind, seeds] : seedsOf) {
      std::string list;
      for (std::uint32_t s : seeds) list += " " + std::to_string(s);
      ADD_FAILURE() << seeds.size() << " parts " << kind << " (WHOLE_PART_SEED=<seed> reruns one):" << list
                    << "\n  e.g. " << exampleOf[kind];
    }
  }
};

}  // namespace whole_part
