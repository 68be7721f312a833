// The writer's output for the two windows, against their stored layouts
// written out here by hand, row by row.
#include "StreamTestData.h"

#include "frt/form/PropertyTables.h"
#include "frt/stream/FormStream.h"
#include "zudezuz/contents/FormContents.h"
#include "zudezuz/contents/Identifiers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using streamtest::ExpectedBytes;

// Both layouts hold these sixteen bytes at offset 37. They are spelled in stored order, so they go
// in through hex() and not through guid().
constexpr std::string_view formClass = "3A 4F AD 33 99 66 CF 11 B7 0C 00 AA 00 60 D3 93";

// The first offset where two runs of bytes differ, or their common length.
std::size_t firstDifference(frt::Bytes a, frt::Bytes b)
{
    // The four-iterator form stops at the end of the shorter run, so runs of different lengths are
    // compared without reading past either. If one run is a prefix of the other, the result is the
    // shorter length.
    auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return static_cast<std::size_t>(left - a.begin());
}

std::vector<std::uint8_t> passwordWindowLayout()
{
    // Some fields are lengths, low byte first, that count from their own first byte, so a byte
    // added inside one means correcting it. 0xDB at 89 is 219, and 89 + 219 = 308, the stream's
    // end. 0x43 at 93 reaches 160, 0x4A at 161 reaches 235 and 0x46 at 236 reaches 306. The name
    // at 98 takes two length bytes, five characters and a zero, ending at 106.
    ExpectedBytes expected;
    expected.at(0).hex("FF CC 31 00")
        .at(4).hex("02")
        .at(5).guid(zudezuz::ids::form1Type)
        .at(21).guid(zudezuz::ids::form1Interface)
        .at(37).hex(formClass)
        .at(53).zeros(36)
        .at(89).hex("DB 00 00 00")
        .at(93).hex("43 00 00 00")
        .at(97).hex("00")
        .at(98).hex("05 00").text("Form1").hex("00")
        .at(106).hex("0D")
        .at(107).hex("01 05 00").text("Form1").hex("00")
        .at(116).hex("03 FF C0 80 00")
        .at(121).hex("19 01 00")
        .at(124).hex("42 00")
        .at(126).hex("23 FF FF FF FF")
        .at(131).hex("24 07 00").text("Zudezuz").hex("00")
        .at(142).hex("35 3C 0F 00 00 B3 10 00 00 48 12 00 00 29 04 00 00")
        .at(159).hex("FF")
        .at(160).hex("01")
        .at(161).hex("4A 00 00 00")
        .at(165).hex("01")
        .at(166).hex("05 00").text("cmdOK").hex("00")
        .at(174).hex("04")
        .at(175).hex("01 08 00").text("check it").hex("00")
        .at(187).hex("03 FF FF C0 00")
        .at(192).hex("04 F0 00 58 02 77 10 77 01")
        .at(201).hex("11 01 00")
        .at(204).hex("1D 01 A1 00 00 BC 02 74 B7 01 00 0D").text("Comic Sans MS")
        .at(229).hex("27 80 80 00 00")
        .at(234).hex("FF")
        .at(235).hex("03")
        .at(236).hex("46 00 00 00")
        .at(240).hex("02")
        .at(241).hex("0B 00").text("txtPassword").hex("00")
        .at(255).hex("02")
        .at(256).hex("02 C0 FF C0 00")
        .at(261).hex("04 F0 00 78 00 77 10 1D 01")
        .at(270).hex("0B 05 00").text("Text1").hex("00")
        .at(279).hex("12 00 00")
        .at(282).hex("2E 01 02 00 00 BC 02 DC 7C 01 00 0B").text("Wingdings 2")
        .at(305).hex("FF")
        .at(306).hex("02")
        .at(307).hex("04")
        .at(308);
    return expected.data();
}

