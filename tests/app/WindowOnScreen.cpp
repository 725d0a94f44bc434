// A helper of WindowOnScreenTest and WindowManagerE2eTest: opens the main window in its own process,
// where the test has chosen the screen (the offscreen platform's configuration, or a display with a
// window manager), and prints where the window came to be.
//   kestrune_window_on_screen [SETTINGS-TEXT]
// prints "x y width height" of the window's frame, then the same of its inside (without the frame),
// then the window's id. Under a window manager it waits for the frame first, then keeps the window
// open until its standard input ends, so the test can ask the display where the window really is.
#include "support/TestWindow.h"

#include <QApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestWindow t;
    if (argc > 1) t.writeIni(QString::fromLocal8Bit(argv[1]));
    TfrmMain& window = t.open();
    window.show();
    QCoreApplication::processEvents();
    const bool managed = QGuiApplication::platformName() == QStringLiteral("xcb");
    if (managed && !WaitFor([&] { return window.frameGeometry().size() != window.size(); }, 60000)) {
        std::fprintf(stderr, "no window manager framed the window\n");
        return 1;
    }
    QCoreApplication::processEvents();
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    std::printf("%d %d %d %d %d %d %d %d %llu\n", frame.x(), frame.y(), frame.width(), frame.height(),
                inside.x(), inside.y(), inside.width(), inside.height(),
                static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    if (managed) {
        for (std::string line; std::getline(std::cin, line);) {
        }
    }
    return 0;
}
