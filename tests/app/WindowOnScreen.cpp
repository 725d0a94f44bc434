// A helper of WindowOnScreenTest: opens the main window in its own process, where the test has chosen
// the screen (the offscreen platform's configuration), and prints where the window came to be.
//   kestrune_window_on_screen [SETTINGS-TEXT]
// prints "x y width height" of the window's frame, then the same of its inside (without the frame).
#include "support/TestWindow.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestWindow t;
    if (argc > 1) t.writeIni(QString::fromLocal8Bit(argv[1]));
    TfrmMain& window = t.open();
    window.show();
    QCoreApplication::processEvents();
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    std::printf("%d %d %d %d %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height(), inside.x(),
                inside.y(), inside.width(), inside.height());
    return 0;
}
