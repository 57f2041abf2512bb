#include "session/script_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vantuo {
namespace {

TEST(ScriptHeapMemory, RefusesPastTheLimitAndCountsWhatItTakes) {
  ScriptHeapMemory memory;
  memory.SetLimit(256 * 1024);
  void* large = memory.Allocate(100 * 1024);
  ASSERT_NE(large, nullptr);
  EXPECT_GE(memory.taken(), 100u * 1024);
  EXPECT_EQ(memory.Allocate(200 * 1024), nullptr);
  EXPECT_TRUE(memory.refused());
  memory.ClearRefused();

  // A refused growth leaves the block as it was.
  std::memset(large, 'x', 100 * 1024);
  EXPECT_EQ(memory.Reallocate(large, 300 * 1024), nullptr);
  EXPECT_TRUE(memory.refused());
  EXPECT_EQ(static_cast<char*>(large)[100 * 1024 - 1], 'x');
  large = memory.Reallocate(large, 10);  // from a large block to a small one, the text kept
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(std::memcmp(large, "xxxxxxxxxx", 10), 0);
  memory.Free(large);
  EXPECT_EQ(memory.Allocate(0), nullptr);
}

TEST(ScriptHeapMemory, SmallBlocksAreReusedAndKeepTheirContents) {
  ScriptHeapMemory memory;
  memory.SetLimit(1 << 20);
  std::vector<void*> blocks;
  for (int i = 0; i < 1000; ++i) {
    void* block = memory.Allocate(static_cast<std::size_t>(1 + i % 300));
    ASSERT_NE(block, nullptr) << i;
    std::memset(block, i % 251, static_cast<std::size_t>(1 + i % 300));
    blocks.push_back(block);
  }
  const std::size_t taken = memory.taken();
  for (int i = 0; i < 1000; ++i) {
    const auto* bytes = static_cast<const unsigned char*>(blocks[static_cast<std::size_t>(i)]);
    ASSERT_EQ(bytes[i % 300], i % 251) << i;  // no block overlaps another
    memory.Free(blocks[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < 1000; ++i) memory.Free(memory.Allocate(static_cast<std::size_t>(1 + i % 300)));
  EXPECT_EQ(memory.taken(), taken);  // the freed slots served again
  void* grown = memory.Allocate(20);
  std::memcpy(grown, "0123456789abcdefghi", 20);
  grown = memory.Reallocate(grown, 400);
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(static_cast<const char*>(grown), "0123456789abcdefghi");
  memory.Free(grown);
  memory.ReleaseAll();
  EXPECT_EQ(memory.taken(), 0u);
}

}  // namespace
}  // namespace vantuo
