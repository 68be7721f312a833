#include "frt/image/BaseRelocations.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace frt::pe {
namespace {

using testing::valueOrFail;

TEST(BaseRelocations, OneSortedBlockPerPagePaddedToFourBytes)
{
    // Given out of order: two words in page 0x1000, one in page 0x3000.
    auto bytes = valueOrFail(buildBaseRelocations({ 0x3010, 0x1FFC, 0x1004 }));
    const std::vector<std::uint8_t> expected {
        0x00, 0x10, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, // page 0x1000, 12 bytes
        0x04, 0x30, 0xFC, 0x3F,                         // HIGHLOW +0x004, HIGHLOW +0xFFC
        0x00, 0x30, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, // page 0x3000, 12 bytes
        0x10, 0x30, 0x00, 0x00,                         // HIGHLOW +0x010, ABSOLUTE padding
    };
    EXPECT_EQ(bytes, expected);
}

TEST(BaseRelocations, NoRelocationsGiveNoBytes)
{
    EXPECT_TRUE(valueOrFail(buildBaseRelocations({})).empty());
}

TEST(BaseRelocations, ARelocationListedTwiceIsRefused)
{
    auto result = buildBaseRelocations({ 0x1008, 0x2000, 0x1008 });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().what, "base relocation of RVA 0x1008 listed twice, expected once");
    EXPECT_EQ(result.error().position().kind, PositionKind::RelativeAddress);
    EXPECT_EQ(result.error().offset, 0x1008u);
}

} // namespace
} // namespace frt::pe
