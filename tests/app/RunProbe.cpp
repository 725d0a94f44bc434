// A helper of CommandLineTest and FirstStartE2eTest: the whole program as users start it, arguments
// and all, which prints where its settings are and what its first start found once the window is
// shown, then ends.
#include "app/Main.h"
#include "app/Program.h"
#include "session/LobbySession.h"
#include "ui_Main.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    return RunKestrune(argc, argv, [](QWidget& window) {
        TfrmMain& main = static_cast<TfrmMain&>(window);
        TLobbySession& session = main.session();
        std::printf("settings file: %s\nsettings folder: %s\nGetWAD file: %s\ndesktop file: %s\n",
                    qUtf8Printable(session.settingsFileName()), qUtf8Printable(session.settingsFolder()),
                    session.getWadSettingsFile().c_str(), qUtf8Printable(QGuiApplication::desktopFileName()));
        main.form().pcMain->setCurrentWidget(main.form().tabStart); // the marks are looked at again
        QStringList marks;
        for (int i = 0; i < 8; ++i)
            marks << main.findChild<QLabel*>(QStringLiteral("lblGamePresence%1").arg(i))->text();
        const QAbstractButton* game = main.form().grpGameGroup->checkedButton();
        std::printf("Chocolate-Doom's Directory: %s\nIWAD's Directory: %s\nGame marks: %s\nGame: %s\n",
                    qUtf8Printable(main.form().edtChocDoomPath->text()),
                    qUtf8Printable(main.form().edtIWADPath->text()),
                    qUtf8Printable(marks.join(QLatin1Char('|'))),
                    game != nullptr ? qUtf8Printable(game->text()) : "");
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}
