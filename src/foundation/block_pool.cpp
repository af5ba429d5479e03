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

}  // namespace

void* AllocatePoolBlock(std::size_t size) {
  if (TESS_POOL_THROUGH_HEAP || size > kLargestPooled) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  const std::size_t bytes = (c + 1) * kGranule;
  TBlockPool& pool = Pool();
  const std::lock_guard<std::mutex> lock(pool.Lock);
  if (TFreeBlock* block = pool.Free[c]) {
    pool.Free[c] = block->Next;
    return block;
  }
  if (pool.SlabLeft < bytes) {
    pool.SlabNext = static_cast<char*>(::operator new(kSlabBytes));
    pool.SlabLeft = kSlabBytes;
  }
  void* block = pool.SlabNext;
  pool.SlabNext += bytes;
  pool.SlabLeft -= bytes;
  return block;
}

void FreePoolBlock(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (TESS_POOL_THROUGH_HEAP || size > kLargestPooled) {
    ::operator delete(block);
    return;
  }
  TBlockPool& pool = Pool();
  const std::lock_guard<std::mutex> lock(pool.Lock);
  auto* free = static_cast<TFreeBlock*>(block);
  const std::size_t c = ClassOf(size);
  free->Next = pool.Free[c];
  pool.Free[c] = free;
}
