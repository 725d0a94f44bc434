/*
 * Screens a nickname byte by byte; empty names, spaces and control bytes fail too, while bytes
 * above 127 pass.
 */
#include "game/ReplyTarget.h"

bool IsReplyTarget(const std::string& nick)
{
    if (nick.empty()) return false;
    const char first = nick.front();
    if (first == '#' || first == '&' || first == '+' || first == '!') return false;
    for (const char c : nick) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ',' || u <= 32 || u == 127) return false;
    }
    return true;
}
