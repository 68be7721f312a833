#pragma once

#include <cstdint>

namespace frt::pe {

// One entry of the optional header's data directories: where a table lies
// (an RVA; for the certificate entry, a file offset) and its size in bytes.
struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;

    bool operator==(const DataDirectory&) const = default;
    static constexpr void fields(auto& self, auto&& field)
    {
        field(self.rva);
        field(self.size);
    }
};

} // namespace frt::pe
