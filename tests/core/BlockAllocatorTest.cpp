/*
 * Runs the same tests on SD::BlockAllocator in both heap and guard-page mode, checking the records
 * that every allocation leaves, and that a double free or the free of a foreign pointer kills the
 * process. Guard-page mode also gets checks that each block ends exactly where its guard page
 * begins, and that overruns and accesses after free fault.
 */
#include "core/BlockAllocator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/os/VirtualMemory.h"
#include "support/FreedBlocks.h"

namespace {

using Mode = SD::BlockAllocator::Mode;

class BlockAllocatorModes : public testing::TestWithParam<Mode> {};

// Records outlive Free: a freed block stays listed with live false. Ids count from 1, and with the
// default size each record shows 116 bytes. Free(nullptr) is ignored, so the freed count stays at
// 1.
TEST_P(BlockAllocatorModes, RecordsEveryBlockWithItsIdAndTag) {
    SD::BlockAllocator allocator(GetParam());
    void* first = allocator.Allocate(0x1111);
    void* second = allocator.Allocate(0x2222);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    std::memset(first, 0xAA, SD::BlockAllocator::kDefaultBlockSize);
    std::memset(second, 0xBB, SD::BlockAllocator::kDefaultBlockSize);

    allocator.Free(first);
    void* third = allocator.Allocate(0x3333);
    ASSERT_NE(third, nullptr);
    allocator.Free(nullptr);

    ASSERT_EQ(allocator.RecordCount(), 3);
    EXPECT_EQ(qvtest::FreedBlocks(allocator), 1);
    const auto& records = allocator.Records();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].id, i + 1);
        EXPECT_EQ(records[i].size, 116u);
        EXPECT_EQ(records[i].mode, GetParam());
    }
    EXPECT_EQ(records[0].tag, 0x1111u);
    EXPECT_FALSE(records[0].live);
    EXPECT_TRUE(records[1].live);
    EXPECT_EQ(records[2].block, third);
    EXPECT_EQ(records[2].tag, 0x3333u);
    allocator.Free(second);
    allocator.Free(third);
    EXPECT_EQ(qvtest::FreedBlocks(allocator), 3);
}

TEST_P(BlockAllocatorModes, AnAddressHandedOutAgainCanBeFreedAgain) {
    SD::BlockAllocator allocator(GetParam());
    // Freeing right after each allocation may hand the same address out again; each of the 20
    // frees must still count.
    for (int i = 0; i < 20; ++i) allocator.Free(allocator.Allocate(0));
    EXPECT_EQ(qvtest::FreedBlocks(allocator), 20);
}

TEST_P(BlockAllocatorModes, FreeingABlockTwiceOrAStrangerStopsTheProgram) {
    // The empty pattern accepts any output, so only the process's death is checked.
    EXPECT_DEATH(
        {
            SD::BlockAllocator allocator(GetParam());
            void* block = allocator.Allocate(0);
            allocator.Free(block);
            allocator.Free(block);
        },
        "");
    EXPECT_DEATH(
        {
            SD::BlockAllocator allocator(GetParam());
            int stranger = 0;
            allocator.Allocate(0);
            allocator.Free(&stranger);
        },
        "");
}

INSTANTIATE_TEST_SUITE_P(Both, BlockAllocatorModes, testing::Values(Mode::Heap, Mode::GuardPage),
                         [](const auto& info) { return info.param == Mode::Heap ? "Heap" : "GuardPage"; });

TEST(BlockAllocator, GuardedBlockEndsWhereTheGuardPageBegins) {
    const size_t page = platform::PageSize();
    struct Case {
        uint32_t size;
        uint32_t pages;
    };
    // The page count is the data pages plus one guard page. A one-page request fits in one data
    // page, giving 2, while a request one byte over a page needs two data pages, giving 3.
    for (Case c : {Case{116, 2}, Case{1, 2}, Case{uint32_t(page), 2}, Case{uint32_t(page) + 1, 3}}) {
        SD::BlockAllocator allocator(Mode::GuardPage, c.size);
        char* block = static_cast<char*>(allocator.Allocate(0));
        ASSERT_NE(block, nullptr);
        const auto& record = allocator.Records()[0];
        EXPECT_EQ(record.pageCount, c.pages) << c.size;
        // The block's last byte sits just before the final page of the reservation, which is the
        // guard page.
        EXPECT_EQ(block + c.size, static_cast<char*>(record.reservation) + (c.pages - 1) * page) << c.size;
        std::memset(block, 0x5A, c.size);
        EXPECT_EQ(block[c.size - 1], 0x5A);
    }
}

TEST(BlockAllocatorDeathTest, GuardPagesCatchOverrunsAndUseAfterFree) {
    SD::BlockAllocator allocator(Mode::GuardPage);
    char* block = static_cast<char*>(allocator.Allocate(0));
    ASSERT_NE(block, nullptr);
    // The first byte past the default-size block lies on the guard page.
    volatile char* overrun = block + SD::BlockAllocator::kDefaultBlockSize;
    EXPECT_DEATH(*overrun = 1, "");

    allocator.Free(block);
    volatile char* freed = block;
    // After Free, both writing and reading the block must fault.
    EXPECT_DEATH(*freed = 1, "");
    EXPECT_DEATH((void)*freed, "");
}

}  // namespace
