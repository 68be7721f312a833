// The program image's resource section as the headers give it: characteristics
// 0x40000040, a virtual size and a directory entry of 1728 bytes plus the
// version block's length, raw data filled up to the file alignment.
#include "frt/base/ByteReader.h"
#include "frt/image/PeImage.h"
#include "runtime/ProgramImageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace frt;

TEST(ProgramImageResources, SectionHeaderAndDirectoryEntryHoldTheUsedSize)
{
    const std::vector<std::uint8_t>& file = testing_support::programImage();
    Result<pe::PeImage> image = pe::PeImage::parse(file);
    ASSERT_TRUE(image) << image.error().message();
    auto rsrc = std::ranges::find(image->sections(), std::string(".rsrc"), &pe::Section::name);
    ASSERT_NE(rsrc, image->sections().end());
    EXPECT_EQ(rsrc->characteristics, 0x40000040u);

    const std::uint32_t versionLength = 516; // 468 and the ProductName String of "Zudezuz", 48 bytes
    EXPECT_EQ(rsrc->virtualSize, 1728u + versionLength);
    EXPECT_EQ(rsrc->rawSize, 2560u); // 2244 filled up to a multiple of 512
    const pe::DataDirectory directory = image->directory(pe::directory::Resource);
    EXPECT_EQ(directory.rva, rsrc->rva);
    EXPECT_EQ(directory.size, 1728u + versionLength);
    // The version block's own wLength says the same length.
    const std::size_t versionAt = rsrc->rawOffset + 336;
    EXPECT_EQ(readU16At(file, versionAt), versionLength);
}

} // namespace
