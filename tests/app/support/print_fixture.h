// A printed view for the printout's tests: a machine view of lines drawn by hand and a canvas
// that records what the printout draws on it.
#pragma once

#include <string>
#include <vector>

#include "app/print_option.h"
#include "common/recording_dialogs.h"
#include "regions/support/machine_view.h"

// What the printout drew, call by call; texts are kept whole.
class RecordingCanvas : public IPrintCanvas {
public:
  struct Call {
    std::string Kind;  // "Ellipse", "Arc", "Polyline", "Bezier", "Line", "Rect", "Text"
    std::vector<int> V;
    std::string Text;
  };
  RecordingCanvas(int dpi, int width, int height) : Dpi(dpi), W(width), H(height) {}
  int DpiX() const override { return Dpi; }
  int DpiY() const override { return Dpi; }
  int Width() const override { return W; }
  int Height() const override { return H; }
  void SetPen(TPenStyle, int width) override { PenWidth = width; }
  void SetBrush(bool) override {}
  void Ellipse(int x1, int y1, int x2, int y2) override { Calls.push_back({"Ellipse", {x1, y1, x2, y2}, {}}); }
  void Arc(int x1, int y1, int x2, int y2, TDevicePoint a, TDevicePoint b) override {
    Calls.push_back({"Arc", {x1, y1, x2, y2, a.X, a.Y, b.X, b.Y}, {}});
  }
  void Polyline(const std::vector<TDevicePoint>& points) override {
    Call call{"Polyline", {}, {}};
    for (const TDevicePoint& p : points) call.V.insert(call.V.end(), {p.X, p.Y});
    Calls.push_back(call);
  }
  void PolyBezier(const TDevicePoint p[4]) override {
    Calls.push_back({"Bezier", {p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y, p[3].X, p[3].Y}, {}});
  }
  void MoveTo(int x, int y) override { At = {x, y}; }
  void LineTo(int x, int y) override {
    Calls.push_back({"Line", {At.X, At.Y, x, y}, {}});
    At = {x, y};
  }
  void Rectangle(int x1, int y1, int x2, int y2) override { Calls.push_back({"Rect", {x1, y1, x2, y2}, {}}); }
  int TextWidth(const AnsiString& text) override { return static_cast<int>(text.size()) * 10; }
  int TextHeight(const AnsiString&) override { return 20; }
  void TextOut(int x, int y, const AnsiString& text) override { Calls.push_back({"Text", {x, y}, text}); }

  int Count(const std::string& kind) const {
    int n = 0;
    for (const Call& c : Calls) n += c.Kind == kind;
    return n;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Call& c : Calls)
      if (c.Kind == "Text") texts.push_back(c.Text);
    return texts;
  }

  int Dpi, W, H;
  int PenWidth = -1;
  TDevicePoint At;
  std::vector<Call> Calls;
};

// A print run on a recording canvas: the view printed as the preview prints it (one pass).
struct PrintRun {
  PrintRun() {
    Options.Init(false, nullptr, "part.zov");
    Options.Portrait = true;
    Options.SetPrintedView(&Lines.view, 10.0);
    previous = &GetMessageDialogService();
    SetMessageDialogService(&Dialogs);
  }
  ~PrintRun() { SetMessageDialogService(nullptr); }
  RecordingCanvas& Run(int dpi = 300, int width = 2480, int height = 3508) {
    Canvas = std::make_unique<RecordingCanvas>(dpi, width, height);
    Options.SetCanvas(Canvas.get());
    Options.Print(false);
    return *Canvas;
  }

  MachineView Lines;
  CPrintOption Options;
  RecordingDialogs Dialogs;
  std::unique_ptr<RecordingCanvas> Canvas;
  MessageDialogService* previous = nullptr;
};
