#pragma once

#include "frt/base/ByteReader.h"
#include "frt/base/Error.h"
#include "frt/resources/VersionBlock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace frt {

// The bytes of the mapped image at [rva, rva + size), or an error when that
// range is not mapped.
using ImageBytesAt = std::function<Result<Bytes>(std::uint32_t rva, std::uint32_t size)>;

// The resources of a mapped image, as its data directory's resource entry
// gives them. Every offset of the directory is checked against the
// directory's own range; data is read through `bytesAt`. Offsets in errors
// are addresses relative to the image base.
class ResourceReader {
public:
    ResourceReader(ImageBytesAt bytesAt, std::uint32_t directoryRva, std::uint32_t directorySize);
    // Over a mapped image whose byte i is at address i relative to the image base.
    static ResourceReader overMappedImage(Bytes image, std::uint32_t directoryRva, std::uint32_t directorySize);

    struct Data {
        Bytes bytes;
        std::uint32_t rva = 0;
        std::uint16_t language = 0; // the language entry's id
        std::uint32_t codePage = 0; // the data entry's CodePage
        std::uint32_t codePageRva = 0; // where the data entry's CodePage lies
    };

    // The data of resource (type, name) in its first language. Names are
    // numbers; named entries are passed over.
    Result<Data> find(std::uint16_t type, std::uint16_t name) const;

private:
    // A directory entry found: its id and the offset it leads to, from the directory's start.
    struct Entry {
        std::uint16_t id = 0;
        std::uint32_t offset = 0;
    };
    Result<Entry> findEntry(Bytes directory, std::size_t table, std::uint16_t id, bool first, bool subtable) const;

    ImageBytesAt m_bytesAt;
    std::uint32_t m_directoryRva;
    std::uint32_t m_directorySize;
};

// An icon image as 32-bit 0xAARRGGBB pixels, rows from top to bottom;
// transparent pixels are 0 (alpha 0), all others opaque.
struct DecodedIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// Decodes one icon image (header, colour table, colour bitmap, AND mask) of
// 1, 4 or 8 bits. Positions in errors count from `base`.
Result<DecodedIcon> decodeIconImage(Bytes image, Position base = atFileOffset(0));

// The images of icon group (type 14) `groupName`: each entry's image (type 3),
// checked to agree with its entry in size, width, height and bit count.
Result<std::vector<DecodedIcon>> readIconGroup(const ResourceReader& resources, std::uint16_t groupName = 1);

// What a version block holds, as far as the shell shows it.
struct VersionInfo {
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    // The language and code page pairs of VarFileInfo's Translation, in stored order.
    std::vector<VersionLayout::Translation> translations;
    // The keys of the string tables ("040904B0": language 0409, code page 04B0), in stored order (UTF-8).
    std::vector<std::string> stringTables;
    // The Strings of every string table, key and value, in stored order (UTF-8).
    std::vector<std::pair<std::string, std::string>> strings;
};

// Reads a version block: every node's length checked against its parent's.
// Positions in errors count from `base`.
Result<VersionInfo> readVersionBlock(Bytes block, Position base = atFileOffset(0));

} // namespace frt
