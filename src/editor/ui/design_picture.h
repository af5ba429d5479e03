// Pictures of one view of a design: the design-open preview and the design thumbnails. The
// design stays as it was.
#pragma once

#include <QImage>

#include <functional>

class CCollectionDrawingContainer;

// The world rectangle (x1, y1)-(x2, y2) of the view, fitted as the zoom to a region fits it,
// or with x1 == DBL_MAX the whole drawing, in a picture of width x height pixels on a white
// background. scene, when given, draws into the picture after the design, in world coordinates
// with the picture's drawing context current. Painted by the editor that shows the view, or by
// a hidden editor bound to it meanwhile (without zoom limits). Throws an Exception with the
// reason when the view does not exist or the drawing system cannot make the picture.
QImage RenderDesignRegion(CCollectionDrawingContainer& design, int viewIndex, int width, int height, double x1,
                          double y1, double x2, double y2, const std::function<void()>& scene);
// The whole drawing fitted; a null image when no picture can be made (the reason goes to
// standard error; nothing is shown to the user).
QImage RenderDesignPicture(CCollectionDrawingContainer& design, int viewIndex, int width, int height);
// The window an editor shows for the view when it has nothing to fit: its drawing window.
// False when the view does not exist.
bool DesignDrawingWindow(CCollectionDrawingContainer& design, int viewIndex, double& x1, double& y1, double& x2,
                         double& y2);
