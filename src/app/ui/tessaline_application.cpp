/*
 * Routes event delivery through one override, which answers tooltip events with wrapped, timed
 * hints and catches what a handler throws. An exception is offered to the application's handler
 * first and, if that declines it, ends in an error box; the event then counts as not handled.
 */
#include "app/ui/tessaline_application.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <exception>

#include "app/app_exception.h"
#include "app/status_rules.h"
#include "foundation/message_dialog.h"

TTessalineApplication::TTessalineApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TTessalineApplication::notify(QObject* receiver, QEvent* event) {
  try {
    if (event->type() == QEvent::ToolTip && ShowHint(receiver, event)) return true;
    return QApplication::notify(receiver, event);
  } catch (...) {
    if (!HandleAppException(std::current_exception())) {
      try {
        // Throwing the same exception again lets its type choose the text: a std::exception shows
        // its own message, anything else the general one.
        throw;
      } catch (const std::exception& e) {
        ShowError(e.what());
      } catch (...) {
        ShowError(UnknownExceptionDescription());
      }
    }
    return false;
  }
}

QString TTessalineApplication::WrapHint(const QString& hint, int maxWidth) {
  const QFontMetrics metrics(QToolTip::font());
  QStringList lines;
  for (const QString& paragraph : hint.split('\n')) {
    QString line;
    for (const QString& word : paragraph.split(' ')) {
      const QString candidate = line.isEmpty() ? word : line + ' ' + word;
      // With maxWidth 100, a line that would grow from 90 to 110 is stored and the word starts the
      // next. A single word wider than the limit stays whole.
      if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > maxWidth) {
        lines << line;
        line = word;
      } else {
        line = candidate;
      }
    }
    lines << line;
  }
  return lines.join('\n');
}

bool TTessalineApplication::ShowHint(QObject* receiver, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (widget == nullptr) return false;
  const QString hint = widget->toolTip();
  // Splitting rich text at blanks could cut through its tags, so it stays with the toolkit.
  if (hint.isEmpty() || Qt::mightBeRichText(hint)) return false;
  auto* help = static_cast<QHelpEvent*>(event);
  const QScreen* screen = widget->screen();
  const int maxWidth = HintMaxWidth(screen != nullptr ? screen->geometry().width() : 1024);
  const int tag = widget->property("Tag").toInt();
  const std::int64_t ms = HintDisplayMilliseconds(static_cast<std::size_t>(hint.size()), tag);
  QToolTip::showText(help->globalPos() + QPoint(kHintOffsetX, 0), WrapHint(hint, maxWidth), widget, QRect(),
                     static_cast<int>(std::min<std::int64_t>(ms, 2000000000)));
  return true;
}
