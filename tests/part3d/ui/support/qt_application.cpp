// Every Qt test program of this folder runs inside one QApplication, made before the first test
// and destroyed after the last, with the line classes the design copies stream registered.
#include <gtest/gtest.h>

#include <QApplication>

#include <cerrno>
#include <cstdlib>

#include "drawing/drawing_classes.h"
#include "editor/ui/support/qt_application.h"
#include "drawing/ui/qt_view_timer.h"
#include "forming/bender.h"
#include "machines/comment_machine.h"
#include "mill/mill_params.h"

namespace {

class QtEnvironment : public testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    app_ = new QApplication(argc, argv);
    RegisterDrawingClasses();
    RegisterMillParamsClass();
    RegisterBenderParamsClass();
    RegisterCommentParamsClass();
    InstallQtViewTimers();
  }
  void TearDown() override {
    delete app_;
    SetViewTimerFactory(nullptr);
  }

private:
  QApplication* app_ = nullptr;
};

testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
