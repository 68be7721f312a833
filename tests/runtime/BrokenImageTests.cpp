#include "frt/runtime/Runtime.h"
#include "runtime/DamagedImages.h"
#include "runtime/ProgramImageFixture.h"
#include "support/FakeUi.h"
#include "zudezuz/Handlers.h"

#include <algorithm>

using namespace frt;
using testing_support::applyDamage;
using testing_support::DamagedImage;
using testing_support::programImage;

namespace testing_support {
void PrintTo(const DamagedImage& damage, std::ostream* out)
{
    *out << damage.name;
}
} // namespace testing_support

namespace {

using File = std::vector<std::uint8_t>;

class BrokenImage : public ::testing::TestWithParam<DamagedImage> { };

// Each rule broken alone, the checksum put right, stops the program at load
// with that rule's own message and the position of what broke it.
TEST_P(BrokenImage, IsRefusedWithItsOwnError)
{
    const DamagedImage& damage = GetParam();
    ASSERT_FALSE(damage.expected.empty());
    Result<LoadedProgram> program = loadProgram(applyDamage(programImage(), damage));
    ASSERT_FALSE(program) << "the damaged image was accepted";
    EXPECT_NE(program.error().what.find(damage.expected), std::string::npos) << "error was: " << program.error().message();
    EXPECT_EQ(program.error().position().kind, damage.position.kind) << program.error().message();
    EXPECT_EQ(program.error().offset, damage.position.value)
        << program.error().message() << ", expected at " << hex(damage.position.value);
}

INSTANTIATE_TEST_SUITE_P(Rules, BrokenImage, ::testing::ValuesIn(testing_support::damagedImages(programImage())),
    [](const auto& param) { return param.param.name; });

// The damage is all that differs: the intact image with its checksum put right loads.
TEST(BrokenImage, TheIntactImageWithItsChecksumRecomputedLoads)
{
    Result<LoadedProgram> program = loadProgram(applyDamage(programImage(), DamagedImage {}));
    EXPECT_TRUE(program) << program.error().message();
}

// What only the program can know: its handlers are bound by name when the run time is made.
TEST(BrokenImage, AProcedureWithoutItsNativeHandlerIsRefusedWhenTheRunTimeIsMade)
{
    std::vector<NativeProcedure> procedures;
    for (const NativeProcedure& procedure : zudezuz::nativeProcedures())
        if (procedure.name != "Form_Load")
            procedures.push_back(procedure);
    testing_support::FakeUi ui;
    auto runtime = Runtime::create(testing_support::loadOrFail(programImage()), procedures, ui);
    ASSERT_FALSE(runtime);
    EXPECT_NE(runtime.error().what.find("handler Form_Load: no native procedure of that name"), std::string::npos) << runtime.error().message();
}

TEST(BrokenImage, EveryTruncationIsRefusedWithoutReadingOutOfBounds)
{
    const File& whole = programImage();
    for (std::size_t size : { std::size_t { 0 }, std::size_t { 64 }, std::size_t { 512 }, std::size_t { 4096 },
             whole.size() / 2, whole.size() - 1 }) {
        File file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(loadProgram(file)) << "a file cut at " << size << " bytes was accepted";
    }
}

} // namespace
