// The menu commands a message names ("use Tools | Corner... to round the corner"), looked up in
// the main window's menus as the user would: the menu by its title, then the item by its text,
// each without its mnemonic, shortcut or trailing "...". A notice that names a command the
// window lacks sends the user looking for nothing.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/ui/main_form.h"

namespace program_test {

// A menu's or an item's text as the user reads it: "&Corner...\tCtrl+K" is "Corner".
inline QString ReadMenuText(QString text) {
  text = text.section('\t', 0, 0).remove('&').trimmed();
  while (text.endsWith('.')) text.chop(1);
  return text;
}

inline QMenu* TopMenuTitled(const QString& title) {
  for (QAction* action : MainForm->menuBar()->actions())
    if (action->menu() != nullptr && ReadMenuText(action->text()) == title) return action->menu();
  return nullptr;
}

// The "Menu | Item" paths of the text that the main window has no item for, as "Menu | Word".
// The item may run to several words ("Job | Update Price File"): the longest run of words that
// an item of the menu has counts.
inline std::vector<std::string> MissingMenuPaths(const std::string& message) {
  std::vector<std::string> missing;
  const QString text = QString::fromStdString(message);
  for (qsizetype bar = text.indexOf(" | "); bar >= 0; bar = text.indexOf(" | ", bar + 3)) {
    qsizetype start = bar;
    while (start > 0 && text[start - 1].isLetter()) --start;
    const QString title = text.mid(start, bar - start);
    // Only the first step of a path is a menu: "Job | Settings | Finishing" goes on inside a window,
    // also past a step of several words ("Specifications: Mill 3-Axis CNC | Machine ..."), each
    // capitalised, where a sentence between two paths has other words or punctuation.
    const qsizetype previous = start >= 3 ? text.lastIndexOf(" | ", start - 3) : -1;
    static const QRegularExpression kStepWords("^(?:[A-Z0-9][A-Za-z0-9:&-]* )*$");
    if (previous >= 0 && kStepWords.match(text.mid(previous + 3, start - previous - 3)).hasMatch()) continue;
    const QStringList words = text.mid(bar + 3).split(' ', Qt::SkipEmptyParts);
    QMenu* menu = TopMenuTitled(title);
    bool found = false;
    for (qsizetype n = std::min<qsizetype>(words.size(), 4); n > 0 && menu != nullptr && !found; --n) {
      const QString item = ReadMenuText(words.mid(0, n).join(' ').remove(QRegularExpression("[,;:]$")));
      for (QAction* action : menu->actions())
        if (!action->isSeparator() && ReadMenuText(action->text()) == item) found = true;
    }
    if (!found) missing.push_back((title + " | " + (words.isEmpty() ? QString() : words.first())).toStdString());
  }
  return missing;
}

// The steps a text takes inside a window after `path` ("Line | Machine | " and the machine the
// chooser lists, "Job | Settings | " and a node of the settings tree) that the window lacks:
// after each occurrence of the path the text must go on with one of the names, whole. Each step missing is given as the path and the words that follow it, up to three.
inline std::vector<std::string> MissingWindowSteps(const std::string& message, const std::string& path,
                                                   const std::vector<std::string>& names) {
  std::vector<std::string> missing;
  for (std::size_t at = message.find(path); at != std::string::npos; at = message.find(path, at + 1)) {
    const std::string rest = message.substr(at + path.size());
    bool found = false;
    for (const std::string& name : names) {
      if (name.empty() || rest.compare(0, name.size(), name) != 0) continue;
      // Whole: the text ends there, or goes on with punctuation or the next step (" | "); a word
      // after it makes it another name ("Vacuum Mold Run" is not "Vacuum Mold").
      const std::string after = rest.substr(name.size());
      const bool whole = after.empty() || after.rfind(" | ", 0) == 0 ||
                         (!std::isalnum(static_cast<unsigned char>(after[0])) && after[0] != ' ');
      if (whole) found = true;
    }
    if (found) continue;
    const QStringList words = QString::fromStdString(rest).split(' ', Qt::SkipEmptyParts);
    missing.push_back(path + words.mid(0, 3).join(' ').toStdString());
  }
  return missing;
}

}  // namespace program_test
