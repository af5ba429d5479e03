// A framed group of radio buttons, one per item text, of which at most one is chosen; the
// panels' choices of a kind ("Solid" or "Dashed").
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QGridLayout;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
public:
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

  // The chosen item; -1 when none is. Setting it selects without the click signal; an index
  // outside the items clears the choice.
  int ItemIndex() const;
  void SetItemIndex(int index);
  int ItemsCount() const;
  QRadioButton* Button(int index) const;
  // Lays the items out in that many columns, filled top to bottom, one column after the other
  // (one column unless set).
  void SetColumns(int columns);
  int Columns() const { return FColumns; }

signals:
  // The user chose an item (by mouse or keyboard).
  void Clicked(int index);

private:
  QButtonGroup* Buttons;
  QGridLayout* Layout;
  int FColumns = 1;
};
