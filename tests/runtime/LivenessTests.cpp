// The program is what its image says: one value changed in a copy of the
// real image changes what the windows show or which code an event runs, or
// the image is refused with its own message.
#include "frt/base/ByteReader.h"
#include "frt/base/ByteWriter.h"
#include "frt/events/EventNumbers.h"
#include "frt/image/PeImage.h"
#include "frt/records/RecordLayout.h"
#include "runtime/RuntimeFixture.h"

#include <functional>

using namespace frt;
using testing_support::fileOffsetOf;
using testing_support::intact;
using testing_support::fixChecksum;
using testing_support::patch32;
using testing_support::programImage;

namespace {

using File = std::vector<std::uint8_t>;


// Taken from the intact program, not from the changed copy. Its addresses still fit the copy
// because the changes overwrite bytes in place and move nothing.
const FormInfo& passwordWindowInfo()
{
    return intact().project.forms[0];
}

// Replaces `from` by `to` inside the password window's stream.
void replaceInStream(File& file, const std::vector<std::uint8_t>& from, const std::vector<std::uint8_t>& to)
{
    // The search is limited to the stream, so equal bytes elsewhere in the file are neither found
    // nor changed.
    auto begin = file.begin() + static_cast<std::ptrdiff_t>(fileOffsetOf(file, passwordWindowInfo().stream));
    auto end = begin + passwordWindowInfo().streamSize;
    auto at = std::search(begin, end, from.begin(), from.end());
    // ASSERT macros return from the function they stand in, which is why the changing helpers
    // return void.
    ASSERT_NE(at, end) << "the stream holds no such bytes";
    // Only the first match is overwritten, and nothing is inserted. Both sequences need the same
    // length, as "check it" and "check us" have with 8 bytes each; a longer one would run into the
    // data behind it.
    std::copy(to.begin(), to.end(), at);
}

std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return { text.begin(), text.end() };
}

std::vector<std::uint8_t> words16(std::initializer_list<std::uint16_t> values)
{
    ByteWriter writer;
    for (std::uint16_t value : values)
        writer.u16(value);
    return writer.take();
}

// Moves the base relocation entry of the word at `from` to the word at `to`, in the same page.
void moveRelocation(File& file, Ref from, Ref to)
{
    namespace R = pe::relocation;
    auto image = pe::PeImage::parse(file);
    ASSERT_TRUE(image);
    pe::DataDirectory relocations = image->directory(pe::directory::BaseRelocation);
    const std::size_t start = fileOffsetOf(file, image->imageBase() + relocations.rva);
    // The reader sees only the relocation directory, so its positions count from the directory's
    // start. The variable start has to be added to get back to a place in the file.
    ByteReader blocks(Bytes(file).subspan(start, relocations.size));
    std::uint32_t fromRva = from - image->imageBase(), toRva = to - image->imageBase();
    while (blocks.ok() && blocks.remaining() >= R::headerSize) {
        const std::size_t block = blocks.position();
        const std::uint32_t page = blocks.u32(), size = blocks.u32();
        // A size below the header's would be no valid step: with a size of 0 the seek at the end
        // of the loop would return to the same block without end.
        ASSERT_GE(size, R::headerSize);
        while (blocks.ok() && blocks.position() + R::entrySize <= block + size) {
            // Taken before the entry is read, since reading moves the position on to the next one.
            const std::size_t entry = start + blocks.position();
            const std::uint16_t word = blocks.u16();
            // An entry keeps its type in the top four bits and the offset within the page in the
            // lower twelve. For a word at 0x1A34, the block of page 0x1000 holds 0x3A34, with type
            // 3. Padding entries have another type and are passed over.
            if (word >> R::typeShift == R::typeHighLow && page + (word & R::offsetMask) == fromRva) {
                // The page is stored once for the block, so rewriting a single entry can only move
                // it within those 4096 bytes.
                ASSERT_EQ(toRva & ~std::uint32_t { R::offsetMask }, page) << "the new place lies in another page";
                ByteWriter moved;
                moved.u16(static_cast<std::uint16_t>(R::typeHighLow << R::typeShift | (toRva - page)));
                std::ranges::copy(moved.data(), file.begin() + static_cast<std::ptrdiff_t>(entry));
                return;
            }
        }
        // Goes to the next block by the stored size, wherever the entry loop stopped.
        blocks.seek(block + size);
    }
    FAIL() << "no relocation entry for " << hex(from);
}

Ref addressOfText(const File& file, std::string_view text)
{
    // Finds the first occurrence in the file. Callers include the terminating zero in the text, so
    // a longer name that merely begins with it does not match.
    auto at = std::search(file.begin(), file.end(), text.begin(), text.end());
    auto image = pe::PeImage::parse(file);
    // A text that is not found gives the file's size as offset, which no section's data contains,
    // so the search ends in the exception below.
    std::size_t offset = static_cast<std::size_t>(at - file.begin());
    for (const pe::Section& section : image->sections())
        if (offset >= section.rawOffset && offset < section.rawOffset + section.rawSize)
            return image->imageBase() + section.rva + static_cast<Ref>(offset - section.rawOffset);
    // Reached also when the text lies outside the sections, such as in the headers.
    throw std::runtime_error("no such text in the image");
}

std::vector<std::uint8_t> words32(std::initializer_list<std::uint32_t> values)
{
    ByteWriter writer;
    for (std::uint32_t value : values)
        writer.u32(value);
    return writer.take();
}

// Declared ahead because Change names it in observe, while the class itself needs the complete
// Change as its parameter type.
class Liveness;

