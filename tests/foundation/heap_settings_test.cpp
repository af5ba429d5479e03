#include "foundation/heap_settings.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(HeapSettings, ALargeBlockComesFromTheHeapAndStaysWithItWhenFreed) {
  // A block of 4 MiB comes from the system as fresh pages by default, and goes back to it when
  // freed; set up for reuse, the heap serves it and keeps it.
  KeepHeapForReuse();
  constexpr std::size_t kSize = std::size_t{4} << 20;
  const struct mallinfo2 before = mallinfo2();
  void* block = std::malloc(kSize);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kSize);
  const struct mallinfo2 held = mallinfo2();
  EXPECT_EQ(held.hblkhd, before.hblkhd) << "the block was mapped from the system apart from the heap";
  EXPECT_GE(held.arena, before.arena + kSize);
  std::free(block);
  const struct mallinfo2 after = mallinfo2();
  EXPECT_EQ(after.arena, held.arena) << "the freed block went back to the system";
}

}  // namespace
