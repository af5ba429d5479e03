// The main of every test program. With --tess_test_file=<path relative to the checkout>, only
// the tests defined in that file run, within what --gtest_filter (or GTEST_FILTER) allows, so
// that CTest lists and runs one test per file while the files of a subsystem share one program.
// Several files, separated by commas, run in one process. A file that defines no test is an
// error: a moved or renamed file must not pass by running nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/test_files.h"
#include "foundation/heap_settings.h"

namespace {

std::vector<std::string>& ChosenFiles() {
  static std::vector<std::string> files;
  return files;
}

// Whether a source path as the compiler named it (relative, absolute, with "../" in front) is
// the file given relative to the checkout.
bool SameFile(std::string_view compiled, std::string_view chosen) {
  if (compiled.size() < chosen.size() || compiled.substr(compiled.size() - chosen.size()) != chosen) return false;
  return compiled.size() == chosen.size() || compiled[compiled.size() - chosen.size() - 1] == '/';
}

// gtest's pattern matching: '*' any text, '?' one character.
bool Matches(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchesAny(std::string_view patterns, std::string_view name) {
  while (!patterns.empty()) {
    const size_t colon = patterns.find(':');
    if (Matches(patterns.substr(0, colon), name)) return true;
    if (colon == std::string_view::npos) break;
    patterns.remove_prefix(colon + 1);
  }
  return false;
}

// gtest's filter: positive patterns, then optionally '-' and negative ones.
bool FilterAllows(std::string_view filter, std::string_view name) {
  const size_t dash = filter.find('-');
  const std::string_view positive = filter.substr(0, dash);
  const std::string_view negative = dash == std::string_view::npos ? std::string_view() : filter.substr(dash + 1);
  return (positive.empty() ? true : MatchesAny(positive, name)) && !MatchesAny(negative, name);
}

}  // namespace

bool TestFileRuns(std::string_view sourceFile) {
  if (ChosenFiles().empty()) return true;
  for (const std::string& chosen : ChosenFiles()) {
    if (SameFile(sourceFile, chosen)) return true;
  }
  return false;
}

int main(int argc, char** argv) {
  // The heap set up as the program sets it up at start, so that the tests run on what users run.
  KeepHeapForReuse();
  testing::InitGoogleTest(&argc, argv);
  constexpr std::string_view kOption = "--tess_test_file=";
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).substr(0, kOption.size()) != kOption) {
      std::cerr << "unknown argument " << argv[i] << " (use --tess_test_file=tests/<folder>/<file>.cpp)\n";
      return 2;
    }
    std::string_view list(argv[i] + kOption.size());
    while (!list.empty()) {
      const size_t comma = list.find(',');
      if (comma != 0) ChosenFiles().emplace_back(list.substr(0, comma));
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  if (!ChosenFiles().empty()) {
    const std::string filter = GTEST_FLAG_GET(filter);
    testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    std::string chosen;
    std::vector<bool> defined(ChosenFiles().size(), false);
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
      const testing::TestSuite& suite = *unit.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const testing::TestInfo& test = *suite.GetTestInfo(t);
        bool in_chosen = false;
        for (size_t f = 0; f < ChosenFiles().size(); ++f) {
          if (!SameFile(test.file(), ChosenFiles()[f])) continue;
          defined[f] = true;
          in_chosen = true;
        }
        if (!in_chosen) continue;
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        if (!FilterAllows(filter, name)) continue;
        if (!chosen.empty()) chosen += ':';
        chosen += name;
      }
    }
    for (size_t f = 0; f < ChosenFiles().size(); ++f) {
      if (defined[f]) continue;
      std::cerr << "no test of this program is defined in " << ChosenFiles()[f] << "\n";
      return 1;
    }
    // Names hold no pattern characters, so the list selects exactly these tests.
    GTEST_FLAG_SET(filter, chosen.empty() ? std::string("-*") : chosen);
  }
  return RUN_ALL_TESTS();
}
