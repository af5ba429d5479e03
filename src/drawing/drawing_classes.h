// Registers the streamed drawing classes with the class registry. Start-up calls it once
// before any design is read; calling it again does no harm.
#pragma once

void RegisterDrawingClasses();
