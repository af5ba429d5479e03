// A main window of 400 x 300 with an editor panel as its central widget, shown (the test waits
// for it to be exposed).
#pragma once

#include <QMainWindow>

#include "editor/ui/editor_panel.h"

class EditorWindow : public QMainWindow {
public:
  EditorWindow() {
    resize(400, 300);
    Panel = new CEditorPanel(this);
    setCentralWidget(Panel);
    show();
  }
  CEditorPanel* Panel;
};
