/*
 * Sets up a client and lets a test follow it through its log. The constructor fills in the options
 * and the MOTD handler; connecting is left to the test, through irc. Searches and waits go through
 * log.events from the beginning, so an event logged earlier satisfies a wait at once. To wait for
 * a repeat, empty the log first with log.take().
 */
#pragma once
// One TVortex on a VortexSocket against a real server, configured as the main window configures it,
// with every event written to a log that tests wait on.

#include "EventLog.h"
#include "irc/Vortex.h"
#include "irc/VortexSocket.h"
#include "support/TestIrcServer.h"
#include "support/WaitFor.h"

#include <algorithm>
#include <functional>
#include <string>

struct LiveClient {
    VortexSocket socket;
    TVortex irc{socket};
    EventLog log{irc};
    bool joinLobby = true;

    LiveClient(const TestIrcServer& server, const std::string& nick)
    {
        irc.IrcOptions.ServerHost = server.host();
        irc.IrcOptions.ServerPort = server.portText();
        irc.IrcOptions.MyNick = nick;
        irc.IrcOptions.UserName = "Kestrune";
        irc.IrcOptions.UserIdent = "kestrune";
        irc.IrcOptions.IgnoreColors = true;
        // Replaces the log's own MOTD handler, so it has to write the event itself, in the same
        // form. It captures this, so the object must stay where it was built. joinLobby is read
        // when the MOTD ends, so a test can still clear it after construction.
        irc.OnIRCMotd = [this](TVortex& sender, const std::string& line, bool eom) {
            log.add("OnIRCMotd", {line, eom ? "true" : "false"});
            if (eom && joinLobby) sender.Join("#Kestrune");
        };
    }

    bool saw(const std::string& event) const
    {
        return std::find(log.events.begin(), log.events.end(), event) != log.events.end();
    }
    bool sawPrefix(const std::string& prefix) const
    {
        // rfind with position 0 can match at the start and nowhere else, which makes it a prefix
        // test.
        return std::any_of(log.events.begin(), log.events.end(),
                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }
    std::string find(const std::string& prefix) const
    {
        for (const auto& e : log.events)
            if (e.rfind(prefix, 0) == 0) return e;
        return {};
    }
    bool waitFor(const std::string& event, int ms = 5000)
    {
        return WaitFor([&] { return saw(event); }, ms);
    }
    bool waitForPrefix(const std::string& prefix, int ms = 5000)
    {
        return WaitFor([&] { return sawPrefix(prefix); }, ms);
    }
    std::string dump() const
    {
        std::string out;
        for (const auto& e : log.events)
            out += e + "\n";
        return out;
    }
};
