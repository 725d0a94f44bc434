#pragma once
// A lobby session on the scripted test link, with scripted boxes and a folder of its own: the tests of
// the subsystem objects build their views from loose widgets around it, with no main window.

#include "platform/HandlerGuard.h"
#include "session/LobbyRoster.h"
#include "session/LobbySession.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedServices.h"
#include "support/TestLink.h"

#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

struct TestSession {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    ScriptedGetWad getWad;
    QWidget window; // the parent of every box
    THandlerGuard guard{dialogs, &window};
    TestLink link;
    TLobbySession session{TSessionFolders{.program = dir.path() + '/', .settings = dir.path() + '/'}, guard,
                          &link};

    TVortex& irc() { return session.irc(); }
    // Connected and registered as nick, through the end of the MOTD.
    void registered(const std::string& nick) { link.completeRegistration(irc(), nick); }
    // One line from the server, as the socket delivers it.
    void receive(const std::string& line) { link.receive(line + "\r\n"); }
    // The lines sent since the last look, and no more.
    std::vector<std::string> takeSent() { return std::exchange(link.sent, {}); }
};

// The chat tab's side of the roster, as a test sets it.
struct FixedRoster : LobbyRoster {
    std::string userHost;
    std::vector<std::string> selected, nicks;
    std::map<std::string, std::string> hosts; // where the server sees each client
    std::string current;
    std::string picked;         // in either list; empty: the current client
    std::vector<QString> lines; // what was put in the chat display

    std::string ownUserHost() const override { return userHost; }
    std::vector<std::string> selectedClients() const override { return selected; }
    std::vector<std::string> nicknames() const override { return nicks; }
    std::string hostOf(const std::string& nick) const override
    {
        const auto it = hosts.find(nick);
        return it == hosts.end() ? std::string() : it->second;
    }
    std::string currentClient() const override { return current; }
    std::string pickedNick() const override { return picked.empty() ? current : picked; }
    void AddDisplayLine(const QString& Text) override { lines.push_back(Text); }
};