// One value changed, and what the running program shows of it; a change
// with nothing to observe is refused, with `expected` in the loader's message.
struct Change {
    const char* name;
    // Works on the test's own copy of the file, so one change cannot reach another test.
    std::function<void(File&)> change;
    std::function<std::string(Liveness&)> observe;
    // Searched for as a part of the observed text or of the error message, so it need not be the
    // whole of it.
    std::string expected;
};

void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.name;
}

class Liveness : public testing_support::RuntimeFixture, public ::testing::WithParamInterface<Change> {
public:
    const Element& child(std::string_view name)
    {
        // Looks through the children of the shown password window, so it can be used only after
        // start-up has created that window.
        for (const Element& element : passwordWindow->description().children)
            if (element.name == name)
                return element;
        throw std::runtime_error("no element " + std::string(name));
    }
};

TEST_P(Liveness, TheProgramFollowsItsImage)
{
    File file = programImage();
    GetParam().change(file);
    // Has to follow the change: the checksum then fits the altered bytes, and the outcome comes
    // from the change alone.
    fixChecksum(file);
    Result<LoadedProgram> program = loadProgram(file);
    // A failure to load is passed on as a failure to create, so a refusal at either step is
    // checked in one place below.
    Result<std::unique_ptr<Runtime>> created
        = program ? Runtime::create(std::move(*program), zudezuz::nativeProcedures(), ui) : program.failure();
    // A nullptr in the table gives an empty std::function, which tests as false and selects the
    // refusal branch. No window may have been opened by then.
    if (!GetParam().observe) {
        ASSERT_FALSE(created) << "the changed image was accepted";
        EXPECT_NE(created.error().message().find(GetParam().expected), std::string::npos) << created.error().message();
        EXPECT_TRUE(ui.windows.empty());
        return;
    }
    ASSERT_TRUE(created) << created.error().message();
    // The fixture has to own the run time before start-up, because the start-up and the observers
    // work through the fixture's members.
    runtime = std::move(*created);
    runStartUp();
    std::string seen = GetParam().observe(*this);
    EXPECT_NE(seen.find(GetParam().expected), std::string::npos) << "seen: " << seen;
}

// These constants are set before main, in the order written, so the slots can build on the table.
// Index 1 is cmdOK in the first form.
const Ref buttonTable = passwordWindowInfo().elements[1].eventTable;
// The event's number depends on the kind of element; slot() turns it into an offset in the event
// table. Click is event 0 of the button, as the refusal message below shows.
const Ref clickSlot = buttonTable + records::EventTable::slot(*eventNumber(ElementKind::Button, Event::Click));
const Ref gotFocusSlot = buttonTable + records::EventTable::slot(*eventNumber(ElementKind::Button, Event::GotFocus));

INSTANTIATE_TEST_SUITE_P(Changes, Liveness,
    ::testing::Values(
        Change { "buttonCaption", [](File& file) { replaceInStream(file, bytesOf("check it"), bytesOf("check us")); },
            [](Liveness& running) { return *running.child("cmdOK").get<std::string>(ButtonProperty::Caption); }, "check us" },
        Change { "windowBackColour",
            [](File& file) {
                // The property's number is part of the searched bytes, so the same colour under
                // another property is not hit. The bytes 33 22 11 00 read as the little-endian
                // value 0x00112233, which hex() shows as 0x112233.
                replaceInStream(file, { FormProperty::BackColour, 0xFF, 0xC0, 0x80, 0x00 },
                    { FormProperty::BackColour, 0x33, 0x22, 0x11, 0x00 });
            },
            [](Liveness& running) { return hex(running.passwordWindow->description().form.get<Colour>(FormProperty::BackColour)->value); },
            "0x112233" },
        Change { "buttonPlace",
            [](File& file) { replaceInStream(file, words16({ 240, 600, 4215, 375 }), words16({ 480, 630, 4000, 360 })); },
            [](Liveness& running) {
                const Rect16& place = *running.child("cmdOK").get<Rect16>(ButtonProperty::Place);
                return std::to_string(place.left) + " " + std::to_string(place.top) + " " + std::to_string(place.width) + " "
                    + std::to_string(place.height);
            },
            "480 630 4000 360" },
        // The click's event entry moved to the slot of another event of the
        // button, which cmdOK_Click does not name: the loader refuses it.
        Change { "clickEntryMovedToGotFocus",
            [](File& file) {
                // The handler's address is read from the intact program at its preferred base,
                // where it equals the word in the file.
                patch32(file, gotFocusSlot, *intact().memory.read32(clickSlot));
                patch32(file, clickSlot, 0);
                // The relocation entry follows the address to its new slot. Otherwise the emptied
                // slot would still be marked as a reference and the filled one would not.
                moveRelocation(file, clickSlot, gotFocusSlot);
            },
            nullptr, "Form1.cmdOK event 0: slot holds 0x0" },
        // The two names of the method-name table swapped: each handler would run
        // at the other's place, whose clean-up descriptor is not its own.
        Change { "methodNamesSwapped",
            [](File& file) {
                // The explicit lengths 12 and 10 count the terminating zeros. The two addresses
                // side by side are the table's own content, so it can be found without knowing its
                // place.
                std::vector<std::uint8_t> table = words32({ addressOfText(file, std::string_view("cmdOK_Click\0", 12)),
                    addressOfText(file, std::string_view("Form_Load\0", 10)) });
                auto at = std::search(file.begin(), file.end(), table.begin(), table.end());
                ASSERT_NE(at, file.end()) << "no method-name table";
                // Rotating eight bytes by four exchanges the two words. Both places still hold
                // addresses, so the relocation entries stay right.
                std::rotate(at, at + 4, at + 8);
            },
            nullptr, "Form1.Form event 6: slot holds" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
