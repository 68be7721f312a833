#include "frt/resources/VersionBlock.h"

#include "frt/base/ByteWriter.h"

#include <string_view>

namespace frt {

namespace {

// UTF-8 to UTF-16 code units; a malformed sequence becomes U+FFFD.
std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<std::uint8_t>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        std::uint32_t point = length == 1 ? byte : length == 2 ? byte & 0x1Fu : length == 3 ? byte & 0x0Fu : byte & 0x07u;
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<std::uint8_t>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = point << 6 | (next & 0x3Fu);
        }
        if (!valid || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (point >= 0x10000) {
            point -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(point));
        }
        i += length;
    }
    return out;
}

void writeUtf16z(ByteWriter& out, std::u16string_view text)
{
    for (char16_t unit : text)
        out.u16(unit);
    out.u16(0);
}

// One node of the block: wLength, wValueLength, wType, szKey and the zero
// bytes to a 32-bit boundary. The caller writes the value and the children,
// then close() fills up to a 32-bit boundary and patches wLength over all of it.
class Node {
public:
    Node(ByteWriter& out, std::u16string_view key, std::uint16_t valueLength, std::uint16_t type)
        : m_out(out)
        , m_start(out.size())
    {
        out.u16(0); // wLength, patched by close()
        out.u16(valueLength);
        out.u16(type);
        writeUtf16z(out, key);
        out.alignTo(4);
    }

    void close()
    {
        m_out.alignTo(4);
        m_out.patchU16(m_start + VersionLayout::wLength, static_cast<std::uint16_t>(m_out.size() - m_start));
    }

private:
    ByteWriter& m_out;
    std::size_t m_start;
};

void writeString(ByteWriter& out, std::u16string_view key, std::string_view value)
{
    std::u16string text = toUtf16(value);
    Node node(out, key, static_cast<std::uint16_t>(text.size() + 1), VersionLayout::textType);
    writeUtf16z(out, text);
    node.close();
}

std::uint32_t high(const std::array<std::uint16_t, 4>& version)
{
    return static_cast<std::uint32_t>(version[0]) << 16 | version[1];
}

std::uint32_t low(const std::array<std::uint16_t, 4>& version)
{
    return static_cast<std::uint32_t>(version[2]) << 16 | version[3];
}

} // namespace

std::vector<std::uint8_t> writeVersionBlock(const VersionValues& values)
{
    namespace L = VersionLayout;
    ByteWriter out;
    Node root(out, u"VS_VERSION_INFO", L::fixedFileInfoSize, L::binaryType);

    out.u32(L::signature);
    out.u32(L::structureVersion);
    out.u32(high(values.fileVersion));
    out.u32(low(values.fileVersion));
    out.u32(high(values.productVersion));
    out.u32(low(values.productVersion));
    out.u32(0); // dwFileFlagsMask
    out.u32(0); // dwFileFlags
    out.u32(L::osWindows32);
    out.u32(L::fileTypeApp);
    out.u32(0); // dwFileSubtype
    out.u32(0); // dwFileDateMS
    out.u32(0); // dwFileDateLS

    Node varFileInfo(out, u"VarFileInfo", 0, L::binaryType);
    Node translation(out, u"Translation", 4, L::binaryType);
    out.u16(L::language);
    out.u16(L::codePage);
    translation.close();
    varFileInfo.close();

    Node stringFileInfo(out, u"StringFileInfo", 0, L::textType);
    Node stringTable(out, u"040904B0", 0, L::textType);
    writeString(out, u"CompanyName", values.companyName);
    writeString(out, u"ProductName", values.productName);
    writeString(out, u"FileVersion", values.fileVersionText);
    writeString(out, u"ProductVersion", values.productVersionText);
    writeString(out, u"InternalName", values.internalName);
    writeString(out, u"OriginalFilename", values.originalFilename);
    stringTable.close();
    stringFileInfo.close();

    root.close();
    return out.take();
}

} // namespace frt
