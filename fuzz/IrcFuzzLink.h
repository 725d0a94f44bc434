#pragma once
// What the IRC fuzz targets share: a link that checks every line the engine puts on the wire, and an
// engine whose handlers call back into it the way the main window does.

#include "irc/Vortex.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

struct FuzzLink : VortexLink {
    void open(const VortexEndpoint&) override {}
    void discard() override {}
    void close() override {}
    void flush() override {}
    std::string localAddress() override { return "127.0.0.1"; }
    // Exactly one line of at most 510 bytes plus CR LF, whatever came in.
    void send(std::string_view bytes) override
    {
        if (bytes.size() < 2 || bytes.size() > 512 || bytes.substr(bytes.size() - 2) != "\r\n")
            __builtin_trap();
        for (char c : bytes.substr(0, bytes.size() - 2))
            if (c == '\r' || c == '\n' || c == '\0') __builtin_trap();
    }
};

inline void bindWindowLikeHandlers(TVortex& irc)
{
    irc.OnIRCMotd = [](TVortex& s, const std::string&, bool end) {
        if (end) s.Join("#Kestrune");
    };
    irc.OnIRCNickInUse = [](TVortex& s, const std::string& nick) { s.NickChange(nick + "_"); };
    irc.OnMessageNotice = [](TVortex& s, const std::string& nick, const std::string& text) {
        if (text.size() % 7 == 3) s.Notice(nick, text);
    };
    irc.SocketDisconnect = [](TVortex& s) { s.Channels.Clear(); };
}

// Feeds data to the engine one line per LF, the way the socket hands lines over.
inline void feedLines(TVortex& irc, std::string_view data)
{
    while (!data.empty()) {
        const auto lf = data.find('\n');
        const auto line = data.substr(0, lf == std::string_view::npos ? data.size() : lf + 1);
        irc.LinkLine(line);
        data.remove_prefix(line.size());
    }
}
