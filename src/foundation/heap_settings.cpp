#include "foundation/heap_settings.h"

#include <malloc.h>

void KeepHeapForReuse() {
  // Blocks below 32 MiB (the most the heap allows) come from the heap, and up to 128 MiB free at
  // its top stay there. Fixed values also stop the heap from moving its thresholds as blocks come
  // and go.
  constexpr int kLargestHeapBlock = 32 << 20;
  constexpr int kKeptFreeTop = 128 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeTop);
}
