#include "foundation/block_pool.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <mutex>
#include <functional>
#include <new>
#include <vector>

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
// The blocks of a class are cut from slabs of their own, each aligned to its size, so that a
// block finds its slab from its address. The slabs are cut in turn from large chunks, so that
// aligning them wastes nothing.
constexpr std::size_t kSlabBytes = 64 * 1024;
constexpr std::size_t kChunkBytes = 2 * 1024 * 1024;
constexpr std::size_t kBitWords = kSlabBytes / kGranule / 64;
// A thread gives its list of a class back once it holds more blocks than this.
constexpr std::uint32_t kMostKept = 256;
// A thread takes blocks from the slabs about this many bytes at a time (at least one block), so
// that a line made where none was freed before mostly takes no lock.
constexpr std::size_t kBatchBytes = 8192;
// How much of the next free block of a list is fetched when one is taken (a drawing line's
// object).
constexpr std::size_t kFetchedBytes = 384;

struct TFreeBlock {
  TFreeBlock* Next;
};
static_assert(sizeof(TFreeBlock) <= kGranule);

// A slab's head, before its blocks: which of them the shared pool holds.
struct TSlab {
  // A set bit: the block of that index is free and held by the shared pool, not by a thread.
  std::uint64_t Bits[kBitWords];
  std::uint32_t Free;
  // No bit is set in the words before this one.
  std::uint32_t FirstWord;
};
constexpr std::size_t kHeadBytes = (sizeof(TSlab) + 63) / 64 * 64;

std::size_t BlockBytes(std::size_t c) { return (c + 1) * kGranule; }
char* FirstBlock(TSlab* slab) { return reinterpret_cast<char*>(slab) + kHeadBytes; }
TSlab* SlabOf(const void* block) {
  return reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t{kSlabBytes - 1});
}

// The shared free blocks of every class, in the bits of their slabs. They are handed out lowest
// address first, as the general heap does: however the lines of a view die, the next view's
// lines then lie side by side again, in the order they are made. Handed out in the order they
// were freed, the lines of a pocket's clearing came scattered a little more with every
// clearing, and each took longer than the one before.
struct TBlockPool {
  std::mutex Lock;
  // The slabs of each class that hold free blocks, lowest address first.
  std::vector<TSlab*> Open[kClasses];
  // The rest of the chunk last cut into slabs.
  char* ChunkNext = nullptr;
  std::size_t ChunkLeft = 0;
};

TBlockPool& Pool() {
  // Never destroyed: objects may be freed during the destruction of other statics.
  static TBlockPool* pool = new TBlockPool;
  return *pool;
}

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }

void OpenSlab(std::vector<TSlab*>& open, TSlab* slab) {
  open.insert(std::lower_bound(open.begin(), open.end(), slab, std::less<TSlab*>()), slab);
}

// A new slab of class c, every block free; the caller holds the pool's lock.
TSlab* NewSlab(TBlockPool& pool, std::size_t c) {
  if (pool.ChunkLeft == 0) {
    pool.ChunkNext = static_cast<char*>(::operator new(kChunkBytes, std::align_val_t{kChunkBytes}));
    pool.ChunkLeft = kChunkBytes;
  }
  auto* slab = reinterpret_cast<TSlab*>(pool.ChunkNext);
  pool.ChunkNext += kSlabBytes;
  pool.ChunkLeft -= kSlabBytes;
  const std::size_t blocks = (kSlabBytes - kHeadBytes) / BlockBytes(c);
  for (std::size_t w = 0; w < kBitWords; ++w) {
    const std::size_t from = w * 64;
    slab->Bits[w] = from + 64 <= blocks ? ~std::uint64_t{0}
                    : from < blocks     ? (std::uint64_t{1} << (blocks - from)) - 1
                                        : 0;
  }
  slab->Free = static_cast<std::uint32_t>(blocks);
  slab->FirstWord = 0;
  OpenSlab(pool.Open[c], slab);
  return slab;
}

// Gives a free block of class c to the shared pool; the caller holds the pool's lock.
void GiveToSlab(TBlockPool& pool, TFreeBlock* block, std::size_t c) {
  TSlab* slab = SlabOf(block);
  const auto index = static_cast<std::size_t>(reinterpret_cast<char*>(block) - FirstBlock(slab)) / BlockBytes(c);
  const std::size_t word = index / 64;
  slab->Bits[word] |= std::uint64_t{1} << (index % 64);
  if (word < slab->FirstWord) slab->FirstWord = static_cast<std::uint32_t>(word);
  if (slab->Free++ == 0) OpenSlab(pool.Open[c], slab);
}

// Up to most free blocks of class c from the shared pool, the lowest address first, linked in
// that order (the lowest slab's only, from a new slab when none holds any); the caller holds the
// pool's lock.
TFreeBlock* TakeFromSlabs(TBlockPool& pool, std::size_t c, std::size_t most) {
  std::vector<TSlab*>& open = pool.Open[c];
  TSlab* slab = open.empty() ? NewSlab(pool, c) : open.front();
  const std::size_t bytes = BlockBytes(c);
  char* const first = FirstBlock(slab);
  TFreeBlock* head = nullptr;
  TFreeBlock** tail = &head;
  std::size_t taken = 0;
  std::size_t w = slab->FirstWord;
  for (; w < kBitWords; ++w) {
    std::uint64_t bits = slab->Bits[w];
    for (; bits != 0 && taken < most; bits &= bits - 1, ++taken) {
      auto* block = reinterpret_cast<TFreeBlock*>(first + (w * 64 + static_cast<std::size_t>(std::countr_zero(bits))) * bytes);
      *tail = block;
      tail = &block->Next;
    }
    slab->Bits[w] = bits;
    if (bits != 0) break;
  }
  *tail = nullptr;
  slab->FirstWord = static_cast<std::uint32_t>(w);
  slab->Free -= static_cast<std::uint32_t>(taken);
  if (slab->Free == 0) open.erase(open.begin());
  return head;
}

