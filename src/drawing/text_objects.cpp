/*
 * Places strings in a drawing, maps them between the text's own frame and the view, and stores and
 * measures them. The common base keeps the string, its split lines, height, angle and mirroring;
 * the two kinds add a font and supply the width, from which the base derives the centre and the
 * local bounds. View bounds go through one shared corner mapping, which applies mirroring, scale
 * and angle, so callers hand it plain unmirrored sizes. For TrueType texts a few marks decide when
 * the glyph display list is built again: the text is asked before drawing and told once the list
 * exists.
 */
#include "drawing/text_objects.h"

#include <algorithm>
#include <cmath>

#include "drawing/drawing_text.h"
#include "drawing/outline_font.h"
#include "drawing/stroke_font.h"
#include "geometry/polygon.h"

namespace {

AnsiString Cut(const AnsiString& text) { return text.size() > kMaxTextLength ? text.substr(0, kMaxTextLength) : text; }

}  // namespace

// ---------------------------------------------------------------- CAbstractText

CAbstractText::CAbstractText(CDrawingViewCallbacks* parent, std::int32_t ident) : CGraphic(parent, ident) {
  // A text keeps its angle when a transform is folded in.
  ResetRotationOnApply = false;
}

// LoadFromStream reads the same fields in the same order, so a change here needs the same change
// there. The split lines are not written, as they follow from the text.
void CAbstractText::SaveToStream(TStream* stream) {
  CGraphic::SaveToStream(stream);
  stream->WriteValue<double>(Angle);
  stream->WriteValue<double>(Height);
  WriteShortStringToStream(Text, *stream);
  stream->WriteValue<std::uint8_t>(MirroredHorizontally ? 1 : 0);
  stream->WriteValue<std::uint8_t>(MirroredVertically ? 1 : 0);
}

int CAbstractText::LoadFromStream(TStream* stream) {
  const int result = CGraphic::LoadFromStream(stream);
  Angle = ReadDrawingValue(*stream);
  Height = ReadDrawingValue(*stream);
  Text = ReadShortStringFromStream(*stream);
  MirroredHorizontally = stream->ReadValue<std::uint8_t>() != 0;
  MirroredVertically = stream->ReadValue<std::uint8_t>() != 0;
  // Set again after the base class has loaded, so that a loaded text also keeps its angle when a
  // transform is folded in.
  ResetRotationOnApply = false;
  SplitTextLines();
  return result;
}

// A missing polygon or a negative polygon area counts as 0.
double CAbstractText::GetArea() {
  CPolygon* polygon = GetPolygon();
  return polygon != nullptr ? std::max(0.0, polygon->Area) : 0.0;
}

void CAbstractText::SetText(const AnsiString& text) {
  Text = Cut(text);
  SplitTextLines();
}

void CAbstractText::SplitTextLines() {
  Lines.clear();
  if (Text.empty()) return;
  std::size_t start = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r') {
      Lines.push_back(Text.substr(start, i - start));
      // CR LF counts as one break. "A", CR, LF, "B", CR gives the lines "A", "B" and an empty one;
      // the last start then equals the size, which substr accepts.
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      start = i + 1;
    } else if (Text[i] == '\n') {
      Lines.push_back(Text.substr(start, i - start));
      start = i + 1;
    }
  }
  Lines.push_back(Text.substr(start));
}

bool CAbstractText::IsValid() { return !Text.empty() && Text != " "; }

void CAbstractText::LocalToWorld(double& x, double& y, double lx, double ly) {
  CGraphic::LocalToWorld(x, y, MirroredHorizontally ? -lx : lx, MirroredVertically ? -ly : ly);
}

// Mirrors and scales first, then turns about the origin in polar form and moves to the position.
// With no mirroring, scale 1 and a quarter turn, (3, 4) has r = 5 and lands at the position plus
// (-4, 3).
void CAbstractText::TransformPoint(double& x, double& y, double lx, double ly) {
  const double u = (MirroredHorizontally ? -lx : lx) * ScaleX;
  const double v = (MirroredVertically ? -ly : ly) * ScaleY;
  const double r = std::hypot(u, v);
  const double a = std::atan2(v, u);
  x = PositionX + r * std::cos(Angle + a);
  y = PositionY + r * std::sin(Angle + a);
}

