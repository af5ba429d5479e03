// Our NC blocks read by an independent G-code interpreter: LinuxCNC's standalone rs274 runs a
// program (a pass's lines framed by the test, or a face's whole program exactly as we write it)
// and prints the canonical moves of every block; each block of a segment must end where the
// segment's target lies, relative to the face's origin, an arc must turn round its own centre and
// a feed move must run at its segment's feed in mm/min (the program runs under G21). A face's
// program must run every move of a tool with that tool's length applied, as the tool table of its
// "(id:" lines gives it. Anything rs274 refuses is an error: nothing is rewritten for it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/command_output.h"
#include "drawing/circular.h"
#include "toolpaths/operation_pass.h"
#include "toolpaths/toolpath_segment.h"

namespace rs274_check {

// The numbers of a canonical call's arguments ("1.0000, 2.0000, ..."). rs274 writes a period;
// the test may run in a locale whose decimal sign is a comma.
inline std::vector<double> CanonicalArguments(const std::string& text) {
  std::vector<double> values;
  std::istringstream args(text);
  std::string arg;
  while (std::getline(args, arg, ',')) {
    const std::size_t first = arg.find_first_not_of(' ');
    double value = 0;
    if (first != std::string::npos) std::from_chars(arg.data() + first, arg.data() + arg.size(), value);
    values.push_back(value);
  }
  return values;
}

struct TEnd {
  double X = 0, Y = 0, Z = 0;
  bool Arc = false;
  double CX = 0, CY = 0;  // an arc's centre
  double FromZ = 0;       // where the move began along Z
  bool Feed = false;      // a feed move (not a traverse)
  double Rate = 0;        // the feed rate in force, mm/min
  int Tool = 0;           // the tool in the spindle, 0 none
  double Length = 0;      // the tool length offset in force along Z, mm
};

// Where each numbered block's last move ended, by block number; Error holds what rs274 said
// when it stopped on a block.
struct TInterpreted {
  std::map<int, TEnd> Ends;
  std::string Error;
  bool Ended = false;
};

// A new folder of its own under TEST_TMPDIR (made when missing; /tmp without it), named from the
// prefix; empty when none could be made. Never the working folder: parts checked side by side
// would write over one another's programs there.
inline std::string ScratchFolder(const std::string& prefix) {
  const char* scratch = std::getenv("TEST_TMPDIR");
  const std::string base = scratch != nullptr && *scratch != '\0' ? scratch : "/tmp";
  std::error_code error;
  std::filesystem::create_directories(base, error);
  std::string pattern = base + "/" + prefix + "_XXXXXX";
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

inline bool Available() { return !CommandOutput("command -v rs274").empty(); }

// A tool table of the tools 1 to n, 3 mm each.
inline std::string PlainToolTable(int tools) {
  std::ostringstream table;
  for (int t = 1; t <= tools; ++t) table << "T" << t << " P" << t << " D3.0 ;tool\n";
  return table.str();
}

// The diameter and length (mm) of each tool of a program's "(id:NN KIND dia:D len:L name:N)"
// lines, by id.
struct TToolSize {
  double Diameter = 0, Length = 0;
};
inline std::map<int, TToolSize> ToolSizesOf(const std::vector<std::string>& program) {
  static const std::regex id(R"(^\(id:(\d+) .* dia:(-?\d+\.\d+) len:(-?\d+\.\d+) name:.*\)$)");
  std::map<int, TToolSize> sizes;
  for (const std::string& line : program) {
    std::smatch m;
    if (!std::regex_match(line, m, id)) continue;
    sizes[std::stoi(m[1].str())] = {CanonicalArguments(m[2].str()).at(0), CanonicalArguments(m[3].str()).at(0)};
  }
  return sizes;
}

// The tool table of a program's "(id:" lines, as a machinist would set it up. rs274 reads its tool
// table in inches, whatever units the program selects, and with a period in any locale.
inline std::string ToolTableOf(const std::vector<std::string>& program) {
  const auto inches = [](double mm) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, mm / 25.4, std::chars_format::fixed, 6).ptr;
    return std::string(text, end);
  };
  std::ostringstream table;
  for (const auto& [id, size] : ToolSizesOf(program))
    table << "T" << id << " P" << id << " D" << inches(size.Diameter) << " Z" << inches(size.Length) << " ;tool\n";
  return table.str();
}

// Keeps what rs274 says when it stops (the message, then the block it stopped on): every line of
// its output that is neither a canonical call nor its start banner.
inline void NoteMessage(const std::string& line, std::string& error) {
  static const std::regex canonical(R"(^\s*\d+ N)");
  if (std::regex_search(line, canonical) || line == "executing") return;
  if (error.empty()) error = line;
  else if (error.find('\n') == std::string::npos) error += "\n" + line;
}

