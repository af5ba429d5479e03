// An expert on a validation worker, in the running program's own dialogs: its question and its
// error appear on the main thread in the program's message dialog while the worker waits, with
// the hint in the text and the expert's own correction button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <functional>

#include "experts/abstract_expert.h"
#include "foundation/adv_thread.h"
#include "foundation/ui/error_form.h"
#include "foundation/ui/support/qt_application.h"

namespace {

const bool kFoundationUi = UseFoundationUi();

class Worker : public TAdvThread {
public:
  explicit Worker(std::function<void()> body) : TAdvThread(true), Body(std::move(body)) { Start(); }
  ~Worker() override {
    Terminate();
    WaitFor();
  }
  std::function<void()> Body;

protected:
  void Execute() override { Body(); }
};

// Acts on the first modal dialog of the type once it is up, as the user would.
template <class TDialog>
void WhenShown(std::function<void(TDialog*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(dialog);
  });
  timer->start();
}

// An expert without a job: its checks are called directly, as editor tools call them.
class ToolExpert : public CZOVAbstractExpert {
public:
  ToolExpert() {
    FDoNotRecordErrors = true;
    SetShowHints(true);
  }
};

}  // namespace

TEST(ExpertNoticeUi, AnErrorFromAWorkerOffersTheExpertsCorrection) {
  ToolExpert expert;
  std::atomic<int> answer{-1};
  QString title, text, autoCaption, autoHint;
  bool manualShown = false, onMain = false;
  WhenShown<TErrorForm>([&](TErrorForm* form) {
    onMain = IsMainThread();
    title = form->windowTitle();
    text = form->SummaryMemo->toPlainText();
    autoCaption = form->AutoCorrectBtn->text();
    autoHint = form->AutoCorrectBtn->toolTip();
    manualShown = form->ManualCorrectBtn->isVisible();
    EXPECT_EQ(answer.load(), -1) << "the worker waits for the user";
    QTest::mouseClick(form->AutoCorrectBtn, Qt::LeftButton);
  });
  Worker worker([&] {
    expert.ReportError("The outline is open _UsingLineInfoDlg_.");
    expert.SetAutoCorrection("Close Line", "Joins the two open ends", nullptr);
    expert.SetManualCorrection(36, false, "");
    answer = expert.ShowError();
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return worker.Finished(); }, 10000));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(title, "Expert Notice");
  EXPECT_EQ(text, "The outline is open using Line | Machine.");
  EXPECT_EQ(autoCaption, "Close Line");
  EXPECT_EQ(autoHint, "Joins the two open ends");
  EXPECT_TRUE(manualShown);
  EXPECT_EQ(answer.load(), eaAutoCorrection);
  EXPECT_TRUE(expert.GetExpertError()->FShown);
}

TEST(ExpertNoticeUi, AQuestionFromAWorkerIsAnsweredWithYesOrNo) {
  ToolExpert expert;
  std::atomic<int> answer{0};
  QString question;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    question = box->text();
    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
  });
  Worker worker([&] { answer = expert.AskUser("The line is too short. Remove automatically?"); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return worker.Finished(); }, 10000));
  EXPECT_EQ(question, "The line is too short. Remove automatically?");
  EXPECT_EQ(answer.load(), kAnswerNo);
}
