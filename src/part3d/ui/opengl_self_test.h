// The OpenGL self-test: a three-step wizard in which the user confirms that the graphics driver
// draws the program's 2D editor (a small built-in design whose shapes the user drags) and its 3D
// preview (the same design, turned by the user). "&Error" opens the OpenGL failure dialog.
#pragma once

#include <QDialog>
#include <QPointer>

#include <vector>

#include <cstdint>

class CEditorPanel;
class C2DEditor;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TRenderViewerForm;

inline constexpr const char* kTestOGLCaption = "Tessaline";
inline constexpr int kTestOGLWidth = 383;
inline constexpr int kTestOGLHeight = 304;
inline constexpr int kTestOGLBottomHeight = 103;
inline constexpr int kTestOGLSteps = 3;
inline constexpr const char* kTestOGLWelcome = "Welcome to Tessaline!";
inline constexpr const char* kTestOGLPurpose =
    "This wizard determines if your video card driver software is working properly.";
inline constexpr const char* kTestOGLNeed = "For this software to work your video driver must be working properly.";
inline constexpr const char* kTestOGLPressNext = "Press Next to start.";
inline constexpr const char* kTestOGLStep2Text =
    "Above you should see circle, square, oval, and diamond shapes. Try to move one of the shapes by dragging "
    "on one of the blue lines with your left mouse button. If you are not able to see the shapes and move one "
    "of them, press Error. Otherwise press Next.";
inline constexpr const char* kTestOGLStep3Text =
    "In a separate window you should now see 3D shapes. Try to rotate the 3D shapes by dragging with your left "
    "mouse button. If you are not able to see and rotate the shapes press Error. Otherwise press Done.";
inline constexpr const char* kTestOGLNextCaption = "&Next >>";
inline constexpr const char* kTestOGLDoneCaption = "Done";
// The built-in design: a circle, a square, an oval and a diamond as mill lines in the Top view.
inline constexpr const char* kTestOGLDesignResource = ":/part3d/OGLTESTDRAWING";
// The colour the shapes are drawn in (0x00BBGGRR): the "blue lines" step 2 asks the user to drag.
inline constexpr std::uint32_t kTestOGLLineColour = 0x00FF0000u;

// The bytes of the built-in design (a design file's drawing section).
std::vector<std::uint8_t> SelfTestDesign();

class TTestOGL : public QDialog {
  Q_OBJECT

public:
  explicit TTestOGL(QWidget* owner = nullptr);
  ~TTestOGL() override;

  void ShowStep();
  int Step() const { return FStep; }

  void NextBtnClick();
  void BackBtnClick();
  void CancelBtnClick();
  void ErrorBtnClick();

  // ---- what tests read
  CEditorPanel* EditorPanel() const { return FEditorPanel; }
  C2DEditor& Editor() const;
  QWidget* WelcomeScreenPanel() const { return FWelcomeScreenPanel; }
  QWidget* BottomPanel() const { return FBottomPanel; }
  QPlainTextEdit* TextMemo() const { return FTextMemo; }
  QLabel* StepLabel() const { return FStepLabel; }
  QPushButton* ErrorBtn() const { return FErrorBtn; }
  QPushButton* BackBtn() const { return FBackBtn; }
  QPushButton* NextBtn() const { return FNextBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  TRenderViewerForm* Preview() const { return FPreview.data(); }

protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

private:
  void FormCreate();
  void LoadDesign();
  void FreePreview();
  void OpenPreview();

  int FStep = 1;
  std::vector<std::uint8_t> FDesign;
  QPointer<TRenderViewerForm> FPreview;

  CEditorPanel* FEditorPanel = nullptr;
  QWidget* FWelcomeScreenPanel = nullptr;
  QWidget* FBottomPanel = nullptr;
  QPlainTextEdit* FTextMemo = nullptr;
  QLabel* FStepLabel = nullptr;
  QPushButton* FErrorBtn = nullptr;
  QPushButton* FBackBtn = nullptr;
  QPushButton* FNextBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
};

// Runs the wizard modally; true when the user pressed "Done" on its last step.
bool RunOpenGLSelfTest(QWidget* owner = nullptr);
