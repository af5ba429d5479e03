// The block pool behind the drawing items: blocks of every size are aligned, never overlap a
// block still in use, come back for the same size once given back, two threads may take and
// give blocks at once, and blocks one thread gives come to the others. The pointer set the bulk
// deletions use holds each pointer once.
#include "foundation/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/pointer_set.h"

namespace {

struct TBlock {
  unsigned char* Data;
  std::size_t Size;
};

// Whether any two of the blocks share a byte.
bool Overlap(std::vector<TBlock> blocks) {
  std::sort(blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) { return a.Data < b.Data; });
  for (std::size_t k = 1; k < blocks.size(); ++k)
    if (blocks[k - 1].Data + blocks[k - 1].Size > blocks[k].Data) return true;
  return false;
}

}  // namespace

TEST(BlockPool, BlocksOfEverySizeAreAlignedApartAndKeepTheirBytes) {
  // Sizes within one class, across class borders, the largest pooled and beyond it.
  const std::size_t sizes[] = {1, 8, 16, 17, 48, 584, 776, 2047, 2048, 2049, 5000};
  std::vector<TBlock> blocks;
  for (int round = 0; round < 300; ++round)
    for (std::size_t size : sizes) {
      auto* data = static_cast<unsigned char*>(AllocatePoolBlock(size));
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % alignof(std::max_align_t), 0u) << size;
      std::memset(data, static_cast<int>(blocks.size() % 251), size);
      blocks.push_back({data, size});
    }
  EXPECT_FALSE(Overlap(blocks));
  for (std::size_t k = 0; k < blocks.size(); ++k)
    for (std::size_t b = 0; b < blocks[k].Size; b += 97)
      ASSERT_EQ(blocks[k].Data[b], static_cast<unsigned char>(k % 251)) << "block " << k;

  // Every other block given back comes again for its size; the others stay untouched.
  std::vector<TBlock> again;
  for (std::size_t k = 0; k < blocks.size(); k += 2) FreePoolBlock(blocks[k].Data, blocks[k].Size);
  for (std::size_t k = 0; k < blocks.size(); k += 2) {
    auto* data = static_cast<unsigned char*>(AllocatePoolBlock(blocks[k].Size));
    std::memset(data, 0xEE, blocks[k].Size);
    again.push_back({data, blocks[k].Size});
  }
  std::vector<TBlock> live = again;
  for (std::size_t k = 1; k < blocks.size(); k += 2) {
    live.push_back(blocks[k]);
    for (std::size_t b = 0; b < blocks[k].Size; b += 97)
      ASSERT_EQ(blocks[k].Data[b], static_cast<unsigned char>(k % 251)) << "block " << k;
  }
  EXPECT_FALSE(Overlap(live));
  for (const TBlock& block : live) FreePoolBlock(block.Data, block.Size);
}

TEST(BlockPool, TwoThreadsTakeAndGiveBlocksAtOnce) {
  auto work = [](int seed, std::vector<TBlock>& kept) {
    std::vector<TBlock> held;
    for (int k = 0; k < 20000; ++k) {
      const std::size_t size = 16 + static_cast<std::size_t>((k * 37 + seed * 11) % 700);
      auto* data = static_cast<unsigned char*>(AllocatePoolBlock(size));
      std::memset(data, seed, size);
      held.push_back({data, size});
      // Give back most of them on the way, some from the other end.
      if (k % 3 == 2) {
        FreePoolBlock(held.front().Data, held.front().Size);
        held.erase(held.begin());
        FreePoolBlock(held.back().Data, held.back().Size);
        held.pop_back();
      }
    }
    kept = std::move(held);
  };
  std::vector<TBlock> a, b;
  std::thread first(work, 1, std::ref(a)), second(work, 2, std::ref(b));
  first.join();
  second.join();
  for (const auto& [blocks, seed] : {std::pair{&a, 1}, std::pair{&b, 2}})
    for (const TBlock& block : *blocks) ASSERT_EQ(block.Data[block.Size - 1], seed);
  std::vector<TBlock> all(a);
  all.insert(all.end(), b.begin(), b.end());
  EXPECT_FALSE(Overlap(all));
  for (const TBlock& block : all) FreePoolBlock(block.Data, block.Size);
}

