// The preferences dialog: changes apply while it is open and Cancel puts every option and
// machine colour back; lengths that are no lengths are ignored, the grid's size is limited, the
// points per unit, a unit switch that never changes a stored value, the proxy from http_proxy
// and the SMTP settings behind "Advanced" with the password stored scrambled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "app/ui/properties_form.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "foundation/secret_scrambler.h"

namespace {

constexpr TColorRef kLaserColour = 0x0000FF;

struct PreferencesTest : ::testing::Test {
  PreferencesTest() {
    CreateRegistryManager();
    saved = std::make_unique<CPreferences>();
    saved->Assign(*GlobalPreferences);
    CPreferences& prefs = *GlobalPreferences;
    prefs.MachineColors().Clear();
    prefs.MachineColors().AddColor("Laser", kLaserColour, kLaserColour);
    prefs.MachineColors().AddColor("Bender", 0x00FF00, 0x00FF00);
    prefs.FLengthUnit = 0;
    prefs.FGridStep = 5.0;
    prefs.FGridHeight = 300.0;
    prefs.FHorizontalNudge = prefs.FVerticalNudge = 1.0;
    prefs.FPaperColor = 0xFFFFFF;
    prefs.ApplyDisplaySettings();
  }
  ~PreferencesTest() override {
    GlobalPreferences->Assign(*saved);
    GlobalPreferences->ApplyDisplaySettings();
    FreeRegistryManager();
  }
  // Runs the dialog; inside it the test acts and then ends it with OK or Cancel.
  int Execute(TPropertiesForm& form, const std::function<void()>& inside, bool ok) {
    QTimer::singleShot(0, [&] {
      inside();
      if (ok)
        form.OkButtonClick();
      else
        form.reject();
    });
    return form.Execute();
  }
  std::unique_ptr<CPreferences> saved;
};

TEST_F(PreferencesTest, ChangesApplyAtOnceAndCancelRestoresEveryOption) {
  TPropertiesForm form(nullptr);
  CPreferences& prefs = *GlobalPreferences;
  form.ChooseColour = [](TColorRef& colour) { return colour = 0x123456, true; };
  const int result = Execute(form, [&] {
    form.InchesRadioButton->click();
    EXPECT_EQ(prefs.FLengthUnit, 1);
    form.MachineListBox->setCurrentRow(1);  // sorted: Bender, Laser
    form.MachineColorChangeClick();
    EXPECT_EQ(prefs.MachineColors().GetColor("Laser"), 0x123456u);
    form.ResetToDefaultColorsBtnClick();
    form.FPaperColor = 0x000000;
    form.ApplyToPreferences();
    EXPECT_EQ(prefs.FPaperColor, 0x000000u);
    form.ShowGridCB->click();
    form.GridHeightEdit->setText("3000mm");
    form.ApplyToPreferences();
    EXPECT_DOUBLE_EQ(prefs.FGridHeight, 2000.0);
  }, false);
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(prefs.FLengthUnit, 0);
  EXPECT_EQ(prefs.MachineColors().GetColor("Laser"), kLaserColour);
  EXPECT_EQ(prefs.FPaperColor, 0xFFFFFFu);
  EXPECT_DOUBLE_EQ(prefs.FGridHeight, 300.0);
  EXPECT_EQ(prefs.FShowGrid, saved->FShowGrid);
}

TEST_F(PreferencesTest, OkKeepsTheChangesAndTheGridIsLimitedTo2000mm) {
  TPropertiesForm form(nullptr);
  Execute(form, [&] {
    form.GridHeightEdit->setText("3000");
    form.GridWidthEdit->setText("1500");
  }, true);
  EXPECT_DOUBLE_EQ(GlobalPreferences->FGridHeight, 2000.0);
  EXPECT_DOUBLE_EQ(GlobalPreferences->FGridWidth, 1500.0);
}

TEST_F(PreferencesTest, LengthsThatAreNoPositiveLengthsAreIgnored) {
  TPropertiesForm form(nullptr);
  for (const char* text : {"0", "-2", "abc", ""}) {
    form.NudgeEdit->setText(text);
    form.NudgeEdit->setModified(true);
    form.LengthEditExit(form.NudgeEdit, form.FNudge);
    EXPECT_DOUBLE_EQ(form.FNudge, 1.0) << text;
    // The edit shows the value in force again.
    EXPECT_EQ(form.NudgeEdit->text().toStdString().rfind("1", 0), 0u) << text;
    form.GridStepEdit->setText(text);
    form.GridStepEdit->setModified(true);
    form.GridStepEditExit(form.GridStepEdit);
    EXPECT_DOUBLE_EQ(form.FGridStep, 5.0) << text;
  }
  // Points per unit: no number leaves the step alone; 0 or below is one point a unit.
  form.GridByFrequencyRG->click();
  const struct {
    const char* Text;
    int Unit;
    double Step;
  } cases[] = {{"abc", 0, 5.0}, {"0", 0, 1.0}, {"-3", 0, 1.0}, {"0", 1, 25.4}, {"2", 0, 0.5}, {"4", 1, 6.35}};
  for (const auto& c : cases) {
    GlobalPreferences->FLengthUnit = static_cast<std::uint8_t>(c.Unit);
    form.FGridStep = 5.0;
    form.GridStepEdit2->setText(c.Text);
    form.GridStepEdit2->setModified(true);
    form.GridStepEditExit(form.GridStepEdit2);
    EXPECT_NEAR(form.FGridStep, c.Step, 1e-9) << c.Text << " " << c.Unit;
  }
}

TEST_F(PreferencesTest, AUnitSwitchNeverChangesTheStoredStep) {
  TPropertiesForm form(nullptr);
  QString inches, millimetres;
  Execute(form, [&] {
    millimetres = form.GridStepEdit->text();
    form.InchesRadioButton->click();
    inches = form.GridStepEdit->text();
    EXPECT_DOUBLE_EQ(GlobalPreferences->FGridStep, 5.0);
    form.MillimetersRadioButton->click();
  }, true);
  EXPECT_NE(inches, millimetres);
  EXPECT_EQ(form.GridStepEdit->text(), millimetres);
  EXPECT_DOUBLE_EQ(GlobalPreferences->FGridStep, 5.0);
}

TEST_F(PreferencesTest, TheProxyComesFromHttpProxy) {
  const struct {
    const char* Setting;
    const char* Address;
    const char* Port;
  } cases[] = {
      {"proxy.example.org:3128", "proxy.example.org", "3128"},
      {"http://user:secret@cache.example.net:8080/", "cache.example.net", "8080"},
      // No port: nothing changes.
      {"http://cache.example.net/", "old.example.com", "81"},
  };
  for (const auto& c : cases) {
    TPropertiesForm form(nullptr);
    form.HTTPProxyEdit->setText("old.example.com");
    form.HTTPProxyPortEdit->setText("81");
    setenv("http_proxy", c.Setting, 1);
    form.ImportHttpProxySettingsButtonClick();
    EXPECT_EQ(form.HTTPProxyEdit->text().toStdString(), c.Address) << c.Setting;
    EXPECT_EQ(form.HTTPProxyPortEdit->text().toStdString(), c.Port) << c.Setting;
  }
  unsetenv("http_proxy");
}

TEST_F(PreferencesTest, TheSmtpPasswordIsStoredScrambled) {
  CPreferences& prefs = *GlobalPreferences;
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Outgoing SMTP server");
    dialog->findChild<QLineEdit*>("SMTPAddressEdit")->setText("smtp.example.org");
    dialog->findChild<QLineEdit*>("SMTPPortEdit")->setText("five");
    dialog->findChild<QCheckBox*>("SMTPAuthenticationCB")->setChecked(true);
    dialog->findChild<QLineEdit*>("SMTPLoginEdit")->setText("maker");
    auto* password = dialog->findChild<QLineEdit*>("SMTPPasswordEdit");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->setText("s3cret pass");
    static_cast<QDialog*>(dialog)->accept();
  });
  ASSERT_TRUE(ShowSmtpSettingsDialog(prefs, nullptr));
  EXPECT_EQ(prefs.FSMTPAddress, "smtp.example.org");
  EXPECT_EQ(prefs.FSMTPPort, 25);
  EXPECT_EQ(prefs.FSMTPPassword, "s3cret pass");
  prefs.Save();
  CRegistryManager registry(kAppSettingsKey, false);
  const AnsiString stored = registry.ReadString("SMTP password");
  EXPECT_EQ(stored.find("s3cret"), AnsiString::npos);
  EXPECT_EQ(UnscrambleSecret(stored, PreferencesSecretKey()), "s3cret pass");
}

}  // namespace

// Shown for the first time, the dialog is centred on the screen by the size it is shown with,
// whole on the screen (it used to be centred by its size while still empty).
TEST_F(PreferencesTest, TheFirstShowCentresTheWholeDialogOnTheScreen) {
  {
    AnsiString key = kDlgPositionsKey;
    key += "\\PropertiesForm\\";
    TRegistry registry;
    registry.DeleteKey(key);
  }
  TPropertiesForm form(nullptr);
  QRect shown;
  Execute(form, [&] { shown = form.geometry(); }, false);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_GT(shown.width(), 300);
  EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                      << shown.height();
  EXPECT_NEAR(shown.center().x(), screen.center().x(), 2);
  EXPECT_NEAR(shown.center().y(), screen.center().y(), 2);
}
