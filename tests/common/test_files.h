// A test program holds the tests of every file of one subsystem folder; CTest runs it once per
// file with --tess_test_file=tests/<subsystem>/<file>.cpp, which keeps only the tests defined in
// that file (gtest knows each test's source file). A file's own set-up that must not reach the
// other files' tests (a service installed for the whole program, say) asks whether its file runs.
#pragma once

#include <string_view>

// True when the tests of this source file (as __FILE__ or std::source_location name it) run in
// this process: the file chosen with --tess_test_file, or any file when none was chosen.
bool TestFileRuns(std::string_view sourceFile);
