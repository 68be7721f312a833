#pragma once

#include <cstdint>

// The areas of Zudezuz's data section, as offsets from its start. The image
// writer lays the records' references out to them; the handlers find the
// picture window's slot here.
namespace zudezuz::DataSection {

inline constexpr std::uint32_t size = 4444;
inline constexpr std::uint32_t threadData = 0x008;
// One form data block and one class area a form, in the order of the forms table.
inline constexpr std::uint32_t formDataBlocks[] = { 0x008, 0x01C };
inline constexpr std::uint32_t form2Slot = 0x024;
inline constexpr std::uint32_t runtimeArea2 = 0x030;
inline constexpr std::uint32_t runtimeArea = 0x040;
inline constexpr std::uint32_t typeLibrarySlot = 0x338;
inline constexpr std::uint32_t classSlots = 0x33C; // one 4-byte slot per kind in use, ascending kind codes
inline constexpr std::uint32_t classAreas[] = { 0xA50, 0x34C };

} // namespace zudezuz::DataSection
