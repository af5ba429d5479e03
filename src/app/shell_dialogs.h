// The shell's dialogs behind the Print, Print Preview, Print Setup, Preferences and Material
// commands, as the command handlers reach them. The Qt dialogs fill the print and preferences
// entries at start-up; the material chooser (which needs the part and its machines) fills its
// own. An entry left empty makes its command refuse.
#pragma once

#include <cstdint>
#include <functional>

struct TShellDialogs {
  // The print dialog for the current design (made on first use, kept for the run).
  std::function<void()> Print;
  std::function<void()> PrintPreview;
  // The printer's own set-up dialog.
  std::function<void()> PrintSetup;
  // The preferences dialog; true when it ended with OK.
  std::function<bool()> Preferences;
  // The part's material: raw-material code (-1 none), thickness mm, grain (0 horizontal),
  // tolerance %; true when the dialog ended with OK and wrote them back.
  std::function<bool(std::int32_t& material, double& thickness, std::uint8_t& grainVertical, double& tolerance)>
      ChoosePartMaterial;
  // The Material command as a whole (the job's checks, the dialog, the part's values stored).
  std::function<bool()> MaterialCommand;
  // Frees what the dialogs keep for the run (the print dialog), before the main window goes.
  std::function<void()> FreeDialogs;
};

// Installs the record; returns the one in force before.
TShellDialogs SetShellDialogs(const TShellDialogs& dialogs);
const TShellDialogs& ShellDialogs();
