#include "platform/slabpool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define QV_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_POOL_ASAN 1
#endif
#endif

#ifdef QV_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define QV_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QV_POISON(p, n) ((void)(p), (void)(n))
#define QV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace qv {

// The head of a block, at its start (blocks are aligned to their size, so a
// slot finds its block by masking its address).  Slots follow the head.
struct TSlabPool::Block {
  Block* prevPartial = nullptr;
  Block* nextPartial = nullptr;
  Block* prevAll = nullptr;
  Block* nextAll = nullptr;
  void* free = nullptr;   // freed slots, each holding the next one's address
  std::size_t used = 0;   // slots handed out
  std::size_t fresh = 0;  // slots never handed out start here
  bool inPartial = false;
};

namespace {

constexpr std::size_t kHeadSize = 64;

char* SlotAt(void* block, std::size_t slotSize, std::size_t i) {
  return static_cast<char*>(block) + kHeadSize + i * slotSize;
}

void* MapBlock() {
#ifdef QV_POOL_ASAN
  // From the heap, so that leak checking scans what the slots point to.
  return std::aligned_alloc(TSlabPool::kBlockSize, TSlabPool::kBlockSize);
#else
  // Twice the size, then the aligned middle is kept.
  const std::size_t size = TSlabPool::kBlockSize;
  void* raw = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + size - 1) & ~(size - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + 2 * size;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
  void* block = reinterpret_cast<void*>(aligned);
  // Best effort: without huge pages the block simply faults page by page.
  madvise(block, size, MADV_HUGEPAGE);
  return block;
#endif
}

void UnmapBlock(void* block) {
#ifdef QV_POOL_ASAN
  QV_UNPOISON(block, TSlabPool::kBlockSize);
  std::free(block);
#else
  munmap(block, TSlabPool::kBlockSize);
#endif
}

}  // namespace

// The helper thread that maps and touches blocks ahead.  Made once and never
// destroyed (it may be waiting while static objects go at exit).
struct TSlabAhead {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<TSlabPool*> asked;

  static TSlabAhead& Instance() {
    static TSlabAhead* ahead = [] {
      auto* a = new TSlabAhead;
      std::thread([a] { a->Run(); }).detach();
      return a;
    }();
    return *ahead;
  }

  void Ask(TSlabPool* pool) {
    {
      std::lock_guard lock(mutex);
      asked.push_back(pool);
    }
    wake.notify_one();
  }

  void Run() {
    for (;;) {
      TSlabPool* pool;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return !asked.empty(); });
        pool = asked.front();
        asked.pop_front();
      }
      void* block = MapBlock();
      if (block != nullptr) {
        // Every page written once: the faults (and the clearing) happen here.
        auto* bytes = static_cast<volatile char*>(block);
        for (std::size_t i = 0; i < TSlabPool::kBlockSize; i += 4096) bytes[i] = 0;
      }
      // Told under the lock: a pool that waits to be destroyed goes only
      // once this thread is done with it.
      std::lock_guard lock(pool->mutex_);
      pool->ahead_ = block;
      pool->aheadAsked_ = false;
      pool->aheadDone_.notify_all();
    }
  }
};

TSlabPool::TSlabPool(std::size_t slotSize)
    : slotSize_((slotSize + 15) / 16 * 16),
      capacity_(slotSize_ == 0 ? 0 : (kBlockSize - kHeadSize) / slotSize_) {
  static_assert(sizeof(Block) <= kHeadSize);
  if (slotSize == 0 || capacity_ < 16) throw std::invalid_argument("TSlabPool: bad slot size");
}

TSlabPool::~TSlabPool() {
  {
    std::unique_lock lock(mutex_);
    aheadDone_.wait(lock, [&] { return !aheadAsked_; });
  }
  if (ahead_ != nullptr) UnmapBlock(ahead_);
  while (all_ != nullptr) {
    Block* next = all_->nextAll;
    ReleaseBlock(all_);
    all_ = next;
  }
  if (spare_ != nullptr) ReleaseBlock(spare_);
}

TSlabPool::Block* TSlabPool::BlockOf(void* slot) {
  return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(slot) & ~(kBlockSize - 1));
}

// Memory for a new block: the one made ready ahead when there is one.
// Called with the mutex held.
void* TSlabPool::TakeMemory() {
#ifdef QV_POOL_ASAN
  return MapBlock();
#else
  // A pool asks for a block ahead once it holds this many (32 MB): small
  // projects never hold the extra block.
  constexpr std::size_t kAheadFrom = 16;
  void* memory = std::exchange(ahead_, nullptr);
  if (memory == nullptr) memory = MapBlock();
  if (!aheadAsked_ && blocks_ + 1 >= kAheadFrom) {
    aheadAsked_ = true;
    TSlabAhead::Instance().Ask(this);
  }
  return memory;
#endif
}

TSlabPool::Block* TSlabPool::NewBlock() {
  void* memory = TakeMemory();
  if (memory == nullptr) throw std::bad_alloc();
  ++blocks_;
  QV_POISON(memory, kBlockSize);
  QV_UNPOISON(memory, sizeof(Block));
  return new (memory) Block;
}

void TSlabPool::ReleaseBlock(Block* block) {
  --blocks_;
  UnmapBlock(block);
}

void TSlabPool::LinkPartial(Block* block) {
  block->inPartial = true;
  block->prevPartial = nullptr;
  block->nextPartial = partial_;
  if (partial_ != nullptr) partial_->prevPartial = block;
  partial_ = block;
}

void TSlabPool::UnlinkPartial(Block* block) {
  block->inPartial = false;
  if (block->prevPartial != nullptr)
    block->prevPartial->nextPartial = block->nextPartial;
  else
    partial_ = block->nextPartial;
  if (block->nextPartial != nullptr) block->nextPartial->prevPartial = block->prevPartial;
}

void* TSlabPool::Allocate() {
  std::lock_guard lock(mutex_);
  Block* block = partial_;
  if (block == nullptr) {
    if (spare_ != nullptr) {
      block = spare_;
      spare_ = nullptr;
    } else {
      block = NewBlock();
    }
    block->prevAll = nullptr;
    block->nextAll = all_;
    if (all_ != nullptr) all_->prevAll = block;
    all_ = block;
    LinkPartial(block);
  }
  void* slot;
  if (block->free != nullptr) {
    slot = block->free;
    QV_UNPOISON(slot, sizeof(void*));
    block->free = *static_cast<void**>(slot);
  } else {
    slot = SlotAt(block, slotSize_, block->fresh++);
  }
  if (++block->used == capacity_) UnlinkPartial(block);
  QV_UNPOISON(slot, slotSize_);
  return slot;
}

void TSlabPool::Free(void* slot) {
  if (slot == nullptr) return;
  Block* block = BlockOf(slot);
  std::lock_guard lock(mutex_);
  *static_cast<void**>(slot) = block->free;
  QV_POISON(slot, slotSize_);
  block->free = slot;
  if (!block->inPartial) LinkPartial(block);
  if (--block->used != 0) return;
  // Empty: out of the lists; kept as the spare or given back.
  UnlinkPartial(block);
  if (block->prevAll != nullptr)
    block->prevAll->nextAll = block->nextAll;
  else
    all_ = block->nextAll;
  if (block->nextAll != nullptr) block->nextAll->prevAll = block->prevAll;
  if (spare_ == nullptr) {
    block->free = nullptr;
    block->fresh = 0;
    spare_ = block;
  } else {
    ReleaseBlock(block);
  }
}

std::size_t TSlabPool::BlockCount() const {
  std::lock_guard lock(mutex_);
  return blocks_;
}

}  // namespace qv
