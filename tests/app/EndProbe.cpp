// A helper of CloseServerTest: the whole program as users start it, connected to the chat server of
// KESTRUNE_TEST_PORT on loopback as "alice"; it prints "connected" once in the lobby and then runs
// until something ends it.
#include "app/Main.h"
#include "app/Program.h"
#include "session/LobbySession.h"
#include "ui_Main.h"

#include <QLineEdit>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    return RunKestrune(argc, argv, [](QWidget& window) {
        TfrmMain& main = static_cast<TfrmMain&>(window);
        TVortex& irc = main.session().irc();
        irc.IrcOptions.ServerHost = "127.0.0.1";
        irc.IrcOptions.ServerPort = std::getenv("KESTRUNE_TEST_PORT");
        irc.IrcOptions.MyNick = "alice";
        main.form().edtQuitMsg->setText(QStringLiteral("ended by the desktop"));
        QObject::connect(&main.session(), &TLobbySession::AfterJoined, &main, [] {
            std::printf("connected\n");
            std::fflush(stdout);
        });
        irc.Connect();
    });
}
