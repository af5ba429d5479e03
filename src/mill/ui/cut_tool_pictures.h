// The cutting tools' pictures, shared by every window that shows a catalogue tool (the mill
// operations panel, the mill simulator): a tool's outline, the shank above and the cutting part
// below, drawn by QPainter in a 48 x 64 box, one picture per place.
#pragma once

class QLabel;
class QPixmap;
class QWidget;
struct ctCutToolParams;

// The places of the tool pictures: end mill, face mill, grooving mill, rounding mill C, angular
// mill L90, drill, reamer, tap, (the centering drill's place, which has no picture of its own),
// rounding mill X, angular mill G90.
inline constexpr int kToolPictureCount = 11;
inline constexpr int kNoToolPicture = 8;

// The place of the picture that shows the tool: its type's, except that a convex rounding mill
// (subtype 'V') shows rounding mill X, an angular mill over 90 degrees angular mill G90, and a
// centering drill the drill's; -1 for no tool (a code below 0) or an unknown type.
int ToolPictureIndex(const ctCutToolParams& tool);

// The picture of a place (transparent but for the shank at kNoToolPicture and out of range).
QPixmap CutToolPicture(int place);

// A hidden picture control of a place with its name and hint.
QLabel* NewCutToolPicture(int place, const char* name, const char* hint, QWidget* parent);
