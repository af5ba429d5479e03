// What the command handlers ask of subsystems that come later: the print and preferences
// dialogs, the 3D preview, the bend model, the part wizards, the OpenGL self-test and the
// suggestion page of the ordering wizard. Each is a slot filled at start-up by its subsystem;
// a command whose slot is empty is refused (4) with a message that this version of the program
// does not have it (the message stops once the subsystem fills the slot). Tests fill plain ones.
#pragma once

#include <cstdint>
#include <functional>

class CGroup;
class CStraight;

struct TFeatureServices {
  // The print dialog (shown modally; 2 done).
  std::function<std::uint8_t()> Print;
  // The preferences dialog, modal; the handler applies the preferences afterwards.
  std::function<std::uint8_t()> Preferences;
  // Opens the 3D preview non-modally, with the sheet-part model or the machined-part model.
  std::function<void(bool sheetModel)> Preview3D;
  // The approximate model of the bends of the editor's view, as a new group of it (null when
  // the design has problems); the base line may be null.
  std::function<CGroup*(CStraight* baseLine)> BuildBendModel;
  std::function<std::uint8_t()> CreateGear;
  std::function<std::uint8_t()> CreateBox;
  std::function<std::uint8_t()> SelfTest;
  std::function<std::uint8_t()> Suggestion;
};

// Returns the services they replace.
TFeatureServices SetFeatureServices(TFeatureServices services);
const TFeatureServices& FeatureServices();
