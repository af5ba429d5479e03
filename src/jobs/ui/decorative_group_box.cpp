#include "jobs/ui/decorative_group_box.h"

#include <QCheckBox>

#include <algorithm>
#include <QLabel>

#include "jobs/decorativeness_manager.h"
#include "jobs/job.h"
#include "jobs/vellworks.h"

namespace {

QWidget* Widget(TControlRef control) { return static_cast<QWidget*>(control); }

// The widgets are children of the group; their sizes are the style's own.
class TQtDecorativeToolkit : public IDecorativeToolkit {
public:
  TControlRef CreateLabel(TControlRef parent, const AnsiString& text, int left, int top) override {
    auto* label = new QLabel(QString::fromStdString(text), Widget(parent));
    label->move(left, top);
    label->resize(label->sizeHint());
    label->show();
    return label;
  }
  TControlRef CreateCheckBox(TControlRef parent, const AnsiString& caption, bool checked, int left, int top,
                             int width) override {
    auto* box = new QCheckBox(QString::fromStdString(caption), Widget(parent));
    box->setChecked(checked);
    box->setGeometry(left, top, std::max(width, box->sizeHint().width()), box->sizeHint().height());
    box->show();
    return box;
  }
  int GetHeight(TControlRef control) override { return Widget(control)->height(); }
  int GetWidth(TControlRef control) override { return Widget(control)->width(); }
  void SetHeight(TControlRef control, int height) override {
    QWidget* widget = Widget(control);
    widget->setMinimumHeight(height);
    widget->resize(widget->width(), height);
  }
  bool IsChecked(TControlRef box) override { return static_cast<QCheckBox*>(box)->isChecked(); }
  void SetChecked(TControlRef box, bool checked) override { static_cast<QCheckBox*>(box)->setChecked(checked); }
  void FreeControl(TControlRef control) override { delete Widget(control); }
};

TQtDecorativeToolkit qtToolkit;

}  // namespace

TDecorativeGroupBox::TDecorativeGroupBox(QWidget* parent) : QGroupBox("Decorative", parent) {
  setObjectName("DecorativeGroupBox");
}

TDecorativeGroupBox::~TDecorativeGroupBox() {
  // Boxes still shown go with the group: the job keeps its choice.
  if (FJob != nullptr) FJob->ApplyDecorativeItemsControl(false);
}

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

void InstallDecorativeToolkit() { SetDecorativeToolkit(&qtToolkit); }

void RemoveDecorativeToolkit() {
  if (GetDecorativeToolkit() == &qtToolkit) SetDecorativeToolkit(nullptr);
}
