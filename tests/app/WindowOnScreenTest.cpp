// The first window on screens of several sizes, each in a process of its own with that screen.
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Opened {
    QRect frame;  // with title bar and borders
    QRect inside; // without
    // Where a window was put: whether a platform counts the frame in or not.
    bool at(const QPoint& position) const
    {
        return frame.topLeft() == position || inside.topLeft() == position;
    }
};

// Where the window opened on one screen of the given size, with the given settings file text.
Opened OpenedOn(const QSize& screen, const QString& settings = {})
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                              R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(screen.width())
                   .arg(screen.height())
                   .toUtf8());
    file.close();
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Named from the helper's folder: platform options are split at ':', which a Windows drive has.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=screen.json"));
    helper.setProcessEnvironment(environment);
    helper.setWorkingDirectory(dir.path());
    QStringList arguments;
    if (!settings.isEmpty()) arguments << settings;
    helper.start(QStringLiteral(KESTRUNE_WINDOW_ON_SCREEN), arguments);
    EXPECT_TRUE(helper.waitForFinished(60000)) << "the helper did not end";
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    const QStringList numbers = QString::fromUtf8(helper.readAllStandardOutput()).simplified().split(' ');
    if (numbers.size() != 8) {
        ADD_FAILURE() << "the helper printed: " << numbers.join(' ').toStdString();
        return {};
    }
    const auto n = [&numbers](int i) { return numbers[i].toInt(); };
    return {{n(0), n(1), n(2), n(3)}, {n(4), n(5), n(6), n(7)}};
}

TEST(WindowOnScreen, DesignedPositionOnlyWhereTheWindowFits)
{
    const Opened wide = OpenedOn({1920, 1080});
    EXPECT_TRUE(wide.at({670, 274})) << wide.frame.x() << "," << wide.frame.y();

    // 670 + 707 runs past 1280: the window comes left, the least way, frame and all, and keeps its size.
    const Opened laptop = OpenedOn({1280, 800});
    EXPECT_EQ(laptop.inside.size(), wide.inside.size());
    EXPECT_EQ(laptop.frame.right(), 1279);
    EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(laptop.frame)) << laptop.frame.x() << "," << laptop.frame.y();

    // A screen smaller than the window's controls need: its title bar at the top-left corner.
    EXPECT_EQ(OpenedOn({640, 480}).frame.topLeft(), QPoint(0, 0));
}

TEST(WindowOnScreen, ALockedPositionStaysAsStored)
{
    // Partly off the screen, as the user locked it.
    const Opened locked = OpenedOn(
        {1280, 800}, QStringLiteral("[Main]\nLock_Window_Position=1\nWindow_PosX=300\nWindow_PosY=900\n"));
    EXPECT_TRUE(locked.at({900, 300})) << locked.frame.x() << "," << locked.frame.y();
    // A locked size keeps its size but still moves inside when the position is not locked.
    const Opened sized = OpenedOn(
        {1280, 800}, QStringLiteral("[Main]\nLock_Window_Size=1\nWindow_Width=900\nWindow_Height=700\n"));
    EXPECT_EQ(sized.inside.size(), QSize(900, 700));
    EXPECT_EQ(sized.frame.right(), 1279);
    EXPECT_EQ(sized.frame.bottom(), 799);
}

} // namespace
