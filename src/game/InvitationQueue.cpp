/*
 * Decides what becomes of each invitation that arrives while another is being asked, and hands the
 * waiting ones out from the front. offer() numbers each one it doesn't drop for a hold, take()
 * passes that number on, and answered() uses it to clear exactly that arrival from its sender's
 * count.
 */
#include "game/InvitationQueue.h"

#include "base/AsciiCase.h"

#include <algorithm>

std::string NickKey(const std::string& nick)
{
    return LowerCase(nick);
}

// A sender is forgotten only once the burst window and any hold have both run out, since either
// still affects the next offer().
void InvitationQueue::forget(Clock::time_point now)
{
    for (auto it = senders_.begin(); it != senders_.end();) {
        const SenderState& s = it->second;
        if (s.last + kBurstWindow <= now && s.holdUntil <= now)
            it = senders_.erase(it);
        else
            ++it;
    }
}

InvitationQueue::Outcome InvitationQueue::offer(const std::string& sender, std::string content,
                                                Clock::time_point now)
{
    forget(now);
    const std::string key = NickKey(sender);
    if (senders_.find(key) == senders_.end() && senders_.size() >= kMaxSenders) {
        const auto oldest =
            std::min_element(senders_.begin(), senders_.end(),
                             [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
        senders_.erase(oldest);
    }
    SenderState& state = senders_[key];
    state.last = now;
    if (state.holdUntil > now) return Outcome::DroppedOnHold;

    const unsigned long long number = ++arrivals_;
    state.recent.push_back({now, number});
    while (!state.recent.empty() && state.recent.front().at + kBurstWindow <= now)
        state.recent.pop_front();
    const auto sameSender = [&key](const Invitation& i) { return NickKey(i.sender) == key; };
    // Arrivals at 0, 2, 4 and 6 seconds, none answered, make four, over kBurst, so the hold lasts
    // until second 66.
    if (state.recent.size() > static_cast<std::size_t>(kBurst)) {
        state.recent.clear();
        state.holdUntil = now + kHoldTime;
        waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), sameSender), waiting_.end());
        return Outcome::HoldStarted;
    }

    if (auto it = std::find_if(waiting_.begin(), waiting_.end(), sameSender); it != waiting_.end()) {
        it->sender = sender;
        it->content = std::move(content);
        // The newer invitation keeps the older one's place in the queue. The replaced arrival
        // stays in recent until it ages out.
        it->arrival = number;
        return Outcome::Replaced;
    }
    if (waiting_.size() >= kCapacity) return Outcome::DroppedFull;
    waiting_.push_back({sender, std::move(content), number});
    return Outcome::Queued;
}

void InvitationQueue::answered(const Invitation& invitation)
{
    const auto it = senders_.find(NickKey(invitation.sender));
    if (it == senders_.end()) return;
    std::erase_if(it->second.recent, [&](const Arrival& a) { return a.number == invitation.arrival; });
}

std::optional<InvitationQueue::Invitation> InvitationQueue::take()
{
    if (waiting_.empty()) return std::nullopt;
    Invitation next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}
