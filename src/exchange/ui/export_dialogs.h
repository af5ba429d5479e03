// The export file dialog CExportDialog: the save dialog of File | Export (DXF) and of the CAM
// export, with the export's options under the file list: the reference square, every view, the
// selection only, bend angles and tap sizes, and one box per machine kind whose lines may be
// exported (comment lines 14, tapper 10, bender 6), and a note.
#pragma once

#include <array>
#include <cstdint>

#include "app/ui/adv_file_dialogs.h"

class QCheckBox;
class QGroupBox;
class QLabel;

inline constexpr const char* kDxfExportFilter = "DXF (AutoCAD R12/LT12)|*.dxf";
inline constexpr const char* kCamExportFilter = "DiridOZA drawing|*.cam";
inline constexpr const char* kExportNoteText = "WARNING: The exported data does not include 3D data.";

class CExportDialog : public CAdvSaveDialog {
  Q_OBJECT
public:
  // The machine kinds with a box of their own, in the dialog's order.
  static constexpr std::array<std::uint8_t, 3> kLineKinds{14, 10, 6};

  explicit CExportDialog(QWidget* owner = nullptr);

  bool GetIncludeReferenceSquare() const;
  bool GetExportAllViews() const;
  void SetEnableExportAllViews(bool enable);
  bool GetExportSelection() const;
  void SetEnableExportSelection(bool enable);
  bool GetShowBendAngles() const;
  bool GetShowTapSizes() const;
  // Whether the lines of the kind (14, 10 or 6) are exported: ticked and enabled.
  bool GetExportMachineLines(std::uint8_t kind) const;
  // The current view has lines of the kind: its box can be ticked.
  void SetEnableMachineLinesExport(std::uint8_t kind, bool enable);
  // Whether the design (any view) and the current view have lines of the kind. A kind in other
  // views only can be exported with every view; bend angles need bender lines in the design,
  // tap sizes tapper lines.
  void SetDesignHasMachine(std::uint8_t kind, bool has);
  void SetDesignHasMachineInTheCurView(std::uint8_t kind, bool has);
  // The DXF options hidden (the CAM export has only the selection box).
  void ShowDxfOptions(bool show);

  QGroupBox* OptionsGroup = nullptr;
  QCheckBox* ReferenceSquareCB = nullptr;
  QCheckBox* AllViewsCB = nullptr;
  QCheckBox* SelectionCB = nullptr;
  QCheckBox* BendAnglesCB = nullptr;
  QCheckBox* TapSizesCB = nullptr;
  QGroupBox* LinesGroup = nullptr;
  std::array<QCheckBox*, 3> MachineLinesCB{};
  QLabel* NoteLabel = nullptr;

private:
  int KindIndex(std::uint8_t kind) const;
  void UpdateBoxes();

  std::array<bool, 3> FEnabledKind{};
  std::array<bool, 3> FDesignHas{};
  std::array<bool, 3> FViewHas{};
  bool FAllViewsAllowed = true;
};
