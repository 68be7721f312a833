/*
 * Test base that supplies the two windows under test. Each is built from its description the first
 * time a test asks for it, reports its events to a listener of its own, and is reused until
 * TearDown destroys it. So a test builds only the windows it uses, and repeated calls within a
 * test reach the same window.
 */
#pragma once

#include "RecordingListener.h"

#include "frt/ui/ClientArea.h"
#include "frt/ui/FormWindow.h"
#include "picture/Picture.h"
#include "zudezuz/contents/FormContents.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace frt::ui::test {

// The element indexes of the program's two windows.
inline constexpr std::uint8_t formIndex = 0;
// Indexes count per window: cmdOK and cool2 are both 1, so an index has meaning only together with
// its window or that window's listener.
inline constexpr std::uint8_t cmdOK = 1;
inline constexpr std::uint8_t txtPassword = 2;
inline constexpr std::uint8_t cool2 = 1;

// The program's two windows, built from their descriptions, each with its own listener.
class WindowFixture : public testing::Test {
protected:
    static const std::vector<std::uint8_t>& pictureBmp()
    {
        // Made on the first call and then shared by the tests of the process.
        static const std::vector<std::uint8_t> bmp = zudezuz::makePictureBmp();
        return bmp;
    }

    FormWindow& passwordWindow()
    {
        if (!m_password)
            m_password = build(zudezuz::passwordWindowDescription(), passwordEvents);
        return *m_password;
    }

    FormWindow& pictureWindow()
    {
        if (!m_picture)
            m_picture = build(zudezuz::pictureWindowDescription(pictureBmp()), pictureEvents);
        return *m_picture;
    }

    static void showAndWait(FormWindow& window)
    {
        window.showModeless();
        // A failed ASSERT_ leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Where tests leave their screenshots, for a person to look at.
    static QString screenshotPath(const QString& name)
    {
        QDir().mkpath(QStringLiteral(UI_SCREENSHOT_DIR));
        return QStringLiteral(UI_SCREENSHOT_DIR) + u'/' + name;
    }

    void TearDown() override
    {
        m_password.reset();
        m_picture.reset();
        // No window may outlive its test.
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() || allHidden());
    }

    // Declared before the windows, so that the windows are destroyed first and the listeners
    // outlive them.
    RecordingListener passwordEvents;
    RecordingListener pictureEvents;

private:
    static std::unique_ptr<FormWindow> build(const FormDescription& description, EventListener& listener)
    {
        Result<std::unique_ptr<FormWindow>> window = FormWindow::create(description, listener);
        if (!window) {
            ADD_FAILURE() << window.error().message();
            return nullptr;
        }
        return std::move(*window);
    }

    static bool allHidden()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                return false;
        return true;
    }

    std::unique_ptr<FormWindow> m_password;
    std::unique_ptr<FormWindow> m_picture;
};

} // namespace frt::ui::test
