#include "foundation/heap_settings.h"

#include <gtest/gtest.h>
#include <jemalloc/jemalloc.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

namespace {

// Keeps the compiler from dropping an allocation whose block nothing reads.
void* Used(void* block) {
  asm volatile("" : : "r"(block) : "memory");
  return block;
}

template <typename T>
T Read(const std::string& name) {
  T value{};
  std::size_t size = sizeof value;
  EXPECT_EQ(mallctl(name.c_str(), &value, &size, nullptr, 0), 0) << name;
  return value;
}

std::uint64_t BytesThisThreadTookFromJemalloc() { return Read<std::uint64_t>("thread.allocated"); }

unsigned ArenaOf(void* block) {
  unsigned arena = 0;
  std::size_t size = sizeof arena;
  EXPECT_EQ(mallctl("arenas.lookup", &arena, &size, &block, sizeof block), 0);
  return arena;
}

void ExpectKeepsPages(const std::string& prefix, const char* what) {
  EXPECT_EQ(Read<ssize_t>(prefix + "dirty_decay_ms"), -1) << what;
  EXPECT_EQ(Read<ssize_t>(prefix + "muzzy_decay_ms"), -1) << what;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(HeapSettings, EveryWayOfAllocatingTakesItsBlockFromJemalloc) {
  // The build links jemalloc into every program: C's and C++'s allocations alike must come from
  // it, small blocks and blocks of the size jemalloc gives an arena of their own (from 8 MiB).
  struct Case {
    const char* way;
    std::size_t size;
    void* (*allocate)(std::size_t);
    void (*release)(void*);
  };
  const Case cases[] = {
      {"malloc, small", 48, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); }},
      {"malloc, 16 MiB", 16 * kMiB, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); }},
      {"calloc", 4096, [](std::size_t n) { return std::calloc(n, 1); }, [](void* p) { std::free(p); }},
      {"aligned_alloc", 8192, [](std::size_t n) { return std::aligned_alloc(4096, n); },
       [](void* p) { std::free(p); }},
      {"new[]", 100000, [](std::size_t n) { return static_cast<void*>(new char[n]); },
       [](void* p) { delete[] static_cast<char*>(p); }},
      {"aligned new", 256, [](std::size_t n) { return ::operator new(n, std::align_val_t{64}); },
       [](void* p) { ::operator delete(p, std::align_val_t{64}); }},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = BytesThisThreadTookFromJemalloc();
    void* block = Used(c.allocate(c.size));
    const std::uint64_t after = BytesThisThreadTookFromJemalloc();
    c.release(block);
    EXPECT_GE(after - before, c.size) << c.way;
  }
}

TEST(HeapSettings, EveryArenaKeepsItsFreedPages) {
  // A block of 16 MiB made before the settings makes the arena of large blocks if there is none
  // yet, and jemalloc's defaults have it purge at once: the settings must reach the arenas there
  // are, that one among them, and those made later.
  std::free(Used(std::malloc(16 * kMiB)));
  KeepHeapForReuse();

  ExpectKeepsPages("arenas.", "the default of arenas made later");
  ExpectKeepsPages("arena." + std::to_string(Read<unsigned>("thread.arena")) + ".", "this thread's arena");
  unsigned threadArena = 0;
  std::thread([&] {
    std::free(Used(std::malloc(64)));
    threadArena = Read<unsigned>("thread.arena");
  }).join();
  ExpectKeepsPages("arena." + std::to_string(threadArena) + ".", "a new thread's arena");

  // Read by jemalloc at its start: a freed extent serves blocks down to 1/1024 of its size, and
  // zeroed blocks are cleared in place.
  EXPECT_EQ(Read<std::size_t>("opt.lg_extent_max_active_fit"), 10u);
  EXPECT_STREQ(Read<const char*>("opt.thp"), "always");

  // The pages of a large block stay with its arena once it is freed, ready for the next one.
  void* large = Used(std::malloc(16 * kMiB));
  std::memset(large, 1, 16 * kMiB);
  const std::string arena = "arena." + std::to_string(ArenaOf(large)) + ".";
  const std::string stats = "stats.arenas." + std::to_string(ArenaOf(large)) + ".";
  ExpectKeepsPages(arena, "the arena of large blocks");
  std::free(large);
  std::uint64_t epoch = 1;
  ASSERT_EQ(mallctl("epoch", nullptr, nullptr, &epoch, sizeof epoch), 0);
  const std::size_t pageSize = Read<std::size_t>("arenas.page");
  EXPECT_GE(Read<std::size_t>(stats + "pdirty") * pageSize, 16 * kMiB)
      << "the freed block's pages went back to the system";
}

// A zeroed block made of pages freed a moment ago is cleared where it lies: handing the pages back
// and faulting them in again (a fault for each page) is what made software painting, which
// callocs its buffers for every frame, four times slower.
TEST(HeapSettings, AZeroedBlockOfFreedPagesIsClearedWithoutFaultingThemInAgain) {
  constexpr std::size_t kSizes[] = {96 * 1024, 160 * 1024, 1024 * 1024};
  for (const std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    auto* block = static_cast<unsigned char*>(Used(std::malloc(size)));
    std::memset(block, 0xA5, size);
    std::free(block);
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    auto* zeroed = static_cast<unsigned char*>(Used(std::calloc(1, size)));
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    ASSERT_NE(zeroed, nullptr);
    bool allZero = true;
    for (std::size_t i = 0; i < size; ++i) allZero = allZero && zeroed[i] == 0;
    EXPECT_TRUE(allZero);
    const long pages = static_cast<long>(size / 4096);
    EXPECT_LT(after.ru_minflt - before.ru_minflt, pages / 4) << "the freed pages were faulted in again";
    std::free(zeroed);
  }
}

}  // namespace
