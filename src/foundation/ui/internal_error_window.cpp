/*
 * Shows an internal error in a modal window with copyable text, and starts the program again as a
 * separate process. A restart takes the current command line, passes it through
 * ArgumentsForRestart and launches the same executable with a marker in its environment.
 */
#include "foundation/ui/internal_error_window.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QVBoxLayout>

#include "foundation/internal_error.h"

TInternalErrorWindow::TInternalErrorWindow(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent) {
  setObjectName("InternalErrorWindow");
  setWindowTitle("Internal error");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(title, this);
  heading->setObjectName("TitleLabel");
  QFont f = heading->font();
  f.setBold(true);
  heading->setFont(f);
  layout->addWidget(heading);
  auto* explanation = new QLabel(
      "An internal error occurred. Please send the text below to the maker of Tessaline.", this);
  explanation->setWordWrap(true);
  layout->addWidget(explanation);
  TextMemo = new QPlainTextEdit(text, this);
  TextMemo->setObjectName("TextMemo");
  TextMemo->setReadOnly(true);
  layout->addWidget(TextMemo);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // A Close button has the reject role, so the box emits rejected and not accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(520, 260);
}

void ShowPlainInternalErrorReport(const QString& title, const QString& text) {
  TInternalErrorWindow window(title, text);
  window.exec();
}

bool StartProgramAfterInternalError(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  // Starts from a copy of the current environment, because the one given to the process replaces
  // the inherited one entirely.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kRestartMarkerVariable, "1");
  process.setProcessEnvironment(env);
  // A detached process outlives both this local QProcess and the program itself.
  return process.startDetached();
}

bool RestartThisProgram() {
  const QStringList own = QCoreApplication::arguments();
  std::vector<AnsiString> given;
  // Entry 0, the program's name, is left out, since the executable is passed separately below.
  for (qsizetype i = 1; i < own.size(); ++i) given.push_back(own[i].toStdString());
  QStringList arguments;
  for (const AnsiString& a : ArgumentsForRestart(given)) arguments << QString::fromStdString(a);
  return StartProgramAfterInternalError(QCoreApplication::applicationFilePath(), arguments);
}
