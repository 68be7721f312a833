#include "frt/image/PeChecksum.h"
#include "frt/image/PeImage.h"

#include "SampleImage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace frt::pe {
namespace {

using testing::makeSampleImage;
using testing::SampleImage;
using testing::valueOrFail;

class RoundTrip : public ::testing::Test {
protected:
    SampleImage sample = makeSampleImage();
    PeImage image = valueOrFail(PeImage::parse(sample.file));
};

TEST_F(RoundTrip, HeadersReadBackAsWritten)
{
    EXPECT_EQ(image.imageBase(), 0x00400000u);
    EXPECT_EQ(image.entryRva(), sample.codeRva);
    EXPECT_EQ(image.subsystem(), optional::subsystemWindowsGui);
    EXPECT_EQ(image.timeDateStamp(), testing::sampleTimeDateStamp);
    EXPECT_EQ(image.sectionAlignment(), sectionAlignment);
    EXPECT_EQ(image.sizeOfHeaders(), 0x200u);
    // The relocations are present, so the file must not claim they were stripped.
    EXPECT_EQ(image.fileCharacteristics() & coff::relocsStripped, 0);
    EXPECT_NE(image.fileCharacteristics() & coff::executableImage, 0);
    EXPECT_EQ(image.directories(), sample.description.directories);
}

TEST_F(RoundTrip, SectionsLieWhereTheLayoutPutThem)
{
    // The sample's three sections: code of 0x2xxx bytes from 0x1000, the zero data section of 4444 bytes from the
    // next 4 KiB boundary, the relocations from the one after that. In the file, raw data follows the headers
    // (one 512-byte unit), each filled to a multiple of 512; the data section has none.
    const auto& written = sample.description.sections;
    ASSERT_EQ(image.sections().size(), 3u);
    const std::uint32_t codeSize = written[0].virtualSize;
    ASSERT_GT(codeSize, 0x2000u);
    ASSERT_LE(codeSize, 0x3000u);
    const std::uint32_t codeRaw = (codeSize + 511) / 512 * 512;
    struct Expected {
        const char* name;
        std::uint32_t rva, rawOffset, rawSize;
    };
    const Expected expected[] = {
        { ".text", 0x1000, 0x200, codeRaw },
        { ".data", 0x4000, 0, 0 },
        { ".reloc", 0x6000, 0x200 + codeRaw, 0x200 },
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const Section& s = image.sections()[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(s.name, expected[i].name);
        EXPECT_EQ(s.rva, expected[i].rva);
        EXPECT_EQ(s.rawOffset, expected[i].rawOffset);
        EXPECT_EQ(s.rawSize, expected[i].rawSize);
        EXPECT_EQ(s.virtualSize, written[i].virtualSize);
        EXPECT_EQ(s.characteristics, written[i].characteristics);
        if (s.rawSize != 0) {
            auto bytes = valueOrFail(image.bytesAt(s.rva, static_cast<std::uint32_t>(written[i].contents.size())));
            EXPECT_TRUE(std::ranges::equal(bytes, written[i].contents)) << s.name;
        }
    }
    EXPECT_EQ(image.sections()[1].virtualSize, testing::sampleDataSize);
    EXPECT_EQ(image.sizeOfImage(), 0x7000u); // the relocations' 4 KiB ends the image
    EXPECT_EQ(sample.file.size(), 0x200u + codeRaw + 0x200u);
}

TEST_F(RoundTrip, LayoutPlacesEachSectionAtTheNextAlignedRva)
{
    const std::vector<std::uint32_t> sizes { 0x1000, 1, 0x2001, 4444 };
    EXPECT_EQ(layoutSections(sizes), (std::vector<std::uint32_t> { 0x1000, 0x2000, 0x3000, 0x6000 }));
    EXPECT_EQ(imageSizeFor(sizes), 0x8000u);
}

TEST_F(RoundTrip, RelocationsReadBackAsWritten)
{
    auto read = valueOrFail(image.baseRelocations());
    auto written = sample.relocationRvas;
    std::ranges::sort(written);
    EXPECT_EQ(read, written);
}

TEST_F(RoundTrip, ImportsResolveToTheSlotsWritten)
{
    auto imports = valueOrFail(image.imports());
    ASSERT_EQ(imports.size(), sample.imports.functions.size());
    for (std::size_t i = 0; i < imports.size(); ++i) {
        EXPECT_EQ(imports[i].dll, "FORMSRT.DLL");
        EXPECT_EQ(imports[i].function, sample.imports.functions[i]);
        EXPECT_EQ(imports[i].iatSlotRva, sample.imports.iatSlotRvas[i]);
    }
}

TEST_F(RoundTrip, TheSameDescriptionGivesTheSameBytesWithTheirChecksum)
{
    auto again = valueOrFail(writeImage(sample.description));
    EXPECT_EQ(again, sample.file);
    EXPECT_EQ(image.checksum(), imageChecksum(sample.file, image.checksumOffset()));
    EXPECT_NE(image.checksum(), 0u);
}

TEST(PeChecksum, FoldsWordsSkipsItsFieldAndAddsTheLength)
{
    // 0xFFFF + 0x0002 folds to 0x0002; the field's bytes count as zero; an odd last byte is a low byte.
    const std::vector<std::uint8_t> bytes { 0xFF, 0xFF, 0x02, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x01 };
    EXPECT_EQ(imageChecksum(bytes, 4), 0x0002u + 0x0001u + 9u);
}

struct BrokenDescription {
    const char* name;
    void (*change)(ImageDescription&);
    std::string error;
    Position at;
};

void PrintTo(const BrokenDescription& c, std::ostream* out) { *out << c.name; }

class PeWriterRefuses : public ::testing::TestWithParam<BrokenDescription> {};

TEST_P(PeWriterRefuses, ADescriptionThatBreaksTheLayout)
{
    ImageDescription description = makeSampleImage().description;
    GetParam().change(description);
    auto result = writeImage(description);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().what, GetParam().error);
    EXPECT_EQ(result.error().kind, GetParam().at.kind);
    EXPECT_EQ(result.error().offset, GetParam().at.value);
}

// The sample: .text at 0x1000, .data at 0x4000, .reloc at 0x6000, 0x7000 bytes in all. In the file: the PE
// signature at 0x80, the COFF header at 0x84, the optional header at 0x98, its data directories from 0xF8,
// the section table at 0x178, 40 bytes a section.
INSTANTIATE_TEST_SUITE_P(Sample, PeWriterRefuses, ::testing::Values(
    BrokenDescription { "MovedSection", [](ImageDescription& d) { d.sections[1].rva += 0x1000; },
        "image description: section .data at RVA 0x5000, the layout puts it at 0x4000", atRelativeAddress(0x5000) },
    BrokenDescription { "ContentsLongerThanTheSection",
        [](ImageDescription& d) {
            d.sections[2].virtualSize = 32;
            d.sections[2].contents.resize(33);
        },
        "image description: section .reloc holds 33 bytes, more than its virtual size 32", atRelativeAddress(0x6000) },
    BrokenDescription { "LongName", [](ImageDescription& d) { d.sections[0].name = ".textual1"; },
        "image description: section name \".textual1\" is 9 bytes, longer than 8", atFileOffset(0x178) },
    BrokenDescription { "EmptySection", [](ImageDescription& d) { d.sections[1].virtualSize = 0; },
        "image description: section .data has virtual size 0, at least 1 expected", atFileOffset(0x178 + 40 + 8) },
    BrokenDescription { "EntryOutside", [](ImageDescription& d) { d.entryRva = 0x00F00000; },
        "image description: entry point 0xF00000 outside the sections, 0x1000 to 0x7000",
        atRelativeAddress(0x00F00000) },
    BrokenDescription { "DirectoryOutside",
        [](ImageDescription& d) { d.directories[directory::Resource] = { 0x7000, 0x10000 }; },
        "image description: data directory 2 of 0x10000 bytes at 0x7000 lies outside the image's sections, 0x1000 "
        "to 0x7000",
        atRelativeAddress(0x7000) },
    BrokenDescription { "CertificateTable",
        [](ImageDescription& d) { d.directories[directory::Certificate] = { 0x200, 0x10 }; },
        "image description: certificate table at 0x200; this writer places none, 0 expected",
        atFileOffset(0xF8 + 4 * 8) },
    BrokenDescription { "NoSections", [](ImageDescription& d) { d.sections.clear(); },
        "image description: 0 sections, expected 1 to 96", atFileOffset(0x84 + 2) }),
    [](const ::testing::TestParamInfo<BrokenDescription>& test) { return std::string(test.param.name); });

} // namespace
} // namespace frt::pe
