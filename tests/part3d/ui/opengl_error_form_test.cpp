// The OpenGL failure dialog and the switch to software rendering: its texts, the toggle that
// follows the setting, the failures that spring it back, and the confirmed reload notice that
// restarts the program with LIBGL_ALWAYS_SOFTWARE=1 in the environment the new instance gets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "common/recording_dialogs.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"
#include "part3d/software_opengl.h"
#include "part3d/ui/opengl_error_form.h"

namespace {

// An environment variable set (or removed) for one scope.
class ScopedVariable {
public:
  // The old value is read before the change; an empty old_ afterwards means the variable was
  // absent, which the destructor must tell apart from a variable set to an empty text.
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  // Puts the environment back even when a failed ASSERT leaves the test early. Several of these in
  // one scope unwind in reverse order, so two on the same name end with the outermost value.
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

private:
  // The pointer is kept, not the text, so the name must outlive the object; the tests pass
  // constants and literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Copies the text, because the pointer from getenv may go stale at the next setenv or unsetenv.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Three states: true and false are written, nullopt removes the value, so a test can start as if
// the setting had never been made.
void SetSwitch(std::optional<bool> on) {
  CRegistryManager settings(kAppSettingsKey, true);
  if (on) settings.WriteBool(kSoftwareOpenGLSetting, *on);
  else if (settings.ValueExists(kSoftwareOpenGLSetting)) settings.DeleteValue(kSoftwareOpenGLSetting);
}

// Opens the settings anew at each call and returns nullopt for a missing value, so a test can tell
// "not written" from "written as false".
std::optional<bool> Switch() {
  CRegistryManager settings(kAppSettingsKey, true);
  if (!settings.ValueExists(kSoftwareOpenGLSetting)) return std::nullopt;
  return settings.ReadBool(kSoftwareOpenGLSetting);
}

// Every reload notice that comes is answered with its "OK"; their texts are kept.
class NoticeAnswers {
public:
  NoticeAnswers() {
    // The notice blocks inside the click that brings it up, in an event loop of its own, so the
    // test's next line cannot answer it. A timer still fires in that loop. The slot captures this,
    // and the connection ends with timer_.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Other modal windows are left alone, and so are ticks that come while none is open.
      if (box == nullptr || box->objectName() != "ReloadNotice") return;
      // The texts are taken before the click, which lets the blocked code go on.
      Seen.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
      // value(0) gives null for a box without buttons, where indexing would be out of range.
      if (QAbstractButton* ok = box->buttons().value(0)) ok->click();
    });
    timer_.start(20);
  }
  std::vector<std::pair<std::string, std::string>> Seen;

private:
  QTimer timer_;
};

// The restart the dialog asks for: the flag and the terminate handler, put back afterwards.
struct RestartWatch {
  RestartWatch() {
    RestartRequested = 0;
    // The handler counts the request instead of ending the test process, so code after a confirmed
    // restart can still be checked.
    previous = SetTerminateApplicationHandler([this] { ++terminated; });
  }
  ~RestartWatch() {
    SetTerminateApplicationHandler(previous);
    RestartRequested = 0;
  }
  int terminated = 0;
  TTerminateHandler previous;
};

struct DialogFixture {
  DialogFixture() {
    previous = &GetMessageDialogService();
    SetMessageDialogService(&messages);
  }
  // The destructor's body runs before the members go, so the service no longer points at messages
  // when that is destroyed. restart, declared last, is the first member to be undone.
  ~DialogFixture() { SetMessageDialogService(nullptr); }
  RecordingDialogs messages;
  MessageDialogService* previous = nullptr;
  RestartWatch restart;
};

// A missing label gives a text such as "(no Label1)", so the comparison fails with the label's
// name instead of dereferencing null.
QString LabelText(const QWidget& form, const char* name) {
  const auto* label = form.findChild<QLabel*>(name);
  return label != nullptr ? label->text() : QString("(no %1)").arg(name);
}

}  // namespace

