// The sheet-cutting machine kinds as the shop knows them: start-up registers them with the kind
// registry and the sheet line parameters with the streamed classes, before any shop or design
// is made.
#pragma once

// Registers the router (21), the laser (5), the water jet (18), the wire EDM (19), the
// fixed-tool punch (1) and the CNC punch (16), and the classes CSheetParams, CLCMParams and the
// CNC punch's parameters.
void RegisterSheetMachineKinds();
