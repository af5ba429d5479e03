#include "jobs/ui/decorative_group_box.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include <map>

#include "jobs/decorativeness_manager.h"
#include "jobs/job.h"
#include "jobs/vellworks.h"

namespace {

QWidget* Widget(TControlRef control) { return static_cast<QWidget*>(control); }

// The widgets are children of the group; their sizes are the style's own. A page that goes
// with its boxes still shown takes them along: the toolkit then neither reads nor frees them.
class TQtDecorativeToolkit : public IDecorativeToolkit {
public:
  TControlRef CreateLabel(TControlRef parent, const AnsiString& text, int left, int top) override {
    auto* label = new QLabel(QString::fromStdString(text), Widget(parent));
    label->move(left, top);
    label->resize(label->sizeHint());
    label->show();
    return Keep(label);
  }
  TControlRef CreateCheckBox(TControlRef parent, const AnsiString& caption, bool checked, int left, int top,
                             int width) override {
    auto* box = new QCheckBox(QString::fromStdString(caption), Widget(parent));
    box->setChecked(checked);
    box->setGeometry(left, top, std::max(width, box->sizeHint().width()), box->sizeHint().height());
    box->show();
    return Keep(box);
  }
  int GetHeight(TControlRef control) override { return Widget(control)->height(); }
  int GetWidth(TControlRef control) override { return Widget(control)->width(); }
  void SetHeight(TControlRef control, int height) override {
    QWidget* widget = Widget(control);
    widget->setMinimumHeight(height);
    widget->resize(widget->width(), height);
  }
  bool IsChecked(TControlRef box) override {
    QWidget* alive = Alive(box);
    return alive != nullptr && static_cast<QCheckBox*>(alive)->isChecked();
  }
  void SetChecked(TControlRef box, bool checked) override {
    if (QWidget* alive = Alive(box)) static_cast<QCheckBox*>(alive)->setChecked(checked);
  }
  bool Exists(TControlRef control) override { return Alive(control) != nullptr; }
  void FreeControl(TControlRef control) override {
    auto made = FMade.find(control);
    if (made == FMade.end()) return;
    delete made->second.data();
    FMade.erase(made);
  }

private:
  TControlRef Keep(QWidget* widget) {
    FMade[widget] = widget;
    return widget;
  }
  QWidget* Alive(TControlRef control) {
    auto made = FMade.find(control);
    return made != FMade.end() ? made->second.data() : nullptr;
  }

  std::map<TControlRef, QPointer<QWidget>> FMade;
};

TQtDecorativeToolkit qtToolkit;

}  // namespace

TDecorativeGroupBox::TDecorativeGroupBox(QWidget* parent) : QGroupBox("Decorative", parent) {
  setObjectName("DecorativeGroupBox");
}

// Boxes still shown go with the group as its children; the toolkit then knows them gone and the
// job keeps its choice. The job is not asked here: it may have gone before the page.
TDecorativeGroupBox::~TDecorativeGroupBox() = default;

void TDecorativeGroupBox::ShowJob(CJob& job) {
  if (FJob != nullptr) FJob->ApplyDecorativeItemsControl(false);
  FJob = &job;
  job.FillDecorativeItemsControl(this);
  for (QCheckBox* box : findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly)) {
    box->disconnect(this);
    connect(box, &QCheckBox::clicked, this, [this, box] { BoxClicked(box); });
  }
}

void TDecorativeGroupBox::BoxClicked(QObject* box) {
  if (FJob == nullptr) return;
  if (IDecorativeItems* items = FJob->GetShop().GetDecorativeItems()) items->CheckBoxClicked(box);
  emit Changed();
}

void TDecorativeGroupBox::Apply(bool save) {
  if (FJob == nullptr) return;
  CJob* job = FJob;
  FJob = nullptr;
  job->ApplyDecorativeItemsControl(save);
}

void TDecorativeGroupBox::SetExplanation(QLabel* text, QPushButton* button) {
  FExplanation = text;
  FExplainButton = button;
  PlaceExplanation();
}

void TDecorativeGroupBox::changeEvent(QEvent* event) {
  QGroupBox::changeEvent(event);
  // The title's room follows the style and the font.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) PlaceExplanation();
}

void TDecorativeGroupBox::PlaceExplanation() {
  // The frame's line runs under the title; the room for the line of text starts below it (the
  // contents' top) and ends where the options start.
  const int top = contentsRect().top();
  const int room = std::max(1, kDecorativeFirstTop - 1 - top);
  int right = kDecorativeLeft;
  if (FExplanation != nullptr) {
    const QSize size = FExplanation->sizeHint();
    const int height = std::min(size.height(), room);
    FExplanation->setGeometry(kDecorativeLeft, top + (room - height) / 2, size.width(), height);
    right = FExplanation->geometry().right() + 1;
  }
  if (FExplainButton != nullptr) {
    // The button is no taller than the room: the options keep their places.
    const QSize size = FExplainButton->sizeHint();
    const int height = std::min(size.height(), room);
    FExplainButton->setGeometry(right + 12, top + (room - height) / 2, size.width(), height);
  }
}

void InstallDecorativeToolkit() { SetDecorativeToolkit(&qtToolkit); }

void RemoveDecorativeToolkit() {
  if (GetDecorativeToolkit() == &qtToolkit) SetDecorativeToolkit(nullptr);
}
