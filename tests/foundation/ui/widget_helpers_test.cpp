/*
 * Runs two widget helpers on real Qt widgets and reads the results back through Qt's own getters.
 * One helper switches the controls below a form on or off, the other sets a line edit's width from
 * a text.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "foundation/ui/widget_helpers.h"

namespace {

TEST(WidgetHelpers, SetControlsEnabledReachesNestedControlsButNotTheParent) {
  QWidget form;
  auto* button = new QPushButton(&form);
  auto* box = new QGroupBox(&form);
  auto* inner = new QCheckBox(box);
  // The edit sits in a plain QWidget inside the group box, so a helper that stopped at the form's
  // direct children would miss it.
  auto* deeper = new QLineEdit(new QWidget(box));

  SetControlsEnabled(&form, false);
  EXPECT_TRUE(form.isEnabled());
  for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(box), static_cast<QWidget*>(inner),
                     static_cast<QWidget*>(deeper)})
    EXPECT_FALSE(w->isEnabled());

  // The flag is set on every control itself: disabling and re-enabling the form leaves them off.
  form.setEnabled(false);
  // Qt re-enables children together with their parent unless they were disabled explicitly, so a
  // control that had merely inherited the state would come back on here.
  form.setEnabled(true);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(inner->isEnabled());
  EXPECT_FALSE(deeper->isEnabled());

  SetControlsEnabled(&form, true);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(inner->isEnabled());
  EXPECT_TRUE(deeper->isEnabled());
  SetControlsEnabled(nullptr, true);  // no control: nothing to do
}

TEST(WidgetHelpers, FitEditWidthToTextSizesTheClientArea) {
  QLineEdit edit;
  edit.resize(10, 30);
  const QFontMetrics metrics(edit.font());
  const QString shortText = "12";
  const QString longText = "1234567890 mm";

  FitEditWidthToText(&edit, shortText);
  const int shortWidth = edit.width();
  EXPECT_EQ(edit.height(), 30);
  EXPECT_GE(shortWidth, metrics.horizontalAdvance(shortText));

  FitEditWidthToText(&edit, longText);
  // Frame and margins add the same amount to both widths, so the subtraction cancels them and the
  // check does not depend on the style.
  EXPECT_EQ(edit.width() - shortWidth, metrics.horizontalAdvance(longText) - metrics.horizontalAdvance(shortText));

  edit.setFrame(false);
  edit.setTextMargins(0, 0, 0, 0);
  edit.setContentsMargins(0, 0, 0, 0);
  FitEditWidthToText(&edit, longText);
  EXPECT_EQ(edit.width(), metrics.horizontalAdvance(longText));
}

}  // namespace
