// The first window on screens of several sizes, each in a process of its own with that screen.
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <cstdlib>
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
    if (numbers.size() != 9) {
        ADD_FAILURE() << "the helper printed: " << numbers.join(' ').toStdString();
        return {};
    }
    const auto n = [&numbers](int i) { return numbers[i].toInt(); };
    return {{n(0), n(1), n(2), n(3)}, {n(4), n(5), n(6), n(7)}};
}

// A start with settings already saved, where no lock applies.
const QString kSaved = QStringLiteral("[Player_Information]\nNickname=alice\n");

bool Centred(const QRect& frame, const QSize& screen)
{
    return std::abs(frame.center().x() - (screen.width() - 1) / 2) <= 1 &&
           std::abs(frame.center().y() - (screen.height() - 1) / 2) <= 1;
}

TEST(WindowOnScreen, FirstStartCentredLaterStartsWhereDesignedWhenThatFits)
{
    for (const QSize screen : {QSize(1920, 1080), QSize(1280, 800), QSize(1024, 768)}) {
        const Opened first = OpenedOn(screen);
        EXPECT_TRUE(Centred(first.frame, screen))
            << screen.width() << ": " << first.frame.x() << "," << first.frame.y();
        EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(first.frame)) << screen.width();
    }

    const Opened wide = OpenedOn({1920, 1080}, kSaved);
    EXPECT_TRUE(wide.at({670, 274})) << wide.frame.x() << "," << wide.frame.y();

    // 670 + 707 runs past 1280: the window opens in the middle instead, frame and all, at its size.
    const Opened laptop = OpenedOn({1280, 800}, kSaved);
    EXPECT_EQ(laptop.inside.size(), wide.inside.size());
    EXPECT_TRUE(Centred(laptop.frame, {1280, 800})) << laptop.frame.x() << "," << laptop.frame.y();

    // A screen smaller than the window's controls need: its title bar at the top-left corner.
    EXPECT_EQ(OpenedOn({640, 480}).frame.topLeft(), QPoint(0, 0));
}

TEST(WindowOnScreen, LockedSizeAndPlaceStayOnTheScreen)
{
    // Where the frame is expected: anywhere on the screen, at the stored place, or against the
    // bottom-right corner (moved the least way inside).
    enum class Where { OnScreen, Stored, Corner };
    struct Case {
        const char* what;
        const char* lock;
        Where where;
        QSize inside = {}; // expected; empty: any size that fits
    };
    const QSize screen(1280, 800);
    const Case cases[] = {
        {"a place that fits is kept", "Lock_Window_Position=1\nWindow_PosX=50\nWindow_PosY=100\n",
         Where::Stored},
        {"a place partly off the screen comes inside",
         "Lock_Window_Position=1\nWindow_PosX=300\nWindow_PosY=900\n", Where::Corner},
        {"a place far off", "Lock_Window_Position=1\nWindow_PosX=2147483647\nWindow_PosY=2147483647\n",
         Where::Corner},
        {"a place far off the other way",
         "Lock_Window_Position=1\nWindow_PosX=-2147483648\nWindow_PosY=-30000\n", Where::OnScreen},
        {"a size that fits is kept",
         "Lock_Window_Size=1\nWindow_Width=900\nWindow_Height=700\n",
         Where::OnScreen,
         {900, 700}},
        {"30,000 wide", "Lock_Window_Size=1\nWindow_Width=30000\nWindow_Height=752\n", Where::OnScreen},
        {"the largest number", "Lock_Window_Size=1\nWindow_Width=2147483647\nWindow_Height=2147483647\n",
         Where::OnScreen},
        {"both locks far off",
         "Lock_Window_Size=1\nWindow_Width=2147483647\nWindow_Height=30000\nLock_Window_Position=1\n"
         "Window_PosX=-30000\nWindow_PosY=2147483647\n",
         Where::OnScreen},
    };
    for (const Case& c : cases) {
        const Opened opened = OpenedOn(screen, QStringLiteral("[Main]\n") + QString::fromUtf8(c.lock));
        const QRect& f = opened.frame;
        EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(f))
            << c.what << ": " << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
        if (!c.inside.isEmpty()) {
            EXPECT_EQ(opened.inside.size(), c.inside) << c.what;
        }
        if (c.where == Where::Stored) {
            EXPECT_TRUE(opened.at({100, 50})) << c.what << ": " << f.x() << "," << f.y();
        } else if (c.where == Where::Corner) {
            EXPECT_EQ(f.bottomRight(), QPoint(1279, 799)) << c.what;
        }
    }
}

} // namespace
