// Starts one program through the real launcher, prints its process id and exits at once: the test
// beside it checks that the game outlives the program that started it.
#include "platform/QtGameLauncher.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    QtGameLauncher launcher;
    qint64 pid = 0;
    launcher.onStarted = [&pid](qint64 started, const GameLaunch&) { pid = started; };
    GameLaunch launch;
    launch.program = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i)
        launch.arguments << QString::fromLocal8Bit(argv[i]);
    if (!launcher.start(launch)) return 1;
    std::printf("%lld\n", static_cast<long long>(pid));
    std::fflush(stdout);
    return 0;
}
