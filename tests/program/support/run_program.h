// Runs the whole program as main runs it, with the test's checks as its first work.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "program_start.h"

namespace program_test {

// Starts the program with the arguments and the checks as its first work, then ends it (the
// design is not asked about).
inline void RunProgram(const std::function<void()>& checks, const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> texts = arguments;
  std::vector<char*> argv;
  char name[] = "tessaline";
  argv.push_back(name);
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  bool ran = false;
  const int code = RunTessaline(static_cast<int>(argv.size()) - 1, argv.data(), [&] {
    checks();
    ran = true;
    if (MainForm != nullptr && MainForm->Works() != nullptr) MainForm->Works()->SetModified(false);
    QApplication::quit();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ran);
}

}  // namespace program_test
