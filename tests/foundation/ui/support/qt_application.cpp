#include "qt_application.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cerrno>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "foundation/ui/foundation_ui.h"

namespace {

// The files that asked for the foundation's Qt services.
std::vector<std::string>& FoundationUiWanted() {
  static std::vector<std::string> files;
  return files;
}

bool FoundationUiWantedHere() {
  for (const std::string& file : FoundationUiWanted())
    if (TestFileRuns(file)) return true;
  return false;
}

class QtEnvironment : public testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    app_ = new QApplication(argc, argv);
    // Asked for during static initialisation, so known by now whatever the order of the files.
    if (FoundationUiWantedHere()) ui_ = new FoundationUi(false);
  }
  void TearDown() override {
    delete ui_;
    delete app_;
  }

private:
  QApplication* app_ = nullptr;
  FoundationUi* ui_ = nullptr;
};

testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

bool UseFoundationUi(std::source_location caller) {
  FoundationUiWanted().push_back(caller.file_name());
  return true;
}