inline TInterpreted Run(const std::string& program, const std::string& toolTable) {
  TInterpreted result;
  const std::string made = ScratchFolder("tess_rs274");
  if (made.empty()) return result;
  const std::filesystem::path folder(made);
  std::ofstream(folder / "tools.tbl") << toolTable;
  std::ofstream(folder / "program.ngc") << program;
  // rs274 keeps its tool table in memory shared by every copy of it that runs: one at a time,
  // across the test programs that run side by side.
  const int lock = ::open("/tmp/tessaline-tests-rs274.lock", O_RDWR | O_CREAT, 0666);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  const std::string output = CommandOutput("rs274 -t '" + (folder / "tools.tbl").string() + "' -g '" +
                                           (folder / "program.ngc").string() + "' 2>&1");
  if (lock >= 0) ::close(lock);
  std::filesystem::remove_all(folder);
  static const std::regex move(R"(^\s*\d+ N(\d+)\s+(STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED)\(([^)]*)\))");
  static const std::regex rate(R"(^\s*\d+ N\S+\s+SET_FEED_RATE\(([^)]*)\))");
  static const std::regex change(R"(^\s*\d+ N\S+\s+CHANGE_TOOL\((\d+)\))");
  // "USE_TOOL_LENGTH_OFFSET(x y z, ...)": the offset along Z is the first group's third number.
  static const std::regex length(R"(^\s*\d+ N\S+\s+USE_TOOL_LENGTH_OFFSET\(\s*\S+\s+\S+\s+([^ ,)]+))");
  double feedRate = 0, toolLength = 0, z = 0;
  int tool = 0;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, move)) {
      const std::vector<double> v = CanonicalArguments(m[3].str());
      TEnd end;
      if (m[2] == "ARC_FEED" && v.size() >= 6) end = {v[0], v[1], v[5], true, v[2], v[3]};
      else if (v.size() >= 3) end = {v[0], v[1], v[2]};
      end.FromZ = z;
      z = end.Z;
      end.Feed = m[2] != "STRAIGHT_TRAVERSE";
      end.Rate = feedRate;
      end.Tool = tool;
      end.Length = toolLength;
      result.Ends[std::stoi(m[1].str())] = end;
    } else if (std::regex_search(line, m, rate)) {
      feedRate = CanonicalArguments(m[1].str()).at(0);
    } else if (std::regex_search(line, m, change)) {
      tool = std::stoi(m[1].str());
    } else if (std::regex_search(line, m, length)) {
      toolLength = CanonicalArguments(m[1].str()).at(0);
    } else if (line.find("PROGRAM_END") != std::string::npos) {
      result.Ended = true;
    } else {
      NoteMessage(line, result.Error);
    }
  }
  return result;
}

// The blocks of one of a pass's lines: an arc of more than a quarter turn is written in pieces,
// one block each, in its segment's one line.
inline std::vector<std::string> BlocksOf(const std::string& line) {
  std::vector<std::string> blocks;
  std::istringstream text(line);
  for (std::string block; std::getline(text, block);) blocks.push_back(block);
  if (blocks.empty()) blocks.emplace_back();
  return blocks;
}

// The segments of the pass that wrote a block, in the order of the pass's lines after its first
// kPassHeaderLines (the tool-change segments write none).
inline std::vector<CToolpathSegment*> WrittenSegments(const COperationPass& pass) {
  std::vector<CToolpathSegment*> written;
  for (int i = 0; i < pass.GetSegmentCount(); ++i)
    if (pass.GetSegment(i)->Kind != kSegmentToolChange) written.push_back(pass.GetSegment(i));
  return written;
}

