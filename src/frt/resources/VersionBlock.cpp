/*
 * Builds a version resource block in one forward pass over a ByteWriter. Each Node writes its
 * header, key and padding when constructed, the code then appends its value and children, and
 * close() goes back to fill in the length. Children must be closed before their parent, because
 * the parent's length covers their padding too. A failure at any level is passed up to
 * writeVersionBlock, which then returns it instead of the bytes.
 */
#include "frt/resources/VersionBlock.h"

#include "frt/base/ByteWriter.h"
#include "frt/base/Utf16.h"

#include <limits>
#include <string_view>

namespace frt {

namespace {

namespace L = VersionLayout;

void writeUtf16z(ByteWriter& out, std::u16string_view text)
{
    for (char16_t unit : text)
        out.u16(unit);
    out.u16(0);
}

// One node of the block: its header, szKey and the zero bytes to a 32-bit
// boundary. The caller writes the value and the children, then close() fills
// up to a 32-bit boundary and patches wLength over all of it.
class Node {
public:
    // Records where the node starts before anything is written, since close() measures from there.
    // The value length is passed in up front because only wLength is patched later.
    Node(ByteWriter& out, std::u16string_view key, std::uint16_t valueLength, std::uint16_t type)
        : m_out(out)
        , m_start(out.size())
    {
        writeRecord(out, L::NodeHeader { .valueLength = valueLength, .type = type }); // wLength patched by close()
        writeUtf16z(out, key);
        out.alignTo(L::nodeAlignment);
    }

    // Fails when the node has grown past what its 16-bit wLength counts.
    Result<void> close()
    {
        // The padding goes in before the measurement so that wLength includes it. For FileVersion
        // "1.00" the header and key take 30 bytes, padded to 32, and the value adds 10; 42 is
        // padded to 44, and wLength is 44.
        m_out.alignTo(L::nodeAlignment);
        const std::size_t length = m_out.size() - m_start;
        // Checked before the cast below, which would otherwise drop the high bits. Lengths are
        // multiples of 4 here, so the largest that passes is 65532.
        if (length > std::numeric_limits<std::uint16_t>::max())
            return fail("version block: a node of " + std::to_string(length) + " bytes does not fit its 16-bit wLength",
                m_start);
        m_out.patchU16(m_start + fieldOffset(&L::NodeHeader::length), static_cast<std::uint16_t>(length));
        return {};
    }

private:
    ByteWriter& m_out;
    std::size_t m_start;
};

Result<void> writeString(ByteWriter& out, std::u16string_view key, std::string_view value)
{
    std::optional<std::u16string> text = utf8ToUtf16(value);
    if (!text)
        return fail("version block: the value of String \"" + std::string(key.begin(), key.end())
                + "\" is not well-formed UTF-8",
            out.size());
    // The + 1 is the terminating NUL, which wValueLength counts. Without this check, 65535 code
    // units plus the NUL would be cast to 0. A text that passes can still be refused by close(),
    // as wLength counts two bytes per code unit.
    if (text->size() + 1 > std::numeric_limits<std::uint16_t>::max())
        return fail("version block: the value of a String is " + std::to_string(text->size())
                + " code units long, more than its 16-bit wValueLength counts",
            out.size());
    Node node(out, key, static_cast<std::uint16_t>(text->size() + 1), L::textType);
    writeUtf16z(out, *text);
    return node.close();
}

// Packs the first two parts with the earlier one in the upper half: { 1, 0, 0, 0 } gives
// 0x00010000 here and 0 from low().
std::uint32_t high(const std::array<std::uint16_t, 4>& version)
{
    return static_cast<std::uint32_t>(version[0]) << 16 | version[1];
}

std::uint32_t low(const std::array<std::uint16_t, 4>& version)
{
    return static_cast<std::uint32_t>(version[2]) << 16 | version[3];
}

// Fields not named here, such as the flags, the subtype and the date, stay at their zero defaults.
L::FixedFileInfo fixedFileInfo(const VersionValues& values)
{
    return L::FixedFileInfo {
        .signature = L::signature,
        .strucVersion = L::structureVersion,
        .fileVersionMS = high(values.fileVersion),
        .fileVersionLS = low(values.fileVersion),
        .productVersionMS = high(values.productVersion),
        .productVersionLS = low(values.productVersion),
        .fileOS = L::osWindows32,
        .fileType = L::fileTypeApp,
    };
}

void writeVarFileInfo(ByteWriter& out)
{
    Node varFileInfo(out, L::varFileInfoKey, 0, L::binaryType);
    // Opened while varFileInfo is still open, which makes it a child. Each node takes 32 bytes
    // before its value, so from offset 92 the pair lands at 156 and ends at 160, where
    // StringFileInfo must start.
    Node translation(out, L::translationKey, recordSize<L::Translation>(), L::binaryType);
    writeRecord(out, L::Translation { .language = L::language, .codePage = L::codePage });
    // Two small nodes of fixed size: their lengths always fit.
    (void)translation.close();
    (void)varFileInfo.close();
}

Result<void> writeStringFileInfo(ByteWriter& out, const VersionValues& values)
{
    Node stringFileInfo(out, L::stringFileInfoKey, 0, L::textType);
    // From offset 160 the StringFileInfo header and key take 36 bytes and this node's take 24,
    // which gives the 220 asserted below. A changed key length would move it.
    Node stringTable(out, L::stringTableKey, 0, L::textType);
    FRT_ASSERT(out.size() == L::firstString, "version block: the first String out of its place");
    const std::pair<std::u16string_view, const std::string*> strings[] = {
        { u"CompanyName", &values.companyName },
        { u"ProductName", &values.productName },
        { u"FileVersion", &values.fileVersionText },
        { u"ProductVersion", &values.productVersionText },
        { u"InternalName", &values.internalName },
        { u"OriginalFilename", &values.originalFilename },
    };
    // Stops at the first String that fails. The two open nodes then keep an unpatched wLength,
    // which does no harm because the caller drops the whole buffer.
    for (const auto& [key, value] : strings)
        if (Result<void> written = writeString(out, key, *value); !written)
            return written;
    if (Result<void> closed = stringTable.close(); !closed)
        return closed;
    return stringFileInfo.close();
}

} // namespace

Result<std::vector<std::uint8_t>> writeVersionBlock(const VersionValues& values)
{
    ByteWriter out;
    // Must be the first thing written, as the layout offsets count from the block's first byte: 6
    // header bytes and 32 key bytes are padded to 40.
    Node root(out, L::rootKey, L::fixedFileInfoSize, L::binaryType);
    FRT_ASSERT(out.size() == L::fixedFileInfo, "version block: VS_FIXEDFILEINFO out of its place");
    writeRecord(out, fixedFileInfo(values));
    FRT_ASSERT(out.size() == L::varFileInfo, "version block: VarFileInfo out of its place");
    writeVarFileInfo(out);
    FRT_ASSERT(out.size() == L::stringFileInfo, "version block: StringFileInfo out of its place");
    if (Result<void> strings = writeStringFileInfo(out, values); !strings)
        return strings.failure();
    if (Result<void> closed = root.close(); !closed)
        return closed.failure();
    return out.take();
}

} // namespace frt
