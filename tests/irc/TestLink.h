#pragma once
// A link for engine tests: records what the engine sends and asks of it; tests feed it received lines.

#include "irc/Vortex.h"

#include <string>
#include <vector>

class TestLink : public VortexLink {
public:
    void open(const VortexEndpoint& where) override
    {
        opened.push_back(where);
        ++opens;
    }
    void discard() override { ++discards; }
    void send(std::string_view bytes) override { sent.emplace_back(bytes); }
    void close() override { ++closes; }
    void flush() override { flushedAt.push_back(sent.size()); }
    std::string localAddress() override { return "192.0.2.7"; }
    bool listenIdent() override
    {
        ++identListens;
        return true;
    }

    std::string lastSent() const { return sent.empty() ? std::string() : sent.back(); }

    // Connect, report the connection, and take the server through to the end of the MOTD.
    void completeRegistration(TVortex& irc, const std::string& nick)
    {
        irc.IrcOptions.MyNick = nick;
        irc.Connect();
        irc.LinkConnected();
        irc.LinkLine(":srv 001 " + nick + " :Welcome\r\n");
        irc.LinkLine(":srv 376 " + nick + " :End of MOTD command\r\n");
        sent.clear();
    }

    std::vector<VortexEndpoint> opened;
    std::vector<std::string> sent;
    std::vector<std::size_t> flushedAt;
    int opens = 0, discards = 0, closes = 0, identListens = 0;
};
