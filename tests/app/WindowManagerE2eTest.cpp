// The first window under a real window manager (openbox on Xvfb), which frames a window only after it
// is shown: the whole frame, title bar and borders, must be on the screen, a first start in its middle.
#include "support/TestDisplay.h"

#include <QProcess>
#include <QRect>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

struct Placed {
    QRect asked;                // the frame where the program put it
    std::optional<QRect> shown; // the frame where the display has it
};

// Opens the main window on the display with the given settings file text and reads where it went, once
// the window manager has done what the program asked.
Placed OpenOn(const TestDisplay& display, const QString& settings = {})
{
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.name()));
    helper.setProcessEnvironment(environment);
    QStringList arguments;
    if (!settings.isEmpty()) arguments << settings;
    helper.start(QStringLiteral(KESTRUNE_WINDOW_ON_SCREEN), arguments);
    Placed placed;
    if (!helper.waitForReadyRead(60000)) {
        ADD_FAILURE() << "the helper printed nothing: " << helper.readAllStandardError().toStdString();
        return placed;
    }
    const QStringList n = QString::fromUtf8(helper.readLine()).simplified().split(' ');
    if (n.size() != 9) {
        ADD_FAILURE() << "the helper printed: " << n.join(' ').toStdString();
        return placed;
    }
    placed.asked = QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
    const unsigned long long window = n[8].toULongLong();
    // The window manager moves the frame a moment after the program asked.
    testsupport::pollUntil(
        [&] {
            placed.shown = display.frameOf(window);
            return placed.shown == placed.asked;
        },
        std::chrono::seconds(30));
    helper.closeWriteChannel();
    helper.waitForFinished(30000);
    return placed;
}

TEST(WindowManagerE2e, TheWholeFrameIsOnTheScreenAFirstStartInItsMiddle)
{
    for (const QSize screen : {QSize(1280, 800), QSize(1024, 768)}) {
        const TestDisplay display(screen);
        const QRect area(QPoint(0, 0), screen);
        struct Case {
            const char* what;
            QString settings;
            bool centred;
        };
        const Case cases[] = {
            {"a first start", {}, true},
            {"a size locked far larger than the screen",
             QStringLiteral("[Main]\nLock_Window_Size=1\nWindow_Width=2147483647\nWindow_Height=30000\n"),
             false},
        };
        for (const Case& c : cases) {
            const Placed placed = OpenOn(display, c.settings);
            ASSERT_TRUE(placed.shown) << c.what << ": the window manager never framed the window";
            const QRect& frame = *placed.shown;
            const std::string where = std::string(c.what) + " on " + std::to_string(screen.width()) + "x" +
                                      std::to_string(screen.height()) + ": frame " +
                                      std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                                      std::to_string(frame.width()) + "x" + std::to_string(frame.height());
            EXPECT_EQ(frame, placed.asked) << where;
            // The window manager's title bar and borders are counted.
            EXPECT_GT(frame.height(), 0) << where;
            EXPECT_TRUE(area.contains(frame)) << where;
            if (c.centred) {
                EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1) << where;
                EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1) << where;
            }
        }
    }
}

} // namespace
