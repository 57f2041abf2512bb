// The script engine's allocator: counted against a bound, small blocks from
// chunks through free lists, large ones from malloc.
#include "session/script_heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vantuo {
namespace {

std::size_t& SizeIn(void* header) { return *static_cast<std::size_t*>(header); }

}  // namespace

ScriptHeapMemory::~ScriptHeapMemory() { ReleaseAll(); }

void ScriptHeapMemory::ReleaseAll() {
  for (void* chunk : chunks_) std::free(chunk);
  taken_ -= chunks_.size() * kChunk;
  chunks_.clear();
  freeSlots_.fill(nullptr);
  carveAt_ = carveEnd_ = nullptr;
}

bool ScriptHeapMemory::Take(std::size_t bytes) {
  if (bytes > limit_ || taken_ > limit_ - bytes) {
    refused_ = true;
    return false;
  }
  taken_ += bytes;
  return true;
}

void* ScriptHeapMemory::AllocateSmall(std::size_t slotBytes) {
  void*& head = freeSlots_[slotBytes / kGranule];
  if (head) {
    void* slot = head;
    std::memcpy(&head, slot, sizeof head);
    return slot;
  }
  if (carveEnd_ - carveAt_ < static_cast<std::ptrdiff_t>(slotBytes)) {
    if (!Take(kChunk)) return nullptr;
    void* chunk = std::malloc(kChunk);
    if (!chunk) {
      taken_ -= kChunk;
      return nullptr;
    }
    chunks_.push_back(chunk);
    carveAt_ = static_cast<char*>(chunk);
    carveEnd_ = carveAt_ + kChunk;
  }
  void* slot = carveAt_;
  carveAt_ += slotBytes;
  return slot;
}

void* ScriptHeapMemory::Allocate(std::size_t size) {
  if (size == 0) return nullptr;
  if (size > limit_) {
    refused_ = true;
    return nullptr;
  }
  const std::size_t total = kHeader + size;
  void* header = nullptr;
  if (total <= kLargestSmall) {
    header = AllocateSmall((total + kGranule - 1) / kGranule * kGranule);
  } else if (Take(total)) {
    header = std::malloc(total);
    if (!header) taken_ -= total;
  }
  if (!header) return nullptr;
  SizeIn(header) = size;
  return static_cast<char*>(header) + kHeader;
}

void ScriptHeapMemory::Free(void* block) {
  if (!block) return;
  void* header = static_cast<char*>(block) - kHeader;
  const std::size_t total = kHeader + SizeIn(header);
  if (total <= kLargestSmall) {
    void*& head = freeSlots_[(total + kGranule - 1) / kGranule];
    std::memcpy(header, &head, sizeof head);
    head = header;
    return;
  }
  taken_ -= total;
  std::free(header);
}

void* ScriptHeapMemory::Reallocate(void* block, std::size_t size) {
  if (!block) return Allocate(size);
  if (size == 0) {
    Free(block);
    return nullptr;
  }
  if (size > limit_) {
    refused_ = true;
    return nullptr;
  }
  void* header = static_cast<char*>(block) - kHeader;
  const std::size_t old = SizeIn(header);
  const std::size_t oldTotal = kHeader + old;
  const std::size_t total = kHeader + size;
  const auto slotOf = [](std::size_t bytes) { return (bytes + kGranule - 1) / kGranule; };
  if (oldTotal <= kLargestSmall && total <= kLargestSmall && slotOf(oldTotal) == slotOf(total)) {
    SizeIn(header) = size;
    return block;
  }
  if (oldTotal > kLargestSmall && total > kLargestSmall) {
    if (total > oldTotal && !Take(total - oldTotal)) return nullptr;
    void* moved = std::realloc(header, total);
    if (!moved) {
      if (total > oldTotal) taken_ -= total - oldTotal;
      return nullptr;
    }
    if (total < oldTotal) taken_ -= oldTotal - total;
    SizeIn(moved) = size;
    return static_cast<char*>(moved) + kHeader;
  }
  void* moved = Allocate(size);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(old, size));
  Free(block);
  return moved;
}

}  // namespace vantuo
