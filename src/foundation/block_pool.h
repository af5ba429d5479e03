// Memory for objects made and freed by the ten thousand (a drawing's lines and groups): blocks
// of one size class are handed out from a free list, the list filled from large slabs that stay
// with the process. A division or a chamfer of an outline of many lines makes and frees tens of
// thousands of them; through the general heap each costs a search of its bins, and freeing
// them lets the heap give its top back to the system, so that the next ones come as fresh pages.
// Any thread may take or give blocks. A thread keeps the blocks it gave and a batch it took
// last, so that taking and giving mostly lock nothing; it passes them on to the others once it
// gave a few hundred more than it took, and when it ends. The blocks passed on are handed out
// again lowest address first.
#pragma once

#include <cstddef>

// A block of at least size bytes, aligned for any object; sizes above the largest class come
// from the general heap.
void* AllocatePoolBlock(std::size_t size);
// Gives back a block that AllocatePoolBlock gave for the same size.
void FreePoolBlock(void* block, std::size_t size) noexcept;
