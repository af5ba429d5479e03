// The whole-part stock check: each seeded random part of support/whole_part_designs.h is drawn,
// planned with the planning steps and toolpath geometry start-up installs and sequenced by the
// mill's sequencer (as support/stock_check_fixture.h does: every surface machined, the blank the
// price charges for faced and the part contoured out of it), its Top face's program taken as the
// NC code view takes it (the sequencer's GetNCProgram) and saved as the view saves it (each line
// and a line end), then run by LinuxCNC's rs274 exactly as saved, with a tool table of the face's
// tools from the catalogue, and replayed on the stock heightfield of support/stock_check.h, the
// stock that blank (whole_part_replay.h), with every tool's real shape (RealToolOf). Each part
// runs in a child process of its own, so that a crash or a hang is one failed part. A part fails
// for any of these kinds:
// - "crash": the child died of a signal (the planner, the sequencer or the writer crashed);
//   "hang": it ran past its time; "exception": planning or sequencing threw;
// - "no program": planned without an error but no program was written;
// - "rs274 refused": rs274 stopped on the program as saved (its message); the part is then
//   still replayed from the program with its header's comments left out and G86 read as G01
//   (what the program's writer means by them), so its other faults are still seen;
//   "rs274 stopped": rs274 stopped even then;
// - "empty pass": a tool change with no cutting move before the next (or the end);
// - "rapid into metal": a rapid move touched metal still standing (0.01 mm, with any part of the
//   tool); "rapid near metal": a rapid move ended less than 1 mm above the metal under the tool
//   (the rest of the way down is fed);
// - "idle spot": a centering drill fed down at a place where no metal was left to spot;
// - "cut into the part": a cutting move entered the finished part by more than 0.01 mm (the
//   design's heights, a drill-shaped hole as deep as its drill's tip, the hollows of grooves);
// - "over a loose core": a move went into metal that the cuts before it had freed all round in a
//   through hole, down through the part's bottom, after the tool left the run of cuts that freed
//   it (a core that drops, jams or spins: it must be cleared before it is freed, or left alone);
// - "below the part": a tool's tip went under the part's bottom farther than it may break
//   through: a drill by its point's length (a pilot by the point of the drill that follows it on
//   its axis), an end or face mill (or a reamer or tap) by 0.5 mm, any other tool not at all
//   (0.01 mm more for the program's two decimals);
// - "left standing": metal left more than 0.01 mm above the part where the face's widest tool
//   fits between the walls, or on a floor or top where its smallest end mill fits;
// - "left in a through hole": metal left above the part's bottom in a through hole where the
//   face's smallest end mill or drill fits;
// - "stock header": the program's ";STOCK/BLOCK" states no blank or another one than the price's
//   (its size, where it stands across the part, its top not within the excess above the part);
// - "left round the outline": the blank left standing within 1 mm outside the part's outline where
//   the face's smallest end mill fits (the part does not come out of it at its drawn size).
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
#include "toolpaths/support/whole_part_replay.h"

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

    // The blank the price charges for, faced and contoured.
    CMachineDrawingContainer& top = *Top();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (CDrawingPrim* outline = FindPartOuterRegion(&top, {0})) outline->GetBounds(x0, y0, x1, y1);
    Blank = stock_check_test::PricedBlank(Price, x1 - x0, y1 - y0, top.GetMaxLineHeight(0, true));
    stock_check_test::AluminiumAssigner planner(*Library, &Price, &Design);
    planner.AddMachine(9, 1, 8, 1, 3, 2.5);
    planner.PreCut = planner.AllSurfaces = true;
    planner.Stock[0] = Blank.Z / 25.4, planner.Stock[1] = Blank.Y / 25.4, planner.Stock[2] = Blank.X / 25.4;
    planner.Assign(0);
    for (int i = 0; i < top.GetRegionCount(0); ++i)
      if (CMillOperationParams* ops = Ops(top.GetRegion(0, i)); ops != nullptr && !ops->GetPlannerError().empty())
        outcome.Refusals.push_back(ops->GetPlannerError());
    if (outcome.Refusals.empty() && planner.FErrorReported) outcome.Refusals.push_back("an error reported on no line");
    if (!outcome.Refusals.empty()) return outcome;

    CPartMachine machine(Price, *Library, size[0], size[1], size[2]);
    machine.Blank = Blank;
    CMillOperationSequencer sequencer(&Design, machine);
    sequencer.Build();
    const std::unique_ptr<std::vector<AnsiString>> program = sequencer.GetNCProgram(0);
    COperationSequence* sequence = sequencer.GetFaceSequence(0);
    outcome.Checked = true;
    if (program == nullptr || sequence == nullptr || program->empty()) {
      outcome.Fault("no program", "planned without an error, no program for the Top face");
      return outcome;
    }

    std::vector<std::string> lines;
    for (const AnsiString& line : *program) lines.push_back(line);
    ReplayProgram(lines, *sequence, *Library, top, dump != nullptr ? "part_" + std::to_string(seed) : "", outcome,
                  Blank);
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
