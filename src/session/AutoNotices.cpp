#include "session/AutoNotices.h"

bool TAutoNotices::push(Line line)
{
    if (waiting_.size() >= kMostWaiting) return false;
    waiting_.push_back(std::move(line));
    return true;
}

void TAutoNotices::drop(std::string_view tag)
{
    std::erase_if(waiting_, [tag](const Line& l) { return l.tag == tag; });
}

std::optional<TAutoNotices::Line> TAutoNotices::take(VortexClock::time_point now)
{
    if (waiting_.empty() || !pacer_.mayGo(now, kPace, 0)) return std::nullopt;
    Line line = std::move(waiting_.front());
    waiting_.pop_front();
    pacer_.sent(now, kPace, 0);
    return line;
}

std::optional<VortexClock::time_point> TAutoNotices::nextAt() const
{
    if (waiting_.empty()) return std::nullopt;
    return pacer_.nextAt(kPace, 0);
}
