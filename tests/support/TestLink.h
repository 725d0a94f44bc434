#pragma once
// A link for engine tests. It reports to the engine the way the socket adapter does, each report
// followed by taking the engine's queued work, and records that work: the lines sent, the connections
// opened, closed and dropped. It also notes any call the engine makes while a report is being handled.

#include "irc/Vortex.h"

#include <string>
#include <string_view>
#include <vector>

class TestLink : public VortexLink {
public:
    static constexpr std::string_view LocalAddress = "192.0.2.7";

    void outputWaiting() override
    {
        ++wakeups;
        if (reporting_ > 0) ++callsDuringReports;
        drain();
    }

    // Reports, each as the adapter delivers it.
    void connected()
    {
        report([&] { listener_->LinkConnected(LocalAddress); });
    }
    void receive(std::string_view line)
    {
        report([&] { listener_->LinkLine(line); });
    }
    void closed()
    {
        report([&] { listener_->LinkClosed(); });
    }
    void error(std::uint16_t code)
    {
        report([&] { listener_->LinkError(code); });
    }
    void identAnswered()
    {
        report([&] { listener_->LinkIdentAnswered(); });
    }

    // Takes everything the engine has queued.
    void drain()
    {
        VortexRequest r;
        while (listener_->TakeOutput(r, VortexClock::now())) {
            switch (r.kind) {
            case VortexRequest::Kind::Send:
                sent.push_back(r.line);
                break;
            case VortexRequest::Kind::Open:
                opened.push_back(r.where);
                ++opens;
                break;
            case VortexRequest::Kind::Close:
                ++closes;
                break;
            case VortexRequest::Kind::Discard:
                ++discards;
                break;
            case VortexRequest::Kind::ListenIdent:
                ++identListens;
                break;
            }
            requests.push_back(r.kind);
        }
    }

    std::string lastSent() const { return sent.empty() ? std::string() : sent.back(); }

    // Connect, report the connection, and take the server through to the end of the MOTD.
    void completeRegistration(TVortex& irc, const std::string& nick)
    {
        irc.IrcOptions.MyNick = nick;
        irc.Connect();
        connected();
        receive(":srv 001 " + nick + " :Welcome\r\n");
        receive(":srv 376 " + nick + " :End of MOTD command\r\n");
        sent.clear();
        requests.clear();
    }

    std::vector<VortexEndpoint> opened;
    std::vector<std::string> sent;
    std::vector<VortexRequest::Kind> requests; // every piece of work, in the order taken
    int opens = 0, discards = 0, closes = 0, identListens = 0;
    int wakeups = 0, callsDuringReports = 0;

private:
    template <typename Report> void report(Report&& deliver)
    {
        struct Depth {
            int& n;
            explicit Depth(int& d) : n(d) { ++n; }
            ~Depth() { --n; }
        };
        {
            const Depth depth(reporting_);
            deliver();
        }
        drain();
    }
    int reporting_ = 0;
};
