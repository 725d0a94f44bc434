// GoogleTest entry for tests that need a Qt application (windows offscreen, sockets, event loop).
#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef _WIN32
    // Offscreen, Windows has no font settings: "Sans Serif" names no family of the font folder, and
    // the windows would be laid out in whichever comes first. The desktop's sans serif of Linux's
    // offscreen runs is the one to lay them out in.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), QApplication::font().pointSize()));
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
