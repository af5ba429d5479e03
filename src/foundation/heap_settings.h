// How the process's heap keeps freed memory and hands it back to the system.
#pragma once

// Keeps freed memory in the process for the next allocations instead of handing it back to the
// system soon after. Every build of a toolpath, chamfer or plan of a model of thousands of lines
// takes working memory and frees it; given back, it comes again as fresh pages, and faulting them
// in cost a third of the time of a 10,000-vertex wall toolpath. The program allocates through
// jemalloc (the build links it into every program), which by default gives dirty pages back
// within seconds, as the work allocates, and blocks from 8 MiB at once: here it stops purging
// for the arenas there are and for those made later (a thread's first allocation makes one);
// the options jemalloc takes only at its start are defined beside it (heap_settings.cpp).
// Where glibc's malloc serves the process instead, its heap serves blocks below 32 MiB and
// keeps up to 128 MiB free at its top. Called once, at start, before the work.
void KeepHeapForReuse();
