#include "platform/slabpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace qv {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_ASAN 1
#endif
#endif

struct Live {
  unsigned char* p;
  unsigned char tag;
};

// Random allocations and frees over several blocks: every live slot is
// aligned, keeps what was written into it, never overlaps another, and the
// blocks go back once everything is free.
TEST(SlabPool, SlotsStayDistinctAndBlocksGoBack) {
  TSlabPool pool(1000);
  ASSERT_EQ(pool.SlotSize(), 1008u);
  std::mt19937 rng(7);
  std::vector<Live> live;
  for (int round = 0; round < 20000; ++round) {
    if (live.empty() || rng() % 3 != 0) {
      auto* p = static_cast<unsigned char*>(pool.Allocate());
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
      const auto tag = static_cast<unsigned char>(round);
      std::memset(p, tag, pool.SlotSize());
      live.push_back({p, tag});
    } else {
      const std::size_t i = rng() % live.size();
      pool.Free(live[i].p);
      live[i] = live.back();
      live.pop_back();
    }
  }
  EXPECT_GT(pool.BlockCount(), 2u);
  std::sort(live.begin(), live.end(), [](const Live& a, const Live& b) { return a.p < b.p; });
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (i > 0) {
      ASSERT_GE(live[i].p, live[i - 1].p + pool.SlotSize());
    }
    ASSERT_EQ(live[i].p[0], live[i].tag);
    ASSERT_EQ(live[i].p[pool.SlotSize() - 1], live[i].tag);
  }
  for (const Live& l : live) pool.Free(l.p);
  EXPECT_EQ(pool.BlockCount(), 1u);  // the spare
  void* again = pool.Allocate();
  EXPECT_EQ(pool.BlockCount(), 1u);
  pool.Free(again);
}

// A block that became the spare starts again at its first slot when it is
// reused: every slot it hands out lies inside it, after its head.  Only the
// addresses are looked at, so a slot handed out past its block is caught in
// every build, not only by AddressSanitizer.
TEST(SlabPool, SlotsOfAReusedSpareBlockLieInsideIt) {
  for (std::size_t size : {1000u, 48u}) {
    SCOPED_TRACE(size);
    TSlabPool pool(size);
    const std::size_t slot = pool.SlotSize();
    const auto blockOf = [](const void* p) {
      return reinterpret_cast<std::uintptr_t>(p) & ~(TSlabPool::kBlockSize - 1);
    };
    const auto inside = [&](const void* p) {
      const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) - blockOf(p);
      return offset > 0 && offset + slot <= TSlabPool::kBlockSize;
    };
    // Fill one block; the next slot opens a second block.
    std::vector<void*> first{pool.Allocate()};
    void* second = nullptr;
    while (second == nullptr) {
      void* p = pool.Allocate();
      if (blockOf(p) == blockOf(first[0]))
        first.push_back(p);
      else
        second = p;
    }
    const std::size_t capacity = first.size();
    pool.Free(second);  // the second block, empty, becomes the spare
    for (void* p : first) pool.Free(p);
    ASSERT_EQ(pool.BlockCount(), 1u);

    // The spare block serves a whole block's worth, then a new block follows.
    std::set<std::uintptr_t> seen;
    std::vector<void*> again;
    for (std::size_t i = 0; i <= capacity; ++i) {
      void* p = pool.Allocate();
      EXPECT_TRUE(inside(p)) << "slot " << i;
      EXPECT_TRUE(seen.insert(reinterpret_cast<std::uintptr_t>(p)).second) << "slot " << i;
      if (i < capacity) {
        EXPECT_EQ(blockOf(p), blockOf(again.empty() ? p : again[0])) << i;
      }
      again.push_back(p);
    }
    EXPECT_NE(blockOf(again.back()), blockOf(again[0]));
    for (void* p : again) pool.Free(p);
  }
}

// Slots made on one thread and freed on another while both keep working.
TEST(SlabPool, WorkerMakesGuiThreadFrees) {
  TSlabPool pool(160);
  constexpr int kCount = 30000;
  std::vector<void*> made(kCount, nullptr);
  std::atomic<int> ready{0};
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) {
      made[static_cast<std::size_t>(i)] = pool.Allocate();
      std::memset(made[static_cast<std::size_t>(i)], 1, pool.SlotSize());
      ready.store(i + 1, std::memory_order_release);
    }
  });
  std::vector<void*> own;
  for (int freed = 0; freed < kCount;) {
    if (freed < ready.load(std::memory_order_acquire)) {
      pool.Free(made[static_cast<std::size_t>(freed++)]);
    } else if (own.size() < 20000) {
      own.push_back(pool.Allocate());
    } else {
      std::this_thread::yield();
    }
  }
  worker.join();
  std::sort(own.begin(), own.end());
  EXPECT_EQ(std::adjacent_find(own.begin(), own.end()), own.end());
  for (void* p : own) pool.Free(p);
  EXPECT_EQ(pool.BlockCount(), 1u);
}

// Pools that grow past 16 blocks (so blocks are made ready ahead) and are
// destroyed at once, while a block may still be on its way: every slot is
// fresh and distinct, and nothing is touched after the pool went.
TEST(SlabPool, GrowingPoolsComeAndGoWhileBlocksAreMadeAhead) {
  for (int round = 0; round < 12; ++round) {
    auto pool = std::make_unique<TSlabPool>(64 * 1024);  // 31 slots a block
    std::vector<void*> slots;
    for (int i = 0; i < 31 * (17 + round % 3); ++i) {
      slots.push_back(pool->Allocate());
      std::memset(slots.back(), round, pool->SlotSize());
    }
    std::sort(slots.begin(), slots.end());
    ASSERT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end());
    EXPECT_EQ(pool->BlockCount(), static_cast<std::size_t>(17 + round % 3));
    if (round % 2 == 0)
      for (void* p : slots) pool->Free(p);
    pool.reset();
  }
}

#ifdef QV_TEST_ASAN
// A pooled object read after its delete is reported like any heap object.
TEST(SlabPoolDeathTest, UseAfterFreeIsReported) {
  TSlabPool pool(64);
  auto* p = static_cast<volatile char*>(pool.Allocate());
  p[10] = 1;
  pool.Free(const_cast<char*>(p));
  EXPECT_DEATH(p[10] = 2, "AddressSanitizer");
}
#endif

}  // namespace
}  // namespace qv
