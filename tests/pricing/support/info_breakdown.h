// A cost breakdown as the pricing information window asks for it (limited depth, limit 2),
// written the way every price step writes: a job node, a machine node, a cutting step whose
// grid is the deepest, and a setup sub-step below it whose rows go flat into that grid.
#pragma once

#include "pricing/info_collection.h"
#include "pricing/support/step_total.h"

struct InfoBreakdown {
  InfoBreakdown() {
    info.SetLevelLimit(2);
    job = info.AddNode("Job", false, -1);
    jobGrid = info.BeginGrid(4, true, true);
    info.AddReservedNode("Laser");
    machine = info.CurrentNode();
    machineGrid = info.BeginGrid(4, true, true);
    info.AddReservedNode("Cutting");
    cutting = info.CurrentNode();
    cuttingGrid = info.BeginGrid(4, true, true);
    info.AddRow("2", "Pierces", "$5.00", "$10.00", "ea");
    // The sub-step: one level too deep for a node or a grid of its own.
    info.AddReservedNode("Setup");
    setupGrid = info.BeginGrid(4, true, true);
    info.AddRow("", "Setup time", "", "30 min", "");
    CloseStepWithTotal(info, "$5.00");
    depthAfterSetup = info.Depth();
    nodeAfterSetup = info.CurrentNode();
    info.AddRow("1", "Handling", "", "$5.00", "");
    CloseStepWithTotal(info, "$20.00");
    CloseStepWithTotal(info, "$20.00");
    info.AddTotalRow("Total", "$20.00");
    info.AppendToNodeCaption("$20.00");
    info.CloseNode();
  }

  CInfoCollection info{kInfoModeLimitedDepth};
  TInfoNode* job = nullptr;
  TInfoNode* machine = nullptr;
  TInfoNode* cutting = nullptr;
  TInfoNode* nodeAfterSetup = nullptr;
  int depthAfterSetup = -1;
  CInfoGrid* jobGrid = nullptr;
  CInfoGrid* machineGrid = nullptr;
  CInfoGrid* cuttingGrid = nullptr;
  CInfoGrid* setupGrid = nullptr;
};

// The cutting grid's rows: 1 "Pierces" (level 3), 2 "Setup time" (level 4), 3 the setup's total
// (summary, level 4), 4 "Handling" (level 3), 5 the cutting total (summary, level 3).
inline constexpr int kPiercesRow = 1, kSetupTimeRow = 2, kSetupTotalRow = 3, kHandlingRow = 4,
                     kCuttingTotalRow = 5;
