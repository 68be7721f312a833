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
    const auto& written = sample.description.sections;
    ASSERT_EQ(image.sections().size(), written.size());
    std::uint32_t expectedEnd = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Section& s = image.sections()[i];
        EXPECT_EQ(s.name, written[i].name);
        EXPECT_EQ(s.rva, written[i].rva);
        EXPECT_EQ(s.virtualSize, written[i].virtualSize);
        EXPECT_EQ(s.characteristics, written[i].characteristics);
        EXPECT_EQ(s.rawSize, alignUp(static_cast<std::uint32_t>(written[i].contents.size()), fileAlignment));
        EXPECT_EQ(s.rawOffset % fileAlignment, 0u);
        if (s.rawSize != 0) {
            auto bytes = valueOrFail(image.bytesAt(s.rva, static_cast<std::uint32_t>(written[i].contents.size())));
            EXPECT_TRUE(std::ranges::equal(bytes, written[i].contents)) << s.name;
        }
        expectedEnd = alignUp(s.rva + s.virtualSize, sectionAlignment);
    }
    EXPECT_EQ(image.sizeOfImage(), expectedEnd);
    // The zero data section takes no room in the file.
    EXPECT_EQ(image.sections()[1].rawSize, 0u);
    EXPECT_EQ(image.sections()[1].virtualSize, testing::sampleDataSize);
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

TEST(PeWriter, RefusesADescriptionThatBreaksTheLayout)
{
    struct Case {
        const char* name;
        void (*change)(ImageDescription&);
        const char* error;
    };
    const Case cases[] = {
        { "moved section", [](ImageDescription& d) { d.sections[1].rva += 0x1000; },
            "image description: section .data at RVA 0x5000, the layout puts it at 0x4000" },
        { "contents too long", [](ImageDescription& d) { d.sections[2].contents.resize(d.sections[2].virtualSize + 1); },
            "holds" },
        { "long name", [](ImageDescription& d) { d.sections[0].name = ".textual1"; }, "longer than 8 bytes" },
        { "entry outside", [](ImageDescription& d) { d.entryRva = 0x00F00000; }, "entry point outside the sections" },
        { "directory outside", [](ImageDescription& d) { d.directories[directory::Resource] = { 0x7000, 0x10000 }; },
            "data directory 2 lies outside the image" },
        { "no sections", [](ImageDescription& d) { d.sections.clear(); }, "0 sections" },
    };
    for (const Case& c : cases) {
        ImageDescription description = makeSampleImage().description;
        c.change(description);
        auto result = writeImage(description);
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.error().what.find(c.error), std::string::npos) << c.name << ": " << result.error().what;
    }
}

} // namespace
} // namespace frt::pe
