#pragma once

#include "frt/base/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The program image broken one rule at a time: each damage is data (where,
// the new bytes), resolved against the intact image, so that the tests and
// the fuzz regressions replay the same files.
namespace testing_support {

struct Patch {
    enum class Space : std::uint8_t { Address, FileOffset };
    Space space = Space::Address; // an address of the image mapped at its preferred base, or a file offset
    std::uint64_t where = 0;
    std::vector<std::uint8_t> bytes;
};

struct DamagedImage {
    std::string name;
    std::vector<Patch> patches;
    std::optional<std::size_t> truncateTo;
    bool keepChecksum = false; // leaves the stored checksum as it was, which then no longer fits
    std::string expected;      // a part of the refusal's message
    frt::Position position;    // where the refusal points
};

// One damaged image per rule of the loader, resolved against `intact`.
std::vector<DamagedImage> damagedImages(const std::vector<std::uint8_t>& intact);

// `intact` with the damage applied and, unless the damage keeps it, its checksum put right.
std::vector<std::uint8_t> applyDamage(const std::vector<std::uint8_t>& intact, const DamagedImage& damage);

// The damage as one run of the file's bytes, from its first patched byte to
// its last with the intact bytes in between; none for a damage that cuts the
// file short or keeps the stale checksum, which a run cannot say.
struct FileRun {
    std::size_t offset = 0;
    std::vector<std::uint8_t> bytes;
};
std::optional<FileRun> damageAsRun(const std::vector<std::uint8_t>& intact, const DamagedImage& damage);

} // namespace testing_support