void CAbstractText::WorldToLocal(double& x, double& y, double wx, double wy) {
  CGraphic::WorldToLocal(x, y, wx, wy);
  // Mirroring is undone last here because LocalToWorld applies it first.
  if (MirroredHorizontally) x = -x;
  if (MirroredVertically) y = -y;
}

void CAbstractText::InverseTransformPoint(double& x, double& y, double wx, double wy) {
  // The inverse of TransformPoint: back from the position, turn back, unscale, unmirror.
  const double dx = wx - PositionX, dy = wy - PositionY;
  const double c = std::cos(-Angle), s = std::sin(-Angle);
  double u = dx * c - dy * s;
  double v = dx * s + dy * c;
  // A zero scale has no inverse; the turned offset is then kept undivided instead of becoming
  // infinite or NaN.
  if (ScaleX != 0.0) u /= ScaleX;
  if (ScaleY != 0.0) v /= ScaleY;
  x = MirroredHorizontally ? -u : u;
  y = MirroredVertically ? -v : v;
}

void CAbstractText::ApplyTransform() {
  // A text keeps its proportions: a non-uniform scale uses the x factor.
  if (ScaleX != 1.0) Height *= ScaleX;
  else if (ScaleY != 1.0) Height *= ScaleY;
  // With a positive height before, only a negative factor leads here. The sign moves into the
  // mirror flag: height 5 with ScaleX = -2 gives -10, then a flipped horizontal mirror, a negated
  // angle and height 10. When both factors are negative the angle is negated twice and stays as it
  // was.
  if (Height < 0.0) {
    if (ScaleX < 0.0) {
      MirroredHorizontally = !MirroredHorizontally;
      Angle = -Angle;
    }
    if (ScaleY < 0.0) {
      MirroredVertically = !MirroredVertically;
      Angle = -Angle;
    }
    Height = std::fabs(Height);
  }
  CGraphic::ApplyTransform();
}

void CAbstractText::UpdateCentre() {
  // The offsets are set before the base class works out the centre.
  CentreOffsetX = GetTextWidth() / 2.0;
  CentreOffsetY = Height / 2.0;
  CGraphic::UpdateCentre();
}

void CAbstractText::GetLocalBounds(double& minX, double& minY, double& maxX, double& maxY) {
  const double w = MirroredHorizontally ? -GetTextWidth() : GetTextWidth();
  const double h = MirroredVertically ? -Height : Height;
  // A mirrored text extends to the negative side of its origin: width 20 mirrored horizontally
  // spans -20 to 0. Comparing with 0 keeps the minimum below the maximum in both cases.
  minX = std::min(0.0, w);
  minY = std::min(0.0, h);
  maxX = std::max(0.0, w);
  maxY = std::max(0.0, h);
}

bool CAbstractText::GetKeyPoint(int index, double& x, double& y) {
  if (index != 0) return false;
  x = PositionX;
  y = PositionY;
  return true;
}

