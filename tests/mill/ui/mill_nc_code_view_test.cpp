// The mill's NC code view over a plain source: the machines listed with the current one chosen,
// the faces with Top chosen, a generated program shown without changing the mill's machine, the
// proposed file name beside the design, the saved file exactly the shown text, a file that
// cannot be written told by name, nothing to save said so, and a mill without machines that
// offers neither button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <map>
#include <string>
#include <vector>

#include "common/dialog_screens.h"
#include "common/recording_dialogs.h"
#include "mill/ui/mill_nc_code_view.h"

namespace {

class PlainSource : public IMillNCSource {
public:
  int GetMachineIdCount() override { return static_cast<int>(Ids.size()); }
  std::int32_t GetMachineIdAt(int index) override { return Ids.at(static_cast<std::size_t>(index)); }
  std::int32_t GetMachineId() override { return Current; }
  void SelectMachineId(std::int32_t id) override {
    Current = id;
    Selections.push_back(id);
  }
  std::unique_ptr<std::vector<AnsiString>> GetNCProgram(std::uint8_t face) override {
    if (face == 1) return nullptr;  // the Bottom face has no pass
    return std::make_unique<std::vector<AnsiString>>(
        std::vector<AnsiString>{"(Fabricator ID = " + std::to_string(Current) + ")", "N0010 G90", "N0020 M02"});
  }
  AnsiString GetDesignFileName() override { return Design; }

