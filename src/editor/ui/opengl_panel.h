// The OpenGL panel: a widget with its own OpenGL context (compatibility profile, chosen from
// the panel's format properties), events in which the owner draws, bitmap and outline fonts
// built from FreeType glyphs, BMP textures, saving and printing the panel's picture, and one
// error path for every failure of the drawing system.
#pragma once

#include <QOpenGLWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"

class QPrinter;

enum TPFDPixelTypes : std::uint8_t { f_PFD_TYPE_RGBA, f_PFD_TYPE_COLORINDEX };

// The requested format's flags (a set).
enum TPFDFlag : std::uint16_t {
  f_PFD_DRAW_TO_WINDOW = 1 << 0,
  f_PFD_DRAW_TO_BITMAP = 1 << 1,
  f_PFD_SUPPORT_GDI = 1 << 2,
  f_PFD_SUPPORT_OPENGL = 1 << 3,
  f_PFD_GENERIC_ACCELERATED = 1 << 4,
  f_PFD_GENERIC_FORMAT = 1 << 5,
  f_PFD_NEED_PALETTE = 1 << 6,
  f_PFD_NEED_SYSTEM_PALETTE = 1 << 7,
  f_PFD_DOUBLEBUFFER = 1 << 8,
  f_PFD_STEREO = 1 << 9,
  f_PFD_SWAP_LAYER_BUFFERS = 1 << 10,
};
using TPFDFlags = std::uint16_t;

enum TOpenGLSwapBuffers : std::uint8_t { Auto, Manual };
enum TOpenGLPrintScale : std::uint8_t { pglNone, pglPrintToFit, pglProportional };
enum TFont3DFormat : std::uint8_t { f_WGL_FONT_LINES, f_WGL_FONT_POLYGONS };

// A font face by name and character height in pixels (a negative height as the system gives it).
struct TPanelFont {
  AnsiString Name = "Arial";
  int Height = -9;
};

struct OpenGLFont2D {
  int FirstGlyph = 0;
  int GlyphCount = 0;
  unsigned ListBase = 0;
};

// Glyph metrics in em units (the em is 1.0), as outline fonts report them.
struct TGlyphMetricsFloat {
  float BlackBoxX = 0, BlackBoxY = 0;
  float OriginX = 0, OriginY = 0;
  float CellIncX = 0, CellIncY = 0;
};

struct OpenGLFont3D {
  int FirstGlyph = 0;
  int GlyphCount = 0;
  unsigned ListBase = 0;
  float Extrusion = 0.0f;
  std::vector<TGlyphMetricsFloat> Metrics;
};

struct BMPTexture {
  int Unused = 0;
  int Components = 3;
  int Width = 0, Height = 0;
  unsigned Format = 0;  // RGB or RGBA
  unsigned Type = 0;    // unsigned byte
  // Row by row from the bottom row of the picture up.
  std::vector<std::uint8_t> Pixels;
};

class COpenGLPanel : public QOpenGLWidget {
  Q_OBJECT

public:
  using TNotify = std::function<void(COpenGLPanel* sender)>;

  explicit COpenGLPanel(QWidget* parent = nullptr);
  ~COpenGLPanel() override;

  // ---- the requested format (taken when the context is next made)
  TPFDPixelTypes GetPixelType() const { return FPixelType; }
  void SetPFDPixelType(TPFDPixelTypes type) { FPixelType = type; }
  TPFDFlags GetPFDFlags() const { return FPFDFlags; }
  // Exactly one of GDI drawing and double buffering is always set: a set with both drops the
  // one set before, a set with neither adds the one that was not set before.
  void SetPFDFlags(TPFDFlags flags);
  std::uint8_t cColorBits = 24;
  std::uint8_t cDepthBits = 32;
  TOpenGLSwapBuffers GLSwapBuffers = Auto;
  int PixelsPerInch = 96;
  TOpenGLPrintScale PrintScale = pglProportional;
  bool Font3D_Enabled = false;
  TPanelFont Font3D_Type;
  int Font3D_FirstGylph = 32, Font3D_NumGylph = 96;
  float Font3D_MaxDeviation = 0.0f;
  float Font3D_Extrustion = 0.1f;
  TFont3DFormat Font3D_Format = f_WGL_FONT_POLYGONS;
  bool Font2D_Enabled = false;
  TPanelFont Font2D_Type;
  int Font2D_FirstGylph = 32, Font2D_NumGylph = 96;
  bool NeedOpenGLHardwareAcceleration = false;
  // Failures throw the message instead of ending the program.
  bool DontShowErrorMessageThrowException = false;

