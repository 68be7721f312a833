#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Guid.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The two windows' streams as the writer makes them, and a builder of
// expected bytes written from the stored layouts by hand.
namespace streamtest {

// The picture window's picture; built once, lives to the end of the tests.
const std::vector<std::uint8_t>& pictureBmp();
const std::vector<std::uint8_t>& passwordWindowStream();
const std::vector<std::uint8_t>& pictureWindowStream();

// Appends fields one row at a time; each row names the offset at which it
// starts, so a slip in the hand-written bytes shows at its row.
class ExpectedBytes {
public:
    ExpectedBytes& at(std::size_t offset);
    ExpectedBytes& hex(std::string_view bytes); // "FF CC 31 00"
    ExpectedBytes& text(std::string_view text);
    ExpectedBytes& guid(const frt::Guid& guid);
    ExpectedBytes& zeros(std::size_t count);
    ExpectedBytes& bytes(frt::Bytes bytes);
    const std::vector<std::uint8_t>& data() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// The link bytes of a stream, found by walking its block lengths: the one
// before each child, then the closing one.
std::vector<std::uint8_t> linkBytes(frt::Bytes stream);

} // namespace streamtest
