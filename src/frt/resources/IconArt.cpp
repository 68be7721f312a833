/*
 * Turns icon art text into an IconImage in two stages over one list of lines. The legend stage
 * fills a table indexed by character, and the pixel stage looks up each character of the rows in
 * it, so the legend has to be complete before the first row. The variable `next` carries the
 * position from one stage to the other. Lines keep their offset in the text so that errors can
 * point into it, and the first error ends the parse without an image.
 */
#include "frt/resources/IconArt.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace frt {

namespace {

// The text is a view into the caller's string, so a Line must not outlive it; the offset is that
// of the line's first character.
struct Line {
    std::string_view text;
    std::size_t offset;
};

// A newline at the very end adds no empty line, and empty text gives no lines. For example,
// "a\r\nb" gives "a" at offset 0 and "b" at offset 3.
std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back({ line, start });
        // Without a final newline, end is text.size(), so start moves past it and the loop stops.
        start = end + 1;
    }
    return lines;
}

std::string quoted(char c)
{
    // Where char is signed, bytes from 0x80 up are negative, fail the first comparison and are
    // shown in hex too.
    if (c >= 0x20 && c < 0x7F)
        return std::string("'") + c + "'";
    return "byte " + hex(static_cast<std::uint8_t>(c), 2);
}

// What a legend character stands for.
struct Ink {
    // Needed because index 0 is a valid colour and cannot also mean "not in the legend".
    bool defined = false;
    bool transparent = false;
    std::uint8_t index = 0;
};

constexpr std::string_view legendKeyword = "legend ";
constexpr std::string_view pixelsKeyword = "pixels";
constexpr std::string_view transparentName = "transparent";

} // namespace

Result<IconImage> parseIconArt(std::string_view text, int width, int height, int bitCount)
{
    std::span<const PaletteColour> palette = standardPalette(bitCount);
    if (palette.empty())
        return fail("icon art: bit count " + std::to_string(bitCount) + " is not 1 or 4", 0);
    if (width < 1 || width > maximumIconSide || height < 1 || height > maximumIconSide)
        return fail("icon art: size " + std::to_string(width) + " x " + std::to_string(height) + " outside 1 to "
                + std::to_string(maximumIconSide),
            0);

    std::array<Ink, 256> legend {};
    std::vector<Line> lines = splitLines(text);
    std::size_t next = 0;
    bool sawPixels = false;
    // The increment still runs after the 'pixels' line, so next ends on the first pixel row.
    for (; next < lines.size() && !sawPixels; ++next) {
        const Line& line = lines[next];
        // Holds only before the pixels: a row starting with ';' is read as pixels and fails, as
        // ';' cannot be in the legend.
        if (line.text.empty() || line.text.front() == ';')
            continue;
        if (line.text == pixelsKeyword) {
            sawPixels = true;
            continue;
        }
        if (!line.text.starts_with(legendKeyword))
            return fail("icon art: expected a 'legend' or 'pixels' line, found \"" + std::string(line.text.substr(0, 40))
                    + "\"",
                line.offset);
        std::string_view rest = line.text.substr(legendKeyword.size());
        // At least three characters guarantee a name that is not empty: in "K black", K is the
        // character and the name starts at position 2.
        if (rest.size() < 3 || rest[1] != ' ' || rest[0] == ' ' || rest[0] == ';')
            return fail("icon art: a legend line is 'legend C NAME' with one character C other than space and ';', "
                    "found \"" + std::string(line.text.substr(0, 40)) + "\"",
                line.offset);
        // The cast keeps bytes from 0x80 up inside the table instead of giving a negative index.
        Ink& ink = legend[static_cast<std::uint8_t>(rest[0])];
        if (ink.defined)
            return fail("icon art: legend character " + quoted(rest[0]) + " is defined twice", line.offset);
        std::string_view name = rest.substr(2);
        ink.defined = true;
        if (name == transparentName) {
            ink.transparent = true;
            continue;
        }
        std::optional<std::uint8_t> index;
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (palette[i].name == name)
                index = static_cast<std::uint8_t>(i);
        // The offset is that of the name: for a line at offset 20 it is 20 + 7 + 2 = 29.
        if (!index)
            return fail("icon art: colour '" + std::string(name) + "' is not in the " + std::to_string(palette.size())
                    + "-colour palette",
                line.offset + legendKeyword.size() + 2);
        ink.index = *index;
    }
    if (!sawPixels)
        return fail("icon art: no 'pixels' line", text.size());

    // Rows: every line up to the last non-empty one.
    std::size_t end = lines.size();
    // Only trailing empty lines are dropped. One between rows counts as a row and then fails the
    // width test.
    while (end > next && lines[end - 1].text.empty())
        --end;
    const std::size_t rows = end - next;
    // Missing rows are reported at the end of the text, surplus ones at the first row too many:
    // with a height of 2, the third.
    if (rows != static_cast<std::size_t>(height))
        return fail("icon art: " + std::to_string(rows) + " pixel rows, expected " + std::to_string(height),
            rows < static_cast<std::size_t>(height) ? text.size() : lines[next + static_cast<std::size_t>(height)].offset);

    IconImage image;
    image.width = width;
    image.height = height;
    image.bitCount = bitCount;
    image.indices.reserve(static_cast<std::size_t>(width * height));
    image.transparent.reserve(static_cast<std::size_t>(width * height));
    for (std::size_t row = 0; row < rows; ++row) {
        const Line& line = lines[next + row];
        if (line.text.size() != static_cast<std::size_t>(width))
            return fail("icon art: pixel row " + std::to_string(row + 1) + " has " + std::to_string(line.text.size())
                    + " characters, expected " + std::to_string(width),
                line.offset);
        for (std::size_t column = 0; column < line.text.size(); ++column) {
            const Ink& ink = legend[static_cast<std::uint8_t>(line.text[column])];
            if (!ink.defined)
                return fail("icon art: character " + quoted(line.text[column]) + " in pixel row "
                        + std::to_string(row + 1) + " is not in the legend",
                    line.offset + column);
            // Both vectors grow together, one entry a pixel from the top row down, which is the
            // order and length encodeIconImage expects.
            image.indices.push_back(ink.transparent ? 0 : ink.index);
            image.transparent.push_back(ink.transparent);
        }
    }
    return image;
}

} // namespace frt
