#include "frt/events/EventEntry.h"

#include "frt/records/RecordLayout.h"

#include <algorithm>

namespace frt {



Result<Ref> decodeJump(const AddressSpace& memory, Ref address)
{
    Result<Bytes> bytes = memory.view(address, 5);
    if (!bytes || (*bytes)[0] != records::EventEntry::jumpOpcode)
        return fail("no jump (E9 rel32) at this address", address);
    std::uint32_t distance = *readU32At(*bytes, 1);
    return address + 5 + distance;
}

Result<DecodedEventEntry> decodeEventEntry(const AddressSpace& memory, Ref address)
{
    Result<Bytes> bytes = memory.view(address, records::EventEntry::size);
    if (!bytes)
        return fail("event entry lies outside the image", address);
    if (!std::equal(std::begin(records::EventEntry::subtractOpcode), std::end(records::EventEntry::subtractOpcode),
            bytes->begin()))
        return fail("bytes at this address are not an event entry (81 6C 24 04 imm32, E9 rel32)", address);
    Result<Ref> target = decodeJump(memory, address + records::EventEntry::jump);
    if (!target)
        return fail("event entry without its jump (E9 rel32)", address + records::EventEntry::jump);
    return DecodedEventEntry { address, *readU32At(*bytes, records::EventEntry::constant),
        address + records::EventEntry::jump, *target };
}

} // namespace frt
