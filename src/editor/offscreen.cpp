// A picture of the view painted into an off-screen target of its own size, with the editor's
// view, selection, zoom history and messages as they were before.
#include <algorithm>
#include <cfloat>

#include "editor/editor_control.h"

void C2DEditor::PaintOffscreen(int width, int height, double x1, double y1, double x2, double y2) {
  struct TSavedView {
    double Zoom, DeltaX, DeltaY;
    THistoryEntry History[kZoomHistorySize + 1];
    int HistoryCount;
    bool MessagePending;
    AnsiString Message;
    bool SelectionMarks;
  };
  auto saved = std::make_unique<TSavedView>();
  saved->Zoom = FZoom;
  saved->DeltaX = FDeltaX;
  saved->DeltaY = FDeltaY;
  std::copy(std::begin(FZoomHistory), std::end(FZoomHistory), std::begin(saved->History));
  saved->HistoryCount = FZoomHistoryCount;
  saved->MessagePending = FZoomLimitMessagePending;
  saved->Message = FZoomLimitMessage;
  saved->SelectionMarks = FDrawState.SelectionMarks;

  struct TRestore {
    C2DEditor& editor;
    TSavedView& saved;
    ~TRestore() {
      editor.FOffscreen = false;
      editor.FZoom = saved.Zoom;
      editor.FDeltaX = saved.DeltaX;
      editor.FDeltaY = saved.DeltaY;
      std::copy(std::begin(saved.History), std::end(saved.History), std::begin(editor.FZoomHistory));
      editor.FZoomHistoryCount = saved.HistoryCount;
      editor.FZoomLimitMessagePending = saved.MessagePending;
      editor.FZoomLimitMessage = saved.Message;
      editor.FDrawState.SelectionMarks = saved.SelectionMarks;
      editor.InitOrthos();
      editor.Resize();
    }
  } restore{*this, *saved};

  FOffscreen = true;
  FOffscreenWidth = width;
  FOffscreenHeight = height;
  // The selection stays as it is; the picture shows no marks of it.
  FDrawState.SelectionMarks = false;
  InitOrthos();
  Resize();
  if (x1 == DBL_MAX) ZoomToFitScreen();
  else ShowZoomRegion(x1, y1, x2, y2);
  Paint();
}
