#include "picture/Picture.h"

#include "frt/base/BitmapLayout.h"
#include "frt/base/ByteWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace zudezuz {

namespace {

namespace FileHeader = frt::BitmapFileHeader;
namespace InfoHeader = frt::BitmapInfoHeader;

// The info header follows the file header; the pixels follow both.
inline constexpr std::size_t headersSize = FileHeader::size + InfoHeader::headerSize;

inline constexpr std::uint16_t bitCount = 24;
inline constexpr std::size_t rowBytes = frt::bitmapRowBytes(pictureWidth, bitCount);
static_assert(rowBytes == pictureWidth * bitCount / 8, "the rows need no fill bytes");
inline constexpr std::size_t pixelBytes = rowBytes * pictureHeight;
static_assert(headersSize + pixelBytes == pictureFileSize);

void writeHeaders(frt::ByteWriter& out)
{
    frt::writeRecord(out, FileHeader::Fields {
        .type = FileHeader::magic,
        .fileSize = pictureFileSize,
        .pixelOffset = headersSize,
    });
    frt::writeRecord(out, InfoHeader::Fields {
        .size = InfoHeader::headerSize,
        .width = pictureWidth,
        .height = pictureHeight, // positive: bottom-up rows
        .planes = 1,
        .bitCount = bitCount,
        .compression = InfoHeader::uncompressed,
        .sizeImage = static_cast<std::uint32_t>(pixelBytes),
    });
}

// ---- The scene: an evening lake under mountains, a low sun, a pine shore. ----

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

Colour add(Colour a, Colour b) { return { a.r + b.r, a.g + b.g, a.b + b.b }; }
Colour scale(Colour a, double k) { return { a.r * k, a.g * k, a.b * k }; }

double smoothstep(double edge0, double edge1, double x)
{
    double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

inline constexpr double horizon = 318.0;
inline constexpr double sunX = 468.0;
inline constexpr double sunY = 142.0;
inline constexpr double sunRadius = 24.0;

Colour sky(double x, double y)
{
    const Colour zenith { 0.10, 0.12, 0.34 };
    const Colour middle { 0.55, 0.36, 0.55 };
    const Colour low { 0.99, 0.66, 0.40 };
    double t = y / horizon;
    Colour c = t < 0.55 ? mix(zenith, middle, smoothstep(0.0, 0.55, t)) : mix(middle, low, smoothstep(0.55, 1.0, t));
    double dx = x - sunX;
    double dy = y - sunY;
    double distance = std::sqrt(dx * dx + dy * dy);
    // The glow around the sun, wide and faint, then close and bright.
    c = add(c, scale(Colour { 0.60, 0.38, 0.16 }, std::exp(-distance / 120.0) * 0.55));
    c = add(c, scale(Colour { 0.40, 0.32, 0.20 }, std::exp(-distance / 28.0)));
    if (distance < sunRadius)
        c = mix(c, Colour { 1.0, 0.97, 0.88 }, smoothstep(sunRadius, sunRadius - 3.0, distance));
    return c;
}

// A few faint stars high in the evening sky, placed by a fixed hash.
Colour star(double x, double y)
{
    if (y > 150.0)
        return { 0, 0, 0 };
    auto column = static_cast<std::uint32_t>(x);
    auto row = static_cast<std::uint32_t>(y);
    std::uint32_t h = column * 73856093u ^ row * 19349663u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    if (h % 1400u != 0)
        return { 0, 0, 0 };
    double brightness = (0.25 + 0.45 * static_cast<double>(h >> 24) / 255.0) * (1.0 - y / 150.0);
    return { brightness, brightness, brightness * 0.9 };
}

// A ridge line: the height of a mountain range above which the sky shows.
double farRidge(double x)
{
    return 212.0 + 26.0 * std::sin(x * 0.011 + 0.6) + 14.0 * std::sin(x * 0.029 + 2.1)
        - 22.0 * std::fabs(std::sin(x * 0.0063 + 0.4)) + 4.0 * std::sin(x * 0.11);
}

double nearRidge(double x)
{
    return 268.0 + 18.0 * std::sin(x * 0.0085 + 3.3) + 10.0 * std::sin(x * 0.023 + 0.9)
        - 16.0 * std::fabs(std::sin(x * 0.0042 + 1.9)) + 2.5 * std::sin(x * 0.19 + 1.0);
}

// The shading runs by height, not by distance from the ridge, so that the
// small peaks do not streak the slopes below them.
Colour mountain(Colour top, Colour foot, double topY, double y, double ridgeY, double slope, Colour hazeColour,
    double haze)
{
    Colour c = mix(top, foot, (y - topY) / (horizon - topY));
    // Crests facing the sun catch a little of its light.
    double light = std::clamp(-slope * 1.2, 0.0, 0.35) * std::exp(-(y - ridgeY) / 14.0);
    c = add(c, scale(Colour { 0.26, 0.17, 0.08 }, light));
    return mix(c, hazeColour, haze);
}

// Everything above the water line.
Colour landscape(double x, double y)
{
    double far = farRidge(x);
    double near = nearRidge(x);
    if (y >= near) {
        double slope = (nearRidge(x + 6.0) - nearRidge(x - 6.0)) / 12.0;
        return mountain({ 0.22, 0.16, 0.30 }, { 0.12, 0.10, 0.20 }, 230.0, y, near, slope, { 0.80, 0.50, 0.42 },
            0.30 * smoothstep(horizon - 40.0, horizon, y));
    }
    if (y >= far) {
        double slope = (farRidge(x + 6.0) - farRidge(x - 6.0)) / 12.0;
        return mountain({ 0.46, 0.32, 0.48 }, { 0.35, 0.26, 0.42 }, 150.0, y, far, slope, { 0.92, 0.60, 0.46 },
            0.25 + 0.35 * smoothstep(150.0, horizon, y));
    }
    return add(sky(x, y), star(x, y));
}

Colour lake(double x, double y)
{
    double depth = (y - horizon) / (pictureHeight - horizon);
    // Ripples: the reflection wavers more near the viewer.
    double waver = std::sin(y * 0.9 + std::sin(x * 0.05) * 1.5) * (0.5 + 4.0 * depth);
    double mirrored = std::max(0.0, 2.0 * horizon - y - 1.0);
    Colour reflection = landscape(x + waver, mirrored);
    Colour water = mix(Colour { 0.16, 0.20, 0.36 }, Colour { 0.05, 0.08, 0.18 }, depth);
    Colour c = mix(scale(reflection, 0.82), water, 0.25 + 0.55 * depth);
    // The sun's path of glitter across the water, in broken streaks.
    double across = std::fabs(x + waver * 2.0 - sunX) / (sunRadius * (0.8 + 1.6 * depth));
    double streak = 0.5 + 0.5 * std::sin(y * 1.7 + std::sin(x * 0.21) * 2.0);
    double glitter = std::exp(-across * across) * streak * streak * (1.0 - 0.5 * depth);
    return add(c, scale(Colour { 0.85, 0.62, 0.34 }, glitter));
}

// The dark shore at the lower left and its pines, in silhouette.
bool shore(double x, double y)
{
    double edge = 452.0 - 60.0 * std::exp(-x / 140.0) + 0.0016 * x * x;
    if (y >= edge + 3.0 * std::sin(x * 0.13))
        return true;
    struct Pine {
        double x, base, height;
    };
    static constexpr std::array<Pine, 7> pines { {
        { 18, 400, 190 }, { 46, 405, 150 }, { 80, 412, 210 }, { 112, 420, 128 },
        { 146, 428, 165 }, { 183, 438, 98 }, { 214, 446, 72 },
    } };
    for (const Pine& pine : pines) {
        double top = pine.base - pine.height;
        if (y < top || y > pine.base + 8.0)
            continue;
        if (std::fabs(x - pine.x) < 2.0)
            return true; // the trunk
        double fromTop = (y - top) / pine.height;
        // Tiers of branches: the width grows within each tier, then steps back.
        double tier = fromTop * 5.0;
        double inTier = tier - std::floor(tier);
        double halfWidth = pine.height * 0.16 * (0.35 + 0.65 * fromTop) * (0.45 + 0.55 * inTier);
        if (fromTop <= 1.0 && std::fabs(x - pine.x) < halfWidth)
            return true;
    }
    return false;
}

Colour scene(int column, int row)
{
    double x = column + 0.5;
    double y = row + 0.5;
    if (shore(x, y))
        return mix(Colour { 0.06, 0.07, 0.09 }, Colour { 0.02, 0.03, 0.05 }, (y - 300.0) / 190.0);
    return y < horizon ? landscape(x, y) : lake(x, y);
}

// Channels are stored at most 0xFE; 0xFF is kept for the sun's core.
std::uint8_t quantise(double channel)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 254.0));
}

