// The start of a benchmark that measures through the running program: the program starts as
// main starts it (on an X screen), with the settings and data of a scratch folder unless the
// caller chose some, and plainly: no OpenGL self-test wizard, no welcome, no design reopened.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/ui/main_form.h"
#include "foundation/registry_manager.h"
#include "foundation/user_data.h"
#include "program_start.h"

namespace bench_start {

// Runs `run` (by default the benchmarks asked for) once the program has started, then quits it
// without asking to save. `run` returns false when it could not run them. The scratch folder goes
// afterwards if the settings were its own. Returns the exit code for main.
inline int RunInProgram(int argc, char** argv, const std::filesystem::path& scratch,
                        const std::function<bool()>& run = [] {
                          benchmark::RunSpecifiedBenchmarks();
                          return true;
                        }) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::filesystem::create_directories(scratch);
  const bool ownSettings = std::getenv("TESSALINE_CONFIG_DIR") == nullptr;
  ::setenv("TESSALINE_CONFIG_DIR", (scratch / "config").c_str(), 0);
  ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 0);
  {
    CRegistryManager settings(kAppSettingsKey, true);
    settings.WriteBool("TestOGLPassed", true);
    settings.WriteBool("ShowMessageAtStartUp", false);
    settings.WriteBool("ReadLastEditedStarting", false);
  }
  std::filesystem::remove(UserDataFile("autosave"));
  char name[] = "tessaline";
  char* arguments[] = {name, nullptr};
  bool ran = false;
  const int code = RunTessaline(1, arguments, [&] {
    ran = run();
    MainForm->Works()->SetModified(false);
    QApplication::quit();
  });
  benchmark::Shutdown();
  if (ownSettings) std::filesystem::remove_all(scratch);
  return code != 0 || !ran ? 1 : 0;
}

}  // namespace bench_start
