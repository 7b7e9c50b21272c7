// Arena: the memory of one parsed document's values and texts. The parser
// takes value blocks (each a shared value's count and body) and texts from a
// few large chunks instead of one heap allocation each; every value keeps the arena
// alive, so a handle to any part of the document stays valid on its own, and
// the chunks go back to the heap when the last value is released.
//
// Threading: only the parsing thread allocates; values may be released on
// any thread (the count of live values is atomic).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace LightJSON::detail {

class Arena {
 public:
  // `expected` is a guess of the bytes the document will take.
  static Arena* Create(size_t expected);

  // A value's block, counted until its Release.
  void* Allocate(size_t size, size_t alignment) {
    ++allocated_;
    return Take(size, alignment);
  }

  // Bytes for a text, which lives as long as the arena and is not counted.
  char* AllocateText(size_t size) { return static_cast<char*>(Take(size, 1)); }

  // `count` value blocks are no longer used.
  void Release(int64_t count = 1) {
    if (live_.fetch_sub(count, std::memory_order_acq_rel) == count) Destroy();
  }

  // The parser is done handing out blocks: from now on the arena lives as
  // long as its values.
  void Seal() {
    const int64_t change = static_cast<int64_t>(allocated_) - kParserHold;
    if (live_.fetch_add(change, std::memory_order_acq_rel) + change == 0) Destroy();
  }

 private:
  struct Chunk {
    Chunk* next;
    size_t size;
  };

  // Held by the parser until Seal, larger than any number of values, so
  // early releases cannot bring the count to zero while blocks are handed
  // out.
  static constexpr int64_t kParserHold = int64_t{1} << 62;

  Arena() = default;
  void* Take(size_t size, size_t alignment) {
    uintptr_t at = (cursor_ + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
    if (at + size > limit_) return Grow(size, alignment);
    cursor_ = at + size;
    return reinterpret_cast<void*>(at);
  }
  void* Grow(size_t size, size_t alignment);
  void AddChunk(size_t size);
  void Destroy();

  uintptr_t cursor_ = 0;
  uintptr_t limit_ = 0;
  size_t nextChunk_ = 0;
  uint64_t allocated_ = 0;
  Chunk* chunks_ = nullptr;
  std::atomic<int64_t> live_{kParserHold};
};

// While a thread tears a document down, the releases of one arena's blocks
// are summed here and handed over in one step when the outermost teardown
// ends, instead of one atomic step per value. The value being torn down is
// released after its batch ends, so the batch itself never frees the memory
// of a value that is still running its destructor.
class ReleaseBatch {
 public:
  ReleaseBatch() : active_(tActive == nullptr) {
    if (active_) tActive = this;
  }
  ~ReleaseBatch() {
    if (!active_) return;
    tActive = nullptr;
    if (count_ > 0) arena_->Release(count_);
  }
  ReleaseBatch(const ReleaseBatch&) = delete;
  ReleaseBatch& operator=(const ReleaseBatch&) = delete;

  // True when the release was counted in this thread's batch; a batch sums
  // the first arena it meets, the others release at once.
  static bool Absorb(Arena* arena) noexcept {
    ReleaseBatch* batch = tActive;
    if (!batch) return false;
    if (!batch->arena_) batch->arena_ = arena;
    if (batch->arena_ != arena) return false;
    ++batch->count_;
    return true;
  }

 private:
  static inline thread_local ReleaseBatch* tActive = nullptr;

  const bool active_;
  Arena* arena_ = nullptr;
  int64_t count_ = 0;
};

// Allocator for std::allocate_shared: the count and value of one shared
// value in one arena block.
template <class T>
class ArenaAllocator {
 public:
  using value_type = T;

  explicit ArenaAllocator(Arena* arena) noexcept : arena_(arena) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) noexcept : arena_(other.arena()) {}

  T* allocate(size_t count) { return static_cast<T*>(arena_->Allocate(count * sizeof(T), alignof(T))); }
  void deallocate(T*, size_t) noexcept {
    if (!ReleaseBatch::Absorb(arena_)) arena_->Release();
  }

  Arena* arena() const noexcept { return arena_; }
  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const noexcept {
    return arena_ == other.arena();
  }

 private:
  Arena* arena_;
};

}  // namespace LightJSON::detail
