// The lines in which a machine states its specifications, and the technical fields a kind
// describes.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "machines/machine_companions.h"

// Purposes of CMachineTool::GetSpecifications.
enum TSpecificationPurpose : std::uint8_t {
  spPricingInfo = 0,     // the pricing-information tree
  spFabricatorInfo = 1,  // the fabricator information
  spSpecsPanel = 2,      // the specification panels and the job's specifications page
  spPlanExport = 3,      // the manufacturing-plan export
};

struct TMachineSpecification {
  // Fills the texts; the control and the flag become 0.
  void Assign(const AnsiString& name, const AnsiString& value, std::uint8_t kind, const AnsiString& note) {
    Name = name;
    Value = value;
    Kind = kind;
    Note = note;
    Control = nullptr;
    Flag = 0;
  }

  AnsiString Name;
  AnsiString Value;
  // 0: shown as "name: value"; 1: the name alone; other values are not shown as text.
  std::uint8_t Kind = 0;
  AnsiString Note;
  // The panel control that edits the line's setting on the specifications page, or null.
  TControlRef Control = nullptr;
  // 1 on lines the job's specifications overview marks.
  std::int32_t Flag = 0;
};

struct TTechFieldDef {
  AnsiString Caption;
  AnsiString Description;
};