// Each segment's block ended where the segment's target lies, relative to the origin; an arc
// turned round its own centre; a feed move ran at the segment's feed, in mm/min. Answers the
// number of blocks checked.
inline int ExpectEndsAtTargets(const TInterpreted& run, const std::vector<std::pair<int, CToolpathSegment*>>& blocks,
                               const std::vector<std::string>& texts, const TFacePoint& origin, int* arcs = nullptr) {
  int checked = 0;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    CToolpathSegment* segment = blocks[k].second;
    double x = segment->X, y = segment->Y;
    bool reversed = false;
    if (segment->Kind == kSegmentXY && segment->Primitive != nullptr)
      segment->GetTargetPoint(segment->Pass != nullptr ? segment->Pass->GetPreviousSegment(segment) : nullptr, x, y,
                              reversed);
    const auto found = run.Ends.find(blocks[k].first);
    EXPECT_NE(found, run.Ends.end()) << "no move for " << texts[k];
    if (found == run.Ends.end()) continue;
    EXPECT_NEAR(found->second.X, x - origin.X, 0.006) << texts[k];
    EXPECT_NEAR(found->second.Y, y - origin.Y, 0.006) << texts[k];
    EXPECT_NEAR(found->second.Z, segment->ZTo - origin.Z, 0.006) << texts[k];
    EXPECT_EQ(found->second.Feed, !segment->Rapid) << texts[k];
    // Written in mm/min to a tenth.
    if (!segment->Rapid) {
      EXPECT_NEAR(found->second.Rate, segment->GetFeed() * 25.4, 0.0501) << texts[k];
    }
    auto* arc = segment->Kind == kSegmentXY && !segment->Rapid ? dynamic_cast<CCircular*>(segment->Primitive) : nullptr;
    // A sliver of an arc whose ends are written alike is written as a straight to its end.
    if (arc != nullptr && texts[k].find("G02") == std::string::npos && texts[k].find("G03") == std::string::npos) {
      if (auto* part = dynamic_cast<CArc*>(arc))
        EXPECT_LT(std::fabs(part->DeltaAngle) * part->Radius, 0.02) << "an arc written as a straight: " << texts[k];
      else
        ADD_FAILURE() << "a circle written as a straight: " << texts[k];
      arc = nullptr;
    }
    if (arc != nullptr) {
      EXPECT_TRUE(found->second.Arc) << texts[k];
      // Written with R (an arc of more than a quarter turn in pieces), the centre rs274 finds
      // from the ends as written lies within a hundredth of the drawn one.
      EXPECT_NEAR(found->second.CX, arc->PositionX - origin.X, 0.01) << texts[k];
      EXPECT_NEAR(found->second.CY, arc->PositionY - origin.Y, 0.01) << texts[k];
      if (arcs != nullptr) ++*arcs;
    }
    ++checked;
  }
  return checked;
}

// A face's whole program exactly as we wrote it, passes in order (each pass that cuts with its
// lines as it holds them), read by rs274 with the tool table of its "(id:" lines: rs274 refuses
// nothing, reaches the end, every segment's block ends at the segment's target at its feed, and
// every move with a tool in the spindle runs with that tool's length applied. Answers the number
// of blocks checked.
inline int CheckProgram(const std::vector<std::string>& program, const std::vector<COperationPass*>& passes,
                        const TFacePoint& origin, int* arcs = nullptr) {
  // The segment of each numbered pass line, by block number.
  std::map<int, CToolpathSegment*> segmentOf;
  int n = 20;
  for (COperationPass* pass : passes) {
    // A pass that cuts nothing is left out of the program.
    if (pass->CuttingBlocks == 0) continue;
    const std::vector<CToolpathSegment*> written = WrittenSegments(*pass);
    EXPECT_EQ(written.size() + kPassHeaderLines, pass->NCLines.size()) << "a line for every X-Y or Z segment";
    for (std::size_t k = 0; k < pass->NCLines.size(); ++k) {
      n += 2 * static_cast<int>(BlocksOf(pass->NCLines[k]).size());
      // The segment ends with the last block of its line.
      const std::size_t header = kPassHeaderLines;
      if (k >= header && k - header < written.size()) segmentOf[n - 2] = written[k - header];
    }
  }
  static const std::regex numbered(R"(^N(\d{4}) (.*)$)");
  std::ostringstream read;
  std::vector<std::pair<int, CToolpathSegment*>> blocks;
  std::vector<std::string> texts;
  for (const std::string& line : program) {
    read << line << "\n";
    std::smatch m;
    if (!std::regex_match(line, m, numbered)) continue;
    const int number = std::stoi(m[1].str());
    if (const auto at = segmentOf.find(number); at != segmentOf.end()) {
      blocks.emplace_back(number, at->second);
      texts.push_back(line);
    }
  }
  const TInterpreted run = Run(read.str(), ToolTableOf(program));
  EXPECT_TRUE(run.Error.empty()) << run.Error << "\n" << read.str();
  EXPECT_TRUE(run.Ended) << read.str();
  if (!run.Error.empty()) return 0;
  const std::map<int, TToolSize> sizes = ToolSizesOf(program);
  for (const auto& [block, end] : run.Ends) {
    if (end.Tool == 0) continue;
    const auto size = sizes.find(end.Tool);
    const double expected = size != sizes.end() ? size->second.Length : 0.0;
    EXPECT_NEAR(end.Length, expected, 0.001) << "block N" << block << " runs tool " << end.Tool;
  }
  return ExpectEndsAtTargets(run, blocks, texts, origin, arcs);
}

}  // namespace rs274_check
