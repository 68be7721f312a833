/*
 * Supplies the stream tests with shared inputs and helpers for checking bytes. The picture and
 * both streams are built on first use and then handed out as the same const object, so views into
 * them stay valid and a test that alters bytes must copy them first. ExpectedBytes appends to one
 * buffer and returns itself for chaining, while linkBytes walks a finished stream independently of
 * the reader.
 */
#include "StreamTestData.h"

#include "frt/stream/FormStream.h"
#include "picture/Picture.h"
#include "zudezuz/contents/FormStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace streamtest {


const std::vector<std::uint8_t>& pictureBmp()
{
    static const std::vector<std::uint8_t> bmp = zudezuz::makePictureBmp();
    return bmp;
}

const std::vector<std::uint8_t>& passwordWindowStream()
{
    static const std::vector<std::uint8_t> stream = zudezuz::passwordWindowStream();
    return stream;
}

const std::vector<std::uint8_t>& pictureWindowStream()
{
    static const std::vector<std::uint8_t> stream = zudezuz::pictureWindowStream(pictureBmp());
    return stream;
}

ExpectedBytes& ExpectedBytes::at(std::size_t offset)
{
    EXPECT_EQ(m_bytes.size(), offset) << "the expected bytes before the row at " << offset << " are miscounted";
    return *this;
}

ExpectedBytes& ExpectedBytes::hex(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        if (bytes[i] == ' ') {
            ++i;
            continue;
        }
        // Both digits of a pair must stand together; spaces are skipped only between pairs.
        m_bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(bytes.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return *this;
}

ExpectedBytes& ExpectedBytes::text(std::string_view text)
{
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
}

ExpectedBytes& ExpectedBytes::guid(const frt::Guid& guid)
{
    m_bytes.insert(m_bytes.end(), guid.bytes.begin(), guid.bytes.end());
    return *this;
}

ExpectedBytes& ExpectedBytes::zeros(std::size_t count)
{
    m_bytes.resize(m_bytes.size() + count, 0);
    return *this;
}

ExpectedBytes& ExpectedBytes::bytes(frt::Bytes bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<std::uint8_t> linkBytes(frt::Bytes stream)
{
    std::vector<std::uint8_t> links;
    // The form's block starts at 93, and a block's length counts its own four bytes: length 11
    // leads to the link at 104 and the next block at 105.
    std::size_t p = 93;
    while (p + 2 <= stream.size()) {
        std::optional<std::uint32_t> length = frt::readU32At(stream, p);
        if (!length || *length == 0)
            break;
        p += *length;
        if (p >= stream.size())
            break;
        links.push_back(stream[p]);
        // The closing link is the second-last byte, so no block follows it.
        if (p == stream.size() - 2)
            break;
        ++p;
    }
    return links;
}

} // namespace streamtest
