#pragma once
// A link for engine tests. It reports to the engine the way the socket adapter does, each report
// followed by taking the engine's queued work, and records that work: the lines sent, the connections
// opened, closed and dropped. It also notes any call the engine makes while a report is being handled.
//
// By default it takes everything at once, as a flush does, so tests of other things never wait on
// the engine's pacing or clocks. useClock() gives the engine the test's clock instead: then only what
// may go now is taken, and advance() moves the time the way the socket's timer would.

#include "irc/Vortex.h"

#include <chrono>
#include <optional>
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
        report([&] { listener_->LinkConnected({LocalAddress, serverNearby}); });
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
    void failed(VortexLinkFailure why, const std::string& detail)
    {
        report([&] { listener_->LinkFailed(why, detail); });
    }
    // An attempt that failed, as the socket reports it: the reason, made, closed.
    void attemptFailed(VortexLinkFailure why, const std::string& detail)
    {
        failed(why, detail);
        connected();
        closed();
    }
    void identAnswered()
    {
        report([&] { listener_->LinkIdentAnswered(); });
    }

    void useClock(TVortex& irc)
    {
        now = VortexClock::time_point{} + std::chrono::hours(24);
        irc.Clock = [this] { return *now; };
    }
    // Moves the test's clock on, taking the engine's work at each time it asks to be asked again.
    void advance(std::chrono::milliseconds by)
    {
        const auto until = *now + by;
        for (int i = 0; i < 100000; ++i) {
            const auto due = listener_->OutputDue();
            if (!due || *due > until) break;
            if (*due > *now) *now = *due;
            const std::size_t before = requests.size();
            drain();
            // Work that is due yet cannot be taken would ask for ever; time has to move on.
            if (requests.size() == before && listener_->OutputDue() == due) break;
        }
        *now = until;
        drain();
    }

    // Takes what the engine lets go: everything, or with the test's clock what may go now.
    void drain()
    {
        VortexRequest r;
        while (listener_->TakeOutput(r, now.value_or(VortexClock::time_point::max()))) {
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
            case VortexRequest::Kind::Abort:
                ++aborts;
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
    int opens = 0, discards = 0, closes = 0, aborts = 0, identListens = 0;
    std::optional<VortexClock::time_point> now; // the test's clock, once useClock() set it
    // The scripted server stands for one on this machine unless a test says otherwise.
    bool serverNearby = true;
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