// Everything of the picture window's stream before the pixel rows, and everything after them.
std::vector<std::uint8_t> pictureWindowHead()
{
    // The sizes here must agree with the picture. 0x0FCCC1 at 89 is 1,035,457 and counts from its
    // own offset to the stream's end, 1,035,546. 0x0FCC62 at 122 is 1,035,362 and counts what
    // follows it: 126 + 1,035,362 = 1,035,488, the end of the pixel rows. The 1,035,354 at 130
    // reaches the same place from 134 and is the size of the whole BMP.
    ExpectedBytes expected;
    expected.at(0).hex("FF CC 31 00")
        .at(4).hex("01")
        .at(5).guid(zudezuz::ids::form2Type)
        .at(21).guid(zudezuz::ids::form2Interface)
        .at(37).hex(formClass)
        .at(53).zeros(36)
        .at(89).hex("C1 CC 0F 00")
        .at(93).hex("A3 CC 0F 00")
        .at(97).hex("00")
        .at(98).hex("05 00").text("Form2").hex("00")
        .at(106).hex("0D")
        .at(107).hex("01 05 00").text("Form2").hex("00")
        .at(116).hex("19 01 00")
        .at(119).hex("42 00")
        .at(121).hex("21")
        .at(122).hex("62 CC 0F 00")
        .at(126).hex("6C 74 00 00")
        .at(130).hex("5A CC 0F 00")
        .at(134).hex("42 4D 5A CC 0F 00 00 00 00 00 36 00 00 00")
        .at(148).hex("28 00 00 00 BC 02 00 00 ED 01 00 00 01 00 18 00 00 00 00 00 24 CC 0F 00"
                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")
        .at(188);
    return expected.data();
}

// The BMP begins at 134 and has 54 bytes of headers.
constexpr std::size_t pixelRowsAt = 188;
// A row of 700 pixels at 3 bytes is 2,100 bytes, a multiple of four and so without padding; 493
// rows make 1,035,300.
constexpr std::size_t pixelRowsSize = 1'035'300;

std::vector<std::uint8_t> pictureWindowTail()
{
    // Offsets in this buffer start at the tail, 1,035,488 bytes into the stream. The 0x17 is a
    // length of 23 that counts from its own first byte, 33 in the tail, to 56, just before the
    // last two bytes.
    ExpectedBytes expected;
    expected.hex("23 FF FF FF FF")
        .hex("24 05 00").text("Form2").hex("00")
        .hex("35 48 03 00 00 1C 02 00 00 F5 28 00 00 D4 1C 00 00")
        .hex("FF")
        .hex("05")
        .hex("17 00 00 00")
        .hex("01")
        .hex("05 00").text("cool2").hex("00")
        .hex("13")
        .hex("03 04 00").text("cool").hex("00")
        .hex("FF")
        .hex("03")
        .hex("04");
    return expected.data();
}

TEST(WrittenLayout, PasswordWindowIsItsLayoutByteForByte)
{
    const std::vector<std::uint8_t> expected = passwordWindowLayout();
    const std::vector<std::uint8_t>& stream = streamtest::passwordWindowStream();
    ASSERT_EQ(stream.size(), 308u);
    EXPECT_EQ(stream, expected) << "first difference at offset " << firstDifference(stream, expected);
}

TEST(WrittenLayout, PictureWindowIsItsLayoutAroundThePixelRows)
{
    const std::vector<std::uint8_t>& stream = streamtest::pictureWindowStream();
    // This is an ASSERT because first() and subspan() below need the stream to be long enough.
    ASSERT_EQ(stream.size(), 1'035'546u);

    const std::vector<std::uint8_t> head = pictureWindowHead();
    frt::Bytes writtenHead = frt::Bytes(stream).first(head.size());
    EXPECT_TRUE(std::ranges::equal(writtenHead, head)) << "first difference at offset "
                                                        << firstDifference(writtenHead, head);

    frt::Bytes pixels = frt::Bytes(stream).subspan(pixelRowsAt, pixelRowsSize);
    EXPECT_TRUE(std::ranges::equal(pixels, frt::Bytes(streamtest::pictureBmp()).subspan(54)));
    // The comparison above would still pass if the picture and the stream changed together; this
    // count pins the pixels themselves.
    EXPECT_EQ(std::ranges::count(pixels, std::uint8_t { 0xFF }), 508);

    const std::vector<std::uint8_t> tail = pictureWindowTail();
    constexpr std::size_t tailAt = pixelRowsAt + pixelRowsSize;
    ASSERT_EQ(tailAt, 1'035'488u); // the record of form property 0x23 follows the last pixel byte
    // 188 + 1,035,300 + 58 = 1,035,546, so head, rows and tail leave no byte of the stream
    // uncompared.
    ASSERT_EQ(tailAt + tail.size(), stream.size());
    frt::Bytes writtenTail = frt::Bytes(stream).subspan(tailAt);
    EXPECT_TRUE(std::ranges::equal(writtenTail, tail)) << "first difference at offset "
                                                        << tailAt + firstDifference(writtenTail, tail);
}

// The stored order is each kind's table, not the order of the codes, nor the order the description lists.
TEST(WrittenLayout, PropertiesAreStoredInTheirKindsOrderWhateverOrderTheyAreGiven)
{
    frt::FormDescription description = zudezuz::passwordWindowDescription();
    auto byCode = [](const frt::Property& a, const frt::Property& b) { return a.code < b.code; };
    std::ranges::sort(description.form.properties, byCode);
    for (frt::Element& child : description.children)
        std::ranges::reverse(child.properties);
    // Codes 0x01, 0x03 and 0x19 sort before 0x23 and put it at index 3. In the layout it follows
    // 0x42, so the sorted input really differs from the stored order.
    ASSERT_EQ(description.form.properties[3].code, 0x23); // sorted by code, 0x42 would be last

    frt::Result<std::vector<std::uint8_t>> stream
        = frt::writeFormStream(description, zudezuz::ids::form1Type, zudezuz::ids::form1Interface);
    ASSERT_TRUE(stream) << stream.error().message();
    EXPECT_EQ(*stream, passwordWindowLayout());
    EXPECT_EQ((*stream)[124], 0x42);
    EXPECT_EQ((*stream)[126], 0x23);
}

} // namespace
