// Streams that break one rule each, made from the two real streams; every
// one fails with its own text at the offset of the broken rule.
#include "StreamTestData.h"

#include "frt/base/ByteWriter.h"
#include "frt/stream/FormStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>

namespace {

// The real stream that a case starts from. The password window's has 308 bytes; the picture and
// menu item cases need the other, which is over a million bytes long.
enum class Base { Password, Picture };

// One damage and the exact error it must give. The text is compared as a whole, so rewording a
// message in the decoder means changing it here too.
struct Broken {
    const char* name;
    Base base;
    // May change the bytes, the size passed along with them, or both.
    std::function<void(std::vector<std::uint8_t>& stream, std::uint32_t& recordedSize)> breakIt;
    std::string what;
    // Not necessarily the byte that was changed: FaceNameRunsPastTheBlock alters the length at 215
    // and is reported at 216, where the text that does not fit begins.
    std::uint64_t offset;
};

// Makes a damage of one byte that leaves the recorded size alone. With setByte(240, 3), for
// instance, the second child claims index 3 where 2 is due.
auto setByte(std::size_t at, std::uint8_t value)
{
    // Captures by copy, because the lambda runs in the test, after this call's parameters are
    // gone. at() throws for an offset past the end, so a misplaced patch cannot go unnoticed.
    return [=](std::vector<std::uint8_t>& stream, std::uint32_t&) { stream.at(at) = value; };
}

// Overwrites four bytes in place and keeps the stream's length. The caller makes sure that at + 4
// does not pass the end, as subspan is not required to check it.
void putU32(std::vector<std::uint8_t>& stream, std::size_t at, std::uint32_t value)
{
    frt::storeU32(std::span(stream).subspan(at).first<4>(), value);
}

// The four-byte counterpart of setByte. With setU32(89, 220) the tree would end at 89 + 220 = 309,
// one past the recorded 308.
auto setU32(std::size_t at, std::uint32_t value)
{
    return [=](std::vector<std::uint8_t>& stream, std::uint32_t&) { putU32(stream, at, value); };
}

// Leaves the bytes intact and changes only the size given for them. Of the sizes next to the real
// 308, 307 is caught by the tree length, since 89 + 219 is 308, and 309 by the number of bytes
// given.
auto recordAs(std::uint32_t size)
{
    return [=](std::vector<std::uint8_t>&, std::uint32_t& recordedSize) { recordedSize = size; };
}

class BrokenStream : public testing::TestWithParam<Broken> {};

TEST_P(BrokenStream, FailsNamingTheRuleAndOffset)
{
    const Broken& broken = GetParam();
    // A vector local to the test, so one case's damage does not reach the next.
    std::vector<std::uint8_t> stream = broken.base == Base::Password ? streamtest::passwordWindowStream()
                                                                      : streamtest::pictureWindowStream();
    // Taken before the damage, so a case that changes the stream's length has to set the size as
    // well, as ShorterThanTheHeader does with 50 for both.
    auto recordedSize = static_cast<std::uint32_t>(stream.size());
    broken.breakIt(stream, recordedSize);

    frt::Result<frt::DecodedStream> decoded = frt::readFormStream(stream, recordedSize);
    // Ends the test if the damaged stream is accepted, as there is then no error to read.
    ASSERT_FALSE(decoded);
    // Text and offset together show that the intended rule refused the stream, not another one
    // that the same damage also breaks.
    EXPECT_EQ(decoded.error().what, broken.what);
    EXPECT_EQ(decoded.error().offset, broken.offset);
}

// Offsets in the password window's stream: form block 93..159, link 160,
// cmdOK 161..234, link 235, txtPassword 236..305, closing 306, end 307.
INSTANTIATE_TEST_SUITE_P(PasswordWindow, BrokenStream, testing::Values(
    Broken { "Signature", Base::Password, setByte(1, 0xCD),
        "signature FF CD 31 00 at 0 is not FF CC 31 00", 0 },
    Broken { "ReservedByte", Base::Password, setByte(60, 0x01),
        "reserved byte at 60 is 0x01, not 0", 60 },
    Broken { "FormClassIdentifier", Base::Password, setByte(37, 0x3B),
        "form class identifier {33AD4F3B-6699-11CF-B70C-00AA0060D393} at 37 is not the form kind's "
        "{33AD4F3A-6699-11CF-B70C-00AA0060D393}", 37 },
    Broken { "TreeLength", Base::Password, setU32(89, 220),
        "tree length 220 at 89 does not match the recorded size 308: 89 + 220 is 309", 89 },
    Broken { "RecordedSizeShort", Base::Password, recordAs(307),
        "tree length 219 at 89 does not match the recorded size 307: 89 + 219 is 308", 89 },
    Broken { "RecordedSizePastTheInput", Base::Password, recordAs(309),
        "recorded size 309 runs past the 308 bytes given", 308 },
    Broken { "ShorterThanTheHeader", Base::Password,
        [](std::vector<std::uint8_t>& stream, std::uint32_t& size) { stream.resize(50); size = 50; },
        "stream of 50 bytes is shorter than its header and tree length (93 bytes)", 50 },
    Broken { "BlockLastByte", Base::Password, setByte(234, 0x00),
        "block at 161: last byte 0x00 at 234 is not 0xFF", 234 },
    Broken { "BlockLengthPastTheEnd", Base::Password, setU32(161, 0x7FFFFFFF),
        "block at 161: length 2147483647 runs past the closing link byte at 306", 161 },
    Broken { "BlockLengthTooSmall", Base::Password, setU32(236, 3),
        "block at 236: length 3 is less than the 10 bytes of the smallest block", 236 },
    Broken { "FirstLinkByteOfAMenuItem", Base::Password, setByte(160, 0x05),
        "link byte at 160 is 0x05; before a first child that is not a menu item it is 0x01", 160 },
    Broken { "FirstLinkByteUnknown", Base::Password, setByte(160, 0x07),
        "link byte at 160 is 0x07; before the first child it is 0x01 or 0x05", 160 },
    Broken { "LaterLinkByte", Base::Password, setByte(235, 0x01),
        "link byte at 235 is 0x01; before a later child it is 0x03", 235 },
    Broken { "ClosingLinkByte", Base::Password, setByte(306, 0x03),
        "closing link byte at 306 is 0x03; after a last child that is not a menu item it is 0x02", 306 },
    Broken { "EndByte", Base::Password, setByte(307, 0x00),
        "end byte at 307 is 0x00, not 0x04", 307 },
    Broken { "MissingEndByte", Base::Password,
        [](std::vector<std::uint8_t>& stream, std::uint32_t& size) {
            // Drops the end byte and makes both lengths agree, 89 + 218 being 307, so the size
            // rules still pass. The closing link byte is then expected at 305, but the block at
            // 236 still reaches 236 + 70 - 1 = 305, so the block is what gets reported.
            stream.pop_back();
            putU32(stream, 89, 218);
            size = 307;
        },
        "block at 236: length 70 runs past the closing link byte at 305", 236 },
    Broken { "ChildCount", Base::Password, setByte(4, 3),
        "child count 3 at 4 does not match the 2 child blocks", 4 },
    Broken { "ChildIndex", Base::Password, setByte(240, 3),
        "child block at 236 has index 3 at 240; child number 2 has index 2", 240 },
    Broken { "FormIndex", Base::Password, setByte(97, 1),
        "the form's block at 93 has index 1 at 97, not 0", 97 },
    Broken { "UnknownKind", Base::Password, setByte(106, 0x07),
        "block at 93: element kind 0x07 at 106 is not a known kind", 106 },
    Broken { "PropertyTwice", Base::Password, setByte(124, 0x19),
        "block at 93: property 0x19 at 124 stands after property 0x19; a form's properties are stored once "
        "each, in the order of its table", 124 },
    Broken { "PropertyOutOfOrder", Base::Password, setByte(131, 0x01),
        "block at 93: property 0x01 at 131 stands after property 0x23; a form's properties are stored once "
        "each, in the order of its table", 131 },
    Broken { "CountedTextWithoutItsZero", Base::Password, setByte(115, 'x'),
        "property 0x01 at 107: byte 0x78 at 115 after its 5 bytes of text is not 0x00", 115 },
    Broken { "NameRunsPastTheBlock", Base::Password,
        [](std::vector<std::uint8_t>& stream, std::uint32_t&) { stream.at(241) = 0xFF; },
        "name of the block at 236, counted text of 255 bytes, runs past the property list of the block at 236: "
        "256 bytes needed at 243, 62 left before 305", 243 },
    Broken { "FaceNameRunsPastTheBlock", Base::Password, setByte(215, 0x40),
        "property 0x1D at 204, face name of 64 bytes, runs past the property list of the block at 161: "
        "64 bytes needed at 216, 18 left before 234", 216 },
    Broken { "FFWhereACodeIsExpected", Base::Password, setByte(279, 0xFF),
        "block at 236: 0xFF at 279 ends the property list before the block's last byte at 305", 279 },
    // A block one byte shorter whose new last byte is 0xFF: the face name may not run into it.
    Broken { "ValueRunsIntoTheBlocksFF", Base::Password,
        [](std::vector<std::uint8_t>& stream, std::uint32_t&) {
            // Length 69 puts the block's last byte at 236 + 69 - 1 = 304. The face name starts at
            // 294 and its 11 bytes would include 304, while only the 10 bytes 294..303 come before
            // it.
            putU32(stream, 236, 69);
            // Byte 304 belonged to the face name. As the block's new last byte it must be 0xFF, or
            // the rule that BlockLastByte tests would be broken too.
            stream.at(304) = 0xFF;
        },
        "property 0x2E at 282, face name of 11 bytes, runs past the property list of the block at 236: "
        "11 bytes needed at 294, 10 left before 304", 294 }),
    [](const testing::TestParamInfo<Broken>& test) { return std::string(test.param.name); });

// Offsets in the picture window's stream: picture block 122..1035487, form's
// 0xFF 1035519, link 1035520, cool2 1035521..1035543, closing 1035544.
INSTANTIATE_TEST_SUITE_P(PictureWindow, BrokenStream, testing::Values(
    Broken { "PictureLength", Base::Picture, setU32(122, 1'035'363),
        "property 0x21 at 121: picture length 1035363 at 122 is not 8 + the picture file size 1035354", 122 },
    Broken { "PictureFileSizeAgainstTheBmp", Base::Picture,
        [](std::vector<std::uint8_t>& stream, std::uint32_t&) {
            // Both sizes drop by one together, so 8 + 1035353 = 1035361 still meets the rule that
            // PictureLength breaks, and only the BMP's own size at 136, still 1035354, disagrees.
            putU32(stream, 122, 1'035'361);
            putU32(stream, 130, 1'035'353);
        },
        "property 0x21 at 121: picture file size 1035353 at 130 differs from the BMP's own file size 1035354 "
        "at 136", 136 },
    Broken { "PictureSignature", Base::Picture, setByte(126, 0x6D),
        "property 0x21 at 121: picture signature at 126 is not 6C 74 00 00", 126 },
    Broken { "PictureLengthPastTheBlock", Base::Picture, setU32(122, 0xFFFFFFF0),
        "property 0x21 at 121, picture length 4294967280 at 122, runs past the property list of the block at 93: "
        "4294967280 bytes needed at 126, 1035393 left before 1035519", 126 },
    Broken { "FormBlockLength", Base::Picture, setU32(93, 1'035'426),
        "block at 93: last byte 0x00 at 1035518 is not 0xFF", 1'035'518 },
    Broken { "LinkByteBeforeAMenuItem", Base::Picture, setByte(1'035'520, 0x01),
        "link byte at 1035520 is 0x01; before a first child that is a menu item it is 0x05", 1'035'520 },
    Broken { "ClosingLinkByteAfterAMenuItem", Base::Picture, setByte(1'035'544, 0x02),
        "closing link byte at 1035544 is 0x02; after a last child that is a menu item it is 0x03", 1'035'544 }),
    [](const testing::TestParamInfo<Broken>& test) { return std::string(test.param.name); });

} // namespace
