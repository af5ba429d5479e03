// The GUI side of the internal-error path: a plain report window (until the ordering wizard
// installs its report page) and the restart of the program.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QPlainTextEdit;

// Shows the title and the error text, selectable so that the user can copy it.
class TInternalErrorWindow : public QDialog {
  Q_OBJECT
public:
  TInternalErrorWindow(const QString& title, const QString& text, QWidget* parent = nullptr);
  QPlainTextEdit* TextMemo;
};

void ShowPlainInternalErrorReport(const QString& title, const QString& text);

// Starts the program detached, with the arguments and the restart marker in its environment.
// True when it started.
bool StartProgramAfterInternalError(const QString& program, const QStringList& arguments);

// Starts this program again with its own command line, less a parent program's window.
bool RestartThisProgram();
