// Widgets made with an object name, as the machines' panels lay out their pages: the tests and
// the panels' own code find them by that name.
#pragma once

#include <QGroupBox>
#include <QWidget>

inline QWidget* NamedPanel(const char* name, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  return panel;
}

inline QGroupBox* NamedBox(const char* name, const char* caption, QWidget* parent) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(name);
  return box;
}
