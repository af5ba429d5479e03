// The modal "About Tessaline" window: the product, the maker's web address, and the build facts
// (compilation date, version, the price file's number when the price file is usable, the
// program folder) in a text-markup panel that the window grows or shrinks to.
#pragma once

#include <QDialog>

#include "foundation/types.h"

class QLabel;
class QPushButton;
class TTextMarkupPanel;

inline constexpr const char* kAboutHelpTopic = "1 Glossary";

class TAboutForm : public QDialog {
  Q_OBJECT
public:
  explicit TAboutForm(QWidget* owner = nullptr);

  // The build facts as the panel is given them.
  static AnsiString BuildFactsText();
  // The program file's folder without a trailing '/' (the root stays "/").
  static AnsiString ProgramFolderText();

  QLabel* ProductLabel = nullptr;
  QLabel* SupportLabel = nullptr;
  QLabel* AppendixLabel = nullptr;
  QLabel* HttpLabel = nullptr;
  QLabel* Image1 = nullptr;
  TTextMarkupPanel* TopTMP = nullptr;
  QPushButton* OkButton = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

private:
  // FormActivate: the panel takes the height its text needs, the window follows.
  void FitPanel();
  void HttpLabelClick();
};
