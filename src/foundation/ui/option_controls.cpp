/*
 * Adapts the widgets of a form to the option-control interface, so that option code reads and sets
 * them without knowing Qt types. FindControl looks a widget up by object name and hands out one
 * wrapper per widget, which made_ owns. Each accessor casts the widget to the type it needs; when
 * the cast fails, getters give an empty text, false or 0 and setters do nothing.
 */
#include "foundation/ui/option_controls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "foundation/ui/spin_edit.h"

namespace {

class QtOptionControl : public IOptionControl {
public:
  explicit QtOptionControl(QWidget* widget) : widget_(widget) {}
  TKind Kind() const override {
    if (!widget_) return ckOther;
    if (qobject_cast<TCSpinEdit1*>(widget_)) return ckSpinEdit;
    // a plain edit is exactly a line edit, not one of its specialisations
    if (widget_->metaObject() == &QLineEdit::staticMetaObject) return ckEdit;
    if (qobject_cast<QAbstractButton*>(widget_) && static_cast<QAbstractButton*>(widget_.data())->isCheckable())
      return ckCheckBox;
    return ckOther;
  }
  AnsiString GetText() const override {
    // A TCSpinEdit1 is a QLineEdit too, so its text is read here although Kind reports it as
    // ckSpinEdit.
    if (auto* edit = qobject_cast<QLineEdit*>(widget_)) return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) return button->text().toStdString();
    return AnsiString();
  }
  void SetText(const AnsiString& text) override {
    if (auto* edit = qobject_cast<QLineEdit*>(widget_)) edit->setText(QString::fromStdString(text));
  }
  bool GetChecked() const override {
    auto* button = qobject_cast<QAbstractButton*>(widget_);
    return button && button->isChecked();
  }
  void SetChecked(bool checked) override {
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) button->setChecked(checked);
  }
  std::int32_t GetValue() const override {
    auto* spin = qobject_cast<TCSpinEdit1*>(widget_);
    return spin ? spin->GetValue() : 0;
  }
  void SetValue(std::int32_t value) override {
    if (auto* spin = qobject_cast<TCSpinEdit1*>(widget_)) spin->SetValue(value);
  }
  std::int32_t GetMinValue() const override {
    auto* spin = qobject_cast<TCSpinEdit1*>(widget_);
    return spin ? spin->MinValue : 0;
  }
  std::int32_t GetMaxValue() const override {
    auto* spin = qobject_cast<TCSpinEdit1*>(widget_);
    return spin ? spin->MaxValue : 0;
  }
  QWidget* Widget() const { return widget_; }

private:
  // Becomes null when the widget is destroyed; the casts then give null and Kind answers ckOther.
  QPointer<QWidget> widget_;
};

}  // namespace

// The pointer stays valid while made_ grows, because the vector moves the unique_ptrs and not the
// controls. Null means no form or no such widget.
IOptionControl* QtOptionControls::FindControl(const AnsiString& name) {
  if (!form_) return nullptr;
  auto* widget = form_->findChild<QWidget*>(QString::fromStdString(name));
  if (!widget) return nullptr;
  for (auto& made : made_)
    if (static_cast<QtOptionControl*>(made.get())->Widget() == widget) return made.get();
  made_.push_back(std::make_unique<QtOptionControl>(widget));
  return made_.back().get();
}
