// Texts: a string of up to 255 characters placed at a position, a height and an angle,
// optionally mirrored. Stroke texts are drawn with a stroke font and become machine lines;
// TrueType texts are drawn from the outlines of an installed font through the glyph cache.
//
// The local frame: the origin is the left end of the first line's baseline, x along the
// baseline, y up through the glyphs.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "drawing/graphic.h"

struct StrokeFontRec;
class COutLineTTFClass;

inline constexpr std::size_t kMaxTextLength = 255;

class CAbstractText : public CGraphic {
public:
  CAbstractText(CDrawingViewCallbacks* parent, std::int32_t ident);

  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;
  double GetArea() override;
  bool IsGeometryChanged() override { return true; }
  void LocalToWorld(double& x, double& y, double lx, double ly) override;
  void TransformPoint(double& x, double& y, double lx, double ly) override;
  void WorldToLocal(double& x, double& y, double wx, double wy) override;
  void InverseTransformPoint(double& x, double& y, double wx, double wy) override;
  void ApplyTransform() override;
  void UpdateCentre() override;
  void GetLocalBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  int GetKeyPointCount() override { return 1; }
  int GetKeyPointSlots() override { return 1; }
  bool GetKeyPoint(int index, double& x, double& y) override;
  void SetKeyPoint(int, int, double, double) override {}
  // False for the empty text and for a text of one blank.
  bool IsValid() override;
  TNumericBar GetNumericBar(TNumericBarAnswer& answer) override {
    return AnswerNumericBar(answer, TNumericBar::Text);
  }

  // The width of the kind's font: the stroke width, or the widest TrueType line.
  virtual double GetTextWidth() = 0;
  // The common frame of both kinds: position, angle and mirroring, dashes, colour and the
  // handle at the origin; DrawGlyphs draws the string inside it.
  void Draw(CItemPainter& painter, unsigned renderMode) override;

  // Copies at most 255 characters and rebuilds the lines.
  void SetText(const AnsiString& text);
  const AnsiString& GetText() const { return Text; }
  // The text split at its line breaks (CR LF, CR or LF); an empty text has no lines, a text
  // that ends with a break has an empty last line.
  void SplitTextLines();
  const std::vector<AnsiString>& GetLines() const { return Lines; }

  double Height = 5.0;
  bool MirroredHorizontally = false;
  bool MirroredVertically = false;

protected:
  // The string at the text's origin; in the turned and mirrored frame unless GlyphsInOwnFrame.
  virtual void DrawGlyphs(CItemPainter& painter, unsigned renderMode) = 0;
  // The glyphs turn and mirror inside a frame of their own (the handle then stays upright).
  virtual bool GlyphsInOwnFrame() const { return false; }
  // The view box of the local corners (0, bottom), (w, bottom), (w, top), (0, top).
  void MapLocalBox(double w, double bottom, double top, double& minX, double& minY, double& maxX, double& maxY);

  AnsiString Text;
  std::vector<AnsiString> Lines;
};

class CText : public CAbstractText {
public:
  // A null font means the Roman stroke font.
  CText(CDrawingViewCallbacks* parent, const StrokeFontRec* font, std::int32_t ident);
  const char* ClassName() const override { return "CText"; }

  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;
  AnsiString GetPropertyText(int index, const AnsiString& arg) override;
  AnsiString GetTypeName() override { return "Stroke Text"; }
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  double GetTextWidth() override;

  const StrokeFontRec* GetFont() const { return Font; }
  // A null font means the Roman stroke font.
  void SetFont(const StrokeFontRec* font);

protected:
  void DrawGlyphs(CItemPainter& painter, unsigned renderMode) override;

private:
  const StrokeFontRec* Font;
};

class COutLineTTFText : public CAbstractText {
public:
  // Takes the font name when an installed font has it, else the default TrueType font.
  COutLineTTFText(CDrawingViewCallbacks* parent, const AnsiString& fontName, std::int32_t ident);
  // The display list goes with the text, freed in its view's editor context.
  ~COutLineTTFText() override;
  const char* ClassName() const override { return "COutLineTTFText"; }

  void SaveToStream(TStream* stream) override;
  int LoadFromStream(TStream* stream) override;
  AnsiString GetPropertyText(int index, const AnsiString& arg) override;
  bool IsClosed(double& x, double& y) override;
  void ReleaseGLResources(CItemPainter* painter) override;
  AnsiString GetTypeName() override { return "True Type Text"; }
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
  void ApplyTransform() override;
  double GetTextWidth() override;

  // With a glyph cache, takes the name only when the cache can open that font.
  void SetFontName(const AnsiString& name);
  const AnsiString& GetFontName() const { return FontName; }
  // The font of the text from the glyph cache; null without a cache or font.
  COutLineTTFClass* GetTTFont();
  double GetLineWidth(const AnsiString& line);
  double GetCharAdvance(char c);
  void GetCharExtent(char c, double& top, double& bottom);

  // No display list, list size unset, rebuild at the next draw.
  void ResetDisplayState();
  // Step one of drawing: whether the glyph list must be built again at this pixel size (the
  // content changed, no list yet, or the zoom moved by more than a factor 3); picking reuses
  // any existing list.
  bool PrepareDisplayList(double pixelSize, bool selectMode);
  // The editor built the list: both marks are cleared.
  void DisplayListBuilt(std::uint32_t list);

  std::uint32_t DisplayList = 0;
  double ListPixelSize = DBL_MAX;
  bool RebuildMark = true;
  bool ContentChanged = false;

protected:
  // The glyphs at the scale of the height (height / 300 per glyph unit), from the text's own
  // display list, rebuilt when the content or the zoom (by more than a factor 3) changed.
  void DrawGlyphs(CItemPainter& painter, unsigned renderMode) override;
  bool GlyphsInOwnFrame() const override { return true; }

private:
  AnsiString FontName;
};