std::size_t pixelOffset(int column, int row)
{
    // Bottom-up: the picture's top row is the file's last.
    return static_cast<std::size_t>(pictureHeight - 1 - row) * rowBytes + static_cast<std::size_t>(column) * 3;
}

// Makes the sun's core pure white: the bytes of the pixels nearest the sun's
// centre become 0xFF, nearest first (ties in reading order), blue, green,
// red within a pixel, until exactly `picturePureWhiteBytes` are set.
void whitenSunCore(std::vector<std::uint8_t>& pixels)
{
    struct Candidate {
        int distance;
        int row;
        int column;
    };
    std::vector<Candidate> candidates;
    const int reach = 12;
    for (int row = static_cast<int>(sunY) - reach; row <= static_cast<int>(sunY) + reach; ++row)
        for (int column = static_cast<int>(sunX) - reach; column <= static_cast<int>(sunX) + reach; ++column) {
            int dx = column - static_cast<int>(sunX);
            int dy = row - static_cast<int>(sunY);
            candidates.push_back({ dx * dx + dy * dy, row, column });
        }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.row != b.row)
            return a.row < b.row;
        return a.column < b.column;
    });
    int left = picturePureWhiteBytes;
    for (const Candidate& candidate : candidates) {
        std::size_t at = pixelOffset(candidate.column, candidate.row);
        for (std::size_t channel = 0; channel < 3 && left > 0; ++channel, --left)
            pixels[at + channel] = 0xFF;
        if (left == 0)
            return;
    }
    throw std::logic_error("the sun's core is too small for its white bytes");
}

} // namespace

std::vector<std::uint8_t> makePictureBmp()
{
    std::vector<std::uint8_t> pixels(pixelBytes);
    for (int row = 0; row < pictureHeight; ++row)
        for (int column = 0; column < pictureWidth; ++column) {
            Colour c = scene(column, row);
            std::size_t at = pixelOffset(column, row);
            pixels[at] = quantise(c.b);
            pixels[at + 1] = quantise(c.g);
            pixels[at + 2] = quantise(c.r);
        }
    whitenSunCore(pixels);

    frt::ByteWriter out(pictureFileSize);
    writeHeaders(out);
    out.bytes(pixels);
    return out.take();
}

} // namespace zudezuz
