// Runs the whole program as main runs it, with the test's checks as its first work.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/ui/main_form.h"
#include "foundation/registry_manager.h"
#include "foundation/user_data.h"
#include "program_start.h"

namespace program_test {

// The tests that need one start of the program run under the C locale only; the de_DE.UTF-8 run
// of the same program checks what depends on the locale.
inline bool OneStartIsEnough() {
  const char* all = std::getenv("LC_ALL");
  return all == nullptr || std::string(all) != "de_DE.UTF-8";
}

// The program's paths and the test's are relative to the build folder; a run before may have
// moved to the folder of its design.
inline void ToBuildFolder() {
  std::filesystem::current_path(std::filesystem::canonical("/proc/self/exe").parent_path().parent_path());
}

// The OpenGL self-test counts as completed, so that the wizard does not come before the main
// window (its own tests start the program with fresh settings).
inline void SelfTestPassed() { CRegistryManager(kAppSettingsKey, true).WriteBool("TestOGLPassed", true); }

// The program's plain start: no self-test wizard, no welcome, no design reopened, no copy of an earlier run that
// ended badly comes back, and new lines are of the machine a fresh install gives them (the CNC
// punch), whatever an earlier run chose in Line | Machine.
inline void PlainStart() {
  CRegistryManager settings(kAppSettingsKey, true);
  settings.WriteBool("ShowMessageAtStartUp", false);
  settings.WriteBool("ReadLastEditedStarting", false);
  settings.WriteInteger("Default machine", 16);
  SelfTestPassed();
  std::filesystem::remove(UserDataFile("autosave"));
}

// Starts the program with the arguments and the checks as its first work, then ends it (the
// design is not asked about).
inline void RunProgram(const std::function<void()>& checks, const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> texts = arguments;
  std::vector<char*> argv;
  char name[] = "tessaline";
  argv.push_back(name);
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  SelfTestPassed();
  bool ran = false;
  const int code = RunTessaline(static_cast<int>(argv.size()) - 1, argv.data(), [&] {
    // An exception out of the checks would end in the application's handler, which reports it
    // and goes on: the run would wait for a quit that never comes. It fails the test instead.
    try {
      checks();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the checks threw " << typeid(e).name() << ": " << e.what();
    } catch (const char* text) {
      ADD_FAILURE() << "the checks threw \"" << text << "\"";
    } catch (...) {
      ADD_FAILURE() << "the checks threw an exception of an unknown class";
    }
    ran = true;
    if (MainForm != nullptr && MainForm->Works() != nullptr) MainForm->Works()->SetModified(false);
    QApplication::quit();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ran);
}

}  // namespace program_test
