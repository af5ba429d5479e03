// Our NC blocks read by an independent G-code interpreter: LinuxCNC's standalone rs274 runs a
// program (a pass's lines framed by the test, or a face's whole program as we write it) and
// prints the canonical moves of every block; each block of a segment must end where the
// segment's target lies, relative to the face's origin, and an arc must turn round its own
// centre. What rs274 refuses of our dialect is rewritten before it reads it, and counted, so a
// test can say how much: the header's comment left open ("(Design file:"), the comment inside
// the part-size comment ("($SetPartSize(") and the edge-effect cycle G86 without its R plane
// (read as the straight feed to the same point). Anything else rs274 refuses is an error. (Feeds in inches per minute under
// G21 are our dialect too; rs274 reads them as numbers and they pass unchanged.)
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
};

// Where each numbered block's last move ended, by block number; Error holds what rs274 said
// when it stopped on a block.
struct TInterpreted {
  std::map<int, TEnd> Ends;
  std::string Error;
  bool Ended = false;
};

// How many blocks of each known deviation were rewritten.
struct TRewrites {
  int OpenHeaderComments = 0;
  int NestedPartSizeComments = 0;
  int G86Cycles = 0;
};

inline bool Available() { return !CommandOutput("command -v rs274").empty(); }

// A tool table of the tools 1 to n, 3 mm each.
inline std::string PlainToolTable(int tools) {
  std::ostringstream table;
  for (int t = 1; t <= tools; ++t) table << "T" << t << " P" << t << " D3.0 ;tool\n";
  return table.str();
}

// The tool table of a program's "(id:NN KIND dia:D len:L name:N)" lines.
inline std::string ToolTableOf(const std::vector<std::string>& program) {
  static const std::regex id(R"(^\(id:(\d+) .* dia:(-?\d+\.\d+) len:(-?\d+\.\d+) name:.*\)$)");
  std::ostringstream table;
  for (const std::string& line : program) {
    std::smatch m;
    if (std::regex_match(line, m, id))
      table << "T" << std::stoi(m[1].str()) << " P" << std::stoi(m[1].str()) << " D" << m[2].str() << " Z"
            << m[3].str() << " ;tool\n";
  }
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
  const char* scratch = std::getenv("TEST_TMPDIR");
  std::string pattern = std::string(scratch != nullptr ? scratch : "/tmp") + "/tess_rs274_XXXXXX";
  if (!mkdtemp(pattern.data())) return result;
  const std::filesystem::path folder(pattern);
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
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, move)) {
      const std::vector<double> v = CanonicalArguments(m[3].str());
      TEnd end;
      if (m[2] == "ARC_FEED" && v.size() >= 6) end = {v[0], v[1], v[5], true, v[2], v[3]};
      else if (v.size() >= 3) end = {v[0], v[1], v[2]};
      result.Ends[std::stoi(m[1].str())] = end;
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

// A segment's block (with or without its "N" word) as rs274 can read it.
inline std::string RewriteBlock(std::string block, const CToolpathSegment*, TRewrites& rewrites) {
  if (const auto at = block.find("G86"); at != std::string::npos) {
    block.replace(at, 3, "G01");
    ++rewrites.G86Cycles;
  }
  return block;
}

// A header line of a program as rs274 can read it.
inline std::string RewriteHeaderLine(std::string line, TRewrites& rewrites) {
  if (line.rfind("(Design file:", 0) == 0 && line.find(')') == std::string::npos) {
    line += ")";
    ++rewrites.OpenHeaderComments;
  } else if (line.rfind("($SetPartSize(", 0) == 0) {
    line.replace(0, 14, "($SetPartSize ");
    ++rewrites.NestedPartSizeComments;
  }
  return line;
}

// Each segment's block ended where the segment's target lies, relative to the origin; an arc
// turned round its own centre. Answers the number of blocks checked.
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

// A face's whole program as we wrote it, passes in order (each pass's lines as it holds them),
// read by rs274 with the tool table of its "(id:" lines after the known rewrites: rs274 refuses
// nothing else, reaches the end, and every segment's block ends at the segment's target. Answers
// the number of blocks checked.
inline int CheckProgram(const std::vector<std::string>& program, const std::vector<COperationPass*>& passes,
                        const TFacePoint& origin, TRewrites& rewrites, int* arcs = nullptr) {
  // The segment of each numbered pass line, by block number.
  std::map<int, CToolpathSegment*> segmentOf;
  int n = 20;
  for (COperationPass* pass : passes) {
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
    std::smatch m;
    if (std::regex_match(line, m, numbered)) {
      const int number = std::stoi(m[1].str());
      const auto at = segmentOf.find(number);
      CToolpathSegment* segment = at != segmentOf.end() ? at->second : nullptr;
      read << "N" << m[1].str() << " " << RewriteBlock(m[2].str(), segment, rewrites) << "\n";
      if (segment != nullptr) {
        blocks.emplace_back(number, segment);
        texts.push_back(line);
      }
    } else {
      read << RewriteHeaderLine(line, rewrites) << "\n";
    }
  }
  const TInterpreted run = Run(read.str(), ToolTableOf(program));
  EXPECT_TRUE(run.Error.empty()) << run.Error << "\n" << read.str();
  EXPECT_TRUE(run.Ended) << read.str();
  if (!run.Error.empty()) return 0;
  return ExpectEndsAtTargets(run, blocks, texts, origin, arcs);
}

}  // namespace rs274_check
