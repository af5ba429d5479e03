// The dialog for a graphics driver that cannot draw the program's OpenGL views: three ways out,
// the first offered at once by the "Activate" toggle, which switches the program to Mesa's
// software rendering (part3d/software_opengl.h) or back, and restarts it once the user confirms
// the reload notice. Opened by the OpenGL panels' failure path (the program then ends with exit
// code 1) and by the self-test wizard's "&Error".
#pragma once

#include <QDialog>

#include "foundation/types.h"

class QLabel;
class QPushButton;
class QToolButton;

inline constexpr const char* kOGLErrorCaption = "Information";
inline constexpr const char* kOGLErrorIntro =
    "Your video adapter driver does not support certain features needed by the Tessaline software. To "
    "resolve this there are three options:";
inline constexpr const char* kOGLErrorOption1 = "1) Activate graphic libraries installed with Tessaline software.";
inline constexpr const char* kOGLErrorOption2 =
    "2) Set Control Panel | Display properties | Display | Settings | Advanced | Troubleshooting | Hardware "
    "Acceleration to \"None\".";
inline constexpr const char* kOGLErrorOption3 =
    "3) Update your video driver by visiting your video adapter vendor's web site. (Note, that even newer "
    "adapters are often shipped with the outdated drivers which require updating.)";
// The software driver was sought in these folders (%s) and not found.
inline constexpr const char* kLibrariesMissingText =
    "The necessary graphic libraries are not available in \"%s\". Please install Mesa's software OpenGL "
    "driver (swrast_dri.so).";
inline constexpr const char* kCannotActivateText =
    "Cannot activate graphic libraries because the program's settings cannot be written.";
inline constexpr const char* kCannotDeactivateText =
    "Cannot deactivate graphic libraries because the program's settings cannot be written.";
inline constexpr const char* kReloadNoticeText = "To use the graphic libraries the software should be reloaded.";

// The reload notice: caption "Information", one button "OK"; 0 when "OK" was pressed, -1 when the
// box was closed otherwise.
int ShowReloadNotice();

class TOGLErrorForm : public QDialog {
  Q_OBJECT

public:
  explicit TOGLErrorForm(QWidget* owner = nullptr);

  // Whether the program is switched to the software rendering (its setting).
  static bool IsSoftwareOGLActive();
  // Switches on: the software driver must be there and the setting written; then the reload
  // notice, and on "OK" the restart. False (and Failure says why) when it could not switch.
  bool ActivateSoftwareOGL();
  // Switches off: the setting written false; then the reload notice, and on "OK" the restart.
  bool DeactivateSoftwareOGL();
  // Why the last switch failed.
  const AnsiString& Failure() const { return FFailure; }

  QToolButton* UseSoftwareOGL() const { return FUseSoftwareOGL; }
  QPushButton* OkBtn() const { return FOkBtn; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormActivate();
  void UseSoftwareOGLClick();
  // After a confirmed notice: the next instance's environment, and the program ends.
  void Reload(bool software);

  QToolButton* FUseSoftwareOGL = nullptr;
  QPushButton* FOkBtn = nullptr;
  AnsiString FFailure;
};

// Shows the dialog modally over the active window.
void ShowOGLErrorForm();
