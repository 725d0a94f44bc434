// A helper of CommandLineTest: the whole program as users start it, arguments and all, which prints
// where its settings are once the window is shown, then ends.
#include "app/Main.h"
#include "app/Program.h"
#include "session/LobbySession.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    return RunKestrune(argc, argv, [](QWidget& window) {
        TLobbySession& session = static_cast<TfrmMain&>(window).session();
        std::printf("settings file: %s\nsettings folder: %s\nGetWAD file: %s\ndesktop file: %s\n",
                    qUtf8Printable(session.settingsFileName()), qUtf8Printable(session.settingsFolder()),
                    session.getWadSettingsFile().c_str(), qUtf8Printable(QGuiApplication::desktopFileName()));
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}