  // ---- events
  TNotify OnOpenGLSetupContext;
  TNotify OnPreInit;
  TNotify OnOpenGLEvSize;
  TNotify OnOpenGLRenderScene;

  // ---- context
  bool ContextCreated() const { return FContextCreated; }
  // Makes the panel's context current; false when it cannot be (only the first two failures
  // are reported).
  bool SetCurrentContext();
  bool isActiveGLContext() const;
  bool PanelShareLists(COpenGLPanel* other) const;
  // Whether the name is one of the context's extension words (an exact match).
  bool QueryOpenGLExtention(const AnsiString& name);
  int GetDisplayBPP() const;
  // The display's colour depth cannot be switched by one program: false.
  bool SetDisplayBPP(int bits);
  int GetFailedMakeCurrentCount() const { return FFailedMakeCurrent; }

  // ---- fonts (glyph display lists of the panel's context)
  std::unique_ptr<OpenGLFont2D> Create2DFont(const TPanelFont& font, int first, int count);
  std::unique_ptr<OpenGLFont3D> Create3DFont(const TPanelFont& font, int first, int format, float extrusion,
                                             float deviation, int count);
  void Create2DFont();
  void Create3DFont();
  void Draw2DText(const OpenGLFont2D* font, const AnsiString& text);
  void Draw3DText(const OpenGLFont3D* font, const AnsiString& text);
  void Draw2DText(const AnsiString& text) { Draw2DText(FFont2D.get(), text); }
  void Draw3DText(const AnsiString& text) { Draw3DText(FFont3D.get(), text); }
  static void Get3DTextSize(const OpenGLFont3D* font, const AnsiString& text, double size[3]);
  void Get3DTextSize(const AnsiString& text, double size[3]) { Get3DTextSize(FFont3D.get(), text, size); }
  OpenGLFont2D* GetFont2D() const { return FFont2D.get(); }
  OpenGLFont3D* GetFont3D() const { return FFont3D.get(); }
  void DeleteFont(std::unique_ptr<OpenGLFont2D>& font);
  void DeleteFont(std::unique_ptr<OpenGLFont3D>& font);

  // ---- pictures
  static std::unique_ptr<BMPTexture> LoadBMPTexture(const AnsiString& fileName, bool alpha);
  // The panel's picture as a BMP file.
  bool SaveOpenGLPanelToFile(const AnsiString& fileName);
  // The panel's picture as one print job; null prints on the default printer.
  void PrintOpenGLPanel(QPrinter* printer = nullptr);
  // Where PrintOpenGLPanel puts a picture of that many pixels on a page of the printer's
  // resolution and printable size (pixels), 0.18 inch in from the left and top.
  static QRect PrintRectangle(TOpenGLPrintScale scale, QSize picture, int printerDpi, int& pixelsPerInch,
                              QSize printable);

  // Every failure of the drawing system: with DontShowErrorMessageThrowException thrown as an
  // exception; otherwise logged, and once the paint in progress is over the failure dialog is
  // shown, the design may be saved and the program ends with exit code 1.
  void HandleOpenGLError(const AnsiString& message);

protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void resizeEvent(QResizeEvent* event) override;
  // The context is about to go (the window is recreated or destroyed): its objects go with it.
  virtual void ContextLost();
  // The format the properties ask for.
  void ApplyRequestedFormat();

  bool FContextCreated = false;
  int FFailedMakeCurrent = 0;
  int FViewport[4] = {0, 0, 0, 0};

private:
  TPFDPixelTypes FPixelType = f_PFD_TYPE_RGBA;
  TPFDFlags FPFDFlags = f_PFD_DRAW_TO_WINDOW | f_PFD_SUPPORT_OPENGL | f_PFD_DOUBLEBUFFER;
  std::unique_ptr<OpenGLFont2D> FFont2D;
  std::unique_ptr<OpenGLFont3D> FFont3D;
  bool FFailureScheduled = false;
  QMetaObject::Connection FContextWatch;
};
