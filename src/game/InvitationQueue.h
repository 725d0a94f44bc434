#pragma once
// Invitations that arrive while one is being asked wait here: a few entries, each sender's newest in
// place of their older one. A sender who invites faster than anyone could answer is put on hold for
// a while: what counts is their invitations not answered yet (open, waiting, or replaced by a newer
// one), so a host who invites again after each answer is never held. Any user can send invitations, so
// everything here stays bounded whatever arrives. Pure: the caller passes the time.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

class InvitationQueue {
public:
    using Clock = std::chrono::steady_clock;

    struct Invitation {
        std::string sender;
        std::string content;
        unsigned long long arrival = 0; // its number among all offered, for answered()
    };

    enum class Outcome {
        Queued,       // waits for its turn
        Replaced,     // took the place of the same sender's waiting one
        DroppedFull,  // not asked: the queue is full
        HoldStarted,  // this sender is now on hold; their waiting one went too
        DroppedOnHold // not asked: the sender is on hold
    };

    static constexpr std::size_t kCapacity = 3;
    // More than kBurst invitations of one sender within kBurstWindow put the sender on hold.
    static constexpr int kBurst = 3;
    static constexpr std::chrono::seconds kBurstWindow{10};
    static constexpr std::chrono::seconds kHoldTime{60};
    // Senders remembered at once; beyond it the one heard from longest ago is forgotten.
    static constexpr std::size_t kMaxSenders = 256;

    Outcome offer(const std::string& sender, std::string content, Clock::time_point now);
    std::optional<Invitation> take();
    // The user answered this one (taken before): it no longer counts against its sender.
    void answered(const Invitation& invitation);

    bool empty() const { return waiting_.empty(); }
    std::size_t size() const { return waiting_.size(); }
    std::size_t rememberedSenders() const { return senders_.size(); }

private:
    struct Arrival {
        Clock::time_point at;
        unsigned long long number;
    };
    struct SenderState {
        std::deque<Arrival> recent; // unanswered arrivals within the burst window, at most kBurst + 1
        Clock::time_point last{};
        Clock::time_point holdUntil{};
    };

    void forget(Clock::time_point now);

    std::deque<Invitation> waiting_;
    unsigned long long arrivals_ = 0;
    std::map<std::string, SenderState> senders_; // by nickname in lower case
};

// IRC nicknames compare without regard to ASCII letter case.
std::string NickKey(const std::string& nick);
