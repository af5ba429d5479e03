#include "qt_application.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cerrno>

#include "foundation/ui/foundation_ui.h"

namespace {

bool& FoundationUiWanted() {
  static bool wanted = false;
  return wanted;
}

class QtEnvironment : public testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    app_ = new QApplication(argc, argv);
    // Asked for during static initialisation, so known by now whatever the order of the files.
    if (FoundationUiWanted()) ui_ = new FoundationUi(false);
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

bool UseFoundationUi() {
  FoundationUiWanted() = true;
  return true;
}
