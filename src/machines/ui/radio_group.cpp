/*
 * Shows a list of captions as radio buttons, each identified in the button group by its position
 * in that list. Selection, lookup and layout all rely on these ids running from 0 without gaps.
 */
#include "machines/ui/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), Buttons(new QButtonGroup(this)), Layout(new QGridLayout(this)) {
  for (int i = 0; i < items.size(); ++i) Buttons->addButton(new QRadioButton(items[i], this), i);
  SetColumns(1);
  // idClicked follows user clicks but not setChecked, so SetItemIndex does not emit Clicked.
  connect(Buttons, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

int TRadioGroup::ItemIndex() const { return Buttons->checkedId(); }

// An index without a button, such as -1, clears the choice.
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

void TRadioGroup::SetColumns(int columns) {
  FColumns = std::max(1, columns);
  const int count = ItemsCount();
  // Rounds up and fills column by column: five items in two columns give three rows, and item 3
  // starts the second column.
  const int rows = std::max(1, (count + FColumns - 1) / FColumns);
  for (int i = 0; i < count; ++i) {
    QAbstractButton* button = Buttons->button(i);
    Layout->removeWidget(button);
    Layout->addWidget(button, i % rows, i / rows);
  }
  // The items keep to the top as they did in a single column.
  for (int r = 0, n = Layout->rowCount(); r < n; ++r) Layout->setRowStretch(r, 0);
  Layout->setRowStretch(rows, 1);
}
