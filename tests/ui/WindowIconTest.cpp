/*
 * Checks that setIcon adds an image of a given size to the window's icon and refuses pixels that
 * don't fit the stated size.
 */
#include "WindowFixture.h"

#include <QIcon>

namespace frt::ui::test {
namespace {

using WindowIcon = WindowFixture;

std::vector<std::uint32_t> filled(int width, int height, std::uint32_t argb)
{
    return std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), argb);
}

TEST_F(WindowIcon, EveryImageOfTheGroupJoinsTheWindowsIcon)
{
    FormWindow& window = passwordWindow();
    const auto large = filled(32, 32, 0xFFC00000);
    const auto small = filled(16, 16, 0xFF0000C0);
    ASSERT_TRUE(window.setIcon(large, 32, 32));
    ASSERT_TRUE(window.setIcon(small, 16, 16));
    QList<QSize> sizes = window.windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    // The large image is red and the small one blue, so a blue centre shows that the pixmap wasn't
    // scaled down from the large one.
    QImage drawn = window.windowIcon().pixmap(QSize(16, 16)).toImage();
    EXPECT_EQ(drawn.pixelColor(8, 8), QColor(0, 0, 0xC0)) << "each size keeps its own image";
}

TEST_F(WindowIcon, AnImageOfTheWrongSizeIsRefused)
{
    FormWindow& window = pictureWindow();
    // 240 pixels, where 16 by 16 needs 256.
    const auto pixels = filled(16, 15, 0xFF000000);
    EXPECT_FALSE(window.setIcon(pixels, 16, 16));
    EXPECT_TRUE(window.windowIcon().availableSizes().isEmpty());
}

} // namespace
} // namespace frt::ui::test
