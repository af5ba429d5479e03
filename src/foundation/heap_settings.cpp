#include "foundation/heap_settings.h"

#include <jemalloc/jemalloc.h>
#include <malloc.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// jemalloc reads these options once, when it starts (before main), and no later setting changes
// them. It reuses a freed extent only for a block at least 1/64 of its size by default: the
// large blocks a build had freed then lay unused while every new build of a perforated plate's
// solid took fresh pages, three to five times its time on glibc's heap. Up to 1/1024 they serve
// again. A zeroed block (calloc) made of freed pages is cleared by handing the pages back to the
// system and faulting them in again, unless huge pages are always wanted, when it is cleared in
// place: software OpenGL callocs its buffers for every frame it draws, and the editor's painting
// then took four times its time on glibc's heap. The definition takes the place of the library's
// own (an empty default) in the programs whose start calls KeepHeapForReuse.
extern "C" {
const char* malloc_conf = "lg_extent_max_active_fit:10,thp:always";
}

namespace {

// jemalloc is linked into every program, but a sanitizer's allocator (or one preloaded) can still
// serve malloc in its place: jemalloc's count of the bytes this thread took from it then does not
// move when a block is allocated.
bool JemallocServesMalloc() {
  std::uint64_t before = 0;
  std::size_t size = sizeof before;
  if (mallctl("thread.allocated", &before, &size, nullptr, 0) != 0) return false;
  void* block = std::malloc(256);
  // The block must be made: a compiler may drop a malloc and free whose block nothing reads.
  asm volatile("" : : "r"(block) : "memory");
  std::uint64_t after = 0;
  size = sizeof after;
  const bool read = mallctl("thread.allocated", &after, &size, nullptr, 0) == 0;
  std::free(block);
  return read && after > before;
}

// Decay times of -1 (never purge): freed pages stay with their arena until it reuses them.
void KeepPages(const std::string& prefix) {
  ssize_t never = -1;
  // An arena not made yet refuses the setting; it takes the default for new arenas when made.
  mallctl((prefix + "dirty_decay_ms").c_str(), nullptr, nullptr, &never, sizeof never);
  mallctl((prefix + "muzzy_decay_ms").c_str(), nullptr, nullptr, &never, sizeof never);
}

}  // namespace

void KeepHeapForReuse() {
  if (JemallocServesMalloc()) {
    // The default first, so that an arena made meanwhile (by another thread) keeps its pages too.
    KeepPages("arenas.");
    unsigned arenas = 0;
    std::size_t size = sizeof arenas;
    if (mallctl("arenas.narenas", &arenas, &size, nullptr, 0) == 0) {
      // The arena of blocks from 8 MiB is set to purge at once when made; if one was made
      // before now, this reaches it too.
      for (unsigned i = 0; i < arenas; ++i) KeepPages("arena." + std::to_string(i) + ".");
    }
    return;
  }
  // glibc: blocks below 32 MiB (the most the heap allows) come from the heap, and up to 128 MiB
  // free at its top stay there. Fixed values also stop the heap from moving its thresholds as
  // blocks come and go.
  constexpr int kLargestHeapBlock = 32 << 20;
  constexpr int kKeptFreeTop = 128 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeTop);
}
