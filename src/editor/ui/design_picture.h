// A picture of one view of a design with its whole drawing fitted: the design-open preview and
// the design thumbnails. The design stays as it was.
#pragma once

#include <QImage>

class CCollectionDrawingContainer;

// Painted by the editor that shows the view, or by a hidden editor bound to it meanwhile. A
// null image when the view does not exist or the drawing system cannot make a picture (the
// failure goes to standard error; nothing is shown to the user).
QImage RenderDesignPicture(CCollectionDrawingContainer& design, int viewIndex, int width, int height);
