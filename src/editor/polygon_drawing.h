// Polygons drawn through a painter in their own plane coordinates (the caller sets up the
// transformation): the outline as a line loop, the area as triangles, the outline as a thick
// stroke with mitred joins. Colours are COLORREFs (red in the low byte) sent with the alpha;
// blending is switched on only for translucent colours and restored exactly. The drawing
// state (colour, alpha, blending, stroke) lives in the polygon, so one polygon draws one
// stroke at a time.
#pragma once

#include "drawing/item_painter.h"

class CPolygon;

// A line loop through every point and back to point 0; nothing for a polygon without points.
void DrawPolygonOutline(CItemPainter& painter, CPolygon& polygon, TColorRef colour, float alpha);
// The triangles of the polygon, triangulating first when it has none (nothing is drawn when
// that fails). The colour kNoOwnColour keeps the current colour and blending.
void DrawPolygonFilled(CItemPainter& painter, CPolygon& polygon, TColorRef colour, float alpha);
// A section as the previews and simulators show it: black filled triangles, then the outline
// with line width 2 (the painter's line width is put back afterwards).
void VisualizePolygon(CItemPainter& painter, CPolygon& polygon);
// A stroke of the width along the points (closed unless open).
void DrawPolygonThickOutline(CItemPainter& painter, CPolygon& polygon, float width, TColorRef colour,
                             float pixelSize, float alpha, bool open, bool roundEnds);

// The stroke in steps: a quad strip of mitred pairs, or a plain line strip when the width is
// below 1.3 pixels.
void BeginPolygonStroke(CItemPainter& painter, CPolygon& polygon, double width, bool closed, double pixelSize,
                        bool roundEnds);
void AddPolygonStrokePoint(CItemPainter& painter, CPolygon& polygon, float x, float y);
void EndPolygonStroke(CItemPainter& painter, CPolygon& polygon);

// Blending for the polygon's alpha, and back as it was.
void BeginPolygonBlend(CItemPainter& painter, CPolygon& polygon);
void EndPolygonBlend(CItemPainter& painter, CPolygon& polygon);
