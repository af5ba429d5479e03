// The dialogs of File | Import: the units question preselected from the drawing's units (else
// the display unit), its gap read and written in the user's locale and unit, Cancel answering
// nothing, and the file dialog for DXF drawings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <locale>
#include <stdexcept>

#include "exchange/ui/import_dialogs.h"
#include "foundation/ui/support/qt_application.h"
#include "foundation/units.h"

namespace {

TEST(DxfUnitsForm, PreselectsTheDrawingsUnitsAndSaysHowTheyScale) {
  struct TCase {
    int InsUnits;
    bool DisplayInches;
    bool Inches;
    const char* Says;
  };
  const TCase cases[] = {
      {1, false, true, "The drawing names its units: inches."},
      {4, true, false, "The drawing names its units: millimetres."},
      {5, false, false, "Its lengths are scaled by 10 into millimetres."},
      {6, false, false, "Its lengths are scaled by 1000 into millimetres."},
      {2, false, true, "Its lengths are scaled by 12 into inches."},
      // Unitless, or no $INSUNITS: the display unit.
      {0, true, true, "The drawing does not name its units."},
      {-1, false, false, "The drawing does not name its units."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.InsUnits);
    SetCurrentLengthUnit(c.DisplayInches ? 1 : 0);
    const TDxfFileUnits units = DxfFileUnits(c.InsUnits);
    TDxfImportChoice choice;
    choice.Inches = units.Known ? units.Inches : c.DisplayInches;
    TDxfUnitsForm form(nullptr, units, choice);
    EXPECT_EQ(form.InchesButton->isChecked(), c.Inches);
    EXPECT_EQ(form.MillimetresButton->isChecked(), !c.Inches);
    EXPECT_EQ(form.MillimetresButton->text(), "Millimetres");
    EXPECT_EQ(form.InchesButton->text(), "Inches");
    EXPECT_TRUE(form.FileUnitsLabel->text().contains(c.Says)) << form.FileUnitsLabel->text().toStdString();
  }
  SetCurrentLengthUnit(0);
}

TEST(DxfUnitsForm, TheGapIsReadAndWrittenInTheUsersLocaleAndUnit) {
  for (const char* name : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(name);
    const std::locale previous;
    try {
      std::locale::global(std::locale(name));
    } catch (const std::runtime_error&) {
      ADD_FAILURE() << "locale " << name << " missing";
      continue;
    }
    for (int unit : {0, 1}) {
      SetCurrentLengthUnit(unit);
      TDxfImportChoice start;
      start.GapTolerance = 0.05;
      start.ImportTexts = false;
      TDxfUnitsForm form(nullptr, DxfFileUnits(4), start);
      // What it shows reads back as the same gap, rounded or not; typed again, it is near.
      EXPECT_EQ(form.Choice().GapTolerance, 0.05) << form.GapEdit->text().toStdString();
      const QString shown = form.GapEdit->text();
      form.GapEdit->setText(shown + " ");
      EXPECT_NEAR(form.Choice().GapTolerance, 0.05, unit == 1 ? 0.00254 : 1e-9) << shown.toStdString();
      EXPECT_FALSE(form.Choice().ImportTexts);
      EXPECT_EQ(form.ImportTextsBox->text(), "Import texts");
      form.GapEdit->setText(unit == 1 ? (std::string(name) == "C" ? "0.01" : "0,01") : (std::string(name) == "C" ? "0.2" : "0,2"));
      EXPECT_NEAR(form.Choice().GapTolerance, unit == 1 ? 0.254 : 0.2, 1e-9);
      // A text that is no length keeps the gap the dialog started with.
      form.GapEdit->setText("wide");
      EXPECT_NEAR(form.Choice().GapTolerance, 0.05, 1e-9);
      form.GapEdit->setText("-1");
      EXPECT_NEAR(form.Choice().GapTolerance, 0.05, 1e-9);
      form.InchesButton->setChecked(true);
      form.ImportTextsBox->setChecked(true);
      EXPECT_TRUE(form.Choice().Inches);
      EXPECT_TRUE(form.Choice().ImportTexts);
    }
    SetCurrentLengthUnit(0);
    std::locale::global(previous);
  }
}

TEST(DxfUnitsForm, TheQuestionAnswersOnOkOnlyAndShowsItsTexts) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    TQtDxfUnitsQuestion question;
    TDxfImportChoice choice;
    choice.GapTolerance = 0.05;
    QImage picture;
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<TDxfUnitsForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->windowTitle(), "DXF Import");
      picture = form->grab().toImage();
      form->InchesButton->setChecked(true);
      form->findChild<QPushButton*>(ok ? "OKBtn" : "CancelBtn")->click();
    });
    EXPECT_EQ(question.Ask(DxfFileUnits(4), choice), ok);
    EXPECT_EQ(choice.Inches, ok) << "Cancel leaves the choice as it was";
    // The dialog drew its texts: dark pixels on the light background.
    ASSERT_FALSE(picture.isNull());
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) dark += qGray(picture.pixel(x, y)) < 96 ? 1 : 0;
    EXPECT_GT(dark, 200);
  }
}

TEST(DxfImportDialogs, TheFileDialogOffersDxfDrawings) {
  CImportDialog dialog;
  EXPECT_EQ(dialog.Filter, "DXF (AutoCAD R12/LT12)|*.dxf");
  EXPECT_EQ(dialog.DefaultExt, "*.dxf");
  EXPECT_EQ(dialog.Title, "Import");
  EXPECT_EQ(dialog.objectName(), "ImportFromDXFDialog");
  // Installed for its life, the Qt question is the one the import asks.
  {
    DxfImportUi ui;
    EXPECT_NE(dynamic_cast<TQtDxfUnitsQuestion*>(GetDxfUnitsQuestion()), nullptr);
  }
  EXPECT_EQ(GetDxfUnitsQuestion(), nullptr);
}

}  // namespace