TEST(OGLErrorForm, TextsAndOkAloneChangesNothing) {
  SetSwitch(false);
  DialogFixture f;
  // Takes the variable away for the test, so the check for nullopt at the end does not depend on
  // the session that runs it.
  const ScopedVariable software(kSoftwareRenderingVariable, std::nullopt);
  TOGLErrorForm form;
  EXPECT_EQ(form.windowTitle(), "Information");
  EXPECT_EQ(LabelText(form, "Label1"),
            "Your video adapter driver does not support certain features needed by the Tessaline software. To "
            "resolve this there are three options:");
  EXPECT_EQ(LabelText(form, "Label3"), "1) Activate graphic libraries installed with Tessaline software.");
  EXPECT_EQ(LabelText(form, "Label2"),
            "2) Set Control Panel | Display properties | Display | Settings | Advanced | Troubleshooting | "
            "Hardware Acceleration to \"None\".");
  EXPECT_EQ(LabelText(form, "Label4"),
            "3) Update your video driver by visiting your video adapter vendor's web site. (Note, that even "
            "newer adapters are often shipped with the outdated drivers which require updating.)");
  EXPECT_EQ(form.UseSoftwareOGL()->text(), "Activate");
  EXPECT_EQ(form.OkBtn()->text(), "OK");
  EXPECT_GE(form.width(), 472);

  // exec() blocks, so the click is queued first and runs once the dialog's event loop has started.
  QTimer::singleShot(0, &form, [&] { form.OkBtn()->click(); });
  EXPECT_EQ(form.exec(), 1);
  EXPECT_EQ(Switch(), std::optional<bool>(false));
  EXPECT_EQ(RestartRequested, 0);
  EXPECT_EQ(f.restart.terminated, 0);
  EXPECT_EQ(Variable(kSoftwareRenderingVariable), std::nullopt);
  EXPECT_TRUE(f.messages.Messages.empty());
}

TEST(OGLErrorForm, ActivateIsDownExactlyWhileTheSettingIsOn) {
  // A missing setting counts as off: nullopt and false both expect the button up.
  const struct {
    std::optional<bool> setting;
    bool down;
  } cases[] = {{std::nullopt, false}, {false, false}, {true, true}};
  for (const auto& c : cases) {
    SetSwitch(c.setting);
    TOGLErrorForm form;
    form.show();
    // In a failure message -1 stands for the missing setting, 0 for off and 1 for on.
    EXPECT_EQ(form.UseSoftwareOGL()->isChecked(), c.down) << (c.setting ? int(*c.setting) : -1);
    EXPECT_EQ(TOGLErrorForm::IsSoftwareOGLActive(), c.down);
  }
  SetSwitch(std::nullopt);
}

TEST(OGLErrorForm, ActivatingWithoutMesasSoftwareDriverNamesWhereItWasSoughtAndSpringsBack) {
  SetSwitch(false);
  DialogFixture f;
  QTemporaryDir first, second;
  // Two empty folders joined by a colon: the search has to fail in both, and the message has to
  // quote the whole list as it was given.
  const std::string folders = first.path().toStdString() + ":" + second.path().toStdString();
  const ScopedVariable drivers(kDriverFoldersVariable, folders);
  TOGLErrorForm form;
  form.show();
  form.UseSoftwareOGL()->click();
  EXPECT_FALSE(form.UseSoftwareOGL()->isChecked());
  // An ASSERT, because the next lines index the first message.
  ASSERT_EQ(f.messages.Messages.size(), 1u);
  EXPECT_EQ(f.messages.Messages[0].first, mkInformation);
  EXPECT_EQ(f.messages.Messages[0].second, "The necessary graphic libraries are not available in \"" + folders +
                                               "\". Please install Mesa's software OpenGL driver (swrast_dri.so).");
  EXPECT_EQ(Switch(), std::optional<bool>(false));
  EXPECT_EQ(RestartRequested, 0);
}

