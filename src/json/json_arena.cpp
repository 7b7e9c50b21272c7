#include "json/json_arena.h"

#include <algorithm>
#include <cstdlib>

namespace LightJSON::detail {
namespace {

constexpr size_t kSmallestChunk = 512;
constexpr size_t kLargestFirstChunk = size_t{4} << 20;

}  // namespace

Arena* Arena::Create(size_t expected) {
  auto* arena = new Arena();
  arena->nextChunk_ = std::clamp(expected, kSmallestChunk, kLargestFirstChunk);
  return arena;
}

void* Arena::Grow(size_t size, size_t alignment) {
  AddChunk(std::max(nextChunk_, size + alignment + sizeof(Chunk)));
  return Take(size, alignment);
}

void Arena::AddChunk(size_t size) {
  void* memory = std::malloc(size);
  if (!memory) throw std::bad_alloc();
  auto* chunk = static_cast<Chunk*>(memory);
  chunk->next = chunks_;
  chunk->size = size;
  chunks_ = chunk;
  cursor_ = reinterpret_cast<uintptr_t>(chunk + 1);
  limit_ = reinterpret_cast<uintptr_t>(memory) + size;
  // A document larger than the guess doubles the next chunk, so the number
  // of chunks grows with the logarithm of its size.
  nextChunk_ = size * 2;
}

void Arena::Destroy() {
  for (Chunk* chunk = chunks_; chunk;) {
    Chunk* next = chunk->next;
    std::free(chunk);
    chunk = next;
  }
  delete this;
}

}  // namespace LightJSON::detail
