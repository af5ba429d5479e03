// The design copy and thumbnail of an order, made from the works object's design: a copy of the
// design written into the program's temporary folder without touching the design's own file or
// modified flag, and a 250 x 250 JPEG of its top view drawn off screen ("Cannot create preview"
// in red when no picture can be drawn). Installed as the order files' design source at start-up
// until the main window provides its own.
#pragma once

#include <functional>

#include "ordering/order_file.h"

class CWorksOrderDesignSource : public IOrderDesignSource {
public:
  // The current design's file path (empty for a design never saved).
  explicit CWorksOrderDesignSource(std::function<AnsiString()> designFile);
  AnsiString SaveDesignCopyForOrder() override;
  AnsiString MakeOrderThumbnail() override;

private:
  AnsiString BaseName() const;
  std::function<AnsiString()> FDesignFile;
};
