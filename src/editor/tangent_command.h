// The Tangents command: straight lines tangent to the first two selected circles or arcs.
#pragma once

class C2DEditor;

// Kind 0 draws the two crossing tangents, 1 the two outer ones, 2 every tangent whose points lie
// on the two lines (the kinds of drawing/kernel/tangent_lines.h). The new lines take the larger
// member's machine settings and are one undo step. Members of another kind, concentric members
// or no line at all show "It is impossible to make lines tangent to the selected lines.".
void MakeTangentLines(C2DEditor* editor, char kind);
