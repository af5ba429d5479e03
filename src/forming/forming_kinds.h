// The forming machine kinds as the shop knows them, and the services the lower subsystems ask
// of them: start-up registers the kinds and their line parameters before any shop or design is
// made, and installs the services that need a bender (the bend notes of the drawing tools, the
// mating-parts hint of the plans) for the life of the program.
#pragma once

// Registers the classes CBenderParams and CTapParams, so that designs holding bend and tapping
// lines load.
void RegisterFormingLineClasses();
// Registers the tapping machine (10) and its line class.
void RegisterTapMachineKind();
// Registers the press brake (6) and its line classes. Start-up calls it once the bender's
// expert, price calculator and panel exist; until then a drawn bend prices as nothing.
void RegisterFormingMachineKinds();
// Registers the extrusion (2): the composite of the extrusion run (5) and its die (4).
void RegisterExtrusionMachineKind();
// Registers the vacuum molding (7: the forming run 11 and the mold 12) with its line class
// CVacMoldParams, and its die cutting (8: the run 18 and the knife 17).
void RegisterVacMoldMachineKinds();
// The vacuum mold's sheet geometry reads the works object's part facts (with the progress text
// when asked).
void InstallVacMoldPartFacts();
void RemoveVacMoldPartFacts();
// Registers the injection molding (20: the molding run 16 and the mold 15) with its line class
// CInjectionMoldingParams.
void RegisterInjectionMoldingKind();
// Registers the finisher (3, machine-type ID 6): the finishing methods chosen for the part, with
// the finisher's expert and price calculator.
void RegisterFinisherKind();
// The finisher's warning about methods of the opened design that the price file lacks.
void ShowUnsupportedFinishingMethods();
// The drawing tools' bend and tap services, the tapped-hole query of the beam cutters and the
// mill, and the plans' mating-parts question; removing puts back what was installed before.
void InstallFormingServices();
void RemoveFormingServices();
