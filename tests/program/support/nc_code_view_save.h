// NC... in the running program: the mill's NC code view, the user's steps in it and its Save to
// File... answered with a file in a folder; the file read back as saved.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "mill/mill.h"
#include "mill/ui/mill_nc_code_view.h"
#include "program/support/plate_job.h"

namespace program_test {

struct TSavedNCProgram {
  bool Written = false;             // the file is there to read
  std::vector<std::string> Lines;   // as saved
  std::string Proposed;             // the file the save dialog proposed
  std::string Answered;             // the files the dialog had selected when it was accepted
  std::vector<std::string> Titles;  // the modal windows that showed, in turn
};

// Shows the mill's NC code view, in which `use` does what the user does; the save dialog its Save
// to File... opens is answered with the name in the folder, any other modal window closed. A file
// of that name left from before is removed first.
inline TSavedNCProgram SaveFromNCCodeView(CMill& mill, const std::string& folder, const std::string& name,
                                          const std::function<void(TMillNCCodeViewForm&)>& use) {
  TSavedNCProgram result;
  const std::string saved = folder + "/" + name;
  std::filesystem::remove(saved);
  ModalSteps steps([&](QWidget* shown) {
    if (auto* dialog = qobject_cast<QFileDialog*>(shown)) {
      result.Proposed = dialog->selectedFiles().isEmpty() ? "" : dialog->selectedFiles().front().toStdString();
      dialog->setDirectory(QString::fromStdString(folder));
      dialog->selectFile(QString::fromStdString(name));
      result.Answered = dialog->selectedFiles().join(";").toStdString();
      static_cast<QDialog*>(dialog)->accept();
      return;
    }
    auto* view = qobject_cast<TMillNCCodeViewForm*>(shown);
    if (view == nullptr) {
      CloseModal(shown);
      return;
    }
    use(*view);
  });
  ShowMillNCCodeView(MainForm, mill, MainForm->DesignFileName());
  result.Titles = steps.Titles;
  std::ifstream file(saved);
  result.Written = file.good();
  for (std::string line; std::getline(file, line);) result.Lines.push_back(line);
  return result;
}

// The Top program generated on the mill's own machine and saved to the file.
inline TSavedNCProgram SaveTopProgram(CMill& mill, const std::string& folder, const std::string& name) {
  return SaveFromNCCodeView(mill, folder, name, [](TMillNCCodeViewForm& view) {
    view.ViewCombo->setCurrentText("Top");
    view.GenerateBtn->click();
    view.SaveToFileBtn->click();
    view.OKBtn->click();
  });
}

}  // namespace program_test
