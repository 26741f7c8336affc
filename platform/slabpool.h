// TSlabPool: fixed-size slots carved out of large blocks, for objects a
// project holds by the tens of thousands (tree nodes, topic records).
//
// One block of 2 MB holds thousands of slots, so an import or a project load
// asks the system for memory a few times instead of once per object, and the
// block is marked for huge pages: its first touch costs one fault instead of
// one per 4 kB page.  Once a pool has grown past 32 MB, the next block
// is mapped and touched ahead on a helper thread, so a growing pool does not
// wait for the system to clear fresh memory.  Freed slots are reused (last freed, first taken) and
// a block whose slots are all free goes back to the system (one empty block is kept for the next
// burst).
//
// Thread-safe: objects are made on a worker and freed on the GUI thread.
// Built with AddressSanitizer, blocks come from the ordinary heap (so leak
// checking sees what pooled objects point to) and every slot that is not
// handed out is poisoned, so a use after free of a pooled object is reported.
//
// A class takes its objects from a pool through QV_POOLED_NEW (below).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace qv {

class TSlabPool {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{2} << 20;

  // Slots of at least `slotSize` bytes (rounded up to 16); a slot must fit a
  // block with room to spare.
  explicit TSlabPool(std::size_t slotSize);
  // Never destroyed while objects live: pools are meant to live as long as
  // the program (see QV_POOLED_NEW).
  ~TSlabPool();
  TSlabPool(const TSlabPool&) = delete;
  TSlabPool& operator=(const TSlabPool&) = delete;

  std::size_t SlotSize() const { return slotSize_; }
  // A slot of SlotSize() bytes, aligned to 16.  Throws std::bad_alloc.
  void* Allocate();
  // Gives back a slot of this pool.
  void Free(void* slot);

  // Blocks held from the system (empty spare included; the block made ready
  // ahead is not counted).
  std::size_t BlockCount() const;

 private:
  struct Block;
  static Block* BlockOf(void* slot);
  Block* NewBlock();
  void ReleaseBlock(Block* block);
  void LinkPartial(Block* block);
  void UnlinkPartial(Block* block);
  void* TakeMemory();
  friend struct TSlabAhead;

  const std::size_t slotSize_;
  const std::size_t capacity_;  // slots per block
  mutable std::mutex mutex_;
  Block* partial_ = nullptr;  // blocks with a free slot
  Block* all_ = nullptr;      // every block but the spare
  Block* spare_ = nullptr;    // one empty block kept back
  std::size_t blocks_ = 0;
  void* ahead_ = nullptr;    // a block touched ahead, not yet in use
  bool aheadAsked_ = false;  // the helper thread is making one
  std::condition_variable aheadDone_;
};

}  // namespace qv

// Class-specific allocation from one pool per class.  Objects of exactly the
// class's size use the pool; a derived class of another size, and arrays, use
// the ordinary heap.  The pool is never destroyed, so objects freed during
// static destruction still have it.
#define QV_POOLED_NEW(Class)                                                     \
  static ::qv::TSlabPool& SlabPool() {                                           \
    static ::qv::TSlabPool* pool = new ::qv::TSlabPool(sizeof(Class));           \
    return *pool;                                                                \
  }                                                                              \
  static void* operator new(std::size_t size) {                                  \
    return size == sizeof(Class) ? SlabPool().Allocate() : ::operator new(size); \
  }                                                                              \
  static void operator delete(void* p, std::size_t size) noexcept {              \
    if (size == sizeof(Class))                                                   \
      SlabPool().Free(p);                                                        \
    else                                                                         \
      ::operator delete(p);                                                      \
  }
