#pragma once

#include "frt/base/ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

// A named run of the real image's file bytes: a header, a table, a record,
// a stream, a picture or a resource.
struct Place {
    std::string name;
    std::size_t offset = 0;
    std::size_t size = 0;
};

// Lays an input over a copy of an intact program image. The input's first
// byte chooses a place (modulo the number of places), the next three bytes
// an offset in it (little-endian, modulo the place's size); the rest is
// written there, cut at the end of the file. The PE checksum is then put
// right, so that a damage is judged by the rules it breaks and not by the
// checksum alone. It is computed from the words that changed: a second sum
// of the whole file (the loader makes one) would cost a fuzz run about a
// third of its inputs. Builds with assertions check it against the full sum.
class ImageOverlay {
public:
    static constexpr std::size_t headerSize = 4;

    // `image` must load; its places are found by following its headers and
    // records. The bytes must outlive the overlay.
    explicit ImageOverlay(frt::Bytes image);

    const std::vector<Place>& places() const { return m_places; }
    // The damaged image; empty when the input is too short to name a place.
    std::vector<std::uint8_t> apply(frt::Bytes input) const;
    // The input that apply() turns into `bytes` written at `offset` of place number `place`.
    static std::vector<std::uint8_t> input(std::size_t place, std::size_t offset, frt::Bytes bytes);

private:
    std::uint64_t wordSum(frt::Bytes file, std::size_t begin, std::size_t end) const;
    std::uint32_t checksumAfter(frt::Bytes file, std::size_t begin, std::size_t end) const;

    frt::Bytes m_image;
    std::size_t m_checksumOffset = 0;
    std::uint64_t m_wordSum = 0; // of the intact image
    std::vector<Place> m_places;
};

// The intact program image this build wrote, built into the executable.
frt::Bytes realImage();
// The overlay over it, made once.
const ImageOverlay& realImageOverlay();

} // namespace fuzzing
