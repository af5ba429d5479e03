// The Decorative group of the job settings' General page: a QGroupBox that shows one check box
// per decorative option the job may choose (the works object's decorativeness manager places
// them), keeps the coupled options together as the customer clicks, and reports each click so
// that the page can mark itself changed. The job reads the boxes back on OK and drops them on
// Cancel.
#pragma once

#include <QGroupBox>

class CJob;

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

signals:
  // The customer clicked a box (after the coupled options followed).
  void Changed();

private:
  void BoxClicked(QObject* box);

  CJob* FJob = nullptr;
};

// Makes the Qt widgets the decorativeness manager places; installed at start-up.
void InstallDecorativeToolkit();
void RemoveDecorativeToolkit();
