#pragma once

// The memory of a script engine's heap: an allocator that counts what it takes
// from the system and refuses past a bound, with free lists for the small
// blocks an engine makes and drops by the thousand in every evaluation.

#include <array>
#include <cstddef>
#include <vector>

namespace vantuo {

class ScriptHeapMemory {
 public:
  ScriptHeapMemory() = default;
  ~ScriptHeapMemory();
  ScriptHeapMemory(const ScriptHeapMemory&) = delete;
  ScriptHeapMemory& operator=(const ScriptHeapMemory&) = delete;

  // The most it may take; what it holds already stays.
  void SetLimit(std::size_t bytes) { limit_ = bytes; }

  // As malloc, realloc and free; null when the bound refuses (or the system
  // has nothing), and for a size of 0. A refused reallocation leaves the
  // block as it was.
  void* Allocate(std::size_t size);
  void* Reallocate(void* block, std::size_t size);
  void Free(void* block);

  // Gives every small block's memory back to the system. Only once every
  // block is freed (the engine's heap is gone).
  void ReleaseAll();

  // Taken from the system: the small blocks' chunks, used or free, and the
  // large blocks.
  std::size_t taken() const { return taken_; }
  // Whether the bound refused something since the last ClearRefused.
  bool refused() const { return refused_; }
  void ClearRefused() { refused_ = false; }

 private:
  static constexpr std::size_t kHeader = alignof(std::max_align_t);  // the size, in front of each block
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kLargestSmall = 512;  // header included
  static constexpr std::size_t kChunk = 64 * 1024;

  bool Take(std::size_t bytes);
  void* AllocateSmall(std::size_t slotBytes);

  std::size_t limit_ = 0;
  std::size_t taken_ = 0;
  bool refused_ = false;
  std::array<void*, kLargestSmall / kGranule + 1> freeSlots_{};  // by size in granules
  std::vector<void*> chunks_;
  char* carveAt_ = nullptr;
  char* carveEnd_ = nullptr;
};

}  // namespace vantuo