// Blocks one thread gives back come to another: those it keeps for itself when it ends, and
// the many it gives while it runs past what it keeps. A size no other test uses, so that the
// blocks taken are the ones given (the lowest first).
TEST(BlockPool, BlocksAThreadGivesComeToOtherThreads) {
  constexpr std::size_t kSize = 1500;
  const auto take = [](std::size_t count) {
    std::vector<void*> blocks;
    for (std::size_t k = 0; k < count; ++k) blocks.push_back(AllocatePoolBlock(kSize));
    std::sort(blocks.begin(), blocks.end());
    return blocks;
  };
  const auto giveAll = [](const std::vector<void*>& blocks) {
    for (void* block : blocks) FreePoolBlock(block, kSize);
  };
  // A few, kept by the thread until it ends.
  const std::vector<void*> few = take(10);
  std::thread(giveAll, std::cref(few)).join();
  EXPECT_EQ(take(10), few);

  // Thousands, given while the thread still runs (it waits until they are taken again).
  const std::vector<void*> many = take(3000);
  std::mutex lock;
  std::condition_variable changed;
  bool given = false, taken = false;
  std::thread giver([&] {
    giveAll(many);
    std::unique_lock<std::mutex> hold(lock);
    given = true;
    changed.notify_all();
    changed.wait(hold, [&] { return taken; });
  });
  std::vector<void*> again;
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return given; });
    again = take(3000);
    taken = true;
    changed.notify_all();
  }
  giver.join();
  std::vector<void*> common;
  std::set_intersection(again.begin(), again.end(), many.begin(), many.end(), std::back_inserter(common));
  // All but the few hundred the giver keeps until it ends.
  EXPECT_GE(common.size(), 2500u);
  giveAll(again);
  giveAll(few);
}

// A thread takes new blocks a batch at a time; what is left of its batch when it ends comes to
// the next thread that asks, right behind the block it took. A size no other test uses.
TEST(BlockPool, TheRestOfAThreadsBatchComesToOtherThreads) {
  constexpr std::size_t kSize = 1800;
  char* first = nullptr;
  std::thread([&first] { first = static_cast<char*>(AllocatePoolBlock(kSize)); }).join();
  char* next = static_cast<char*>(AllocatePoolBlock(kSize));
  EXPECT_GE(next, first + kSize);
  EXPECT_LT(next, first + 2 * kSize);
  FreePoolBlock(next, kSize);
  FreePoolBlock(first, kSize);
}

// However the blocks die, those a thread passed on come again lowest address first, so that the
// lines of the next view lie side by side in the order they are made; handed out in the order
// they died, every round of making and freeing a view scattered its lines further and made the
// next round slower. Only the few hundred the thread kept come first, newest first. A size no
// other test uses.
TEST(BlockPool, FreedBlocksComeAgainLowestAddressFirst) {
  constexpr std::size_t kSize = 1200;
  constexpr std::size_t kCount = 4000;
  constexpr std::size_t kMostKept = 257;
  std::vector<void*> blocks;
  for (std::size_t k = 0; k < kCount; ++k) blocks.push_back(AllocatePoolBlock(kSize));
  for (int round = 0; round < 3; ++round) {
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(static_cast<unsigned>(round)));
    for (void* block : blocks) FreePoolBlock(block, kSize);
    std::vector<void*> again;
    for (std::size_t k = 0; k < kCount; ++k) again.push_back(AllocatePoolBlock(kSize));
    EXPECT_TRUE(std::is_sorted(again.begin() + kMostKept, again.end())) << "round " << round;
    std::vector<void*> sorted(again);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    blocks = std::move(again);
  }
  for (void* block : blocks) FreePoolBlock(block, kSize);
}

TEST(PointerSet, HoldsEachPointerOnceAcrossGrowth) {
  std::vector<int> values(5000);
  TPointerSet set;
  for (int round = 0; round < 2; ++round)
    for (std::size_t k = 0; k < values.size(); k += 2) set.Insert(&values[k]);
  set.Insert(nullptr);
  EXPECT_EQ(set.Size(), values.size() / 2);
  for (std::size_t k = 0; k < values.size(); ++k) EXPECT_EQ(set.Contains(&values[k]), k % 2 == 0) << k;
  EXPECT_FALSE(set.Contains(nullptr));
  set.Clear();
  EXPECT_EQ(set.Size(), 0u);
  EXPECT_FALSE(set.Contains(&values[0]));
  const std::vector<int*> some{&values[3], &values[7], &values[3]};
  const TPointerSet made(some);
  EXPECT_EQ(made.Size(), 2u);
  EXPECT_TRUE(made.Contains(&values[7]));
}
