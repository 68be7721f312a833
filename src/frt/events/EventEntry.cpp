/*
 * Turns the bytes of an event entry in an image back into its parts: the constant it subtracts,
 * the address of its jump and the place the jump leads to. decodeEventEntry checks the leading
 * opcode itself and hands the jump to decodeJump, which can also be called alone on a bare jump.
 * Both read through a bounded view of the address space and report a mismatch as an error tied to
 * an address.
 */
#include "frt/events/EventEntry.h"

#include "frt/records/RecordLayout.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>

namespace frt {

namespace {

// A jmp rel32 as the event entry lays it out: the opcode, then the distance from the instruction's end.
constexpr std::uint32_t jumpDistanceAt = records::EventEntry::jumpDistance - records::EventEntry::jump;
constexpr std::uint32_t jumpSize = records::EventEntry::size - records::EventEntry::jump;

// "E9 rel32", as messages name the jump.
std::string jumpText()
{
    return hexBytes(std::span(&records::EventEntry::jumpOpcode, 1)) + " rel32";
}

} // namespace

Result<Ref> decodeJump(const AddressSpace& memory, Ref address)
{
    // The view spans the whole jump, so neither the opcode test nor the read of the distance can
    // run short. An unreadable address and a wrong opcode end in the same error.
    Result<Bytes> bytes = memory.view(address, jumpSize);
    if (!bytes || (*bytes)[0] != records::EventEntry::jumpOpcode)
        return fail("no jump (" + jumpText() + ") at this address", atAddress(address));
    ByteReader distance(bytes->subspan(jumpDistanceAt));
    // With the jump at 0x401008 and a distance of 0x10, the target is 0x401008 + 5 + 0x10 =
    // 0x40101D.
    return address + jumpSize + distance.u32();
}

Result<DecodedEventEntry> decodeEventEntry(const AddressSpace& memory, Ref address)
{
    namespace Entry = records::EventEntry;
    Result<Bytes> bytes = memory.view(address, Entry::size);
    if (!bytes)
        return fail("event entry of " + std::to_string(Entry::size) + " bytes lies outside the image", atAddress(address));
    if (!std::equal(std::begin(Entry::subtractOpcode), std::end(Entry::subtractOpcode), bytes->begin()))
        return fail("bytes at this address are not an event entry (" + hexBytes(Entry::subtractOpcode) + " imm32, "
                + jumpText() + "): found " + hexBytes(bytes->first(std::size(Entry::subtractOpcode))),
            atAddress(address));
    Result<Ref> target = decodeJump(memory, address + Entry::jump);
    // The whole entry was already viewed above, so this reports the byte found in place of the
    // jump's opcode.
    if (!target)
        return fail("event entry without its jump (" + jumpText() + "): found " + hex((*bytes)[Entry::jump], 2),
            atAddress(address + Entry::jump));
    ByteReader constant(bytes->subspan(Entry::constant));
    return DecodedEventEntry { address, constant.u32(), address + Entry::jump, *target };
}

} // namespace frt
