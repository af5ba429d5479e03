/*
 * Carries the behaviour the pages of the settings dialog share: tracking edits, writing them to
 * the job, and lending a page's content panel to the dialog. Change handlers on the standard
 * controls feed SetPageModified, and ApplyJS later uses its flags to decide whether and how the
 * design is marked before SaveJS runs. The Loading flag in the shared context silences that
 * tracking while a page fills its controls.
 */
#include "ordering/ui/job_settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include "foundation/exceptions.h"
#include "jobs/job.h"
#include "jobs/vellworks.h"
#include "machines/ui/radio_group.h"

void SetTag(QWidget* control, int tag) { control->setProperty(kTagProperty, tag); }

int GetTag(const QObject* control) {
  const QVariant tag = control->property(kTagProperty);
  return tag.isValid() ? tag.toInt() : 0;
}

void TCustomCommonJS::CChildren::AddChild(TCustomCommonJS* page) {
  if (FCount >= kCapacity) throw Exception("TCustomCommonJS::CChildren::AddChild - too many childs");
  FItems[static_cast<std::size_t>(FCount++)] = page;
}

TCustomCommonJS::TCustomCommonJS(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : QWidget(owner), FDialog(dialog), FContext(context) {
  // The page form itself is never shown: its content panel is.
  setVisible(false);
}

TCustomCommonJS::~TCustomCommonJS() = default;

CJob& TCustomCommonJS::Job() const { return *FContext->Job; }

void TCustomCommonJS::SetContentPanel(QWidget* panel) {
  FContentPanel = panel;
  AttachChangeHandlers(panel);
}

namespace {

// Compares meta objects instead of casting, so a subclass with its own Q_OBJECT does not match;
// one without Q_OBJECT shares its base's meta object and does.
template <class T>
bool IsExactly(const QObject* object) {
  return object->metaObject() == &T::staticMetaObject;
}

// The plain containers a page lays its controls on.
bool IsPanel(const QObject* object) { return IsExactly<QWidget>(object) || IsExactly<QFrame>(object); }

}  // namespace

void TCustomCommonJS::AttachChangeHandlers(QWidget* control, TChangeHandler handler) {
  if (control == nullptr) return;
  if (!handler) handler = [this](QObject* sender) { ControlChanged(sender); };
  const QObjectList children = control->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    QObject* child = *it;
    if (!child->isWidgetType()) continue;
    auto* widget = static_cast<QWidget*>(child);
    if (IsPanel(widget) || IsExactly<QGroupBox>(widget)) {
      AttachChangeHandlers(widget);
      continue;
    }
    if (widget->property(kOwnChangeHandlerProperty).toBool()) continue;
    bool attached = true;
    if (IsExactly<QLineEdit>(widget)) {
      // The page is the context object of these connections, so Qt drops them when the page is
      // destroyed.
      connect(static_cast<QLineEdit*>(widget), &QLineEdit::textChanged, this, [handler, widget] { handler(widget); });
    } else if (IsExactly<QPlainTextEdit>(widget)) {
      connect(static_cast<QPlainTextEdit*>(widget), &QPlainTextEdit::textChanged, this,
              [handler, widget] { handler(widget); });
    } else if (IsExactly<QTextEdit>(widget)) {
      connect(static_cast<QTextEdit*>(widget), &QTextEdit::textChanged, this, [handler, widget] { handler(widget); });
    } else if (IsExactly<QComboBox>(widget)) {
      connect(static_cast<QComboBox*>(widget), &QComboBox::currentTextChanged, this,
              [handler, widget] { handler(widget); });
    } else if (IsExactly<QCheckBox>(widget)) {
      connect(static_cast<QCheckBox*>(widget), &QCheckBox::toggled, this, [handler, widget] { handler(widget); });
    } else if (IsExactly<TRadioGroup>(widget)) {
      connect(static_cast<TRadioGroup*>(widget), &TRadioGroup::Clicked, this, [handler, widget] { handler(widget); });
    } else {
      attached = false;
    }
    // A handler once attached stays the control's own: a later walk leaves it alone.
    if (attached) widget->setProperty(kOwnChangeHandlerProperty, true);
  }
}

void TCustomCommonJS::ControlChanged(QObject* sender) {
  if (Loading()) return;
  // Only a plain line edit tagged 1 counts as free text; the same tag on a combo box or memo still
  // counts as affecting price.
  const bool freeText = sender != nullptr && IsExactly<QLineEdit>(sender) && GetTag(sender) == 1;
  SetPageModified(true, !freeText);
}

void TCustomCommonJS::SetPageModified(bool modified, bool affectsPrice) {
  if (Loading()) return;
  if (modified) {
    // A free-text edit after a price-relevant one must not lose the re-pricing.
    FAffectsPrice = (FModified && FAffectsPrice) || affectsPrice;
    FEverModified = true;
  } else {
    FAffectsPrice = affectsPrice;
  }
  // Assigned last because the price expression above needs the old state. ApplyJS leaves the price
  // flag true, yet a free-text edit after it gives (false && true) || false, so the old flag does
  // not leak into the new change.
  FModified = modified;
}

void TCustomCommonJS::ApplyJS() {
  if (!FModified) return;
  CVellworks& works = Job().GetShop();
  if (FAffectsPrice)
    works.SetModified(true);
  else
    works.MarkModified();
  SaveJS();
  // Cleared only after SaveJS returns: if it throws, the page stays modified and the next ApplyJS
  // tries again.
  SetPageModified(false, true);
}

void TCustomCommonJS::HideJS() {
  if (FContentPanel == nullptr) return;
  FContentPanel->setVisible(false);
  if (QWidget* parent = FContentPanel->parentWidget(); parent != nullptr && parent->layout() != nullptr)
    parent->layout()->removeWidget(FContentPanel);
  // Taking the panel back makes this page its owner again; left in the borrowed parent, it would
  // be deleted together with that parent.
  FContentPanel->setParent(this);
}

void TCustomCommonJS::ShowJS(QWidget* parent) {
  if (!FLoaded) {
    FContext->Loading = true;
    FLoaded = true;
    try {
      LoadJS();
    } catch (...) {
      // The context is shared, so a flag left set after a failed load would make the other pages
      // ignore edits too.
      FContext->Loading = false;
      throw;
    }
    FContext->Loading = false;
  } else {
    RefreshJS();
  }
  if (FContentPanel == nullptr) return;
  FContentPanel->setParent(parent);
  if (parent->layout() == nullptr) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  parent->layout()->addWidget(FContentPanel);
  FContentPanel->setVisible(true);
}