// The blocks a thread holds for itself: those it freed last, on top, and the rest of those it
// took last from the shared pool. A block is taken from the thread's list first, the blocks
// freed last first (they are likely still in the cache); when that is empty, a batch of
// blocks is taken from the shared pool under one lock, lowest address first. Once a thread has
// freed a few hundred blocks more than it took of a class, its whole list is given back, which
// keeps the blocks handed out of order to the few hundred a thread holds.
// Zero to begin with and without a destructor, so that reaching it costs no check of whether
// it was set up.
enum TThreadState : std::uint8_t { kFresh, kArmed, kRetired };
struct TThreadBlocks {
  TFreeBlock* Free[kClasses];
  // Blocks freed beyond those taken since the list was last given back (never below 0).
  std::uint32_t Count[kClasses];
  // Armed once the return at the thread's end is set up; retired once that return has run, and
  // the thread (still destroying its objects) uses the shared pool directly.
  TThreadState State;
};
thread_local TThreadBlocks tBlocks;

// Gives the thread's list of class c to the shared pool; the caller holds the pool's lock. The
// blocks were mostly freed a moment ago, so walking the list finds them in the cache.
void GiveBack(TBlockPool& pool, TThreadBlocks& mine, std::size_t c) {
  for (TFreeBlock* block = mine.Free[c]; block != nullptr;) {
    TFreeBlock* next = block->Next;
    GiveToSlab(pool, block, c);
    block = next;
  }
  mine.Free[c] = nullptr;
  mine.Count[c] = 0;
}

// Gives the thread's blocks back when it ends. Made before the thread first takes or gives one.
struct TThreadBlocksReturn {
  bool Made = false;
  ~TThreadBlocksReturn() {
    TBlockPool& pool = Pool();
    const std::lock_guard<std::mutex> lock(pool.Lock);
    for (std::size_t c = 0; c < kClasses; ++c) GiveBack(pool, tBlocks, c);
    tBlocks.State = kRetired;
  }
};
thread_local TThreadBlocksReturn tBlocksReturn;

void Arm(TThreadBlocks& mine) {
  tBlocksReturn.Made = true;  // reaching it sets up its destructor
  mine.State = kArmed;
}

// The first block of a batch taken from the shared pool, the rest of which the thread keeps (a
// retired thread takes a single block).
[[gnu::noinline]] void* TakeShared(TThreadBlocks& mine, std::size_t c) {
  if (mine.State == kFresh) Arm(mine);
  TBlockPool& pool = Pool();
  const std::lock_guard<std::mutex> lock(pool.Lock);
  const std::size_t most = mine.State == kRetired ? 1 : std::max<std::size_t>(1, kBatchBytes / BlockBytes(c));
  TFreeBlock* block = TakeFromSlabs(pool, c, most);
  mine.Free[c] = block->Next;
  return block;
}

// Frees a block once the thread's lists are gone.
[[gnu::noinline]] void FreeShared(TFreeBlock* block, std::size_t c) {
  TBlockPool& pool = Pool();
  const std::lock_guard<std::mutex> lock(pool.Lock);
  GiveToSlab(pool, block, c);
}

[[gnu::noinline]] void GiveBackAll(TThreadBlocks& mine, std::size_t c) {
  TBlockPool& pool = Pool();
  const std::lock_guard<std::mutex> lock(pool.Lock);
  GiveBack(pool, mine, c);
}

}  // namespace

void* AllocatePoolBlock(std::size_t size) {
  if (TESS_POOL_THROUGH_HEAP || size > kLargestPooled) return ::operator new(size);
  const std::size_t c = ClassOf(size);
  TThreadBlocks& mine = tBlocks;
  if (TFreeBlock* block = mine.Free[c]) {
    TFreeBlock* next = block->Next;
    mine.Free[c] = next;
    if (mine.Count[c] > 0) --mine.Count[c];
    // The next block of the list, asked for now for writing: freed blocks have mostly left the
    // cache, and the object made in this one is written and often waited for (a locked write
    // in a constructor waits for every store before it) before the next is asked for. Its first
    // few lines only: the fields a constructor writes first.
    if (next != nullptr) {
      const char* bytes = reinterpret_cast<const char*>(next);
      __builtin_prefetch(bytes, 1);
      if ((c + 1) * kGranule >= kFetchedBytes) {
        for (std::size_t at = 64; at < kFetchedBytes; at += 64) __builtin_prefetch(bytes + at, 1);
      } else {
        for (std::size_t at = 64; at < (c + 1) * kGranule; at += 64) __builtin_prefetch(bytes + at, 1);
      }
    }
    return block;
  }
  return TakeShared(mine, c);
}

void FreePoolBlock(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (TESS_POOL_THROUGH_HEAP || size > kLargestPooled) {
    ::operator delete(block);
    return;
  }
  const std::size_t c = ClassOf(size);
  auto* free = static_cast<TFreeBlock*>(block);
  TThreadBlocks& mine = tBlocks;
  if (mine.State != kArmed) {
    if (mine.State == kRetired) {
      FreeShared(free, c);
      return;
    }
    Arm(mine);
  }
  free->Next = mine.Free[c];
  mine.Free[c] = free;
  if (++mine.Count[c] > kMostKept) GiveBackAll(mine, c);
}
