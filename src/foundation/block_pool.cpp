#include "foundation/block_pool.h"

#include <algorithm>
#include <cstdint>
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
// A thread puts its list of a class back once it holds more blocks than this.
constexpr std::uint32_t kMostKept = 256;
// New blocks are cut from the slab a run at a time, for the thread that asked: a line made
// where none was freed before then takes no lock. A run is about this many bytes (at least
// one block).
constexpr std::size_t kRunBytes = 4096;
// How much of the next free block of a list is fetched when one is taken (a drawing line's
// object).
constexpr std::size_t kFetchedBytes = 384;

// A free block; the first block of a list given back to the shared pool also links the list
// given back before it (every block has room for both links).
struct TFreeBlock {
  TFreeBlock* Next;
  TFreeBlock* NextList;
};
static_assert(sizeof(TFreeBlock) <= kGranule);

// The shared free blocks of one class: lists given back whole, the last given on top. Taken a
// list at a time, they come in the order of one list made of them all, top first.
struct TSharedLists {
  TFreeBlock* Top = nullptr;

  void Give(TFreeBlock* head) {
    head->NextList = Top;
    Top = head;
  }
  TFreeBlock* Take() {
    TFreeBlock* head = Top;
    if (head != nullptr) Top = head->NextList;
    return head;
  }
};

struct TBlockPool {
  std::mutex Lock;
  TSharedLists Free[kClasses];
  char* SlabNext = nullptr;
  std::size_t SlabLeft = 0;
};

TBlockPool& Pool() {
  // Never destroyed: objects may be freed during the destruction of other statics.
  static TBlockPool* pool = new TBlockPool;
  return *pool;
}

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }

// The blocks a thread holds for itself: the list it took last from the shared pool, with the
// blocks it freed since on top. A block is taken from the thread's list first; when that is
// empty, from the run of new blocks the thread was last cut, then the top list of the shared
// pool is taken whole under one lock, or a new run cut from the slab when there is none (the
// blocks of a run lie side by side, in the order they are taken). Once a thread has freed a
// few hundred blocks more than it took of a class, its list is given back whole. So blocks come
// in the order one shared list would give them. That order matters: a chamfer or a division frees thousands of lines and
// makes thousands again, and the new ones then lie where the old ones lay, in the same order,
// which the cache likes. Lists are handed over by their first block, without walking them:
// walking a list of blocks waits on each block's memory in turn (taking blocks dozens at a time
// so made the chamfer of 20,000 corners take twice as long).
// Zero to begin with and without a destructor, so that reaching it costs no check of whether
// it was set up.
enum TThreadState : std::uint8_t { kFresh, kArmed, kRetired };
struct TThreadBlocks {
  TFreeBlock* Free[kClasses];
  // Blocks freed beyond those taken since the list was last given back (never below 0).
  std::uint32_t Count[kClasses];
  // The rest of the run last cut from the slab for the thread: the next block, and how many
  // follow it there. Taken only when the thread's list is empty.
  char* Run[kClasses];
  std::uint32_t RunLeft[kClasses];
  // Armed once the return at the thread's end is set up; retired once that return has run, and
  // the thread (still destroying its objects) uses the shared pool directly.
  TThreadState State;
};
thread_local TThreadBlocks tBlocks;

// Gives the thread's list of class c to the shared pool; the caller holds the pool's lock.
void GiveBack(TBlockPool& pool, TThreadBlocks& mine, std::size_t c) {
  if (mine.Free[c] != nullptr) pool.Free[c].Give(mine.Free[c]);
  mine.Free[c] = nullptr;
  mine.Count[c] = 0;
}

// Gives the rest of the thread's run of class c to the shared pool as one list; the caller
// holds the pool's lock.
void GiveBackRun(TBlockPool& pool, TThreadBlocks& mine, std::size_t c) {
  const std::size_t bytes = (c + 1) * kGranule;
  if (mine.RunLeft[c] > 0) {
    auto* head = reinterpret_cast<TFreeBlock*>(mine.Run[c]);
    TFreeBlock* block = head;
    for (std::uint32_t k = 1; k < mine.RunLeft[c]; ++k) {
      auto* next = reinterpret_cast<TFreeBlock*>(reinterpret_cast<char*>(block) + bytes);
      block->Next = next;
      block = next;
    }
    block->Next = nullptr;
    pool.Free[c].Give(head);
  }
  mine.Run[c] = nullptr;
  mine.RunLeft[c] = 0;
}

// Gives the thread's blocks back when it ends. Made before the thread first takes or gives one.
struct TThreadBlocksReturn {
  bool Made = false;
  ~TThreadBlocksReturn() {
    TBlockPool& pool = Pool();
    const std::lock_guard<std::mutex> lock(pool.Lock);
    for (std::size_t c = 0; c < kClasses; ++c) {
      GiveBack(pool, tBlocks, c);
      GiveBackRun(pool, tBlocks, c);
    }
    tBlocks.State = kRetired;
  }
};
thread_local TThreadBlocksReturn tBlocksReturn;

void Arm(TThreadBlocks& mine) {
  tBlocksReturn.Made = true;  // reaching it sets up its destructor
  mine.State = kArmed;
}

// A block of the shared pool's top list, the rest of which the thread keeps (a retired thread
// gives it back), or the first of a new run cut from the slab when the pool has none, the rest
// of which the thread keeps (a retired thread takes a single block).
[[gnu::noinline]] void* TakeShared(TThreadBlocks& mine, std::size_t c) {
  if (mine.State == kFresh) Arm(mine);
  TBlockPool& pool = Pool();
  const std::lock_guard<std::mutex> lock(pool.Lock);
  if (TFreeBlock* block = pool.Free[c].Take()) {
    if (block->Next != nullptr) {
      if (mine.State == kRetired) pool.Free[c].Give(block->Next);
      else mine.Free[c] = block->Next;
    }
    return block;
  }
  const std::size_t bytes = (c + 1) * kGranule;
  if (pool.SlabLeft < bytes) {
    pool.SlabNext = static_cast<char*>(::operator new(kSlabBytes));
    pool.SlabLeft = kSlabBytes;
  }
  std::size_t blocks = mine.State == kRetired ? 1 : std::max<std::size_t>(1, kRunBytes / bytes);
  blocks = std::min(blocks, pool.SlabLeft / bytes);
  char* block = pool.SlabNext;
  pool.SlabNext += blocks * bytes;
  pool.SlabLeft -= blocks * bytes;
  if (blocks > 1) {
    mine.Run[c] = block + bytes;
    mine.RunLeft[c] = static_cast<std::uint32_t>(blocks - 1);
  }
  return block;
}

// Frees a block once the thread's lists are gone: a list of its own.
[[gnu::noinline]] void FreeShared(TFreeBlock* block, std::size_t c) {
  TBlockPool& pool = Pool();
  const std::lock_guard<std::mutex> lock(pool.Lock);
  block->Next = nullptr;
  pool.Free[c].Give(block);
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
  if (mine.RunLeft[c] > 0) {
    char* block = mine.Run[c];
    mine.Run[c] = block + (c + 1) * kGranule;
    --mine.RunLeft[c];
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
