// How the process's heap hands memory back to the system.
#pragma once

// Keeps freed memory in the process for the next allocations instead of giving it back at once.
// By default the heap serves large blocks (from 128 KiB) straight from the system and gives back
// the free top of the heap past 128 KiB: every build of a toolpath, chamfer or plan of a model of
// thousands of lines then takes its working memory as fresh pages, and faulting them in cost a
// third of the time of a 10,000-vertex wall toolpath. Called once, at start, before the work.
void KeepHeapForReuse();
