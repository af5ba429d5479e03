// The CAM export ("DiridOZA drawing", *.cam): lines written as text records for the maker's
// cutting machines, in the order given (the export lines' cutting order) and each in its cutting
// direction. The record format is described in docs/cam-format.md.
#pragma once

#include <string>
#include <vector>

#include "exchange/dxf_export.h"

class CDrawingPrim;

inline constexpr const char* kCamFileHeader = "DIRIDOZA 1";

class CCAMExportManager : public CExportManager {
public:
  explicit CCAMExportManager(const AnsiString& fileName);

  // The lines in the order of the list (groups by their lines); false when the file could not be
  // written (ErrorText).
  bool ExportPrimitives(const std::vector<CDrawingPrim*>& lines);
  // Every line of the view in item order, comment lines only with commentLines.
  bool ExportContainer(CDrawingContainer& view, bool commentLines) override;

  // The file's text for the lines.
  static std::string BuildRecords(const std::vector<CDrawingPrim*>& lines);
};