// All four corners are mapped, since in a turned box any of them can be the outermost. At the
// origin, unscaled and unmirrored, a 10 by 5 box turned by a quarter spans x from -5 to 0 and y
// from 0 to 10.
void CAbstractText::MapLocalBox(double w, double bottom, double top, double& minX, double& minY, double& maxX,
                                double& maxY) {
  const double corners[4][2] = {{0.0, bottom}, {w, bottom}, {w, top}, {0.0, top}};
  for (int i = 0; i < 4; ++i) {
    double x = 0.0, y = 0.0;
    TransformPoint(x, y, corners[i][0], corners[i][1]);
    // The first corner overwrites the outputs, so their former contents do not matter.
    if (i == 0) {
      minX = maxX = x;
      minY = maxY = y;
    } else {
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
}

// ---------------------------------------------------------------- CText

CText::CText(CDrawingViewCallbacks* parent, const StrokeFontRec* font, std::int32_t ident)
    : CAbstractText(parent, ident), Font(font != nullptr ? font : &RomanStrokeFont) {
  // Stroke texts are comment lines unless the user gives them a machine.
  if (GetMachineWorks() != nullptr) SetLineMachineTool(mttComment);
}

void CText::SetFont(const StrokeFontRec* font) { Font = font != nullptr ? font : &RomanStrokeFont; }

void CText::SaveToStream(TStream* stream) {
  CAbstractText::SaveToStream(stream);
  // The font is stored by its table name, because a pointer means nothing in another run.
  WriteShortStringToStream(Cut(GetStrokeFontName(Font)), *stream);
}

int CText::LoadFromStream(TStream* stream) {
  const int result = CAbstractText::LoadFromStream(stream);
  // A name that names no stroke font keeps the text drawable in the Roman font.
  SetFont(FindStrokeFont(ReadShortStringFromStream(*stream)));
  return result;
}

AnsiString CText::GetPropertyText(int index, const AnsiString& arg) {
  switch (index) {
    case 7: return std::to_string(Ident);
    case 10: return FormatItemPoint(PositionX, PositionY, arg);
    case 11: return Text;
    case 12: return std::to_string(Text.size());
    case 13: return GetStrokeFontName(Font);
    case 14: return FormatItemLength(Height);
    default: return AnsiString();
  }
}

double CText::GetTextWidth() { return GetStrokeStringWidth(Font, Height, Text); }

void CText::GetBounds(double& minX, double& minY, double& maxX, double& maxY) {
  const double w = GetTextWidth();
  float top = 0.0f, bottom = 0.0f;
  GetStrokeStringExtent(Font, Height, Text, top, bottom);
  // A top of 0 means that no drawn glyph rises above the baseline, as in a text of blanks; the
  // nominal height then keeps the box from collapsing.
  const double t = top == 0.0f ? Height : top;
  MapLocalBox(w, bottom, t, minX, minY, maxX, maxY);
}

// ---------------------------------------------------------------- COutLineTTFText

COutLineTTFText::COutLineTTFText(CDrawingViewCallbacks* parent, const AnsiString& fontName, std::int32_t ident)
    : CAbstractText(parent, ident) {
  DrawAttributes.LineStyle = 1;
  DrawAttributes.Colour = 0;
  COutLineTTFCache* cache = GetOutlineTTFCache();
  Height = cache != nullptr ? cache->GetDefaultTextHeight() : 5.08;
  ResetDisplayState();
  SetFontName(Cut(FontFileExists(fontName) ? fontName : GetDefaultTTFontName()));
}

// Only forgets the list number; nothing is freed here. DBL_MAX stands for "no list size yet" and
// makes PrepareDisplayList ask for a build.
void COutLineTTFText::ResetDisplayState() {
  DisplayList = 0;
  ListPixelSize = DBL_MAX;
  RebuildMark = true;
  ContentChanged = false;
}

void COutLineTTFText::SetFontName(const AnsiString& name) {
  const AnsiString cut = Cut(name);
  COutLineTTFCache* cache = GetOutlineTTFCache();
  if (cache != nullptr && cache->GetFont(cut) == nullptr) return;  // the text keeps its former font
  FontName = cut;
}

void COutLineTTFText::SaveToStream(TStream* stream) {
  CAbstractText::SaveToStream(stream);
  WriteShortStringToStream(FontName, *stream);
}

int COutLineTTFText::LoadFromStream(TStream* stream) {
  const int result = CAbstractText::LoadFromStream(stream);
  const AnsiString name = ReadShortStringFromStream(*stream);
  // The name is only looked up among the installed fonts; a missing font is replaced.
  FontName = FontFileExists(name) ? name : Cut(GetDefaultTTFontName());
  // The object may already own a list built from its former content.
  RebuildMark = true;
  return result;
}

AnsiString COutLineTTFText::GetPropertyText(int index, const AnsiString& arg) {
  switch (index) {
    case 7: return std::to_string(Ident);
    case 10: return FormatItemPoint(PositionX, PositionY, arg);
    case 11: return Text;
    case 12: return std::to_string(Text.size());
    case 13: return FontName;
    case 14: return FormatItemLength(Height);
    case 17: return FormatItemAngle(Angle);
    default: return CAbstractText::GetPropertyText(index, arg);
  }
}

bool COutLineTTFText::IsClosed(double& x, double& y) {
  x = PositionX;
  y = PositionY;
  return true;
}

// The font is looked up by name at each call, so the text holds no pointer into the cache.
COutLineTTFClass* COutLineTTFText::GetTTFont() {
  COutLineTTFCache* cache = GetOutlineTTFCache();
  return cache != nullptr ? cache->GetFont(FontName) : nullptr;
}

double COutLineTTFText::GetLineWidth(const AnsiString& line) {
  if (line.empty()) return 0.0;
  if (GetOutlineTTFCache() == nullptr) return 50.0;
  COutLineTTFClass* font = GetTTFont();
  // Advances count 300 units to the text height: 600 units at height 5 give a width of 10. Without
  // a cache a non-empty line has the fixed width 50; with a cache but no font it has 0.
  return font != nullptr ? font->GetStringAdvance(line) * Height / 300.0 : 0.0;
}

double COutLineTTFText::GetCharAdvance(char c) {
  if (GetOutlineTTFCache() == nullptr) return 50.0;
  COutLineTTFClass* font = GetTTFont();
  return font != nullptr ? font->GetStringAdvance(AnsiString(1, c)) * Height / 300.0 : 0.0;
}

double COutLineTTFText::GetTextWidth() {
  double width = 0.0;
  for (const AnsiString& line : Lines) width = std::max(width, GetLineWidth(line));
  return width;
}

void COutLineTTFText::GetCharExtent(char c, double& top, double& bottom) {
  top = 10.0;
  bottom = 0.0;
  if (GetOutlineTTFCache() != nullptr) {
    // This preset stands when the font cannot be had: 300 units scale to exactly the text height.
    top = 300.0;
    if (COutLineTTFClass* font = GetTTFont()) font->GetGlyphExtent(c, top, bottom);
  }
  top *= Height / 300.0;
  bottom *= Height / 300.0;
}

void COutLineTTFText::GetBounds(double& minX, double& minY, double& maxX, double& maxY) {
  const double w = GetTextWidth();
  double top = Height, bottom = 0.0;
  if (Lines.size() == 1 && !Text.empty()) {
    // The first character replaces the preset top, so a text of low glyphs gets a box lower than
    // its height. A single line holds no break characters, so the whole text can be measured.
    GetCharExtent(Text[0], top, bottom);
    for (std::size_t i = 1; i < Text.size(); ++i) {
      double t = 0.0, b = 0.0;
      GetCharExtent(Text[i], t, b);
      top = std::max(top, t);
      bottom = std::min(bottom, b);
    }
  } else if (Lines.size() >= 2) {
    top = static_cast<double>(Lines.size()) * Height;
  }
  MapLocalBox(w, bottom, top, minX, minY, maxX, maxY);
}

void COutLineTTFText::ApplyTransform() {
  // The factors are tested before the base call works on them; differences up to 1e-10 count as
  // rounding.
  if (std::fabs(Angle) > 1e-10 || std::fabs(ScaleX - 1.0) > 1e-10 || std::fabs(ScaleY - 1.0) > 1e-10) RebuildMark = true;
  CAbstractText::ApplyTransform();
}

bool COutLineTTFText::PrepareDisplayList(double pixelSize, bool selectMode) {
  // Picking leaves the marks alone, so a pending rebuild waits for the next real draw.
  if (selectMode && DisplayList != 0) return false;
  // The larger size over the smaller, so zooming in and out count alike: a list built at 0.1
  // serves 0.25 (ratio 2.5) but not 0.35 (3.5). An unset or non-positive size gives DBL_MAX and
  // forces a build.
  const double ratio = ListPixelSize == DBL_MAX || pixelSize <= 0.0
                           ? DBL_MAX
                           : std::max(pixelSize, ListPixelSize) / std::min(pixelSize, ListPixelSize);
  if (ContentChanged || DisplayList == 0 || ratio > 3.0) {
    RebuildMark = true;
    ListPixelSize = pixelSize;
  }
  // Returns the mark, not just the test above, because LoadFromStream and ApplyTransform set it
  // too.
  return RebuildMark;
}

// Until this is called the rebuild mark stays set, and each further draw asks for the list again.
void COutLineTTFText::DisplayListBuilt(std::uint32_t list) {
  DisplayList = list;
  RebuildMark = false;
  ContentChanged = false;
}