  std::vector<std::int32_t> Ids{7, 12, 30};
  std::int32_t Current = 12;
  std::vector<std::int32_t> Selections;
  AnsiString Design = "/parts/bracket.zov";
};

std::vector<std::string> Items(QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

TEST(MillNCCodeView, ListsTheMachinesAndFacesWithTheCurrentMachineAndTopChosen) {
  PlainSource source;
  TMillNCCodeViewForm form(source);
  EXPECT_EQ(form.windowTitle(), "Mill Machine NC-code view");
  EXPECT_EQ(Items(form.MachineIDCombo), (std::vector<std::string>{"7", "12", "30"}));
  EXPECT_EQ(form.MachineIDCombo->currentText(), "12");
  EXPECT_EQ(Items(form.ViewCombo), (std::vector<std::string>{"Top", "Bottom", "Left", "Right", "Front", "Back"}));
  EXPECT_EQ(form.ViewCombo->currentText(), "Top");
  EXPECT_TRUE(form.NCCodeMemo->isReadOnly());
  EXPECT_TRUE(form.GenerateBtn->isEnabled());
  EXPECT_TRUE(form.SaveToFileBtn->isEnabled());
  EXPECT_TRUE(form.OKBtn->isDefault());
}

TEST(MillNCCodeView, GeneratingShowsTheChosenMachinesProgramAndLeavesTheMillsMachine) {
  PlainSource source;
  TMillNCCodeViewForm form(source);
  form.show();
  form.MachineIDCombo->setCurrentIndex(2);
  QTest::mouseClick(form.GenerateBtn, Qt::LeftButton);
  EXPECT_EQ(form.NCCodeMemo->toPlainText().toStdString(), "(Fabricator ID = 30)\nN0010 G90\nN0020 M02");
  EXPECT_EQ(source.Current, 12);
  EXPECT_EQ(source.Selections, (std::vector<std::int32_t>{30, 12}));
  // A face without a program empties the text.
  form.ViewCombo->setCurrentIndex(1);
  QTest::mouseClick(form.GenerateBtn, Qt::LeftButton);
  EXPECT_TRUE(form.NCCodeMemo->toPlainText().isEmpty());
  // The window as the user sees it shows the program's text.
  form.ViewCombo->setCurrentIndex(0);
  QTest::mouseClick(form.GenerateBtn, Qt::LeftButton);
  const QImage shot = form.grab().toImage();
  EXPECT_TRUE(ShowsText(shot, &form, form.NCCodeMemo->viewport()));
  EXPECT_TRUE(ShowsText(shot, &form, form.GenerateBtn));
}

TEST(MillNCCodeView, TheProposedNameStandsBesideTheDesign) {
  struct TCase {
    const char* Design;
    const char* Machine;
    const char* Face;
    const char* Proposed;
  } cases[] = {
      {"/parts/bracket.zov", "12", "Top", "/parts/bracket_FAB12_Top.nc"},
      {"/parts/bracket", "7", "Back", "/parts/bracket_FAB7_Back.nc"},
      {"/parts.v2/bracket", "7", "Left", "/parts.v2/bracket_FAB7_Left.nc"},
      {"/parts/bracket.v2.zov", "30", "Bottom", "/parts/bracket.v2_FAB30_Bottom.nc"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ProposedNCFileName(c.Design, c.Machine, c.Face).toStdString(), c.Proposed) << c.Design;
}

TEST(MillNCCodeView, SavingWritesTheShownTextOrSaysWhichFileItCouldNotWrite) {
  const QString folder = QDir::tempPath() + "/mill_nc_code_view_test";
  QDir().mkpath(folder);
  PlainSource source;
  source.Design = (folder + "/bracket.zov").toStdString();
  TMillNCCodeViewForm form(source);
  QString asked;
  QString answer = folder + "/saved.nc";
  form.AskSaveFileName = [&](QWidget*, const QString& proposed) {
    asked = proposed;
    return answer;
  };
  QTest::mouseClick(form.GenerateBtn, Qt::LeftButton);
  QTest::mouseClick(form.SaveToFileBtn, Qt::LeftButton);
  EXPECT_EQ(asked, folder + "/bracket_FAB12_Top.nc");
  QFile saved(answer);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), "(Fabricator ID = 12)\nN0010 G90\nN0020 M02\n");
  saved.close();

  RecordingDialogs dialogs;
  SetMessageDialogService(&dialogs);
  answer = folder + "/no such folder/saved.nc";
  QTest::mouseClick(form.SaveToFileBtn, Qt::LeftButton);
  SetMessageDialogService(nullptr);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_NE(dialogs.Messages[0].second.find(answer.toStdString()), std::string::npos) << dialogs.Messages[0].second;
  // Cancelling the dialog writes nothing and says nothing.
  answer.clear();
  QTest::mouseClick(form.SaveToFileBtn, Qt::LeftButton);
  QDir(folder).removeRecursively();
}

// Save to file with nothing shown: before any program was generated, and after the Bottom face,
// which has none. The user is told so; no file is asked for, none is written.
TEST(MillNCCodeView, NothingShownIsNotSavedAndTheUserLearnsWhy) {
  PlainSource source;
  TMillNCCodeViewForm form(source);
  int asked = 0;
  form.AskSaveFileName = [&](QWidget*, const QString&) {
    ++asked;
    return QDir::tempPath() + "/mill_nc_code_view_test_empty.nc";
  };
  RecordingDialogs dialogs;
  SetMessageDialogService(&dialogs);
  QTest::mouseClick(form.SaveToFileBtn, Qt::LeftButton);
  form.ViewCombo->setCurrentIndex(1);
  QTest::mouseClick(form.GenerateBtn, Qt::LeftButton);
  QTest::mouseClick(form.SaveToFileBtn, Qt::LeftButton);
  SetMessageDialogService(nullptr);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(QFile::exists(QDir::tempPath() + "/mill_nc_code_view_test_empty.nc"));
  ASSERT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_EQ(dialogs.Messages[0].first, mkInformation);
  EXPECT_EQ(dialogs.Messages[0].second, kNothingGeneratedText);
  EXPECT_EQ(dialogs.Messages[1].second,
            "There is no NC code to save: machine 12 has no program for the Bottom view (nothing of the part is "
            "milled from it).");
}

TEST(MillNCCodeView, AMillWithoutMachinesOffersNeitherButton) {
  PlainSource source;
  source.Ids.clear();
  TMillNCCodeViewForm form(source);
  EXPECT_EQ(form.MachineIDCombo->count(), 0);
  EXPECT_FALSE(form.GenerateBtn->isEnabled());
  EXPECT_FALSE(form.SaveToFileBtn->isEnabled());
  form.GenerateBtnClick();
  EXPECT_TRUE(source.Selections.empty());
}

}  // namespace
