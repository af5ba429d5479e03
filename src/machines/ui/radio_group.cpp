#include "machines/ui/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), Buttons(new QButtonGroup(this)), Layout(new QVBoxLayout(this)) {
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    Buttons->addButton(button, i);
    Layout->addWidget(button);
  }
  Layout->addStretch(1);
  connect(Buttons, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

int TRadioGroup::ItemIndex() const { return Buttons->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = Buttons->button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group keeps its checked button; the choice is cleared with exclusivity off.
  Buttons->setExclusive(false);
  for (QAbstractButton* button : Buttons->buttons()) button->setChecked(false);
  Buttons->setExclusive(true);
}

int TRadioGroup::ItemsCount() const { return static_cast<int>(Buttons->buttons().size()); }

QRadioButton* TRadioGroup::Button(int index) const { return qobject_cast<QRadioButton*>(Buttons->button(index)); }
