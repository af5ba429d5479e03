// The small pictures of the tool dialogs, drawn at run time.
#pragma once

#include <QPixmap>

// A line turning counterclockwise about its start.
QPixmap RotationPicture();
// A sharp corner rounded (chamfered: bevelled).
QPixmap CornerPicture(bool chamfered);
