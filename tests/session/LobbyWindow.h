#pragma once
// A main window pointed at a real server for the connection tests: its own folder, one server entry,
// the nickname set, and the helpers to read its chat display and lists.

#include "support/TestWindow.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <chrono>

class LobbyWindow : public TestWindow {
public:
    LobbyWindow(const QString& entry, const QString& nick, const WindowParts& parts = {})
    {
        open(parts);
        window->show();
        session().changeSettings([&](TSettings& s) {
            s.ProgConfig.Nickname = nick.toStdString();
            s.ProgConfig.AltNick = (nick + "_").toStdString();
        });
        ui().cmbbxServer->clear();
        ui().cmbbxServer->addItem(entry);
        ui().cmbbxServer->setCurrentIndex(0);
    }

    TLobbySession& session() { return window->session(); }
    TVortex& irc() { return session().irc(); }
    void connect() { ui().Connect1->trigger(); }
    // In the lobby: registered and our own JOIN seen.
    bool inLobby() { return irc().InMainPhase() && irc().Channels.Find("#Kestrune") != nullptr; }
    bool waitLobby(int ms = 15000)
    {
        return WaitFor([&] { return inLobby(); }, ms);
    }
    // The display's lines without their time stamps.
    QStringList lines()
    {
        window->chat().flushDisplay();
        QStringList out;
        static const QRegularExpression stamp("^\\[[^\\]]*\\]: ");
        for (QTextBlock b = ui().richedtDisplay->document()->begin(); b.isValid(); b = b.next())
            if (!b.text().isEmpty()) out << QString(b.text()).remove(stamp);
        return out;
    }
    // A line that starts with `start` shows within the time; returns it, or an empty text.
    QString waitLineStarting(const QString& start, int ms = 15000)
    {
        QString found;
        WaitFor(
            [&] {
                for (const QString& l : lines())
                    if (l.startsWith(start)) found = l;
                return !found.isEmpty();
            },
            ms);
        return found;
    }
    // The lists as their views show them once the pass is over.
    QStringList clients()
    {
        window->chat().flushDisplay();
        return Entries(*ui().lstKRClients);
    }
    QStringList nicks()
    {
        window->chat().flushDisplay();
        return Entries(*ui().lstNicknames);
    }
    QString dump() { return lines().join('\n'); }
};
