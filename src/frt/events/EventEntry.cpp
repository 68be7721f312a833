#include "frt/events/EventEntry.h"

#include "frt/records/RecordLayout.h"

#include <algorithm>

namespace frt {

namespace {

// A jmp rel32 as the event entry lays it out: the opcode, then the distance from the instruction's end.
constexpr std::uint32_t jumpDistanceAt = records::EventEntry::jumpDistance - records::EventEntry::jump;
constexpr std::uint32_t jumpSize = records::EventEntry::size - records::EventEntry::jump;

} // namespace

Result<Ref> decodeJump(const AddressSpace& memory, Ref address)
{
    Result<Bytes> bytes = memory.view(address, jumpSize);
    if (!bytes || (*bytes)[0] != records::EventEntry::jumpOpcode)
        return fail("no jump (E9 rel32) at this address", atAddress(address));
    ByteReader distance(bytes->subspan(jumpDistanceAt));
    return address + jumpSize + distance.u32();
}

Result<DecodedEventEntry> decodeEventEntry(const AddressSpace& memory, Ref address)
{
    namespace Entry = records::EventEntry;
    Result<Bytes> bytes = memory.view(address, Entry::size);
    if (!bytes)
        return fail("event entry of " + std::to_string(Entry::size) + " bytes lies outside the image", atAddress(address));
    if (!std::equal(std::begin(Entry::subtractOpcode), std::end(Entry::subtractOpcode), bytes->begin()))
        return fail("bytes at this address are not an event entry (81 6C 24 04 imm32, E9 rel32): found "
                + hex((*bytes)[0], 2) + " " + hex((*bytes)[1], 2) + " " + hex((*bytes)[2], 2) + " " + hex((*bytes)[3], 2),
            atAddress(address));
    Result<Ref> target = decodeJump(memory, address + Entry::jump);
    if (!target)
        return fail("event entry without its jump (E9 rel32): found " + hex((*bytes)[Entry::jump], 2),
            atAddress(address + Entry::jump));
    ByteReader constant(bytes->subspan(Entry::constant));
    return DecodedEventEntry { address, constant.u32(), address + Entry::jump, *target };
}

} // namespace frt
