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
    EXPECT_EQ(block.bytes.size(), builder.size());
    EXPECT_EQ(builder.size() % 4, 0u);
}

TEST(ImportBuilder, TablesPointAtTheirNamesAndTheSlotsAtTheAddressTable)
{
    constexpr std::uint32_t rva = 0x2000;
    ImportBlock block = valueOrFail(ImportBuilder("FORMSRT.DLL", { "frtMain", "frtFreeObj" }).build(rva));
    const auto& b = block.bytes;
    auto textAt = [&](std::uint32_t at) { return std::string(reinterpret_cast<const char*>(&b.at(at - rva))); };

    EXPECT_EQ(block.importDirectory, (DataDirectory { rva, 40 }));
    EXPECT_EQ(block.iat.size, 12u);
    EXPECT_EQ(block.iatSlotRvas, (std::vector<std::uint32_t> { block.iat.rva, block.iat.rva + 4 }));
    EXPECT_EQ(block.iatSlotRva("frtFreeObj"), block.iat.rva + 4);
    EXPECT_EQ(block.iatSlotRva("frtNew2"), 0u);

    const std::uint32_t lookup = load32(b, importDescriptor::OriginalFirstThunk);
    const std::uint32_t address = load32(b, importDescriptor::FirstThunk);
    EXPECT_EQ(address, block.iat.rva);
    EXPECT_EQ(textAt(load32(b, importDescriptor::Name)), "FORMSRT.DLL");
    for (std::uint32_t k = 0; k < 2; ++k) {
        // The lookup table and the address table start out equal.
        EXPECT_EQ(load32(b, lookup - rva + 4 * k), load32(b, address - rva + 4 * k));
    }
    EXPECT_EQ(textAt(load32(b, lookup - rva) + 2), "frtMain");
    EXPECT_EQ(textAt(load32(b, lookup - rva + 4) + 2), "frtFreeObj");
    EXPECT_EQ(load32(b, lookup - rva + 8), 0u);
    EXPECT_EQ(load32(b, address - rva + 8), 0u);
    // The zero entry that ends the directory.
    for (std::size_t i = importDescriptor::size; i < 2 * importDescriptor::size; ++i)
        EXPECT_EQ(b[i], 0) << i;
}

TEST(ImportBuilder, RefusesWhatCannotBeImported)
{
    struct Case {
        std::string dll;
        std::vector<std::string> functions;
        std::uint32_t rva;
        std::string error;
    };
    const std::vector<Case> cases {
        { "FORMSRT.DLL", { "frtMain" }, 0x1002, "import block: RVA is not a multiple of 4" },
        { "", { "frtMain" }, 0x1000, "import block: the DLL's name is empty or holds a NUL" },
        { "FORMSRT.DLL", { "frtMain", std::string("frt\0x", 5) }, 0x1000,
            "import block: function name 1 is empty or holds a NUL" },
        { "FORMSRT.DLL", { "frtMain", "frtMain" }, 0x1000, "import block: function \"frtMain\" is listed twice" },
    };
    for (const Case& c : cases) {
        auto result = ImportBuilder(c.dll, c.functions).build(c.rva);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error().what, c.error);
    }
}

} // namespace
} // namespace frt::pe
