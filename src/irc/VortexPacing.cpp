/*
 * Limits answers within a sliding window to total_ overall and one for each sender, ignoring case.
 */
#include "irc/VortexPacing.h"

#include "irc/VortexCommon.h"

#include <algorithm>

bool TReplyBudget::take(std::string_view sender, VortexClock::time_point now)
{
    while (!recent_.empty() && now - recent_.front().at >= window_)
        recent_.pop_front();
    if (recent_.size() >= total_) return false;
    std::string key = UpperCase(sender);
    if (std::any_of(recent_.begin(), recent_.end(), [&](const Answer& a) { return a.sender == key; }))
        return false;
    // Only granted answers are recorded, so refused ones do not prolong the wait.
    recent_.push_back(Answer{now, std::move(key)});
    return true;
}
