/*
 * Computes when a line may go from two due times, one for line cost and one for burst bytes, which
 * sending moves on, and grants automatic answers from a sliding window of earlier ones.
 */
#include "irc/VortexPacing.h"

#include "irc/VortexCommon.h"

#include <algorithm>

VortexClock::duration TOutputPacer::credit(const Settings& s)
{
    if (s.Credit.count() > 0) return s.Credit;
    // The first line needs no credit: by default four intervals, 4.4 s, let five lines go at once.
    return s.Interval * (s.Burst > 0 ? s.Burst - 1 : 0);
}

VortexClock::duration TOutputPacer::cost(const Settings& s, std::size_t bytes)
{
    VortexClock::duration c = s.Interval;
    if (s.BytesPerSecond > 0)
        c += std::chrono::duration_cast<VortexClock::duration>(
            std::chrono::duration<double>(static_cast<double>(bytes) / s.BytesPerSecond));
    return c;
}

VortexClock::duration TOutputPacer::burstCost(const Settings& s, std::size_t bytes)
{
    // Zero switches the byte limit off and must not reach the division.
    if (s.BurstBytes == 0) return {};
    return s.Interval * static_cast<VortexClock::rep>(bytes) / static_cast<VortexClock::rep>(s.BurstBytes);
}

VortexClock::time_point TOutputPacer::nextAt(const Settings& s, std::size_t bytes) const
{
    const VortexClock::time_point byCost = due_ - credit(s);
    // A burst's bytes must fit within one interval's worth; a lone line longer than that still goes
    // once the bucket is empty.
    const VortexClock::duration room = s.Interval - burstCost(s, bytes);
    // By default 450 bytes cost 550 ms, leaving 550 ms of room.
    const VortexClock::time_point byBytes = room.count() > 0 ? bytesDue_ - room : bytesDue_;
    return std::max(byCost, byBytes);
}

void TOutputPacer::sent(VortexClock::time_point now, const Settings& s, std::size_t bytes)
{
    // Counting from now after an idle spell keeps unused time from allowing more than one full
    // burst.
    due_ = std::max(due_, now) + cost(s, bytes);
    bytesDue_ = std::max(bytesDue_, now) + burstCost(s, bytes);
}

bool TReplyBudget::take(std::string_view sender, VortexClock::time_point now)
{
    while (!recent_.empty() && now - recent_.front().at >= window_)
        recent_.pop_front();
    if (recent_.size() >= total_) return false;
    std::string key = UpperCase(sender);
    // A refusal records nothing, so asking again does not prolong the sender's wait.
    if (std::any_of(recent_.begin(), recent_.end(), [&](const Answer& a) { return a.sender == key; }))
        return false;
    recent_.push_back(Answer{now, std::move(key)});
    return true;
}
