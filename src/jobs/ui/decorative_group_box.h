// The Decorative group of the job settings' General page: a QGroupBox that shows one check box
// per decorative option the job may choose (the works object's decorativeness manager places
// them), keeps the coupled options together as the customer clicks, and reports each click so
// that the page can mark itself changed. The job reads the boxes back on OK and drops them on
// Cancel.
#pragma once

#include <QGroupBox>
#include <QPointer>

class CJob;
class QLabel;
class QPushButton;

class TDecorativeGroupBox : public QGroupBox {
  Q_OBJECT
public:
  explicit TDecorativeGroupBox(QWidget* parent = nullptr);
  ~TDecorativeGroupBox() override;

  // The boxes of the job's applicable options, checked as the job chose them (the page calls it
  // when it is shown).
  void ShowJob(CJob& job);
  // OK: the job keeps the checked options; Cancel: nothing changes. The boxes go either way.
  void Apply(bool save);

  // The line of text and its button above the options: the group keeps them inside its frame,
  // below the title (whose height is the style's and the font's), and above the first option.
  void SetExplanation(QLabel* text, QPushButton* button);

signals:
  // The customer clicked a box (after the coupled options followed).
  void Changed();

protected:
  void changeEvent(QEvent* event) override;

private:
  void BoxClicked(QObject* box);
  void PlaceExplanation();

  CJob* FJob = nullptr;
  QPointer<QLabel> FExplanation;
  QPointer<QPushButton> FExplainButton;
};

// Makes the Qt widgets the decorativeness manager places; installed at start-up.
void InstallDecorativeToolkit();
void RemoveDecorativeToolkit();
