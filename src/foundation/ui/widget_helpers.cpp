/*
 * Switches whole trees of child widgets on or off and sizes a line edit to a text; both functions
 * ignore a null widget.
 */
#include "foundation/ui/widget_helpers.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

void SetControlsEnabled(QWidget* control, bool enabled) {
  if (!control) return;
  const auto children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    child->setEnabled(enabled);
    SetControlsEnabled(child, enabled);
  }
}

void FitEditWidthToText(QLineEdit* edit, const QString& text) {
  if (!edit) return;
  const int textWidth = QFontMetrics(edit->font()).horizontalAdvance(text);
  const QMargins content = edit->contentsMargins();
  const QMargins margins = edit->textMargins();
  int frame = 0;
  if (edit->hasFrame()) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
  }
  // The frame counts once for each side: text 80, text margins 2 and 2, no contents margins and
  // frame 1 give 80 + 4 + 2 = 86.
  const int width = textWidth + content.left() + content.right() + margins.left() + margins.right() + 2 * frame;
  edit->resize(width, edit->height());
}
