/*
 * Adds one global gtest environment that builds the QApplication first, then the drawing classes,
 * view timers, fonts and editor UI.
 */
#include "qt_application.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cerrno>
#include <cstdlib>

#include "drawing/drawing_classes.h"
#include "drawing/outline_font.h"
#include "drawing/ui/qt_view_timer.h"
#include "editor/ui/editor_ui.h"

namespace {

class QtEnvironment : public testing::Environment {
public:
  void SetUp() override {
    // QApplication holds on to argc and argv by reference, so both must live as long as it does.
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    app_ = new QApplication(argc, argv);
    RegisterDrawingClasses();
    InstallQtViewTimers();
    InitOutlineFonts();
    InstallEditorUi();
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
