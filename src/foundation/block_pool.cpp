#include "foundation/block_pool.h"

#include <mutex>
#include <new>

// Under the address sanitizer every block comes from the general heap, so that a drawing item
// used after it was freed is still caught there.
#if defined(__SANITIZE_ADDRESS__)
#define TESS_POOL_THROUGH_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESS_POOL_THROUGH_HEAP 1
#endif
#endif
#ifndef TESS_POOL_THROUGH_HEAP
#define TESS_POOL_THROUGH_HEAP 0
#endif

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargestPooled = 2048;
constexpr std::size_t kClasses = kLargestPooled / kGranule;
// A slab holds hundreds of the largest blocks; the tail too short for a block is left unused.
constexpr std::size_t kSlabBytes = 512 * 1024;

struct TFreeBlock {
  TFreeBlock* Next;
};

struct TBlockPool {
  std::mutex Lock;
  TFreeBlock* Free[kClasses] = {};
  char* SlabNext = nullptr;
  std::size_t SlabLeft = 0;
};

TBlockPool& Pool() {
  // Never destroyed: objects may be freed during the destruction of other statics.
  static TBlockPool* pool = new TBlockPool;
  return *pool;
}

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }

// Each thread keeps the blocks it gives back on lists of its own and takes from them first,
// without the shared lock, which cost more than the rest of a block's way. A list that grows
// long (a thread that frees what others make) goes back to the shared pool whole, and so do a
// thread's lists when it ends. Plain data without a destructor, so that blocks freed during
// the destruction of statics still find it; Closed sends them to the shared pool then.
constexpr int kCachedPerClass = 4096;
constexpr int kFetched = 32;

struct TThreadCache {
  TFreeBlock* Free[kClasses];
  int Count[kClasses];
  bool Registered;
  bool Closed;
};

thread_local TThreadCache tCache{};

// Hands a list to the shared pool.
void GiveBack(TBlockPool& pool, std::size_t c, TFreeBlock* first) {
  if (first == nullptr) return;
  TFreeBlock* last = first;
  while (last->Next != nullptr) last = last->Next;
  const std::lock_guard<std::mutex> lock(pool.Lock);
  last->Next = pool.Free[c];
  pool.Free[c] = first;
}

struct TThreadCacheFlush {
  ~TThreadCacheFlush() {
    TThreadCache& cache = tCache;
    cache.Closed = true;
    TBlockPool& pool = Pool();
    for (std::size_t c = 0; c < kClasses; ++c) {
      GiveBack(pool, c, cache.Free[c]);
      cache.Free[c] = nullptr;
      cache.Count[c] = 0;
    }
  }
  void Touch() {}
};

thread_local TThreadCacheFlush tCacheFlush;

}  // namespace

void* AllocatePoolBlock(std::size_t size) {
  if (TESS_POOL_THROUGH_HEAP || size > kLargestPooled) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  TThreadCache& cache = tCache;
  if (TFreeBlock* block = cache.Free[c]) {
    cache.Free[c] = block->Next;
    --cache.Count[c];
    return block;
  }
  // A thread whose lists went back takes its blocks one by one; any other takes a few at once,
  // so that the shared lock is taken once for them.
  const int wanted = cache.Closed ? 1 : kFetched;
  if (!cache.Closed && !cache.Registered) {
    // The first blocks this thread keeps: its lists go back when it ends.
    cache.Registered = true;
    tCacheFlush.Touch();
  }
  const std::size_t bytes = (c + 1) * kGranule;
  TBlockPool& pool = Pool();
  const std::lock_guard<std::mutex> lock(pool.Lock);
  TFreeBlock* taken = nullptr;
  for (int k = 0; k < wanted; ++k) {
    TFreeBlock* block = pool.Free[c];
    if (block != nullptr) {
      pool.Free[c] = block->Next;
    } else {
      if (pool.SlabLeft < bytes) {
        if (taken != nullptr) break;
        pool.SlabNext = static_cast<char*>(::operator new(kSlabBytes));
        pool.SlabLeft = kSlabBytes;
      }
      block = reinterpret_cast<TFreeBlock*>(pool.SlabNext);
      pool.SlabNext += bytes;
      pool.SlabLeft -= bytes;
    }
    if (taken != nullptr) {
      block->Next = cache.Free[c];
      cache.Free[c] = block;
      ++cache.Count[c];
    } else {
      taken = block;
    }
  }
  return taken;
}

void FreePoolBlock(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (TESS_POOL_THROUGH_HEAP || size > kLargestPooled) {
    ::operator delete(block);
    return;
  }
  auto* free = static_cast<TFreeBlock*>(block);
  const std::size_t c = ClassOf(size);
  TThreadCache& cache = tCache;
  if (cache.Closed) {
    free->Next = nullptr;
    GiveBack(Pool(), c, free);
    return;
  }
  if (!cache.Registered) {
    cache.Registered = true;
    tCacheFlush.Touch();
  }
  if (cache.Count[c] >= kCachedPerClass) {
    GiveBack(Pool(), c, cache.Free[c]);
    cache.Free[c] = nullptr;
    cache.Count[c] = 0;
  }
  free->Next = cache.Free[c];
  cache.Free[c] = free;
  ++cache.Count[c];
}
