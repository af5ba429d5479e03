// What every editor of the program shares, set up once: the streamed drawing classes and the
// arrow outline drawn on the rotation handles.
#pragma once

class CPolygon;

// Runs once per process; later calls return at once.
void InitEditorResources();
// The arrow outline, triangulated, pointing along x before it is turned; its length along x.
CPolygon* GetArrowPolygon();
double GetArrowLength();
