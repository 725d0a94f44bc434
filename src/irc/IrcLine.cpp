/*
 * Cuts a line in one left-to-right pass: two lambdas share the cursor i, and the parts are views
 * into the caller's text, so restFrom() can turn a parameter back into an offset.
 */
#include "irc/IrcLine.h"

#include "irc/VortexCommon.h"

#include <cstring>

void IrcLine::parse(std::string_view text)
{
    const std::string_view s = TrimIrc(text);
    raw_ = s;
    prefix_ = command_ = {};
    count_ = 0;
    hasTrailing_ = trailingColon_ = false;

    const std::size_t n = s.size();
    std::size_t i = 0;
    const auto word = [&]() {
        const std::size_t begin = i;
        const void* blank = std::memchr(s.data() + i, ' ', n - i);
        i = blank == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(blank) - s.data());
        return s.substr(begin, i - begin);
    };
    const auto skipBlanks = [&]() {
        while (i < n && s[i] == ' ')
            ++i;
    };

    if (i < n && s[i] == ':') {
        ++i;
        prefix_ = word();
        skipBlanks();
    }
    command_ = word();
    skipBlanks();
    while (i < n) {
        // With 14 parameters stored the rest fills the last slot, which keeps count_ within
        // params_.
        if (s[i] == ':' || count_ == MaxParams - 1) {
            trailingColon_ = s[i] == ':';
            // For "PRIVMSG bob :" i + 1 equals n, and substr gives an empty view that still points
            // into the line.
            params_[count_++] = s.substr(trailingColon_ ? i + 1 : i);
            hasTrailing_ = true;
            return;
        }
        params_[count_++] = word();
        skipBlanks();
    }
}

std::string_view IrcLine::restFrom(std::size_t i) const
{
    if (i >= count_) return {};
    auto at = static_cast<std::size_t>(params_[i].data() - raw_.data());
    // In "PRIVMSG #r :hi" parameter 1 starts at 12; stepping back to 11 returns ":hi".
    if (i == count_ - 1 && hasTrailing_ && trailingColon_) --at;
    return raw_.substr(at);
}
