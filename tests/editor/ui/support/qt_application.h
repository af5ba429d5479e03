// Every Qt test program of this folder runs inside one QApplication, made before the first test
// and destroyed after the last, with the views' Qt timers, the glyph cache and the editor's
// start-up done as the program does them.
#pragma once

#include <QImage>
#include <QString>

// A screenshot of the whole X screen taken by ImageMagick's import; null when it failed.
QImage ScreenShot(const QString& file);
// Runs a command through the shell; its exit code.
int RunCommand(const QString& command);
