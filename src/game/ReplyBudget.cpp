/*
 * Decides whether an automatic reply may go out, from the times of recent replies and the shape of
 * the nickname. Expired entries are dropped first, then both limits are tested. A refusal records
 * nothing, so repeated requests do not lengthen the wait.
 */
#include "game/ReplyBudget.h"

#include "game/InvitationQueue.h"

bool ReplyBudget::allow(const std::string& sender, Clock::time_point now)
{
    // An entry exactly 30 seconds old has expired.
    while (!sent_.empty() && sent_.front() + kWindow <= now)
        sent_.pop_front();
    // Only senders answered within the last half minute are kept, and there are at most kInWindow.
    for (auto it = lastTo_.begin(); it != lastTo_.end();)
        it = it->second + kPerSender <= now ? lastTo_.erase(it) : std::next(it);

    const std::string key = NickKey(sender);
    if (lastTo_.count(key) != 0 || sent_.size() >= kInWindow) return false;
    sent_.push_back(now);
    lastTo_[key] = now;
    return true;
}

bool IsReplyTarget(const std::string& nick)
{
    if (nick.empty()) return false;
    const char first = nick.front();
    if (first == '#' || first == '&' || first == '+' || first == '!') return false;
    for (const char c : nick) {
        // Without the cast, bytes above 127 could be negative where char is signed and would be
        // refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == ',' || u <= 32 || u == 127) return false;
    }
    return true;
}
