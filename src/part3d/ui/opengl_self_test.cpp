/*
 * Walks the user through three screens that share one dialog, with FStep as the state that selects
 * the screen. The button handlers change FStep and call ShowStep(), which sets the controls for
 * that step; moving past the third step ends the dialog with result 1. One design, read from the
 * program's resources, goes into the editor when the dialog is built and again before step 3 opens
 * its 3D window. That window writes into the editor's design when it closes, so the ways out go
 * through FreePreview() while the editor still exists.
 */
#include "part3d/ui/opengl_self_test.h"

#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include <cfloat>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "foundation/streams.h"
#include "part3d/preview_model.h"
#include "part3d/ui/opengl_error_form.h"
#include "part3d/ui/render_viewer_form.h"

// Q_INIT_RESOURCE must be used outside a namespace, hence this global function. The call registers
// the resources even when they are linked from a static library, where the linker could otherwise
// drop them.
static void InitPart3dUiResources() { Q_INIT_RESOURCE(part3d_ui); }

// Returns an empty vector when the resource cannot be opened; LoadDesign() then reads from an
// empty stream.
std::vector<std::uint8_t> SelfTestDesign() {
  InitPart3dUiResources();
  QFile file(kTestOGLDesignResource);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

namespace {

QLabel* Label(const char* text, const char* name, QWidget* parent, const QRect& where) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(where);
  return label;
}

QPushButton* Button(const char* text, const char* name, QWidget* parent, const QRect& where) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  // A push button in a QDialog is auto-default unless told otherwise and would answer Enter while
  // focused. With this off, Enter belongs to Next, which FormCreate() makes the default.
  button->setAutoDefault(false);
  button->setGeometry(where);
  return button;
}

}  // namespace

TTestOGL::TTestOGL(QWidget* owner) : QDialog(owner), FDesign(SelfTestDesign()) {
  setObjectName("TestOGL");
  setWindowTitle(kTestOGLCaption);
  setFixedSize(kTestOGLWidth, kTestOGLHeight);
  // 304 - 103 = 201: the editor and the welcome panel share the same 383 x 201 area above the
  // bottom panel.
  const int upper = kTestOGLHeight - kTestOGLBottomHeight;

  FEditorPanel = new CEditorPanel(this);
  FEditorPanel->setObjectName("EditorPanel");
  FEditorPanel->setGeometry(0, 0, kTestOGLWidth, upper);
  FEditorPanel->SetPFDFlags(f_PFD_DRAW_TO_WINDOW | f_PFD_SUPPORT_OPENGL | f_PFD_GENERIC_FORMAT | f_PFD_NEED_PALETTE |
                            f_PFD_DOUBLEBUFFER);
  // A failure of the wizard's editor is the wizard's to report, not the end of the program.
  FEditorPanel->DontShowErrorMessageThrowException = true;
  Editor().SetGridStep(10.0);

  FWelcomeScreenPanel = new QWidget(this);
  FWelcomeScreenPanel->setObjectName("WelcomeScreenPanel");
  FWelcomeScreenPanel->setGeometry(0, 0, kTestOGLWidth, upper);
  // The panel lies over the editor in the same rectangle; without a filled background the editor
  // would show through it.
  FWelcomeScreenPanel->setAutoFillBackground(true);
  auto* image = new QLabel(FWelcomeScreenPanel);
  image->setObjectName("Image1");
  image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  image->setGeometry(16, 16, 32, 32);
  QLabel* welcome = Label(kTestOGLWelcome, "Label2", FWelcomeScreenPanel, QRect(64, 16, 300, 24));
  QFont bold = welcome->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  welcome->setFont(bold);
  Label(kTestOGLPurpose, "Label3", FWelcomeScreenPanel, QRect(64, 50, 305, 40));
  Label(kTestOGLNeed, "Label1", FWelcomeScreenPanel, QRect(64, 96, 305, 40));
  Label(kTestOGLPressNext, "Label4", FWelcomeScreenPanel, QRect(64, 150, 305, 20));

  FBottomPanel = new QWidget(this);
  FBottomPanel->setObjectName("BottomPanel");
  FBottomPanel->setGeometry(0, upper, kTestOGLWidth, kTestOGLBottomHeight);
  auto* memoPanel = new QWidget(FBottomPanel);
  memoPanel->setObjectName("TextMemoPanel");
  memoPanel->setGeometry(0, 0, kTestOGLWidth, 66);
  FTextMemo = new QPlainTextEdit(memoPanel);
  FTextMemo->setObjectName("TextMemo");
  FTextMemo->setReadOnly(true);
  FTextMemo->setFrameShape(QFrame::NoFrame);
  FTextMemo->setFocusPolicy(Qt::NoFocus);
  QPalette face = FTextMemo->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Window));
  FTextMemo->setPalette(face);
  FTextMemo->setGeometry(6, 4, kTestOGLWidth - 12, 60);
  FStepLabel = Label("Step 1 of 3", "StepLabel", FBottomPanel, QRect(8, 74, 76, 20));
  FStepLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FErrorBtn = Button("&Error", "ErrorBtn", FBottomPanel, QRect(84, 70, 70, 25));
  FBackBtn = Button("<< &Back", "BackBtn", FBottomPanel, QRect(158, 70, 70, 25));
  FNextBtn = Button(kTestOGLNextCaption, "NextBtn", FBottomPanel, QRect(232, 70, 70, 25));
  FCancelBtn = Button("Cancel", "CancelBtn", FBottomPanel, QRect(306, 70, 70, 25));
  connect(FErrorBtn, &QPushButton::clicked, this, [this] { ErrorBtnClick(); });
  connect(FBackBtn, &QPushButton::clicked, this, [this] { BackBtnClick(); });
  connect(FNextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  // Comes last because it uses the editor, the buttons and the memo made above.
  FormCreate();
}

