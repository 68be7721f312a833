#pragma once

#include "frt/memory/AddressSpace.h"

namespace frt {

// An event entry decoded: `sub dword [esp+4], constant` then `jmp target`.
struct DecodedEventEntry {
    Ref address = 0;
    std::uint32_t constant = 0;
    Ref jump = 0;   // the entry's jump, where the list of handled events enters
    Ref target = 0; // the handler's place
};

// Decodes the 13 bytes at `address`; anything but an event entry is an error naming the address.
Result<DecodedEventEntry> decodeEventEntry(const AddressSpace& memory, Ref address);

// Decodes `jmp rel32` at `address` into its target.
Result<Ref> decodeJump(const AddressSpace& memory, Ref address);

} // namespace frt
