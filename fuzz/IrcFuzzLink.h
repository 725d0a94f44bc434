#pragma once
// What the IRC fuzz targets share: a link that checks every line the engine queues for the wire, and an
// engine whose handlers call back into it the way the main window does.

#include "irc/Vortex.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Takes the engine's queued work after each report, as the socket does. The engine may call the link
// only from outside a report.
struct FuzzLink : VortexLink {
    void outputWaiting() override
    {
        if (reporting_ > 0) __builtin_trap();
        drain();
    }
    void connected()
    {
        report([&] { listener_->LinkConnected({"127.0.0.1", true}); });
    }
    void receive(std::string_view line)
    {
        report([&] { listener_->LinkLine(line); });
    }
    void closed()
    {
        report([&] { listener_->LinkClosed(); });
    }

private:
    template <typename Report> void report(Report&& deliver)
    {
        ++reporting_;
        deliver();
        --reporting_;
        drain();
    }
    void drain()
    {
        // Everything at once, pacing and clocks aside: what matters here is every line that is queued.
        VortexRequest r;
        while (listener_->TakeOutput(r, VortexClock::time_point::max()))
            if (r.kind == VortexRequest::Kind::Send) check(r.line);
        if (listener_->OutputDue() && listener_->OutputDue() <= VortexClock::time_point{}) __builtin_trap();
    }
    // Exactly one line of at most 510 bytes plus CR LF, whatever came in.
    static void check(std::string_view bytes)
    {
        if (bytes.size() < 2 || bytes.size() > 512 || bytes.substr(bytes.size() - 2) != "\r\n")
            __builtin_trap();
        for (char c : bytes.substr(0, bytes.size() - 2))
            if (c == '\r' || c == '\n' || c == '\0') __builtin_trap();
    }
    int reporting_ = 0;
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
inline void feedLines(FuzzLink& link, std::string_view data)
{
    while (!data.empty()) {
        const auto lf = data.find('\n');
        const auto line = data.substr(0, lf == std::string_view::npos ? data.size() : lf + 1);
        link.receive(line);
        data.remove_prefix(line.size());
    }
}