// Child widgets are deleted after this body. The preview has to go first, as its closing still
// uses the editor and the design's saved zoom and rotation.
TTestOGL::~TTestOGL() { FreePreview(); }

C2DEditor& TTestOGL::Editor() const { return FEditorPanel->Editor(); }

void TTestOGL::LoadDesign() {
  TMemoryStream stream(FDesign);
  stream.SetPosition(0);
  Editor().LoadFromStream(&stream);
  // Step 2 asks the user to drag "one of the blue lines": the shapes are blue, whatever colour
  // their lines were stored in (the wizard runs before the machines' colours exist).
  if (CCollectionDrawingContainer* design = Editor().GetDesign())
    for (int v = 0; v < design->GetCount(); ++v)
      if (CDrawingContainer* view = design->GetContainer(v))
        for (int i = 0; i < view->GraphObjList->GetCount(); ++i)
          (*view->GraphObjList)[i]->GetDrawAttributes()->Colour = kTestOGLLineColour;
  Editor().ZoomToFitScreen();
}

void TTestOGL::FormCreate() {
  LoadDesign();
  FEditorPanel->setEnabled(false);
  FNextBtn->setFocus();
  FNextBtn->setDefault(true);
  FTextMemo->hide();
  FStepLabel->hide();
  ShowStep();
}

// Next and Back both end here, so a step also undoes its neighbours: step 2 hides the welcome
// panel of step 1, and closes the preview and brings back Cancel and the Next caption after step
// 3.
void TTestOGL::ShowStep() {
  FStepLabel->setText(QString("Step %1 of %2").arg(FStep).arg(kTestOGLSteps));
  FStepLabel->show();
  if (FStep == 2) FTextMemo->setPlainText(kTestOGLStep2Text);
  if (FStep == 3) FTextMemo->setPlainText(kTestOGLStep3Text);
  switch (FStep) {
    case 1:
      FErrorBtn->hide();
      FBackBtn->setEnabled(false);
      FTextMemo->hide();
      FWelcomeScreenPanel->show();
      FWelcomeScreenPanel->raise();
      break;
    case 2:
      FErrorBtn->show();
      FBackBtn->setEnabled(true);
      FTextMemo->show();
      FWelcomeScreenPanel->hide();
      FEditorPanel->setEnabled(true);
      FNextBtn->setText(kTestOGLNextCaption);
      FreePreview();
      FCancelBtn->show();
      break;
    case 3:
      // What the user dragged is undone: the preview shows the design as built in.
      LoadDesign();
      // The preview is built from this same design, so dragging is barred while it is open.
      FEditorPanel->setEnabled(false);
      OpenPreview();
      FNextBtn->setText(kTestOGLDoneCaption);
      FCancelBtn->hide();
      break;
    default:
      // Reached as step 4, when the button reading "Done" is pressed on step 3.
      // RunOpenGLSelfTest() takes the result 1 as success.
      FreePreview();
      done(1);
      break;
  }
}

void TTestOGL::OpenPreview() {
  FreePreview();
  CCollectionDrawingContainer* design = Editor().GetDesign();
  if (design == nullptr) design = Editor().GetOwnDesign();
  // The null shop tells the viewer to set no minimum size, which could keep it from fitting the
  // small area below.
  auto* preview = new TRenderViewerForm(this, DBL_MAX, &design->PreviewScale, design->PreviewRotation, nullptr,
                                        &Editor(), design);
  preview->BuilderKind = kPreviewMachinedModel;
  FPreview = preview;
  // With the wizard at 383 x 304 the preview becomes 373 x 191, set in by 5 pixels, so the
  // instructions and buttons below stay uncovered.
  const QRect wizard = geometry();
  preview->show();
  preview->setGeometry(wizard.left() + 5, wizard.top() + 5, wizard.width() - 10,
                       wizard.height() - kTestOGLBottomHeight - 10);
}

void TTestOGL::FreePreview() {
  if (FPreview == nullptr) return;
  // FPreview is cleared before close(), so a nested call returns at once. The plain pointer stays
  // usable after close(), because a window with WA_DeleteOnClose is deleted later, from the event
  // loop.
  TRenderViewerForm* preview = FPreview.data();
  FPreview = nullptr;
  preview->close();
  // A preview that refused to close (a rebuild under way) goes with the wizard anyway.
  if (preview->isVisible()) delete preview;
}

void TTestOGL::NextBtnClick() {
  ++FStep;
  ShowStep();
}

void TTestOGL::BackBtnClick() {
  if (FStep <= 1) return;
  --FStep;
  ShowStep();
}

void TTestOGL::CancelBtnClick() { reject(); }

void TTestOGL::ErrorBtnClick() {
  // The preview is a stay-on-top window; it is closed first so that it does not cover the error
  // dialog.
  FreePreview();
  ShowOGLErrorForm();
  reject();
}

void TTestOGL::closeEvent(QCloseEvent* event) {
  FreePreview();
  QDialog::closeEvent(event);
}

// reject() ends in this override too, so Cancel and Error also release the preview here.
void TTestOGL::done(int result) {
  FreePreview();
  QDialog::done(result);
}

bool RunOpenGLSelfTest(QWidget* owner) {
  TTestOGL wizard(owner);
  return wizard.exec() == 1;
}