TEST(OGLErrorForm, ConfirmedActivationRestartsWithSoftwareRenderingInTheEnvironment) {
  SetSwitch(std::nullopt);
  DialogFixture f;
  QTemporaryDir folder;
  // The stream is a temporary, so the file is written and closed before the click. Its content is
  // one word, yet activation is expected to succeed: the file's presence under the right name is
  // enough.
  std::ofstream(folder.filePath(kSoftwareDriverFile).toStdString()) << "driver";
  const ScopedVariable drivers(kDriverFoldersVariable, folder.path().toStdString());
  // Besides clearing the variable at the start, this removes the "1" that the activation leaves in
  // the test process.
  const ScopedVariable software(kSoftwareRenderingVariable, std::nullopt);
  TOGLErrorForm form;
  form.show();
  EXPECT_FALSE(form.UseSoftwareOGL()->isChecked());
  // Must exist before the click, which does not return until the notice is answered.
  NoticeAnswers notices;
  form.UseSoftwareOGL()->click();
  ASSERT_EQ(notices.Seen.size(), 1u);
  EXPECT_EQ(notices.Seen[0].first, "Information");
  EXPECT_EQ(notices.Seen[0].second, "To use the graphic libraries the software should be reloaded.");
  // The notice is a QMessageBox seen by NoticeAnswers; the recorded message service stays empty
  // when activation succeeds.
  EXPECT_TRUE(f.messages.Messages.empty());
  EXPECT_EQ(Switch(), std::optional<bool>(true));
  // The new instance inherits this environment (RestartProgram spawns with it).
  EXPECT_EQ(Variable(kSoftwareRenderingVariable), std::optional<std::string>("1"));
  EXPECT_EQ(RestartRequested, 1);
  EXPECT_EQ(f.restart.terminated, 1);
  EXPECT_FALSE(form.isVisible()) << "the dialog closes on the way out";
  SetSwitch(std::nullopt);
}

TEST(OGLErrorForm, DeactivatingTakesTheStartupsVariableAwayOrSpringsBackWhenTheSettingsCannotBeWritten) {
  SetSwitch(true);
  const ScopedVariable software(kSoftwareRenderingVariable, std::nullopt);
  // The start-up: the setting becomes the variable; a variable of the session stays as it is.
  ApplySoftwareOpenGLSetting();
  EXPECT_EQ(Variable(kSoftwareRenderingVariable), std::optional<std::string>("1"));
  {
    // The fixture lives in this inner block, so the dialog service and the restart flag are put
    // back before the session's case below.
    DialogFixture f;
    TOGLErrorForm form;
    form.show();
    ASSERT_TRUE(form.UseSoftwareOGL()->isChecked());
    // The settings folder cannot be made: below a file.
    QTemporaryDir dir;
    std::ofstream(dir.filePath("file").toStdString()) << "x";
    {
      // A path below a regular file cannot become a folder, so the write fails. The variable
      // covers the click alone: the later Switch() reads the real settings again and finds them
      // still on.
      const ScopedVariable config("TESSALINE_CONFIG_DIR", dir.filePath("file/tessaline").toStdString());
      form.UseSoftwareOGL()->click();
    }
    EXPECT_TRUE(form.UseSoftwareOGL()->isChecked());
    ASSERT_EQ(f.messages.Messages.size(), 1u);
    EXPECT_EQ(f.messages.Messages[0].second,
              "Cannot deactivate graphic libraries because the program's settings cannot be written.");
    EXPECT_EQ(RestartRequested, 0);
    EXPECT_EQ(Switch(), std::optional<bool>(true));

    // Made after the failed attempt, so its one entry belongs to the second click.
    NoticeAnswers notices;
    form.UseSoftwareOGL()->click();
    EXPECT_EQ(notices.Seen.size(), 1u);
    // The one message is still that of the failed attempt; the second click added none.
    EXPECT_EQ(f.messages.Messages.size(), 1u) << "no message on success";
    EXPECT_EQ(Switch(), std::optional<bool>(false));
    EXPECT_EQ(Variable(kSoftwareRenderingVariable), std::nullopt) << "the next instance uses the system's OpenGL";
    EXPECT_EQ(RestartRequested, 1);
  }
  // A session that sets the variable itself keeps it, whatever the setting says.
  const ScopedVariable session(kSoftwareRenderingVariable, std::string("true"));
  SetSwitch(true);
  ApplySoftwareOpenGLSetting();
  // Called with false, as for switching off, and still the session's variable has to stay. Its
  // value "true" differs from the "1" the program writes, so an overwrite would show as well as a
  // removal.
  PrepareSoftwareRenderingForRestart(false);
  EXPECT_EQ(Variable(kSoftwareRenderingVariable), std::optional<std::string>("true"));
  SetSwitch(std::nullopt);
}
