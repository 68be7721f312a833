/*
 * Checks the import block built for one DLL: a directory, a lookup table, an address table,
 * hint/name entries and the DLL's name. The first two tests build blocks and follow the relative
 * addresses stored in the bytes, subtracting the RVA given to build to get offsets. The
 * parameterised test sends bad input through the same call and compares the error's text, kind and
 * position with a table of cases.
 */
#include "frt/image/ImportBuilder.h"

#include "frt/base/ByteReader.h"
#include "frt/image/PeLayout.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace frt::pe {
namespace {

using testing::load32;
using testing::valueOrFail;

TEST(ImportBuilder, SizeIsKnownBeforeThePlaceAndMatchesTheBytes)
{
    ImportBuilder builder("FORMSRT.DLL", { "frtMain", "frtStrCmp", "EVENT_SINK_AddRef" });
    ImportBlock block = valueOrFail(builder.build(0x1230));
    // makeSampleImage adds size() to its code size before the block's RVA is known, so a different
    // length here would break that layout.
    EXPECT_EQ(block.bytes.size(), builder.size());
    EXPECT_EQ(builder.size() % 4, 0u);
}

TEST(ImportBuilder, TablesPointAtTheirNamesAndTheSlotsAtTheAddressTable)
{
    constexpr std::uint32_t rva = 0x2000;
    ImportBlock block = valueOrFail(ImportBuilder("FORMSRT.DLL", { "frtMain", "frtFreeObj" }).build(rva));
    const auto& b = block.bytes;
    auto textAt = [&](std::uint32_t at) { return std::string(reinterpret_cast<const char*>(&b.at(at - rva))); };

    // One descriptor of 20 bytes for the DLL and one of zeros make 40; two slots and a zero end
    // make the address table's 12.
    EXPECT_EQ(block.importDirectory, (DataDirectory { rva, 40 }));
    EXPECT_EQ(block.iat.size, 12u);
    EXPECT_EQ(block.iatSlotRvas, (std::vector<std::uint32_t> { block.iat.rva, block.iat.rva + 4 }));
    EXPECT_EQ(block.iatSlotRva("frtFreeObj"), block.iat.rva + 4);
    // 0 is the answer for a function that is not in the list.
    EXPECT_EQ(block.iatSlotRva("frtNew2"), 0u);

    const std::uint32_t lookup = load32(b, importDescriptor::OriginalFirstThunk);
    const std::uint32_t address = load32(b, importDescriptor::FirstThunk);
    EXPECT_EQ(address, block.iat.rva);
    EXPECT_EQ(textAt(load32(b, importDescriptor::Name)), "FORMSRT.DLL");
    for (std::uint32_t k = 0; k < 2; ++k) {
        // The lookup table and the address table start out equal.
        EXPECT_EQ(load32(b, lookup - rva + 4 * k), load32(b, address - rva + 4 * k));
    }
    // A hint of 2 bytes comes before the name in its entry, hence the + 2.
    EXPECT_EQ(textAt(load32(b, lookup - rva) + 2), "frtMain");
    EXPECT_EQ(textAt(load32(b, lookup - rva + 4) + 2), "frtFreeObj");
    EXPECT_EQ(load32(b, lookup - rva + 8), 0u);
    EXPECT_EQ(load32(b, address - rva + 8), 0u);
    // The zero entry that ends the directory.
    for (std::size_t i = importDescriptor::size; i < 2 * importDescriptor::size; ++i)
        EXPECT_EQ(b[i], 0) << i;
}

struct Unimportable {
    const char* name;
    std::string dll;
    // Strings with their own length, so that a name can carry a NUL in its middle: "frt\0x" is
    // built with length 5.
    std::vector<std::string> functions;
    std::uint32_t rva;
    std::string error;
    // For a bad function name this is the name itself, past its hint: with two functions the
    // entries start at 0x1040, "frtMain" takes 10 bytes, so name 1 stands at 0x104A + 2 = 0x104C.
    std::uint32_t at; // the relative address where the fault would stand
};

void PrintTo(const Unimportable& c, std::ostream* out) { *out << c.name; }

class ImportBuilderRefuses : public ::testing::TestWithParam<Unimportable> {};

TEST_P(ImportBuilderRefuses, NamingTheFaultAndWhereItWouldStand)
{
    const Unimportable& c = GetParam();
    auto result = ImportBuilder(c.dll, c.functions).build(c.rva);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().what, c.error);
    EXPECT_EQ(result.error().kind, PositionKind::RelativeAddress);
    EXPECT_EQ(result.error().offset, c.at);
}

// At 0x1000 with one function: directory 40 bytes, lookup and address tables 8 each, frtMain's hint/name entry
// of 10 at 0x1038, the DLL's name at 0x1042. With two: tables of 12, hint/name entries from 0x1040.
INSTANTIATE_TEST_SUITE_P(Blocks, ImportBuilderRefuses, ::testing::Values(
    Unimportable { "Misaligned", "FORMSRT.DLL", { "frtMain" }, 0x1002,
        "import block: RVA 0x1002 is not a multiple of 4", 0x1002 },
    Unimportable { "EmptyDllName", "", { "frtMain" }, 0x1000,
        "import block: the DLL's name of 0 bytes is empty or holds a NUL; a non-empty name without NUL expected",
        0x1042 },
    Unimportable { "NulInAFunctionName", "FORMSRT.DLL", { "frtMain", std::string("frt\0x", 5) }, 0x1000,
        "import block: function name 1 of 5 bytes is empty or holds a NUL; a non-empty name without NUL expected",
        0x104C },
    Unimportable { "FunctionTwice", "FORMSRT.DLL", { "frtMain", "frtMain" }, 0x1000,
        "import block: function \"frtMain\" is listed 2 times; once expected", 0x1042 }),
    [](const ::testing::TestParamInfo<Unimportable>& test) { return std::string(test.param.name); });

} // namespace
} // namespace frt::pe
